#include "data/position_field.h"

namespace {

// value (not negative) in decimal, at least width digits (zeros before), at
// out; the end. Digit by digit: the importer writes two fields a station.
char* put_digits(char* out, uint32_t value, int width) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < width) digits[n++] = '0';
    while (n > 0) *out++ = digits[--n];
    return out;
}

// "DD MMh": the degrees on degree_width digits at least, a blank, the
// minutes on two, the side letter; NUL-terminated, its length.
int position_field(int32_t minutes, int degree_width, char side, char (&out)[POSITION_FIELD_SIZE]) {
    const uint32_t whole = minutes < 0 ? 0u - static_cast<uint32_t>(minutes) : static_cast<uint32_t>(minutes);
    char* end = put_digits(out, whole / 60, degree_width);
    *end++ = ' ';
    end = put_digits(end, whole % 60, 2);
    *end++ = side;
    *end = '\0';
    return static_cast<int>(end - out);
}

}  // namespace

int latitude_field(int32_t minutes, bool south, char (&out)[POSITION_FIELD_SIZE]) {
    return position_field(minutes, 2, south ? 'S' : 'N', out);
}

int longitude_field(int32_t minutes, bool west, char (&out)[POSITION_FIELD_SIZE]) {
    return position_field(minutes, 3, west ? 'W' : 'E', out);
}
