// The bash completion of aeroports-cherche and its --help name the same
// commands and options: what one offers, the other explains.
#include "cherche_test_support.h"

#include <cstdio>
#include <set>

using namespace cli_test;

namespace {

// What the completion offers for the words typed so far (the last one is
// the word being completed).
std::set<std::string> offered(const std::string& words) {
    const std::string script = (fs::path(AEROPORTS_SOURCE_DIR) / "completion" / "aeroports-cherche.bash").string();
    const std::string command = "bash --norc --noprofile -c 'source \"$0\"; COMP_WORDS=(" + words +
                                "); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); _aeroports_cherche; "
                                "printf \"%s\\n\" \"${COMPREPLY[@]}\"' '" +
                                script + "'";
    std::set<std::string> found;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return found;
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string word = line;
        while (!word.empty() && (word.back() == '\n' || word.back() == '=')) word.pop_back();
        if (!word.empty()) found.insert(word);
    }
    ::pclose(pipe);
    return found;
}

// The first words of the lines of a section of --help ("Commandes :",
// "Options :"), every "-x" or "--xyz" of a line's first column for options.
std::set<std::string> help_section(const std::string& title, bool options) {
    std::set<std::string> words;
    bool inside = false;
    for (const std::string& line : split_lines(cherche_usage())) {
        if (line == title) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (line.empty()) break;
        // The first column ends at the first run of two blanks.
        const std::string column = line.substr(2, line.find("  ", 2) - 2);
        if (column.empty()) continue;  // a line that goes on with the one above
        if (!options) {
            words.insert(column.substr(0, column.find(' ')));
            continue;
        }
        size_t at = 0;
        while ((at = column.find('-', at)) != std::string::npos) {
            size_t end = at;
            while (end < column.size() && column[end] != ' ' && column[end] != ',' && column[end] != '=') ++end;
            words.insert(column.substr(at, end - at));
            at = end;
        }
    }
    return words;
}

std::string listed(const std::set<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += w + " ";
    return text;
}

TEST(ChercheCompletion, OffersTheCommandsThatHelpLists) {
    const std::set<std::string> commands = help_section("Commandes :", false);
    ASSERT_GE(commands.size(), 7u) << listed(commands);
    EXPECT_EQ(offered("aeroports-cherche \"\""), commands);
}

TEST(ChercheCompletion, OffersTheOptionsThatHelpLists) {
    const std::set<std::string> help = help_section("Options :", true);
    ASSERT_TRUE(help.count("--json")) << listed(help);
    // Before the command every option applies (-n with position, --types
    // with importer).
    const std::set<std::string> completion = offered("aeroports-cherche -");
    // Every option offered is explained by --help...
    for (const std::string& option : completion) EXPECT_TRUE(help.count(option)) << option << " not in --help";
    // ...and every long option of --help is offered.
    for (const std::string& option : help)
        if (option.rfind("--", 0) == 0) {
            EXPECT_TRUE(completion.count(option)) << option << " not offered";
        }
    EXPECT_TRUE(completion.count("--nombre") == help.count("--nombre"));
}

}  // namespace
