// The JSON answers of aeroports-cherche, built with nlohmann::json. Keys keep
// the order they are set in; a name that was not found, or a detail that is
// not known, is null; texts that
// are not valid UTF-8 have their bad bytes replaced rather than stopping the
// output, and every character outside ASCII is written as a \u escape, so
// that the document holds no byte that a terminal could take as a control.
// The listings are written as they are read (json_stream.h).
#include "cherche/cherche_output.h"

#include <nlohmann/json.hpp>

#include "cherche/cherche_args.h"
#include "cherche/json_stream.h"
#include "queries/airport_text.h"
#include "queries/travel.h"

namespace {

using Json = OrderedJson;

// The name counts only when the status is QUERY_FOUND; any other status gives null, so callers may
// pass whatever string they hold.
Json name_value(QueryStatus status, const std::string& name) {
    return status == QUERY_FOUND ? Json(cherche_name(name)) : Json(nullptr);
}

// Divides by 3600.0 rather than 3600 to keep the fraction: 9000 seconds give 2.5 degrees, and
// negative values keep their sign.
double degrees(int32_t seconds) { return seconds / 3600.0; }

// An empty detail means unknown and becomes null. The view is copied into a string, so the
// document owns its text.
Json text_or_null(std::string_view text) { return text.empty() ? Json(nullptr) : Json(std::string(text)); }

Json code_and_name(const char* code, QueryStatus status, const std::string& name) {
    Json j;
    j["code"] = code;
    j["nom"] = name_value(status, name);
    return j;
}

// The one airport object of every answer: the line's fields, its details
// (null without them), its country and its state (null for an airport of
// no state).
Json airport_object(const AirportLine& airport, const DetailsFields* details, Json country, Json state) {
    // The numeric degrees are parsed from the airport's own position text, while "latitude" and
    // "longitude" below give the line's fields unchanged. Both forms therefore describe the same
    // position.
    const Position p = parse_position(airport_position_text(airport));
    Json j;
    j["code"] = airport.code;
    j["nom"] = cherche_name(airport_name(airport));
    j["nom_complet"] = details ? text_or_null(details->name_utf8) : Json(nullptr);
    j["ville"] = details ? text_or_null(details->city_utf8) : Json(nullptr);
    j["iata"] = details ? text_or_null(details->iata) : Json(nullptr);
    j["latitude"] = airport.latitude;
    j["longitude"] = airport.longitude;
    j["latitude_deg"] = degrees(p.latitude);
    j["longitude_deg"] = degrees(p.longitude);
    // Null covers two cases: no details at all, or details whose elevation is the
    // DETAILS_NO_ELEVATION marker. An elevation of 0 is a real value and is written as 0. The
    // pointer has to be tested first, since it may be null.
    j["altitude_m"] =
        details && details->elevation_m != DETAILS_NO_ELEVATION ? Json(details->elevation_m) : Json(nullptr);
    j["pays"] = std::move(country);
    j["etat"] = std::move(state);
    return j;
}

// An airport of a listing, whose country and state come from its group.
Json listed_airport(const AirportLine& airport, const DetailsFile& file, const Json& country, const Json& state) {
    // Only read when details_find returns true; otherwise airport_object receives a null pointer
    // and writes null for every detail.
    DetailsFields details;
    const bool known = details_find(file, airport, details);
    return airport_object(airport, known ? &details : nullptr, country, state);
}

// Builds the shared object from an airport that carries its own names. The state's name is asked
// only for an airport in a state, so airport_in_state is tested before state_status and state_name
// are used.
Json named_airport(const ChercheAirport& a) {
    return airport_object(a.airport, a.has_details ? &a.details : nullptr,
                          code_and_name(a.airport.country, a.country_status, a.country_name),
                          airport_in_state(a.airport) ? code_and_name(a.airport.state, a.state_status, a.state_name)
                                                      : Json(nullptr));
}

Json airport_list(const std::vector<ChercheAirport>& airports) {
    // Starts as an explicit array so that no airports gives [] and not null, which is what a
    // default Json would print.
    Json list = Json::array();
    for (const ChercheAirport& a : airports) list.push_back(named_airport(a));
    return list;
}

// The groups of one country, from the step after its heading to its end
// (left in step), as the members "etats" and "total" of its open object.
void country_members(JsonStream& json, ListingReader& reader, ListingStep& step, const DetailsFile& details,
                     const Json& country) {
    json_open_array(json, "etats");
    // Lives outside the loop because it is set at a state's heading and reused by each airport
    // step that follows, until the next heading replaces it.
    Json state;
    // On entry step still holds the country's heading, so the loop reads before it looks. It stops
    // on LISTING_END as well as on the country's end, so a listing that finishes early does not
    // keep it turning.
    for (listing_next(reader, step); step.kind != LISTING_COUNTRY_END && step.kind != LISTING_END;
         listing_next(reader, step)) {
        switch (step.kind) {
            case LISTING_STATE:
                // A group outside any state gives null here for its airports' "etat", yet the
                // group itself is still written as an object, with its code, a null "nom" and
                // "est_etat" false.
                state = step.in_state ? code_and_name(step.state, step.name_status, step.name) : Json(nullptr);
                json_open_object(json);
                json_put(json, "code", step.state);
                json_put(json, "nom", step.in_state ? name_value(step.name_status, step.name) : Json(nullptr));
                json_put(json, "est_etat", step.in_state != 0);
                json_open_array(json, "aeroports");
                break;
            // The null key is for an array element, which has no name.
            case LISTING_AIRPORT: json_put(json, nullptr, listed_airport(step.airport, details, country, state)); break;
            case LISTING_STATE_END:
                // The heading opened an object and then an array inside it, so the array is closed
                // first; "total" then lands in the state's object, which the second close ends.
                json_close(json);  // "aeroports"
                json_put(json, "total", step.count);
                json_close(json);
                break;
            default: break;
        }
    }
    json_close(json);  // "etats"
    // step still holds the step that ended the loop, and its count is the country's total. Reading
    // another step before this line would lose it.
    json_put(json, "total", step.count);
}

// A country's object, from its heading in step.
void country_object(JsonStream& json, ListingReader& reader, ListingStep& step, const DetailsFile& details) {
    // Copied out of step before country_members runs, because each listing_next overwrites step
    // while the airports still need the country's code and name.
    const Json country = code_and_name(step.country, step.name_status, step.name);
    json_open_object(json);
    json_put(json, "code", step.country);
    json_put(json, "nom", name_value(step.name_status, step.name));
    country_members(json, reader, step, details, country);
    json_close(json);
}

Json position_value(Position p) {
    Json j;
    j["latitude_deg"] = degrees(p.latitude);
    j["longitude_deg"] = degrees(p.longitude);
    j["texte"] = cherche_position_text(p);
    return j;
}

// Separates a count that does not apply (null) from a real count of zero (0).
Json count_or_null(bool shown, int count) { return shown ? Json(count) : Json(nullptr); }

void write(ChercheStream& out, const Json& j) { out << json_text(j) << '\n'; }

}  // namespace

