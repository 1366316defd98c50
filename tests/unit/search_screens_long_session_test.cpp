// A long session of the search screens on the headless console: 100,000
// queries in a row on a small stack (the soak tests).
#include "search_screens_support.h"

#include "search/search_screens.h"

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace search_test;

namespace {

// Runs body on a thread whose stack is small, so that a stack that grows with
// each query overflows long before the session ends.
void run_on_small_stack(const std::function<void()>& body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 4u << 20);
    pthread_t thread;
    auto call = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&body)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Scripts queries in batches of 1000, each batch ending in a checkpoint
// that scripts the next, until count queries are scripted.
void script_queries(int count, const std::function<void()>& one_query, int& done) {
    const int batch = std::min(1000, count - done);
    for (int i = 0; i < batch; ++i) one_query();
    done += batch;
    if (done < count) at([count, &one_query, &done] { script_queries(count, one_query, done); });
}

constexpr int LONG_SESSION_QUERIES = 100000;

TEST_F(SearchScreenTest, AHundredThousandPositionQueriesInARow) {
    int done = 0;
    int answers = 0;
    const std::function<void()> query = [&answers] {
        headless_type("4107N10520W");
        enter();
        at([&answers] { answers += window_slots[2].title == "|Resultats pour 041 07N 105 20W|"; });
    };
    choose(3);
    script_queries(LONG_SESSION_QUERIES, query, done);
    at([] { check_first_position_answer(); });
    run_on_small_stack([] { run(); });
    EXPECT_EQ(answers, LONG_SESSION_QUERIES);
}

TEST_F(SearchScreenTest, AHundredThousandCodeQueriesByTabReentry) {
    int done = 0;
    int answers = 0;
    const std::function<void()> query = [&answers] {
        headless_type("XWSF");
        enter();
        at([&answers] { answers += window_slots[2].title == "|Resultat pour XWSF|" && active_window == 1; });
        tab();
        tab();
        tab();
    };
    choose(0);
    script_queries(LONG_SESSION_QUERIES, query, done);
    at([] {
        expect_code_prompt();
        EXPECT_EQ(slot_lines(2), (Lines{" ", "Pays: ZEQUORA", "Etat: WEST QUARRY (WQ)", "WELLSPRING FIELD",
                                        "Position: 41 07N 105 20W"}));
    });
    run_on_small_stack([] { run(); });
    EXPECT_EQ(answers, LONG_SESSION_QUERIES);
}

}  // namespace
