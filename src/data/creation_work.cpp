// The work of a creation run (see creation_work.h).
#include "data/creation_work.h"

#include "store/folder_lock.h"
#include "store/output_file.h"
#include "store/run_files.h"
#include "index/index.h"
#include "files/file_io.h"

namespace {

// A fatal index error of a builder, turned into an exception so that the run
// can drop its files and go on (instead of the searches' fatal path, which
// ends the process).
struct BuildStopped {};

[[noreturn]] void throw_build_stopped(int, long) { throw BuildStopped{}; }

// The indexes are built from the text file a builder has just written, or
// from the one in place when it could not (output_written_name): they are
// rebuilt from the old file when the station list is missing. A text file
// that could not be written fails the run, which then builds no index at
// all (run_files_failed).

void build_airports(CreationCounts& c, const char* station_list, CreationRun& run) {
    const AirportBuild b = build_airport_files(station_list, &run);
    c.airport_file = b.airport_file;
    c.code_keys = b.code_keys;
    c.state_keys = b.state_keys;
    c.country_keys = b.country_keys;
}

void build_states(CreationCounts& c, const char* station_list, CreationRun& run) {
    c.state_file = build_state_file(station_list, &run);
    const std::string text = output_written_name(c.state_file, STATE_FILE);
    c.state_index = build_state_index(text.c_str(), &run);
}

void build_set(CreationSet set, CreationCounts& c, const char* station_list, const char* country_list,
               CreationRun& run) {
    switch (set) {
        case CreationSet::airports: build_airports(c, station_list, run); break;
        case CreationSet::states: build_states(c, station_list, run); break;
        case CreationSet::countries: c.country_index = build_country_index(country_list, &run); break;
        case CreationSet::all: {
            // The airport and state files from one reading of the list.
            const StationBuild b = build_station_files(station_list, &run);
            c.airport_file = b.airports.airport_file;
            c.code_keys = b.airports.code_keys;
            c.state_keys = b.airports.state_keys;
            c.country_keys = b.airports.country_keys;
            c.state_file = b.state_file;
            c.state_index = b.state_index;
            c.country_index = build_country_index(country_list, &run);
            break;
        }
        case CreationSet::none: break;
    }
}

// Whether the set's builders gave what the order needs.
bool set_whole(const CreationOrder& order, const CreationCounts& c) {
    const bool airports = order.set == CreationSet::airports || order.set == CreationSet::all;
    const bool states = order.set == CreationSet::states || order.set == CreationSet::all;
    const bool countries = order.set == CreationSet::countries || order.set == CreationSet::all;
    if (order.needs_text_files && ((airports && !c.airport_file) || (states && !c.state_file))) return false;
    if (order.needs_country_list && countries && c.country_index == -1) return false;
    return true;
}

// The run's builders, an index's fatal error noted as the run's error.
// false when that error stopped them.
bool run_builders(const CreationOrder& order, CreationCounts& c, CreationRun& run) {
    const IndexFatalHook previous = index_set_fatal_hook(throw_build_stopped);
    bool done = true;
    try {
        build_set(order.set, c, order.station_list.c_str(), order.country_list.c_str(), run);
    } catch (const BuildStopped&) {
        run_files_note_error(run, file_io_last_error());
        done = false;
    }
    index_set_fatal_hook(previous);
    return done;
}

// The end of a run whose files are dropped.
void abandon(CreationResult& r, CreationRun& run) {
    run_files_abandon(run);
    r.outcome = CreationOutcome::unchanged;
    r.error = run.error;
}

}  // namespace

CreationResult creation_run(const CreationOrder& order) {
    CreationResult r;
    // The folder's lock, exclusive for the whole run and released at its
    // end, whichever way it ends.
    FolderLockHold hold;
    CreationRun run;
    r.access = folder_write_begin(hold.lock, run);
    r.lock_status = hold.lock.status;
    r.lock_error = hold.lock.error;
    switch (r.access) {
        case FolderAccess::granted:
        case FolderAccess::unlocked: break;
        case FolderAccess::busy: r.outcome = CreationOutcome::busy; return r;
        case FolderAccess::taken: r.outcome = CreationOutcome::taken; return r;
        case FolderAccess::unusable: r.outcome = CreationOutcome::refused; return r;
        case FolderAccess::incoherent: r.outcome = CreationOutcome::unchanged; return r;
        case FolderAccess::strangers:
            r.outcome = CreationOutcome::strangers;
            r.strangers = folder_strangers();
            return r;
    }
    if (order.prepare && !order.prepare(run)) {
        r.prepared = false;
        abandon(r, run);
        return r;
    }
    if (order.set != CreationSet::none) {
        r.stopped = !run_builders(order, r.counts, run);
        r.short_of_set = !r.stopped && !set_whole(order, r.counts);
        if (r.stopped || r.short_of_set) {
            abandon(r, run);
            return r;
        }
    }
    // The lock is checked again before the commit: should the name lead
    // elsewhere now, another writer may have come in through it.
    if (!folder_lock_still_named(hold.lock)) {
        abandon(r, run);
        r.outcome = CreationOutcome::lock_lost;
        return r;
    }
    const int committed = run_files_commit(run);
    r.outcome = committed == 1   ? CreationOutcome::replaced
                : committed == 0 ? CreationOutcome::unchanged
                                 : CreationOutcome::unfinished;
    // A name that another user's file holds tells the cause better than an
    // errno.
    if (committed == 0 && !run.strangers.empty()) {
        r.outcome = CreationOutcome::strangers;
        r.strangers = run.strangers;
    }
    r.error = run.error;
    return r;
}
