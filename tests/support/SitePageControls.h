// The controls of the favourites page and of the convenient page, found by their object names
// under a root (a window, or a test's own host of the tab sheet); null where the page has not
// been made.
#pragma once
#include "support/PageControls.h"

struct FavPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "favbrowse/FavBrowseControls.def"
#undef VK_CONTROL
    FavPageControls() = default;
    explicit FavPageControls(QWidget &Root) { find(Root); }
    void find(QWidget &Root)
    {
#define VK_CONTROL VK_FIND_CONTROL
#include "favbrowse/FavBrowseControls.def"
#undef VK_CONTROL
    }
};

struct ConviPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "mainwindow/ConviControls.def"
#undef VK_CONTROL
    ConviPageControls() = default;
    explicit ConviPageControls(QWidget &Root) { find(Root); }
    void find(QWidget &Root)
    {
#define VK_CONTROL VK_FIND_CONTROL
#include "mainwindow/ConviControls.def"
#undef VK_CONTROL
    }
};
