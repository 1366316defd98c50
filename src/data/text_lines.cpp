#include "data/text_lines.h"

#include <cstring>

int text_line_read(FILE* stream, TextLine& line) {
    if (!std::fgets(line.buffer, LINE_BUFFER_SIZE, stream)) {
        line.buffer[0] = '\0';
        line.length = 0;
        line.has_newline = 0;
        return 0;
    }
    int n = static_cast<int>(std::strlen(line.buffer));
    line.has_newline = n > 0 && line.buffer[n - 1] == '\n';
    if (line.has_newline) {
        --n;
        if (n > 0 && line.buffer[n - 1] == '\r') {
            --n;
            line.buffer[n] = '\n';
            line.buffer[n + 1] = '\0';
        }
    } else if (n > 0 && line.buffer[n - 1] == '\r') {
        // A piece that stops between the CR and the LF of its line: take the
        // LF with it so that the next read does not see an empty line.
        int c = std::getc(stream);
        if (c == '\n') {
            --n;
            line.buffer[n] = '\n';
            line.buffer[n + 1] = '\0';
            line.has_newline = 1;
        } else if (c != EOF) {
            std::ungetc(c, stream);
        }
    }
    line.length = n;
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
