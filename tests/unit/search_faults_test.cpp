// Each file call of each search query failing in turn, in a child process:
// the query answers as without the fault, or the process ends with the fatal
// index message and status 1; the data files never change.
#include "console/console_headless.h"
#include "data/builders.h"
#include "data_test_support.h"
#include "files/file_io.h"
#include "index/index.h"
#include "queries/airport_text.h"
#include "queries/listings.h"
#include "queries/lookups.h"
#include "queries/nearest.h"
#include "queries/state_country_names.h"
#include "search_test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Each query is reduced to a callable that returns status and answer as one string, so the clean
// answer and the answer under a fault compare with a single ==. The callable runs once in the test
// process and again in every forked child, so its results live in locals and nothing carries over
// from one run to the next.
struct QueryCase {
    const char* what;
    std::function<std::string()> run;  // the answer as a text
};

std::string airports_text(const std::vector<AirportLine>& airports) {
    std::string out;
    for (const AirportLine& a : airports) out += airport_entry(a) + "|";
    return out;
}

const std::vector<QueryCase>& query_cases() {
    static const std::vector<QueryCase> cases = {
        {"airport",
         [] {
             AirportLine a;
             std::string line;
             return std::to_string(query_airport("LFPG", a, line)) + line;
         }},
        {"state name",
         [] {
             // Two blanks are the state code of a country without states; the name found under it
             // is the country's own.
             std::string name;
             return std::to_string(query_state_name("  ", "FR", name)) + name;
         }},
        {"country name",
         [] {
             std::string name;
             return std::to_string(query_country_name("FR", name)) + name;
         }},
        {"state airports",
         [] {
             StateGroup g{};
             return std::to_string(query_state_airports("US", "CA", g)) + g.name + airports_text(g.airports);
         }},
        {"country airports",
         [] {
             CountryGroup c{};
             return std::to_string(query_country_airports("FR", c)) + c.name + std::to_string(c.total);
         }},
        {"listing",
         [] {
             AirportListing l{};
             return std::to_string(query_all_airports(l)) + std::to_string(l.total);
         }},
        {"nearest",
         [] {
             std::vector<NearAirport> n;
             // An empty result stands in as a blank airport line, since n[0] would be out of
             // range; of the three airports asked for, the first enters the text.
             return std::to_string(query_nearest({177000, 8800}, 3, n)) +
                    airports_text({n.empty() ? AirportLine{} : n[0].airport});
         }},
    };
    return cases;
}

