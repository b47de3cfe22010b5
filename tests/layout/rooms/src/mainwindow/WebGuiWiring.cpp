// The WebGUI page's context, planted with a lookup of the download page's list by its name.
c.pageParts = [](const std::string &file, std::vector<std::string> &lines) {
    DownloadEngine engine;
    const int r = engine.MainTopGetPageImageCSS(file, 1);
    if (r >= 0) lines = engine.Lines("ListBoxPageCSS");
    return r;
};
