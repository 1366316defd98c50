#include "data/position_field.h"

#include <cstdio>
#include <cstdlib>

void latitude_field(int32_t minutes, bool south, char (&out)[POSITION_FIELD_SIZE]) {
    const int32_t m = std::abs(minutes);
    std::snprintf(out, sizeof out, "%02d %02d%c", m / 60, m % 60, south ? 'S' : 'N');
}

void longitude_field(int32_t minutes, bool west, char (&out)[POSITION_FIELD_SIZE]) {
    const int32_t m = std::abs(minutes);
    std::snprintf(out, sizeof out, "%03d %02d%c", m / 60, m % 60, west ? 'W' : 'E');
}
