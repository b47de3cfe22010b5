// The main window's life cycle on a real (offscreen) window: creation, show sequence, the
// reset routines, and closing.
#include "batchview/BatchViewPage.h"
#include "mainwindow/TAMainForm.h"
#include "mainwindow/ConviPage.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/TWebbrowser.h"
#include "webgui/WebGuiPage.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/IpToolsPageControls.h"
#include "support/TestHttpServer.h"
#include "support/MainWindow.h"
#include "support/SitePageControls.h"
#include "support/WebGuiPageControls.h"
#include <QAction>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTest>
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include <gtest/gtest.h>

namespace {
// Shown by each test itself: the start values are looked at before the show.
struct Form : MainWindow {
    Form() : MainWindow(false) {}
};
} // namespace

TEST(MainForm, ShowWithoutSettingsKeepsDefaultsAndOpensOnNetSearch)
{
    Form f;
    EXPECT_FALSE(f->state().GFormShown);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    EXPECT_TRUE(f->state().GFormShown);
    EXPECT_EQ(f->windowTitle(), TAMainForm::longTitle());
    EXPECT_EQ(f->menu.MenuConviiTSameScreen->text(), QStringLiteral("「次へ」のため、同じ「左」画面に表示"));
    EXPECT_EQ(f->frame.PageControlMainTop->currentWidget(), f->frame.PageControlMainTopTab00GoogleSearch);
    EXPECT_EQ(NetPageControls(*f).PageControlBaseBrowser->currentWidget(), NetPageControls(*f).PageControlBaseBrowserTab01Browser);
    // The options ask for 420 pixels and get no more than their rows need.
    TPanel *top = NetPageControls(*f).PanelPageControlMainTopTab00GoogleSearchTop;
    EXPECT_EQ(top->height(), std::min(420, TRowClipper::contentHeight(top)));
    EXPECT_EQ(f->panelMainTopHeight(), 650);
    EXPECT_FALSE(f->frame.PageControlMainBody->isVisible());
    // Initialize's start values survive the show when no settings file exists.
    EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseCount->value(), 5);
    f->conviPage();
    EXPECT_EQ(ConviPageControls(*f.form).RadioGroupYouTube->itemIndex(), 1);
    EXPECT_EQ(dlOf(*f).RadioGroupCharCodeMode->itemIndex(), 0);
    EXPECT_EQ(f->state().GAppName, "VORN-KYMBrowser");
    // With no settings file the path still names a file that the next start finds.
    EXPECT_TRUE(QString::fromStdString(f->state().GSettingsFile).endsWith(QStringLiteral("/VORNKYMB.inf")));
    f->close();
}

// The window carries the program's own icon (compiled in, the pictures the desktop entry names)
// at each size a desktop asks for, and its platform window is handed it.
TEST(MainForm, WindowShowsTheProgramIcon)
{
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    const QIcon icon = f->windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
        // Drawn, not an empty picture: the middle is opaque.
        EXPECT_EQ(qAlpha(image.pixel(size / 2, size / 2)), 255) << size;
    }
    ASSERT_NE(f->windowHandle(), nullptr);
    EXPECT_FALSE(f->windowHandle()->icon().isNull());
    f->close();
}

