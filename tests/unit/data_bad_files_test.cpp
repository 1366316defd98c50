// Text files that are not files: a directory, a pipe with no writer, a
// device that never ends, a link to one of them. The builders and the
// queries refuse them at once as missing, and never wait on them.
#include "data/builders.h"
#include "data/text_lines.h"
#include "data_test_support.h"
#include "queries/airports_by_name.h"
#include "queries/lookups.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct OddFile {
    const char* what;
    std::function<void(const std::string&)> make;
};

const std::vector<OddFile>& odd_files() {
    static const std::vector<OddFile> files = {
        {"directory", [](const std::string& n) { std::filesystem::create_directory(n); }},
        {"pipe", [](const std::string& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0600), 0); }},
        {"device", [](const std::string& n) { std::filesystem::create_symlink("/dev/zero", n); }},
    };
    return files;
}

// Runs body in a child with a 5-second alarm: a hang fails instead of
// holding the test run. The child's exit status, or -1 for the alarm.
int bounded(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class DataBadFiles : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(DataBadFiles, NonRegularFilesAreRefusedAtOnceEverywhere) {
    for (const OddFile& odd : odd_files()) {
        SCOPED_TRACE(odd.what);
        std::filesystem::remove_all(STATION_LIST_FILE);
        odd.make(STATION_LIST_FILE);
        EXPECT_EQ(bounded([] { return text_file_open(STATION_LIST_FILE) == nullptr ? 0 : 1; }), 0);
        EXPECT_EQ(bounded([] { return build_airport_file(STATION_LIST_FILE); }), 0);
        EXPECT_EQ(bounded([] { return build_state_file(STATION_LIST_FILE); }), 0);
        EXPECT_FALSE(std::filesystem::exists(AIRPORT_FILE));
        std::filesystem::remove_all(STATION_LIST_FILE);

        // Every text file the queries read, and the one the country index reads.
        for (const char* name : {AIRPORT_FILE, STATE_FILE, COUNTRY_FILE}) {
            SCOPED_TRACE(name);
            std::filesystem::remove_all(name);
            odd.make(name);
            EXPECT_EQ(bounded([name] {
                          bool listed = false, listed_by_name = std::string(name) == STATE_FILE;
                          for (const std::string& m : search_files_missing(QUERY_KIND_CODE))
                              if (m == name) listed = true;
                          for (const std::string& m : name_search_files_missing())
                              if (m == name) listed_by_name = true;
                          return listed && listed_by_name ? 0 : 1;
                      }),
                      0)
                << "not reported missing";
            std::filesystem::remove_all(name);
        }
        odd.make(COUNTRY_FILE);
        EXPECT_EQ(bounded([] { return build_country_index(COUNTRY_FILE) == -1 ? 0 : 1; }), 0);
        EXPECT_FALSE(std::filesystem::exists(COUNTRY_INDEX_FILE));
        std::filesystem::remove_all(COUNTRY_FILE);
        odd.make(AIRPORT_FILE);
        EXPECT_EQ(bounded([] {
                      AirportLine a;
                      std::string line;
                      return query_airport("XWSF", a, line) == QUERY_FILE_MISSING ? 0 : 1;
                  }),
                  0);
        std::filesystem::remove_all(AIRPORT_FILE);
    }
}

}  // namespace
