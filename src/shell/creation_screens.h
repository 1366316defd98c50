// The three creation runs of the creation menu. Each shows a "Traitement"
// window in slot 1 while it works, then a "Resultat" window with its counts
// or its error. The work itself is data/creation_work.h's.
#pragma once

void run_airport_creation();
void run_state_creation();
void run_country_creation();
