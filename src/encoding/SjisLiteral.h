// A UTF-8 literal of the source (a caption, a message, a marker) as the program's Shift_JIS
// text: the one spelling of that step, for the window and for code that has no window.
#pragma once
#include <string>

std::string sj(const char *utf8);
