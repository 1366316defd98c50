// The lines of the name files read back into their fields and written from
// them.
#include "data/name_lines.h"

void state_line_parse(const char* text, int length, StateLine& out) {
    line_parse(text, length, {{STATE_CODE_COLUMN, out.state}, {STATE_NAME_COLUMN, out.name}});
    line_last_two(text, line_content_length(text, length), out.country);
}

void format_state_line(std::string_view state, std::string_view name, std::string_view country,
                       char out[STATE_LINE_LENGTH + 1]) {
    line_format({{STATE_CODE_COLUMN, state}, {STATE_NAME_COLUMN, name}, {STATE_COUNTRY_COLUMN, country}},
                STATE_LINE_LENGTH, out);
}

void country_line_parse(const char* text, int length, CountryLine& out) {
    const int content = line_content_length(text, length);
    // A content of 3 characters or fewer holds no name, and a negative difference would become a
    // huge length in the cast. "LIBAN LB" has 8 characters: the name is the first 5, the code the
    // last 2.
    if (content > COUNTRY_LINE_TAIL)
        out.name.assign(text, static_cast<size_t>(content - COUNTRY_LINE_TAIL));
    else
        out.name.clear();
    line_last_two(text, content, out.code);
}

void format_country_line(std::string_view name, std::string_view code, std::string& out) {
    out += name.substr(0, COUNTRY_NAME_MAX);
    out += ' ';
    // Holds no NUL, hence the append by size; the column starts at 0 because it is counted within
    // tail, not within the line.
    char tail[COUNTRY_CODE_WIDTH];
    line_column_put(tail, {0, COUNTRY_CODE_WIDTH}, code);
    out.append(tail, sizeof tail);
    out += '\n';
}
