// The command line of aeroports-cherche: options anywhere on the line, then
// one command and its arguments.
#include "cherche/cherche_args.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/position_field.h"
#include "text/ascii.h"

namespace {

// An empty word is refused outright, so callers may convert what passes with atoi or atol without
// getting a number out of nothing. Signs and blanks fail as well. Length is not limited here: each
// caller bounds it before converting.
bool all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}


// ASCII letters only, whatever the locale: the bytes of an accented letter fail, so a word that
// passes holds one byte per character and its size is its length.
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A code of exactly length characters, each a letter (or a digit when
// digits is set), returned in capitals.
bool code_argument(const std::string& text, size_t length, bool digits, std::string& out) {
    // The size is tested first and out is assigned last, so a refused code leaves out as it was.
    // With length 4 and digits set, "lfpg" gives "LFPG"; without digits, "F1" is refused as a
    // country.
    if (text.size() != length) return false;
    for (char c : text)
        if (!letter(c) && !(digits && c >= '0' && c <= '9')) return false;
    out = ascii_upper_text(text);
    return true;
}

// A word of the command line that begins with '-' but is a negative number
// ("-33.9"), hence an argument, not an option.
bool negative_number(const std::string& word) {
    // A dash followed by a digit, a point or a comma makes a number, so no option may ever begin
    // that way. A lone "-" is too short to count here; cherche_parse_arguments takes it as a plain
    // word by its own test.
    return word.size() >= 2 && word[0] == '-' &&
           ((word[1] >= '0' && word[1] <= '9') || word[1] == '.' || word[1] == ',');
}

// Three digits at most keeps atoi far from overflow and still lets CHERCHE_NEAREST_MAX through;
// leading zeros pass, "007" giving 7. Note that count is already overwritten when the range test
// fails ("0" or "101"), so a caller must drop the request on false.
bool parse_count(const std::string& text, int& count) {
    if (!all_digits(text) || text.size() > 3) return false;
    count = std::atoi(text.c_str());
    return count >= 1 && count <= CHERCHE_NEAREST_MAX;
}

// One row ties the word typed to its command and to the argument count, which serves both for the
// check and for the wording of the error. A new command needs a row here and, if it takes
// arguments, a case in the switch of cherche_parse_arguments.
struct CommandName {
    const char* word;
    ChercheCommand command;
    size_t arguments;  // how many the command takes (position: at least one)
};

// clang-format off
const CommandName COMMANDS[] = {
    {"code", CHERCHE_CODE, 1},         {"pays", CHERCHE_COUNTRY, 1}, {"etat", CHERCHE_STATE, 2},
    {"position", CHERCHE_POSITION, 2}, {"tous", CHERCHE_LISTING, 0}, {"nom", CHERCHE_NAME, 1},
    {"creer", CHERCHE_CREATE, 0},      {"importer", CHERCHE_IMPORT, 3}, {"iata", CHERCHE_IATA, 1},
    {"distance", CHERCHE_DISTANCE, 2},
};
// clang-format on

// --- Positions -------------------------------------------------------------

std::vector<std::string> blank_separated(const std::string& text) {
    // Runs of blanks and blanks at either end give no empty words: "  48   51N " yields "48" and
    // "51N". Only the space and the tab separate.
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // The last word has no blank after it to push it from the loop.
    if (!word.empty()) words.push_back(word);
    return words;
}

// One coordinate read from words[at...]: degrees, minutes, letter in one,
// two or three words, or decimal degrees in one. at moves past what was read.
struct Coordinate {
    // Tells which of the fields below hold the value; read_coordinate leaves the fields of the
    // other form at their initial values or without meaning.
    bool sexagesimal;  // degrees and minutes, else decimal
    long degrees;      // sexagesimal: the degrees
    long minutes;      // sexagesimal: the minutes
    char hemisphere;   // sexagesimal: the letter in capitals
    double decimal;    // decimal degrees, negative south and west
};

// Checks the word by hand before strtod, which alone would also take exponents, "inf", or a number
// followed by other text. Accepted are one optional sign, digits and at most one decimal mark, so
// "2,35" and "+2.35" both give 2.35.
bool decimal_word(const std::string& word, double& value) {
    size_t i = 0;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) ++i;
    size_t digits = 0, marks = 0;
    // Keeps the sign, if there is one; the digits are then appended with any comma turned into a
    // point.
    std::string normal = word.substr(0, i);
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            normal += c;
        } else if ((c == '.' || c == ',') && marks == 0) {  // a decimal comma is taken too
            ++marks;
            normal += '.';
        } else {
            return false;
        }
    }
    // Refuses a word without a digit, such as "-" or ".", and bounds the length; the digits on
    // both sides of the mark count together.
    if (digits == 0 || digits > 12) return false;
    value = std::strtod(normal.c_str(), nullptr);
    return std::isfinite(value);
}

