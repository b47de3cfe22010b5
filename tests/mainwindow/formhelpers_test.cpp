// Folder creation, the charset rename, captions, number fields and the page-change sizes.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/MainMenuHandlers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/IpToolsPageControls.h"
#include "support/MainWindow.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(FormHelpers, CreateFolderTable)
{
    QTemporaryDir dir;
    // The temporary directory's path, converted by toSjis, plus a slash so that each row only
    // appends a relative name.
    const std::string base = toSjis(dir.path()) + "/";
    // Each row holds a path, the message expected for id 7, and the folder expected afterwards.
    // The rows show the renames: "a?b|c/d" becomes "a_b~c/d" and "x*y+z" becomes "x;y_z". Names
    // ending in .HTML, .jsx or .JPEG are refused whatever their case.
    const struct {
        std::string path;
        std::string first;
        QString created;  // the folder that exists afterwards; empty when nothing is made
    } rows[] = {
        {base + "a?b|c/d", "Folder Create OK!! 7", QStringLiteral("a_b~c/d")},
        {base + "x*y+z", "Folder Create OK!! 7", QStringLiteral("x;y_z")},
        {base + "deep/" + Utf8ToAnsi("日本/語"), "Folder Create OK!! 7", QStringLiteral("deep/日本/語")},
        {base + "page.HTML", "InvaliFoldename!!    id=7", QString()},
        {base + "script.jsx", "InvaliFoldename!!    id=7", QString()},
        {base + "img.JPEG", "InvaliFoldename!!    id=7", QString()},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path);
        // The id passed last is echoed at the end of the returned message.
        EXPECT_EQ(CreateFolder(r.path, "", 7), r.first);
        if (r.created.isEmpty()) {
            // A refused row must leave no entry whose name has a dot. The folders made by the
            // earlier rows have no dot, so this check stays valid as the loop goes on.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter(QStringLiteral(".")).size(), 0);
            continue;
        }
        EXPECT_TRUE(QDir(dir.filePath(r.created)).exists());
        // The message is preset to "stale" so the check proves the out-parameter overload
        // overwrites it. Asking again for an existing folder reports "Folder Exist!!" with the new
        // id 8.
        std::string msg = "stale";
        CreateFolder(r.path, "", 8, msg);
        EXPECT_EQ(msg, "Folder Exist!! 8");
    }
    // A file where the folder should be: reported, not thrown.
    QFile f(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A regular file named "plain" stands where a folder must go. The failure comes back as a
    // message carrying id 9 and does not escape as an exception.
    EXPECT_EQ(CreateFolder(base + "plain/sub", "", 9), "Folder Create Exception!! 9");
}

// The two overloads take their strings in opposite roles. In the first, "%12" goes in the 〔 〕
// brackets and the folder in the 【 】 brackets. In the second, the folder goes in 〔 〕 and the
// caller in 【 】. Both empty the out string.
TEST(FormHelpers, MissingFolderMessage)
{
    QStringList shown;
    // The hook records the box text instead of showing a dialog. It is cleared before the checks
    // because it captures the local list by reference.
    setMessageBoxHook([&](const QString &t) { shown << t; });
    std::string out = "x";
    MsgFolderNotExists("C:/data", "%12", 0, 5, out);
    MsgFolderNotExists("caller", "C:/data", 6, out);
    setMessageBoxHook({});
    EXPECT_TRUE(out.empty());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], QStringLiteral("ﾌｫﾙﾀﾞｰが存在しません   〔 %12 〕    id=[ 5 ]\r\n\r\n【 C:/data 】"));
    EXPECT_EQ(shown[1], QStringLiteral("ﾌｫﾙﾀﾞｰが存在しません   〔 C:/data 〕    id=[ 6 ]\r\n\r\n【 caller 】"));
}

// UTF-8 and EUC-JP names become Shift_JIS only inside meta charset, xml encoding and @charset
// declarations, whatever their case or quoting. The same names in body text stay as they are.
TEST(FormHelpers, CharsetRenameOnlyInDeclarations)
{
    const struct {
        std::string in, out;
    } rows[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Utf-8\">",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">"},
        {"<meta charset=\"EUC-JP\">", "<meta charset=\"Shift_JIS\">"},
        {"<?xml version=\"1.0\" encoding='utf-8'?>", "<?xml version=\"1.0\" encoding='Shift_JIS'?>"},
        {"@charset \"UTF-8\";", "@charset \"Shift_JIS\";"},
        {"<p>This page is UTF-8 and euc-jp text</p><meta charset=utf-8>",
         "<p>This page is UTF-8 and euc-jp text</p><meta charset=Shift_JIS>"},
        {"<p>plain</p>", "<p>plain</p>"},
    };
    for (const auto &r : rows) EXPECT_EQ(UTFEUC2ShiftJIS(r.in), r.out) << r.in;
}

