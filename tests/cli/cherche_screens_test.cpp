// aeroports-cherche against the search screens themselves: the screens run
// on the headless console in the sample folder, and the lines they put in
// their windows are the lines of the text answer, once the text's own
// layout (labels padded, country codes, indents, blank separators) is taken
// out.
#include "cherche_test_support.h"

#include "commands/shell_state.h"
#include "console/console_headless.h"
#include "search/search_screens.h"
#include "windows/windows.h"

using namespace cli_test;

namespace {

class ChercheScreens : public SampleFolder {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        fs::current_path(folder());
        fresh_screen();
    }
    // A fresh console and key script, the slots closed, the search menu
    // in slot 0.
    static void fresh_screen() {
        headless_start();
        const SearchScreen none[4] = {nullptr, nullptr, nullptr, nullptr};
        window_set_search_screens(none);  // no screen runs again behind the test's back
        menu_level = 2;
        search_mode = -1;
        windows_reset();
        window_open(0, 15, 65, 8, 15, "Menu de recherche", 0);
    }
    void TearDown() override {
        windows_reset();
        menu_level = 0;
        search_mode = -1;
        fs::current_path(previous_);
    }

private:
    fs::path previous_;
};

void type_then_leave(const std::string& keys) {
    for (char c : keys) headless_key({static_cast<unsigned char>(c)});
    headless_key({224, 134});  // F12: the screen leaves (no main menu to go back to here)
}