TEST(SearchFaults, EveryFailingCallOfEveryQueryAnswersOrEndsInTheFatalError) {
    ScratchDir dir;
    const std::filesystem::path sample = std::filesystem::path(AEROPORTS_SOURCE_DIR) / "data" / "sample";
    write_whole_file(STATION_LIST_FILE, read_whole_file(sample / "aeroports_base.txt"));
    write_whole_file(COUNTRY_FILE, read_whole_file(sample / "pays.txt"));
    // An ASSERT inside the helper only returns from the helper; the wrapper ends this test too,
    // instead of injecting faults into half-built files.
    ASSERT_NO_FATAL_FAILURE(search_query_test::build_every_file());
    std::vector<std::string> names = {AIRPORT_FILE,
                                      STATE_FILE,
                                      COUNTRY_FILE,
                                      CODE_INDEX_FILE,
                                      AIRPORT_STATE_INDEX_FILE,
                                      AIRPORT_COUNTRY_INDEX_FILE,
                                      STATE_INDEX_FILE,
                                      COUNTRY_INDEX_FILE};
    std::vector<std::string> before;
    // The children work on the same files on disk, so a write by any of them would show against
    // these copies at the end.
    for (const std::string& n : names) before.push_back(read_whole_file(n));

    for (const QueryCase& q : query_cases()) {
        SCOPED_TRACE(q.what);
        // The count restarts here so that it covers this query alone; the clean run gives both the
        // reference answer and the highest call number worth failing.
        file_io_reset();
        const std::string clean = q.run();
        const long calls = file_io_calls();
        if (calls == 0) {
            std::cout << "[ io fault ] query " << q.what << ": no index call (a scan of the text file)\n";
            continue;
        }
        // A query of thousands of calls (the listing) has every call of its
        // first 100 tried, then calls spread over the rest.
        const long step = calls > 300 ? calls / 200 : 1;
        int answered = 0, fatal = 0, tried = 0;
        // With 1000 calls the step is 5: n runs from 1 to 101 one by one, then 106, 111 and so on
        // to 996. Below 400 calls the step is 1 and none is skipped.
        for (long n = 1; n <= calls; n += n <= 100 ? 1 : step) {
            ++tried;
            for (FileIoFault fault : {FileIoFault::fail_once, FileIoFault::short_write}) {
                int pipe_fd[2];
                ASSERT_EQ(::pipe(pipe_fd), 0);
                // Output still buffered here would be copied into the child and could be printed a
                // second time when a fatal error ends it.
                std::fflush(nullptr);
                const pid_t pid = ::fork();
                if (pid == 0) {
                    ::close(pipe_fd[0]);
                    ::dup2(pipe_fd[1], 2);
                    headless_start();
                    file_io_inject(n, fault);
                    // A fatal error ends the child inside this call, so the exit below is reached
                    // only when the query returned: 0 for the same text, 3 for another, both
                    // distinct from the fatal status 1.
                    const std::string got = q.run();
                    ::_exit(got == clean ? 0 : 3);
                }
                ::close(pipe_fd[1]);
                // The pipe is drained before the wait, since a child blocked on a full pipe would
                // never exit. The read ends only when no write end is open, which is why the
                // parent has closed its own.
                std::string err;
                char buf[256];
                ssize_t got;
                while ((got = ::read(pipe_fd[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(got));
                ::close(pipe_fd[0]);
                int status = 0;
                ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                // A child killed by a signal, as in a crash or an abort, has no exit status and
                // fails here.
                ASSERT_TRUE(WIFEXITED(status)) << "call " << n << ": status " << status;
                if (WEXITSTATUS(status) == 0) {
                    ++answered;
                    continue;
                }
                ASSERT_EQ(WEXITSTATUS(status), 1) << "call " << n << ": a wrong answer";
                // Status 1 alone could have another cause, so the message must be on the child's
                // stderr as well.
                ASSERT_NE(err.find(" - Record Number "), std::string::npos) << "call " << n << ": " << err;
                ++fatal;
            }
        }
        // Each call tried gets two faults, so the fatal and answered counts add up to 2 * tried.
        std::cout << "[ io fault ] query " << q.what << ": " << 2 * tried << " faults injected (" << calls
                  << " calls), " << fatal << " fatal errors, " << answered << " answered as without them\n";
    }
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(read_whole_file(names[i]), before[i]) << names[i];
}

// A fatal error that a hook turns into an exception (as the tests and the
// creation runs do) in the middle of a listing: the listing's files are let
// go as the exception passes, without a second fatal error from closing an
// index that never opened (which would end the process in std::terminate).
struct ListingFatal {
    int message_number;
};
// Throwing keeps control from returning to the index code that reported the error.
[[noreturn]] void throw_listing_fatal(int message_number, long) { throw ListingFatal{message_number}; }

TEST(SearchFaults, AnIndexThatFailsToOpenInAListingUnwindsCleanly) {
    ScratchDir dir;
    write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
    write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    ASSERT_EQ(build_airport_file(STATION_LIST_FILE), 1);
    ASSERT_EQ(build_state_file(STATION_LIST_FILE), 1);
    build_state_index(STATE_FILE);
    // pays.txt is there, pays.idx is not: the first country heading fails.
    const IndexFatalHook previous = index_set_fatal_hook(throw_listing_fatal);
    // The country index is absent in both passes, the state index only in the second.
    for (const char* missing : {COUNTRY_INDEX_FILE, STATE_INDEX_FILE}) {
        SCOPED_TRACE(missing);
        build_state_index(STATE_FILE);
        // Removing a file that does not exist only returns false, so the first pass needs no
        // special case.
        std::filesystem::remove(missing);
        AirportListing listing{};
        try {
            query_all_airports(listing);
            ADD_FAILURE() << "no fatal error";
        } catch (const ListingFatal& e) {
            EXPECT_EQ(e.message_number, 0);
        }
    }
    // The checks in the loop are non-fatal, so a failed one still gets here; otherwise the
    // throwing hook would stay set for later tests in this process.
    index_set_fatal_hook(previous);
}

}  // namespace
