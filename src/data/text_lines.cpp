#include "data/text_lines.h"

#include "store/input_open.h"
#include "files/file_io.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Text files are read through a stream whose buffer holds up to
// TEXT_READ_BUFFER bytes instead of the C library's default of one file
// system block (4 KB): the builders and the listings read whole files, and
// each refill is a system call. A refill after the open or a seek reads one
// block, and each further one reads twice as much up to the whole buffer, so
// that a lookup that seeks to one line reads no more than before. The stream
// is a cookie stream over the descriptor, so that the buffer belongs to the
// stream and goes with it at fclose; for its users it is a stream like any
// other (fgets, ftell, fseek, ferror, fclose).
constexpr size_t TEXT_READ_BUFFER = 64 * 1024;
constexpr size_t TEXT_FIRST_READ = 4096;

struct TextSource {
    int fd;                         // the file's descriptor, read-only
    size_t next_read;               // bytes the next refill asks for
    char buffer[TEXT_READ_BUFFER];  // the stream's buffer
};

ssize_t source_read(void* cookie, char* into, size_t size) {
    TextSource* source = static_cast<TextSource*>(cookie);
    if (size > source->next_read) size = source->next_read;
    for (;;) {
        ssize_t n = file_io_read(source->fd, into, size);
        if (n >= 0 || errno != EINTR) {
            if (n > 0 && source->next_read < TEXT_READ_BUFFER) source->next_read *= 2;
            return n;
        }
    }
}

int source_seek(void* cookie, off64_t* offset, int whence) {
    TextSource* source = static_cast<TextSource*>(cookie);
    const bool query = whence == SEEK_CUR && *offset == 0;  // a position query moves nothing
    off_t at = ::lseek(source->fd, static_cast<off_t>(*offset), whence);
    if (at < 0) return -1;
    *offset = at;
    if (!query) source->next_read = TEXT_FIRST_READ;
    return 0;
}

int source_close(void* cookie) {
    TextSource* source = static_cast<TextSource*>(cookie);
    int result = ::close(source->fd);
    delete source;
    return result;
}

// The index of the first newline or NUL among the n bytes at p, or n: the
// C library's vector search for the newline, then for a NUL before it
// (lines hold none as a rule, so the second search is short and fails).
size_t newline_or_nul(const char* p, size_t n) {
    const void* newline = std::memchr(p, '\n', n);
    const size_t stop = newline ? static_cast<size_t>(static_cast<const char*>(newline) - p) : n;
    const void* nul = std::memchr(p, '\0', stop);
    return nul ? static_cast<size_t>(static_cast<const char*>(nul) - p) : stop;
}

// Reads what fgets(buffer, LINE_BUFFER_SIZE, stream) reads into a buffer
// cleared beforehand; nullptr at the end of the file or on an error, as
// fgets. A line that already lies whole in the stream's buffer (the common
// case) is copied from there in one go, as gnulib's freadptr and freadseek
// do with the C library's read pointers; when the bytes read hold no NUL,
// clean is set and taken counts them: the buffer holds them and a NUL after
// them, and nothing after that is cleared. fgets itself does the rest, such
// as a line that a refill splits.
const char* read_piece(FILE* stream, char* buffer, bool& clean, size_t& taken) {
    constexpr size_t MAX_CHARS = LINE_BUFFER_SIZE - 1;
    clean = false;
    taken = 0;
#if defined(__GLIBC__)
    if (stream->_IO_write_ptr <= stream->_IO_write_base && stream->_IO_read_ptr < stream->_IO_read_end) {
        const char* at = stream->_IO_read_ptr;
        const size_t ahead = static_cast<size_t>(stream->_IO_read_end - at);
        const size_t scan = ahead < MAX_CHARS ? ahead : MAX_CHARS;
        size_t stop = newline_or_nul(at, scan);
        clean = stop == scan || at[stop] == '\n';
        if (!clean) {
            // A NUL comes first: the piece still runs to the newline.
            const void* newline = std::memchr(at + stop, '\n', scan - stop);
            stop = newline ? static_cast<size_t>(static_cast<const char*>(newline) - at) : scan;
        }
        size_t take = 0;
        if (stop < scan)
            take = stop + 1;  // through the newline
        else if (ahead >= MAX_CHARS)
            take = MAX_CHARS;  // a piece of 98 characters, as fgets takes it
        if (take > 0) {
            std::memcpy(buffer, at, take);
            stream->_IO_read_ptr += take;
            // What fgets leaves in a cleared buffer: the bytes, then NULs.
            if (clean) {
                buffer[take] = '\0';
                taken = take;
            } else {
                std::memset(buffer + take, 0, LINE_BUFFER_SIZE - take);
            }
            return buffer;
        }
        clean = false;
    }
#endif
    std::memset(buffer, 0, LINE_BUFFER_SIZE);
    return std::fgets(buffer, LINE_BUFFER_SIZE, stream);
}

}  // namespace

