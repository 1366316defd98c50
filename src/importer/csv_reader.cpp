// The CSV files read through libcsv, fed in blocks as they are read (it
// parses incrementally), so that a file is never held whole. libcsv reports
// every line end (CSV_REPALL_NL), blank lines included, which keeps the line
// count: a row starts on the line after the last row end, and the line
// breaks of its quoted fields are counted as they are handed over.
#include "importer/csv_reader.h"

#include "files/file_io.h"
#include "store/input_open.h"

#include <csv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned char CSV_OPTIONS = CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL;

// The bytes read from a file at a time.
constexpr size_t BLOCK_SIZE = 64 * 1024;

struct Reader {
    const std::vector<CsvColumn>* columns;  // what the caller wants
    const CsvRowHandler* handler;           // where the rows go
    CsvError* error;                        // set once failed
    bool failed = false;
    bool header_done = false;
    std::vector<std::string> header;  // the header's names, until it is done
    std::vector<int> slot_of_field;   // per header field: its wanted column, or -1
    std::vector<std::string> fields;  // the wanted fields of the row being read
    size_t header_count = 0;          // fields of the header, hence of every row
    size_t field_in_row = 0;          // fields of the current row read so far
    long line = 1;                    // the physical line where the current row starts
    long row_breaks = 0;              // quoted line breaks in the current row so far
};

// What the blocks handed to libcsv have held so far.
struct Fed {
    bool started = false;  // past the byte-order mark, or sure there is none
    char head[3] = {};     // the first bytes, until they tell
    size_t head_size = 0;
    bool last_newline = false;  // the last byte handed over was a line feed
};

void fail(Reader& r, long line, int column, const std::string& message) {
    r.failed = true;
    r.error->line = line;
    r.error->column = column;
    r.error->message = message;
}

long breaks_in(const char* data, size_t size) {
    long n = 0;
    if (size == 0) return 0;  // data may then be null
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data)))); ++p) ++n;
    return n;
}

// The line feeds of a field, eight bytes at a time: most fields are short
// and hold none, where a search call would cost more than the field.
long breaks_in_field(const char* text, size_t size) {
    constexpr uint64_t ONES = 0x0101010101010101ULL, HIGHS = 0x8080808080808080ULL;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, text + i, sizeof word);
        const uint64_t x = word ^ (ONES * '\n');
        if ((x - ONES) & ~x & HIGHS) return breaks_in(text, size);  // one at least: counted the plain way
    }
    for (; i < size; ++i)
        if (text[i] == '\n') return breaks_in(text, size);
    return 0;
}

