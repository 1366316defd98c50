// The keys of an index gathered while its text file is written, so that the
// index is built from them without reading the file back: each key taken
// from a line as the index builders take it from the line read back, and in
// the same order, so that the index gets the same insertions and the same
// bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "data/builders.h"

struct IndexKey {
    int32_t value;           // the line's position in the text file
    char key[LINE_KEY_MAX];  // the key's characters (none of them a NUL), NULs after a shorter key
};

struct IndexKeys {
    std::vector<IndexKey> keys;  // in the order of the lines; the last one is the key last taken
};

// Takes the key of a line just written at position of the text file for
// each of count indexes, keys[i] for the index of kinds[i]: text is length
// bytes ending with its newline and holding no NUL. A line whose position a
// 32-bit value cannot hold, or whose key is the one before, is left out, as
// the builders leave it out (the index would refuse it).
void index_keys_take(IndexKeys* keys, const IndexKind* kinds, int count, const char* text, int length,
                     long long position);

// index_keys_take for the three airport indexes (keys[0] the code index,
// keys[1] the state index, keys[2] the country index) and a line of
// "aeroports.txt" as the airport builder writes it: 42 characters and the
// newline.
void airport_keys_take(IndexKeys keys[3], const char* text, long long position);

// The index of format built from keys, as build_index builds it from its
// text file (one that this run has just written): the number of keys the
// index accepted; 0 when the run has failed (nothing is built then).
int index_build_from_keys(const IndexKeys& keys, const IndexFormat& format, CreationRun* run = nullptr);
