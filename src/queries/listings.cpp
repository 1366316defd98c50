// The listings gathered into their groups: the airports of a state, of a
// country, and of every country, from the steps of listing_reader.h.
#include "queries/listings.h"

#include <cstring>

#include "queries/listing_reader.h"

namespace {

// Copies three bytes, terminator included, without padding, so code must point to a full
// three-character array such as those of a step or a reader.
void copy_code(char out[3], const char* code) { std::memcpy(out, code, 3); }

// Gathers steps into groups until the step of the kind end (a country's or
// the listing's end); state groups go to states, their airports into them.
void gather_states(ListingReader& reader, std::vector<StateGroup>& states, ListingStepKind end, ListingStep& step) {
    // The closing step is left in step, so the caller can read its count after the return.
    // STATE_END steps are passed over, since the size of airports already tells their number.
    for (listing_next(reader, step); step.kind != end && step.kind != LISTING_END; listing_next(reader, step)) {
        if (step.kind == LISTING_STATE) {
            StateGroup& group = states.emplace_back();
            copy_code(group.country, step.country);
            copy_code(group.state, step.state);
            group.in_state = step.in_state;
            group.name_status = step.name_status;
            group.name = step.name;
        } else if (step.kind == LISTING_AIRPORT) {
            // back() is valid because the reader gives a STATE step before the first AIRPORT step
            // of every group.
            states.back().airports.push_back(step.airport);
        }
    }
}

void start_country(CountryGroup& group, const ListingStep& step) {
    copy_code(group.country, step.country);
    group.name_status = step.name_status;
    group.name = step.name;
}

}  // namespace

QueryStatus query_state_airports(const char* country, const char* state, StateGroup& group) {
    group = StateGroup{};
    ListingReader reader;
    const QueryStatus status = listing_open_state(reader, country, state);
    // The codes are copied before the status is tested, so a failed query still returns the padded
    // codes it was asked for.
    copy_code(group.country, reader.country);
    copy_code(group.state, reader.state);
    if (status != QUERY_FOUND) return status;
    std::vector<StateGroup> states;
    ListingStep step;
    gather_states(reader, states, LISTING_END, step);
    // The list is never empty here: an opened state listing always begins with its STATE step, and
    // it holds only that one group.
    group = std::move(states.front());
    return status;
}

QueryStatus query_country_airports(const char* country, CountryGroup& group) {
    group = CountryGroup{};
    ListingReader reader;
    const QueryStatus status = listing_open_country(reader, country);
    copy_code(group.country, reader.country);
    if (status != QUERY_FOUND) return status;
    ListingStep step;
    listing_next(reader, step);  // the country's heading
    start_country(group, step);
    gather_states(reader, group.states, LISTING_COUNTRY_END, step);
    // step is now the COUNTRY_END step, whose count covers all state groups: states of 3 and 2
    // airports give 5.
    group.total = step.count;
    return status;
}

QueryStatus query_all_airports(AirportListing& listing) {
    listing = AirportListing{};
    ListingReader reader;
    const QueryStatus status = listing_open_every_country(reader);
    if (status != QUERY_FOUND) return status;
    ListingStep step;
    // gather_states consumes each group up to its COUNTRY_END, so the next step is either another
    // COUNTRY or END. The loop thus leaves the END step in step, and its count is the total of all
    // groups.
    for (listing_next(reader, step); step.kind == LISTING_COUNTRY; listing_next(reader, step)) {
        // The reference is used only within this pass, because the next emplace_back may move the
        // groups.
        CountryGroup& country = listing.countries.emplace_back();
        start_country(country, step);
        gather_states(reader, country.states, LISTING_COUNTRY_END, step);
        country.total = step.count;
    }
    listing.total = step.count;
    return status;
}
