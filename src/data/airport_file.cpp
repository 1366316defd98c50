// The airport file builder: station list -> "aeroports.txt".
#include <cstdio>
#include <vector>

#include "data/builders.h"
#include "data/output_file.h"
#include "data/text_lines.h"

namespace {

constexpr int AIRPORT_LINE_LENGTH = 42;  // characters before the newline

// Airport lines go to the output in batches of this many bytes: one large
// write instead of a write call per 4 KB block of the stream's buffer.
constexpr size_t LINE_BATCH_BYTES = 64 * 1024;

// The lines written but not yet handed to the output, in order.
struct LineBatch {
    std::vector<char> bytes;
    LineBatch() { bytes.reserve(LINE_BATCH_BYTES); }
};

void batch_flush(OutputFile& out, LineBatch& batch) {
    if (!batch.bytes.empty()) output_write(out, batch.bytes.data(), batch.bytes.size());
    batch.bytes.clear();
}

int is_column_heading(const TextLine& line) { return line.buffer[0] == 'C' && line.buffer[1] == 'D'; }

// Writes the airport line of one station line: state code (the country code
// for a station without state), name, OACI code, latitude, longitude and
// country code, at the columns of the station list. The line is laid out as
// "%.2s %.16s %.4s %.6s %.7s %.2s\n" would print it; the fields never hold a
// NUL (a short line gives blanks), so each is exactly its width.
void write_airport_line(OutputFile& out, LineBatch& batch, const TextLine& line) {
    char text[AIRPORT_LINE_LENGTH + 1];
    text_line_field(line, 0, 2, text);        // state code
    text[2] = ' ';
    text_line_field(line, 3, 16, text + 3);   // name
    text[19] = ' ';
    text_line_field(line, 20, 4, text + 20);  // OACI code
    text[24] = ' ';
    text_line_field(line, 39, 6, text + 25);  // latitude
    text[31] = ' ';
    text_line_field(line, 47, 7, text + 32);  // longitude
    text[39] = ' ';
    text_line_field(line, 81, 2, text + 40);  // country code
    text[42] = '\n';
    if (!(text[0] >= 'A' && text[0] <= 'Z')) {
        text[0] = text[40];
        text[1] = text[41];
    }
    if (batch.bytes.size() + sizeof text > LINE_BATCH_BYTES) batch_flush(out, batch);
    batch.bytes.insert(batch.bytes.end(), text, text + sizeof text);
}

}  // namespace

int build_airport_file(const char* source_name) {
    OutputFile out;
    FILE* source = output_begin(source_name, AIRPORT_FILE, out);
    if (!source)
        return 0;

    LineBatch batch;
    TextLine line;
    int have = text_line_read(source, line);
    while (have) {
        // Blank, comment and other lines up to the next capital letter.
        while (have && !text_line_capital_at(line, 0))
            have = text_line_read(source, line);
        if (!have)
            break;
        // At most one heading line and one column-heading line; the line
        // after them is the group's first station line, taken untested.
        if (text_line_capital_at(line, 2)) {
            have = text_line_read(source, line);
            if (have && is_column_heading(line))
                have = text_line_read(source, line);
        } else if (is_column_heading(line)) {
            have = text_line_read(source, line);
        }
        if (!have)
            break;
        const char prefix[2] = {line.buffer[0], line.buffer[1]};
        do {
            write_airport_line(out, batch, line);
            have = text_line_read(source, line);
        } while (have && text_line_same_prefix(line, prefix));
        // The line that ended the group is examined from the top of the loop,
        // so a heading or a station line of another state right after the
        // group is not lost.
    }

    batch_flush(out, batch);
    return output_finish(source, out);
}
