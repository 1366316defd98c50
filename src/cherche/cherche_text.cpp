// The plain text answers of aeroports-cherche: labels padded to one column,
// list entries as the screens show them (name field, code, latitude,
// longitude as stored), indented under their headings.
#include "cherche/cherche_output.h"

#include <cstdio>

#include "cherche/cherche_args.h"
#include "queries/airport_text.h"
#include "queries/travel.h"

namespace {

// Lays out the answers as French text lines on a ChercheStream. Single airports, routes and
// nearest results share airport_block; country and full listings are pulled step by step from a
// ListingReader through country_groups, so no listing is gathered here first. The caller passes a
// step already read, and that same object brings the heading's name in and the closing count out.
constexpr const char* ENTRY_INDENT = "  ";
// The labels that several answers give.
constexpr const char* COUNTRY_LABEL = "Pays: ";
constexpr const char* STATE_TOTAL_LABEL = "Total pour l'etat: ";

// "Label:" padded to the width of "Position: ".
std::string label(const char* name) {
    // The colon counts towards the ten: "Code:" gets five blanks, "Position:" one. A name of nine
    // letters or more would run into its value.
    std::string text = std::string(name) + ":";
    while (text.size() < 10) text += ' ';
    return text;
}

std::string with_code(const std::string& name, const char* code) { return name + " (" + code + ")"; }

std::string state_heading(QueryStatus status, const std::string& name, const char* state) {
    return "Etat: " + with_code(cherche_name_text(status, name), state);
}

std::string heading_text(int bearing) { return std::to_string(bearing) + " degres (" + compass_point(bearing) + ")"; }

// The lines of an airport; those of its details only where they are known
// (the city in the capitals of the names, as every text answer writes).
void airport_block(ChercheStream& out, const ChercheAirport& a, bool with_distance) {
    const DetailsFields* d = a.has_details ? &a.details : nullptr;
    out << label("Code") << a.airport.code << '\n';
    if (d && !d->iata.empty()) out << label("IATA") << d->iata << '\n';
    out << label("Nom") << cherche_name(airport_name(a.airport)) << '\n';
    if (d && !d->city.empty()) out << label("Ville") << d->city << '\n';
    out << label("Pays") << with_code(cherche_name_text(a.country_status, a.country_name), a.airport.country) << '\n';
    if (airport_in_state(a.airport))
        out << label("Etat") << with_code(cherche_name_text(a.state_status, a.state_name), a.airport.state) << '\n';
    out << label("Position") << airport_position(a.airport) << '\n';
    // Metres decide the line: where they are unknown no altitude is shown, even with feet known.
    if (d && d->elevation_m != DETAILS_NO_ELEVATION) {
        out << label("Altitude") << d->elevation_m << " m";
        if (d->elevation_ft != DETAILS_NO_ELEVATION) out << " (" << d->elevation_ft << " ft)";
        out << '\n';
    }
    // The airport's own distance and bearing are read only here, so a caller that passes false
    // need not have filled them.
    if (with_distance) {
        out << label("Distance") << cherche_distance_text(a.distance, a.distance_nm) << '\n';
        out << label("Cap") << heading_text(a.bearing) << '\n';
    }
}

// The groups of one country, from the step after its heading to its end
// (left in step): headed and totalled states, and the airports of no state
// listed alone; a blank line after each group.
void country_groups(ChercheStream& out, ListingReader& reader, ListingStep& step) {
    // Kept from the LISTING_STATE step, because the group's end needs it to decide whether a total
    // is due; airports of no state get just the blank line.
    bool in_state = false;
    // The first call replaces the country's step, so the caller must print its heading beforehand.
    // LISTING_END stops the loop too, so a listing that ends inside a country does not spin here.
    for (listing_next(reader, step); step.kind != LISTING_COUNTRY_END && step.kind != LISTING_END;
         listing_next(reader, step)) {
        switch (step.kind) {
            case LISTING_STATE:
                in_state = step.in_state;
                if (in_state) out << state_heading(step.name_status, step.name, step.state) << '\n';
                break;
            case LISTING_AIRPORT: out << ENTRY_INDENT << airport_entry(step.airport) << '\n'; break;
            case LISTING_STATE_END:
                if (in_state) out << STATE_TOTAL_LABEL << step.count << '\n';
                out << '\n';
                break;
            default: break;
        }
    }
}

}  // namespace

std::string cherche_distance_text(uint32_t km, uint32_t nm) {
    char text[64];
    // Kilometres are right-aligned to four places: 85 and 46 give "  85 km (46 NM)". Two ten-digit
    // numbers make 29 characters, which fit.
    std::snprintf(text, sizeof text, "%4u km (%u NM)", km, nm);
    return text;
}

