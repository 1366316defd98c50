// The password screen that guards the start, and the first start that sets
// the password when there is no setting yet.
#pragma once

#include "password/password_setting.h"

// Results of the password screens.
constexpr int PASSWORD_ACCEPTED = 1;  // the password was accepted (or, at first start, stored)
constexpr int PASSWORD_LEFT = 2;      // the user left with F12 or Ctrl+E

// Start-up's first step: reads the setting where password_setting_locate
// finds it (see password_setting.h); when there is none, runs the first start,
// which lets the user in once the new password is stored; otherwise asks for
// the password until it is right. Returns PASSWORD_ACCEPTED or
// PASSWORD_LEFT (colours then COLORS_PLAIN). A setting that exists but cannot be
// read or is malformed ends the process with status 1 and a message on
// standard error once the terminal is restored; the file is left untouched.
int password_screen();

// The password window itself: attempts, with "MOT DE PASSE INCORRECT" after a
// wrong one and no limit, until the entry matches the setting or the user
// leaves. On success the window stays on the screen.
int password_prompt(const PasswordSetting& setting);

// First start: asks in the password window for a new password, then for it
// again, refusing (with a line saying why) anything but 8 letters or digits
// and a confirmation that differs; stores it at place, then shows
// "Mot de passe enregistre" and where in the window for a moment. Returns
// PASSWORD_ACCEPTED with *out set, or PASSWORD_LEFT with nothing stored.
// When the setting cannot be hashed or written the process ends with status 1
// and a message.
int password_first_start(const PasswordPlace& place, PasswordSetting* out);
