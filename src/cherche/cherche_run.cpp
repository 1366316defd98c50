// aeroports-cherche: checks the command line and the files, runs one query
// or the creation runs, and prints the answer.
#include "cherche/cherche.h"

#include <cerrno>
#include <map>
#include <unistd.h>

#include "cherche/cherche_args.h"
#include "cherche/cherche_import.h"
#include "cherche/cherche_lists.h"
#include "cherche/cherche_output.h"
#include "cherche/cherche_printable.h"
#include "cherche/search_text_fold.h"
#include "data/creation_work.h"
#include "store/data_folder.h"
#include "store/file_set.h"
#include "store/folder_access.h"
#include "store/input_open.h"
#include "store/output_file.h"
#include "data/text_lines.h"
#include "files/file_io.h"
#include "queries/airport_details.h"
#include "queries/airport_text.h"
#include "queries/airports_by_name.h"
#include "queries/listing_reader.h"
#include "queries/listings.h"
#include "queries/lookups.h"
#include "queries/nearest.h"
#include "queries/state_country_names.h"
#include "queries/travel.h"

namespace {

constexpr const char* PROGRAM = "aeroports-cherche";

const char USAGE[] =
    "Usage : aeroports-cherche [OPTIONS] COMMANDE [ARGUMENTS]\n"
    "Cherche dans les fichiers d'aeroports du dossier de donnees : celui de -C,\n"
    "sinon celui de la variable AEROPORTS_DONNEES, sinon le dossier courant.\n"
    "\n"
    "Commandes :\n"
    "  code CODE           l'aeroport du code OACI (4 lettres ou chiffres)\n"
    "  pays PAYS           les aeroports du pays (code a 2 lettres), par etat\n"
    "  etat PAYS ETAT      les aeroports d'un etat du pays\n"
    "  position LAT LON    les 3 aeroports les plus proches, avec leur distance\n"
    "  tous                tous les aeroports, par pays et par etat\n"
    "  nom TEXTE           les aeroports dont le nom ou la ville contient le texte\n"
    "  iata CODE           les aeroports du code IATA (3 lettres ou chiffres)\n"
    "  distance A B        la distance et le cap de l'aeroport A a l'aeroport B\n"
    "  creer               cree aeroports.txt, etats.txt et les cinq index\n"
    "  importer AIRPORTS.csv COUNTRIES.csv REGIONS.csv\n"
    "                      ecrit aeroports_base.txt, pays.txt, aeroports_details.txt\n"
    "                      depuis les CSV des donnees ouvertes (OurAirports), puis\n"
    "                      cree comme creer\n"
    "\n"
    "Options :\n"
    "  -C DOSSIER          le dossier de donnees (les fichiers CSV d'importer restent\n"
    "                      relatifs au dossier courant)\n"
    "  -q, --quiet         avec creer et importer : rien sur la sortie standard en cas\n"
    "                      de succes (les erreurs restent sur la sortie d'erreur)\n"
    "  --json              la reponse en un document JSON\n"
    "  -n N, --nombre=N    avec position : les N aeroports les plus proches (1 a 100)\n"
    "  --types T,...       avec importer : les types d'aeroports gardes (par defaut\n"
    "                      large_airport,medium_airport,small_airport ; aussi heliport,\n"
    "                      seaplane_base, balloonport, closed)\n"
    "  --sans-creer        avec importer : n'ecrit que les listes et les details\n"
    "  --force             avec importer : importe meme s'il reste moins de la moitie\n"
    "                      des aeroports en place\n"
    "  -h, --help          cette aide\n"
    "  -V, --version       la version\n"
    "\n"
    "Positions : \"48 51N\" \"002 21E\" (degres, minutes, N ou S, E ou W/O),\n"
    "ou en degres decimaux : 48.85 2.35 (negatifs au sud et a l'ouest).\n"
    "Les codes s'ecrivent en majuscules ou en minuscules.\n"
    "\n"
    "Etat de sortie : 0 trouve, 1 non trouve, 2 mauvais usage,\n"
    "3 fichier de donnees ou index absent, dossier de donnees introuvable (importer :\n"
    "fichier CSV absent ou mal forme, aucun aeroport retenu ou moins de la moitie),\n"
    "4 fichier impossible a ecrire (creer, importer) ou index illisible.\n";

// The data folder as messages name it: "" when it is the current folder.
std::string shown_folder;

void say(ChercheStream& err, const std::string& message) {
    err << PROGRAM << " : " << (shown_folder.empty() ? "" : shown_folder + " : ") << message << '\n';
}

// A usage error: its own line, then where the whole usage is, as GNU tools
// do. The guillemets go out as they are on a UTF-8 terminal, past the
// printable form; any other terminal gets plain quotes.
int usage_error(ChercheStream& err, ChercheStream& raw_err, const std::string& message) {
    say(err, message);
    err.flush();
    if (printable_form_of_locale() == PRINTABLE_GLYPHS)
        raw_err << "Essayez \u00ab " << PROGRAM << " --help \u00bb.\n";
    else
        raw_err << "Essayez \"" << PROGRAM << " --help\".\n";
    return CHERCHE_USAGE;
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The texts that several answers give.
const char* const COUNTRY_NOT_FOUND = "Pays non trouve : ";  // then the code asked
const char* const NOTHING_CREATED = " : rien n'a ete cree";  // after why a creation did not start

// "fichier introuvable : " and the name, or the plural and the names.
std::string files_not_found(const std::vector<std::string>& names) {
    return std::string(names.size() > 1 ? "fichiers introuvables : " : "fichier introuvable : ") + joined(names);
}

// The files that the command reads and that are missing, before any index
// is opened (an index that cannot be opened ends the process).
std::vector<std::string> files_missing(ChercheCommand command) {
    switch (command) {
        case CHERCHE_CODE: return search_files_missing(QUERY_KIND_CODE);
        case CHERCHE_COUNTRY: return search_files_missing(QUERY_KIND_COUNTRY);
        case CHERCHE_STATE: return search_files_missing(QUERY_KIND_STATE);
        case CHERCHE_POSITION: return search_files_missing(QUERY_KIND_POSITION);
        case CHERCHE_LISTING: return search_files_missing(QUERY_KIND_LISTING);
        case CHERCHE_NAME: return name_search_files_missing();
        case CHERCHE_DISTANCE: return search_files_missing(QUERY_KIND_CODE);
        case CHERCHE_IATA: {
            // The station list first: the codes come from it.
            std::vector<std::string> missing;
            if (!text_file_exists(STATION_LIST_FILE)) missing.emplace_back(STATION_LIST_FILE);
            for (const std::string& name : search_files_missing(QUERY_KIND_CODE)) missing.push_back(name);
            return missing;
        }
        default: return {};
    }
}

// For each of names that is there but refused (a pipe, a folder, a link
// that another user could have planted), why; the others are just missing.
void say_refusals(ChercheStream& err, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        const InputRefusal why = input_check(name.c_str());
        if (why != INPUT_MISSING && why != INPUT_OPENED) say(err, name + " refuse : " + input_refusal_text(why));
    }
}

int files_missing_error(ChercheStream& err, const std::vector<std::string>& missing) {
    say(err, files_not_found(missing));
    say_refusals(err, missing);
    const std::vector<std::string> lists = cherche_lists_missing();
    if (lists.empty()) {
        err << "Lancez d'abord \"aeroports-cherche creer\" ou passez par le menu de creation d'aeroports.\n";
    } else {
        // Creating them would fail too: the advice starts from the lists.
        err << "Ils se creent a partir des listes " << STATION_LIST_FILE << " et " << COUNTRY_FILE
            << (lists.size() > 1 ? ", absentes de ce dossier.\n" : ", et ce dossier n'a pas " + lists[0] + ".\n")
            << cherche_lists_advice(lists, cherche_sample_dir());
    }
    return CHERCHE_FILE_MISSING;
}

int not_found(ChercheStream& err, const std::string& message) {
    say(err, message);
    return CHERCHE_NOT_FOUND;
}

// The names of an airport's country and state, kept for the next airport of
// the same country or state; and the details file, read once.
struct NameCache {
    std::map<std::string, std::pair<QueryStatus, std::string>> countries;
    std::map<std::string, std::pair<QueryStatus, std::string>> states;  // by country and state code
    DetailsFile details;
    // whole: the details file read whole (many airports to answer), else
    // open for lookups.
    explicit NameCache(bool whole = false) {
        if (whole)
            details_open(details);
        else
            details_open_for_lookups(details);
    }
    ~NameCache() { details_close(details); }
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;
};

// The airport with its country's and state's names (the state's only when
// with_state) and its details.
ChercheAirport named(const AirportLine& airport, NameCache& cache, bool with_state = true) {
    ChercheAirport a{};
    a.airport = airport;
    a.has_details = details_find(cache.details, airport, a.details);
    auto known = cache.countries.find(airport.country);
    if (known == cache.countries.end()) {
        std::pair<QueryStatus, std::string> entry;
        entry.first = query_country_name(airport.country, entry.second);
        known = cache.countries.emplace(airport.country, entry).first;
    }
    a.country_status = known->second.first;
    a.country_name = known->second.second;
    a.state_status = QUERY_NOT_FOUND;
    if (with_state && airport_in_state(airport)) {
        const std::string key = std::string(airport.country) + airport.state;
        auto state = cache.states.find(key);
        if (state == cache.states.end()) {
            std::pair<QueryStatus, std::string> entry;
            entry.first = query_state_name(airport.state, airport.country, entry.second);
            state = cache.states.emplace(key, entry).first;
        }
        a.state_status = state->second.first;
        a.state_name = state->second.second;
    }
    return a;
}

int run_code(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    AirportLine airport;
    std::string line;
    const QueryStatus status = query_airport(r.code.c_str(), airport, line);
    if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
    if (status == QUERY_NOT_FOUND) {
        if (r.json) json_airport_none(out);
        return not_found(err, "Aucun aeroport trouve pour " + r.code);
    }
    NameCache cache;
    const ChercheAirport a = named(airport, cache);
    if (r.json)
        json_airport(out, a);
    else
        text_airport(out, a);
    return CHERCHE_FOUND;
}

// The airports of the station lines that carry the IATA code, each as code
// answers it; a station whose OACI code the airport file does not hold (a
// list changed since the files were made) is left out.
int run_iata(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    std::vector<std::string> codes;
    const QueryStatus listed = query_iata_codes(r.code.c_str(), codes);
    if (listed == QUERY_FILE_MISSING) return files_missing_error(err, {STATION_LIST_FILE});
    NameCache cache;
    std::vector<ChercheAirport> answers;
    for (const std::string& code : codes) {
        AirportLine airport;
        std::string line;
        const QueryStatus status = query_airport(code.c_str(), airport, line);
        if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
        if (status == QUERY_FOUND) answers.push_back(named(airport, cache));
    }
    if (answers.empty()) {
        if (r.json) json_iata(out, r.code, answers);
        return not_found(err, "Aucun aeroport trouve pour le code IATA " + r.code);
    }
    if (r.json)
        json_iata(out, r.code, answers);
    else
        text_airports(out, answers);
    return CHERCHE_FOUND;
}

int run_distance(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    AirportLine ends[2];
    std::vector<std::string> unknown;
    for (int i = 0; i < 2; ++i) {
        const std::string& code = i == 0 ? r.code : r.second_code;
        std::string line;
        const QueryStatus status = query_airport(code.c_str(), ends[i], line);
        if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
        if (status == QUERY_NOT_FOUND && (unknown.empty() || unknown[0] != code)) unknown.push_back(code);
    }
    NameCache cache;
    ChercheRoute route{};
    if (!unknown.empty()) {
        if (r.json) {
            // The end that was found, null for the other (both for one
            // code asked twice).
            const bool from_found = unknown[0] != r.code;
            const bool to_found = unknown[0] != r.second_code && (unknown.size() < 2 || unknown[1] != r.second_code);
            if (from_found) route.from = named(ends[0], cache);
            if (to_found) route.to = named(ends[1], cache);
            json_route_none(out, from_found ? &route.from : nullptr, to_found ? &route.to : nullptr);
        }
        return not_found(err, "Aucun aeroport trouve pour " + joined(unknown));
    }
    route.from = named(ends[0], cache);
    route.to = named(ends[1], cache);
    // From the positions to the minute that the airport file holds, as the
    // position search measures.
    const Position from = parse_position(airport_position_text(ends[0]));
    const Position to = parse_position(airport_position_text(ends[1]));
    route.distance = position_distance_km(from, to);
    route.distance_nm = position_distance_nm(from, to);
    route.bearing = position_bearing_degrees(from, to);
    if (r.json)
        json_route(out, route);
    else
        text_route(out, route);
    return CHERCHE_FOUND;
}

int run_country(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    ListingReader reader;
    const QueryStatus status = listing_open_country(reader, r.country.c_str());
    if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
    if (status == QUERY_NOT_FOUND) {
        if (r.json) {
            std::string name;
            const QueryStatus name_status = query_country_name(r.country.c_str(), name);
            json_country_none(out, r.country, name_status, name);
        }
        return not_found(err, COUNTRY_NOT_FOUND + r.country);
    }
    ListingStep step;
    listing_next(reader, step);
    DetailsFile details;  // the text lists show no details
    if (r.json) details_open(details);
    if (r.json)
        json_country(out, reader, step, details);
    else
        text_country(out, reader, step);
    return CHERCHE_FOUND;
}

int run_state(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    std::string country_name;
    const QueryStatus country_status = query_country_name(r.country.c_str(), country_name);
    // As the state search screen: a country without any state in
    // "etats.txt" is told apart from an unknown country first.
    DetailsFile details;
    // Not found: the document of a state without airports.
    const auto none = [&](const std::string& message) {
        if (r.json) {
            StateGroup empty{};
            std::snprintf(empty.country, sizeof empty.country, "%s", r.country.c_str());
            std::snprintf(empty.state, sizeof empty.state, "%s", r.state.c_str());
            empty.name_status = QUERY_NOT_FOUND;
            json_state(out, empty, country_status, country_name, details);
        }
        return not_found(err, message);
    };
    if (!country_has_states(r.country.c_str()))
        return none((country_status == QUERY_NOT_FOUND ? COUNTRY_NOT_FOUND : "Le pays ne comporte aucun etat : ") +
                    r.country);
    StateGroup state;
    const QueryStatus status = query_state_airports(r.country.c_str(), r.state.c_str(), state);
    if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
    if (status == QUERY_NOT_FOUND) return none("Etat non trouve : " + r.country + " " + r.state);
    if (r.json) details_open(details);  // the text lists show no details
    if (r.json)
        json_state(out, state, country_status, country_name, details);
    else
        text_state(out, state, country_status, country_name);
    return CHERCHE_FOUND;
}

int run_position(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    std::vector<NearAirport> nearest;
    const QueryStatus status = query_nearest(r.position, r.count, nearest);
    if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
    if (status == QUERY_NOT_FOUND) {
        if (r.json) json_nearest(out, r.position, {});
        return not_found(err, "Aucun aeroport trouve");
    }
    NameCache cache;
    std::vector<ChercheAirport> answers;
    for (const NearAirport& near : nearest) {
        ChercheAirport a = named(near.airport, cache);
        const Position to = parse_position(airport_position_text(near.airport));
        a.distance = near.distance;
        a.distance_nm = position_distance_nm(r.position, to);
        a.bearing = position_bearing_degrees(r.position, to);
        answers.push_back(a);
    }
    if (r.json)
        json_nearest(out, r.position, answers);
    else
        text_nearest(out, r.position, answers);
    return CHERCHE_FOUND;
}

int run_listing(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    ListingReader reader;
    const QueryStatus status = listing_open_every_country(reader);
    if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
    ListingStep step;
    listing_next(reader, step);
    DetailsFile details;
    if (step.kind == LISTING_END) {
        if (r.json) json_listing(out, reader, step, details);
        return not_found(err, "Aucun aeroport dans " + std::string(AIRPORT_FILE));
    }
    if (r.json) details_open(details);  // the text lists show no details
    if (r.json)
        json_listing(out, reader, step, details);
    else
        text_listing(out, reader, step);
    return CHERCHE_FOUND;
}

int run_name(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    // The text folded as the names were; one that folds to nothing (only
    // marks or symbols) is in no name.
    const std::string folded = fold_search_text(r.text);
    NameCache cache(true);
    std::vector<AirportLine> found;
    const QueryStatus status = folded.empty() && !r.text.empty()
                                   ? (text_file_exists(AIRPORT_FILE) ? QUERY_NOT_FOUND : QUERY_FILE_MISSING)
                                   : query_airports_by_name(folded.c_str(), &cache.details, found);
    if (status == QUERY_FILE_MISSING) return files_missing_error(err, {AIRPORT_FILE});
    std::vector<ChercheAirport> answers;
    if (status == QUERY_NOT_FOUND) {
        if (r.json) json_names(out, r.text, answers);
        return not_found(err, "Aucun aeroport dont le nom contient \"" + r.text + "\"");
    }
    // The text shows no state, and the search needs no state file: without
    // them a state's name is unknown.
    const bool with_state = search_files_missing(QUERY_KIND_LISTING).empty();
    for (const AirportLine& airport : found) answers.push_back(named(airport, cache, with_state));
    if (r.json)
        json_names(out, r.text, answers);
    else
        text_names(out, answers);
    return CHERCHE_FOUND;
}

// The airports of the folder's airport file (one a line), -1 when there is
// none that can be read.
long airports_in_place() {
    InputRefusal why;
    const int fd = input_open(AIRPORT_FILE, &why);
    if (fd < 0) return -1;
    long lines = 0;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = file_io_read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
    }
    ::close(fd);
    return lines;
}