TEST(FormHelpers, NumberFieldKeys)
{
    const struct {
        int key;
        QString text;
        bool accepted;
    } rows[] = {{Qt::Key_5, QStringLiteral("5"), true},          {Qt::Key_A, QStringLiteral("a"), false},
                {Qt::Key_Minus, QStringLiteral("-"), false},     {Qt::Key_Backspace, QStringLiteral("\b"), true},
                {Qt::Key_Delete, QString(), true},               {Qt::Key_Left, QString(), true},
                {Qt::Key_Return, QStringLiteral("\r"), true}};
    // Digits, Backspace, Delete, Left and Return are accepted, including keys whose text is empty.
    // Letters and minus are refused.
    for (const auto &r : rows) EXPECT_EQ(CommonkeyPressAccepts(r.key, {}, r.text), r.accepted) << r.key;

    // The same rule applies on a real spin edit. End puts the caret after "12" and X is ignored.
    // Backspace leaves "1", and 4 then gives "14".
    MainWindow w(false);
    TAMainForm &f = w.f;
    TSpinEdit *spin = batchOf(f).SpinEditLinkStart;
    spin->setValue(12);
    spin->show();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_End);
    QTest::keyClick(spin, Qt::Key_X);
    EXPECT_EQ(spin->text(), QStringLiteral("12"));
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClick(spin, Qt::Key_4);
    EXPECT_EQ(spin->text(), QStringLiteral("14"));
}

TEST(FormHelpers, CaptionsAndStatus)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    const QString before = f.windowTitle();
    // about:blank leaves the title alone, while any other URL is wrapped in "[ ]".
    SetFormCaption(f, "about:blank");
    EXPECT_EQ(f.windowTitle(), before);
    SetFormCaption(f, "http://example.jp/");
    EXPECT_EQ(f.windowTitle(), QStringLiteral("[ http://example.jp/ ]"));
    // Mode 0 prefixes the application name, and mode 2 leaves the title unchanged. Mode 1 sets the
    // long title and stores the name in GCaptionName.
    AppTitleCaption(f, "name", 0);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("VORN-KYMBrowser[ name ]"));
    AppTitleCaption(f, "x", 2);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("VORN-KYMBrowser[ name ]"));
    AppTitleCaption(f, "x", 1);
    EXPECT_EQ(f.windowTitle(), TAMainForm::longTitle());
    EXPECT_EQ(f.state().GCaptionName, "x");
    ShowProcessState(f, Utf8ToAnsi("処理中"));
    // Panel 5 shows the status text wrapped in " [ ]", decoded back from its converted form.
    EXPECT_EQ(f.StatusBar1->panelText(5), QStringLiteral(" [ 処理中 ]"));

    dlOf(f).ComboBoxUrl->setEditText(QStringLiteral("http://www.example.jp/a/b.asp?x=1"));
    // One URL is copied into five fields. For example, "/a/b.asp?x=1" gives the base directory
    // "a/" and the local file "b.html", with the query dropped and the extension replaced.
    SetMainBaseDir(f, "http://www.example.jp/a/b.asp?x=1");
    for (QString t : {dlOf(f).EditPageUrl->text(), dlOf(f).ComboBoxDirectUrl->currentText(), ipOf(f).edtHost->currentText(),
                      guiOf(f).ComboBoxGUIEditorURL->currentText(), dlOf(f).EditWebFile->text()})
        EXPECT_EQ(t, QStringLiteral("http://www.example.jp/a/b.asp?x=1"));
    EXPECT_EQ(dlOf(f).EditBaseWebDir->text(), QStringLiteral("a/"));
    EXPECT_EQ(dlOf(f).BtnEditLocalFilename->text(), QStringLiteral("b.html"));

    dlOf(f).BtnEditHTMLPageSaveFolder->setText(QStringLiteral("/tmp/x"));
    // An empty URL clears both the editor URL and the page save folder.
    SetGUIUrl(f, "");
    EXPECT_TRUE(guiOf(f).ComboBoxGUIEditorURL->currentText().isEmpty());
    EXPECT_TRUE(dlOf(f).BtnEditHTMLPageSaveFolder->text().isEmpty());

    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("http://a/"), QStringLiteral("http://b/")});
    // Combo boxes are emptied, but a line edit passed to the same call keeps its text.
    ClearItemList(&combo);
    EXPECT_EQ(combo.count(), 0);
    QLineEdit line(QStringLiteral("kept"));
    ClearItemList(&line);
    EXPECT_EQ(line.text(), QStringLiteral("kept"));

    TListBox box;
    // An empty list and a list with nothing selected both give "".
    EXPECT_EQ(ListBoxSelected(&box), "");
    box.addItems({QStringLiteral("a"), QStringLiteral("b\tc"), QStringLiteral("d")});
    EXPECT_EQ(ListBoxSelected(&box), "");
    box.setSelectionMode(QAbstractItemView::MultiSelection);
    box.item(2)->setSelected(true);
    box.item(1)->setSelected(true);
    // Item 2 is selected before item 1, yet item 1's whole text comes back, tab included.
    EXPECT_EQ(ListBoxSelected(&box), "b\tc");
}

