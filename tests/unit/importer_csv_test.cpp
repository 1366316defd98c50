// The CSV reading of the importer: the quoting and line ends of RFC 4180,
// columns found by name, and the line and column of each refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer/csv_reader.h"

namespace {

// Feeds small CSV texts to the reader through read(), which gathers what the row callback delivers
// into a Rows, and compares the result with tables of accepted and refused inputs; the last tests
// cover the error text and paths that cannot be read. The order here sets the order of the fields
// in each row, whatever the order in the header. The flag marks a needed column: a header without
// name is refused, while one without note yields an empty third field.
const std::vector<CsvColumn> COLUMNS = {{"code", true}, {"name", true}, {"note", false}};

// Parallel vectors: lines[i] is the line on which the row in fields[i] starts, counted from 1 with
// the header included.
struct Rows {
    std::vector<std::vector<std::string>> fields;
    std::vector<long> lines;
};

// Rows is emptied first but not after a failure, so the rows delivered before a refusal remain for
// the caller to count.
bool read(const std::string& bytes, Rows& rows, CsvError& error) {
    rows = Rows{};
    return csv_read_bytes("t.csv", bytes.data(), bytes.size(), COLUMNS,
                          [&](const std::vector<std::string>& f, long line) {
                              // The callback gets a reference, so the fields are copied here to
                              // outlast the call.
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
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.what);
        Rows rows;
        CsvError error;
        ASSERT_TRUE(read(c.bytes, rows, error)) << csv_error_text(error);
        EXPECT_EQ(rows.fields, c.fields);
        EXPECT_EQ(rows.lines, c.lines);
    }
}

struct BadCase {
    const char* what;
    std::string bytes;
    long line;
    // Counts fields from 1, not characters; 0 means that no single field is at fault. With a wrong
    // field count it is the first one missing or in excess: two fields instead of three give 3,
    // and so do three instead of two.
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
        // Rows are handed over as they are parsed, so a refusal does not take back the earlier
        // ones.
        EXPECT_EQ(rows.fields.size(), c.rows_before);
    }
}

TEST(ImporterCsv, ErrorTextNamesTheFileLineAndColumn) {
    // Line and column are left at their defaults for the first text, which must then omit both
    // parts.
    CsvError e;
    e.file = "airports.csv";
    e.message = "fichier introuvable";
    EXPECT_EQ(csv_error_text(e), "airports.csv : fichier introuvable");
    e.line = 12;
    e.column = 4;
    e.message = "guillemet mal place";
    EXPECT_EQ(csv_error_text(e), "airports.csv, ligne 12, colonne 4 : guillemet mal place");
}

TEST(ImporterCsv, FilesThatCannotBeReadAreRefused) {
    CsvError error;
    const auto ignore = [](const std::vector<std::string>&, long) {};
    EXPECT_FALSE(csv_read_file("/nonexistent/airports.csv", COLUMNS, ignore, error));
    EXPECT_EQ(error.message, "fichier introuvable");
    // A directory exists but is not a regular file, so it needs a different message from the
    // missing path; the same error object is reused and must be overwritten.
    EXPECT_FALSE(csv_read_file("/tmp", COLUMNS, ignore, error));
    EXPECT_EQ(error.message, "ce n'est pas un fichier ordinaire");
}

}  // namespace