// What a failed write of the run says about its cause.
std::string write_error_text(int errnum) {
    switch (errnum) {
        case ENOSPC: return "disque plein";
        case EDQUOT: return "quota disque depasse";
        case EFBIG: return "taille de fichier limite atteinte";
        case ENOENT: return "un fichier a disparu pendant la creation";
        case EACCES:
        case EPERM: return "permission refusee";
        case EROFS: return "systeme de fichiers en lecture seule";
        default: return "erreur d'ecriture";
    }
}

// What the folder's lock said, with its mend or cause when it has one.
std::string lock_said(FolderLockStatus status, int error) {
    const std::string cause = folder_lock_cause(status, error);
    return std::string(folder_lock_text(status)) + (cause.empty() ? "" : " (" + cause + ")");
}

// The three creation runs of the creation menu, in its order, with the
// builders those runs call, under the folder's exclusive lock. With an
// import's lists, they are written first into the same run and the builders
// read them there; then any failure leaves every file of the folder as it
// was.
int run_creation(const ChercheRequest& r, ChercheStream& out, ChercheStream& err,
                 const ChercheLists* import = nullptr) {
    // Without both lists the runs could only fail: one message, nothing
    // replaced. An import writes its own.
    const std::vector<std::string> lists = import ? std::vector<std::string>{} : cherche_lists_missing();
    if (!lists.empty()) {
        say(err, files_not_found(lists) + NOTHING_CREATED);
        say_refusals(err, lists);
        err << cherche_lists_advice(lists, cherche_sample_dir());
        return CHERCHE_FILE_MISSING;
    }
    // Then the folder: a missing list is told first, even where nothing
    // could be written.
    if (::access(".", W_OK | X_OK) != 0) {
        say(err, std::string("le dossier courant n'est pas accessible en ecriture") + NOTHING_CREATED);
        return CHERCHE_NOT_WRITTEN;
    }
    // The files are replaced all together at the end, as the runs of the
    // creation menu replace theirs: killed on the way, the command leaves the
    // old files or the new ones, never a new text file with old indexes.
    CreationOrder order;
    long had = -1;         // airports in place when the run began
    bool shrinks = false;  // the import would keep fewer than half of them
    if (import) {
        // Counted under the run's lock, so that no other import changes
        // them between the count and the replacement.
        order.prepare = [import, &r, &had, &shrinks](CreationRun& run) {
            had = airports_in_place();
            shrinks = !r.force && cherche_import_shrinks(had, import->lists.report.written);
            return !shrinks && cherche_import_write(*import, run) != 0;
        };
        order.station_list = output_temp_name(STATION_LIST_FILE);
        order.country_list = output_temp_name(COUNTRY_FILE);
        if (!import->build) order.set = CreationSet::none;
    }
    // A text file that could not be written (or a list that went away during
    // the run): the old set stays whole rather than part of a new one. An
    // import's own country list must give its index too.
    order.needs_text_files = true;
    order.needs_country_list = import != nullptr;
    const CreationResult run = creation_run(order);
    const ChercheCreation& c = run.counts;
    switch (run.access) {
        case FolderAccess::granted:
        case FolderAccess::unlocked: break;
        case FolderAccess::busy:
        case FolderAccess::taken:
        case FolderAccess::unusable:
            say(err, lock_said(run.lock_status, run.lock_error) + NOTHING_CREATED);
            return CHERCHE_NOT_WRITTEN;
        case FolderAccess::incoherent:
            say(err, std::string("une creation interrompue n'a pas pu etre terminee") + NOTHING_CREATED);
            return CHERCHE_NOT_WRITTEN;
        case FolderAccess::strangers:
            for (const std::string& text : run.strangers)
                say(err, text + (import ? " : aucun fichier n'a change" : NOTHING_CREATED));
            return CHERCHE_NOT_WRITTEN;
    }
    if (shrinks) {
        say(err, "l'importation ne garderait que " + std::to_string(import->lists.report.written) +
                     " aeroports sur les " + std::to_string(had) +
                     " en place, moins de la moitie : rien n'a ete importe");
        err << "Verifiez les fichiers CSV (un telechargement coupe ?), ou relancez avec --force.\n";
        return CHERCHE_FILE_MISSING;
    }
    if (!run.prepared) {
        say(err, std::string("impossible d'ecrire ") + STATION_LIST_FILE + " et " + COUNTRY_FILE + " (" +
                     write_error_text(run.error) + ") : aucun fichier n'a change");
        return CHERCHE_NOT_WRITTEN;
    }
    const char* const kept =
        import ? "aucun fichier n'a change" : "rien n'a ete remplace, les anciens fichiers restent en place";
    if (run.outcome == CreationOutcome::lock_lost) {
        say(err, std::string(FOLDER_LOCK_LOST_TEXT) + " : " + kept);
        return CHERCHE_NOT_WRITTEN;
    }
    if (run.outcome == CreationOutcome::unchanged || run.outcome == CreationOutcome::strangers) {
        say(err, "impossible de creer les fichiers (" +
                     (run.strangers.empty() ? write_error_text(run.error) : joined(run.strangers)) + ") : " + kept);
        return CHERCHE_NOT_WRITTEN;
    }
    if (run.outcome == CreationOutcome::unfinished) {
        say(err,
            "les nouveaux fichiers n'ont pas tous pu etre mis en place : ils le seront a la prochaine commande "
            "ou au prochain demarrage d'aeroports, et d'ici la les recherches sont refusees");
        return CHERCHE_NOT_WRITTEN;
    }
    if (import) {
        cherche_import_report(out, r, *import, import->build ? &c : nullptr, had);
        return CHERCHE_FOUND;
    }
    if (r.json)
        json_creation(out, c);
    else
        text_creation(out, c);

    int status = CHERCHE_FOUND;
    // A list that went away during the runs.
    if (c.country_index == -1) {
        say(err, files_not_found({COUNTRY_FILE}));
        status = CHERCHE_FILE_MISSING;
    }
    return status;
}

