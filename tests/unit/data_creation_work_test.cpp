// The creation runs' work without any window: the plain data it hands back
// (the builders' counts, the outcome, the run's error) and what each end does
// to the folder's files.
#include "console/console_headless.h"
#include "data/builders.h"
#include "data/creation_work.h"
#include "store/folder_lock.h"
#include "store/run_files.h"
#include "data_test_support.h"
#include "index/index.h"
#include "files/file_io.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Every file that the whole set writes, and the two lists.
const std::vector<std::string> FOLDER_FILES = {
    STATION_LIST_FILE,          COUNTRY_FILE, AIRPORT_FILE,     CODE_INDEX_FILE,    AIRPORT_STATE_INDEX_FILE,
    AIRPORT_COUNTRY_INDEX_FILE, STATE_FILE,   STATE_INDEX_FILE, COUNTRY_INDEX_FILE,
};

CreationResult run(CreationSet set) {
    CreationOrder order;
    order.set = set;
    return creation_run(order);
}

class CreationWork : public ::testing::Test {
protected:
    ScratchDir dir;
    void SetUp() override {
        headless_start();
        file_io_reset();
        folder_lock_set_waits(100, 100);
        write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
        write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
    }
    void TearDown() override {
        file_io_reset();
        folder_lock_set_waits(-1, -1);
        headless_start();
    }
};

