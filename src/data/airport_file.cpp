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
    // One airport line per station line, the lines taken as the scan
    // finds them.
    StationScan scan;
    station_scan_start(source, scan);
    while (station_scan_next(scan)) write_airport_line(out, batch, scan.line);

    batch_flush(out, batch);
    return output_finish(source, out);
}
