#include "store/run_files.h"

#include "store/file_set.h"
#include "files/file_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t JOURNAL_MAX = 4096;  // far more than the names of a run

// Every file a run may replace: a journal naming anything else is not ours.
const std::vector<const char*> RUN_OUTPUTS = [] {
    std::vector<const char*> names = {AIRPORT_FILE, STATE_FILE};
    names.insert(names.end(), INDEX_FILES.begin(), INDEX_FILES.end());
    // Written by an import, with the files built from them.
    names.insert(names.end(), {STATION_LIST_FILE, COUNTRY_FILE, DETAILS_FILE});
    return names;
}();

bool is_run_output(const std::string& name) {
    for (const char* known : RUN_OUTPUTS)
        if (name == known) return true;
    return false;
}

std::vector<std::string> strangers;  // what the last recovery left in place, as told
int open_runs = 0;                   // begun and neither committed nor abandoned yet

// What a name of the folder holds. Recovery follows, renames or removes
// only the user's own plain files: in a folder shared with others, a
// journal or a temporary file of another user (or a link, a pipe, a file
// with a second name) may have been put there to have the user's own
// program install it.
enum class Holder { none, own, stranger, odd };

// Looked at through a descriptor, never through a link, never waiting on a
// pipe or a device.
Holder holder_of(const std::string& name, struct stat* seen = nullptr) {
    struct stat st;
    const int fd = file_io_open_read(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return Holder::none;
        // A link (ELOOP), a file the user may not read: who owns the name.
        if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT ? Holder::none : Holder::odd;
        return st.st_uid != ::geteuid() ? Holder::stranger : Holder::odd;
    }
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!known) return Holder::odd;
    if (seen) *seen = st;
    if (st.st_uid != ::geteuid()) return Holder::stranger;
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) return Holder::odd;
    return Holder::own;
}

// Tells name, left in place, in told.
void tell_stranger(std::vector<std::string>& told, const std::string& name, Holder holder) {
    const std::string text = (holder == Holder::stranger ? RUN_STRANGER_TEXT : RUN_ODD_TEXT) + name;
    for (const std::string& known : told)
        if (known == text) return;
    told.push_back(text);
}

// The user's own plain file under that name; anything else but nothing at
// all is told and left alone.
bool own_file(const std::string& name, std::vector<std::string>& told) {
    const Holder holder = holder_of(name);
    if (holder == Holder::stranger || holder == Holder::odd) tell_stranger(told, name, holder);
    return holder == Holder::own;
}

// Removes name when it is the user's own plain file (a temporary file left
// by a run); anything else is told and left.
void remove_own(const std::string& name, std::vector<std::string>& told) {
    if (own_file(name, told)) file_io_unlink(name.c_str());
}

// 1 when a rename over name must fail: a directory there, or another
// user's file in a folder with the sticky bit (a shared /tmp-like folder)
// that the user does not own. Told as what stands in the way.
bool in_the_way(const std::string& name, std::vector<std::string>& told) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        tell_stranger(told, name, st.st_uid != ::geteuid() ? Holder::stranger : Holder::odd);
        return true;
    }
    struct stat folder;
    if (::geteuid() == 0 || st.st_uid == ::geteuid() || ::stat(".", &folder) != 0) return false;
    if (!(folder.st_mode & S_ISVTX) || folder.st_uid == ::geteuid()) return false;
    tell_stranger(told, name, Holder::stranger);
    return true;
}

void remove_temporaries(const std::vector<RunFile>& files, std::vector<std::string>& told) {
    for (const RunFile& file : files) remove_own(file_io_temp_name(file.name), told);
}

// Writes the journal under its temporary name, syncs it and puts it in
// place; after this, the commit is decided.
bool write_journal(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\n";
    const std::string temp = file_io_temp_name(RUN_JOURNAL_FILE);
    file_io_unlink(temp.c_str());
    const int fd = file_io_open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = file_io_pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
    ok = ok && file_io_fsync(fd) == 0;
    if (file_io_close(fd) != 0) ok = false;
    ok = ok && file_io_rename(temp.c_str(), RUN_JOURNAL_FILE) == 0;
    if (!ok) {
        file_io_unlink(temp.c_str());
        return false;
    }
    // In place, the journal decides the commit, whatever follows. (Should the
    // directory sync fail, a power loss could still lose the journal and not
    // the renames after it; taking the journal back would need an unlink
    // that can fail as well.)
    file_io_sync_folder(".");
    return true;
}

enum class Journal { absent, read, refused, unreadable };

// The names in the journal, the run's own only. A journal that is not the
// user's own plain file (another user's, a link, a pipe, which would block
// the open, a directory) is refused, told and left in place: nothing is
// followed from it. The user's own that cannot be opened or read (an I/O
// error) is unreadable: its commit is decided, and waits for a later try.
Journal read_journal(std::vector<std::string>& names) {
    const int fd = file_io_open_read(RUN_JOURNAL_FILE, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return Journal::absent;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        if (fd >= 0) ::close(fd);
        const Holder holder = holder_of(RUN_JOURNAL_FILE);
        if (holder == Holder::none) return Journal::absent;
        if (holder == Holder::own) return Journal::unreadable;
        tell_stranger(strangers, RUN_JOURNAL_FILE, holder);
        return Journal::refused;
    }
    char buffer[JOURNAL_MAX];
    const ssize_t n = file_io_read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0) return Journal::unreadable;
    std::string line;
    for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
            line += buffer[i];
            continue;
        }
        if (is_run_output(line)) names.push_back(line);
        line.clear();
    }
    return Journal::read;
}

