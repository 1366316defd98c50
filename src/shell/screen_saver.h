#pragma once

// Covers the screen with random colours and the splash text until a key is
// pressed, then puts the screen and cursor back exactly and swallows the key.
void screen_saver();
