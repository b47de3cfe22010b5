// Separators in Shift_JIS paths: a "\" may be the second byte of a character ("表" is 0x95
// 0x5C, "ソ" 0x83 0x5C), so byte rules over a path step over double-byte characters.
#pragma once
#include "encoding/SjisBytes.h"
#include <string>

// Every "\" that is a character of its own made "/".
inline void ForwardSlashesInPlace(std::string &s)
{
    for (std::size_t i = 0; i < s.size(); i += sjisCharLen(s, i))
        if (s[i] == '\\') s[i] = '/';
}
