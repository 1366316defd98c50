// Handing a command line over to the importer's program.
#include "cherche/cherche_importer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cherche/cherche.h"

#ifndef AEROPORTS_IMPORTER_FROM_BINDIR
// Appended straight to the program's folder, which ends in a slash, so it has to be a relative
// path without a leading one.
#define AEROPORTS_IMPORTER_FROM_BINDIR "../libexec/aeroports"
#endif

bool cherche_needs_importer(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "importer") return true;
        // The bytes are read as unsigned char because a signed char is never 0x80 or more, and the
        // test would then miss accented letters.
        for (unsigned char c : arg)
            if (c >= 0x80) return true;
    }
    return false;
}

std::string cherche_importer_path(std::string& error) {
    char self[4096];
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        error = std::string("chemin du programme illisible (/proc/self/exe) : ") + std::strerror(errno);
        return "";
    }
    std::string folder(self, static_cast<size_t>(n));
    // Keeps the last slash: "/usr/local/bin/aeroports-cherche" leaves "/usr/local/bin/".
    folder.erase(folder.find_last_of('/') + 1);
    const std::string candidates[] = {folder + AEROPORTS_IMPORTER_FROM_BINDIR + "/" + CHERCHE_IMPORTER_PROGRAM,
                                      folder + CHERCHE_IMPORTER_PROGRAM};
    for (const std::string& path : candidates)
        if (::access(path.c_str(), X_OK) == 0) return path;
    error = "programme de l'importateur introuvable : " + candidates[0];
    return "";
}

int cherche_hand_to_importer(char** argv, ChercheStream& err) {
    std::string error;
    const std::string path = cherche_importer_path(error);
    if (!path.empty()) {
        ::execv(path.c_str(), argv);
        // execv returns only on failure, so this line is reached with errno still describing why.
        error = "impossible de lancer " + path + " : " + std::strerror(errno);
    }
    err << "aeroports-cherche : " << error << '\n';
    return CHERCHE_NOT_WRITTEN;
}
