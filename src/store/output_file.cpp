#include "store/output_file.h"

#include "store/run_files.h"
#include "files/file_io.h"

#include <cerrno>
#include <fcntl.h>

namespace {

// Bytes gathered before one write to the file.
constexpr size_t OUTPUT_BUFFER_SIZE = 64 * 1024;

// Writes length bytes at the file's end, as many calls as it takes (a write
// may transfer part of its bytes: the next one then tells why it stopped,
// ENOSPC or EFBIG). false when a write fails or makes no progress; the run
// open, if any, is then marked failed with the error.
bool write_out(OutputFile& out, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = file_io_pwrite(out.fd, data, length, out.written);
        if (n <= 0) {
            run_files_fail(out.run, n < 0 ? errno : EIO);
            return false;
        }
        out.written += n;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// Writes the bytes gathered so far; a failure is remembered in out.failed.
void flush_buffer(OutputFile& out) {
    if (!out.failed && !out.buffer.empty() && !write_out(out, out.buffer.data(), out.buffer.size())) out.failed = 1;
    out.buffer.clear();
}

// Gathers length bytes, writing them out when the buffer is full; a piece
// of half the buffer or more (an import's whole lists) goes straight to the
// file after what was gathered, without a copy.
void put_bytes(OutputFile& out, const char* data, size_t length) {
    if (out.failed) return;
    if (out.buffer.size() + length > OUTPUT_BUFFER_SIZE) flush_buffer(out);
    if (out.failed) return;
    if (length >= OUTPUT_BUFFER_SIZE / 2) {
        flush_buffer(out);
        if (out.failed) return;
        if (!write_out(out, data, length)) out.failed = 1;
        return;
    }
    out.buffer.insert(out.buffer.end(), data, data + length);
}

// Closes the temporary file if it is still open and removes it.
void drop_temporary(OutputFile& out) {
    if (out.fd >= 0) {
        file_io_close(out.fd);
        out.fd = -1;
    }
    out.buffer.clear();
    file_io_unlink(out.temp_name.c_str());
}

}  // namespace

std::string output_temp_name(const char* name) { return file_io_temp_name(name); }

std::string output_written_name(int built, const char* name) {
    return built ? output_temp_name(name) : std::string(name);
}

void output_remove_stray(const char* name) { file_io_unlink(output_temp_name(name).c_str()); }

int output_open(const char* name, OutputFile& out, CreationRun* run) {
    out.run = run;
    out.name = name;
    out.temp_name = output_temp_name(name);
    out.failed = 0;
    out.written = 0;
    out.buffer.clear();
    out.buffer.reserve(OUTPUT_BUFFER_SIZE);
    file_io_unlink(out.temp_name.c_str());
    out.fd = file_io_open(out.temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out.fd < 0) {
        run_files_fail(out.run, errno);
        return 0;
    }
    return 1;
}

void output_write(OutputFile& out, const char* data, size_t length) { put_bytes(out, data, length); }

int output_commit(OutputFile& out) {
    if (out.fd < 0) return 0;  // never created
    flush_buffer(out);
    bool ok = !out.failed;
    if (ok && file_io_fsync(out.fd) != 0) {
        run_files_fail(out.run, errno);
        ok = false;
    }
    // The descriptor is released whether or not the close succeeds.
    const int fd = out.fd;
    out.fd = -1;
    if (file_io_close(fd) != 0 && ok) {
        run_files_fail(out.run, errno);
        ok = false;
    }
    if (ok && run_files_open(out.run)) {
        // Complete and synced: the run puts it in place with its other files.
        run_files_enrol(*out.run, out.name.c_str());
        return 1;
    }
    if (ok && file_io_rename(out.temp_name.c_str(), out.name.c_str()) != 0) {
        run_files_fail(out.run, errno);
        ok = false;
    }
    if (!ok) {
        drop_temporary(out);
        return 0;
    }
    file_io_sync_folder(file_io_folder_of(out.name));
    return 1;
}

void output_discard(OutputFile& out) { drop_temporary(out); }
