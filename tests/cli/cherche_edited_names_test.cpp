// pays.txt and etats.txt edited after the creation, without a new one: the
// answers say that the name is not found rather than give the name of the
// line that now stands at the stored offset.
#include "cli_users_support.h"

#include <nlohmann/json.hpp>

namespace {

using namespace cli_test;

class ChercheEditedNames : public SampleFolder {};

TEST_F(ChercheEditedNames, ALineAddedInFrontGivesNotFoundNeverAnotherName) {
    TempFolder edited;
    for (const auto& e : fs::directory_iterator(folder())) fs::copy_file(e.path(), edited.path() / e.path().filename());
    {
        std::ofstream pays(edited.path() / "pays.txt", std::ios::binary | std::ios::trunc);
        pays << "ISLANDS XX\n" << read_file(folder() / "pays.txt");
        // The first state line moved down by one line of its own length.
        const std::string states = read_file(folder() / "etats.txt");
        std::ofstream etats(edited.path() / "etats.txt", std::ios::binary | std::ios::trunc);
        etats << states.substr(0, states.find('\n') + 1) << states;
    }
    const Outcome france = run_as(edited.path(), "aeroports-cherche", {"code", "LFPG"}, RunAs{});
    EXPECT_EQ(france.status, 0) << france.err;
    EXPECT_NE(france.out.find("Pays:     non trouve (FR)\n"), std::string::npos) << france.out;

    const Outcome json = run_as(edited.path(), "aeroports-cherche", {"--json", "code", "KJFK"}, RunAs{});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json d = nlohmann::json::parse(json.out);
    EXPECT_TRUE(d["pays"]["nom"].is_null()) << d.dump();
    EXPECT_TRUE(d["etat"]["nom"].is_null()) << d.dump();

    // Every heading of the full listing: none takes another line's name.
    const Outcome all = run_as(edited.path(), "aeroports-cherche", {"tous"}, RunAs{});
    ASSERT_EQ(all.status, 0) << all.err;
    int headings = 0;
    for (const std::string& line : split_lines(all.out)) {
        if (line.rfind("Pays: ", 0) != 0) continue;
        ++headings;
        EXPECT_EQ(line.find("non trouve ("), 6u) << line;
    }
    EXPECT_GT(headings, 200);
}

}  // namespace
