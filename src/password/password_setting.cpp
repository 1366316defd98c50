// The password setting file and its hash (see password_setting.h).
#include "password/password_setting.h"

#include "files/file_io.h"
#include "password/scramble.h"

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

static_assert(PASSWORD_HASH_BYTES >= crypto_pwhash_STRBYTES, "room for a hash text");

namespace {

// A setting file is one short line; anything much longer is not one.
constexpr size_t SETTING_FILE_MAX = 1024;

bool is_letter_or_digit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Checks the hash against the scrambled form of the 8 characters, wiping the
// scrambled bytes before returning.
bool verify(const char* hash, const char* password) {
    unsigned char scrambled[PASSWORD_LENGTH];
    scramble_password(password, PASSWORD_LENGTH, scrambled);
    const int rc = crypto_pwhash_str_verify(hash, reinterpret_cast<const char*>(scrambled), PASSWORD_LENGTH);
    sodium_memzero(scrambled, sizeof scrambled);
    return rc == 0;
}

std::string error_text(int err) { return std::strerror(err); }

void set_problem(std::string* problem, const std::string& text) {
    if (problem) *problem = text;
}

// Writes the new file from its start, through the fault-injecting layer.
bool write_all(int fd, const char* data, size_t size) {
    off_t at = 0;
    while (size > 0) {
        const ssize_t n = file_io_pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += n;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

int password_crypto_ready() { return sodium_init() >= 0 ? 1 : 0; }

int password_text_valid(const char* text, int n) {
    if (!text || n != PASSWORD_LENGTH) return 0;
    for (int i = 0; i < n; ++i)
        if (!is_letter_or_digit(static_cast<unsigned char>(text[i]))) return 0;
    return 1;
}

int password_setting_make(const char* password, PasswordSetting* out) {
    if (!out || !password_text_valid(password, PASSWORD_LENGTH) || !password_crypto_ready()) return 0;
    unsigned char scrambled[PASSWORD_LENGTH];
    scramble_password(password, PASSWORD_LENGTH, scrambled);
    char hash[crypto_pwhash_STRBYTES];
    const int rc = crypto_pwhash_str(hash, reinterpret_cast<const char*>(scrambled), PASSWORD_LENGTH,
                                     crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    sodium_memzero(scrambled, sizeof scrambled);
    if (rc != 0 || !verify(hash, password)) return 0;
    std::memset(out->hash, 0, sizeof out->hash);
    std::memcpy(out->hash, hash, std::strlen(hash));
    return 1;
}

int password_setting_matches(const PasswordSetting& setting, const char* typed, int n) {
    if (n != PASSWORD_LENGTH || !typed || !password_crypto_ready()) return 0;
    if (std::memchr(setting.hash, 0, sizeof setting.hash) == nullptr) return 0;
    return verify(setting.hash, typed) ? 1 : 0;
}

std::string password_setting_exposure(unsigned mode, unsigned long links, const char* path, std::string* mend) {
    const std::string name = path ? path : PASSWORD_SETTING_FILE;
    if (mode & (S_IWGRP | S_IWOTH)) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", mode & 07777);
        if (mend) *mend = "chmod 600 " + name;
        return std::string("ses droits ") + octal + " le laissent modifiable par " +
               ((mode & S_IWGRP) && (mode & S_IWOTH) ? "le groupe et les autres"
                : (mode & S_IWGRP)                   ? "le groupe"
                                                     : "les autres");
    }
    if (links > 1) {
        if (mend) *mend = std::string("aeroports-motdepasse (il ecrit un fichier neuf)");
        return "il a " + std::to_string(links) + " liens : un autre nom du meme fichier permet de le modifier";
    }
    if (mend) mend->clear();
    return "";
}

int password_setting_read(const char* path, PasswordSetting* out, std::string* problem) {
    // O_NONBLOCK: a pipe or a device by that name is refused below instead of
    // holding the start up; a regular file reads the same either way.
    // O_NOFOLLOW: a link planted under the setting's name is never followed
    // to a hash of someone else's choosing.
    const int fd = file_io_open_read(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT) return SETTING_MISSING;
        if (err == ELOOP) {
            set_problem(problem, "c'est un lien symbolique, refuse");
            return SETTING_UNREADABLE;
        }
        set_problem(problem, "ouverture impossible (" + error_text(err) + ")");
        return SETTING_UNREADABLE;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        close(fd);
        set_problem(problem, "lecture impossible (" + error_text(err) + ")");
        return SETTING_UNREADABLE;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        set_problem(problem,
                    S_ISDIR(st.st_mode) ? "c'est un dossier, pas un fichier" : "ce n'est pas un fichier ordinaire");
        return SETTING_UNREADABLE;
    }
    // Another user's file could hold any hash: only the user's own is taken.
    if (st.st_uid != geteuid()) {
        close(fd);
        set_problem(problem, "il appartient a un autre utilisateur, refuse");
        return SETTING_UNREADABLE;
    }
    // As OpenSSH does for its keys: a setting that the group or the others
    // may change, or that another name of the file reaches, could hold the
    // hash of a co-user's password.
    std::string mend;
    const std::string exposure = password_setting_exposure(st.st_mode, st.st_nlink, path, &mend);
    if (!exposure.empty()) {
        close(fd);
        set_problem(problem, exposure + "\n" + mend);
        return SETTING_UNSAFE;
    }
    char data[SETTING_FILE_MAX + 1];
    size_t size = 0;
    for (;;) {
        const ssize_t n = file_io_read(fd, data + size, sizeof data - size);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            close(fd);
            set_problem(problem, "lecture impossible (" + error_text(err) + ")");
            return SETTING_UNREADABLE;
        }
        if (n == 0) break;
        size += static_cast<size_t>(n);
        if (size == sizeof data) break;
    }
    close(fd);
    if (size > SETTING_FILE_MAX) {
        set_problem(problem, "fichier trop long pour une seule ligne de reglage");
        return SETTING_MALFORMED;
    }
    // One line, ended by "\n", "\r\n" or the end of the file.
    size_t end = size;
    if (end > 0 && data[end - 1] == '\n') --end;
    if (end > 0 && data[end - 1] == '\r') --end;
    const size_t key_len = std::strlen(PASSWORD_SETTING_KEY);
    if (end < key_len || std::memcmp(data, PASSWORD_SETTING_KEY, key_len) != 0) {
        set_problem(problem, std::string("la ligne ne commence pas par \"") + PASSWORD_SETTING_KEY + "\"");
        return SETTING_MALFORMED;
    }
    const size_t hash_len = end - key_len;
    if (hash_len == 0) {
        set_problem(problem, "aucune empreinte apres \"scrambled_password=\"");
        return SETTING_MALFORMED;
    }
    for (size_t i = key_len; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (c == '\n' || c == '\r') {
            set_problem(problem, "le fichier doit tenir sur une seule ligne");
            return SETTING_MALFORMED;
        }
        if (c < 33 || c > 126) {
            set_problem(problem, "caractere inattendu dans l'empreinte");
            return SETTING_MALFORMED;
        }
    }
    if (hash_len >= crypto_pwhash_STRBYTES) {
        set_problem(problem, "empreinte trop longue");
        return SETTING_MALFORMED;
    }
    char hash[crypto_pwhash_STRBYTES] = {};
    std::memcpy(hash, data + key_len, hash_len);
    // needs_rehash parses the hash text: -1 means it cannot be read as a hash,
    // 1 that its costs are not the ones this program writes. A hash with other
    // costs is refused too, so that a hand-made file cannot ask for a check
    // that takes minutes or more memory than the machine has.
    const size_t prefix_len = std::strlen(crypto_pwhash_argon2id_STRPREFIX);
    if (std::strncmp(hash, crypto_pwhash_argon2id_STRPREFIX, prefix_len) != 0) {
        set_problem(problem, "l'empreinte n'est pas une empreinte Argon2id");
        return SETTING_MALFORMED;
    }
    if (!password_crypto_ready()) {
        set_problem(problem, "la bibliotheque libsodium ne peut pas etre initialisee");
        return SETTING_UNREADABLE;
    }
    const int rehash =
        crypto_pwhash_str_needs_rehash(hash, crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE);
    if (rehash < 0) {
        set_problem(problem, "l'empreinte Argon2id est illisible");
        return SETTING_MALFORMED;
    }
    if (rehash > 0) {
        set_problem(problem, "l'empreinte n'a pas les couts attendus (Argon2id, niveau interactif)");
        return SETTING_MALFORMED;
    }
    if (out) {
        std::memset(out->hash, 0, sizeof out->hash);
        std::memcpy(out->hash, hash, hash_len);
    }
    return SETTING_OK;
}

int password_setting_write(const char* path, const PasswordSetting& setting, std::string* problem) {
    const size_t hash_len = strnlen(setting.hash, sizeof setting.hash);
    if (hash_len == 0 || hash_len == sizeof setting.hash) {
        set_problem(problem, "empreinte vide ou invalide");
        return 0;
    }
    std::string line = PASSWORD_SETTING_KEY;
    line.append(setting.hash, hash_len);
    line += '\n';

    // The name is replaced, never written through: a link planted there, or
    // another user's file, is refused rather than silently taken over.
    struct stat st;
    if (lstat(path, &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            set_problem(problem, std::string(path) + " est un lien symbolique, refuse");
            return 0;
        }
        if (st.st_uid != geteuid()) {
            set_problem(problem, std::string(path) + " appartient a un autre utilisateur, refuse");
            return 0;
        }
    }
    const std::string dir = file_io_folder_of(path);
    std::string temp = std::string(path) + ".XXXXXX";
    // mkstemp creates the file with mode 0600; fchmod makes sure of it.
    const int fd = file_io_mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        set_problem(problem, "creation du fichier temporaire impossible dans " + dir + " (" + error_text(errno) + ")");
        return 0;
    }
    auto fail = [&](const std::string& what, int err) {
        close(fd);
        file_io_unlink(temp.c_str());
        set_problem(problem, what + " (" + error_text(err) + ")");
        return 0;
    };
    if (fchmod(fd, S_IRUSR | S_IWUSR) != 0) return fail("droits du fichier temporaire", errno);
    if (!write_all(fd, line.data(), line.size())) return fail("ecriture du fichier temporaire", errno);
    if (file_io_fsync(fd) != 0) return fail("synchronisation du fichier temporaire", errno);
    if (file_io_close(fd) != 0) {
        const int err = errno;
        file_io_unlink(temp.c_str());
        set_problem(problem, "fermeture du fichier temporaire (" + error_text(err) + ")");
        return 0;
    }
    if (file_io_rename(temp.c_str(), path) != 0) {
        const int err = errno;
        file_io_unlink(temp.c_str());
        set_problem(problem, std::string("remplacement de ") + path + " impossible (" + error_text(err) + ")");
        return 0;
    }
    // The rename is durable only once the directory itself is synced.
    file_io_sync_folder(dir);
    return 1;
}