// A search's start: the folder's shared lock for the whole query, the files
// whole. 0 when the query may go on, else the status of its refusal.
int read_refused(FolderLock& lock, ChercheStream& err) {
    const FolderAccess access = folder_read_begin(lock);
    // Files that recovery left in place as another user's: told, and the
    // query answers from the files there are.
    for (const std::string& text : folder_strangers_untold()) say(err, text);
    switch (access) {
        case FolderAccess::granted:
        case FolderAccess::unusable:
        case FolderAccess::strangers: return 0;
        case FolderAccess::unlocked:
            say(err, lock_said(lock.status, lock.error) + " : recherche sans verrou");
            return 0;
        case FolderAccess::busy:
            say(err, std::string(FOLDER_BUSY_TEXT) + " : reessayez une fois la creation finie");
            break;
        case FolderAccess::taken: say(err, std::string(FOLDER_HELD_TEXT) + " : reessayez plus tard"); break;
        case FolderAccess::incoherent: say(err, FOLDER_INCOHERENT_TEXT); break;
    }
    return CHERCHE_NOT_WRITTEN;
}

int run_import(const ChercheRequest& r, ChercheStream& out, ChercheStream& err) {
    ChercheLists lists;
    if (const int status = cherche_import_read(r, lists, err); status != CHERCHE_FOUND) return status;
    // An empty or cut download would empty the folder: nothing is written.
    if (lists.lists.report.written == 0) {
        say(err, "aucun aeroport retenu : rien n'a ete importe");
        return CHERCHE_FILE_MISSING;
    }
    return run_creation(r, out, err, &lists);
}

}  // namespace