void json_airport(ChercheStream& out, const ChercheAirport& airport) { write(out, named_airport(airport)); }

void json_airport_none(ChercheStream& out) { write(out, Json(nullptr)); }

// The caller has already read the country's heading into step; it is left on the step that ended
// the country.
void json_country(ChercheStream& out, ListingReader& reader, ListingStep& step, const DetailsFile& details) {
    JsonStream json = json_stream(out);
    country_object(json, reader, step, details);
}

// Uses the same four keys as country_object, in the same order, so a reader handles a country
// without airports like any other: "etats" is [] and "total" is 0.
void json_country_none(ChercheStream& out, const std::string& country, QueryStatus country_status,
                       const std::string& country_name) {
    Json j;
    j["code"] = country;
    j["nom"] = name_value(country_status, country_name);
    j["etats"] = Json::array();
    j["total"] = 0;
    write(out, j);
}

void json_state(ChercheStream& out, const StateGroup& state, QueryStatus country_status,
                const std::string& country_name, const DetailsFile& details) {
    const Json country = code_and_name(state.country, country_status, country_name);
    const Json state_value = code_and_name(state.state, state.name_status, state.name);
    Json list = Json::array();
    // The state is checked for each airport and not once for the group, so a group of airports in
    // no state gets a null "etat" on each of them, while the document's own "etat" still gives the
    // group's code and name.
    for (const AirportLine& airport : state.airports)
        list.push_back(
            listed_airport(airport, details, country, airport_in_state(airport) ? state_value : Json(nullptr)));
    Json j;
    j["pays"] = country;
    j["etat"] = state_value;
    j["aeroports"] = list;
    j["total"] = state.airports.size();
    write(out, j);
}

