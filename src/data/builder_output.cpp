/*
 * Opens a builder's source before its output, and once the builder has read it, commits or
 * discards the output by the source's error flag.
 */
#include "data/builder_output.h"

#include "data/text_lines.h"

FILE* output_begin(const char* source_name, const char* name, OutputFile& out, CreationRun* run) {
    output_remove_stray(name);
    FILE* source = text_file_open(source_name);
    if (!source) return nullptr;
    if (!output_open(name, out, run)) {
        std::fclose(source);
        return nullptr;
    }
    return source;
}

int output_finish(FILE* source, OutputFile& out) {
    // Taken before fclose, after which the stream can no longer be asked.
    const int read_failed = std::ferror(source);
    std::fclose(source);
    if (read_failed) {
        output_discard(out);
        return 0;
    }
    return output_commit(out);
}
