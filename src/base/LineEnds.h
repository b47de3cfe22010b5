// Line ends: the program's text ends every line with CR LF, and takes a lone CR or a lone LF
// from elsewhere (a file, a page, a settings file) as a line end too. So CR CR LF is two line
// ends here. One reader differs on purpose: the text converter (encoding/TextConverter) takes
// each CR CR LF as one line end in a file whose first line end is CR CR LF, as a file written
// through two text-mode conversions carries it throughout.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Every line end (CR LF, lone CR, lone LF) made CR LF. A text handed over whose buffer has room
// for the longer form is rewritten within it, so a large file read with room to spare needs
// no second buffer.
std::string NormalizeLineBreaks(const std::string &S);
std::string NormalizeLineBreaks(std::string &&S);
// The lines of a text cut at every line end (CR LF, lone CR, lone LF), without their ends; a
// line end at the very end opens no further line.
std::vector<std::string> splitLines(std::string_view S);

// How many bytes making every line end CR LF adds: one for each CR not followed by LF and
// each LF not preceded by CR.
std::size_t lineEndGrowth(std::string_view S);
// The place of the first CR or LF in p[i, end), or end.
std::size_t nextLineBreak(const char *p, std::size_t i, std::size_t end);
