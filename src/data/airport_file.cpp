// The airport file builder: station list -> "aeroports.txt".
#include <cstdio>

#include "data/builders.h"
#include "data/output_file.h"
#include "data/text_lines.h"

namespace {

int is_column_heading(const TextLine& line) { return line.buffer[0] == 'C' && line.buffer[1] == 'D'; }

// Writes the airport line of one station line: state code (the country code
// for a station without state), name, OACI code, latitude, longitude and
// country code, at the columns of the station list.
void write_airport_line(OutputFile& out, const TextLine& line) {
    char state[2], name[16], code[4], latitude[6], longitude[7], country[2];
    text_line_field(line, 0, 2, state);
    text_line_field(line, 3, 16, name);
    text_line_field(line, 20, 4, code);
    text_line_field(line, 39, 6, latitude);
    text_line_field(line, 47, 7, longitude);
    text_line_field(line, 81, 2, country);
    if (!(state[0] >= 'A' && state[0] <= 'Z')) {
        state[0] = country[0];
        state[1] = country[1];
    }
    output_printf(out, "%.2s %.16s %.4s %.6s %.7s %.2s\n", state, name, code, latitude, longitude, country);
}

}  // namespace

int build_airport_file(const char* source_name) {
    output_remove_stray(AIRPORT_FILE);
    FILE* source = std::fopen(source_name, "r");
    if (!source)
        return 0;
    OutputFile out;
    if (!output_open(AIRPORT_FILE, out)) {
        std::fclose(source);
        return 0;
    }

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
            write_airport_line(out, line);
            have = text_line_read(source, line);
        } while (have && text_line_same_prefix(line, prefix));
        // The line that ended the group is examined from the top of the loop,
        // so a heading or a station line of another state right after the
        // group is not lost.
    }

    std::fclose(source);
    return output_commit(out);
}