namespace {

// A descriptor of the regular file name, open for reading, or -1: see
// input_open.h for what is refused (anything but a regular file, a link
// that another user could have planted).
int open_regular_file(const char* name) { return input_open(name, nullptr); }

// Copies width characters of a content of length characters from offset on
// into out (no NUL added), blanks for the columns past the content.
void copy_column(const char* content, int length, int offset, int width, char* out) {
    if (offset >= 0 && width >= 0 && offset + width <= length) {
        std::memcpy(out, content + offset, static_cast<size_t>(width));
        return;
    }
    for (int i = 0; i < width; ++i) {
        const int at = offset + i;
        out[i] = at < length ? content[at] : ' ';
    }
}

// The two characters before the end of a content of length characters into
// out[0] and out[1], a blank for each that the content lacks.
void copy_last_two(const char* content, int length, char* out) {
    out[0] = length >= 2 ? content[length - 2] : ' ';
    out[1] = length >= 1 ? content[length - 1] : ' ';
}

}  // namespace

int text_file_exists(const char* name) {
    const int fd = open_regular_file(name);
    if (fd < 0) return 0;
    ::close(fd);
    return 1;
}

FILE* text_file_open(const char* name) {
    const int fd = open_regular_file(name);
    if (fd < 0) return nullptr;
    // Blocking reads from here on. Of the flags that F_SETFL sets, input_open
    // gives O_NONBLOCK alone: clearing them all needs no F_GETFL first.
    ::fcntl(fd, F_SETFL, 0);
    TextSource* source = new TextSource;
    source->fd = fd;
    source->next_read = TEXT_FIRST_READ;
    const cookie_io_functions_t functions = {source_read, nullptr, source_seek, source_close};
    FILE* stream = ::fopencookie(source, "r", functions);
    if (!stream) {
        ::close(fd);
        delete source;
        return nullptr;
    }
    std::setvbuf(stream, source->buffer, _IOFBF, sizeof source->buffer);
    return stream;
}

int text_line_read(FILE* stream, TextLine& line) {
    constexpr int MAX_CHARS = LINE_BUFFER_SIZE - 1;
    // The buffer is cleared before fgets reads into it, so that the bytes
    // after what fgets stored are known to be NULs: a NUL byte inside the
    // line then cannot hide its real length.
    bool clean = false;
    size_t taken = 0;
    if (!read_piece(stream, line.buffer, clean, taken)) {
        line.length = 0;
        line.has_newline = 0;
        line.bytes = 0;
        return 0;
    }
    int n = clean ? static_cast<int>(taken) : static_cast<int>(std::strlen(line.buffer));  // bytes stored
    int nul_inside = 0;  // a NUL byte among the bytes read
    if (!clean && (n == 0 || line.buffer[n - 1] != '\n')) {
        if (n < MAX_CHARS && !std::feof(stream)) {
            nul_inside = 1;
            // fgets stopped neither at the end nor after 98 characters, yet
            // no newline ends the string: a NUL sits in the line, and the
            // read went on to the newline or to 98 characters.
            const void* newline = std::memchr(line.buffer, '\n', MAX_CHARS);
            n = newline ? static_cast<int>(static_cast<const char*>(newline) - line.buffer) + 1 : MAX_CHARS;
        } else if (n == 0) {
            n = 1;  // a last line that begins with a NUL: no later line to place
            nul_inside = 1;
        }
    }
    line.bytes = n;
    line.has_newline = line.buffer[n - 1] == '\n';
    if (line.has_newline) {
        if (n >= 2 && line.buffer[n - 2] == '\r') {  // CR LF
            line.buffer[n - 2] = '\n';
            line.buffer[n - 1] = '\0';
            --n;
        }
    } else if (line.buffer[n - 1] == '\r') {
        // A piece that stops between the CR and the LF of its line: take the
        // LF with it so that the next read does not see an empty line.
        int next = std::getc(stream);
        if (next == '\n') {
            line.buffer[n - 1] = '\n';
            line.has_newline = 1;
            line.bytes = n + 1;
        } else if (next != EOF) {
            std::ungetc(next, stream);
        }
    }
    // The content: up to the newline, or to a NUL byte within the line.
    const int content = line.has_newline ? n - 1 : n;
    if (nul_inside) {
        const int before_nul = static_cast<int>(std::strlen(line.buffer));
        line.length = before_nul < content ? before_nul : content;
    } else {
        line.length = content;  // the string's end is the end of the bytes read
    }
    return 1;
}

void text_line_field(const TextLine& line, int offset, int width, char* out) {
    copy_column(line.buffer, line.length, offset, width, out);
}

void text_line_last_two(const TextLine& line, char* out) { copy_last_two(line.buffer, line.length, out); }

int line_content_length(const char* text, int length) {
    if (length <= 0) return 0;
    const size_t before_nul = strnlen(text, static_cast<size_t>(length));
    const void* newline = std::memchr(text, '\n', before_nul);
    return static_cast<int>(newline ? static_cast<const char*>(newline) - text : static_cast<ptrdiff_t>(before_nul));
}

void line_column_copy(const char* content, int length, LineColumn column, char* out) {
    copy_column(content, length, column.offset, column.width, out);
    out[column.width] = '\0';
}

void line_last_two(const char* content, int length, char* out) {
    copy_last_two(content, length, out);
    out[2] = '\0';
}

void line_parse(const char* text, int length, std::initializer_list<LineSlot> slots) {
    const int content = line_content_length(text, length);
    for (const LineSlot& slot : slots) line_column_copy(text, content, slot.column, slot.field);
}
