// The fixed scrambling step applied to a password before it is checked.
#pragma once

// Turns the n characters text[0..n-1] into n bytes out[0..n-1], with h = n / 2:
// out[j] for j < h is text[j] with its two 4-bit halves swapped; out[j] for
// j >= h takes its high half from the low half of text[n - 1 - (j - h)] and its
// low half from the high half of text[j]. No output byte is 0 for letters and
// digits. out must hold n bytes and must not overlap text.
void scramble_password(const char* text, int n, unsigned char* out);
