// Readers of EUC-JP and ISO-2022-JP for text that may be damaged (pasted, cut, written by
// another program): the damaged bytes alone give way, and what surrounds them comes through.
#pragma once

#include <string>
#include <string_view>

// EUC-JP with every byte that begins no EUC-JP unit replaced by one "・" (0xA1 0xA6), so that a
// converter does not take it for a lead byte; the text itself when it has none.
std::string MarkStrayEucBytes(const std::string &S);
// Whether MarkStrayEucBytes would change anything: learnt without a copy.
bool HasStrayEucBytes(std::string_view S);
// EucToSjis, with every byte that begins no EUC-JP unit (0x80-0xA0 and 0xFF outside a kana
// or three-byte unit, an SS2 or SS3 cut off) one "・".
std::string EucToSjisMarked(const std::string &S);
// The same into Out, which has room for twice S.size() bytes; the bytes written. Pieces cut
// after a line end convert as the whole text does.
std::size_t EucToSjisMarkedInto(std::string_view S, char *Out);
// ISO-2022-JP to Shift_JIS by its designations (ESC $ B, ESC $ @, ESC ( B, ESC ( J) only: any
// other ESC stays with the bytes after it; a designation cut off by the end is dropped.
std::string JisToSjisByDesignations(const std::string &S);
