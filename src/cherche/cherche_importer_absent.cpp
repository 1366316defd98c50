// The importer's functions as aeroports-cherche has them, without the
// importer's part: the command lines that reach them are handed over to the
// importer's program first (cherche_importer.h), so each of them but the
// ASCII fold of a name only says that the part is missing and ends the
// process, as an installation without that program would.
#include <cstdio>
#include <cstdlib>

#include "cherche/cherche.h"
#include "cherche/cherche_importer.h"
#include "importer/importer.h"
#include "importer/name_cleaning.h"

namespace {

[[noreturn]] void part_missing() {
    std::fflush(stdout);
    std::fprintf(stderr, "aeroports-cherche : cette commande demande le programme %s\n", CHERCHE_IMPORTER_PROGRAM);
    std::exit(CHERCHE_NOT_WRITTEN);
}

}  // namespace

bool import_parse_types(const std::string&, std::vector<std::string>&, std::string&) { part_missing(); }

bool import_read(const ImportSources&, const std::vector<std::string>&, ImportedLists&, CsvError&) { part_missing(); }

int import_write_lists(const ImportedLists&, CreationRun*) { part_missing(); }

std::string csv_error_text(const CsvError&) { part_missing(); }

std::string clean_name(std::string_view utf8) {
    for (unsigned char c : utf8)
        if (c >= 0x80) part_missing();
    return clean_ascii_name(utf8);
}
