// The command line of aeroports-cherche: the command, its arguments and the
// options, checked before any file is read.
#pragma once

#include <string>
#include <vector>

#include "queries/nearest.h"

enum ChercheCommand {
    CHERCHE_NONE,      // --help or --version only
    CHERCHE_CODE,      // code CODE
    CHERCHE_COUNTRY,   // pays PAYS
    CHERCHE_STATE,     // etat PAYS ETAT
    CHERCHE_POSITION,  // position LATITUDE LONGITUDE
    CHERCHE_LISTING,   // tous
    CHERCHE_NAME,      // nom TEXTE
    CHERCHE_CREATE,    // creer
    CHERCHE_IMPORT,    // importer [--types T,...] [--sans-creer] AIRPORTS COUNTRIES REGIONS
    CHERCHE_IATA,      // iata CODE
    CHERCHE_DISTANCE,  // distance A B
};

constexpr int CHERCHE_NEAREST_DEFAULT = 3;
constexpr int CHERCHE_NEAREST_MAX = 100;

struct ChercheRequest {
    ChercheCommand command;          // what to do
    bool json;                       // --json: one JSON document instead of text
    bool help;                       // --help
    bool version;                    // --version
    int count;                       // -n: nearest airports wanted (position only)
    std::string code;                // code, distance (A): 4 capitals or digits; iata: 3
    std::string second_code;         // distance (B): 4 capitals or digits
    std::string country;             // pays, etat: 2 capitals
    std::string state;               // etat: 2 capitals
    std::string text;                // nom: the text looked for, as typed
    Position position;               // position: seconds of arc, negative S and W
    std::vector<std::string> files;  // importer: the airport, country and region files
    std::vector<std::string> types;  // importer: the airport types kept
    bool no_build;                   // importer --sans-creer: the two lists only
    bool force;                      // importer --force: even when it keeps fewer than half the airports in place
    bool quiet;                      // -q, --quiet (creer, importer): nothing on standard output on success
    bool folder_given;               // -C DIR given
    std::string folder;              // -C: the data folder
};

// Reads args (the arguments after the program's name) into request. False
// with error set to a French message when the line is not a valid use; the
// help and version options succeed whatever else stands on the line.
bool cherche_parse_arguments(const std::vector<std::string>& args, ChercheRequest& request, std::string& error);

// Reads the importer's options (import_options: --types, its value,
// --sans-creer and --force, wherever they stood on the line) and its three files
// (files); defined beside the importer's command.
bool cherche_parse_import(const std::vector<std::string>& files, const std::vector<std::string>& import_options,
                          ChercheRequest& request, std::string& error);

// Reads a latitude and a longitude from text: either degrees, minutes and
// hemisphere ("48 51N 002 21E", "4851N 00221E"; "O" for west) or decimal
// degrees ("48.85 2.35", negative south and west), the two parts apart by
// blanks or a comma. False with error set when the text is neither or the
// position cannot exist (latitude beyond 90, longitude beyond 180, minutes
// from 60 on).
bool cherche_parse_position(const std::string& text, Position& position, std::string& error);

// The position as text in degrees and minutes, as the screens show
// positions: "48 51N 002 21E"; a decimal position to the nearest minute
// (-33.87 151.21 gives "33 52S 151 13E").
std::string cherche_position_text(Position position);