// Tries the forms from the most specific to the least, since the degrees of "48 51N" are also a
// valid decimal word. at moves only on success, by the number of words used, so that a second call
// reads the longitude where the latitude ended.
bool read_coordinate(const std::vector<std::string>& words, size_t& at, Coordinate& out) {
    if (at >= words.size()) return false;
    const std::string& first = words[at];
    // Words past the end are read as empty, which the size tests below refuse before any character
    // is indexed.
    const std::string next = at + 1 < words.size() ? words[at + 1] : "";
    const std::string third = at + 2 < words.size() ? words[at + 2] : "";
    out = Coordinate{true, 0, 0, ' ', 0.0};
    // "4851N", "00221E": the two digits before the letter are the minutes.
    if (first.size() >= 4 && first.size() <= 6 && letter(first.back()) &&
        all_digits(first.substr(0, first.size() - 1))) {
        // Three to five digits remain, so the degrees have one to three: "4851" splits into 48 and
        // 51, "00221" into 002 and 21.
        const std::string digits = first.substr(0, first.size() - 1);
        out.degrees = std::atol(digits.substr(0, digits.size() - 2).c_str());
        out.minutes = std::atol(digits.substr(digits.size() - 2).c_str());
        out.hemisphere = ascii_upper(first.back());
        at += 1;
        return true;
    }
    // Minutes take exactly two digits here. "48 5N" therefore matches neither form, 48 is read as
    // decimal degrees, and the position fails on "5N" as its longitude.
    if (all_digits(first) && first.size() <= 3) {
        // "48 51N"
        if (next.size() == 3 && all_digits(next.substr(0, 2)) && letter(next[2])) {
            out.degrees = std::atol(first.c_str());
            out.minutes = std::atol(next.substr(0, 2).c_str());
            out.hemisphere = ascii_upper(next[2]);
            at += 2;
            return true;
        }
        // "48 51 N"
        if (next.size() == 2 && all_digits(next) && third.size() == 1 && letter(third[0])) {
            out.degrees = std::atol(first.c_str());
            out.minutes = std::atol(next.c_str());
            out.hemisphere = ascii_upper(third[0]);
            at += 3;
            return true;
        }
    }
    // Reached by whole degrees too: in "48 2" no letter follows, so 48 and 2 are each read as
    // decimal degrees.
    if (decimal_word(first, out.decimal)) {
        out.sexagesimal = false;
        at += 1;
        return true;
    }
    return false;
}

// Seconds of arc of a coordinate; false with error when it cannot exist.
bool coordinate_seconds(const Coordinate& c, bool latitude, int32_t& seconds, std::string& error) {
    const long limit = latitude ? 90 : 180;
    const char* what = latitude ? "la latitude" : "la longitude";
    if (c.sexagesimal) {
        const char positive = latitude ? 'N' : 'E';
        const char negative = latitude ? 'S' : 'W';
        // The French O is accepted for west in a longitude only; a latitude ending in O falls to
        // the error below.
        const char hemisphere = !latitude && c.hemisphere == 'O' ? 'W' : c.hemisphere;  // Ouest
        if (hemisphere != positive && hemisphere != negative) {
            error = std::string(what) + (latitude ? " se termine par N ou S" : " se termine par E, W ou O");
            return false;
        }
        if (c.minutes >= 60) {
            error = std::string("les minutes de ") + what + " vont de 00 a 59";
            return false;
        }
        // The limit itself is allowed with no minutes: 90 00N passes, 90 01N does not.
        if (c.degrees > limit || (c.degrees == limit && c.minutes > 0)) {
            error = std::string(what) + " ne depasse pas " + std::to_string(limit) + " degres";
            return false;
        }
        // "48 51N" gives (48 * 60 + 51) * 60 = 175860 seconds. The checks above hold the result to
        // 648000 at most (180 degrees), well within an int32_t.
        const int32_t value = static_cast<int32_t>((c.degrees * 60 + c.minutes) * 60);
        seconds = hemisphere == negative ? -value : value;
        return true;
    }
    if (std::fabs(c.decimal) > static_cast<double>(limit)) {
        error = std::string(what) + " va de -" + std::to_string(limit) + " a " + std::to_string(limit) + " degres";
        return false;
    }
    // Rounded to the nearest second rather than cut, since a decimal fraction is seldom exact in
    // binary: 48.85 gives 175860, the same as "48 51N".
    seconds = static_cast<int32_t>(std::lround(c.decimal * 3600.0));
    return true;
}

}  // namespace

