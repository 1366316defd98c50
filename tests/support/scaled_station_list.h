// A station list made larger for scale tests and benchmarks: the list
// repeated, the first copy as it is, every later copy with each station's
// OACI code replaced by a code of its own. The added codes are unique, none
// of them a code of the list, and they come in no order (a fixed walk over
// all four-character codes of capitals and digits), so that an index built
// from the larger list grows as it would from real codes, not as from
// codes in file order. The same list and times always give the same bytes.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace test_support {

// The content of each line of list (without its newline), in order.
inline std::vector<std::string_view> list_lines(std::string_view list) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find('\n', at);
        if (end == std::string_view::npos) end = list.size();
        lines.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// A station line of the list: 83 characters or more, neither a comment nor
// a column-heading line.
inline bool scaled_station_line(std::string_view line) {
    return line.size() >= 83 && line[0] != '!' && line.substr(0, 2) != "CD";
}

// list (a station list with a newline after each line) times over, as above.
inline std::string scaled_station_list(const std::string& list, int times) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr uint32_t codes = 36 * 36 * 36 * 36;  // 2^8 x 3^8
    // A step prime to 2 and 3 visits every code once before it comes back.
    constexpr uint64_t step = 1000003;
    constexpr size_t code_at = 20;

    const std::vector<std::string_view> lines = list_lines(list);
    std::unordered_set<std::string_view> taken;
    size_t stations = 0;
    for (std::string_view line : lines)
        if (scaled_station_line(line)) {
            taken.insert(line.substr(code_at, 4));
            ++stations;
        }
    if (times > 1 && stations * size_t(times - 1) + taken.size() > codes)
        throw std::length_error("scaled_station_list: more stations than codes");

    std::string out;
    out.reserve(list.size() * size_t(times));
    out += list;
    if (!list.empty() && list.back() != '\n') out += '\n';
    uint64_t walk = 0;
    char code[4];
    for (int copy = 1; copy < times; ++copy) {
        for (std::string_view line : lines) {
            const size_t start = out.size();
            out.append(line);
            out += '\n';
            if (!scaled_station_line(line)) continue;
            do {
                uint32_t n = uint32_t(walk * step % codes);
                ++walk;
                for (int i = 3; i >= 0; --i) {
                    code[i] = alphabet[n % 36];
                    n /= 36;
                }
            } while (taken.count(std::string_view(code, 4)) != 0);
            out.replace(start + code_at, 4, code, 4);
        }
    }
    return out;
}

}  // namespace test_support
