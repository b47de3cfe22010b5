// The controls of the page " ﾈｯﾄ検索 ", found by their object names under a root (a window).
#pragma once
#include "platform/TRichEdit.h"
#include "support/PageControls.h"

struct NetPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "netsearch/NetSearchControls.def"
#undef VK_CONTROL
    NetPageControls() = default;
    explicit NetPageControls(const QWidget &Root) { find(Root); }
    void find(const QWidget &Root)
    {
#define VK_CONTROL VK_FIND_CONTROL
#include "netsearch/NetSearchControls.def"
#undef VK_CONTROL
    }
};
