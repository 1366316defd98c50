// The glyphs of the console's character bytes (code page 437) on a terminal.
#pragma once

// The Unicode character that code page 437 draws for byte b. The control
// range 1..31 and 127 give their glyphs (smileys, arrows, house); byte 0
// gives a blank.
char32_t cp437_unicode(unsigned char b);

// A printable ASCII byte that reads like the glyph of b, for terminals that
// cannot show Unicode: letters without their accents, '|', '-', '=' and '+'
// for frame lines and corners, 'o' for the degree sign.
char cp437_ascii(unsigned char b);
