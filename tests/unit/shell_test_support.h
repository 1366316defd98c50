// Shared set-up for the shell tests: a scratch directory to run in (the
// creation runs and the password setting use fixed names in the current
// directory).
#pragma once

#include "support/scratch_folder.h"

// A scratch folder that the test runs in: the current directory while the
// object lives, removed afterwards.
struct ShellScratchDir : test_support::ScratchFolder {
    ShellScratchDir() : ScratchFolder("aeroports-shell", step_in) {}
};
