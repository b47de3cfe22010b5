// Joins Utf8ToAnsi of a fixed "x" with Utf8ToAnsi of the given text.
std::string sj(const char *utf8) { return Utf8ToAnsi("x") + Utf8ToAnsi(utf8); }
