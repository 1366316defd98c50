// Reading the CSV files of the open airport data set (RFC 4180): UTF-8 with
// an optional byte-order mark, a header row naming the columns, fields in
// double quotes where they hold a comma, a doubled quote or a line break,
// LF or CR LF line ends. The parsing itself is libcsv's, in strict mode.
//
// Lines and columns in errors are 1-based: the line is the file's physical
// line (a quoted line break starts a new one), the column the field's rank
// in its row.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A column the caller wants, found by its header name in any order.
struct CsvColumn {
    const char* name;  // the header name, matched exactly
    bool required;     // a file without it is refused; else its fields read as empty
};

// Why a file was refused.
struct CsvError {
    std::string file;     // the file's name as given
    long line = 0;        // 0 when the error is the file's own (missing, unreadable)
    int column = 0;       // 0 when no column is concerned
    std::string message;  // in French, without the file, line and column
};

// One row: the wanted columns' fields, in the order of the columns asked
// for; line is where the row starts.
using CsvRowHandler = std::function<void(const std::vector<std::string>& fields, long line)>;

// Reads name: its header, then every row handed to row in file order. A row
// must have as many fields as the header. False with error set (and no
// more rows handed over) when the file cannot be read, is empty, lacks a
// required column or holds a malformed row.
bool csv_read_file(const char* name, const std::vector<CsvColumn>& columns, const CsvRowHandler& row, CsvError& error);

// The same over bytes in memory; file is the name used in errors.
bool csv_read_bytes(const std::string& file, const char* data, size_t size, const std::vector<CsvColumn>& columns,
                    const CsvRowHandler& row, CsvError& error);

// "airports.csv, ligne 12, colonne 4 : message" (the parts that are known).
std::string csv_error_text(const CsvError& error);
