// The controls of the two conversion pages, " 文字ｺｰﾄﾞ変換 " and " Ｗｅｂ ｺｰﾄﾞ変換 ", found by their
// object names under a root (a window, or a test's own host of the tab sheets).
#pragma once
#include "support/PageControls.h"

struct ConvPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "nettools/CodeConvertControls.def"
#include "nettools/WebCodeControls.def"
#undef VK_CONTROL
    ConvPageControls() = default;
    explicit ConvPageControls(QWidget &Root) { find(Root); }
    void find(QWidget &Root)
    {
#define VK_CONTROL VK_FIND_CONTROL
#include "nettools/CodeConvertControls.def"
#include "nettools/WebCodeControls.def"
#undef VK_CONTROL
    }
};
