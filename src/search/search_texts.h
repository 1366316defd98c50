// The texts that more than one search screen writes, each spelled here once.
#pragma once

#include <string>

// The title of every error window of the screens.
extern const char* const SEARCH_ERROR_TITLE;  // "Erreur"
// The country code prompt of the country and state searches.
extern const char* const SEARCH_COUNTRY_PROMPT;  // "Entrez le code pays:   "
// The refusal of a country code that the country list lacks.
extern const char* const SEARCH_COUNTRY_NOT_FOUND;  // "Pays non trouve"

// "Pays: " and the country's name as shown.
std::string search_country_line(const std::string& name);
// "Etat: " and the state's name, then its code in brackets.
std::string search_state_line(const std::string& name, const char* code);
// The line under a state's airports: "Total pour l'etat: " and their count.
std::string search_state_total(int count);
// The title of a country's or a state's list: "Liste pour " and its name.
std::string search_list_title(const std::string& name);
