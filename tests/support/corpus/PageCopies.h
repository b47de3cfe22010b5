// Copies of a real page in the other encodings a server may send it in: the page with its
// charset declarations renamed or taken out, its Shift_JIS, EUC-JP and ISO-2022-JP copies.
#pragma once

#include <string>

namespace corpus {

// The charset a declaration names replaced by Name in the head's meta tags and the XML
// declaration; an empty Name takes the declarations out.
std::string redeclare(const std::string &page, const std::string &name);
// The page in Shift_JIS (what Shift_JIS lacks as numeric references), declared so; a page is
// read by its own declaration, else as UTF-8.
std::string toSjisCopy(const std::string &page);
// The Shift_JIS copy in EUC-JP, declared so.
std::string toEucCopy(const std::string &sjisCopy);
// The Shift_JIS copy in ISO-2022-JP (what it lacks as numeric references), declared so.
std::string toJisCopy(const std::string &sjisCopy);

}  // namespace corpus
