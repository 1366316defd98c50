/*
 * Writes a new file under a temporary name and replaces the old one only once the new one is
 * complete and synced. The first write that fails sets a mark in the OutputFile, later writes are
 * then skipped, and output_commit turns the mark into a refusal. A successful open must end in
 * output_commit or output_discard, which close the stream.
 */
#include "data/output_file.h"

#include "data/run_files.h"
#include "data/text_lines.h"
#include "files/file_io.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

}  // namespace

std::string output_temp_name(const char* name) { return file_io_temp_name(name); }

void output_remove_stray(const char* name) { ::unlink(output_temp_name(name).c_str()); }

int output_open(const char* name, OutputFile& out) {
    out.name = name;
    out.temp_name = output_temp_name(name);
    out.failed = 0;
    out.stream = nullptr;
    ::unlink(out.temp_name.c_str());
    // O_EXCL refuses a name that exists, which is why the unlink comes first.
    int fd = ::open(out.temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        run_files_note_error(errno);
        return 0;
    }
    out.stream = ::fdopen(fd, "w");
    if (!out.stream) {
        ::close(fd);
        ::unlink(out.temp_name.c_str());
        return 0;
    }
    std::setvbuf(out.stream, nullptr, _IOFBF, OUTPUT_BUFFER_SIZE);
    return 1;
}

void output_printf(OutputFile& out, const char* format, ...) {
    if (out.failed)
        return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(out.stream, format, args) < 0) {
        out.failed = 1;
        run_files_note_error(errno);
    }
    va_end(args);
}

void output_write(OutputFile& out, const char* data, size_t length) {
    if (out.failed)
        return;
    if (std::fwrite(data, 1, length, out.stream) != length) {
        out.failed = 1;
        run_files_note_error(errno);
    }
}

int output_commit(OutputFile& out) {
    int ok = !out.failed;
    // The call stands before "&& ok" so that it runs even after a failure, as fclose does below:
    // the stream is closed in every case.
    ok = std::fflush(out.stream) == 0 && ok;
    if (!ok) run_files_note_error(errno);
    ok = ok && !std::ferror(out.stream);
    // Synced before the rename, or a crash could leave the final name on missing data.
    ok = ok && ::fsync(::fileno(out.stream)) == 0;
    ok = std::fclose(out.stream) == 0 && ok;
    if (!ok) run_files_note_error(errno);
    out.stream = nullptr;
    if (ok && run_files_active()) {
        // Complete and synced: the run puts it in place with its other files.
        run_files_enrol(out.name.c_str());
        return 1;
    }
    if (ok && std::rename(out.temp_name.c_str(), out.name.c_str()) != 0)
        ok = 0;
    if (!ok) {
        ::unlink(out.temp_name.c_str());
        return 0;
    }
    file_io_sync_folder(file_io_folder_of(out.name));
    return 1;
}

void output_discard(OutputFile& out) {
    if (out.stream) {
        std::fclose(out.stream);
        out.stream = nullptr;
    }
    ::unlink(out.temp_name.c_str());
}

FILE* output_begin(const char* source_name, const char* name, OutputFile& out) {
    // Done before the source is opened, so a stray file goes even when there is no source.
    output_remove_stray(name);
    FILE* source = text_file_open(source_name);
    if (!source)
        return nullptr;
    if (!output_open(name, out)) {
        std::fclose(source);
        return nullptr;
    }
    return source;
}

int output_finish(FILE* source, OutputFile& out) {
    // Asked before fclose, which ends the stream. A read error stops a reading loop just as the
    // end of the file does, and a shortened output would otherwise be committed.
    const int read_failed = std::ferror(source);
    std::fclose(source);
    if (read_failed) {
        output_discard(out);
        return 0;
    }
    return output_commit(out);
}