// A screen line with its names as the answers give them: the screens keep
// the blank that pads a full name field ("ABU DHABI EMIRATE  (AZ)", a name
// line "ARZANAH AIRPORT "), the answers do not.
std::string unpadded(std::string line) {
    for (size_t at = line.find("  ("); at != std::string::npos; at = line.find("  (")) line.erase(at, 1);
    for (size_t at = line.find(" \t"); at != std::string::npos; at = line.find(" \t")) line.erase(at, 1);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The lines of a slot, the blank separators left out, names unpadded.
std::vector<std::string> slot_lines(int slot) {
    std::vector<std::string> lines;
    for (int32_t n = 0; n < window_slots[slot].line_count; ++n)
        if (std::string(window_line_text(slot, n)) != " ") lines.push_back(unpadded(window_line_text(slot, n)));
    return lines;
}

// The value after a padded label ("Pays:     FRANCE (FR)" -> "FRANCE (FR)").
std::string value_of(const std::string& line) { return line.substr(10); }

// "NAME (CC)" -> "NAME"
std::string without_code(const std::string& text) { return text.substr(0, text.size() - 5); }

// A list answer as the screens list it: the "Pays:" heading of a country
// list goes (the screens put the name in the title), entries lose their
// indent, blank lines go, and "Pays: NAME (CC)" headings of the full
// listing lose their code.
std::vector<std::string> as_list_lines(const std::string& text, bool keep_country_headings, size_t skip_first) {
    std::vector<std::string> lines;
    const std::vector<std::string> all = split_lines(text);
    for (size_t i = skip_first; i < all.size(); ++i) {
        const std::string& line = all[i];
        if (line.empty()) continue;
        if (line.rfind("Pays: ", 0) == 0) {
            if (keep_country_headings) lines.push_back(without_code(line));
            continue;
        }
        lines.push_back(line.rfind("  ", 0) == 0 ? line.substr(2) : line);
    }
    return lines;
}

TEST_F(ChercheScreens, CodeAnswersHoldTheScreensLines) {
    for (const char* code : {"LFPG", "KLAX", "OMDB", "URMG"}) {
        SCOPED_TRACE(code);
        fresh_screen();
        type_then_leave(std::string(code) + "\r");
        search_by_code();
        const Outcome cli = run_here(".", {"code", code});
        ASSERT_EQ(cli.status, 0);
        // The screen: "Pays: %s", ["Etat: %s (%s)"], the name, "Position: ...".
        std::vector<std::string> from_text;
        for (const std::string& line : split_lines(cli.out)) {
            if (line.rfind("Pays:", 0) == 0) from_text.push_back("Pays: " + without_code(value_of(line)));
            if (line.rfind("Etat:", 0) == 0) from_text.push_back("Etat: " + value_of(line));
            if (line.rfind("Nom:", 0) == 0) from_text.push_back(value_of(line));
            if (line.rfind("Position:", 0) == 0) from_text.push_back(line);
        }
        std::vector<std::string> screen = slot_lines(2);
        ASSERT_EQ(screen.size(), from_text.size());
        // The text puts the name first.
        std::rotate(from_text.begin(), from_text.begin() + 1, from_text.end() - 1);
        EXPECT_EQ(from_text, screen);
    }
}

TEST_F(ChercheScreens, CountryAndStateListsHoldTheScreensLines) {
    struct ListCase {
        std::vector<std::string> args;
        std::string keys;
        void (*screen)();
        size_t skip;  // text lines that the screens show in a title instead
    };
    // clang-format off
    const std::vector<ListCase> cases = {
        {{"pays", "FR"}, "FR\r", search_by_country, 1},
        {{"pays", "AE"}, "AE\r", search_by_country, 1},
        {{"pays", "US"}, "US\r", search_by_country, 1},
        {{"etat", "US", "CA"}, "US\rCA\r", search_by_state, 2},
        {{"etat", "AE", "DU"}, "AE\rDU\r", search_by_state, 2},
    };
    // clang-format on
    for (const ListCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        fresh_screen();
        type_then_leave(c.keys);
        c.screen();
        const Outcome cli = run_here(".", c.args);
        ASSERT_EQ(cli.status, 0);
        EXPECT_EQ(as_list_lines(cli.out, false, c.skip), slot_lines(2));
    }
}

TEST_F(ChercheScreens, FullListingHoldsTheScreensLines) {
    list_all_airports();
    const Outcome cli = run_here(".", {"tous"});
    ASSERT_EQ(cli.status, 0);
    const std::vector<std::string> screen = slot_lines(1);
    const std::vector<std::string> text = as_list_lines(cli.out, true, 0);
    ASSERT_EQ(text.size(), screen.size());
    EXPECT_EQ(text, screen);
}

TEST_F(ChercheScreens, NearestAirportsHoldTheScreensLines) {
    struct PositionCase {
        std::string keys;  // typed into the mask
        std::vector<std::string> args;
    };
    const std::vector<PositionCase> cases = {
        {"4851N00221E\r", {"position", "48 51N", "002 21E"}},
        {"3357S15111E\r", {"position", "-33.95", "151.18333333"}},
        {"3400N11800O\r", {"position", "34 00N", "118 00W"}},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        fresh_screen();
        type_then_leave(c.keys);
        search_by_position();
        const Outcome cli = run_here(".", c.args);
        ASSERT_EQ(cli.status, 0);
        // Each block: "Pays: %s" (with a tab and "Etat: %s (%s)" for a
        // state), the name, "Position: %s Distance: %4u km".
        std::vector<std::string> from_text;
        std::string pays, etat, nom, position;
        for (const std::string& line : split_lines(cli.out)) {
            if (line.rfind("Nom:", 0) == 0) nom = value_of(line);
            if (line.rfind("Pays:", 0) == 0) pays = "Pays: " + without_code(value_of(line));
            if (line.rfind("Etat:", 0) == 0) etat = "Etat: " + value_of(line);
            if (line.rfind("Position:", 0) == 0) position = line;
            if (line.rfind("Distance:", 0) == 0) {
                from_text.push_back(etat.empty() ? pays : pays + "\t" + etat);
                from_text.push_back(nom);
                // The kilometres, as the screen shows them; the nautical
                // miles after them are the command's own.
                const std::string km = value_of(line);
                from_text.push_back(position + " Distance: " + km.substr(0, km.find(" (")));
                etat.clear();
            }
        }
        EXPECT_EQ(from_text, slot_lines(2));
    }
}

}  // namespace
