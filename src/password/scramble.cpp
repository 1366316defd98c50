// The password scrambling step (see scramble.h).
#include "password/scramble.h"

// Fills out in two passes: the first half byte by byte, the second by pairing characters from its
// opposite ends.
void scramble_password(const char* text, int n, unsigned char* out) {
    const int h = n / 2;
    for (int j = 0; j < h; ++j) {
        const unsigned t = static_cast<unsigned char>(text[j]);
        out[j] = static_cast<unsigned char>((t * 16 + t / 16) % 256);
    }
    for (int j = h; j < n; ++j) {
        // With n = 8, m runs from 7 down to 4 as j goes from 4 to 7.
        const int m = n - 1 - (j - h);
        const unsigned tm = static_cast<unsigned char>(text[m]);
        const unsigned tj = static_cast<unsigned char>(text[j]);
        out[j] = static_cast<unsigned char>((tm % 16) * 16 + tj / 16);
    }
}
