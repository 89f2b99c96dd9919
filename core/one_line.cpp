#include "core/one_line.h"

#include <cstdio>

namespace core {

namespace {

// Whether code point `c` is one that ends a line or changes the direction of the text after it: the C1
// controls, the Arabic letter mark, the left-to-right and right-to-left marks, the line and paragraph
// separators, the embeddings and overrides, and the isolates.
bool Hidden(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The code point of the two- or three-byte UTF-8 sequence at `s[i]` and its length; length 0 for any other.
std::pair<char32_t, std::size_t> Decoded(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const auto follows = [&](std::size_t k) { return i + k < s.size() && (b(k) & 0xC0) == 0x80; };
    if ((b(0) & 0xE0) == 0xC0 && follows(1))
        return {char32_t((b(0) & 0x1F) << 6 | (b(1) & 0x3F)), 2};
    if ((b(0) & 0xF0) == 0xE0 && follows(1) && follows(2))
        return {char32_t((b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F)), 3};
    return {0, 0};
}

} // namespace

std::string OneLine(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    char escape[16];
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
            ++i;
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", unsigned(c));
            out += escape;
            ++i;
            continue;
        }
        if (c >= 0x80) {
            const auto [point, length] = Decoded(utf8, i);
            if (length > 0 && Hidden(point)) {
                std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(point));
                out += escape;
                i += length;
                continue;
            }
        }
        out += char(c);
        ++i;
    }
    return out;
}

} // namespace core
