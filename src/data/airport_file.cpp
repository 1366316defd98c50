// The airport file builder: station list -> "aeroports.txt".
#include <cstdio>

#include "data/airport_line.h"
#include "data/builders.h"
#include "data/output_file.h"
#include "data/station_line.h"
#include "data/text_lines.h"

namespace {

// Writes the airport line of one station line: state code (the country code
// for a station without state), name, OACI code, latitude, longitude and
// country code, from the columns of the station list. What a short line
// lacks of a field is written as blanks, so each field is exactly its width.
// The output gathers the lines and writes them in large pieces.
void write_airport_line(OutputFile& out, const TextLine& line) {
    const StationFields station = station_line_fields(line.buffer, line.length);
    const bool has_state = !station.state.empty() && station.state[0] >= 'A' && station.state[0] <= 'Z';
    char text[AIRPORT_LINE_LENGTH + 1];
    format_airport_line({has_state ? station.state : station.country, station.name, station.code, station.latitude,
                         station.longitude, station.country},
                        text);
    output_write(out, text, sizeof text);
}

}  // namespace

int build_airport_file(const char* source_name) {
    OutputFile out;
    FILE* source = output_begin(source_name, AIRPORT_FILE, out);
    if (!source)
        return 0;

    // One airport line per station line, the lines taken as the scan
    // finds them.
    StationScan scan;
    station_scan_start(source, scan);
    while (station_scan_next(scan)) write_airport_line(out, scan.line);
    return output_finish(source, out);
}
