// The airport file builder: station list -> "aeroports.txt".
#include <cstdio>
#include <vector>

#include "data/airport_line.h"
#include "data/builders.h"
#include "data/output_file.h"
#include "data/text_lines.h"

namespace {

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

// The columns of a station line that the airport line takes, in the order
// of its fields.
constexpr int STATION_STATE_OFFSET = 0;
constexpr int STATION_NAME_OFFSET = 3;
constexpr int STATION_CODE_OFFSET = 20;
constexpr int STATION_LATITUDE_OFFSET = 39;
constexpr int STATION_LONGITUDE_OFFSET = 47;
constexpr int STATION_COUNTRY_OFFSET = 81;

// One field of the airport line from the station line's column, and the
// blank (or, after the last field, the newline) that follows it.
void put_field(const TextLine& line, int station_offset, AirportColumn column, char* text) {
    text_line_field(line, station_offset, column.width, text + column.offset);
    text[column.offset + column.width] = column.offset + column.width == AIRPORT_LINE_LENGTH ? '\n' : ' ';
}

// Writes the airport line of one station line: state code (the country code
// for a station without state), name, OACI code, latitude, longitude and
// country code, from the columns of the station list. The fields never hold
// a NUL (a short line gives blanks), so each is exactly its width.
void write_airport_line(OutputFile& out, LineBatch& batch, const TextLine& line) {
    char text[AIRPORT_LINE_LENGTH + 1];
    put_field(line, STATION_STATE_OFFSET, AIRPORT_STATE_COLUMN, text);
    put_field(line, STATION_NAME_OFFSET, AIRPORT_NAME_COLUMN, text);
    put_field(line, STATION_CODE_OFFSET, AIRPORT_CODE_COLUMN, text);
    put_field(line, STATION_LATITUDE_OFFSET, AIRPORT_LATITUDE_COLUMN, text);
    put_field(line, STATION_LONGITUDE_OFFSET, AIRPORT_LONGITUDE_COLUMN, text);
    put_field(line, STATION_COUNTRY_OFFSET, AIRPORT_COUNTRY_COLUMN, text);
    if (!(text[AIRPORT_STATE_COLUMN.offset] >= 'A' && text[AIRPORT_STATE_COLUMN.offset] <= 'Z')) {
        text[AIRPORT_STATE_COLUMN.offset] = text[AIRPORT_COUNTRY_COLUMN.offset];
        text[AIRPORT_STATE_COLUMN.offset + 1] = text[AIRPORT_COUNTRY_COLUMN.offset + 1];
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