namespace {

constexpr const char USER_SETTING_FOLDER[] = "aeroports";  // under the configuration folder

bool absolute(const char* path) { return path && path[0] == '/'; }

// The folder part of a path ("/a/b" of "/a/b/c").
std::string parent_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Makes folder with mode 0700 when it is missing. True when it is there.
bool make_folder(const std::string& folder, std::string* problem) {
    if (::mkdir(folder.c_str(), S_IRWXU) == 0 || errno == EEXIST) return true;
    set_problem(problem, "creation du dossier " + folder + " impossible (" + error_text(errno) + ")");
    return false;
}

}  // namespace

std::string password_user_setting_path() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (absolute(config)) {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!absolute(home)) {
            const struct passwd* account = ::getpwuid(::geteuid());
            home = account && absolute(account->pw_dir) ? account->pw_dir : nullptr;
        }
        if (!home) return "";
        base = home;
        while (!base.empty() && base.back() == '/') base.pop_back();
        base += "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + USER_SETTING_FOLDER + "/" + PASSWORD_SETTING_FILE;
}

PasswordPlace password_place(PasswordPlaceKind kind) {
    return kind == PLACE_DATA_FOLDER ? PasswordPlace{PLACE_DATA_FOLDER, PASSWORD_SETTING_FILE}
                                     : PasswordPlace{PLACE_USER, password_user_setting_path()};
}

