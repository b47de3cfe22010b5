// The conversion pages: made when their tab is first shown or when something first asks for
// them, so a window that never shows them pays nothing for their controls; and what they tell,
// each event connected to its receiver.
#include "mainwindow/TAMainForm.h"
#include "nettools/CodeConvertPage.h"
#include "nettools/WebCodePage.h"
#include <QAction>

void TAMainForm::buildConversionPagesWhenShown()
{
    BuildWhenFirstShown(frame.PageControlMainBodyTab08Util, [this] { codeConvertPage(); });
    BuildWhenFirstShown(frame.PageControlMainBodyTab09WebCode, [this] { webCodePage(); });
}

CodeConvertPage &TAMainForm::codeConvertPage()
{
    if (codeConvertPage_) return *codeConvertPage_;
    codeConvertPage_ = new CodeConvertPage(frame.PageControlMainBodyTab08Util,
                                           {&state_.GConvText, &state_.GConvFile, &state_.GConvSaveFile}, this);
    // Its rows ask for their least height, as every page made with the window does.
    SizeRowsByLeast(frame.PageControlMainBodyTab08Util);

    // "終了" on the page ends the program as the File menu's close does.
    connect(codeConvertPage_, &CodeConvertPage::closeRequested, menu.MenuFileClose, &QAction::trigger);
    return *codeConvertPage_;
}

WebCodePage &TAMainForm::webCodePage()
{
    if (webCodePage_) return *webCodePage_;
    webCodePage_ = new WebCodePage(frame.PageControlMainBodyTab09WebCode, this);
    SizeRowsByLeast(frame.PageControlMainBodyTab09WebCode);

    // A text pasted on the left: the top panel shrinks to the height the page asks, so the
    // memos below take the window.
    connect(webCodePage_, &WebCodePage::panelMainTopHeightAsked, this, &TAMainForm::setPanelMainTopHeight);

    // "終了" on the page ends the program as the File menu's close does.
    connect(webCodePage_, &WebCodePage::closeRequested, menu.MenuFileClose, &QAction::trigger);
    return *webCodePage_;
}
