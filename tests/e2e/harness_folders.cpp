// Temporary folders of the tests (see harness.h): the shared scratch folder
// with the sample data files and written files in it.
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace e2e {

// Fills a scratch folder with copied sample files and written text, and reports a failed copy or
// write as a gtest result that names the file. Only the exact value 1 in AEROPORTS_E2E_KEEP keeps
// the folder, and both the constructor and the destructor read it.
std::string sample_dir() { return std::string(AEROPORTS_SOURCE_DIR) + "/data/sample"; }

TempDir::TempDir() : ScratchFolder("aeroports-e2e") {
    const char* keep = std::getenv("AEROPORTS_E2E_KEEP");
    if (keep && std::strcmp(keep, "1") == 0) this->keep();
}

TempDir::~TempDir() {
    const char* keep = std::getenv("AEROPORTS_E2E_KEEP");
    if (keep && std::strcmp(keep, "1") == 0) std::fprintf(stderr, "kept %s\n", path().c_str());
}

::testing::AssertionResult TempDir::copy_sample(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        std::error_code ec;
        // Overwriting lets a test put a changed file back; the first name that fails ends the
        // loop.
        std::filesystem::copy_file(sample_dir() + "/" + name, file(name),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return ::testing::AssertionFailure() << "copy " << name << ": " << ec.message();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult TempDir::write_file(const std::string& name, const std::string& content) {
    std::ofstream out(file(name), std::ios::binary);
    out << content;
    // Closing flushes the buffered text, so a write error shows in the stream state tested next.
    out.close();
    if (!out) return ::testing::AssertionFailure() << "cannot write " << file(name);
    return ::testing::AssertionSuccess();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

}  // namespace e2e
