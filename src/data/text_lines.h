// Reading the text files line by line, and the fields of a line: read from
// a line, or written into a line being made.
//
// A read takes at most 98 characters and stops after the newline, as fgets
// with a 99-byte buffer does; a longer line comes in pieces. A CR just before
// the newline is dropped, so CR LF lines read as LF lines. Fields are taken
// from the line's content (the characters before its newline): a column past
// the end of the content reads as a blank, so a short line never hands out
// its newline or bytes beyond it. A NUL byte ends the content, as it would
// for a C string, but still counts among the bytes the read consumed.
#pragma once

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>

constexpr int LINE_BUFFER_SIZE = 99;

struct TextLine {
    char buffer[LINE_BUFFER_SIZE];  // the piece as read, NUL-terminated (CR dropped)
    int length;                     // characters of content, newline excluded
    int has_newline;                // 1 when the piece ended with its newline
    int bytes;                      // bytes of the stream this read consumed
};

// Opens a text file for reading. nullptr when it cannot be opened or is not
// a regular file: a directory (which the C library would open, and then fail
// every read), a pipe (whose open would wait for a writer) or a device; or
// when it is reached through a link that another user could have planted
// (input_open.h has the rule, and input_check says which refusal it was).
FILE* text_file_open(const char* name);
// 1 when text_file_open would open name, without making a stream of it.
int text_file_exists(const char* name);

// Reads the next line (or piece of one) into line. 0 at the end of the file.
// The stream's position after the read is its position before plus
// line.bytes, so a reader that took the position once at the start can
// follow every line's position without asking the stream again.
int text_line_read(FILE* stream, TextLine& line);

// Copies width characters from offset on into out (no NUL added), blanks
// for the columns past the content.
void text_line_field(const TextLine& line, int offset, int width, char* out);

// A field of a fixed-column line: its first column and its width.
struct LineColumn {
    int offset;
    int width;
};

// The field at column, as text_line_field copies it.
inline void text_line_field(const TextLine& line, LineColumn column, char* out) {
    text_line_field(line, column.offset, column.width, out);
}

// The content of text: how many of its first length characters stand before
// a newline or a NUL.
int line_content_length(const char* text, int length);
// The field at column of a content of length characters into out, with a
// NUL after it (column.width + 1 bytes): blanks for the columns past the
// content.
void line_column_copy(const char* content, int length, LineColumn column, char* out);
// The part of column that content holds: shorter, or empty, where the
// content ends before the column does.
inline std::string_view line_column_view(std::string_view content, LineColumn column) {
    const size_t offset = static_cast<size_t>(column.offset);
    return offset < content.size() ? content.substr(offset, static_cast<size_t>(column.width)) : std::string_view();
}
// Writes text at column of a line being made: its first column.width
// characters (a longer text is cut), then blanks up to the width.
inline void line_column_put(char* line, LineColumn column, std::string_view text) {
    const size_t width = static_cast<size_t>(column.width);
    const size_t taken = text.size() < width ? text.size() : width;
    if (taken > 0) std::memcpy(line + column.offset, text.data(), taken);
    if (taken < width) std::memset(line + column.offset + taken, ' ', width - taken);
}

// The two characters before the end of a content of length characters into
// out, a blank for each that the content lacks, and a NUL (3 bytes).
void line_last_two(const char* content, int length, char* out);

// A field of a line being read: where it stands, and where it goes
// (column.width + 1 bytes).
struct LineSlot {
    LineColumn column;
    char* field;
};
// Each slot's field from the line text (its newline, if any, at the end), as
// line_column_copy takes it from the line's content.
void line_parse(const char* text, int length, std::initializer_list<LineSlot> slots);

// A field of a line being written: where it stands, and its text.
struct LineText {
    LineColumn column;
    std::string_view text;
};
// Makes a line of length characters and its newline in out (length + 1
// bytes): each text at its column as line_column_put writes it, blanks
// everywhere else.
inline void line_format(std::initializer_list<LineText> texts, int length, char* out) {
    std::memset(out, ' ', static_cast<size_t>(length));
    out[length] = '\n';
    for (const LineText& text : texts) line_column_put(out, text.column, text.text);
}

// The two characters before the newline (the last two of the content, for a
// line read without one) into out, a blank for each that the line lacks.
void text_line_last_two(const TextLine& line, char* out);

// 1 when the content's character at offset is a capital letter A-Z.
inline int text_line_capital_at(const TextLine& line, int offset) {
    return offset < line.length && line.buffer[offset] >= 'A' && line.buffer[offset] <= 'Z';
}

// 1 when the line begins with the two bytes of prefix, taken raw from the
// buffer of the group's first line (its newline or NUL included): a blank
// line never matches a group of lines that begin with two blanks.
inline int text_line_same_prefix(const TextLine& line, const char prefix[2]) {
    return line.buffer[0] == prefix[0] && line.buffer[1] == prefix[1];
}
