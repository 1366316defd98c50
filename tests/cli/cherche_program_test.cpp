// The program answers byte for byte as its commands do when the tests run
// them in their own process: its standard output held and written whole or
// in pieces of 64 KiB (a listing of the sample is some 200 KiB), its
// standard error piece by piece, and its math library opened on the first
// call of a function of it (the positions, distances and bearings), where
// the tests link the library itself.
#include "cherche_test_support.h"

using namespace cli_test;

namespace {

class ChercheProgram : public SampleFolder {};

TEST_F(ChercheProgram, AnswersAsTheCommandsRunInProcess) {
    const std::vector<std::vector<std::string>> commands = {
        {"code", "LFPG"},
        {"--json", "code", "LFPG"},
        {"code", "ZZZZ"},                   // not found: the message, status 1
        {"position", "48 51N", "002 21E"},  // distances and bearings: libm on first need
        {"-n", "100", "--json", "position", "-33.87", "151.21"},
        {"distance", "LFPG", "KJFK"},
        {"--json", "distance", "YSSY", "LFPG"},
        {"pays", "US"},
        {"tous"},  // past 64 KiB: several writes
        {"--json", "tous"},
        {"etat", "US", "ZZ"},
        {"code", "LFP"},  // bad usage: status 2, the usage's hint
        {"--version"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(describe(args));
        const Outcome here = run_here(folder(), args);
        const Outcome program = run_program(folder(), args);
        EXPECT_EQ(program.status, here.status);
        EXPECT_EQ(program.out, here.out);
        EXPECT_EQ(program.err, here.err);
    }
    // The listing did go past one piece.
    EXPECT_GT(run_here(folder(), {"tous"}).out.size(), 3u * 64 * 1024);
}

}  // namespace
