// Text files opened with text_file_open: their own large-buffered stream
// gives, line for line, what an unbuffered stream over the same bytes gives
// (pieces, newlines, bytes consumed and the stream's position), across its
// refills, after seeks to line positions, and for files whose lines break
// the format (NULs, CR LF split by a refill or by a 98-character piece).
#include "data/text_lines.h"
#include "data_test_support.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct Piece {
    std::string content;
    int has_newline;
    int bytes;
    long position;  // ftell after the read
    bool operator==(const Piece& o) const {
        return content == o.content && has_newline == o.has_newline && bytes == o.bytes && position == o.position;
    }
};

std::vector<Piece> read_all(FILE* f) {
    std::vector<Piece> pieces;
    TextLine line;
    while (text_line_read(f, line))
        pieces.push_back({std::string(line.buffer, size_t(line.length)), line.has_newline, line.bytes, std::ftell(f)});
    return pieces;
}

// The same bytes through a stream without a buffer: every read goes through
// the C library's own line reading.
std::vector<Piece> read_unbuffered(const std::string& name) {
    FILE* f = std::fopen(name.c_str(), "r");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::setvbuf(f, nullptr, _IONBF, 0);
    std::vector<Piece> pieces = read_all(f);
    std::fclose(f);
    return pieces;
}

// Lines of every awkward kind, long enough to cross the stream's refills
// (4 KiB first, then growing to 64 KiB) many times.
std::string awkward_text(unsigned seed, size_t size) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size) {
        switch (random() % 8) {
            case 0: text += std::string(random() % 120, 'a' + char(random() % 26)) + "\n"; break;
            case 1: text += std::string(97, 'x') + "\r\n"; break;  // CR LF across the 98-character read
            case 2: text += std::string(random() % 60, 'n') + std::string(1, '\0') + "tail\n"; break;
            case 3: text += "\n"; break;
            case 4: text += std::string(98, 'p') + "\n"; break;  // newline as its own piece
            case 5: text += "CR only\rin the middle\n"; break;
            default: text += "WQ WELLSPRING FIELD XWSF 41 07N 105 20W ZQ\n"; break;
        }
    }
    return text + "last line without newline";
}

TEST(DataTextStream, LinesAreThoseOfAnUnbufferedStream) {
    ScratchDir dir;
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty file", ""},
        {"one short line", "AB\n"},
        {"NUL at the start of the last line", std::string("AB\n\0X", 5)},
        {"CR at the very end", "AB\r"},
        {"awkward lines over many refills", awkward_text(1, 300000)},
        {"awkward lines, another draw", awkward_text(2, 70000)},
    };
    for (const auto& [what, text] : files) {
        SCOPED_TRACE(what);
        write_whole_file("texte.txt", text);
        FILE* f = text_file_open("texte.txt");
        ASSERT_NE(f, nullptr);
        std::vector<Piece> ours = read_all(f);
        EXPECT_FALSE(std::ferror(f));
        std::fclose(f);
        std::vector<Piece> reference = read_unbuffered("texte.txt");
        ASSERT_EQ(ours.size(), reference.size());
        for (size_t i = 0; i < ours.size(); ++i) ASSERT_TRUE(ours[i] == reference[i]) << "read " << i;
    }
}

TEST(DataTextStream, ASeekToALinePositionReadsThatLine) {
    ScratchDir dir;
    const std::string text = awkward_text(3, 200000);
    write_whole_file("texte.txt", text);
    std::vector<Piece> reference = read_unbuffered("texte.txt");
    ASSERT_GT(reference.size(), 1000u);
    FILE* f = text_file_open("texte.txt");
    ASSERT_NE(f, nullptr);
    // Positions visited out of order, as lookups visit them, each read once
    // and then the next line after it.
    std::mt19937 random(4);
    for (int k = 0; k < 500; ++k) {
        const size_t i = random() % (reference.size() - 1);
        const long start = i == 0 ? 0 : reference[i - 1].position;
        ASSERT_EQ(std::fseek(f, start, SEEK_SET), 0);
        std::vector<Piece> two;
        TextLine line;
        for (int j = 0; j < 2 && text_line_read(f, line); ++j)
            two.push_back({std::string(line.buffer, size_t(line.length)), line.has_newline, line.bytes, std::ftell(f)});
        ASSERT_EQ(two.size(), 2u);
        EXPECT_TRUE(two[0] == reference[i]) << "line " << i;
        EXPECT_TRUE(two[1] == reference[i + 1]) << "line " << i + 1;
    }
    std::fclose(f);
}

TEST(DataTextStream, DirectoriesAndMissingFilesAreRefused) {
    ScratchDir dir;
    std::filesystem::create_directory("dossier");
    EXPECT_EQ(text_file_open("dossier"), nullptr);
    EXPECT_EQ(text_file_open("absent.txt"), nullptr);
}

}  // namespace