TEST(MainForm, FirstStartShowsThePanesFillingTheWindow)
{
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    // No settings file: the whole screen, or as little more as the window's contents need.
    const QSize frame = f->frameGeometry().size() - f->size();
    const QSize want = (f->screen()->availableGeometry().size() - frame).expandedTo(f->minimumSizeHint());
    EXPECT_EQ(f->size().width(), want.width());
    EXPECT_EQ(f->size().height(), want.height());
    // On a desktop of 1600x1000 the panes take what the search options leave: the window's other
    // rows (menu, tabs, the URL rows, the status bars) take no more than 17 lines of its font,
    // whose height the locale chooses.
    f->resize(1600, 1000);
    TPanel *top = NetPageControls(*f).PanelPageControlMainTopTab00GoogleSearchTop;
    const struct {
        bool stdTop;
        int options;
    } rows[] = {{false, std::min(420, TRowClipper::contentHeight(top))}, {true, 70}};
    for (const auto &r : rows) {
        f->menu.MenuViewStdTopHeight->setChecked(!r.stdTop);
        f->menu.MenuViewStdTopHeight->trigger();
        ASSERT_TRUE(waitUntil([&] { return top->height() == r.options; }, 5000)) << top->height();
        TWebbrowser *left = NetPageControls(*f).BaseBrowser;
        const int minPane = 1000 - r.options - 17 * f->fontMetrics().lineSpacing();
        EXPECT_TRUE(waitUntil([&] { return left->height() >= minPane; }, 5000))
            << "options " << r.options << ": left pane " << left->height() << " px";
        EXPECT_TRUE(left->isVisible());
        // No empty band under the tool pages while the lower page control is hidden.
        EXPECT_FALSE(f->frame.PanelMainBody->isVisible());
        EXPECT_GE(f->frame.PanelMainTop->height(), f->frame.Splitter1->height() - 1);
    }
    // The lower pages come back with their own share.
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab06WebGUI);
    EXPECT_TRUE(f->frame.PageControlMainBody->isVisible());
    EXPECT_TRUE(waitUntil([&] { return f->frame.PanelMainBody->height() > 100; }, 5000)) << f->frame.PanelMainBody->height();
    // " メイン " below tells the editing area's height in the WebGUI page's own status bar; the
    // main one keeps its charset panel.
    f->StatusBar1->setPanelText(0, QStringLiteral(" 【 utf-8 】"));
    f->frame.PageControlMainBody->setCurrentWidget(f->frame.PageControlMainBodyTab02PageInnerFile);
    f->frame.PageControlMainBody->setCurrentWidget(f->frame.PageControlMainBodyTab01Main);
    EXPECT_EQ(guiOf(*f).StatusBar->panelText(0),
              QStringLiteral(" H: [ ") + QString::number(guiOf(*f).SpinEditGUIAreaHeight->value()) + QStringLiteral(" ]"));
    EXPECT_EQ(f->StatusBar1->panelText(0), QStringLiteral(" 【 utf-8 】"));
    f->close();
}

// The handle between the tool pages and the lower pages is teal, drawn by the splitter itself: a
// style sheet would restyle every widget under it, and every page stands under it (a fifth of
// the program's idle memory went so).
TEST(MainForm, SplitterHandleTealWithoutStyleSheets)
{
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab06WebGUI);
    QSplitterHandle *handle = f->frame.Splitter1->handle(1);
    ASSERT_TRUE(waitUntil([&] { return handle->isVisible() && handle->height() == 6; }, 5000)) << handle->height();
    const QImage shot = handle->grab().toImage();
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(0, 128, 128));
    QStringList sheetStyled;
    for (QWidget *w : f->findChildren<QWidget *>())
        if (qstrcmp(w->style()->metaObject()->className(), "QStyleSheetStyle") == 0) sheetStyled << w->objectName();
    EXPECT_TRUE(sheetStyled.isEmpty()) << sheetStyled.size() << " widgets, first "
                                       << sheetStyled.mid(0, 5).join(QLatin1Char(' ')).toStdString();
    f->close();
}

// The batch viewer opening an index page leaves the net-search page's option rows whole.
TEST(MainForm, NetSearchOptionsSurviveTheBatchViewer)
{
    TestHttpServer srv;
    srv.server().Get("/index", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><a href='/a'>a</a></body></html>", "text/html");
    });
    srv.start();
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    f->resize(1600, 1000);
    TPanel *top = NetPageControls(*f).PanelPageControlMainTopTab00GoogleSearchTop;
    QWidget *ime = NetPageControls(*f).RadioGroupIME;
    ASSERT_TRUE(waitUntil([&] { return ime->isVisible(); }, 30000));
    const int before = top->height();
    auto &fr = f->frame;
    fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab07BatchPageView);
    batchOf(*f).EditPanelPanelPageControlMainTopTab07BatchPageView->setText(QString::fromStdString(srv.url("/index")));
    f->batchViewPage().sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick();
    auto *links = batchOf(*f).ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView;
    ASSERT_TRUE(waitUntil([&] { return links->count() > 0; }, 60000));
    fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab00GoogleSearch);
    EXPECT_TRUE(waitUntil([&] { return top->height() == before; }, 5000)) << top->height() << " against " << before;
    for (QWidget *w : std::initializer_list<QWidget *>{NetPageControls(*f).RadioGroupGooleSearchType, NetPageControls(*f).RadioGroupIME,
                                                       NetPageControls(*f).RadioGroupSearchNoList})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    f->close();
}

