// The password setting: the file "aeroports.conf" holds one line, "scrambled_password=" followed by a salted slow hash
// (libsodium's crypto_pwhash_str, Argon2id) of the 8 bytes that
// scramble_password gives for the password. Neither the password nor its
// scrambled bytes are ever stored; callers wipe their copies after use.
//
// Where it is: the setting used is the first of "aeroports.conf" in the data
// folder (the current folder once the program has entered it) when that file
// is the user's own, and the user's own setting,
// "$XDG_CONFIG_HOME/aeroports/aeroports.conf" ("~/.config/aeroports/..." by
// default; folder 0700, file 0600). Another user's "aeroports.conf" in the
// data folder is passed over: the password guards one user's screens, the
// folder's mode guards the data. A new setting goes to the data folder when
// that folder is the user's own and writable, else to the user's setting.
//
// Shared by the program (first start and the password check) and by the tool
// aeroports-motdepasse, which sets the password.
#pragma once

#include <string>

constexpr const char PASSWORD_SETTING_FILE[] = "aeroports.conf";
constexpr const char PASSWORD_SETTING_KEY[] = "scrambled_password=";
constexpr int PASSWORD_LENGTH = 8;        // characters of a password
constexpr int PASSWORD_HASH_BYTES = 128;  // room for a hash text and its NUL

struct PasswordSetting {
    char hash[PASSWORD_HASH_BYTES];  // crypto_pwhash_str text, NUL-terminated
};

// What password_setting_read found.
enum PasswordSettingStatus {
    SETTING_OK = 0,          // the setting was read
    SETTING_MISSING = 1,     // the file does not exist
    SETTING_UNREADABLE = 2,  // the file exists but cannot be read
    SETTING_MALFORMED = 3,   // the file was read but does not hold a valid setting
    SETTING_UNSAFE = 4,      // the group or the others may change it, or it has another name
};

// Initialises libsodium (idempotent). 1 when ready, 0 when it cannot be used.
int password_crypto_ready();
// 1 when text[0..n-1] is exactly 8 letters (A-Z, a-z) or digits.
int password_text_valid(const char* text, int n);
// Builds the setting for an 8-character password: the hash of its scrambled
// bytes, checked once before it is returned. 1 on success, 0 when the text is
// not a valid password or hashing failed (out of memory).
int password_setting_make(const char* password, PasswordSetting* out);
// 1 when the n typed characters are the password the setting holds. Any n
// other than 8 is a wrong entry and is not hashed.
int password_setting_matches(const PasswordSetting& setting, const char* typed, int n);
// Reads the setting from the file at path. On SETTING_UNREADABLE and
// SETTING_MALFORMED, problem (when not null) says what is wrong, in French.
// A symbolic link, a special file and a file of another user are refused
// as unreadable. A file that the group or the others may write, or that has
// more than one link, is SETTING_UNSAFE: problem holds what exposes it, a
// newline, then the command that mends it.
int password_setting_read(const char* path, PasswordSetting* out, std::string* problem);
// What exposes a setting file of this mode and link count to other users,
// in French ("ses droits 0664 le laissent modifiable par le groupe"), with
// the command that mends it in mend; "" when only its owner can change it
// (no write bit for the group or the others, one link).
std::string password_setting_exposure(unsigned mode, unsigned long links, const char* path, std::string* mend);
// Writes the setting to the file at path atomically: a temporary file in the
// same directory with mode 0600, written and synced, renamed over path, then
// the directory synced. 1 on success; 0 with problem set (the old file, if
// any, is left as it was). A symbolic link or another user's file at path is
// refused.
int password_setting_write(const char* path, const PasswordSetting& setting, std::string* problem);

// The two places of a setting.
enum PasswordPlaceKind {
    PLACE_DATA_FOLDER = 0,  // "aeroports.conf" in the data folder
    PLACE_USER = 1,         // the user's own setting
};

struct PasswordPlace {
    PasswordPlaceKind kind;  // which of the two
    std::string path;        // the file: "aeroports.conf", or the user's setting's absolute path ("" if unknown)
};

// The user's own setting: $XDG_CONFIG_HOME/aeroports/aeroports.conf when the
// variable holds an absolute path, else ~/.config/aeroports/aeroports.conf
// ($HOME, else the home folder of the user's account). "" when no home
// folder is known.
std::string password_user_setting_path();
// The place of kind.
PasswordPlace password_place(PasswordPlaceKind kind);
// The setting to read: the data folder's when a file of the user's own
// stands there (whatever it holds: it is then checked as ever), else the
// user's. *passed_over (when not null) tells whether another user's file
// stands in the data folder.
PasswordPlace password_setting_locate(bool* passed_over);
// Where a new setting goes when neither place holds one: the data folder
// when the user owns it, may write it and no other user's "aeroports.conf"
// stands there; else the user's setting.
PasswordPlace password_new_setting_place();
// Reads the setting at place as password_setting_read does; for the user's
// setting its folder is checked first as the file is (the user's own, that
// the group and the others may not write: else SETTING_UNREADABLE or
// SETTING_UNSAFE with the mend), and a missing folder is SETTING_MISSING.
int password_setting_load(const PasswordPlace& place, PasswordSetting* out, std::string* problem);
// Writes the setting at place as password_setting_write does; for the user's
// setting its folder (and the configuration folder above it, when missing)
// is made first, mode 0700.
int password_setting_store(const PasswordPlace& place, const PasswordSetting& setting, std::string* problem);