PasswordPlace password_setting_locate(bool* passed_over) {
    struct stat st;
    const bool there = ::lstat(PASSWORD_SETTING_FILE, &st) == 0;
    if (passed_over) *passed_over = there && st.st_uid != ::geteuid();
    if (there && st.st_uid == ::geteuid()) return password_place(PLACE_DATA_FOLDER);
    return password_place(PLACE_USER);
}

PasswordPlace password_new_setting_place() {
    struct stat folder, file;
    const bool own_folder =
        ::stat(".", &folder) == 0 && folder.st_uid == ::geteuid() && ::access(".", W_OK | X_OK) == 0;
    const bool stranger = ::lstat(PASSWORD_SETTING_FILE, &file) == 0 && file.st_uid != ::geteuid();
    return password_place(own_folder && !stranger ? PLACE_DATA_FOLDER : PLACE_USER);
}

// The user's own setting folder: SETTING_OK when it is a folder of the user's
// that the group and the others may not write, SETTING_MISSING when it is
// not there, else SETTING_UNREADABLE or SETTING_UNSAFE with the mend.
static int user_folder_check(const std::string& folder, std::string* problem) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return SETTING_MISSING;
        set_problem(problem, "le dossier " + folder + " est inaccessible (" + error_text(errno) + ")");
        return SETTING_UNREADABLE;
    }
    if (!S_ISDIR(st.st_mode)) {
        set_problem(problem, folder + " n'est pas un dossier");
        return SETTING_UNREADABLE;
    }
    if (st.st_uid != ::geteuid()) {
        set_problem(problem, "son dossier " + folder + " appartient a un autre utilisateur, refuse");
        return SETTING_UNREADABLE;
    }
    // A folder that others may write lets them put their own file there.
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", st.st_mode & 07777);
        set_problem(problem, "son dossier " + folder + " (droits " + octal + ") est modifiable par " +
                                 ((st.st_mode & S_IWGRP) && (st.st_mode & S_IWOTH) ? "le groupe et les autres"
                                  : (st.st_mode & S_IWGRP)                         ? "le groupe"
                                                                                   : "les autres") +
                                 "\nchmod 700 " + folder);
        return SETTING_UNSAFE;
    }
    return SETTING_OK;
}

int password_setting_load(const PasswordPlace& place, PasswordSetting* out, std::string* problem) {
    if (place.kind == PLACE_USER) {
        if (place.path.empty()) return SETTING_MISSING;  // no home folder: no setting of the user's
        if (const int folder = user_folder_check(parent_of(place.path), problem); folder != SETTING_OK) return folder;
    }
    return password_setting_read(place.path.c_str(), out, problem);
}

int password_setting_store(const PasswordPlace& place, const PasswordSetting& setting, std::string* problem) {
    if (place.kind == PLACE_USER) {
        if (place.path.empty()) {
            set_problem(problem, "aucun dossier personnel connu (HOME)");
            return 0;
        }
        const std::string folder = parent_of(place.path);
        if (!make_folder(parent_of(folder), problem) || !make_folder(folder, problem)) return 0;
        // A folder found there (a link, another user's) is checked as a read checks it.
        if (user_folder_check(folder, problem) != SETTING_OK) return 0;
    }
    return password_setting_write(place.path.c_str(), setting, problem);
}
