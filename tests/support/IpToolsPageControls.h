// The controls of the page " ＩＰｱﾄﾞﾚｽの取得 ", found by their object names under a root (a
// window, or a test's own host of the tab sheet).
#pragma once
#include "mainwindow/TAMainForm.h"
#include "nettools/IpToolsPage.h"
#include "support/PageControls.h"

struct IpToolsPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "nettools/IpToolsControls.def"
#undef VK_CONTROL
    IpToolsPageControls() = default;
    explicit IpToolsPageControls(QWidget &Root) { find(Root); }
    void find(QWidget &Root)
    {
#define VK_CONTROL VK_FIND_CONTROL
#include "nettools/IpToolsControls.def"
#undef VK_CONTROL
    }
};

// The page's controls in a window, the page made first: what it was handed before shows then.
inline IpToolsPageControls ipOf(TAMainForm &Form)
{
    Form.ipToolsPage().build();
    return IpToolsPageControls(Form);
}
