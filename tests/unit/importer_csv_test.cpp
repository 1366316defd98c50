// The CSV reading of the importer: the quoting and line ends of RFC 4180,
// columns found by name, and the line and column of each refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "importer/csv_reader.h"
#include "support/scratch_folder.h"

namespace {

// Rows reach the callback in this order, whatever the order of the header. The flag marks a column
// the header must name: without "name" the file is refused, while without "note" each row still
// has three fields, the last one empty.
const std::vector<CsvColumn> COLUMNS = {{"code", true}, {"name", true}, {"note", false}};

// Two parallel lists filled by the same callback: lines[i] is the line on which row i starts.
struct Rows {
    std::vector<std::vector<std::string>> fields;
    std::vector<long> lines;
};

// Clears rows first, so a Rows can be used again. On a refusal, the rows handed over before it
// stay in rows, which the refusal tests count. The name "t.csv" is just a label for error.file, as
// the bytes come from memory.
bool read(const std::string& bytes, Rows& rows, CsvError& error) {
    rows = Rows{};
    return csv_read_bytes(
        "t.csv", bytes.data(), bytes.size(), COLUMNS,
        [&](const std::vector<std::string>& f, long line) {
            rows.fields.push_back(f);
            rows.lines.push_back(line);
        },
        error);
}

struct GoodCase {
    const char* what;
    std::string bytes;
    std::vector<std::vector<std::string>> fields;  // code, name, note
    std::vector<long> lines;
};

TEST(ImporterCsv, ReadsTheQuotingAndLineEndsOfTheDataSet) {
    // clang-format off
    const std::vector<GoodCase> cases = {
        {"plain", "code,name\nAA,Alpha\nBB,Beta\n", {{"AA", "Alpha", ""}, {"BB", "Beta", ""}}, {2, 3}},
        {"quoted comma", "\"code\",\"name\"\n\"AA\",\"Alpha, North\"\n", {{"AA", "Alpha, North", ""}}, {2}},
        {"doubled quote", "code,name\nAA,\"The \"\"Best\"\" One\"\n", {{"AA", "The \"Best\" One", ""}}, {2}},
        {"line break in a quoted field moves the lines on",
         "code,name\nAA,\"two\nlines\"\nBB,\"three\r\nlines\nhere\"\nCC,after\n",
         {{"AA", "two\nlines", ""}, {"BB", "three\r\nlines\nhere", ""}, {"CC", "after", ""}},
         {2, 4, 7}},
        {"byte-order mark", "\xEF\xBB\xBF" "code,name\nAA,Alpha\n", {{"AA", "Alpha", ""}}, {2}},
        {"CR LF", "code,name\r\nAA,Alpha\r\nBB,Beta\r\n", {{"AA", "Alpha", ""}, {"BB", "Beta", ""}}, {2, 3}},
        {"no final line end", "code,name\nAA,Alpha", {{"AA", "Alpha", ""}}, {2}},
        {"shuffled and extra columns",
         "id,name,x,note,code,y\n1,Alpha,,n1,AA,\n2,\"Beta\",q,,BB,z\n",
         {{"AA", "Alpha", "n1"}, {"BB", "Beta", ""}},
         {2, 3}},
        {"blanks are part of a field", "code,name\n AA , Alpha \n", {{" AA ", " Alpha ", ""}}, {2}},
        {"header only", "code,name\n", {}, {}},
        {"empty fields", "code,name,note\n,,\n", {{"", "", ""}}, {2}},
    };
    // clang-format on
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows;
        CsvError error;
        ASSERT_TRUE(read(c.bytes, rows, error)) << csv_error_text(error);
        EXPECT_EQ(rows.fields, c.fields);
        EXPECT_EQ(rows.lines, c.lines);
    }
}

// Column counts fields from 1, not characters. Zero stands for no position: both for an empty
// file, the column alone when the header lacks a needed name.
struct BadCase {
    const char* what;
    std::string bytes;
    long line;
    int column;
    const char* message;  // a part of it
    size_t rows_before;   // rows handed over before the refusal
};

TEST(ImporterCsv, RefusesMalformedFilesWithTheirLineAndColumn) {
    const std::vector<BadCase> cases = {
        {"empty file", "", 0, 0, "fichier vide", 0},
        {"only a byte-order mark", "\xEF\xBB\xBF", 0, 0, "fichier vide", 0},
        {"missing needed column", "code,label\nAA,Alpha\n", 1, 0, "colonne \"name\" absente", 0},
        {"too few fields", "code,name,note\nAA,Alpha,n\nBB,Beta\n", 3, 3, "2 champs au lieu de 3", 1},
        {"too few fields after a quoted line break", "code,name\nAA,\"x\ny\"\nBB\n", 4, 2, "1 champs au lieu de 2", 1},
        {"too many fields", "code,name\nAA,Alpha,extra\n", 2, 3, "3 champs", 0},
        {"quote inside a field", "code,name\nAA,Al\"pha\n", 2, 2, "guillemet mal place", 0},
        {"text after a closing quote", "code,name\nAA,\"Alpha\"x\n", 2, 2, "guillemet mal place", 0},
        {"quote left open", "code,name\nAA,Alpha\nBB,\"Beta\nGamma\n", 4, 2, "guillemet ouvert jamais ferme", 1},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows;
        CsvError error;
        ASSERT_FALSE(read(c.bytes, rows, error));
        EXPECT_EQ(error.file, "t.csv");
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(error.column, c.column);
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
        // Rows are handed over as they are read, so a refusal does not take back the earlier ones.
        EXPECT_EQ(rows.fields.size(), c.rows_before);
    }
}

