// The three creation runs on the headless console: their "Traitement" and
// "Resultat" windows, the counts and the error lines, a second run from the
// creation menu, and a write failure that must leave the previous files whole.
#include "console/console.h"
#include "console/console_backend.h"
#include "console/console_headless.h"
#include "data/builders.h"
#include "shell/creation_screens.h"
#include "data_test_support.h"
#include "shell/menus.h"
#include "commands/shell_state.h"
#include "windows/windows.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// The screen as the runs leave it: text of one row between two columns.
std::string row_text(int row, int left, int right) { return headless_text(row, left, right); }

// The screen at the moment the run presents its progress window: a backend
// whose present takes a snapshot.
std::vector<std::string> progress_rows;
int progress_attr_row3 = -1;
void snapshot_present() {
    progress_rows.clear();
    for (int row = 1; row <= 25; ++row) progress_rows.push_back(headless_text(row));
    progress_attr_row3 = headless_attr(72, 3);
}
void no_pause(int) {}
int no_key() { return 0; }
const ConsoleBackend SNAPSHOT_BACKEND = {snapshot_present, no_key, no_key, no_pause, nullptr, nullptr};

class DataCreation : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        headless_start();
        menu_level = 0;
        search_mode = -1;
        windows_reset();
        write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
        write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    }
    void TearDown() override {
        headless_start();
        windows_reset();
        menu_level = 0;
    }
};

struct RunCase {
    const char* what;
    void (*run)();
    int progress_left, progress_right;  // progress window frame columns, rows 2-6
    int left, right, bottom;            // result window frame, from row 2
    std::vector<std::string> lines;     // the result lines, left-aligned
};

