#include "favbrowse/FavBrowseVerbs.h"
#include "favbrowse/FavBrowsePage.h"

void FavBrowseVerbs::browseOnLeft(const std::string &Url)
{
    if (page_) page_->NavNewspaper(Url);
}

void FavBrowseVerbs::takeSite(const std::string &Url)
{
    if (page_) page_->browseSite(Url);
}
