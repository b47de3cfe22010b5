// A rule in its home is no copy.
bool IsHttpUrl(const std::string &t) { return t.compare(0, 7, "http://") == 0 || t.compare(0, 8, "https://") == 0; }
