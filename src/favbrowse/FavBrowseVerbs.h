// What the other pages ask of the favourites page: they hand it a site to open through these
// verbs, and never write its boxes.
#pragma once
#include <string>

class FavBrowsePage;

class FavBrowseVerbs {
public:
    // Page may be null while the window is built; the verbs then do nothing.
    explicit FavBrowseVerbs(FavBrowsePage *Page) : page_(Page) {}

    // The site (http or https only) opens on the left of the page.
    void browseOnLeft(const std::string &Url);
    // The site shows in the page's address box and opens on the left, as the page's "go" does.
    void takeSite(const std::string &Url);

private:
    FavBrowsePage *page_;
};
