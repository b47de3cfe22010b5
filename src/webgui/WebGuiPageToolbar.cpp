// The WebGUI page's toolbar buttons.
#include "webgui/WebGuiPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/WebFetch.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiToolPages.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QTabWidget>

using namespace webgui_page;

// --- toolbar ------------------------------------------------------------------------------------

void WebGuiPage::ToolButtonOpenClick() { setPanelHeight(58); }

void WebGuiPage::ToolBtnHTMLSrcClick() { emit sourceViewerToggleAsked(); }

void WebGuiPage::ToolButtonExitClick() { emit closeRequested(); }

// A wait cursor is held while the whole-source tab is filled from the active editor's source, with
// the check box's setting passed along.
void WebGuiPage::ToolButton5Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc);
    showWholeSource(EditorSourceSjis(st().GActiveEditor), c_.CheckBoxPageControlGUIRightTopEitireSrc->isChecked());
    // The raw pane shows the file on disk, or nothing when GGUIFile names no existing file.
    c_.RichEditPageControlGUIRightOrgEntireSrc->setText(FileExists(st().GGUIFile) ? LoadTextFile(st().GGUIFile) : std::string());
    QApplication::restoreOverrideCursor();
}

// The tool buttons show the editor's state: a toggle that the editor could not apply (no
// document yet) leaves the button as the editor is.
void WebGuiPage::ToolButtonBorderVisibleClick()
{
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    if (ed) ed->SetShowBorders(!ed->ShowBorders());
    // The button is set from the editor after the toggle, so with no active editor it is shown
    // unchecked.
    c_.ToolButtonBorderVisible->setChecked(ed && ed->ShowBorders());
}

void WebGuiPage::ToolButtonShowDetailClick()
{
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    if (ed) ed->SetShowDetails(!ed->ShowDetails());
    c_.ToolButtonShowDetail->setChecked(ed && ed->ShowDetails());
}

// For an http document only the address box is used: a text that is not an http address opens
// nothing and never falls back to the local file. Otherwise the local-file box's path opens only
// when that file exists.
void WebGuiPage::ToolButton2Click()
{
    TProfDHTMLEdit2 *ed = st().GActiveEditor;
    if (ed && ed->IsHttpDocument()) {
        const std::string url = Trim(urlToSjis(c_.ComboBoxGUIEditorURL->currentText()));
        if (IsHttpUrl(url)) OpenUrlInBrowser(url);
        return;
    }
    const std::string file = Trim(pathToSjis(c_.BtnEditDownloadLocalFile->text()));
    if (FileExists(file)) OpenUrlInBrowser(file);
}

// Brings the main tab forward and sets the panel height before the TD check runs.
void WebGuiPage::ToolButtonTempClick()
{
    c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab01Main);
    setPanelHeight(56);
    btnGUITDCheckClick();
}

void WebGuiPage::ToolButtonGUICOPYClick()
{
    // Nothing happens while tools_ is unset.
    if (tools_) tools_->search->btnAllHTMLSrcTab07IndentSearchHTMLCOPYClick();
}
