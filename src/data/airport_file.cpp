// The airport file builder: station list -> "aeroports.txt".
#include <cstdio>
#include <vector>

#include "data/airport_line.h"
#include "data/builders.h"
#include "data/output_file.h"
#include "data/station_line.h"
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

// Writes the airport line of one station line: state code (the country code
// for a station without state), name, OACI code, latitude, longitude and
// country code, from the columns of the station list. The fields never hold
// a NUL (a short line gives blanks), so each is exactly its width.
void write_airport_line(OutputFile& out, LineBatch& batch, const TextLine& line) {
    StationLine station;
    station_line_parse(line.buffer, line.length, station);
    const bool has_state = station.state[0] >= 'A' && station.state[0] <= 'Z';
    char text[AIRPORT_LINE_LENGTH + 1];
    format_airport_line({has_state ? station.state : station.country, station.name, station.code, station.latitude,
                         station.longitude, station.country},
                        text);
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
            if (have && station_column_heading(line))
                have = text_line_read(source, line);
        } else if (station_column_heading(line)) {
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
