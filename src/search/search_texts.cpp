#include "search/search_texts.h"

#include "search/search_screen_support.h"

const char* const SEARCH_ERROR_TITLE = "Erreur";
const char* const SEARCH_COUNTRY_PROMPT = "Entrez le code pays:   ";
const char* const SEARCH_COUNTRY_NOT_FOUND = "Pays non trouve";

// Names go in as C strings, as a line shows them: up to a first NUL.
std::string search_country_line(const std::string& name) { return format_text("Pays: %s", name.c_str()); }

std::string search_state_line(const std::string& name, const char* code) {
    return format_text("Etat: %s (%s)", name.c_str(), code);
}

std::string search_state_total(int count) { return format_text("Total pour l'etat: %d", count); }

std::string search_list_title(const std::string& name) { return format_text("Liste pour %s", name.c_str()); }