// Each top page sets its own top-panel height, and pages without a fixed height use the spin
// edit's 555. Tall pages hide the body. mainTopHeightForPage must give the same height from the
// object name alone.
TEST(FormHelpers, PageChangeHeightsAndMenus)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    f.show();
    // The window must be exposed so that isVisible reflects the layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    dlOf(f).SpinEditMainTopPanelHeight->setValue(555);
    auto &fr = f.frame;
    const struct {
        QWidget *page;
        int height;
        bool bodyVisible;
    } rows[] = {
        {fr.PageControlMainTopTab01Main, 400, true},          {fr.PageControlMainTopTab02CSS, 700, false},
        {fr.PageControlMainTopTab03GettAllImage, 300, false}, {fr.PageControlMainTopTab06WebGUI, 30, true},
        {fr.PageControlMainTopTab07BatchPageView, 790, false}, {fr.PageControlMainTopTab10FileCodeconvert, 30, true},
        {fr.PageControlMainTopTab08WebCodeConversion, 555, false}, {fr.PageControlMainTopTab11Desc, 790, false},
        {fr.PageControlMainTopTab13FavariteBrowse, 555, false}, {fr.PageControlMainTopTab20Convi, 555, false},
        {fr.PageControlMainTopTab00GoogleSearch, 555, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.page->objectName().toStdString());
        fr.PageControlMainTop->setCurrentWidget(r.page);
        EXPECT_EQ(f.panelMainTopHeight(), r.height);
        EXPECT_EQ(fr.PageControlMainBody->isVisible(), r.bodyVisible);
        EXPECT_EQ(mainTopHeightForPage(r.page->objectName(), 555), r.height);
    }
    fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab06WebGUI);
    // Choosing the body's WebCode tab also switches the top page to WebCodeConversion. This time
    // the height is 60, not the 555 the table gives when that page is chosen directly.
    fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab09WebCode);
    EXPECT_EQ(fr.PageControlMainTop->currentWidget(), fr.PageControlMainTopTab08WebCodeConversion);
    EXPECT_EQ(f.panelMainTopHeight(), 60);

    f.menu.MenuViewSearchInfoPanel->trigger();
    EXPECT_TRUE(NetPageControls(f).PanelPageControlMainTopTab00GoogleSearchRight->isHidden());
    f.menu.MenuViewSearchInfoPanel->trigger();
    EXPECT_FALSE(NetPageControls(f).PanelPageControlMainTopTab00GoogleSearchRight->isHidden());
    // The action is unchecked first so that trigger toggles it to checked, which gives the search
    // top panel 70.
    f.menu.MenuViewStdTopHeight->setChecked(false);
    f.menu.MenuViewStdTopHeight->trigger();
    EXPECT_EQ(NetPageControls(f).PanelPageControlMainTopTab00GoogleSearchTop->height(), 70);
    f.menu.MenuViewSearchList->setChecked(false);
    // The first trigger checks the list action, selecting radio index 1 and showing the list. The
    // second trigger reverses both.
    f.menu.MenuViewSearchList->trigger();
    EXPECT_EQ(NetPageControls(f).RadioGroupSearchNoList->itemIndex(), 1);
    EXPECT_FALSE(NetPageControls(f).ListBoxBaseBrowser->isHidden());
    f.menu.MenuViewSearchList->trigger();
    EXPECT_EQ(NetPageControls(f).RadioGroupSearchNoList->itemIndex(), 0);
    EXPECT_TRUE(NetPageControls(f).ListBoxBaseBrowser->isHidden());
    f.close();
}

// Turning to the batch page checks the text in its edit field. Unix paths, file URLs and drive
// paths pass silently, while anything else raises one message.
TEST(FormHelpers, BatchPageTakesLocalPathsAndTellsOfOtherText)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QStringList shown;
    setMessageBoxHook([&](const QString &t) { shown << t; });
    auto &fr = f.frame;
    const struct {
        const char *text;
        bool message;
    } rows[] = {
        {"/home/user/page.html", false}, {"file:///tmp/a.html", false}, {"c:\\a.html", false},
        {"not a url", true},            {"www.example.jp", true},
    };
    for (const auto &r : rows) {
        shown.clear();
        // The tab is moved away first so that each row causes a fresh change onto the batch page.
        fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab00GoogleSearch);
        batchOf(f).EditPanelPanelPageControlMainTopTab07BatchPageView->setText(QString::fromUtf8(r.text));
        fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab07BatchPageView);
        EXPECT_EQ(shown.size(), r.message ? 1 : 0) << r.text;
        if (r.message && !shown.isEmpty()) { EXPECT_TRUE(shown[0].startsWith(QStringLiteral("URLが指定されていないか"))) << r.text; }
    }
    // The hook is removed before the captured list goes out of scope.
    setMessageBoxHook(nullptr);
    f.close();
}