const char* cherche_usage() { return USAGE; }

int cherche_run(const std::vector<std::string>& args, ChercheStream& answer_out, ChercheStream& err_out) {
    // Text answers and messages reach the terminal through a stream that
    // shows the data's control bytes as glyphs; a JSON answer escapes its
    // own and is written as it is.
    const PrintableForm form = printable_form_of_locale();
    // The user's own arguments are echoed as typed where they are printable.
    PrintableStream text_out(answer_out, form, args), err(err_out, form, args);
    ChercheRequest request;
    std::string error;
    shown_folder.clear();
    if (!cherche_parse_arguments(args, request, error)) return usage_error(err, err_out, error);
    // -q: a null stream, which drops what it is given.
    ChercheNullStream quiet_out;
    ChercheStream& out = request.quiet ? quiet_out : request.json ? answer_out : text_out;
    if (request.help) {
        out << USAGE;
        return CHERCHE_FOUND;
    }
    if (request.version) {
        out << PROGRAM << " (aeroports) " << AEROPORTS_VERSION << '\n';
        return CHERCHE_FOUND;
    }
    // The data folder becomes the current one, as git -C does: the lock, the
    // journal and every file of the set follow. The importer's files stay
    // where the caller named them.
    DataFolder folder;
    if (!data_folder_enter(request.folder_given ? request.folder.c_str() : nullptr, folder, error)) {
        say(err, error);
        return CHERCHE_FILE_MISSING;
    }
    shown_folder = folder.name;
    for (std::string& file : request.files) file = data_folder_caller_path(folder, file);
    if (request.command == CHERCHE_CREATE) return run_creation(request, out, err);
    if (request.command == CHERCHE_IMPORT) return run_import(request, out, err);
    // A search reads under the folder's shared lock, so that a creation run
    // of another process never replaces the files under it; a creation
    // killed half-way is finished first.
    FolderLockHold hold;
    if (request.command != CHERCHE_NONE) {
        const int refused = read_refused(hold.lock, err);
        if (refused) return refused;
    }
    const std::vector<std::string> missing = files_missing(request.command);
    if (!missing.empty()) return files_missing_error(err, missing);
    switch (request.command) {
        case CHERCHE_CODE: return run_code(request, out, err);
        case CHERCHE_COUNTRY: return run_country(request, out, err);
        case CHERCHE_STATE: return run_state(request, out, err);
        case CHERCHE_POSITION: return run_position(request, out, err);
        case CHERCHE_LISTING: return run_listing(request, out, err);
        case CHERCHE_NAME: return run_name(request, out, err);
        case CHERCHE_IATA: return run_iata(request, out, err);
        case CHERCHE_DISTANCE: return run_distance(request, out, err);
        default: return usage_error(err, err_out, "commande manquante");
    }
}
