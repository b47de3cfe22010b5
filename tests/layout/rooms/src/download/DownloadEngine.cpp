// The page's folder may name its controls: its engine keeps its lists under their names.
std::vector<std::string> DownloadEngine::pageSheets() { return Lines("ListBoxPageCSS"); }
