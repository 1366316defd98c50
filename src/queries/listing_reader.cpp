// The listings read one step at a time, from "aeroports.txt" in file order.
#include "queries/listing_reader.h"

#include "store/file_set.h"
#include "data/text_lines.h"
#include "queries/airport_text.h"
#include "queries/lookups.h"

namespace {

// Reads one line ahead into current. At the end of the file current keeps its old contents, so
// at_end must be tested before current is used.
void read_line(ListingReader& r) {
    TextLine line;
    if (text_line_read(r.file, line))
        airport_line_parse(line.buffer, line.length, r.current);
    else
        r.at_end = true;
}

// Compares the two code characters alone; the third, a terminator, does not matter.
bool same_code(const char a[3], const char b[3]) { return a[0] == b[0] && a[1] == b[1]; }

// Pads with blanks, so "F" becomes "F " and a null code becomes two blanks. The second character
// is looked at only when the first is not NUL, which keeps the read inside a short string.
void copy_code(char out[3], const char* code) {
    out[0] = code && code[0] ? code[0] : ' ';
    out[1] = code && code[0] && code[1] ? code[1] : ' ';
    out[2] = '\0';
}

// Moves the reader to offset and reads the line there; false when the
// stream cannot seek.
bool start_at(ListingReader& r, long offset) {
    // read_line only ever sets this flag, and a fresh reader starts with it true, so it has to be
    // cleared first.
    r.at_end = false;
    if (std::fseek(r.file, offset, SEEK_SET) != 0) return false;
    read_line(r);
    return true;
}

// Leaves the country, state and airport of the step as they were; the caller fills in those its
// kind needs.
void clear_step(ListingStep& step, ListingStepKind kind) {
    step.kind = kind;
    step.in_state = 0;
    step.name_status = QUERY_NOT_FOUND;
    step.name.clear();
    step.count = 0;
}

}  // namespace

ListingReader::~ListingReader() {
    name_files_close(states);
    name_files_close(countries);
    if (file) std::fclose(file);
}

QueryStatus listing_open_every_country(ListingReader& reader) {
    reader.file = text_file_open(AIRPORT_FILE);
    if (!reader.file) return QUERY_FILE_MISSING;
    reader.scope = LISTING_EVERY_COUNTRY;
    reader.at_end = false;
    // The first line must be waiting before the first step, since the country phase takes its code
    // from it. An empty file sets at_end here, and the first step is then END.
    read_line(reader);
    reader.phase = PHASE_COUNTRY;
    return QUERY_FOUND;
}

QueryStatus listing_open_country(ListingReader& reader, const char* country) {
    copy_code(reader.country, country);
    reader.file = text_file_open(AIRPORT_FILE);
    if (!reader.file) return QUERY_FILE_MISSING;
    reader.scope = LISTING_ONE_COUNTRY;
    const int32_t offset = country_airports_offset(reader.country);
    // Returning here leaves the phase of a fresh reader at PHASE_END, and the file stays open
    // until the destructor closes it.
    if (offset < 0 || !start_at(reader, offset)) return QUERY_NOT_FOUND;
    reader.phase = PHASE_COUNTRY;
    return QUERY_FOUND;
}

QueryStatus listing_open_state(ListingReader& reader, const char* country, const char* state) {
    copy_code(reader.country, country);
    copy_code(reader.state, state);
    reader.file = text_file_open(AIRPORT_FILE);
    if (!reader.file) return QUERY_FILE_MISSING;
    reader.scope = LISTING_ONE_STATE;
    // Country first, then state: "US" and "TX" give "USTX". The blank padding keeps the state at
    // the third character even after a short country code.
    const char key[5] = {reader.country[0], reader.country[1], reader.state[0], reader.state[1], '\0'};
    const int32_t offset = state_airports_offset(key);
    if (offset < 0 || !start_at(reader, offset)) return QUERY_NOT_FOUND;
    reader.in_state = !same_code(reader.state, reader.country);
    // Looked up once here, even when in_state is 0; the heading step later copies the result.
    reader.state_status = state_name_from(reader.states, reader.state, reader.country, reader.state_name);
    reader.phase = PHASE_GIVEN_STATE;
    return QUERY_FOUND;
}

// Each call gives one step and sets the phase for the next. A country with two airports in one
// state gives COUNTRY, STATE, AIRPORT twice, STATE_END with 2, COUNTRY_END with 2, then END with
// 2.
void listing_next(ListingReader& r, ListingStep& step) {
    switch (r.phase) {
        case PHASE_COUNTRY:
            // A country listing is one group, from the code asked for; the
            // full listing takes each group's code from its first line.
            if (r.scope == LISTING_EVERY_COUNTRY ? r.at_end : r.countries_begun > 0) break;
            if (r.scope == LISTING_EVERY_COUNTRY) copy_code(r.country, r.current.country);
            ++r.countries_begun;
            r.country_count = 0;
            clear_step(step, LISTING_COUNTRY);
            copy_code(step.country, r.country);
            step.name_status = country_name_from(r.countries, r.country, step.name);
            r.phase = PHASE_STATE;
            return;
        case PHASE_STATE:
            // The waiting line may already belong to another country; it is left unread for the
            // next country group.
            if (r.at_end || !same_code(r.current.country, r.country)) {
                clear_step(step, LISTING_COUNTRY_END);
                copy_code(step.country, r.country);
                step.count = r.country_count;
                r.phase = PHASE_COUNTRY;
                return;
            }
            copy_code(r.state, r.current.state);
            r.state_count = 0;
            clear_step(step, LISTING_STATE);
            copy_code(step.country, r.current.country);
            copy_code(step.state, r.current.state);
            step.in_state = airport_in_state(r.current);
            if (step.in_state) step.name_status = state_name_from(r.states, step.state, step.country, step.name);
            r.phase = PHASE_AIRPORTS;
            return;
        case PHASE_GIVEN_STATE:
            r.state_count = 0;
            clear_step(step, LISTING_STATE);
            copy_code(step.country, r.country);
            copy_code(step.state, r.state);
            step.in_state = r.in_state;
            step.name_status = r.state_status;
            step.name = r.state_name;
            r.phase = PHASE_AIRPORTS;
            return;
        case PHASE_AIRPORTS:
            // The country is compared too, because neighbouring countries may use the same state
            // code.
            if (!r.at_end && same_code(r.current.country, r.country) && same_code(r.current.state, r.state)) {
                clear_step(step, LISTING_AIRPORT);
                copy_code(step.country, r.country);
                copy_code(step.state, r.state);
                // Must be copied before read_line below overwrites current with the following
                // line.
                step.airport = r.current;
                ++r.state_count;
                ++r.country_count;
                ++r.total;
                read_line(r);
                return;
            }
            clear_step(step, LISTING_STATE_END);
            copy_code(step.country, r.country);
            copy_code(step.state, r.state);
            step.count = r.state_count;
            // A state listing stops after its first run of lines, while the other scopes go back
            // to see whether another state group follows.
            r.phase = r.scope == LISTING_ONE_STATE ? PHASE_END : PHASE_STATE;
            return;
        case PHASE_END: break;
    }
    // Reached by each break above. The phase stays here and total no longer changes, so repeated
    // calls give the same END.
    r.phase = PHASE_END;
    clear_step(step, LISTING_END);
    copy_code(step.country, r.country);
    step.count = r.total;
}