TEST(MainForm, ControlsCarryTheirNames)
{
    Form f;
    // The favourites, convenient, download and WebGUI pages, made when first asked for, with the
    // panes' set-up.
    f->favBrowsePage();
    f->conviPage();
    f->webGuiPage();
    for (const char *name : {"btnGoogleSearch", "BaseBrowser", "TargetBrowser", "PageControlMainTopTab12NotFoundCSS",
                             "ListBoxPageControlBaseBrowserTab08SearchList", "BtnEditHTMLPageSaveFolder",
                             "WebBrowserFavSideLink", "RadioGroupCommntBar", "StatusBar1", "MenuSettingsSave",
                             "sbWebGUITopFrameExit"})
        EXPECT_NE(f->findChild<QObject *>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(f->frame.PageControlMainTop->count(), 12);
    EXPECT_EQ(f->frame.PageControlMainBody->count(), 10);
    EXPECT_EQ(f->StatusBar1->panelCount(), 6);
    // The WebGUI page's own "終了" closes the window as the menu's does.
    f->show();
    f->frame.sbWebGUITopFrameExit->click();
    EXPECT_FALSE(f->isVisible());
    // Every pane, fixed or run-time, is the one browser class; a page not made yet has none.
    EXPECT_EQ(f->formBrowsers().size(), 25);
    for (TWebbrowser *wb : f->formBrowsers()) {
        ASSERT_NE(wb, nullptr);
        EXPECT_EQ(wb->LocationURL(), QStringLiteral("about:blank"));
        EXPECT_FALSE(wb->hasView()) << "a blank pane costs no engine view";
    }
}

TEST(MainForm, FileResetAndReleaseInitializeTables)
{
    Form f;
    batchOf(*f).SpinEditLinkStart->setValue(7);
    batchOf(*f).SpinEditLinkCount->setValue(7);
    NetPageControls(*f).SpinEditBatchBrowseCount->setValue(9);
    dlOf(*f).RadioGroupWebCharCode->setItemIndex(3);
    dlOf(*f).MemoDownloadText->setPlainText(QStringLiteral("x"));
    ipOf(*f).EditDomain->setText(QStringLiteral("example.jp"));
    f->state().GSearchNextIndex = 4;
    f->state().list(SharedList::GWorkList).add("keep");
    f->FileReset();
    const struct {
        int actual, expected;
        const char *what;
    } spins[] = {{batchOf(*f).SpinEditLinkStart->value(), 1, "LinkStart"},
                 {batchOf(*f).SpinEditLinkCount->value(), 20, "LinkCount"},
                 {NetPageControls(*f).SpinEditBatchBrowseCount->value(), 5, "BatchBrowseCount"},
                 {dlOf(*f).RadioGroupWebCharCode->itemIndex(), 0, "WebCharCode"},
                 {f->state().GSearchNextIndex, -1, "GSearchNextIndex"}};
    for (const auto &s : spins) EXPECT_EQ(s.actual, s.expected) << s.what;
    EXPECT_TRUE(dlOf(*f).MemoDownloadText->toPlainText().isEmpty());
    EXPECT_TRUE(ipOf(*f).EditDomain->text().isEmpty());
    EXPECT_EQ(f->state().list(SharedList::GWorkList).count(), 1) << "FileReset leaves the lists alone";

    NetPageControls(*f).CheckBoxBatchSearchBrowse->setChecked(false);
    NetPageControls(*f).CheckBoxDontCreateTab->setChecked(true);
    dlOf(*f).RadioGroupRemoveRelativeUp->setItemIndex(0);
    NetPageControls(*f).edGoogleSearch->setEditText(QStringLiteral("keyword"));
    dlOf(*f).BtnEditHTMLPageSaveFolder->setText(QStringLiteral("/tmp/x"));
    f->menu.MenuViewStdTopHeight->setChecked(true);
    f->ReleaseInitialize();
    EXPECT_TRUE(NetPageControls(*f).CheckBoxBatchSearchBrowse->isChecked());
    EXPECT_FALSE(NetPageControls(*f).CheckBoxDontCreateTab->isChecked());
    EXPECT_FALSE(f->menu.MenuViewStdTopHeight->isChecked());
    EXPECT_EQ(dlOf(*f).RadioGroupRemoveRelativeUp->itemIndex(), 1);
    EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 10);
    EXPECT_EQ(f->panelMainTopHeight(), 650);
    EXPECT_TRUE(NetPageControls(*f).edGoogleSearch->currentText().isEmpty());
    EXPECT_TRUE(dlOf(*f).BtnEditHTMLPageSaveFolder->text().isEmpty());
}

