// What the WebGUI page reaches of the window: the shared state, the batch viewer's and the
// download page's verbs, the status bar, the timers, the message box and the notice window.
#include "mainwindow/BrowserWindows.h"
#include "mainwindow/SmallForms.h"
#include "download/DownloadEngine.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/NetSearchPage.h"
#include "batchview/BatchViewPage.h"
#include "nettools/TWhoisForm.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiEditorTabs.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiToolPages.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"

#include <QApplication>
#include <QTimer>
#include <QLabel>

WebGuiPageContext TAMainForm::webGuiContext()
{
    WebGuiPageContext c;
    c.state = &state_;
    c.StatusBar1 = StatusBar1;
    c.tabClosed = [this] { netSearchPage().restartTargetTabCount(); };
    c.TimerGUILocalIndent = TimerGUILocalIndent;
    c.TimerWhoisServer = TimerWhoisServer;
    c.TimerGUIIndent = TimerGUIIndent;
    c.batchTakeLinks = [this](const QStringList &links) { batchViewPage().takeLinks(links); };
    c.setPageSheets = [this](const QStringList &sheets) { downloadPage().setPageSheets(sheets); };
    c.webCharCode = [this] { return downloadPage().webCharCode(); };
    c.baseHref = [](const std::string &html) { return GetBaseHref(html); };
    c.resetLists = [this] {
        ListBoxAllClear();
        LocalListTextAllClear();
        FileReset();
    };
    c.setFormCaption = [this](const std::string &url) { SetFormCaption(*this, url); };
    c.pageParts = [](const std::string &file, std::vector<std::string> &lines) {
        return DownloadPage::pageParts(file, lines);
    };
    // While the batch viewer hands a file over, a message goes to the status bar instead.
    c.message = [this](const QString &text) {
        if (batchViewPage().handingOver())
            StatusBar1->setPanelText(2, text);
        else
            ShowMessageBox(this, text);
    };
    // The notice shows in the whois window for a few seconds (the whois timer hides it).
    c.showNotice = [this](const QString &text) {
        TWhoisForm *w = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TWhoisForm *>(t)) w = f;
        if (!w) w = new TWhoisForm(this);
        w->setWindowTitle(QStringLiteral("ｲﾝﾃﾞﾝﾄ整形"));
        w->LabelServerDesc->setText(text);
        w->LabelOherWhoisServer->clear();
        w->LabelTryOther->clear();
        w->show();
        TimerWhoisServer->start();
    };
    c.showPage = [this] {
        if (batchViewPage().handingOver()) return;
        setPanelMainTopHeight(30);
        frame.PageControlMainBody->setCurrentWidget(frame.PageControlMainBodyTab07DHTMLEditor);
    };
    c.takeDownloadPageFile = [this](const std::string &file) { state_.GGlobalFile = file; };
    c.forgetDownloadWebRoot = [this] { state_.GWebRoot.clear(); };
    c.closeIE = [this] {
        if (downloadPage().closesBrowserWindowsFirst()) CloseIEWindows(ReadIEValue(QStringLiteral("Version")));
    };
    // The source viewer is made the first time it is asked for.
    auto viewer = [this](bool make) -> TFormSource * {
        TFormSource *f = findChild<TFormSource *>(QString(), Qt::FindDirectChildrenOnly);
        if (!f && make) f = new TFormSource(this);
        return f;
    };
    c.formSourceShowing = [viewer] {
        TFormSource *f = viewer(false);
        return f && f->isVisible();
    };
    c.setFormSourceText = [viewer](const std::string &html) {
        TFormSource *f = viewer(true);
        SetRichText(f->RichEditSource, fromSjis(html));
        if (f->CheckBoxColor->isChecked())
            ColorHTMLRichEdit(f->RichEditSource);
        else
            PlainRichEdit(f->RichEditSource);
    };
    c.toggleFormSource = [viewer] {
        TFormSource *f = viewer(true);
        f->setVisible(!f->isVisible());
    };
    c.closeMainWindow = [this] { close(); };
    return c;
}

// The editors' engine pages cost most of a start's time and memory (each brings a renderer):
// they are made when their page is first shown, or when a road that hands a page over (the
// batch viewer, a "not obtained" file) first uses an editor; a window never shown (a test's)
// makes them at the first turn of the event loop.
void TAMainForm::createWebGuiEditors()
{
    TProfDHTMLEdit2::deferEngines(true);
    WebGuiEditorTabs &editors = webGuiPage().editorTabs();
    editors.CreateCanvas(QString());
    editors.CreateTempEditor(QString());
    editors.CreateCurrentEditor(QString());
    TProfDHTMLEdit2::deferEngines(false);
    QTimer::singleShot(0, this, [this] {
        if (!isVisible()) startEditorEngines();
    });
    // After the tab's own handler has shown the page that holds the editors.
    for (QTabWidget *tabs : {frame.PageControlMainTop, frame.PageControlMainBody})
        connect(tabs, &QTabWidget::currentChanged, this,
                [this] { QTimer::singleShot(0, this, [this] { startEditorEnginesIfShown(); }); });
}

void TAMainForm::startEditorEnginesIfShown()
{
    if (state_.GActiveEditor && state_.GActiveEditor->isVisible()) startEditorEngines();
}

void TAMainForm::startEditorEngines() { TProfDHTMLEdit2::startDeferredEngines(); }

// The page's editor tabs are WebGuiEditorTabs' editors: a new tab is a new editor, the page
// opened goes into the current one, and its source and modified flag are read from it.
void TAMainForm::wireWebGuiEditors()
{
    WebGuiPage *p = webGuiPage_;
    p->createCanvas = [this]() -> QWidget * {
        TProfDHTMLEdit2 *ed = webGuiPage().editorTabs().CreateCanvas(QString());
        return ed ? ed->parentWidget() : nullptr;
    };
    p->loadEditor = [this](const std::string &file, const std::string &text) {
        LoadLocalPage(state_.GActiveEditor, file, text);
    };
    p->editorSource = [this]() -> std::optional<std::string> {
        // Without a document the opened page's text stands; a read that did not answer is no page.
        if (!state_.GActiveEditor || !state_.GActiveEditor->DocumentReady()) return std::string();
        std::string s;
        if (!ReadEditorSourceSjis(state_.GActiveEditor, EditorPart::Whole, s)) return std::nullopt;
        return s;
    };
    p->editorTabs().EditorClickHandler = [p](QObject *s) { p->EditorClick(s); };
    p->editorTabs().EditorChangeHandler = [p](QObject *s) { p->EditorChange(s); };
    // The search tools are made after this hook; the copy finds them when it is pressed.
    p->copyIndentResult = [p] { p->tools().search->btnAllHTMLSrcTab07IndentSearchHTMLCOPYClick(); };
    p->tabModified = [](QWidget *tab) {
        const auto eds = tab ? tab->findChildren<TProfDHTMLEdit2 *>() : QList<TProfDHTMLEdit2 *>();
        return !eds.isEmpty() && eds.last()->IsDirty();
    };
}
