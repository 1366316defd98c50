// The position fields of the station and airport lines, written and read
// here only: the latitude as "41 07N" (degrees on two digits, a blank, the
// minutes on two, then N or S) and the longitude as "008 43E" (degrees on
// three digits, then as the latitude, E or W). The minutes are whole: a
// position is kept to the minute of arc.
#pragma once

#include <cstdint>

// Room for a field and its NUL, with margin for a damaged value's digits.
constexpr int POSITION_FIELD_SIZE = 16;

// The latitude field of minutes of arc (their absolute value) on the side
// that south tells, NUL-terminated; its length. The side is given apart, so
// that a value rounded to zero minutes keeps the side of the value it came
// from.
int latitude_field(int32_t minutes, bool south, char (&out)[POSITION_FIELD_SIZE]);
// The longitude field, the same way, west or east.
int longitude_field(int32_t minutes, bool west, char (&out)[POSITION_FIELD_SIZE]);

// A number read as atoi reads it: leading blanks, an optional sign, digits
// up to the first other character (nine at most, so the value cannot
// overflow).
inline int32_t position_number(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    int sign = 1;
    if (*text == '+' || *text == '-') sign = *text++ == '-' ? -1 : 1;
    int32_t value = 0;
    for (int digits = 0; *text >= '0' && *text <= '9' && digits < 9; ++text, ++digits)
        value = value * 10 + (*text - '0');
    return sign * value;
}

// The seconds of arc of one part of a position: its degrees and its
// minutes, each read as atoi reads it (leading blanks, a sign, the digits up
// to the first other byte), negated when hemisphere is negative ('S' or
// 'W'); any other letter counts as north or east. A damaged line's seven
// digits of degrees pass 32 bits once in seconds: they are worked out in 64
// and kept modulo 2^32. Inline, as the nearest-airport scan reads two parts
// a line.
inline int32_t position_part_seconds(const char* degrees, const char* minutes, char hemisphere, char negative) {
    const int64_t value = (int64_t{position_number(degrees)} * 60 + position_number(minutes)) * 60;
    return static_cast<int32_t>(static_cast<uint32_t>(hemisphere == negative ? -value : value));
}
