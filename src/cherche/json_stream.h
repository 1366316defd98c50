// A JSON document written as it is made, one value at a time, in the layout
// that nlohmann-json's dump(2) gives a whole document: objects and arrays
// open on their line, one member or element a line indented by two blanks a
// level, "key": value, empty containers as {} and []. A listing of any size
// is written in the memory of its largest single value.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cherche/cherche_stream.h"

using OrderedJson = nlohmann::ordered_json;

struct JsonStream {
    ChercheStream* out;                      // where the document goes
    std::string closers;                     // per open container, outermost first: its closing bracket
    std::vector<bool> items;                 // per open container: whether it holds an item yet
    std::unique_ptr<ChercheStream> adapter;  // out, when the document goes to an ostream
};

// A document on out.
JsonStream json_stream(ChercheStream& out);
JsonStream json_stream(std::ostream& out);
// Opens an object or an array: the document itself, an element of the
// array open last (key null), or a member of the object open last.
void json_open_object(JsonStream& json, const char* key = nullptr);
void json_open_array(JsonStream& json, const char* key = nullptr);
// Closes the container open last; closing the document ends its line.
void json_close(JsonStream& json);
// One value, whole, as an element (key null) or a member.
void json_put(JsonStream& json, const char* key, const OrderedJson& value);

// A value as the answers write it: indented by 2, ASCII only (every other
// character as \u escapes), bytes that are not UTF-8 replaced.
std::string json_text(const OrderedJson& value);