struct Read {
    bool ok;
    Rows rows;
    CsvError error;
};

// Same columns and same collecting as read, so that the two results can be compared field by
// field.
Read read_file(const std::string& name) {
    Read r;
    r.ok = csv_read_file(
        name.c_str(), COLUMNS,
        [&](const std::vector<std::string>& f, long line) {
            r.rows.fields.push_back(f);
            r.rows.lines.push_back(line);
        },
        r.error);
    return r;
}

// A file is read in blocks of 64 KiB: wherever a block ends (inside a quoted
// line break, between the CR and the LF of a line end, inside a doubled
// quote, on a refused byte), the rows, their lines and the refusals are
// those of the same bytes read at once.
TEST(ImporterCsv, BlockEndsChangeNothing) {
    struct Piece {
        const char* what;
        std::string bytes;  // ends with a line end
        bool good;
        int column;  // of the refusal
    };
    // The good pieces include blank lines, which must not be refused as rows with too few fields;
    // "EE" alone is.
    const std::vector<Piece> pieces = {
        {"quoted line break", "\"AA\",\"two\nlines\"\n", true, 0},
        {"CR LF", "BB,crlf\r\n", true, 0},
        {"blank lines", "\n\r\n\n", true, 0},
        {"doubled quote", "\"C\"\"C\",\"q\"\"\"\n", true, 0},
        {"misplaced quote", "DD,a\"b\n", false, 2},
        {"too few fields", "EE\n", false, 2},
    };
    test_support::ScratchFolder folder("aeroports-csv");
    const std::string name = (folder.path() / "blocks.csv").string();
    constexpr size_t BLOCK = 64 * 1024;
    // Both ends are included, so the block ends from just before the piece's first byte to just
    // after its last. With "BB,crlf\r\n", 8 bytes in falls between the CR and the LF.
    for (const Piece& piece : pieces)
        for (size_t before = 0; before <= piece.bytes.size(); ++before) {
            SCOPED_TRACE(std::string(piece.what) + ", block end " + std::to_string(before) + " bytes in");
            std::string bytes = "code,name\n";
            // Stopping about 200 bytes short leaves room for the padding row: pad is unsigned and
            // would wrap if the filler came too close to the block's end.
            for (int i = 0; bytes.size() < BLOCK - 200; ++i) bytes += "R" + std::to_string(i) + ",\"row\nof two\"\n";
            // A last row of the right length, so that the piece starts before bytes before the block's end.
            const size_t pad = BLOCK - before - bytes.size() - 5;
            // The 5 taken off pad are the bytes around the x's: P, comma and quote before, quote
            // and line end after. The text is now exactly BLOCK - before bytes long.
            bytes += "P,\"" + std::string(pad, 'x') + "\"\n";
            // Counts the line ends inside quoted fields too, as the reader does.
            const long piece_line = static_cast<long>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
            bytes += piece.bytes + "Z,last\n";
            // Checks the padding arithmetic, and that the filler holds no earlier copy of the
            // piece.
            ASSERT_EQ(bytes.find(piece.bytes), BLOCK - before);
            // The temporary stream closes at the end of this statement, so the bytes are on disk
            // before read_file opens the file.
            std::ofstream(name, std::ios::binary) << bytes;

            const Read got = read_file(name);
            Read whole;
            whole.ok = read(bytes, whole.rows, whole.error);
            ASSERT_EQ(got.ok, piece.good) << csv_error_text(got.error);
            EXPECT_EQ(got.ok, whole.ok);
            EXPECT_EQ(got.rows.fields, whole.rows.fields);
            EXPECT_EQ(got.rows.lines, whole.rows.lines);
            if (piece.good) {
                // The row after the piece must come out intact, which shows the reader was still
                // in step once past the block's end.
                EXPECT_EQ(got.rows.fields.back(), (std::vector<std::string>{"Z", "last", ""}));
            } else {
                EXPECT_EQ(got.error.line, piece_line);
                EXPECT_EQ(got.error.line, whole.error.line);
                EXPECT_EQ(got.error.column, piece.column);
                // The file names are not compared, since the two readings were given different
                // ones.
                EXPECT_EQ(got.error.message, whole.error.message);
            }
        }
}

// With no line set, the text goes straight from the file name to the message.
TEST(ImporterCsv, ErrorTextNamesTheFileLineAndColumn) {
    CsvError e;
    e.file = "airports.csv";
    e.message = "fichier introuvable";
    EXPECT_EQ(csv_error_text(e), "airports.csv : fichier introuvable");
    e.line = 12;
    e.column = 4;
    e.message = "guillemet mal place";
    EXPECT_EQ(csv_error_text(e), "airports.csv, ligne 12, colonne 4 : guillemet mal place");
}

// The same error serves both calls, so the second must replace the first message. A directory
// exists but is refused with a message of its own.
TEST(ImporterCsv, FilesThatCannotBeReadAreRefused) {
    CsvError error;
    const auto ignore = [](const std::vector<std::string>&, long) {};
    EXPECT_FALSE(csv_read_file("/nonexistent/airports.csv", COLUMNS, ignore, error));
    EXPECT_EQ(error.message, "fichier introuvable");
    EXPECT_FALSE(csv_read_file("/tmp", COLUMNS, ignore, error));
    EXPECT_EQ(error.message, "ce n'est pas un fichier ordinaire");
}

}  // namespace