// Each coordinate is read in its own form, so "48.85 002 21E" is valid. The latitude always comes
// first. On false, position may already hold a new latitude when only the longitude was out of
// range.
bool cherche_parse_position(const std::string& text, Position& position, std::string& error) {
    const std::vector<std::string> words = blank_separated(text);
    size_t at = 0;
    Coordinate latitude, longitude;
    // The reads run in this order because they share at, and || stops at the first failure. The
    // last test refuses words left over, as in "48.85 2.35 7".
    if (!read_coordinate(words, at, latitude) || !read_coordinate(words, at, longitude) || at != words.size()) {
        error = "position illisible : \"" + text +
                "\" (attendu par exemple \"48 51N\" \"002 21E\", ou 48.85 2.35 en degres decimaux)";
        return false;
    }
    return coordinate_seconds(latitude, true, position.latitude, error) &&
           coordinate_seconds(longitude, false, position.longitude, error);
}

std::string cherche_position_text(Position position) {
    // To the nearest minute, as the screens show positions; a minute that
    // rounds to zero takes no hemisphere of its own (N, E).
    auto minutes = [](int32_t seconds) { return (std::abs(seconds) + 30) / 60; };
    // -33.87 is stored as -121932 seconds: (121932 + 30) / 60 gives 2032 minutes, that is 33
    // degrees 52. The sign is dropped here and passed apart below.
    const int32_t lat = minutes(position.latitude), lon = minutes(position.longitude);
    char latitude[POSITION_FIELD_SIZE], longitude[POSITION_FIELD_SIZE];
    latitude_field(lat, position.latitude < 0 && lat > 0, latitude);
    longitude_field(lon, position.longitude < 0 && lon > 0, longitude);
    return std::string(latitude) + " " + longitude;
}