TEST_F(DataCreation, EachRunShowsItsProgressWindowThenItsResult) {
    // clang-format off
    const std::vector<RunCase> cases = {
        {"airports", run_airport_creation, 65, 79, 50, 79, 7,
         {"Fichier cree", "10 entrees d'index OACI", "7 entrees d'index etats", "3 entrees d'index pays"}},
        {"states", run_state_creation, 65, 79, 53, 79, 5, {"Fichier cree", "6 entrees d'index etats"}},
        {"countries", run_country_creation, 60, 79, 48, 79, 5, {"Fichier cree", "3 entrees d'index pays"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        headless_start();
        console_set_backend(&SNAPSHOT_BACKEND);
        windows_reset();
        progress_rows.clear();
        c.run();

        // The progress window was on the screen while the work ran.
        ASSERT_EQ(progress_rows.size(), 25u) << "the run never brought its progress window up";
        const std::string& top = progress_rows[1];
        EXPECT_NE(top.find("|Traitement|"), std::string::npos) << top;
        EXPECT_EQ(static_cast<unsigned char>(top[c.progress_left - 1]), 254);
        EXPECT_EQ(static_cast<unsigned char>(top[c.progress_right - 1]), 254);
        EXPECT_EQ(static_cast<unsigned char>(progress_rows[5][c.progress_left - 1]), 254) << "bottom row 6";
        EXPECT_NE(progress_rows[2].find("En cours..."), std::string::npos);
        EXPECT_EQ(progress_attr_row3, 0x70);

        // Then the result window in its place.
        const Window& w = window_slots[1];
        EXPECT_EQ(w.is_open, 1);
        EXPECT_EQ(w.left, c.left + 1);
        EXPECT_EQ(w.right, c.right - 1);
        EXPECT_EQ(w.top, 3);
        EXPECT_EQ(w.bottom, c.bottom - 1);
        EXPECT_EQ(w.title, "|Resultat|");
        EXPECT_EQ(active_window, -1) << "the result window is not activated";
        EXPECT_EQ(headless_char(c.left, 2), 254);
        EXPECT_EQ(headless_char(c.right, c.bottom), 254);
        EXPECT_EQ(headless_text(2).find("Traitement"), std::string::npos);
        ASSERT_EQ(w.line_count, static_cast<int>(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) {
            const int row = 3 + static_cast<int>(i);
            const std::string& text = c.lines[i];
            EXPECT_EQ(row_text(row, c.left + 1, c.left + static_cast<int>(text.size())), text);
            EXPECT_EQ(headless_attr(c.left + 1, row), 0x70) << text;
        }
    }
    headless_start();
}

TEST_F(DataCreation, MissingStationListShowsTheErrorAndReindexesTheOldFiles) {
    // Files of an earlier run, then the station list goes.
    ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    ASSERT_EQ(build_state_file(STATION_LIST_FILE), 1);
    const std::string airports = read_whole_file(AIRPORT_FILE);
    std::filesystem::remove(STATION_LIST_FILE);

    struct ErrorCase {
        const char* what;
        void (*run)();
        int left, right;
        std::vector<const char*> rebuilt;
    };
    // clang-format off
    const std::vector<ErrorCase> cases = {
        {"airports", run_airport_creation, 50, 79,
         {CODE_INDEX_FILE, AIRPORT_STATE_INDEX_FILE, AIRPORT_COUNTRY_INDEX_FILE}},
        {"states", run_state_creation, 53, 79, {STATE_INDEX_FILE}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        windows_reset();
        for (const char* index : c.rebuilt) std::filesystem::remove(index);
        c.run();
        const Window& w = window_slots[1];
        EXPECT_EQ(w.title, "|Resultat|");
        ASSERT_EQ(w.line_count, 2);
        // Centred in the text span W = right - left - 2 of the inner area.
        const int inner_left = c.left + 1, span = c.right - c.left - 2;
        const int col1 = inner_left + 1 + (span - 9) / 2, col2 = inner_left + 1 + (span - 8) / 2;
        EXPECT_EQ(row_text(3, col1, col1 + 8), "Erreur de");
        EXPECT_EQ(row_text(4, col2, col2 + 7), "creation");
        EXPECT_EQ(headless_attr(col1, 3), 0x74);
        EXPECT_EQ(headless_attr(col2, 4), 0x74);
        EXPECT_EQ(console_screen().attribute, 0x07) << "colours left after the error lines";
        // The indexes were rebuilt from the files of the earlier run.
        for (const char* index : c.rebuilt) EXPECT_FALSE(read_index_pairs(index).empty()) << index;
    }
    EXPECT_EQ(read_whole_file(AIRPORT_FILE), airports);
}

TEST_F(DataCreation, MissingCountryListShowsNotFoundAndKeepsTheOldIndex) {
    std::filesystem::remove(COUNTRY_FILE);
    write_whole_file(COUNTRY_INDEX_FILE, "an older index");
    console_set_colors(0x70);
    run_country_creation();
    const Window& w = window_slots[1];
    EXPECT_EQ(w.left, 49);
    EXPECT_EQ(w.right, 78);
    ASSERT_EQ(w.line_count, 1);
    EXPECT_EQ(row_text(3, 49, 75), "Erreur: fichier introuvable");
    EXPECT_EQ(headless_attr(49, 3), 0x70);
    EXPECT_EQ(console_screen().attribute, 0x70);
    EXPECT_EQ(read_whole_file(COUNTRY_INDEX_FILE), "an older index");
}

TEST_F(DataCreation, EmptyCountryListGivesZeroKeys) {
    write_whole_file(COUNTRY_FILE, "");
    run_country_creation();
    EXPECT_EQ(row_text(3, 49, 60), "Fichier cree");
    EXPECT_EQ(row_text(4, 49, 70), "0 entrees d'index pays");
}

TEST_F(DataCreation, ASecondRunFromTheMenuClosesTheFirstResultWindow) {
    menu_level = 1;
    creation_menu_show();
    ASSERT_EQ(window_slots[0].selected_line, 1);
    enter_dispatch();  // "Creation du fichier aeroports": result window rows 2-7
    ASSERT_EQ(window_slots[1].line_count, 4);
    EXPECT_EQ(row_text(6, 51, 72), "3 entrees d'index pays");
    enter_dispatch();  // the same again
    ASSERT_EQ(window_slots[1].line_count, 4) << "the first run's lines are gone";
    EXPECT_EQ(row_text(3, 51, 62), "Fichier cree");

    // Down twice: the highlight reaches "Creation du fichier index des pays"
    // (and the move itself closes the result window); its smaller window
    // leaves nothing of the larger one below it.
    window_move_highlight(0);
    window_move_highlight(0);
    ASSERT_EQ(window_slots[0].selected_line, 3);
    enter_dispatch();
    EXPECT_EQ(window_slots[1].line_count, 2);
    EXPECT_EQ(window_slots[1].bottom, 4);
    for (int col = 66; col <= 79; ++col) {
        EXPECT_EQ(headless_char(col, 7), ' ') << col;
        EXPECT_EQ(headless_attr(col, 7) >> 4, 3) << "desktop at column " << col;
    }
}

// ---------------------------------------------------------------------------
// A write failure: a file size limit that the new file passes, in a child
// process so that the limit does not reach the test runner.

struct LimitCase {
    const char* what;
    void (*run)();
    const char* output;  // the text file the run writes
    rlim_t limit;        // below the new file's size, above the indexes of the old one
};

TEST_F(DataCreation, AWriteFailureKeepsThePreviousFilesAndShowsTheError) {
    const std::filesystem::path sample = std::filesystem::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
    const std::vector<LimitCase> cases = {
        {"airports", run_airport_creation, AIRPORT_FILE, 64 * 1024},  // new file: about 215 KB
        {"states", run_state_creation, STATE_FILE, 8 * 1024},         // new file: about 20 KB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous files, from the golden list; the sample list is the new source.
        write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
        ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
        ASSERT_EQ(build_state_file(STATION_LIST_FILE), 1);
        const std::string previous = read_whole_file(c.output);
        write_whole_file(STATION_LIST_FILE, read_whole_file(sample / "aeroports_base.txt"));

        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{c.limit, c.limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
            headless_start();
            windows_reset();
            c.run();
            const Window& w = window_slots[1];
            bool error_shown = w.line_count == 2 && headless_text(3).find("Erreur disque") != std::string::npos &&
                               headless_text(4).find("fichiers inchanges") != std::string::npos;
            ::_exit(error_shown ? 0 : 11);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: no error window, 1: index failure";
        EXPECT_EQ(read_whole_file(c.output), previous) << "previous file changed";
        EXPECT_FALSE(std::filesystem::exists(std::string(c.output) + ".tmp"));
    }
    // Without the limit the same source builds in full.
    EXPECT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    EXPECT_GT(std::filesystem::file_size(AIRPORT_FILE), 64u * 1024);
}

}  // namespace
