// The download page and the WebGUI page in the main window: made when first shown or first asked
// for, never at the start; each road that reaches them from a cold start works; the settings file
// read before they are made is written back as it was and handed to them when they are.
#include "download/pages/DownloadPage.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "netsearch/NetSearchPage.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/MainWindow.h"
#include "support/WebGuiPageControls.h"
#include <QAction>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

bool made(TAMainForm &f, const char *control) { return f.findChild<QWidget *>(QString::fromLatin1(control)) != nullptr; }

bool hasPane(TAMainForm &f, const char *name)
{
    for (TWebbrowser *wb : f.formBrowsers())
        if (wb->objectName() == QLatin1String(name)) return true;
    return false;
}

std::string bytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

} // namespace

// From a cold start each road reaches the pages it needs: both are made then (the WebGUI page
// makes the download page, on whose sheet its hidden editors stand), in either order of first
// showing, with their panes set up as the window's own.
TEST(ToolPages, AreMadeByTheFirstRoadThatNeedsThem)
{
    const QString link = QStringLiteral("http://127.0.0.1:1/page.html");
    const struct {
        const char *road;
        std::function<void(TAMainForm &)> take;
        std::function<void(TAMainForm &)> check;
    } roads[] = {
        {"a link routed from the net search",
         [&](TAMainForm &f) { emit f.netSearchPage().linkRouted(link, QStringLiteral("http://127.0.0.1:1/")); },
         [&](TAMainForm &f) {
             EXPECT_EQ(dlOf(f).ComboBoxUrl->currentText(), link);
             EXPECT_GE(dlOf(f).ComboBoxDirectUrl->findText(link), 0) << "offered as a direct download";
             EXPECT_EQ(guiOf(f).ComboBoxGUIEditorURL->currentText(), link);
         }},
        {"the Settings menu's return to the initial state",
         [](TAMainForm &f) { f.menu.MenuSettingsInitialyze->trigger(); },
         [](TAMainForm &f) {
             EXPECT_EQ(dlOf(f).RadioGroupRemoveRelativeUp->itemIndex(), 1);
             EXPECT_EQ(guiOf(f).PanelPageControlMainBodyDHTMLTop->maximumHeight(), 145);
         }},
        {"the WebGUI tab first",
         [](TAMainForm &f) { f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab06WebGUI); },
         [](TAMainForm &f) {
             EXPECT_EQ(f.frame.PageControlMainBody->currentWidget(), f.frame.PageControlMainBodyTab07DHTMLEditor);
             EXPECT_TRUE(guiOf(f).ComboBoxGUIEditorURL->isVisible());
         }},
        {"the download page's editor sheet first",
         [](TAMainForm &f) {
             f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
             ASSERT_FALSE(made(f, "ComboBoxGUIEditorURL")) << "the download tab alone makes its own page";
             const DownloadTabControls dl = dlOf(f);
             EXPECT_TRUE(dl.ComboBoxUrl->isVisible());
             dl.PageControlMainBodyRight->setCurrentWidget(dl.PageControlmainBodyRightTab02Download);
         },
         [](TAMainForm &f) { EXPECT_TRUE(made(f, "ComboBoxGUIEditorURL")); }},
    };
    for (const auto &r : roads) {
        SCOPED_TRACE(r.road);
        MainWindow w;
        TAMainForm &f = w.f;
        ASSERT_FALSE(made(f, "ComboBoxUrl")) << "made with the window";
        ASSERT_FALSE(made(f, "ComboBoxGUIEditorURL")) << "made with the window";
        EXPECT_FALSE(hasPane(f, "WebBrowserMain"));
        EXPECT_EQ(f.state().GActiveEditor, nullptr);
        r.take(f);
        ASSERT_TRUE(made(f, "ComboBoxUrl"));
        ASSERT_TRUE(made(f, "ComboBoxGUIEditorURL"));
        r.check(f);
        // The pages' panes are the window's now, each on a blank page; the hidden editors stand
        // on the download page's sheet.
        for (const char *pane : {"WebBrowserMain", "WebBrowserDownload", "WebBrowserFoundLocalImageFile"})
            EXPECT_TRUE(hasPane(f, pane)) << pane;
        ASSERT_NE(f.state().GActiveEditor, nullptr);
        ASSERT_NE(f.state().GTempEditor, nullptr);
        EXPECT_TRUE(f.downloadPage().editorSheet()->isAncestorOf(f.state().GTempEditor));
    }
}

// A start reads the settings file without making the pages: it keeps what the file gives them
// (their standard height sizes the window at once) and hands it over when they are made, as a
// save makes them; the save writes back the file it read, byte for byte.
TEST(ToolPages, SettingsReadBeforeThePagesAreMadeAreKeptAndHandedOver)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("VORNKYMB.inf"));
    const QString url = QStringLiteral("http://example.jp/日本語/page.html");
    {
        MainWindow a(dir.path());
        const DownloadTabControls dl = dlOf(a.f);
        dl.ComboBoxUrl->setEditText(url);
        dl.SpinEditMainTopPanelHeight->setValue(480);
        dl.RadioGroupRemoveUrlRoot->setItemIndex(1);
        const WebGuiPageControls gui = guiOf(a.f);
        gui.EditGUISearchWord->setText(QStringLiteral("表"));
        gui.RadioGroupTDIndentation->setItemIndex(1);
        a.f.menu.MenuSettingsSave->trigger();
    }
    // A start over a file sizes its window and panes as every later start does: its save is
    // the file such a start reads.
    {
        MainWindow b(dir.path());
        b.f.menu.MenuSettingsSave->trigger();
    }
    const std::string written = bytesOf(file);
    ASSERT_NE(written.find("MainTopPanelHeight=480"), std::string::npos);

    MainWindow c(dir.path());
    TAMainForm &f = c.f;
    EXPECT_EQ(f.panelMainTopHeight(), 480) << "the standard height, from the file before its page is made";
    EXPECT_FALSE(made(f, "ComboBoxUrl"));
    EXPECT_FALSE(made(f, "ComboBoxGUIEditorURL"));
    QFile::remove(file);
    f.menu.MenuSettingsSave->trigger();
    EXPECT_EQ(bytesOf(file), written);

    const DownloadTabControls dl = dlOf(f);
    EXPECT_EQ(dl.ComboBoxUrl->currentText(), url);
    EXPECT_EQ(dl.ComboBoxBatchDownloadURL->currentText(), url) << "what follows the load";
    EXPECT_EQ(dl.SpinEditMainTopPanelHeight->value(), 480);
    EXPECT_EQ(dl.RadioGroupRemoveUrlRoot->itemIndex(), 1);
    const WebGuiPageControls gui = guiOf(f);
    EXPECT_EQ(gui.EditGUISearchWord->text(), QStringLiteral("表"));
    EXPECT_EQ(gui.RadioGroupTDIndentation->itemIndex(), 1);
}
