// The programs under test as the tests drive them (see harness.h): helper
// programs run with a line on their input, the test password, and the
// program's own screens from the start to the main menu.
#include "harness.h"
#include "harness_detail.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

namespace e2e {

using harness_detail::c_strings;
using harness_detail::deadline_after;
using harness_detail::ms_left;
using harness_detail::write_all;

std::string program_path() { return std::string(AEROPORTS_BINARY_DIR) + "/aeroports"; }
std::string motdepasse_path() { return std::string(AEROPORTS_BINARY_DIR) + "/aeroports-motdepasse"; }

// ---- helper programs -------------------------------------------------------

int run_captured(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                 const std::string& stdin_text, std::string* output) {
    int in_pipe[2];
    int out_pipe[2];
    // Close-on-exec drops the child's original pipe ends at execv, while the dup2 copies stay
    // open. Without it the child would hold the write end of its own input and never see its end.
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return -1;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
        return -1;
    }
    // argv points into these strings, so argv_s must stay unchanged until execv. Both are built
    // before the fork, which leaves the child only system calls to make.
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv = c_strings(argv_s);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(out_pipe[1], STDERR_FILENO);
        setsid();  // no controlling terminal: the program reads a plain line
        // Status 126 means that the directory could not be entered, 127 that the program could not
        // be run. As chdir comes first, a relative program path would be looked up from dir.
        if (chdir(dir.c_str()) != 0) _exit(126);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent must give up its copy of the output's write end, or the read loop below would
    // never see end of file.
    close(in_pipe[0]);
    close(out_pipe[1]);
    if (pid < 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        return -1;
    }
    // A program that ends without reading its input then makes write fail with EPIPE instead of
    // killing the test process. The setting is process-wide and stays on after the call.
    signal(SIGPIPE, SIG_IGN);
    write_all(in_pipe[1], stdin_text.data(), stdin_text.size());
    close(in_pipe[1]);
    std::string got;
    // The 20 seconds cover all the output together, not each read.
    const auto deadline = deadline_after(20000);
    char buf[4096];
    for (;;) {
        struct pollfd pfd {
            out_pipe[0], POLLIN, 0
        };
        const int left = ms_left(deadline);
        // Killing the program lets waitpid return. It then counts as ended by a signal, so the
        // result is -1, and the output gathered so far is still handed over.
        if (left == 0) {
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes round again, where the time left is worked out
        // afresh.
        if (poll(&pfd, 1, left) <= 0) continue;
        const ssize_t n = read(out_pipe[0], buf, sizeof buf);
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(out_pipe[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (output) *output = got;
    // "exit 4" gives 4; death by a signal gives -1, the same value as a failed pipe or fork.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

::testing::AssertionResult set_password(const std::string& dir, const std::string& password) {
    std::string out;
    const int status = run_captured(motdepasse_path(), {}, dir, password + "\n", &out);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << motdepasse_path() << " ended with status " << status << ": " << out;
}

::testing::AssertionResult use_test_password(const TempDir& dir) {
    static TempDir* made = nullptr;  // lives for the whole run, removed at exit
    static std::string problem;
    // The password program runs on the first call only; later calls just copy the aeroports.conf
    // it made. A failure is kept in problem and reported to every later caller, without another
    // try.
    if (!made) {
        made = new TempDir;
        static struct Cleanup {
            ~Cleanup() { delete made; }
        } cleanup;
        auto r = set_password(made->path(), TEST_PASSWORD);
        if (!r) problem = r.message();
    }
    if (!problem.empty()) return ::testing::AssertionFailure() << problem;
    std::error_code ec;
    std::filesystem::copy_file(made->file("aeroports.conf"), dir.file("aeroports.conf"),
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return ::testing::AssertionFailure() << "copy aeroports.conf: " << ec.message();
    return ::testing::AssertionSuccess();
}

std::string asan_options_without_crash_handlers() {
    const char* now = std::getenv("ASAN_OPTIONS");
    std::string v = "ASAN_OPTIONS=";
    // Options already set come first and ours last, since the sanitizer lets a later setting win:
    // "handle_segv=1" becomes "handle_segv=1:handle_segv=0:...".
    if (now && *now) v += std::string(now) + ":";
    return v + "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

::testing::AssertionResult use_sample_and_password(TempDir& dir) {
    auto r = dir.copy_sample({"aeroports_base.txt", "pays.txt"});
    if (!r) return r;
    return use_test_password(dir);
}

::testing::AssertionResult start_at_main_menu(Terminal& t, const TempDir& dir,
                                              const std::vector<std::string>& env_extra) {
    auto r = t.start(program_path(), {}, dir.path(), env_extra);
    if (!r) return r;
    return reach_main_menu(t, TEST_PASSWORD);
}

// ---- program screens -------------------------------------------------------

bool main_menu_shown(const Terminal& t) {
    // Texts on three separate rows must all be there, so a half-drawn menu does not pass for the
    // finished one.
    return t.row_contains(8, "|MENU PRINCIPAL|") && t.row_contains(13, "Quitter") &&
           t.row_contains(1, "TARVELLIONDRASKOPEN");
}

::testing::AssertionResult run_every_creation(Terminal& t) {
    // Call this with the creation entry highlighted in the main menu, as Enter is sent without
    // moving first.
    t.send(ENTER);
    auto r = t.wait_until(
        [&] { return t.row_contains(8, "|Creation des index et fichiers de base|") && t.attr(26, 10) == 0x73; },
        "the creation menu");
    const int cols[3] = {26, 28, 24};  // the entries' first letters, rows 10 to 12
    // The first entry is already highlighted on row 10, so Down is pressed only before the second
    // and third. A failed creation ends the loop and its message is returned.
    for (int i = 0; i < 3 && r; ++i) {
        if (i > 0) {
            t.press(Key::Down);
            r = t.wait_until([&] { return t.attr(cols[i], 10 + i) == 0x73; }, "the next creation entry");
            if (!r) return r;
        }
        t.send(ENTER);
        r = t.wait_until([&] { return t.row_contains(2, "|Resultat|") && t.row_contains(3, "Fichier cree"); },
                         "a creation run with \"Fichier cree\"", 30000);
    }
    return r;
}

bool password_window_shown(const Terminal& t) {
    // The prompt is matched by its common ending, so "Nouveau mot de passe :", "Confirmez le mot
    // de passe :" and "Entrez le mot de passe :" all count.
    return t.row_contains(7, "|TARVELLIONDRASKOPEN|") && t.row_contains(10, "mot de passe :");
}

namespace {

int stars(const Terminal& t) {
    const std::string row = t.row_text(11);
    int n = 0;
    for (char c : row) n += c == '*';
    return n;
}

}  // namespace

::testing::AssertionResult type_password(Terminal& t, const std::string& text) {
    // Stars already on the row are the starting point: with 2 there, typing "abc" waits for 3, 4
    // and 5. Each byte of the text must bring exactly one star, or the wait fails.
    const int before = stars(t);
    for (size_t i = 0; i < text.size(); ++i) {
        t.send(std::string(1, text[i]));
        const int want = before + static_cast<int>(i) + 1;
        auto r = t.wait_until([&] { return stars(t) == want; }, std::to_string(want) + " stars on row 11");
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult quit_from_main_menu(Terminal& t) {
    // Needs the first entry highlighted. Each Down is confirmed by the highlight before the next
    // key, and the second one goes from row 11 to row 13, so Enter can't fall on another entry.
    t.press(Key::Down);
    auto r = t.wait_until([&] { return t.attr(30, 11) == 0x73; }, "highlight on the search entry");
    if (!r) return r;
    t.press(Key::Down);
    r = t.wait_until([&] { return t.attr(37, 13) == 0x73; }, "highlight on Quitter");
    if (!r) return r;
    t.send(ENTER);
    const ExitResult end = t.wait_exit();
    if (end.exited_with(0)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "after Quitter: " << end.describe() << "\n" << t.screen_text();
}

::testing::AssertionResult reach_main_menu(Terminal& t, const std::string& password, int timeout_ms) {
    // Either screen will do as a start: if the menu is already there, the loop returns at once and
    // the password isn't typed.
    auto r = t.wait_until([&] { return main_menu_shown(t) || password_window_shown(t); },
                          "the password window or the main menu", timeout_ms);
    if (!r) return r;
    // At most: new password, confirmation, then the password itself.
    for (int step = 0; step < 4; ++step) {
        if (main_menu_shown(t)) return t.wait_settled();
        // Which prompt is up must be noted before typing, because Enter replaces it and the choice
        // of the next wait depends on it.
        const bool confirm = t.row_contains(10, "Confirmez le mot de passe :");
        const bool fresh = t.row_contains(10, "Nouveau mot de passe :");
        // Each entry starts with an empty field; the window is redrawn between entries.
        r = t.wait_until([&] { return stars(t) == 0; }, "an empty password field");
        if (!r) return r;
        r = type_password(t, password);
        if (!r) return r;
        t.send(ENTER);
        if (fresh) {
            r = t.wait_until([&] { return t.row_contains(10, "Confirmez le mot de passe :"); },
                             "the confirmation prompt", timeout_ms);
        } else if (confirm) {
            r = t.wait_until([&] { return t.row_contains(10, "Entrez le mot de passe :") || main_menu_shown(t); },
                             "the password prompt after the first start", timeout_ms);
        } else {
            // Waiting for the refusal text too makes a wrong password fail at once with its own
            // message, not after the whole timeout.
            r = t.wait_until([&] { return main_menu_shown(t) || t.row_contains(9, "MOT DE PASSE INCORRECT"); },
                             "the main menu after the password", timeout_ms);
            if (r && !main_menu_shown(t))
                return ::testing::AssertionFailure() << "password refused\n" << t.screen_text();
        }
        if (!r) return r;
    }
    // The loop looks for the menu only at the start of a step, so one that appears after the
    // fourth entry is caught here.
    if (main_menu_shown(t)) return t.wait_settled();
    return ::testing::AssertionFailure() << "no main menu after the password entries\n" << t.screen_text();
}

}  // namespace e2e
