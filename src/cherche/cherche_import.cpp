// The importer's command line and report.
#include "cherche/cherche_import.h"

#include <nlohmann/json.hpp>

#include "cherche/cherche.h"
#include "store/file_set.h"
#include "store/input_open.h"

namespace {

// The report's lines: a label and its count, in the order printed.
struct ReportLine {
    const char* key;    // in the JSON document
    const char* label;  // in the text
    // A pointer to member, read as report.*line.count, so that one loop can print every counter;
    // it takes only fields of type long.
    long ImportReport::*count;
};

// Both the JSON and the text report walk this table, so a line added here appears in both, and the
// order of the rows is the order of each.
const ReportLine REPORT_LINES[] = {
    {"lignes_lues", "lignes lues dans le fichier des aeroports", &ImportReport::rows},
    {"aeroports_ecrits", "aeroports ecrits", &ImportReport::written},
    {"ecartes_type", "ecartes : type non retenu", &ImportReport::left_type},
    {"ecartes_sans_code", "ecartes : sans code a 4 caracteres", &ImportReport::left_no_code},
    {"ecartes_code_deja_pris", "ecartes : code deja pris", &ImportReport::left_duplicate},
    {"ecartes_pays_inconnu", "ecartes : pays inconnu", &ImportReport::left_country},
    {"ecartes_position", "ecartes : position invalide", &ImportReport::left_position},
    {"titres_modifies", "titres modifies pour etre lus comme titres", &ImportReport::headings_changed},
    {"noms_remplaces", "noms vides remplaces par la ville ou le code", &ImportReport::names_replaced},
    {"etats", "etats ecrits", &ImportReport::states},
    {"pays_avec_aeroports", "pays ayant des aeroports", &ImportReport::countries_used},
    {"pays", "pays ecrits dans pays.txt", &ImportReport::countries},
};

}  // namespace

bool cherche_parse_import(const std::vector<std::string>& files, const std::vector<std::string>& import_options,
                          ChercheRequest& request, std::string& error) {
    // Replaced by each --types met, so the last one on the line wins; without the option the
    // default list stands.
    std::string types = IMPORT_DEFAULT_TYPES;
    for (size_t i = 0; i < import_options.size(); ++i) {
        const std::string& option = import_options[i];
        if (option == "--sans-creer") {
            request.no_build = true;
        } else if (option == "--force") {
            request.force = true;
        } else if (option == "--types") {
            // Happens when --types ended the command line, since cherche_parse_arguments then had
            // no value to store behind it.
            if (i + 1 >= import_options.size()) {
                error = "l'option --types attend une liste de types separes par des virgules";
                return false;
            }
            // Skips the value as well, in step with how the list was filled: after --types, even
            // "--force" is read as a list of types and does not set force.
            types = import_options[++i];
        } else {
            // cherche_parse_arguments lets only four forms into this list, so what remains here
            // begins with "--types=".
            types = option.substr(std::string("--types=").size());
        }
    }
    if (!import_parse_types(types, request.types, error)) return false;
    if (files.size() != 3) {
        error = "la commande importer attend trois fichiers : AIRPORTS.csv COUNTRIES.csv REGIONS.csv";
        return false;
    }
    // The order is kept and has a meaning: cherche_import_read takes them as airports, countries
    // and regions by their place.
    request.files = files;
    return true;
}

int cherche_import_read(const ChercheRequest& request, ChercheLists& lists, ChercheStream& err) {
    lists.build = !request.no_build;
    // A file that is not there is named before anything is read, the first
    // of the line first.
    for (const std::string& file : request.files)
        if (input_check(file.c_str()) == INPUT_MISSING) {
            err << "aeroports-cherche : " << file << " : fichier introuvable\nRien n'a ete importe.\n";
            return CHERCHE_FILE_MISSING;
        }
    CsvError error;
    // The three paths are passed by position, airports, countries, then regions.
    if (!import_read({request.files[0], request.files[1], request.files[2]}, request.types, lists.lists, error)) {
        err << "aeroports-cherche : " << csv_error_text(error) << "\nRien n'a ete importe.\n";
        return CHERCHE_FILE_MISSING;
    }
    return CHERCHE_FOUND;
}

// Doubling has avoids the rounding of had / 2: with 5 in place, 2 is too few (4 < 5) and 3 is
// enough. Exactly half passes, and so does any import when had is 0 or -1.
bool cherche_import_shrinks(long had, long has) { return had > 0 && has * 2 < had; }

// The result is the 1 or 0 of import_write_lists, not an exit status, where 0 would mean success.
int cherche_import_write(const ChercheLists& lists, CreationRun& run) { return import_write_lists(lists.lists, &run); }

void cherche_import_report(ChercheStream& out, const ChercheRequest& request, const ChercheLists& lists,
                           const ChercheCreation* creation, long had) {
    const ImportReport& report = lists.lists.report;
    if (request.json) {
        // ordered_json keeps the keys as inserted; the plain json type would sort them by name.
        nlohmann::ordered_json j;
        nlohmann::ordered_json counts;
        for (const ReportLine& line : REPORT_LINES) counts[line.key] = report.*line.count;
        // null says that no airport file was there, which 0 would confuse with a file holding no
        // airport.
        counts["aeroports_avant"] = had >= 0 ? nlohmann::ordered_json(had) : nlohmann::ordered_json(nullptr);
        counts["aeroports_apres"] = report.written;
        j["importation"] = counts;
        if (creation) {
            // The creation's own document, as "creer --json" prints it.
            ChercheStringStream text;
            json_creation(text, *creation);
            // The text is parsed back so that it nests as an object and not as a quoted string.
            // json_creation must therefore print one whole JSON document: parse throws on anything
            // else.
            j["creation"] = nlohmann::ordered_json::parse(text.str());
        }
        out << j.dump(2) << '\n';
        return;
    }
    out << "Importation de " << request.files[0] << "\n";
    for (const ReportLine& line : REPORT_LINES) {
        out << "  " << report.*line.count << ' ' << line.label << '\n';
    }
    // A negative had is put into words here, as -1 would otherwise be printed as a count.
    out << "  " << (had >= 0 ? std::to_string(had) + " aeroports" : std::string("aucun aeroport"))
        << " en place avant, " << report.written << " apres\n";
    out << "Fichiers " << STATION_LIST_FILE << ", " << COUNTRY_FILE << " et " << DETAILS_FILE << " ecrits\n";
    if (creation) text_creation(out, *creation);
}
