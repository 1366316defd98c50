#include "data/text_lines.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE* text_file_open(const char* name) {
    // Opened without waiting: a pipe under that name would hold the open up
    // until some writer came, and a device would never end. Only a regular
    // file is taken.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE* stream = ::fdopen(fd, "r");
    if (!stream)
        ::close(fd);
    return stream;
}

int text_line_read(FILE* stream, TextLine& line) {
    constexpr int MAX_CHARS = LINE_BUFFER_SIZE - 1;
    // Cleared first, so that the bytes after what fgets stored are known to
    // be NULs: a NUL byte inside the line then cannot hide its real length.
    std::memset(line.buffer, 0, sizeof line.buffer);
    if (!std::fgets(line.buffer, LINE_BUFFER_SIZE, stream)) {
        line.length = 0;
        line.has_newline = 0;
        line.bytes = 0;
        return 0;
    }
    int n = static_cast<int>(std::strlen(line.buffer));  // bytes stored
    if (n == 0 || line.buffer[n - 1] != '\n') {
        if (n < MAX_CHARS && !std::feof(stream)) {
            // fgets stopped neither at the end nor after 98 characters, yet
            // no newline ends the string: a NUL sits in the line, and the
            // read went on to the newline or to 98 characters.
            const void* newline = std::memchr(line.buffer, '\n', MAX_CHARS);
            n = newline ? static_cast<int>(static_cast<const char*>(newline) - line.buffer) + 1 : MAX_CHARS;
        } else if (n == 0) {
            n = 1;  // a last line that begins with a NUL: no later line to place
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
    const int before_nul = static_cast<int>(std::strlen(line.buffer));
    line.length = before_nul < content ? before_nul : content;
    return 1;
}

void text_line_field(const TextLine& line, int offset, int width, char* out) {
    for (int i = 0; i < width; ++i) {
        int at = offset + i;
        out[i] = at < line.length ? line.buffer[at] : ' ';
    }
}

void text_line_last_two(const TextLine& line, char* out) {
    out[0] = line.length >= 2 ? line.buffer[line.length - 2] : ' ';
    out[1] = line.length >= 1 ? line.buffer[line.length - 1] : ' ';
}
