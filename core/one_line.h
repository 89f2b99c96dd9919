#pragma once
// Text from outside (window titles, recognised lines) made fit to print or list as one line of its own: the
// characters that would break the line, move the cursor or turn the text's direction are written as
// visible escapes, so that a title cannot add a line to a listing or pass for another field of it.
#include <string>
#include <string_view>

namespace core {

// `utf8` with TAB, line feed and carriage return as \t, \n and \r, every other C0 control and DEL as
// \xNN, the C1 controls, the line and paragraph separators and the bidirectional controls as \uNNNN.
// Everything else, bytes that are no valid UTF-8 included, is kept as it is.
std::string OneLine(std::string_view utf8);

} // namespace core
