// ---------------------------------------------------------------------------
// Text that came from a student (a name, a compiler's quote of their code,
// what their program printed) made safe for the files the teaching tools
// write: valid UTF-8 whatever bytes it held, cut only between characters,
// and shown as text by a browser, a spreadsheet or a forge's Markdown,
// never taken for markup or a formula. And ASCII's digits, letters and
// spaces, as the tools read Moodle's names and the compiler's words.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <string>

namespace text {

// The text with every byte that is not part of a well-formed UTF-8
// character (a source saved in Windows-1250, say) replaced by U+FFFD.
std::string validUtf8(const std::string& text);

// At most `bytes` bytes of the text, cut where a character ends.
std::string cutUtf8(const std::string& text, std::size_t bytes);

// For HTML, as element text or an attribute's value.
std::string html(const std::string& text);

// A CSV field, quoted where it must be; one that a spreadsheet would take
// for a formula (=, +, -, @, a tab or a carriage return first) starts with
// a ' instead.
std::string csvField(const std::string& text);

// A cell of a Markdown table: no | or line break of its own, no emphasis,
// code or link, and HTML shown as text.
std::string markdownCell(const std::string& text);

// ASCII's, whatever the C library's locale says.
inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isLetterOrDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace text
