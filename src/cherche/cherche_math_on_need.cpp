// The math library opened on first need. Most commands of aeroports-cherche
// (code, pays, etat, tous, nom, iata) compute nothing in floating point, yet
// a program linked with libm maps and relocates it at every start, which is
// a tenth of such a process's time. So aeroports-cherche defines the few
// functions of libm that its code calls, each of which opens libm with
// dlopen on its first call and hands over to libm's own function: the
// results are libm's, bit for bit, and the commands that do compute
// (position, distance, and the positions of the command line) pay the
// opening once, as a start would have.
//
// Linked into the aeroports-cherche program alone (not into the libraries,
// the tests or the importer's program), in the builds that link its C++
// runtime in. A function of libm called from the code without a definition
// here makes the linker take libm again: the build checks the program's
// needed libraries (CMakeLists.txt).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "cherche/cherche.h"

namespace {

void* math_library() {
    static void* const library = [] {
        void* opened = ::dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!opened) {
            std::fprintf(stderr, "aeroports-cherche : bibliotheque mathematique introuvable : %s\n", ::dlerror());
            std::exit(CHERCHE_NOT_WRITTEN);
        }
        return opened;
    }();
    return library;
}

template <typename Function>
Function math_function(const char* name) {
    void* found = ::dlsym(math_library(), name);
    if (!found) {
        std::fprintf(stderr, "aeroports-cherche : fonction %s absente de la bibliotheque mathematique\n", name);
        std::exit(CHERCHE_NOT_WRITTEN);
    }
    return reinterpret_cast<Function>(found);
}

using Unary = double (*)(double);

}  // namespace

extern "C" {

double sin(double x) noexcept {
    static const Unary f = math_function<Unary>("sin");
    return f(x);
}

double cos(double x) noexcept {
    static const Unary f = math_function<Unary>("cos");
    return f(x);
}

void sincos(double x, double* s, double* c) noexcept {
    static const auto f = math_function<void (*)(double, double*, double*)>("sincos");
    f(x, s, c);
}

double asin(double x) noexcept {
    static const Unary f = math_function<Unary>("asin");
    return f(x);
}

double atan2(double y, double x) noexcept {
    static const auto f = math_function<double (*)(double, double)>("atan2");
    return f(y, x);
}

double round(double x) noexcept {
    static const Unary f = math_function<Unary>("round");
    return f(x);
}

long lround(double x) noexcept {
    static const auto f = math_function<long (*)(double)>("lround");
    return f(x);
}

}  // extern "C"
