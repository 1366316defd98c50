// The airport line read back into its fields.
#include "data/airport_line.h"

namespace {

// The field at column of the content, NUL-terminated, blanks past the end.
void copy_field(const char* text, int length, AirportColumn column, char* out) {
    for (int i = 0; i < column.width; ++i) {
        const int at = column.offset + i;
        out[i] = at < length ? text[at] : ' ';
    }
    out[column.width] = '\0';
}

}  // namespace

void airport_line_parse(const char* text, int length, AirportLine& out) {
    // The content ends before the newline, or at a NUL.
    int content = 0;
    while (content < length && text[content] != '\n' && text[content] != '\0') ++content;
    copy_field(text, content, AIRPORT_STATE_COLUMN, out.state);
    copy_field(text, content, AIRPORT_NAME_COLUMN, out.name);
    copy_field(text, content, AIRPORT_CODE_COLUMN, out.code);
    copy_field(text, content, AIRPORT_LATITUDE_COLUMN, out.latitude);
    copy_field(text, content, AIRPORT_LONGITUDE_COLUMN, out.longitude);
    out.country[0] = content >= 2 ? text[content - 2] : ' ';
    out.country[1] = content >= 1 ? text[content - 1] : ' ';
    out.country[2] = '\0';
}
