// The JSON document written as it is made.
#include "cherche/json_stream.h"

#include <string>

namespace {

constexpr int INDENT = 2;

void indent(JsonStream& json, size_t depth) {
    for (size_t i = 0; i < depth * INDENT; ++i) json.out->put(' ');
}

// The separator and the key before an item of the container open last.
void begin_item(JsonStream& json, const char* key) {
    if (json.items.empty()) return;  // the document itself
    *json.out << (json.items.back() ? ",\n" : "\n");
    json.items.back() = true;
    indent(json, json.items.size());
    if (key) *json.out << json_text(OrderedJson(key)) << ": ";
}

void open(JsonStream& json, const char* key, char bracket, char closer) {
    begin_item(json, key);
    json.out->put(bracket);
    json.closers.push_back(closer);
    json.items.push_back(false);
}

}  // namespace

std::string json_text(const OrderedJson& value) {
    return value.dump(INDENT, ' ', true, OrderedJson::error_handler_t::replace);
}

JsonStream json_stream(ChercheStream& out) { return JsonStream{&out, {}, {}, nullptr}; }

JsonStream json_stream(std::ostream& out) {
    auto adapter = std::make_unique<ChercheOstream>(out);
    ChercheStream* to = adapter.get();
    return JsonStream{to, {}, {}, std::move(adapter)};
}

void json_open_object(JsonStream& json, const char* key) { open(json, key, '{', '}'); }

void json_open_array(JsonStream& json, const char* key) { open(json, key, '[', ']'); }

void json_close(JsonStream& json) {
    if (json.items.empty()) return;
    const char closer = json.closers.back();
    const bool had_items = json.items.back();
    json.closers.pop_back();
    json.items.pop_back();
    if (had_items) {
        json.out->put('\n');
        indent(json, json.items.size());
    }
    json.out->put(closer);
    if (json.items.empty()) json.out->put('\n');
}

void json_put(JsonStream& json, const char* key, const OrderedJson& value) {
    begin_item(json, key);
    // The value's own lines, indented to its depth (a text holds no raw line
    // feed: JSON escapes it).
    const std::string text = json_text(value);
    const size_t depth = json.items.size();
    size_t from = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', from)) {
        json.out->write(text.data() + from, feed + 1 - from);
        indent(json, depth);
        from = feed + 1;
    }
    json.out->write(text.data() + from, text.size() - from);
}
