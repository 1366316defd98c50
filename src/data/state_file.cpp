// The state file builder: station list -> "etats.txt".
#include <cstdio>

#include "data/builders.h"
#include "data/name_lines.h"
#include "data/output_file.h"
#include "data/station_line.h"
#include "data/text_lines.h"

int build_state_file(const char* source_name) {
    OutputFile out;
    FILE* source = output_begin(source_name, STATE_FILE, out);
    if (!source)
        return 0;

    TextLine line;
    int have = text_line_read(source, line);
    while (have) {
        while (have && line.buffer[0] == STATION_COMMENT_MARK)
            have = text_line_read(source, line);
        if (!have)
            break;
        if (!text_line_capital_at(line, 0)) {
            have = text_line_read(source, line);
            continue;
        }
        // A heading line: its first 18 characters name the section, as the
        // state line holds it.
        static_assert(STATION_HEADING_NAME_COLUMN.width == STATE_NAME_COLUMN.width);
        char name[STATION_HEADING_NAME_COLUMN.width];
        text_line_field(line, STATION_HEADING_NAME_COLUMN, name);
        have = text_line_read(source, line);
        if (!have)
            break;
        if (!station_column_heading(line)) {
            // No column-heading line: the heading is dropped and this line
            // passed over.
            have = text_line_read(source, line);
            continue;
        }
        have = text_line_read(source, line);
        if (!have)
            break;
        // The section's first station line gives the state and country codes.
        const char prefix[2] = {line.buffer[0], line.buffer[1]};
        char state[STATION_STATE_COLUMN.width], country[COUNTRY_CODE_WIDTH];
        text_line_field(line, STATION_STATE_COLUMN, state);
        text_line_last_two(line, country);
        do
            have = text_line_read(source, line);
        while (have && text_line_same_prefix(line, prefix));
        char text[STATE_LINE_LENGTH + 1];
        format_state_line({state, sizeof state}, {name, sizeof name}, {country, sizeof country}, text);
        output_write(out, text, sizeof text);
        // The line that ended the section is examined from the top of the
        // loop, so a heading right after the last station is not lost.
    }

    return output_finish(source, out);
}
