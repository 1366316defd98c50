// The CSV files read through libcsv. The bytes are handed over one physical
// line at a time, so that the callbacks always know the line being read:
// a row ends on the line that holds its line end, and starts as many lines
// before as its quoted fields hold line breaks.
#include "importer/csv_reader.h"

#include "data/input_open.h"

#include <csv.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char CSV_OPTIONS = CSV_STRICT | CSV_STRICT_FINI;

struct Reader {
    const std::vector<CsvColumn>* columns;  // what the caller wants
    const CsvRowHandler* handler;            // where the rows go
    CsvError* error;                         // set once failed
    bool failed = false;
    bool header_done = false;
    std::vector<std::string> header;         // the header's names, until it is done
    std::vector<int> slot_of_field;          // per header field: its wanted column, or -1
    std::vector<std::string> fields;         // the wanted fields of the row being read
    size_t header_count = 0;                 // fields of the header, hence of every row
    size_t field_in_row = 0;                 // fields of the current row read so far
    long line = 1;                           // the physical line being handed to libcsv
    long row_breaks = 0;                     // quoted line breaks in the current row so far
};

void fail(Reader& r, long line, int column, const std::string& message) {
    r.failed = true;
    r.error->line = line;
    r.error->column = column;
    r.error->message = message;
}

long breaks_in(const char* data, size_t size) {
    long n = 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data)))); ++p) ++n;
    return n;
}

void on_field(void* data, size_t size, void* context) {
    Reader& r = *static_cast<Reader*>(context);
    if (r.failed) return;
    const char* text = data ? static_cast<const char*>(data) : "";
    if (size) r.row_breaks += breaks_in(text, size);
    if (!r.header_done) {
        r.header.emplace_back(text, size);
    } else if (r.field_in_row < r.header_count) {
        const int slot = r.slot_of_field[r.field_in_row];
        if (slot >= 0) r.fields[slot].assign(text, size);
    }
    ++r.field_in_row;
}

// The header read: every wanted column found, or the file refused.
void take_header(Reader& r, long row_line) {
    r.header_count = r.header.size();
    r.slot_of_field.assign(r.header_count, -1);
    r.fields.assign(r.columns->size(), std::string());
    for (size_t c = 0; c < r.columns->size(); ++c) {
        const CsvColumn& wanted = (*r.columns)[c];
        bool found = false;
        for (size_t f = 0; f < r.header_count && !found; ++f)
            if (r.slot_of_field[f] < 0 && r.header[f] == wanted.name) {
                r.slot_of_field[f] = static_cast<int>(c);
                found = true;
            }
        if (!found && wanted.required) {
            fail(r, row_line, 0, std::string("colonne \"") + wanted.name + "\" absente de l'en-tete");
            return;
        }
    }
    r.header_done = true;
}

void on_row_end(int, void* context) {
    Reader& r = *static_cast<Reader*>(context);
    if (r.failed) return;
    const long row_line = r.line - r.row_breaks;
    if (!r.header_done) {
        take_header(r, row_line);
    } else if (r.field_in_row != r.header_count) {
        const bool few = r.field_in_row < r.header_count;
        fail(r, row_line, static_cast<int>(few ? r.field_in_row + 1 : r.header_count + 1),
             std::to_string(r.field_in_row) + (few ? " champs au lieu de " : " champs, plus que les ") +
                 std::to_string(r.header_count) + (few ? "" : " de l'en-tete"));
    } else {
        (*r.handler)(r.fields, row_line);
    }
    r.field_in_row = 0;
    r.row_breaks = 0;
}

// libcsv's strict mode refuses a quote inside a field that does not start
// with one, text after a closing quote, and a quote left open at the end.
void parse_error(Reader& r, csv_parser& parser, bool at_end) {
    const int code = csv_error(&parser);
    fail(r, r.line, static_cast<int>(r.field_in_row + 1),
         code == CSV_EPARSE ? (at_end ? "guillemet ouvert jamais ferme" : "guillemet mal place")
                            : std::string("lecture impossible : ") + csv_strerror(code));
}

// RFC 4180: blanks are part of a field.
int no_space(unsigned char) { return 0; }

}  // namespace

bool csv_read_bytes(const std::string& file, const char* data, size_t size, const std::vector<CsvColumn>& columns,
                    const CsvRowHandler& row, CsvError& error) {
    error = CsvError{};
    error.file = file;
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
        data += 3;
        size -= 3;
    }
    Reader r;
    r.columns = &columns;
    r.handler = &row;
    r.error = &error;
    csv_parser parser;
    if (csv_init(&parser, CSV_OPTIONS) != 0) {
        fail(r, 0, 0, "memoire insuffisante");
        return false;
    }
    csv_set_space_func(&parser, no_space);
    size_t at = 0;
    while (at < size && !r.failed) {
        const void* newline = std::memchr(data + at, '\n', size - at);
        const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) + 1 : size;
        if (csv_parse(&parser, data + at, end - at, on_field, on_row_end, &r) != end - at && !r.failed)
            parse_error(r, parser, false);
        at = end;
        if (newline && !r.failed) ++r.line;
    }
    if (!r.failed) {
        // The line of a row that ends with the file, without a line end.
        if (size > 0 && data[size - 1] == '\n') --r.line;
        if (csv_fini(&parser, on_field, on_row_end, &r) != 0 && !r.failed) parse_error(r, parser, true);
    }
    if (!r.failed && !r.header_done) fail(r, 0, 0, "fichier vide : la ligne d'en-tete manque");
    csv_free(&parser);
    return !r.failed;
}

bool csv_read_file(const char* name, const std::vector<CsvColumn>& columns, const CsvRowHandler& row,
                   CsvError& error) {
    error = CsvError{};
    error.file = name;
    // Never waits on a pipe, and follows a link only under the link rule of
    // data/input_open.h: a link planted in a shared folder is refused.
    InputRefusal why = INPUT_OPENED;
    const int fd = input_open(name, &why);
    if (fd < 0) {
        error.message = why == INPUT_UNREADABLE ? std::string("ouverture impossible : ") + std::strerror(errno)
                                                : std::string(input_refusal_text(why));
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error.message = "ce n'est pas un fichier ordinaire";
        return false;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew meanwhile
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            error.message = std::string("lecture impossible : ") + std::strerror(e);
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return csv_read_bytes(name, bytes.data(), bytes.size(), columns, row, error);
}

std::string csv_error_text(const CsvError& error) {
    std::string text = error.file;
    if (error.line > 0) text += ", ligne " + std::to_string(error.line);
    if (error.column > 0) text += ", colonne " + std::to_string(error.column);
    return text + " : " + error.message;
}
