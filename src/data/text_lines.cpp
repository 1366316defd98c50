#include "data/text_lines.h"

#include <sys/stat.h>

FILE* text_file_open(const char* name) {
    FILE* stream = std::fopen(name, "r");
    if (!stream)
        return nullptr;
    struct stat info;
    if (::fstat(::fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return stream;
}

int text_line_read(FILE* stream, TextLine& line) {
    constexpr int MAX_CHARS = LINE_BUFFER_SIZE - 1;
    int n = 0;      // bytes stored in the buffer
    int c = EOF;
    while (n < MAX_CHARS && (c = getc_unlocked(stream)) != EOF) {
        line.buffer[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line.bytes = n;
    if (n == 0) {
        line.buffer[0] = '\0';
        line.length = 0;
        line.has_newline = 0;
        return 0;
    }
    line.has_newline = line.buffer[n - 1] == '\n';
    if (!line.has_newline && line.buffer[n - 1] == '\r') {
        // A piece that stops between the CR and the LF of its line: take the
        // LF with it so that the next read does not see an empty line.
        int next = getc_unlocked(stream);
        if (next == '\n') {
            line.buffer[n - 1] = '\n';
            line.has_newline = 1;
            line.bytes = n + 1;
        } else if (next != EOF) {
            ungetc(next, stream);
        }
    } else if (line.has_newline && n >= 2 && line.buffer[n - 2] == '\r') {
        line.buffer[n - 2] = '\n';
        --n;
    }
    line.buffer[n] = '\0';
    // The content: up to the newline, or to a NUL byte within the line.
    int length = line.has_newline ? n - 1 : n;
    for (int i = 0; i < length; ++i) {
        if (line.buffer[i] == '\0') {
            length = i;
            break;
        }
    }
    line.length = length;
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
