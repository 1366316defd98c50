// The state file builder: station list -> "etats.txt".
#include <cstdio>
#include <cstring>

#include "data/builders.h"
#include "data/name_lines.h"
#include "data/builder_output.h"
#include "store/output_file.h"
#include "data/state_scan.h"
#include "data/station_line.h"
#include "data/text_lines.h"

namespace {

void emit(StateScan& scan) {
    char text[STATE_LINE_LENGTH + 1];
    format_state_line({scan.state, sizeof scan.state}, {scan.name, sizeof scan.name},
                      {scan.country, sizeof scan.country}, text);
    scan.lines.append(text, sizeof text);
}

}  // namespace

void state_scan_line(StateScan& scan, const TextLine& line) {
    switch (scan.step) {
        case StateScan::in_group:
            if (text_line_same_prefix(line, scan.prefix)) return;
            emit(scan);
            scan.step = StateScan::seek;
            // The line that ended the section is examined as any other, so a
            // heading right after the last station is not lost.
            [[fallthrough]];
        case StateScan::seek:
            // Comment lines, and any line that does not begin with a capital,
            // are passed over; a heading line's first 18 characters name the
            // section, as the state line holds it.
            if (line.buffer[0] == STATION_COMMENT_MARK || !text_line_capital_at(line, 0)) return;
            static_assert(STATION_HEADING_NAME_COLUMN.width == STATE_NAME_COLUMN.width);
            text_line_field(line, STATION_HEADING_NAME_COLUMN, scan.name);
            scan.step = StateScan::after_heading;
            return;
        case StateScan::after_heading:
            // No column-heading line: the heading is dropped and this line
            // passed over.
            scan.step = station_column_heading(line) ? StateScan::after_columns : StateScan::seek;
            return;
        case StateScan::after_columns:
            // The section's first station line gives the state and country codes.
            scan.prefix[0] = line.buffer[0];
            scan.prefix[1] = line.buffer[1];
            text_line_field(line, STATION_STATE_COLUMN, scan.state);
            text_line_last_two(line, scan.country);
            scan.step = StateScan::in_group;
            return;
    }
}

void state_scan_end(StateScan& scan) {
    if (scan.step == StateScan::in_group) emit(scan);
    scan.step = StateScan::seek;
}

int build_state_file(const char* source_name, CreationRun* run) {
    OutputFile out;
    FILE* source = output_begin(source_name, STATE_FILE, out, run);
    if (!source) return 0;

    StateScan scan;
    TextLine line;
    while (text_line_read(source, line)) {
        state_scan_line(scan, line);
        if (scan.lines.size() >= 4096) {
            output_write(out, scan.lines.data(), scan.lines.size());
            scan.lines.clear();
        }
    }
    state_scan_end(scan);
    output_write(out, scan.lines.data(), scan.lines.size());
    return output_finish(source, out);
}

int state_file_from_lines(const std::string& lines, CreationRun* run) {
    OutputFile out;
    if (!output_open(STATE_FILE, out, run)) return 0;
    output_write(out, lines.data(), lines.size());
    return output_commit(out);
}
