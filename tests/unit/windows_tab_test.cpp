// Tabs in window lines: the columns a tab moves over belong to the line's
// span, so no line ever writes past it, on its first drawing or on a redraw.
#include "windows_test_support.h"

#include <string>

namespace {

struct TabCase {
    const char* name;
    const char* text;
    const char* shown;  // columns 34..77 of the line's row afterwards
};

// A window with frame columns 33..78: inner columns 34..77, span 43, so a
// left-aligned line may write columns 34..76.
class WindowTabs : public WindowsTest {};

TEST_F(WindowTabs, ATabCountsTowardTheSpan) {
    const std::string blank(44, ' ');
    auto shown = [&](const std::string& at34) { return (at34 + blank).substr(0, 44); };
    const TabCase cases[] = {
        {"tab to the next stop", "Pays: ZQ\tEtat", "Pays: ZQ       Etat"},
        {"text cut at the span", "Pays: ZEQUORA\tEtat: EASTERN QUARRY REG (EQ)",
         "Pays: ZEQUORA  Etat: EASTERN QUARRY REG (EQ"},
        {"a stop at the end of the span ends the line", "0123456789012345678901234567890123456789\tX",
         "0123456789012345678901234567890123456789"},
        {"a stop past the end ends the line", "01234567890123456789012345678901234567890\tX",
         "01234567890123456789012345678901234567890"},
        {"no tab: 43 characters at most", "0123456789012345678901234567890123456789012345",
         "0123456789012345678901234567890123456789012"},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        windows_reset();
        window_open(2, 33, 78, 9, 23, "T", 1);
        window_add_line(c.text, 0, 0, 2);
        EXPECT_EQ(headless_text(10, 34, 77), shown(c.shown));
        EXPECT_EQ(headless_char(78, 10), 186);  // the frame is whole
        // A redraw by scrolling writes the same cells.
        for (int i = 0; i < 20; ++i) window_add_line("x", 0, 0, 2);
        window_scroll(0, 1);
        window_scroll(1, 1);
        EXPECT_EQ(headless_text(10, 34, 77), shown(c.shown));
        EXPECT_EQ(headless_char(78, 10), 186);
    }
}

}  // namespace
