// aeroports-cherche: the searches of aeroports from the shell, on the files of
// the current folder. See cherche.h for what it does and its exit statuses.
#include "cherche/cherche.h"
#include "cherche/cherche_importer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "index/index.h"

namespace {

// An index that cannot be opened, read or written (a damaged one, or one in
// a folder that cannot be written): said on standard error, status 4. The
// index module has closed the file; nothing of the answer has been printed
// yet, since every answer is printed once its query is done.
[[noreturn]] void index_failed(int message_number, long number) {
    static const char* const what[] = {"ouvrir ou fermer", "lire", "ecrire"};
    const char* action = message_number >= 0 && message_number <= 2 ? what[message_number] : what[2];
    std::fprintf(stderr,
                 "aeroports-cherche : impossible de %s un fichier index (enregistrement %ld).\n"
                 "Recreez les index avec \"aeroports-cherche creer\" ou le menu de creation d'aeroports.\n",
                 action, number);
    std::exit(CHERCHE_NOT_WRITTEN);
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file size limit a write then fails with EFBIG, which creer
    // reports (removing its temporary files), instead of the signal killing
    // the process half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    index_set_fatal_hook(index_failed);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Held until the answer is whole (or some 64 KiB of it), then written:
    // a short answer is one write. Static, so that exit() flushes them too.
    static ChercheFdStream out(1, false), err(2, true);
#ifndef AEROPORTS_CHERCHE_WITH_IMPORTER
    // Built without the importer's part: its program runs what needs it.
    if (cherche_needs_importer(args)) return cherche_hand_to_importer(argv, err);
#endif
    int status;
    try {
        status = cherche_run(args, out, err);
    } catch (const std::exception& e) {
        out.flush();
        err << "aeroports-cherche : erreur interne : " << e.what() << '\n';
        return CHERCHE_NOT_WRITTEN;
    }
    if (!out.flush()) {
        err << "aeroports-cherche : impossible d'ecrire la reponse\n";
        return CHERCHE_NOT_WRITTEN;
    }
    return status;
}
