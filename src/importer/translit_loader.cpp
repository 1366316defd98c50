// Where the importer finds the transliteration (translit.h): linked in, or
// else the shared object beside the running program, opened on first need.
// The object is looked for in the folder of /proc/self/exe alone: never
// where an environment variable or the current folder says.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "importer/translit.h"

// Defined when the transliteration is linked into the program; else null.
extern "C" long aeroports_translit(const char*, size_t, char*, size_t) __attribute__((weak));

namespace {

using TranslitFunction = long (*)(const char*, size_t, char*, size_t);

// The running program's folder, or empty.
std::string own_folder() {
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) == sizeof path) return "";  // unreadable, or cut
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : program.substr(0, slash);
}

[[noreturn]] void object_missing(const std::string& object, const char* why) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "aeroports-cherche : un nom hors de l'alphabet latin demande %s, qui ne peut etre ouvert (%s)\n",
                 object.c_str(), why ? why : "cause inconnue");
    std::exit(TRANSLIT_MISSING_STATUS);
}

TranslitFunction opened() {
    const std::string folder = own_folder();
    if (folder.empty()) object_missing(TRANSLIT_OBJECT, "dossier du programme inconnu : /proc/self/exe illisible");
    const std::string object = folder + "/" + TRANSLIT_OBJECT;
    void* handle = ::dlopen(object.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) object_missing(object, ::dlerror());
    void* function = ::dlsym(handle, TRANSLIT_FUNCTION);
    if (!function) object_missing(object, ::dlerror());
    return reinterpret_cast<TranslitFunction>(function);
}

TranslitFunction translit() {
    static const TranslitFunction function = aeroports_translit ? aeroports_translit : opened();
    return function;
}

}  // namespace

bool translit_latin_ascii(std::string_view utf8, std::string& latin) {
    const TranslitFunction function = translit();
    latin.resize(utf8.size() * 4 + 16);
    long length = function(utf8.data(), utf8.size(), latin.data(), latin.size());
    if (length > static_cast<long>(latin.size())) {
        latin.resize(static_cast<size_t>(length));
        length = function(utf8.data(), utf8.size(), latin.data(), latin.size());
    }
    if (length < 0) return false;
    latin.resize(static_cast<size_t>(length));
    return true;
}
