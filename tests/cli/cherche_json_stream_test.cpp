// The listings' JSON is written as it is read: the streamed document is the
// one that a whole nlohmann-json value gathered from the listing gives,
// member for member and byte for byte, and the stream writer lays out any
// document as dump(2) does.
#include "cherche_test_support.h"

#include <sstream>

#include <nlohmann/json.hpp>

#include "cherche/cherche_output.h"
#include "cherche/json_stream.h"
#include "queries/airport_text.h"
#include "queries/listings.h"
#include "queries/nearest.h"

using namespace cli_test;

namespace {

using Json = OrderedJson;

// Writes value through the stream, one container or scalar at a time, as
// a listing does.
void stream_value(JsonStream& json, const char* key, const Json& value) {
    if (value.is_object()) {
        json_open_object(json, key);
        for (const auto& [member, inner] : value.items()) stream_value(json, member.c_str(), inner);
        json_close(json);
    } else if (value.is_array()) {
        json_open_array(json, key);
        for (const Json& inner : value) stream_value(json, nullptr, inner);
        json_close(json);
    } else {
        json_put(json, key, value);
    }
}

TEST(JsonStream, LaysOutADocumentAsAWholeDumpDoes) {
    const char* documents[] = {
        R"({})",
        R"([])",
        R"({"a": [], "b": {}, "c": [[], {}, [1, [2, []]]], "d": null})",
        R"({"pays": [{"code": "FR", "nom": "FRANCE", "etats": [], "total": 0}], "total": 0})",
        R"([1, -2.5, true, false, null, "x", {"k": "v"}])",
        R"({"texte": "a\"b\\c\n\u001b[2J\u00e9", "k\u0007": 1})",
    };
    for (const char* text : documents) {
        SCOPED_TRACE(text);
        const Json doc = Json::parse(text);
        const std::string want = json_text(doc) + "\n";
        // Every container opened and closed through the stream.
        std::ostringstream opened;
        JsonStream json = json_stream(opened);
        stream_value(json, nullptr, doc);
        EXPECT_EQ(opened.str(), want);
        // The containers inside the document put whole, at their depth.
        if (doc.is_object()) {
            std::ostringstream put;
            JsonStream whole = json_stream(put);
            json_open_object(whole);
            for (const auto& [member, inner] : doc.items()) json_put(whole, member.c_str(), inner);
            json_close(whole);
            EXPECT_EQ(put.str(), want);
        }
    }
}

// --- The listing gathered whole, as the answers were made before --------------

Json name_or_null(QueryStatus status, const std::string& name) {
    return status == QUERY_FOUND ? Json(cherche_name(name)) : Json(nullptr);
}

// An airport of the sample, which has no details file: its details null,
// its country and state those of its group.
Json airport_value(const AirportLine& airport, const Json& country, const Json& state) {
    const Position p = parse_position(airport_position_text(airport));
    Json j;
    j["code"] = airport.code;
    j["nom"] = cherche_name(airport_name(airport));
    j["nom_complet"] = nullptr;
    j["ville"] = nullptr;
    j["iata"] = nullptr;
    j["latitude"] = airport.latitude;
    j["longitude"] = airport.longitude;
    j["latitude_deg"] = p.latitude / 3600.0;
    j["longitude_deg"] = p.longitude / 3600.0;
    j["altitude_m"] = nullptr;
    j["pays"] = country;
    j["etat"] = state;
    return j;
}

Json code_and_name(const char* code, const Json& name) {
    Json j;
    j["code"] = code;
    j["nom"] = name;
    return j;
}

Json country_value(const CountryGroup& country) {
    Json j;
    j["code"] = country.country;
    j["nom"] = name_or_null(country.name_status, country.name);
    const Json country_ref = code_and_name(country.country, j["nom"]);
    Json states = Json::array();
    for (const StateGroup& state : country.states) {
        Json s;
        s["code"] = state.state;
        s["nom"] = state.in_state ? name_or_null(state.name_status, state.name) : Json(nullptr);
        s["est_etat"] = state.in_state != 0;
        const Json state_ref = state.in_state ? code_and_name(state.state, s["nom"]) : Json(nullptr);
        Json airports = Json::array();
        for (const AirportLine& airport : state.airports)
            airports.push_back(airport_value(airport, country_ref, state_ref));
        s["aeroports"] = airports;
        s["total"] = state.airports.size();
        states.push_back(s);
    }
    j["etats"] = states;
    j["total"] = country.total;
    return j;
}

class ChercheJsonListing : public SampleFolder {};

TEST_F(ChercheJsonListing, StreamedDocumentIsTheGatheredOne) {
    struct ListingCase {
        std::vector<std::string> args;
        std::function<Json()> gathered;
    };
    const std::vector<ListingCase> cases = {
        {{"--json", "tous"},
         [] {
             AirportListing listing;
             EXPECT_EQ(query_all_airports(listing), QUERY_FOUND);
             Json j;
             Json countries = Json::array();
             for (const CountryGroup& country : listing.countries) countries.push_back(country_value(country));
             j["pays"] = countries;
             j["total"] = listing.total;
             return j;
         }},
        // A country of states and one without, one in two runs of lines.
        {{"--json", "pays", "US"},
         [] {
             CountryGroup c;
             EXPECT_EQ(query_country_airports("US", c), QUERY_FOUND);
             return country_value(c);
         }},
        {{"--json", "pays", "FR"},
         [] {
             CountryGroup c;
             EXPECT_EQ(query_country_airports("FR", c), QUERY_FOUND);
             return country_value(c);
         }},
        {{"--json", "pays", "RU"},
         [] {
             CountryGroup c;
             EXPECT_EQ(query_country_airports("RU", c), QUERY_FOUND);
             return country_value(c);
         }},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(describe(c.args));
        const Outcome got = run_here(folder(), c.args);
        ASSERT_EQ(got.status, CHERCHE_FOUND) << got.err;
        const fs::path previous = fs::current_path();
        fs::current_path(folder());
        const Json gathered = c.gathered();
        fs::current_path(previous);
        ASSERT_FALSE(gathered.empty());
        Json streamed;
        ASSERT_NO_THROW(streamed = Json::parse(got.out));
        EXPECT_EQ(streamed, gathered);
        EXPECT_EQ(got.out, json_text(gathered) + "\n");
    }
}

}  // namespace
