// The two conversion pages in the main window: made when their tab is first shown or when the
// window first asks a page for something, each choice at its first item; a file opened and saved
// on a page the user has not looked at yet; what the pages tell the window (the top panel's
// height, the close) reaching it.
#include "mainwindow/TAMainForm.h"
#include "nettools/CodeConvert.h"
#include "nettools/CodeConvertPage.h"
#include "nettools/WebCodePage.h"
#include "platform/QtSjis.h"
#include "support/ConvPageControls.h"
#include "support/MainWindow.h"
#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

std::string readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

bool made(TAMainForm &f, const char *control)
{
    return f.findChild<QWidget *>(QString::fromLatin1(control)) != nullptr;
}

} // namespace

TEST(ConversionPages, AreMadeWhenTheirTabIsFirstShown)
{
    MainWindow w;
    TAMainForm &f = w.f;
    auto &fr = f.frame;
    ASSERT_FALSE(made(f, "MemoPageControlMainBodyTab08UtilLeft")) << "made with the window";
    ASSERT_FALSE(made(f, "MemolPageControlMainBodyTab09WebCodeOrgSrc")) << "made with the window";
    // The window's menus and resets run over pages not made yet, and make neither.
    f.menu.MenuSettingsInitialyze->trigger();
    f.menu.MenuSettingsSave->trigger();
    f.Initialize();
    EXPECT_FALSE(made(f, "MemoPageControlMainBodyTab08UtilLeft"));
    EXPECT_FALSE(made(f, "MemolPageControlMainBodyTab09WebCodeOrgSrc"));

    // " 文字ｺｰﾄﾞ変換 " from its top tab: its controls stand at once, each choice at its first item.
    fr.PageControlMainTop->setCurrentWidget(fr.PageControlMainTopTab10FileCodeconvert);
    ASSERT_EQ(fr.PageControlMainBody->currentWidget(), fr.PageControlMainBodyTab08Util);
    ConvPageControls c(f);
    ASSERT_NE(c.MemoPageControlMainBodyTab08UtilRight, nullptr);
    EXPECT_TRUE(c.MemoPageControlMainBodyTab08UtilRight->isVisible());
    EXPECT_TRUE(c.ToolButtonPageControlMainBodyTab08UtilOpen->isVisible());
    for (TRadioGroup *g : {c.RadioGroupUtilCharCode, c.RadioGroupUtilOut, c.RadioGroupLetterCase})
        EXPECT_EQ(g->itemIndex(), 0) << g->objectName().toStdString();
    EXPECT_EQ(c.MemolPageControlMainBodyTab09WebCodeOrgSrc, nullptr) << "the other page waits for its own tab";

    // " Ｗｅｂ ｺｰﾄﾞ変換 " likewise, reached as a lower tab; its hidden letter-case choices stay hidden.
    fr.PageControlMainBody->setCurrentWidget(fr.PageControlMainBodyTab09WebCode);
    c.find(f);
    ASSERT_NE(c.MemolPageControlMainBodyTab09WebCodeOrgSrc, nullptr);
    EXPECT_TRUE(c.MemolPageControlMainBodyTab09WebCodeOrgSrc->isVisible());
    EXPECT_TRUE(c.btnWebCodeLeftPaste->isVisible());
    EXPECT_FALSE(c.RadioGroupWebLeftCharCase->isVisible());
    for (TRadioGroup *g : {c.RadioGroupWebLeftDecode, c.RadioGroupWebLeftEncode, c.RadioGroupWebRightDecode,
                           c.RadioGroupWebRightEncode, c.RadioGroupWebLeftCharCase, c.RadioGroupWebRightCharCase})
        EXPECT_EQ(g->itemIndex(), 0) << g->objectName().toStdString();

    // The window's reset reaches the pages made: a changed choice goes back to its first item.
    c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    c.RadioGroupWebRightEncode->setItemIndex(3);
    f.Initialize();
    EXPECT_EQ(c.RadioGroupUtilOut->itemIndex(), 0);
    EXPECT_EQ(c.RadioGroupWebRightEncode->itemIndex(), 0);
}

// What the web code page tells the window: a paste on the left gives the memos the room (the top
// panel 40 pixels high), and "終了" closes the window as the File menu does.
TEST(ConversionPages, TheWebCodePageTellsTheWindow)
{
    MainWindow w;
    TAMainForm &f = w.f;
    // Reached as a lower tab under the download page.
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
    f.frame.PageControlMainBody->setCurrentWidget(f.frame.PageControlMainBodyTab09WebCode);
    const ConvPageControls c(f);
    ASSERT_NE(c.btnWebCodeLeftPaste, nullptr);
    f.setPanelMainTopHeight(300);
    QGuiApplication::clipboard()->setText(QStringLiteral("あ"));
    c.btnWebCodeLeftPaste->click();
    EXPECT_EQ(f.panelMainTopHeight(), 40);
    EXPECT_EQ(c.MemolPageControlMainBodyTab09WebCodeOrgSrc->toPlainText(), QStringLiteral("あ"));

    bool closedByMenu = false;
    QObject::connect(f.menu.MenuFileClose, &QAction::triggered, &f, [&] { closedByMenu = true; });
    c.sbWebCodeExit->click();
    EXPECT_TRUE(closedByMenu);
    EXPECT_FALSE(f.isVisible());
}

// A file opened on " 文字ｺｰﾄﾞ変換 " before its tab was ever shown: the window makes the page for the
// call, the page's text and file are the window's, and the panes show the file when the tab
// comes; its save road writes the right pane in the chosen encoding.
TEST(ConversionPages, AFileOpensAndSavesOnAPageNeverShown)
{
    MainWindow w;
    TAMainForm &f = w.f;
    const QString in = w.dir.filePath(QStringLiteral("euc.txt")), out = w.dir.filePath(QStringLiteral("utf8.txt"));
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 日本語 in EUC-JP.
        file.write("\xC6\xFC\xCB\xDC\xB8\xEC\r\n");
    }
    ASSERT_FALSE(made(f, "MemoPageControlMainBodyTab08UtilRight"));
    CodeConvertPage &page = f.codeConvertPage();
    page.dialogs.openFile = [&](QWidget *) { return toSjis(in); };
    page.dialogs.saveFile = [&](QWidget *) { return toSjis(out); };
    ConvPageControls c(f);
    ASSERT_NE(c.RadioGroupUtilCharCode, nullptr);
    EXPECT_FALSE(c.MemoPageControlMainBodyTab08UtilRight->isVisible()) << "made, not shown";
    c.RadioGroupUtilCharCode->setItemIndex(cvEuc);
    page.ToolButtonPageControlMainBodyTab08UtilOpenClick();
    EXPECT_EQ(f.state().GConvFile, toSjis(in));
    ASSERT_TRUE(f.state().GConvText);

    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab10FileCodeconvert);
    EXPECT_EQ(&f.codeConvertPage(), &page) << "one page, made once";
    ASSERT_TRUE(c.MemoPageControlMainBodyTab08UtilRight->isVisible());
    EXPECT_TRUE(c.MemoPageControlMainBodyTab08UtilRight->toPlainText().contains(QStringLiteral("日本語")));
    EXPECT_EQ(c.StatusBarPageControlMainBodyTab08Util->panelText(1), QStringLiteral("[ ") + in + QStringLiteral(" ]"));

    c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    c.btnPageControlMainBodyTab08UtisaveWithName->click();
    EXPECT_EQ(readAll(out), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\n");
    EXPECT_EQ(f.state().GConvFile, toSjis(out));
}