// Works in two passes: the loop sorts the words from the options, wherever they stand, then the
// command found is checked against the options given and its arguments. Options that belong to one
// command can only be judged after the loop, since they may precede the command. On false the
// request is partly filled and must not be used.
bool cherche_parse_arguments(const std::vector<std::string>& args, ChercheRequest& request, std::string& error) {
    request = ChercheRequest{};
    request.command = CHERCHE_NONE;
    request.count = CHERCHE_NEAREST_DEFAULT;
    bool count_given = false;
    bool options_done = false;
    std::vector<std::string> words;           // the command and its arguments
    std::vector<std::string> import_options;  // the importer's, wherever they stand
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" everything is a word, even what begins with a dash. The empty test must
        // precede arg[0] and keeps an empty argument in the count, so that nom "" is reported as
        // an empty text and not as a missing argument.
        if (options_done || arg.empty() || arg[0] != '-' || arg == "-" || negative_number(arg)) {
            words.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--json") {
            request.json = true;
        } else if (arg == "-C") {
            if (i + 1 >= args.size()) {
                error = "l'option -C attend un dossier";
                return false;
            }
            request.folder = args[++i];
            request.folder_given = true;
        } else if (arg.rfind("-C", 0) == 0) {
            // The folder joined to the option, as in -Cdata. The exact "-C" has to be tested
            // before this prefix.
            request.folder = arg.substr(2);
            request.folder_given = true;
        } else if (arg == "-q" || arg == "--quiet") {
            request.quiet = true;
        } else if (arg == "--sans-creer" || arg == "--force" || arg == "--types" || arg.rfind("--types=", 0) == 0) {
            import_options.push_back(arg);
            // The value is taken at once, so that it is not sorted as a word or an option, and
            // stored right behind its --types, where cherche_parse_import expects it. If nothing
            // follows, that function finds the lone --types and reports it.
            if (arg == "--types" && i + 1 < args.size()) import_options.push_back(args[++i]);
        } else if (arg == "-h" || arg == "--help") {
            request.help = true;
        } else if (arg == "-V" || arg == "--version") {
            request.version = true;
        } else if (arg == "-n" || arg.rfind("-n", 0) == 0 || arg == "--nombre" || arg.rfind("--nombre=", 0) == 0) {
            std::string value;
            if (arg == "-n" || arg == "--nombre") {
                if (i + 1 >= args.size()) {
                    error = "l'option " + arg + " attend un nombre de 1 a 100";
                    return false;
                }
                value = args[++i];
            } else {
                // The second character tells the short form from the long one: "-n5" drops two
                // characters, "--nombre=5" drops the nine of "--nombre=".
                value = arg.substr(arg[1] == 'n' ? 2 : std::strlen("--nombre="));
            }
            if (!parse_count(value, request.count)) {
                error = "le nombre d'aeroports (-n) va de 1 a 100, pas \"" + value + "\"";
                return false;
            }
            count_given = true;
        } else {
            error = "option inconnue : " + arg;
            return false;
        }
    }
    // Returns before a command is required; the command stays CHERCHE_NONE.
    if (request.help || request.version) return true;
    if (words.empty()) {
        error = "commande manquante";
        return false;
    }
    const CommandName* command = nullptr;
    for (const CommandName& c : COMMANDS)
        if (words[0] == c.word) command = &c;
    if (!command) {
        error = "commande inconnue : " + words[0];
        return false;
    }
    request.command = command->command;
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // Tested on the flag and not on the value, so that -n 3, equal to the default, is refused for
    // other commands too.
    if (count_given && request.command != CHERCHE_POSITION) {
        error = "l'option -n ne vaut que pour la commande position";
        return false;
    }
    if (request.quiet && request.command != CHERCHE_CREATE && request.command != CHERCHE_IMPORT) {
        error = "l'option -q ne vaut que pour les commandes creer et importer";
        return false;
    }
    if (!import_options.empty() && request.command != CHERCHE_IMPORT) {
        // The first entry is always an option and never a value, since a value is stored only
        // after its --types.
        error = "l'option " + import_options[0] + " ne vaut que pour la commande importer";
        return false;
    }
    // The importer leaves here, before the general count check, because its own parser reads the
    // options and names the three files expected.
    if (request.command == CHERCHE_IMPORT) return cherche_parse_import(rest, import_options, request, error);
    // A position may come as one quoted argument or as up to six bare words, so only its absence
    // is an error here; cherche_parse_position judges the rest.
    const bool count_ok = request.command == CHERCHE_POSITION ? rest.size() >= 1 : rest.size() == command->arguments;
    if (!count_ok) {
        error = std::string("la commande ") + command->word +
                (command->arguments == 0   ? std::string(" n'attend aucun argument")
                 : command->arguments == 1 ? std::string(" attend un argument")
                                           : std::string(" attend deux arguments"));
        return false;
    }
    switch (request.command) {
        case CHERCHE_CODE:
            if (!code_argument(rest[0], 4, true, request.code)) {
                error = "le code OACI compte 4 lettres ou chiffres : \"" + rest[0] + "\"";
                return false;
            }
            break;
        case CHERCHE_IATA:
            if (!code_argument(rest[0], 3, true, request.code)) {
                error = "le code IATA compte 3 lettres ou chiffres : \"" + rest[0] + "\"";
                return false;
            }
            break;
        case CHERCHE_DISTANCE:
            for (size_t i = 0; i < 2; ++i)
                if (!code_argument(rest[i], 4, true, i == 0 ? request.code : request.second_code)) {
                    error = "le code OACI compte 4 lettres ou chiffres : \"" + rest[i] + "\"";
                    return false;
                }
            break;
        case CHERCHE_COUNTRY:
        case CHERCHE_STATE:
            if (!code_argument(rest[0], 2, false, request.country)) {
                error = "le code pays compte 2 lettres : \"" + rest[0] + "\"";
                return false;
            }
            if (request.command == CHERCHE_STATE && !code_argument(rest[1], 2, false, request.state)) {
                error = "le code etat compte 2 lettres : \"" + rest[1] + "\"";
                return false;
            }
            break;
        case CHERCHE_POSITION: {
            std::string joined;
            // Joining with blanks makes the shell's quoting irrelevant: "48 51N" "002 21E" and the
            // same four words unquoted give one text.
            for (const std::string& word : rest) joined += (joined.empty() ? "" : " ") + word;
            if (!cherche_parse_position(joined, request.position, error)) return false;
            break;
        }
        case CHERCHE_NAME:
            request.text = rest[0];
            // Blanks are only looked for here: the text keeps those typed around or within it.
            if (blank_separated(request.text).empty()) {
                error = "le texte a chercher est vide";
                return false;
            }
            break;
        default: break;
    }
    return true;
}
