// The station list's lines read back into their fields and written from them.
#include "data/station_line.h"

StationFields station_line_fields(const char* text, int length) {
    const std::string_view content(text, static_cast<size_t>(line_content_length(text, length)));
    return {line_column_view(content, STATION_STATE_COLUMN),    line_column_view(content, STATION_NAME_COLUMN),
            line_column_view(content, STATION_CODE_COLUMN),     line_column_view(content, STATION_IATA_COLUMN),
            line_column_view(content, STATION_LATITUDE_COLUMN), line_column_view(content, STATION_LONGITUDE_COLUMN),
            line_column_view(content, STATION_COUNTRY_COLUMN),  line_column_view(content, STATION_ELEVATION_COLUMN)};
}

void format_station_line(const StationFields& fields, char out[STATION_LINE_LENGTH + 1]) {
    line_format({{STATION_STATE_COLUMN, fields.state},
                 {STATION_NAME_COLUMN, fields.name},
                 {STATION_CODE_COLUMN, fields.code},
                 {STATION_IATA_COLUMN, fields.iata},
                 {STATION_LATITUDE_COLUMN, fields.latitude},
                 {STATION_LONGITUDE_COLUMN, fields.longitude},
                 {STATION_ELEVATION_COLUMN, fields.elevation},
                 {STATION_COUNTRY_COLUMN, fields.country}},
                STATION_LINE_LENGTH, out);
}

void format_station_heading(std::string_view name, std::string_view tag, std::string& out) {
    // heading holds just the column's 18 characters, and line_column_put writes at the column's
    // offset, so a larger offset would overrun it.
    static_assert(STATION_HEADING_NAME_COLUMN.offset == 0);
    char heading[STATION_HEADING_NAME_COLUMN.width];
    line_column_put(heading, STATION_HEADING_NAME_COLUMN, name);
    out.append(heading, sizeof heading);
    out += "  ";
    out += tag;
    out += '\n';
}

namespace {

// The next line of the source into scan.line, shown to the scan's follower.
int scan_read(StationScan& scan) {
    const int have = text_line_read(scan.source, scan.line);
    if (have && scan.each_line) scan.each_line(scan.line, scan.context);
    return have;
}

}  // namespace

void station_scan_start(FILE* source, StationScan& scan) {
    scan.source = source;
    scan.in_group = 0;
    scan.have = scan_read(scan);
}

int station_scan_next(StationScan& scan) {
    TextLine& line = scan.line;
    if (scan.in_group) {
        scan.have = scan_read(scan);
        if (scan.have && text_line_same_prefix(line, scan.prefix)) return 1;
        scan.in_group = 0;
    }
    // Blank, comment and other lines up to the next capital letter.
    while (scan.have && !text_line_capital_at(line, 0)) scan.have = scan_read(scan);
    if (!scan.have) return 0;
    // At most one heading line and one column-heading line; the line after
    // them is the group's first station line, taken untested.
    if (text_line_capital_at(line, 2)) {
        scan.have = scan_read(scan);
        if (scan.have && station_column_heading(line)) scan.have = scan_read(scan);
    } else if (station_column_heading(line)) {
        scan.have = scan_read(scan);
    }
    if (!scan.have) return 0;
    scan.prefix[0] = line.buffer[0];
    scan.prefix[1] = line.buffer[1];
    scan.in_group = 1;
    return 1;
}
