// The airport file builder: station list -> "aeroports.txt".
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <string>

#include "data/airport_line.h"
#include "data/builders.h"
#include "data/index_keys.h"
#include "store/run_files.h"
#include "data/state_scan.h"
#include "data/builder_output.h"
#include "store/output_file.h"
#include "data/station_line.h"
#include "data/text_lines.h"

namespace {

constexpr int AIRPORT_INDEX_COUNT = 3;  // the indexes of the airport file

// Writes the airport line of one station line: state code (the country code
// for a station without state), name, OACI code, latitude, longitude and
// country code, from the columns of the station list. What a short line
// lacks of a field is written as blanks, so each field is exactly its width.
// The output gathers the lines and writes them in large pieces. With keys,
// each airport index takes the line's key.
void write_airport_line(OutputFile& out, const TextLine& line, IndexKeys* keys, long long position) {
    char text[AIRPORT_LINE_LENGTH + 1];
    if (line.length >= STATION_LINE_LENGTH) {
        // Every column there (the lines of a list as it is written): each
        // field copied whole, which is what the general case below makes of
        // such a line.
        const char* in = line.buffer;
        const bool has_state = in[0] >= 'A' && in[0] <= 'Z';
        auto put = [&](LineColumn to, LineColumn from) {
            std::memcpy(text + to.offset, in + from.offset, static_cast<size_t>(to.width));
        };
        static_assert(AIRPORT_STATE_COLUMN.width == STATION_STATE_COLUMN.width &&
                      AIRPORT_STATE_COLUMN.width == STATION_COUNTRY_COLUMN.width &&
                      AIRPORT_NAME_COLUMN.width == STATION_NAME_COLUMN.width &&
                      AIRPORT_CODE_COLUMN.width == STATION_CODE_COLUMN.width &&
                      AIRPORT_LATITUDE_COLUMN.width == STATION_LATITUDE_COLUMN.width &&
                      AIRPORT_LONGITUDE_COLUMN.width == STATION_LONGITUDE_COLUMN.width &&
                      AIRPORT_COUNTRY_COLUMN.width == STATION_COUNTRY_COLUMN.width);
        std::memset(text, ' ', AIRPORT_LINE_LENGTH);
        text[AIRPORT_LINE_LENGTH] = '\n';
        put(AIRPORT_STATE_COLUMN, has_state ? STATION_STATE_COLUMN : STATION_COUNTRY_COLUMN);
        put(AIRPORT_NAME_COLUMN, STATION_NAME_COLUMN);
        put(AIRPORT_CODE_COLUMN, STATION_CODE_COLUMN);
        put(AIRPORT_LATITUDE_COLUMN, STATION_LATITUDE_COLUMN);
        put(AIRPORT_LONGITUDE_COLUMN, STATION_LONGITUDE_COLUMN);
        put(AIRPORT_COUNTRY_COLUMN, STATION_COUNTRY_COLUMN);
    } else {
        const StationFields station = station_line_fields(line.buffer, line.length);
        const bool has_state = !station.state.empty() && station.state[0] >= 'A' && station.state[0] <= 'Z';
        format_airport_line({has_state ? station.state : station.country, station.name, station.code, station.latitude,
                             station.longitude, station.country},
                            text);
    }
    output_write(out, text, sizeof text);
    if (keys) airport_keys_take(keys, text, position);
}

// How the reading of the station list went.
enum class SourceRead {
    whole,        // read to its end
    not_opened,   // the list or the output could not be opened: nothing read
    read_failed,  // a read error: the airport file was not written
};

void follow_states(const TextLine& line, void* states) { state_scan_line(*static_cast<StateScan*>(states), line); }

// build_airport_file, the airport indexes' keys gathered in keys and the
// sections' state lines in states when they are not null.
int write_airport_file(const char* source_name, CreationRun* run, IndexKeys* keys, StateScan* states = nullptr,
                       SourceRead* read = nullptr) {
    OutputFile out;
    FILE* source = output_begin(source_name, AIRPORT_FILE, out, run);
    if (read) *read = SourceRead::not_opened;
    if (!source) return 0;

    // One airport line per station line, the lines taken as the scan
    // finds them.
    // The code index takes a key from nearly every line: room for as many
    // as the list has lines at the most, so the keys are not copied again
    // and again as they come.
    struct stat info;
    if (keys && ::stat(source_name, &info) == 0 && info.st_size > 0)
        keys[0].keys.reserve(static_cast<size_t>(info.st_size) / (STATION_LINE_LENGTH + 1) + 1);
    StationScan scan;
    if (states) {
        scan.each_line = follow_states;
        scan.context = states;
    }
    station_scan_start(source, scan);
    long long position = 0;
    while (station_scan_next(scan)) {
        write_airport_line(out, scan.line, keys, position);
        position += AIRPORT_LINE_LENGTH + 1;
    }
    if (states) state_scan_end(*states);
    if (read) *read = std::ferror(source) ? SourceRead::read_failed : SourceRead::whole;
    return output_finish(source, out);
}

// The three airport indexes: from keys when the run has the new airport file,
// else from the file that stays (the new one outside a run, the previous one
// when none could be written), as their builders make them.
void airport_indexes(AirportBuild& b, const IndexKeys* keys, CreationRun* run) {
    if (keys && b.airport_file && run_files_open(run) && !run_files_failed(run)) {
        b.code_keys = index_build_from_keys(keys[0], INDEX_FORMATS[INDEX_CODE], run);
        b.state_keys = index_build_from_keys(keys[1], INDEX_FORMATS[INDEX_AIRPORT_STATE], run);
        b.country_keys = index_build_from_keys(keys[2], INDEX_FORMATS[INDEX_AIRPORT_COUNTRY], run);
        return;
    }
    const std::string text = output_written_name(b.airport_file && run_files_open(run), AIRPORT_FILE);
    b.code_keys = build_code_index(text.c_str(), run);
    b.state_keys = build_airport_state_index(text.c_str(), run);
    b.country_keys = build_airport_country_index(text.c_str(), run);
}

}  // namespace