// Renames every temporary file still there over its name; true when none is
// left. The directory is synced after, but the files are in place whether
// or not that succeeds. Only the user's own files are renamed: another one
// under a temporary name is told and left (the run's own was put in place
// already, or the name could not have been taken from it).
bool finish_renames(const std::vector<std::string>& names, std::vector<std::string>& told) {
    bool ok = true;
    for (const std::string& name : names) {
        const std::string temp = file_io_temp_name(name);
        if (!own_file(temp, told)) continue;  // put in place already
        if (file_io_rename(temp.c_str(), name.c_str()) != 0) ok = false;
    }
    file_io_sync_folder(".");
    return ok;
}

}  // namespace

int run_files_recover() {
    strangers.clear();
    std::vector<std::string> names;
    const Journal journal = read_journal(names);
    // The temporary files are the decided commit's: none may go.
    if (journal == Journal::unreadable) return 0;
    if (journal == Journal::read) {
        // The journal stays until every rename is done, for the next try; a
        // run must not start meanwhile, or its own unfinished files would be
        // taken for the ones the journal names.
        if (!finish_renames(names, strangers)) return 0;
        if (file_io_unlink(RUN_JOURNAL_FILE) != 0 && errno != ENOENT) return 0;
        file_io_sync_folder(".");
    }
    // No commit of the user's under way: any temporary file of theirs is
    // what a killed run left; anything else stays where it is.
    remove_own(file_io_temp_name(RUN_JOURNAL_FILE), strangers);
    for (const char* name : RUN_OUTPUTS) remove_own(file_io_temp_name(name), strangers);
    return 1;
}

const std::vector<std::string>& run_files_strangers() { return strangers; }

int run_files_journal_present() { return holder_of(RUN_JOURNAL_FILE) == Holder::own; }

int run_files_temporaries_present() {
    struct stat st;
    if (::lstat(RUN_JOURNAL_FILE, &st) == 0 || ::lstat(file_io_temp_name(RUN_JOURNAL_FILE).c_str(), &st) == 0) return 1;
    for (const char* name : RUN_OUTPUTS)
        if (::lstat(file_io_temp_name(name).c_str(), &st) == 0) return 1;
    return 0;
}

int run_files_begin(CreationRun& run) {
    if (run.open) --open_runs;  // begun again before its end
    run = CreationRun{};
    if (!run_files_recover()) return 0;
    // Another user's file under a name the run writes: the run could not
    // replace it, or would install it. Left, and the run refused.
    if (!strangers.empty()) return -1;
    run.open = 1;
    ++open_runs;
    return 1;
}

int run_files_open_count() { return open_runs; }

namespace {

// Closes run, open or not.
void close_run(CreationRun& run) {
    if (run.open) --open_runs;
    run.open = 0;
}

}  // namespace

void run_files_enrol(CreationRun& run, const char* name) {
    struct stat st;
    const long long size = ::lstat(file_io_temp_name(name).c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
    for (RunFile& file : run.enrolled) {
        if (file.name == name) {
            file.size = size;
            return;
        }
    }
    run.enrolled.push_back({name, size});
}

long long run_files_enrolled_size(const CreationRun& run, const char* path) {
    for (const RunFile& file : run.enrolled)
        if (file_io_temp_name(file.name) == path) return file.size;
    return -1;
}

void run_files_fail(CreationRun* run, int errnum) {
    if (!run_files_open(run)) return;
    run->failed = 1;
    run_files_note_error(*run, errnum);
}

int run_files_failed(const CreationRun* run) { return run_files_open(run) && run->failed; }

void run_files_note_error(CreationRun& run, int errnum) {
    if (run.open && run.error == 0) run.error = errnum;
}

int run_files_commit(CreationRun& run) {
    close_run(run);
    std::vector<RunFile> files;
    files.swap(run.enrolled);
    if (run.failed) {
        remove_temporaries(files, run.strangers);
        return 0;
    }
    if (files.empty()) return 1;
    run.strangers.clear();
    // Once the journal is written, a temporary file that is not there reads
    // as put in place already: every one must be there before, the user's
    // own, as written. And no rename may be bound to fail after it.
    for (const RunFile& file : files) {
        struct stat st {};
        const std::string temp = file_io_temp_name(file.name);
        const Holder holder = holder_of(temp, &st);
        if (holder != Holder::own || st.st_size != file.size) {
            if (holder == Holder::stranger || holder == Holder::odd) tell_stranger(run.strangers, temp, holder);
            if (run.error == 0) run.error = holder == Holder::none || holder == Holder::own ? ENOENT : EPERM;
            remove_temporaries(files, run.strangers);
            return 0;
        }
    }
    std::vector<std::string> names;
    for (const RunFile& file : files) names.push_back(file.name);
    bool blocked = false;
    for (const std::string& name : names) blocked = in_the_way(name, run.strangers) || blocked;
    if (blocked) {
        if (run.error == 0) run.error = EPERM;
        remove_temporaries(files, run.strangers);
        return 0;
    }
    if (!write_journal(names)) {
        if (run.error == 0) run.error = file_io_last_error();
        remove_temporaries(files, run.strangers);
        return 0;
    }
    // The commit is decided: a rename that fails is tried once more, and
    // failing again, left to the next recovery, which the journal leads.
    if (!finish_renames(names, run.strangers) && !finish_renames(names, run.strangers)) return -1;
    file_io_unlink(RUN_JOURNAL_FILE);
    file_io_sync_folder(".");
    return 1;
}

void run_files_abandon(CreationRun& run) {
    close_run(run);
    remove_temporaries(run.enrolled, run.strangers);
    run.enrolled.clear();
}
