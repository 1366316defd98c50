#include "data/creation.h"

// Placeholders until the creation runs land.
void run_airport_creation() {}
void run_state_creation() {}
void run_country_creation() {}