void on_field(void* data, size_t size, void* context) {
    Reader& r = *static_cast<Reader*>(context);
    if (r.failed) return;
    const char* text = data ? static_cast<const char*>(data) : "";
    r.row_breaks += breaks_in_field(text, size);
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

void on_row_end(int end, void* context) {
    Reader& r = *static_cast<Reader*>(context);
    if (r.failed) return;
    const long row_line = r.line;
    r.line += r.row_breaks + (end == '\n');
    r.row_breaks = 0;
    if (r.field_in_row == 0) return;  // a blank line, or the LF of a CR LF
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
}

// RFC 4180: blanks are part of a field.
int no_space(unsigned char) { return 0; }

// libcsv's strict mode refuses a quote inside a field that does not start
// with one, text after a closing quote, and a quote left open at the end.
// The line of the byte being read: the current row's first, past the line
// breaks of its fields handed over and of the field being read (which
// libcsv holds; a line break outside quotes would have ended the row).
long current_line(const Reader& r, const csv_parser& parser) {
    return r.line + r.row_breaks + breaks_in(reinterpret_cast<const char*>(parser.entry_buf), parser.entry_pos);
}

void parse_error(Reader& r, csv_parser& parser, long line, bool at_end) {
    const int code = csv_error(&parser);
    fail(r, line, static_cast<int>(r.field_in_row + 1),
         code == CSV_EPARSE ? (at_end ? "guillemet ouvert jamais ferme" : "guillemet mal place")
                            : std::string("lecture impossible : ") + csv_strerror(code));
}

// Hands size bytes to libcsv; false once the file is refused.
bool parse_block(Reader& r, csv_parser& parser, Fed& fed, const char* data, size_t size) {
    if (r.failed || size == 0) return !r.failed;
    if (csv_parse(&parser, data, size, on_field, on_row_end, &r) != size && !r.failed)
        parse_error(r, parser, current_line(r, parser), false);  // the byte refused is never a line feed
    if (r.failed) return false;
    fed.last_newline = data[size - 1] == '\n';
    return true;
}

// Hands a block over, the byte-order mark of the file's start left out.
bool feed(Reader& r, csv_parser& parser, Fed& fed, const char* data, size_t size) {
    if (fed.started) return parse_block(r, parser, fed, data, size);
    while (size > 0 && fed.head_size < 3) {
        fed.head[fed.head_size++] = *data++;
        --size;
    }
    if (fed.head_size < 3) return true;  // too few bytes yet to tell
    fed.started = true;
    if (std::memcmp(fed.head, "\xEF\xBB\xBF", 3) != 0 && !parse_block(r, parser, fed, fed.head, 3)) return false;
    return parse_block(r, parser, fed, data, size);
}

// The end of the bytes: a file shorter than a mark, and the last row.
bool finish(Reader& r, csv_parser& parser, Fed& fed) {
    if (!fed.started) {
        fed.started = true;
        if (!parse_block(r, parser, fed, fed.head, fed.head_size)) return false;
    }
    // A quote left open: the error's line is the last one that holds bytes.
    const long last_line = current_line(r, parser) - (fed.last_newline ? 1 : 0);
    if (csv_fini(&parser, on_field, on_row_end, &r) != 0 && !r.failed) parse_error(r, parser, last_line, true);
    if (!r.failed && !r.header_done) fail(r, 0, 0, "fichier vide : la ligne d'en-tete manque");
    return !r.failed;
}

// A parser for the columns wanted, its rows handed to row; false when
// libcsv cannot make one.
bool start(Reader& r, csv_parser& parser, const std::vector<CsvColumn>& columns, const CsvRowHandler& row,
           CsvError& error) {
    r.columns = &columns;
    r.handler = &row;
    r.error = &error;
    if (csv_init(&parser, CSV_OPTIONS) != 0) {
        fail(r, 0, 0, "memoire insuffisante");
        return false;
    }
    csv_set_space_func(&parser, no_space);
    return true;
}

}  // namespace

bool csv_read_bytes(const std::string& file, const char* data, size_t size, const std::vector<CsvColumn>& columns,
                    const CsvRowHandler& row, CsvError& error) {
    error = CsvError{};
    error.file = file;
    Reader r;
    csv_parser parser;
    if (!start(r, parser, columns, row, error)) return false;
    Fed fed;
    const bool ok = feed(r, parser, fed, data, size) && finish(r, parser, fed);
    csv_free(&parser);
    return ok;
}

bool csv_read_file(const char* name, const std::vector<CsvColumn>& columns, const CsvRowHandler& row, CsvError& error) {
    error = CsvError{};
    error.file = name;
    // Never waits on a pipe, and follows a link only under the link rule of
    // store/input_open.h: a link planted in a shared folder is refused.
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
    Reader r;
    csv_parser parser;
    if (!start(r, parser, columns, row, error)) {
        ::close(fd);
        return false;
    }
    Fed fed;
    std::string block(BLOCK_SIZE, '\0');
    bool ok = true;
    for (;;) {
        const ssize_t n = file_io_read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            r.failed = true;
            error = CsvError{};
            error.file = name;
            error.message = std::string("lecture impossible : ") + std::strerror(e);
            ok = false;
            break;
        }
        if (n == 0) {
            ok = finish(r, parser, fed);
            break;
        }
        if (!feed(r, parser, fed, block.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    ::close(fd);
    csv_free(&parser);
    return ok;
}

std::string csv_error_text(const CsvError& error) {
    std::string text = error.file;
    if (error.line > 0) text += ", ligne " + std::to_string(error.line);
    if (error.column > 0) text += ", colonne " + std::to_string(error.column);
    return text + " : " + error.message;
}
