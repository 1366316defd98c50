// The airport line read back into its fields and written from them.
#include "data/airport_line.h"

void airport_line_parse(const char* text, int length, AirportLine& out) {
    line_parse(text, length,
               {{AIRPORT_STATE_COLUMN, out.state},
                {AIRPORT_NAME_COLUMN, out.name},
                {AIRPORT_CODE_COLUMN, out.code},
                {AIRPORT_LATITUDE_COLUMN, out.latitude},
                {AIRPORT_LONGITUDE_COLUMN, out.longitude}});
    // The country code: the two characters before the newline, wherever
    // they stand.
    line_last_two(text, line_content_length(text, length), out.country);
}

void format_airport_line(const AirportFields& fields, char out[AIRPORT_LINE_LENGTH + 1]) {
    line_format({{AIRPORT_STATE_COLUMN, fields.state},
                 {AIRPORT_NAME_COLUMN, fields.name},
                 {AIRPORT_CODE_COLUMN, fields.code},
                 {AIRPORT_LATITUDE_COLUMN, fields.latitude},
                 {AIRPORT_LONGITUDE_COLUMN, fields.longitude},
                 {AIRPORT_COUNTRY_COLUMN, fields.country}},
                AIRPORT_LINE_LENGTH, out);
}
