// The controls of the page " ﾘﾝｸされているHTML一覧から閲覧 ", found by their object names under a
// root (a window, or a test's own host of the tab sheet).
#pragma once
#include "batchview/BatchViewPage.h"
#include "mainwindow/TAMainForm.h"
#include "support/PageControls.h"

struct BatchViewPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "batchview/BatchViewControls.def"
#undef VK_CONTROL
    BatchViewPageControls() = default;
    explicit BatchViewPageControls(QWidget &Root) { find(Root); }
    void find(QWidget &Root)
    {
#define VK_CONTROL VK_FIND_CONTROL
#include "batchview/BatchViewControls.def"
#undef VK_CONTROL
    }
};

// The page's controls in a window, the page made first: what it was handed before shows then.
inline BatchViewPageControls batchOf(TAMainForm &Form)
{
    Form.batchViewPage().build();
    return BatchViewPageControls(Form);
}
