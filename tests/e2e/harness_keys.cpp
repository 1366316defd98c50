// Key strings of the xterm-256color terminfo entry, for the harness. Kept
// apart because <term.h> defines macros (lines, columns, ...) that would
// clash with ordinary names elsewhere.
#include "harness.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <mutex>

namespace e2e {

std::string key_bytes(Key key) {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        int err = 0;
        ready = setupterm(const_cast<char*>("xterm-256color"), STDOUT_FILENO, &err) == OK;
    });
    if (!ready) {
        ADD_FAILURE() << "no terminfo entry for xterm-256color";
        return "";
    }
    static const char* const caps[] = {
        "kcuu1", "kcud1", "kcub1", "kcuf1", "kpp", "knp", "khome", "kend", "kich1", "kdch1", "kbs",  "kf1",
        "kf2",   "kf3",   "kf4",   "kf5",   "kf6", "kf7", "kf8",   "kf9",  "kf10",  "kf11",  "kf12",
    };
    const char* cap = caps[static_cast<int>(key)];
    const char* s = tigetstr(const_cast<char*>(cap));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) {
        ADD_FAILURE() << "terminfo xterm-256color has no " << cap;
        return "";
    }
    return s;
}

}  // namespace e2e
