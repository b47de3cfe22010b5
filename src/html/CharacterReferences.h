// HTML character references in Shift_JIS text (a title, a link's text) read as the characters
// they stand for.
#pragma once
#include <string>

// Character references (named, decimal, hexadecimal) of a Shift_JIS text decoded as an HTML5
// parser reads them, the legacy forms without ";" too ("&copy 2024", "&lt", "&#65 "); in an
// attribute value (InAttribute) a legacy name before "=" or a letter or digit stays text. A
// character Shift_JIS lacks or would turn into another ("&yen;" into "\") becomes "?", a
// no-break space a blank, and an unknown name or a malformed reference stays as it stands.
std::string DecodeCharacterReferences(const std::string &S, bool InAttribute = false);