int build_airport_file(const char* source_name, CreationRun* run) {
    return write_airport_file(source_name, run, nullptr);
}

AirportBuild build_airport_files(const char* source_name, CreationRun* run) {
    AirportBuild b{};
    IndexKeys keys[AIRPORT_INDEX_COUNT];
    // Only a creation run keeps the new text file under its temporary name
    // for its indexes; elsewhere the indexes read the file in place.
    const bool in_run = run_files_open(run);
    b.airport_file = in_run ? write_airport_file(source_name, run, keys) : build_airport_file(source_name, run);
    airport_indexes(b, in_run ? keys : nullptr, run);
    return b;
}

StationBuild build_station_files(const char* source_name, CreationRun* run) {
    StationBuild b{};
    if (!run_files_open(run)) {
        b.airports = build_airport_files(source_name, run);
        b.state_file = build_state_file(source_name, run);
        b.state_index = build_state_index(STATE_FILE, run);
        return b;
    }
    IndexKeys keys[AIRPORT_INDEX_COUNT];
    StateScan states;
    SourceRead read = SourceRead::not_opened;
    b.airports.airport_file = write_airport_file(source_name, run, keys, &states, &read);
    airport_indexes(b.airports, keys, run);
    if (read != SourceRead::whole) {
        // Nothing read, or not all of it: the state builder tries for itself.
        b.state_file = build_state_file(source_name, run);
        const std::string text = output_written_name(b.state_file, STATE_FILE);
        b.state_index = build_state_index(text.c_str(), run);
        return b;
    }
    b.state_file = state_file_from_lines(states.lines, run);
    if (!b.state_file) {
        b.state_index = build_state_index(STATE_FILE, run);
        return b;
    }
    IndexKeys state_keys;
    static constexpr IndexKind kind[1] = {INDEX_STATE};
    long long position = 0;
    for (size_t at = 0; at + STATE_LINE_LENGTH + 1 <= states.lines.size(); at += STATE_LINE_LENGTH + 1) {
        index_keys_take(&state_keys, kind, 1, states.lines.data() + at, STATE_LINE_LENGTH + 1, position);
        position += STATE_LINE_LENGTH + 1;
    }
    b.state_index = index_build_from_keys(state_keys, INDEX_FORMATS[INDEX_STATE], run);
    return b;
}
