// The station list's lines read back into their fields and written from them.
#include "data/station_line.h"

void station_line_parse(const char* text, int length, StationLine& out) {
    line_parse(text, length,
               {{STATION_STATE_COLUMN, out.state}, {STATION_NAME_COLUMN, out.name}, {STATION_CODE_COLUMN, out.code},
                {STATION_IATA_COLUMN, out.iata}, {STATION_LATITUDE_COLUMN, out.latitude},
                {STATION_LONGITUDE_COLUMN, out.longitude}, {STATION_COUNTRY_COLUMN, out.country}});
}

void format_station_line(const StationFields& fields, char out[STATION_LINE_LENGTH + 1]) {
    line_format({{STATION_STATE_COLUMN, fields.state}, {STATION_NAME_COLUMN, fields.name},
                 {STATION_CODE_COLUMN, fields.code}, {STATION_IATA_COLUMN, fields.iata},
                 {STATION_LATITUDE_COLUMN, fields.latitude}, {STATION_LONGITUDE_COLUMN, fields.longitude},
                 {STATION_COUNTRY_COLUMN, fields.country}},
                STATION_LINE_LENGTH, out);
}

void format_station_heading(std::string_view name, std::string_view tag, std::string& out) {
    static_assert(STATION_HEADING_NAME_COLUMN.offset == 0);
    char heading[STATION_HEADING_NAME_COLUMN.width];
    line_column_put(heading, STATION_HEADING_NAME_COLUMN, name);
    out.append(heading, sizeof heading);
    out += "  ";
    out += tag;
    out += '\n';
}
