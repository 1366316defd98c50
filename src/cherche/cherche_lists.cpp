// The advice about missing station and country lists (see cherche_lists.h).
#include "cherche/cherche_lists.h"

#include <unistd.h>

#include "store/file_set.h"
#include "store/input_open.h"

#ifndef AEROPORTS_SAMPLE_DIR
// Used only when the build does not define the folder itself.
#define AEROPORTS_SAMPLE_DIR "/usr/local/share/aeroports"
#endif

namespace {

// The open data sample installed beside the lists, in the importer's order.
const char* const OPEN_DATA_FOLDER = "opendata";
// The order matters: the paths are appended in turn to the import command, whose arguments are
// airports, countries, then regions.
const char* const OPEN_DATA_FILES[] = {"airports.csv", "countries.csv", "regions.csv"};

bool readable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

// A path as a shell word: as it is when it holds only plain characters,
// else in single quotes.
std::string shell_word(const std::string& path) {
    // An empty path does not count as plain, so it comes out as '' and remains one argument
    // instead of vanishing from the command.
    bool plain = !path.empty();
    for (char c : path)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
              c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@'))
            plain = false;
    if (plain) return path;
    std::string word = "'";
    // A single quote cannot appear inside single quotes, so each one closes the quoting, adds an
    // escaped quote and opens it again: l'air becomes 'l'\''air'.
    for (char c : path) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

}  // namespace

const char* cherche_sample_dir() { return AEROPORTS_SAMPLE_DIR; }

std::vector<std::string> cherche_lists_missing() {
    std::vector<std::string> missing;
    // Any result but INPUT_OPENED counts as missing, so a list that exists but cannot be opened is
    // reported too.
    for (const char* list : {STATION_LIST_FILE, COUNTRY_FILE})
        if (input_check(list) != INPUT_OPENED) missing.emplace_back(list);
    return missing;
}

std::string cherche_lists_advice(const std::vector<std::string>& missing, const std::string& sample_dir) {
    if (missing.empty()) return "";
    std::string text;
    // Stays true only if every missing list has a readable sample. One absent sample drops the
    // whole cp command, since a partial copy would still leave the folder incomplete.
    bool samples = true;
    std::string copy = "  cp";
    for (const std::string& list : missing) {
        const std::string path = sample_dir + "/" + list;
        samples = samples && readable(path);
        copy += " " + shell_word(path);
    }
    // The copy needs the creation runs after it; the import runs them itself.
    const std::string creation = "lancez \"aeroports-cherche creer\" ou passez par le menu de creation d'aeroports,\n";
    // The two branches end with the same creation step; only the way to obtain the lists differs.
    if (samples) {
        text += "Pour partir des listes d'exemple installees :\n" + copy + " .\npuis " + creation;
    } else {
        text += "Les listes d'exemple ne sont pas installees dans " + sample_dir +
                " (cmake --install les y met) ;\nune fois les listes en place, " + creation;
    }
    std::string open_data = "  aeroports-cherche importer";
    // Same all-or-nothing rule for the three open data files: if one is unreadable, the command is
    // shown with placeholder file names instead of installed paths.
    bool open_data_installed = true;
    for (const char* file : OPEN_DATA_FILES) {
        const std::string path = sample_dir + "/" + OPEN_DATA_FOLDER + "/" + file;
        open_data_installed = open_data_installed && readable(path);
        open_data += " " + shell_word(path);
    }
    text += std::string("ou importez les donnees ouvertes d'OurAirports") +
            (open_data_installed ? " (ici l'exemple installe)" : "") +
            " et creez tous les fichiers en une commande :\n" +
            (open_data_installed ? open_data
                                 : std::string("  aeroports-cherche importer AIRPORTS.csv COUNTRIES.csv REGIONS.csv")) +
            "\n";
    return text;
}
