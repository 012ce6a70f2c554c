// Code page 437 and Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pr {

// The Unicode code point of the glyph a PC screen shows for a CP437 byte (01h-1Fh and 7Fh
// as their pictures: smileys, arrows, the house).
char32_t Cp437ToUnicode(uint8_t byte);
// The CP437 byte showing the code point, if any. Plain ASCII maps to itself.
std::optional<uint8_t> UnicodeToCp437(char32_t codePoint);
// UTF-8 text of CP437 bytes, every byte as its glyph.
std::string Cp437ToUtf8(std::string_view bytes);
// A CP437 byte stream for a UTF-8 terminal: 00h-7Eh pass as they are (controls stay controls,
// so escape sequences keep working), 7Fh-FFh become their glyphs.
std::string Cp437StreamToUtf8(std::string_view bytes);
void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace pr