// The frameset tab's charset choice is one control: the window's initial state resets it, not a
// hidden namesake on the download tab.
TEST(MainForm, InitializeResetsTheFramesetChoice)
{
    Form f;
    TRadioGroup *choice = guiOf(*f).RadioGroupFrameSetCharCode;
    const QList<TRadioGroup *> named = f->findChildren<TRadioGroup *>(QStringLiteral("RadioGroupFrameSetCharCode"));
    ASSERT_EQ(named.size(), 1);
    EXPECT_TRUE(guiOf(*f).PageControlWebGUITopTab07Frame->isAncestorOf(choice));
    choice->setItemIndex(2);
    f->Initialize();
    EXPECT_EQ(choice->itemIndex(), 0);
}

TEST(MainForm, BrowserVersionLabel)
{
    const struct {
        const char *version, *label;
        bool ie4to7;
    } rows[] = {{"6.0", "6", true}, {"7.0.5730", "7", true}, {"8.0", "8", false}, {"10.0", "10", false},
                {"", "", false},    {"9", "9", false}};
    for (const auto &r : rows) {
        const BrowserVersionInfo v = browserVersionInfo(QString::fromLatin1(r.version));
        EXPECT_EQ(v.label, QString::fromLatin1(r.label)) << r.version;
        EXPECT_EQ(v.ie4to7, r.ie4to7) << r.version;
    }
}

