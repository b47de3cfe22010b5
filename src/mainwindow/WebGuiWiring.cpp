// What the WebGUI page is handed by the window (the shared state, the status bar and the
// re-indent timers), and what it tells or asks, each event connected to its receivers.
#include "mainwindow/BrowserWindows.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/NetSearchPage.h"
#include "batchview/BatchViewPage.h"
#include "nettools/TWhoisForm.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "webgui/WebGuiEditorTabs.h"
#include "webgui/WebGuiPage.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"

#include <QApplication>
#include <QTimer>
#include <QLabel>

namespace {
// The program's one source viewer, made the first time it is to be shown or given a text.
TFormSource *sourceViewer(QWidget *window, bool make)
{
    TFormSource *f = window->findChild<TFormSource *>(QString(), Qt::FindDirectChildrenOnly);
    if (!f && make) f = new TFormSource(window);
    return f;
}
}  // namespace

WebGuiPageContext TAMainForm::webGuiContext()
{
    WebGuiPageContext c;
    c.state = &state_;
    c.StatusBar1 = StatusBar1;
    c.TimerGUILocalIndent = TimerGUILocalIndent;
    c.TimerGUIIndent = TimerGUIIndent;
    return c;
}

void TAMainForm::wireWebGuiPage()
{
    WebGuiPage *page = webGuiPage_;

    // The download page's " 文字ｺｰﾄﾞ " choice reads a fetched page's text here too: handed now
    // and at each change.
    page->setWebCharCode(downloadPage().webCharCode());
    connect(&downloadPage(), &DownloadPage::webCharCodeChanged, page, &WebGuiPage::setWebCharCode);

    // An editor tab closed: the net search counts its right-pane tabs afresh from one.
    connect(page, &WebGuiPage::tabClosed, this, [this] { netSearchPage().restartTargetTabCount(); });

    // A web page opened in the editor: the batch viewer lists its links.
    connect(page, &WebGuiPage::linksListed, this, [this](const QStringList &Links) { batchViewPage().takeLinks(Links); });

    // The sheets an opened page refers to: the download page's list of them is made afresh.
    connect(page, &WebGuiPage::pageSheetsListed, this,
            [this](const QStringList &Sheets) { downloadPage().setPageSheets(Sheets); });

    // A local page opened: it is the page file the download page's repairs and browser work on.
    connect(page, &WebGuiPage::pageFileOpened, this, [this](const std::string &File) { downloadPage().takePageFile(File); });

    // A page saved here: the download page forgets the web root of its last download.
    connect(page, &WebGuiPage::webRootForgetAsked, this, [this] { downloadPage().forgetWebRoot(); });

    // A page about to open: the window's lists and page files start empty.
    connect(page, &WebGuiPage::listsResetAsked, this, [this] {
        ListBoxAllClear();
        LocalListTextAllClear();
        FileReset();
    });

    // A document opened or turned to: the window's caption names it.
    connect(page, &WebGuiPage::captionAsked, this, [this](const std::string &Document) { SetFormCaption(*this, Document); });

    // A message for the user: the window's modal box, closed before the page goes on; while
    // the batch viewer hands a file over, the status bar instead.
    connect(page, &WebGuiPage::messageAsked, this, [this](const QString &Text) {
        if (batchViewPage().handingOver())
            StatusBar1->setPanelText(2, Text);
        else
            ShowMessageBox(this, Text);
    });

    // A notice: the whois window shows it for a few seconds (the whois timer hides it).
    connect(page, &WebGuiPage::noticeAsked, this, [this](const QString &Text) {
        TWhoisForm *w = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TWhoisForm *>(t)) w = f;
        if (!w) w = new TWhoisForm(this);
        w->setWindowTitle(QStringLiteral("ｲﾝﾃﾞﾝﾄ整形"));
        w->LabelServerDesc->setText(Text);
        w->LabelOherWhoisServer->clear();
        w->LabelTryOther->clear();
        w->show();
        TimerWhoisServer->start();
    });

    // The page asks for its own tab: it comes to the front, unless the batch viewer hands a
    // file over behind its back.
    connect(page, &WebGuiPage::showRequested, this, [this] {
        if (batchViewPage().handingOver()) return;
        setPanelMainTopHeight(30);
        frame.PageControlMainBody->setCurrentWidget(frame.PageControlMainBodyTab07DHTMLEditor);
    });

    // Before a page is shown in the desktop's browser: the program's own browser windows close
    // when the download page's " すでに開いているＩＥ " says so.
    connect(page, &WebGuiPage::browserWindowsCloseAsked, this, [this] {
        if (downloadPage().closesBrowserWindowsFirst()) CloseIEWindows(ReadIEValue(QStringLiteral("Version")));
    });

    // The source viewer: whether it shows, its text (coloured as its check box says), and
    // shown or hidden.
    connect(page, &WebGuiPage::sourceViewerStateAsked, this, [this] {
        const TFormSource *f = sourceViewer(this, false);
        webGuiPage().takeSourceViewerShowing(f && f->isVisible());
    });
    connect(page, &WebGuiPage::sourceViewerTextAsked, this, [this](const std::string &Html) {
        TFormSource *f = sourceViewer(this, true);
        SetRichText(f->RichEditSource, fromSjis(Html));
        if (f->CheckBoxColor->isChecked())
            ColorHTMLRichEdit(f->RichEditSource);
        else
            PlainRichEdit(f->RichEditSource);
    });
    connect(page, &WebGuiPage::sourceViewerToggleAsked, this, [this] {
        TFormSource *f = sourceViewer(this, true);
        f->setVisible(!f->isVisible());
    });

    // Whether a local page's parts (its sheet and script references) can be read: the
    // download engine reads them.
    connect(page, &WebGuiPage::pagePartsAsked, this, [this](const std::string &File) {
        std::vector<std::string> lines;
        webGuiPage().takePagePartsRead(DownloadPage::pageParts(File, lines) >= 0);
    });

    // "終了" on the page's toolbar: the window closes.
    connect(page, &WebGuiPage::closeRequested, this, &QWidget::close);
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
