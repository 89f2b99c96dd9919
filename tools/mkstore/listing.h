#pragma once
// The escape of mkstore's printed listings: bytes outside printable ASCII, and the backslash, written as
// \xHH so that a listing stays one line of text; and its reverse, for whoever reads a listing back.
// Header-only, so that tests can read listings without linking the generator.
#include <cstdio>
#include <string>
#include <string_view>

namespace mkstore {

inline std::string Escaped(std::string_view bytes) {
    std::string text;
    for (const unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += char(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text;
}

inline std::string Unescaped(std::string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            bytes += char(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

} // namespace mkstore