TEST_F(CreationWork, TheWholeSetInOneRunGivesEveryBuildersResult) {
    const CreationResult r = run(CreationSet::all);
    EXPECT_EQ(r.access, FolderAccess::granted);
    EXPECT_EQ(r.outcome, CreationOutcome::replaced);
    EXPECT_TRUE(r.prepared);
    EXPECT_FALSE(r.stopped);
    EXPECT_FALSE(r.short_of_set);
    EXPECT_EQ(r.error, 0);
    const CreationCounts& c = r.counts;
    // The counts that the three windows of the creation menu show for these lists.
    EXPECT_EQ(std::vector<int>({c.airport_file, c.code_keys, c.state_keys, c.country_keys, c.state_file, c.state_index,
                                c.country_index}),
              std::vector<int>({1, 10, 7, 3, 1, 6, 3}));
    for (const std::string& name : FOLDER_FILES) EXPECT_NE(read_whole_file(name), "<missing>") << name;
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(CreationWork, WhatTheOrderNeedsDecidesBetweenCommitAndAbandon) {
    const struct {
        const char* what;
        const char* removed;  // the list taken away before the run
        CreationSet set;
        bool needs_text_files, needs_country_list;
        CreationOutcome outcome;
        int code_keys, country_index;
    } cases[] = {
        // The previous "aeroports.txt" is indexed again and committed.
        {"station list missing, nothing needed", STATION_LIST_FILE, CreationSet::airports, false, false,
         CreationOutcome::replaced, 10, 0},
        {"station list missing, text files needed", STATION_LIST_FILE, CreationSet::airports, true, false,
         CreationOutcome::unchanged, 10, 0},
        {"country list missing, text files needed", COUNTRY_FILE, CreationSet::all, true, false,
         CreationOutcome::replaced, 10, -1},
        {"country list missing, country list needed", COUNTRY_FILE, CreationSet::all, true, true,
         CreationOutcome::unchanged, 10, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_whole_file(STATION_LIST_FILE, read_whole_file(data_fixture("golden_stations.txt")));
        write_whole_file(COUNTRY_FILE, read_whole_file(data_fixture("golden_pays.txt")));
        ASSERT_EQ(run(CreationSet::all).outcome, CreationOutcome::replaced);
        std::filesystem::remove(c.removed);
        const Files before = snapshot(FOLDER_FILES);
        CreationOrder order;
        order.set = c.set;
        order.needs_text_files = c.needs_text_files;
        order.needs_country_list = c.needs_country_list;
        const CreationResult r = creation_run(order);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.short_of_set, c.outcome == CreationOutcome::unchanged);
        EXPECT_FALSE(r.stopped);
        EXPECT_EQ(r.counts.code_keys, c.code_keys);
        EXPECT_EQ(r.counts.country_index, c.country_index);
        if (c.outcome == CreationOutcome::unchanged) {
            EXPECT_TRUE(snapshot(FOLDER_FILES) == before);
        }
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(CreationWork, ThePreparationWritesIntoTheSameRun) {
    // As an import does: a new list written under its temporary name and
    // enrolled, replaced with the rest, or dropped with it.
    ASSERT_EQ(run(CreationSet::all).outcome, CreationOutcome::replaced);
    const Files before = snapshot(FOLDER_FILES);
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "preparation failed");
        CreationOrder order;
        order.set = CreationSet::none;
        order.prepare = [prepared](CreationRun& run) {
            write_whole_file(std::string(COUNTRY_FILE) + ".tmp", "new list\n");
            run_files_enrol(run, COUNTRY_FILE);
            return prepared;
        };
        const CreationResult r = creation_run(order);
        EXPECT_EQ(r.prepared, prepared);
        EXPECT_EQ(r.outcome, prepared ? CreationOutcome::replaced : CreationOutcome::unchanged);
        EXPECT_EQ(r.counts.country_index, 0);  // no builder called
        EXPECT_EQ(read_whole_file(COUNTRY_FILE), prepared ? "new list\n" : before.at(COUNTRY_FILE));
        EXPECT_EQ(read_whole_file(COUNTRY_INDEX_FILE), before.at(COUNTRY_INDEX_FILE));
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(CreationWork, AnIndexFatalErrorStopsTheRunAndIsItsError) {
    ASSERT_EQ(run(CreationSet::all).outcome, CreationOutcome::replaced);
    const Files before = snapshot(FOLDER_FILES);
    // A new index is built in the cache and written at close (the blocks it
    // lets go through a mapping) when a mapping can be had, else block by
    // block: either way its first write meets the full disk.
    for (const bool mapped : {true, false}) {
        SCOPED_TRACE(mapped ? "mapped" : "written block by block");
        file_io_use_mapping(mapped);
        file_io_inject_call(FileIoCall::pwrite, 1, FileIoFault::no_space);
        const CreationResult r = run(CreationSet::countries);
        file_io_reset();
        file_io_use_mapping(true);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.outcome, CreationOutcome::unchanged);
        EXPECT_EQ(r.error, ENOSPC);
        EXPECT_TRUE(snapshot(FOLDER_FILES) == before);
        EXPECT_TRUE(leftovers().empty());
        // The searches' fatal path is back once the run is over.
        EXPECT_EQ(index_set_fatal_hook(nullptr), nullptr);
    }
}

TEST_F(CreationWork, ARunThatCannotStartChangesNothing) {
    ASSERT_EQ(run(CreationSet::all).outcome, CreationOutcome::replaced);
    const Files before = snapshot(FOLDER_FILES);
    {
        FolderLockHold other;  // another writer: a second descriptor conflicts as another process would
        ASSERT_EQ(folder_lock_exclusive(other.lock), FolderLockStatus::held);
        const CreationResult r = run(CreationSet::all);
        EXPECT_EQ(r.access, FolderAccess::busy);
        EXPECT_EQ(r.outcome, CreationOutcome::busy);
    }
    std::filesystem::remove(FOLDER_LOCK_FILE);
    std::filesystem::create_directory(FOLDER_LOCK_FILE);
    const CreationResult r = run(CreationSet::all);
    EXPECT_EQ(r.access, FolderAccess::unusable);
    EXPECT_EQ(r.outcome, CreationOutcome::refused);
    EXPECT_EQ(r.counts.code_keys, 0);
    EXPECT_TRUE(snapshot(FOLDER_FILES) == before);
}

}  // namespace