// Airports keep the order of the vector. Each is the usual airport object with four measures added
// after its last key, so code that reads an airport elsewhere reads these too.
void json_nearest(ChercheStream& out, Position position, const std::vector<ChercheAirport>& nearest) {
    Json j;
    j["position"] = position_value(position);
    Json list = Json::array();
    for (const ChercheAirport& airport : nearest) {
        Json a = named_airport(airport);
        a["distance_km"] = airport.distance;
        a["distance_nm"] = airport.distance_nm;
        a["cap_deg"] = airport.bearing;
        a["cap"] = compass_point(airport.bearing);
        list.push_back(a);
    }
    j["aeroports"] = list;
    j["total"] = nearest.size();
    write(out, j);
}

void json_listing(ChercheStream& out, ListingReader& reader, ListingStep& step, const DetailsFile& details) {
    JsonStream json = json_stream(out);
    json_open_object(json);
    json_open_array(json, "pays");
    // country_object leaves step on the country's end, and listing_next then moves to the next
    // heading or past the last country. With two countries the body runs twice; if the first step
    // is no country heading, "pays" stays an empty array.
    for (; step.kind == LISTING_COUNTRY; listing_next(reader, step)) country_object(json, reader, step, details);
    json_close(json);
    // Here step is the one that stopped the loop, so its count is the total of the whole listing
    // and not that of the last country.
    json_put(json, "total", step.count);
    json_close(json);
}

void json_names(ChercheStream& out, const std::string& text, const std::vector<ChercheAirport>& airports) {
    Json j;
    j["texte"] = text;
    j["aeroports"] = airport_list(airports);
    j["total"] = airports.size();
    write(out, j);
}

// The three index counts of the airports depend on airport_file alone: without the file they are
// all null, whatever the fields hold.
void json_creation(ChercheStream& out, const ChercheCreation& c) {
    Json airports;
    airports["fichier_cree"] = c.airport_file != 0;
    airports["index_oaci"] = count_or_null(c.airport_file, c.code_keys);
    airports["index_etats"] = count_or_null(c.airport_file, c.state_keys);
    airports["index_pays"] = count_or_null(c.airport_file, c.country_keys);
    Json states;
    states["fichier_cree"] = c.state_file != 0;
    states["index_etats"] = count_or_null(c.state_file, c.state_index);
    Json countries;
    // This run has no separate file flag: -1 in country_index means no file. A value of 0 gives
    // "fichier_cree" true with an index of 0, while -1 gives false and null.
    countries["fichier_cree"] = c.country_index != -1;
    countries["index_pays"] = count_or_null(c.country_index != -1, c.country_index);
    Json j;
    j["aeroports"] = airports;
    j["etats"] = states;
    j["pays"] = countries;
    write(out, j);
}

void json_iata(ChercheStream& out, const std::string& iata, const std::vector<ChercheAirport>& airports) {
    Json j;
    j["iata"] = iata;
    j["aeroports"] = airport_list(airports);
    j["total"] = airports.size();
    write(out, j);
}

void json_route(ChercheStream& out, const ChercheRoute& route) {
    Json j;
    j["de"] = named_airport(route.from);
    j["a"] = named_airport(route.to);
    j["distance_km"] = route.distance;
    j["distance_nm"] = route.distance_nm;
    j["cap_deg"] = route.bearing;
    j["cap"] = compass_point(route.bearing);
    write(out, j);
}

// Either pointer may be null, and an end that was found is still described in full.
void json_route_none(ChercheStream& out, const ChercheAirport* from, const ChercheAirport* to) {
    Json j;
    j["de"] = from ? named_airport(*from) : Json(nullptr);
    j["a"] = to ? named_airport(*to) : Json(nullptr);
    // Sets the same measure keys as json_route, in the same order, so that both answers have one
    // shape.
    for (const char* key : {"distance_km", "distance_nm", "cap_deg", "cap"}) j[key] = nullptr;
    write(out, j);
}