TEST(MainForm, SettingsFileIsTheFirstMatchingFileNotAFolder)
{
    QTemporaryDir dir;
    QDir d(dir.path());
    EXPECT_EQ(GetInf(dir.path()), QString());
    d.mkdir(QStringLiteral("VORNKYMB0.inf"));
    EXPECT_EQ(GetInf(dir.path()), QString());
    for (const char *n : {"VORNKYMB2.inf", "VORNKYMB1.inf"}) {
        QFile file(d.filePath(QString::fromLatin1(n)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(GetInf(dir.path()), QStringLiteral("VORNKYMB1.inf"));
}

TEST(MainForm, ListFilesLoadFromTheSaveFolderWithOrWithoutSeparator)
{
    Form f;
    QTemporaryDir save;
    QFile file(QDir(save.path()).filePath(QStringLiteral("YCSSFile.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a.css\r\nb.css\r\n");
    file.close();
    dlOf(*f).BtnEditHTMLPageSaveFolder->setText(save.path());  // no trailing separator
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    EXPECT_EQ(dlOf(*f).ListBoxDownloadedCSSFile->lines(), (QStringList{QStringLiteral("a.css"), QStringLiteral("b.css")}));
    EXPECT_EQ(dlOf(*f).ListBoxAdjusttedCSS->count(), 0);
}

TEST(MainForm, CloseWritesNothingAndStopsTheSearchPanes)
{
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    NetPageControls(*f).btnGoogleSearch->setEnabled(false);
    f->TimerWaitforReady->start();
    f->close();
    EXPECT_TRUE(NetPageControls(*f).btnGoogleSearch->isEnabled());
    EXPECT_FALSE(f->TimerWaitforReady->isActive());
    EXPECT_TRUE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(Webbrowser, PageWindowCloseLeavesBlankPane)
{
    TestHttpServer http;
    http.server().Get("/close.html", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("<html><body><p id=p>x</p><script>function bye(){window.close();}</script></body></html>",
                        "text/html");
    });
    http.start();
    QWidget host;
    auto *tab = new QTabWidget(&host);
    auto *sheet = new QWidget;
    tab->addTab(sheet, QStringLiteral("1"));
    auto *wb = new TWebbrowser(sheet);
    host.resize(400, 300);
    host.show();
    QSignalSpy done(wb, &TWebbrowser::DocumentComplete);
    wb->Navigate(QString::fromStdString(http.url("/close.html")));
    EXPECT_TRUE(wb->Busy());
    ASSERT_TRUE(done.wait(15000));
    EXPECT_FALSE(wb->Busy());
    EXPECT_TRUE(wb->LocationURL().endsWith(QStringLiteral("/close.html")));
    EXPECT_EQ(wb->evalSync(QStringLiteral("document.getElementById('p').textContent")).toString(), QStringLiteral("x"));
    wb->page()->runJavaScript(QStringLiteral("bye()"));
    ASSERT_TRUE(waitUntil([&] { return wb->LocationURL() == QStringLiteral("about:blank") && !wb->Busy(); }, 15000));
    EXPECT_EQ(tab->count(), 1);
    EXPECT_EQ(sheet->findChild<TWebbrowser *>(), wb);
}

// " 説明と注意 " is not blank: it says what the pages do and what the program writes where.
TEST(MainForm, DescriptionPageTellsWhatThePagesDoAndWhatIsWritten)
{
    Form f;
    auto *desc = f->frame.PageControlMainTopTab11Desc->findChild<QTextBrowser *>(QStringLiteral("MemoDescription"));
    ASSERT_NE(desc, nullptr);
    const QString text = desc->toPlainText();
    for (const char *needle : {"ﾈｯﾄ検索", "Webﾍﾟｰｼﾞのﾀﾞｳﾝﾛｰﾄﾞ", "文字ｺｰﾄﾞ変換", "VORNKYMB.inf", ".vornkym-files", "保存していない"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(needle))) << needle;
}

// The WebGUI editors' engine pages (each a renderer's worth of memory) are not made at the
// start: the page that shows them makes them, and a page handed over before it was ever shown
// still loads whole.
TEST(MainForm, EditorEnginesWaitForTheirPageOrTheirFirstUse)
{
    const auto made = [](TProfDHTMLEdit2 *ed) { return ed && ed->findChild<TWebbrowser *>()->hasView(); };
    {
        Form f;
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        AppState &st = f->state();
        for (TProfDHTMLEdit2 *ed : {st.GActiveEditor, st.GTempEditor, st.GCurrentEditor}) EXPECT_FALSE(made(ed));
        f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab06WebGUI);
        ASSERT_TRUE(waitUntil([&] { return made(st.GActiveEditor) && made(st.GTempEditor) && made(st.GCurrentEditor); }, 10000));
        f->close();
    }
    Form f;
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.form.get()));
    const QString file = f.dir.filePath(QStringLiteral("page.html"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<html><head><title>handed over</title></head><body><p>kept</p></body></html>");
    out.close();
    f->webGuiPage().OpenFile(file.toStdString());
    TProfDHTMLEdit2 *ed = f->state().GActiveEditor;
    ASSERT_TRUE(made(ed));
    EXPECT_TRUE(ed->LoadedWhole());
    EXPECT_NE(ed->GetSource().indexOf(QStringLiteral("<p>kept</p>"), 0, Qt::CaseInsensitive), -1) << ed->GetSource().toStdString();
    f->close();
}