std::string cherche_name(const std::string& name) {
    // Only trailing blanks go: "NICE  " has its last non-blank at 3 and keeps 4 characters. A name
    // of blanks alone becomes empty.
    const size_t end = name.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

std::string cherche_name_text(QueryStatus status, const std::string& name) {
    // Any status but QUERY_FOUND gives the fixed words, whatever name holds.
    return status == QUERY_FOUND ? cherche_name(name) : std::string("non trouve");
}

void text_airport(ChercheStream& out, const ChercheAirport& airport) { airport_block(out, airport, false); }

void text_country(ChercheStream& out, ListingReader& reader, ListingStep& step) {
    // Taken before country_groups moves step on, since the total line needs the name again when
    // step stands at the country's end.
    const std::string name = cherche_name_text(step.name_status, step.name);
    out << COUNTRY_LABEL << with_code(name, step.country) << "\n\n";
    country_groups(out, reader, step);
    out << "Total pour " << name << ": " << step.count << '\n';
}

void text_state(ChercheStream& out, const StateGroup& state, QueryStatus country_status,
                const std::string& country_name) {
    out << COUNTRY_LABEL << with_code(cherche_name_text(country_status, country_name), state.country) << '\n';
    out << state_heading(state.name_status, state.name, state.state) << '\n';
    for (const AirportLine& airport : state.airports) out << ENTRY_INDENT << airport_entry(airport) << '\n';
    // Counted from the entries just printed, so an empty group totals 0.
    out << STATE_TOTAL_LABEL << state.airports.size() << '\n';
}

void text_nearest(ChercheStream& out, Position position, const std::vector<ChercheAirport>& nearest) {
    out << "Resultats pour " << cherche_position_text(position) << '\n';
    for (const ChercheAirport& airport : nearest) {
        // The blank line precedes each block, which also sets the first off from the heading; an
        // empty result leaves the heading alone.
        out << '\n';
        airport_block(out, airport, true);
    }
}

void text_listing(ChercheStream& out, ListingReader& reader, ListingStep& step) {
    // country_groups leaves step at the country's end, and listing_next then moves to the next
    // country or out of the loop. The first step that is no country supplies the grand total, so
    // an empty listing goes straight to that line.
    for (; step.kind == LISTING_COUNTRY; listing_next(reader, step)) {
        out << COUNTRY_LABEL << with_code(cherche_name_text(step.name_status, step.name), step.country) << '\n';
        country_groups(out, reader, step);
        out << "Total pour le pays: " << step.count << "\n\n";
    }
    out << "Total tous pays: " << step.count << '\n';
}

void text_names(ChercheStream& out, const std::vector<ChercheAirport>& airports) {
    for (const ChercheAirport& a : airports) {
        char line[160];
        // The widths are minimums: a longer name pushes the rest right, and only a line beyond 159
        // characters is cut. The temporaries behind c_str() live until snprintf returns.
        std::snprintf(line, sizeof line, "%-4s  %-16s  %s  %s", a.airport.code,
                      cherche_name(airport_name(a.airport)).c_str(), airport_position(a.airport).c_str(),
                      with_code(cherche_name_text(a.country_status, a.country_name), a.airport.country).c_str());
        out << line << '\n';
    }
    out << "Total: " << airports.size() << '\n';
}

void text_creation(ChercheStream& out, const ChercheCreation& c) {
    out << "Creation du fichier aeroports\n";
    if (c.airport_file) {
        out << ENTRY_INDENT << "Fichier cree\n";
        out << ENTRY_INDENT << c.code_keys << " entrees d'index OACI\n";
        out << ENTRY_INDENT << c.state_keys << " entrees d'index etats\n";
        out << ENTRY_INDENT << c.country_keys << " entrees d'index pays\n";
    } else {
        out << ENTRY_INDENT << "Erreur de creation\n";
    }
    out << "Creation du fichier etats\n";
    if (c.state_file) {
        out << ENTRY_INDENT << "Fichier cree\n";
        out << ENTRY_INDENT << c.state_index << " entrees d'index etats\n";
    } else {
        out << ENTRY_INDENT << "Erreur de creation\n";
    }
    out << "Creation du fichier index des pays\n";
    // -1 marks the missing file; 0 is a created index without entries and takes the other branch.
    if (c.country_index == -1) {
        out << ENTRY_INDENT << "Erreur: fichier introuvable\n";
    } else {
        out << ENTRY_INDENT << "Fichier cree\n";
        out << ENTRY_INDENT << c.country_index << " entrees d'index pays\n";
    }
}

void text_airports(ChercheStream& out, const std::vector<ChercheAirport>& airports) {
    for (size_t i = 0; i < airports.size(); ++i) {
        // Blank lines stand between blocks only, so one airport prints just as text_airport does
        // and an empty list prints nothing.
        if (i > 0) out << '\n';
        text_airport(out, airports[i]);
    }
}

void text_route(ChercheStream& out, const ChercheRoute& route) {
    out << "De " << route.from.airport.code << " a " << route.to.airport.code << "\n\n";
    text_airport(out, route.from);
    out << '\n';
    text_airport(out, route.to);
    out << '\n';
    // The route's own figures, printed once after both airports.
    out << label("Distance") << cherche_distance_text(route.distance, route.distance_nm) << '\n';
    out << label("Cap") << heading_text(route.bearing) << '\n';
}
