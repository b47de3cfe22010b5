// The settings file through the real window: save from the menu, a second window over the
// same program folder starts with them; the read rules; URL histories.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/Settings.h"
#include "mainwindow/TAMainForm.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/BatchViewPageControls.h"
#include "support/IpToolsPageControls.h"
#include "favbrowse/FavBrowsePage.h"
#include "support/SitePageControls.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"
#include "support/NetPageControls.h"
#include "support/WebGuiPageControls.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

namespace {


// Writes the bytes exactly as given, replacing any old content. On an open failure the ASSERT
// returns only from this helper, and the caller goes on.
void spit(const QString &path, const std::string &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Finds a key by section and name with a linear scan.
const SettingKey &keyOf(const std::vector<SettingKey> &keys, const std::string &sec, const std::string &key)
{
    for (const SettingKey &k : keys)
        if (sec == k.section && key == k.key) return k;
    // A name missing from the list throws, which fails the calling test and names the section and
    // key.
    throw std::runtime_error("no key " + sec + "/" + key);
}

} // namespace

TEST(Settings, EveryKeySurvivesRestartThroughTheMenu)
{
    // Both windows share this folder, so the second one reads the file the first one saved.
    QTemporaryDir dir;
    const std::string base = toSjis(dir.path()) + "/";
    auto a = std::make_unique<MainWindow>(dir.path());
    const std::vector<SettingKey> keysA = settingKeys(a->f);

    // A value for every key that differs from what a fresh window holds.
    auto fresh = std::make_unique<MainWindow>(dir.path(), false);
    const std::vector<SettingKey> keysFresh = settingKeys(fresh->f);
    std::map<std::string, std::string> expected;
    int n = 0;
    // keysA and keysFresh are indexed alike, so keysFresh[i] is the starting value of keysA[i].
    for (size_t i = 0; i < keysA.size(); ++i) {
        const SettingKey &k = keysA[i];
        const std::string id = std::string(k.section) + "/" + k.key;
        std::string v;
        ++n;
        // n grows for every key, the unreadable ones included, so no two keys get the same value.
        switch (k.type) {
        case IniType::String:
            // Keys checked for an existing folder or file get one made on disk, or the read would
            // empty them again.
            if (k.rule == IniRule::FolderMustExist) {
                v = base + sj("フォルダ") + std::to_string(n);
                QDir().mkpath(fromSjis(v));
            } else if (k.rule == IniRule::FileMustExist) {
                v = base + "file" + std::to_string(n) + ".txt";
                spit(fromSjis(v), "line1\r\nline2\r\n");
            } else {
                v = sj("値=") + id + " " + std::to_string(n);
            }
            break;
        // The starting integer plus 7 plus n always differs from it. For example, a starting 20 at
        // n = 3 gives 30; text that is not a number counts as 0.
        case IniType::Integer:
            v = std::to_string(IniParseInt(keysFresh[i].get(), 0) + 7 + n);
            break;
        // Booleans are flipped: "1" becomes "0", and anything else becomes "1".
        case IniType::Boolean:
            v = keysFresh[i].get() == "1" ? "0" : "1";
            break;
        }
        // Keys the file is not read back into still advance n, but get no expected value.
        if (!k.readable) continue;
        k.set(v);
        expected[id] = v;
    }
    // The fresh window is destroyed before the save, so only window a can write the file.
    fresh.reset();
    // The Settings menu stores the pane sizes into their globals before writing.
    a->f.menu.MenuSettingsSave->trigger();
    // The save stores the current pane sizes into these keys, so their expected values are read
    // back after the save rather than kept as set.
    for (const char *key : {"WebSearch/PanelHeight", "WebSearch/TopHeight", "WebSearch/TopWidth", "PanelMainTop/Height"})
        expected[key] = keyOf(keysA, std::string(key).substr(0, std::string(key).find('/')),
                              std::string(key).substr(std::string(key).find('/') + 1))
                            .get();
    // The spin edit's value is taken before a is destroyed. Both page-height keys are written from
    // it.
    const std::string spin = std::to_string(dlOf(a->f).SpinEditMainTopPanelHeight->value());
    a.reset();

    TIniFile ini(base + "VORNKYMB.inf");
    ASSERT_TRUE(ini.exists());
    EXPECT_EQ(ini.ReadString("WebSearch", "PageHeight"), spin);
    EXPECT_EQ(ini.ReadString("NetSearch", "Height"), spin);

    MainWindow b(dir.path());
    for (const SettingKey &k : settingKeys(*b)) {
        if (!k.readable) continue;
        const std::string id = std::string(k.section) + "/" + k.key;
        // On restart the show sequence resizes the top panel from the spin edit, so this key is
        // only checked in the file.
        if (id == "PanelMainTop/Height") {
            // The show sequence sizes the top panel from the spin edit afterwards.
            EXPECT_EQ(ini.ReadString("PanelMainTop", "Height"), expected[id]);
            continue;
        }
        EXPECT_EQ(k.get(), expected[id]) << id;
    }
    // On load the batch download URL mirrors ComboBoxUrl, and the tried-files folder mirrors the
    // CSS save folder.
    EXPECT_EQ(dlOf(*b).ComboBoxBatchDownloadURL->currentText(), dlOf(*b).ComboBoxUrl->currentText());
    EXPECT_EQ(dlOf(*b).BtnEditTriedWebFileSaveFolder->text(), dlOf(*b).BtnEditCSSSaveFolder->text());
    EXPECT_EQ(dlOf(*b).MemoBatchDownloadCSS->toPlainText(), QStringLiteral("line1\nline2"));
    // StdTopHeight "1" gives the top search panel a height of 70; otherwise it is 420.
    EXPECT_EQ(NetPageControls(*b).PanelPageControlMainTopTab00GoogleSearchTop->height(),
              expected["Menu/StdTopHeight"] == "1" ? 70 : 420);
}

TEST(Settings, ReadRulesTable)
{
    // One window serves every row in order: each row writes the file, runs its setup, loads the
    // file and then checks.
    MainWindow f(false);
    const std::string base = toSjis(f.dir.path()) + "/";
    QDir().mkpath(f.dir.filePath(QStringLiteral("pages")));
    const std::string pages = base + "pages";
    const std::string file = base + "VORNKYMB.inf";
    auto &st = f->state();

    // A row's before puts controls into known values, so its check can tell a kept control from an
    // overwritten one.
    const struct {
        const char *what;
        std::string ini;
        std::function<void()> before;
        std::function<void()> check;
    } rows[] = {
        {"non-positive sizes take their fallbacks",
         "[WebSearch]\r\nPanelHeight=0\r\nTopHeight=-5\r\nTopWidth=x\r\n[PageHTML]\r\nMainTopPanelHeight=0\r\n", {},
         [&] {
             // Each size that is zero, negative or not a number takes its fallback: 45, 750, 450
             // and 650 for the spin edit.
             EXPECT_EQ(st.GSearchTopHeight, 45);
             EXPECT_EQ(st.GMainTopHeight, 750);
             EXPECT_EQ(st.GSearchLeftWidth, 450);
             EXPECT_EQ(dlOf(*f).SpinEditMainTopPanelHeight->value(), 650);
         }},
        {"PanelHeight -5 as 0", "[WebSearch]\r\nPanelHeight=-5\r\n", {}, [&] { EXPECT_EQ(st.GSearchTopHeight, 45); }},
        {"missing keys leave their controls as they start", "[Project]\r\n",
         [&] {
             // These controls are set away from any fallback, so a file lacking their keys must
             // leave the values standing.
             batchOf(*f).SpinEditLinkCount->setValue(7);
             NetPageControls(*f).SpinEditBatchBrowseStart->setValue(7);
             NetPageControls(*f).SpinEditBatchBrowseCount->setValue(5);
             NetPageControls(*f).CheckBoxBatchSearchBrowse->setChecked(true);
         },
         [&] {
             EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 7);
             EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseStart->value(), 7);
             EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseCount->value(), 5);
             EXPECT_TRUE(NetPageControls(*f).CheckBoxBatchSearchBrowse->isChecked());
         }},
        {"present counts of 0 take their fallbacks", "[BatchView]\r\nBatchCount=0\r\n[NetSearch]\r\nStart=0\r\nCount=-1\r\n",
         {},
         [&] {
             // Present counts of 0 or -1 take their fallbacks: 20 links, start 1 and count 20.
             EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 20);
             EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseStart->value(), 1);
             EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseCount->value(), 20);
         }},
        {"TDMaxlenght 0 and PanelMainTop 0 leave their controls",
         "[GUIEditor]\r\nTDMaxlenght=0\r\n[PanelMainTop]\r\nHeight=0\r\n",
         [&] {
             guiOf(*f).SpinEditGUIGUIdMaxlen->setValue(100);
             f->setPanelMainTopHeight(333);
         },
         [&] {
             EXPECT_EQ(guiOf(*f).SpinEditGUIGUIdMaxlen->value(), 100);
             EXPECT_EQ(f->panelMainTopHeight(), 333);
         }},
        {"a missing boolean and a number that is none leave their controls",
         "[CSSUrl]\r\nCharCodeMode=abc\r\n[PageHTML]\r\nSave=yes\r\n",
         [&] {
             // Save=yes is not "0" or "1", and CharCodeMode=abc is no number; the controls keep
             // their values.
             dlOf(*f).CheckBoxOpenIE->setChecked(true);
             dlOf(*f).CheckBoxSaveLocalFile->setChecked(true);
             dlOf(*f).RadioGroupCharCodeMode->setItemIndex(2);
         },
         [&] {
             EXPECT_TRUE(dlOf(*f).CheckBoxOpenIE->isChecked());
             EXPECT_TRUE(dlOf(*f).CheckBoxSaveLocalFile->isChecked());
             EXPECT_EQ(dlOf(*f).RadioGroupCharCodeMode->itemIndex(), 2);
         }},
        {"a present boolean 0 unchecks", "[PageHTML]\r\nOpenIE=0\r\n", [&] { dlOf(*f).CheckBoxOpenIE->setChecked(true); },
         [&] { EXPECT_FALSE(dlOf(*f).CheckBoxOpenIE->isChecked()); }},
        {"missing folders and files are emptied, existing ones kept",
         "[Folder]\r\nDefault=" + base + "gone\r\nSaveDefault=" + pages + "\r\n[Project]\r\nFile=" + base +
             "gone.pcp\r\n[Direct]\r\nSaveFolder=" + base + "gone\r\n",
         {},
         [&] {
             // Folders and files that do not exist are read as empty, while the existing pages
             // folder is kept.
             EXPECT_EQ(st.GDefaultFolder, "");
             EXPECT_EQ(st.GSaveDefaultFolder, pages);
             EXPECT_EQ(st.GProjectFile, "");
             EXPECT_EQ(dlOf(*f).BtnEditDownloadDirectFolder->text(), QString());
         }},
        {"empty Individual Folder takes the page save folder",
         "[PageHTML]\r\nFolder=" + pages + "\r\n[Individual]\r\nFolder=\r\n", {},
         [&] {
             // An empty Individual Folder takes the PageHTML folder, and so does the local file
             // folder.
             EXPECT_EQ(dlOf(*f).BtnEditHTMLPageSaveFolder->text(), fromSjis(pages));
             EXPECT_EQ(dlOf(*f).BtnEditWebSaveLocalFileFolder->text(), fromSjis(pages));
         }},
        {"values are Shift_JIS, = kept", "[WebSearch]\r\nKeyword=" + sj("検索=語") + "\r\n", {},
         [&] { EXPECT_EQ(NetPageControls(*f).edGoogleSearch->currentText(), QStringLiteral("検索=語")); }},
        {"an EUC-JP file loads its ASCII keys", SjisToEuc(sj("[WebSearch]\r\nKeyword=日本\r\n[BatchView]\r\nBatchCount=33\r\n"), 0),
         {}, [&] { EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 33); }},
    };
    // The file is rewritten for each row, so one row's keys never leak into the next.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        spit(fromSjis(file), r.ini);
        if (r.before) r.before();
        LoadIniSettings(*f, file);
        r.check();
    }

    // Garbage bytes: no crash, and nothing read where nothing can be read.
    std::string garbage;
    // Deterministic bytes taken from the top byte of i times a constant; the file is 8192 bytes
    // long.
    for (int i = 0; i < 8192; ++i) garbage += static_cast<char>((i * 2654435761u) >> 24);
    spit(fromSjis(file), garbage);
    batchOf(*f).SpinEditLinkCount->setValue(11);
    LoadIniSettings(*f, file);
    EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 11);
    // The load reports the damage as Binary and applies nothing, so the spin edit keeps 11.
    EXPECT_EQ(f->settingsDamage, IniDamage::Binary);

    // No file: nothing applied, the URL still handed to the batch download.
    batchOf(*f).SpinEditLinkCount->setValue(9);
    dlOf(*f).ComboBoxUrl->setEditText(QStringLiteral("http://example.jp/"));
    // A missing file applies nothing, yet ComboBoxUrl is still copied to the batch download URL.
    LoadIniSettings(*f, base + "none.inf");
    EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 9);
    EXPECT_EQ(dlOf(*f).ComboBoxBatchDownloadURL->currentText(), QStringLiteral("http://example.jp/"));
}

TEST(Settings, SaveFailureIsReportedAndMenuWithoutFileDoesNothing)
{
    MainWindow f(false);
    MessagesSeen spy;
    // A folder sits where the settings file should be, so the write fails and exactly one message
    // is shown.
    const QString asFolder = f.dir.filePath(QStringLiteral("VORNKYMB.inf"));
    QDir().mkpath(asFolder);
    f->state().GSettingsFile = toSjis(asFolder);
    f->menu.MenuSettingsSave->trigger();
    ASSERT_EQ(spy.messages.size(), 1);
    EXPECT_TRUE(spy.messages[0].contains(QStringLiteral("設定ファイルに書き込めませんでした")));

    // With no settings file name, the menu does nothing: the pane size is not stored back, and no
    // message is added.
    f->state().GSettingsFile.clear();
    f->state().GSearchTopHeight = -99;
    f->menu.MenuSettingsSave->trigger();
    EXPECT_EQ(f->state().GSearchTopHeight, -99);
    EXPECT_EQ(spy.messages.size(), 1);
}

TEST(Settings, UrlHistoryRoundTrip)
{
    QTemporaryDir dir;
    const std::string file = toSjis(dir.filePath(QStringLiteral("VORNKYMB.inf")));
    TComboBox combo;
    // An empty combo writes no section at all.
    ComoBoxSaveToINI(file, "registedGUIUrl", &combo, 0);
    EXPECT_FALSE(TIniFile(file).read().hasSection("registedGUIUrl"));

    // Items with half-width kana, spaces at both ends and quotes must come back exactly as they
    // were.
    combo.addItems({QStringLiteral("http://a.jp/"), QStringLiteral("http://b.jp/?q=1&r=ｶﾅ"), QStringLiteral(" 前後に空白 "),
                    QStringLiteral("\"quoted\"")});
    ComoBoxSaveToINI(file, "registedGUIUrl", &combo, 0);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("registedGUIUrl", "registedGUIUrl0"), "http://a.jp/");
    // Items are stored as Shift_JIS, under the section name with the item's index added.
    EXPECT_EQ(ini.ReadString("registedGUIUrl", "registedGUIUrl1"), toSjis(combo.itemText(1)));

    {
        // A comment an editor put into the section is no item.
        std::string text = ini.read().text();
        // A comment line is put before the first item. The load must skip it, and the counts must
        // still match.
        text.insert(text.find("registedGUIUrl0"), "; URL history\r\n");
        std::ofstream(ToSystemPath(file), std::ios::binary | std::ios::trunc) << text;
    }
    TComboBox back;
    // The old item must be replaced, not kept: the loaded count equals the saved count.
    back.addItem(QStringLiteral("old"));
    ComoBoxLoadFromINI(file, "registedGUIUrl", &back, 0);
    ASSERT_EQ(back.count(), combo.count());
    for (int i = 0; i < combo.count(); ++i) EXPECT_EQ(back.itemText(i), combo.itemText(i));

    // A shorter history replaces the longer one whole.
    while (combo.count() > 1) combo.removeItem(1);
    ComoBoxSaveToINI(file, "registedGUIUrl", &combo, 0);
    EXPECT_EQ(ini.ReadSectionValues("registedGUIUrl").size(), 1u);
    // Clearing removes the whole section.
    ComoBoxClearToINI(file, "registedGUIUrl");
    EXPECT_FALSE(ini.read().hasSection("registedGUIUrl"));

    // SplitAtDelimiter splits at the first "=": the head takes what comes before it, and rest
    // keeps what follows. Text without "=" goes wholly to head and leaves rest empty.
    const struct {
        std::string rest, head, after;
    } splits[] = {{"k=v=w", "k", "v=w"}, {"novalue", "novalue", ""}, {"=x", "", "x"}, {"", "", ""}};
    for (const auto &s : splits) {
        std::string rest = s.rest, head;
        SplitAtDelimiter("=", rest, head);
        EXPECT_EQ(head, s.head) << s.rest;
        EXPECT_EQ(rest, s.after) << s.rest;
    }
}

// GetInf passes over a folder whose name matches and returns only the name of a matching file.
TEST(Settings, GetInfSkipsAMatchingFolder)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("VORNKYMB0.inf")));
    EXPECT_EQ(GetInf(dir.path()), QString());
    spit(dir.filePath(QStringLiteral("VORNKYMB1.inf")), "");
    EXPECT_EQ(GetInf(dir.path()), QStringLiteral("VORNKYMB1.inf"));
}

// A settings file written by hand, section by section as the file format lists them, in
// Shift_JIS with CRLF line ends: the real window reads it, and a save writes every one of
// those names back.
TEST(Settings, HandWrittenFileLoadsAndASaveWritesTheSameNames)
{
    QTemporaryDir dir;
    const std::string base = toSjis(dir.path()) + "/";
    QDir().mkpath(dir.filePath(QStringLiteral("save")));
    spit(dir.filePath(QStringLiteral("project.pcp")), "");
    spit(dir.filePath(QStringLiteral("global.inf")), "");
    // The paths come from toSjis and are already Shift_JIS bytes; sj converts only the literal
    // parts.
    const std::string file = sj("[Project]\r\nFile=") + base + "project.pcp\r\n"
                             "[Global]\r\nFile=" + base + "global.inf\r\n"
                             "[Folder]\r\nDefault=" + base + "save\r\n" +
                             sj("[PageHTML]\r\nUrl=http://example.jp/日本語/\r\nMainTopPanelHeight=500\r\n"
                                "[DirectHTML]\r\nUrl=http://direct.example.jp/\r\n"
                                "[Individual]\r\nUrl=http://example.jp/file.zip\r\n") +
                             "[BatchDownload]\r\nFolder=" + base + "save\r\n" +
                             sj("[FavBrowser]\r\nBase=http://fav.example.jp/\r\n"
                                "[GUIEditor]\r\nIndentation=1\r\n"
                                "[WebSearch]\r\nKeyword=検索 語\r\nIMEMode=1\r\n"
                                "[CSSUrl]\r\nCharCodeMode=2\r\n"
                                "[CSSAdjustUrl]\r\nSearch=url(../img/\r\n"
                                "[BatchView]\r\nBatchCount=7\r\n"
                                "[NetSearch]\r\nCount=9\r\nBatch=0\r\n"
                                "[NetBrowse]\r\nDontCreateTab=1\r\n"
                                "[GUISearch]\r\nSearchWord=表\r\n"
                                "[GUIView]\r\nEntire=1\r\n"
                                "[Direct]\r\nURL=http://url.example.jp/\r\n"
                                "[Tracert]\r\nHostname=host.example.jp\r\n"
                                "[Menu]\r\nStdTopHeight=1\r\n"
                                "[PanelMainTop]\r\nHeight=500\r\n");
    spit(dir.filePath(QStringLiteral("VORNKYMB.inf")), file);

    // The window reads the hand-written file while it starts.
    MainWindow f(dir.path());
    auto &st = f->state();
    EXPECT_EQ(st.GProjectFile, base + "project.pcp");
    EXPECT_EQ(st.GGlobalFile, base + "global.inf");
    EXPECT_EQ(st.GDefaultFolder, base + "save");
    EXPECT_EQ(dlOf(*f).ComboBoxUrl->currentText(), QStringLiteral("http://example.jp/日本語/"));
    EXPECT_EQ(f->panelMainTopHeight(), 500);
    EXPECT_EQ(dlOf(*f).ComboBoxDirectUrl->currentText(), QStringLiteral("http://direct.example.jp/"));
    EXPECT_EQ(dlOf(*f).EditWebFile->text(), QStringLiteral("http://example.jp/file.zip"));
    EXPECT_EQ(toSjis(dlOf(*f).BtnEditBatchDownloadFolder->text()), base + "save");
    // The favourites page's rows, kept until the page is made and then handed to it.
    EXPECT_EQ(f->favBrowseSettings().Base, QStringLiteral("http://fav.example.jp/"));
    // The favourites page's controls do not exist yet; its settings are held by the form until
    // favBrowsePage() makes the page.
    EXPECT_EQ(FavPageControls(*f.form).edFavUrl, nullptr);
    f->favBrowsePage();
    const FavPageControls fv(*f.form);
    EXPECT_EQ(fv.edFavUrl->currentText(), QStringLiteral("http://fav.example.jp/"));
    EXPECT_EQ(guiOf(*f).RadioGroupTDIndentation->itemIndex(), 1);
    EXPECT_EQ(NetPageControls(*f).edGoogleSearch->currentText(), QStringLiteral("検索 語"));
    EXPECT_EQ(NetPageControls(*f).RadioGroupIME->itemIndex(), 1);
    EXPECT_EQ(dlOf(*f).RadioGroupCharCodeMode->itemIndex(), 2);
    EXPECT_EQ(dlOf(*f).EditCSSURLSearch->text(), QStringLiteral("url(../img/"));
    EXPECT_EQ(batchOf(*f).SpinEditLinkCount->value(), 7);
    EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseCount->value(), 9);
    // NetSearch Batch=0 unchecks the batch browse box.
    EXPECT_FALSE(NetPageControls(*f).CheckBoxBatchSearchBrowse->isChecked());
    EXPECT_TRUE(fv.CheckBoxDontCreateFavTargetTab->isChecked());
    EXPECT_FALSE(fv.CheckBoxCloseFavNewSearch->isChecked());
    EXPECT_EQ(guiOf(*f).EditGUISearchWord->text(), QStringLiteral("表"));
    EXPECT_TRUE(guiOf(*f).CheckBoxPageControlGUIRightTopEitireSrc->isChecked());
    EXPECT_EQ(dlOf(*f).ComboBoxURLDirect->currentText(), QStringLiteral("http://url.example.jp/"));
    EXPECT_EQ(ipOf(*f).EditDomain->text(), QStringLiteral("host.example.jp"));
    EXPECT_TRUE(f->menu.MenuViewStdTopHeight->isChecked());
    // StdTopHeight=1 checks the menu item and sets the top panel to 70.
    EXPECT_EQ(NetPageControls(*f).PanelPageControlMainTopTab00GoogleSearchTop->height(), 70);

    // The save writes the names as the file format spells them, and keeps the values read.
    f->menu.MenuSettingsSave->trigger();
    const TIniFile ini(base + "VORNKYMB.inf");
    // Every name listed here must appear in the saved file.
    const std::map<std::string, std::vector<const char *>> names = {
        {"Project", {"File"}},
        {"Global", {"File"}},
        {"Folder", {"Default", "SaveDefault"}},
        {"PageHTML", {"Url", "WebRoot", "MainTopPanelHeight", "WebBaseDir", "Folder", "File", "Save", "DontChangePage",
                      "OpenIE", "OpenIEWithWeb"}},
        {"DirectHTML", {"Url"}},
        {"Individual", {"Url", "LocalFile", "Folder", "IndividualFolder"}},
        {"BatchDownload", {"Folder", "CSS"}},
        {"FavBrowser", {"Base", "Target"}},
        {"GUIEditor", {"WebUrl", "File", "AreaHeight", "Indentation", "HTMLOption", "TDMaxlenght", "ImgAlt"}},
        {"WebSearch", {"Keyword", "PanelHeight", "TopHeight", "TopWidth", "IMEMode", "PageHeight"}},
        {"CSSUrl", {"Page", "Domain", "CSSBaseDir", "FileInitial", "FileExt", "LocalFolder", "SaveFolder", "SaveFile",
                    "CharCodeMode", "ViewAfterSave", "CloseAllIEBeforeOpen", "TargetOpenIEAfterSave", "Recursive"}},
        {"CSSAdjustUrl", {"HTMLFolder", "CSSFolder", "Search", "Replace", "RemoveCSSRoot", "RemoveLinkCSSRoot",
                          "CSSJavaChangeCode", "EmptyElement", "AdjustHTMLTree", "HtmlNodePostion", "RemoveHTMLSrcRoot",
                          "RemoveHrefRoot", "RemoveUrlRoot", "RemoveUrlRelative", "RemoveRelativeFolder",
                          "WebHreffRoot"}},
        {"BatchView", {"Url", "BatchCount"}},
        {"NetSearch", {"Start", "Count", "Height", "Batch", "DontClose", "DontCreateTab", "GetText", "GetHTML"}},
        {"NetBrowse", {"DontClose", "DontCreateTab"}},
        {"GUISearch", {"HTMLSrc", "IndentList", "OrgSrc", "SearchWord", "ReplaceWord"}},
        {"GUIView", {"Entire", "Org"}},
        {"Direct", {"URL", "SaveFolder"}},
        {"Tracert", {"Hostname"}},
        {"Menu", {"Maximized", "StdTopHeight"}},
        {"PanelMainTop", {"Height"}},
    };
    // A default of "\x01missing" tells an absent key from one saved with an empty value.
    const IniDocument doc = ini.read();
    for (const auto &[section, keys] : names)
        for (const char *key : keys)
            EXPECT_TRUE(doc.value(section, key, "\x01missing").compare("\x01missing") != 0) << section << "/" << key;
    EXPECT_EQ(ini.ReadString("WebSearch", "Keyword"), sj("検索 語"));
    EXPECT_EQ(ini.ReadString("Tracert", "Hostname"), "host.example.jp");
    EXPECT_EQ(ini.ReadString("NetSearch", "Count"), "9");
}

// Settings files damaged as crashes and editors damage them, each through a real start: the
// options the file cannot give keep their defaults, one Japanese message tells what happened,
// the next save keeps the old file as a copy and writes a whole Shift_JIS file, and the start
// after that is quiet.
TEST(Settings, DamagedFileStartsWithDefaultsAndIsKeptAsACopyBeforeTheNextSave)
{
    // A whole file as the program writes it, with a few options changed.
    std::string whole;
    {
        // A whole file as SaveIniSettings writes it, with the keyword set to 検索語 and the batch
        // count set to 7.
        MainWindow f(false);
        NetPageControls(*f).edGoogleSearch->setEditText(QStringLiteral("検索語"));
        NetPageControls(*f).SpinEditBatchBrowseCount->setValue(7);
        const std::string file = toSjis(f.dir.filePath(QStringLiteral("VORNKYMB.inf")));
        ASSERT_TRUE(SaveIniSettings(*f, file));
        whole = TIniFile(file).read().text();
    }
    // Keeps the first two fifths with the line end stripped, so the last line is left unfinished;
    // a 1000-byte file becomes 400 bytes.
    std::string cut = whole.substr(0, whole.size() * 2 / 5);
    while (!cut.empty() && (cut.back() == '\n' || cut.back() == '\r')) cut.pop_back();
    std::string binary;
    for (int i = 0; i < 8192; ++i) binary += static_cast<char>((i * 2654435761u) >> 24);
    // Filler lines grow the file to 1 MiB past kIniReadLimit.
    std::string huge = whole;
    while (huge.size() < kIniReadLimit + (1u << 20)) huge += "Filler=" + std::string(100, 'x') + "\r\n";

    // keywordRead is false only for the binary row: every other damage still yields the keyword.
    const struct {
        const char *what;
        std::string bytes;
        IniDamage damage;
        bool keywordRead;  // the file's keyword reaches the keyword box
    } rows[] = {
        {"cut off in the middle", cut, IniDamage::Truncated, true},
        {"binary", binary, IniDamage::Binary, false},
        {"saved as UTF-8 by an editor", SjisToUtf8(whole), IniDamage::Utf8, true},
        {"lines that are no settings", "[WebSearch]\r\nKeyword=" + sj("検索語") + "\r\n<html>\r\n", IniDamage::BadLines, true},
        {"absurdly large", huge, IniDamage::TooLarge, true},
        {"whole but lacking keys: no damage", "[WebSearch]\r\nKeyword=" + sj("検索語") + "\r\n", IniDamage::None, true},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("VORNKYMB.inf"));
        spit(path, r.bytes);
        MessagesSeen spy;
        {
            MainWindow f(dir.path());
            EXPECT_EQ(f->settingsDamage, r.damage);
            if (r.damage != IniDamage::None) {
                ASSERT_TRUE(waitUntil([&] { return !spy.messages.isEmpty(); }, 5000));
                EXPECT_TRUE(spy.messages[0].contains(QStringLiteral("設定ファイルが壊れています"))) << spy.messages[0].toStdString();
                EXPECT_TRUE(spy.messages[0].contains(QStringLiteral("VORNKYMB.inf.bak")));
            }
            // Defaults where the file gave nothing: the list is made, five pages a batch, and
            // the url( replacement pair.
            EXPECT_TRUE(NetPageControls(*f).CheckBoxBatchSearchBrowse->isChecked());
            // Only the UTF-8 and oversize rows carry the saved count 7 into the window; the other
            // rows get the default 5.
            EXPECT_EQ(NetPageControls(*f).SpinEditBatchBrowseCount->value(), r.damage == IniDamage::Utf8 || r.damage == IniDamage::TooLarge ? 7 : 5);
            EXPECT_EQ(dlOf(*f).EditCSSURLSearch->text(), QStringLiteral("url(/"));
            EXPECT_EQ(dlOf(*f).EditCSSUrlReplace->text(), QStringLiteral("url(../"));
            EXPECT_EQ(NetPageControls(*f).edGoogleSearch->currentText(), r.keywordRead ? QStringLiteral("検索語") : QString());

            f->menu.MenuSettingsSave->trigger();
            if (r.damage != IniDamage::None) {
                EXPECT_TRUE(f->StatusBar1->currentMessage().contains(QStringLiteral("VORNKYMB.inf.bak")));
            }
        }
        EXPECT_EQ(spy.messages.size(), r.damage == IniDamage::None ? 0 : 1) << "one message";
        QFile bak(path + QStringLiteral(".bak"));
        EXPECT_EQ(bak.exists(), r.damage != IniDamage::None);
        if (bak.exists()) {
            ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
            EXPECT_EQ(bak.size(), qint64(r.bytes.size()));
            // Copies under 1 MiB are compared byte for byte; the oversize copy is checked only by
            // its size.
            if (r.bytes.size() < (1u << 20)) { EXPECT_TRUE(bak.readAll().toStdString() == r.bytes) << "the copy is the old file"; }
        }
        // The new file is whole and Shift_JIS, with every key and no junk.
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const std::string bytes = saved.readAll().toStdString();
        // The new file passes the byte check as undamaged and stays small, even after the oversize
        // file.
        EXPECT_EQ(IniCheckBytes(bytes, false), IniDamage::None);
        EXPECT_LT(bytes.size(), r.damage == IniDamage::TooLarge ? kIniReadLimit / 2 : 64u * 1024);
        const IniDocument doc(bytes);
        EXPECT_EQ(doc.value("NetSearch", "Batch", ""), "1");
        EXPECT_EQ(doc.value("CSSAdjustUrl", "Search", ""), "url(/");
        EXPECT_EQ(doc.value("WebSearch", "Keyword", ""), r.keywordRead ? sj("検索語") : std::string());

        // The next start finds nothing to say.
        MainWindow again(dir.path());
        // The restart after the save reads an undamaged file. qWait gives any queued message time
        // to appear before the count.
        EXPECT_EQ(again->settingsDamage, IniDamage::None);
        QTest::qWait(50);
        EXPECT_EQ(spy.messages.size(), r.damage == IniDamage::None ? 0 : 1);
    }
}

// A program folder (or a home folder, for the one under ~/.config) whose name Shift_JIS cannot
// hold: the settings are found, saved there and read back, and no folder is made elsewhere.
TEST(Settings, AFolderNamedOutsideShiftJisHoldsTheSettings)
{
    QTemporaryDir dir;
    // The folder name holds characters Shift_JIS cannot encode.
    const QString prog = dir.filePath(QStringLiteral("José Müller 😀"));
    ASSERT_TRUE(QDir().mkpath(prog));
    {
        MainWindow a(prog);
        NetPageControls(*a).edGoogleSearch->setEditText(QStringLiteral("検索語"));
        MessagesSeen spy;
        a->menu.MenuSettingsSave->trigger();
        EXPECT_TRUE(spy.messages.isEmpty()) << (spy.messages.isEmpty() ? std::string() : spy.messages[0].toStdString());
    }
    EXPECT_TRUE(QFile::exists(prog + QStringLiteral("/VORNKYMB.inf")));
    // Only the program folder exists in the temporary folder, so nothing was made beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("José Müller 😀")});
    MainWindow b(prog);
    EXPECT_EQ(NetPageControls(*b).edGoogleSearch->currentText(), QStringLiteral("検索語"));
}

// Words whose Shift_JIS bytes are valid UTF-8 as well ("瘡蓋", "爛熟"), typed as the keyword or
// naming a folder, come back after a save and a restart, and the start finds nothing to say.
TEST(Settings, WordsWhoseShiftJisReadsAsUtf8TooComeBackAsTyped)
{
    // Words whose Shift_JIS bytes are also valid UTF-8; they must not be taken for a UTF-8 file.
    const QString words[] = {QStringLiteral("瘡蓋"), QStringLiteral("爛熟"), QStringLiteral("瘡蓋と爛熟")};
    for (const QString &word : words) {
        SCOPED_TRACE(word.toStdString());
        QTemporaryDir dir;
        const QString folder = dir.filePath(word);
        ASSERT_TRUE(QDir().mkpath(folder));
        MessagesSeen spy;
        {
            MainWindow a(dir.path());
            NetPageControls(*a).edGoogleSearch->setEditText(word);
            dlOf(*a).BtnEditDownloadDirectFolder->setText(folder);
            a->menu.MenuSettingsSave->trigger();
        }
        MainWindow b(dir.path());
        EXPECT_EQ(b->settingsDamage, IniDamage::None);
        EXPECT_EQ(NetPageControls(*b).edGoogleSearch->currentText(), word);
        EXPECT_EQ(dlOf(*b).BtnEditDownloadDirectFolder->text(), folder);
        QTest::qWait(50);
        EXPECT_TRUE(spy.messages.isEmpty()) << (spy.messages.isEmpty() ? std::string() : spy.messages[0].toStdString());
        // No .bak is written, because the file was never seen as damaged.
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("VORNKYMB.inf.bak"))));
    }
}

// A damaged file that another writer (the page height's Enter, the viewer's place) wrote first
// was kept then: the Settings menu's save after it keeps no second copy of the whole file.
TEST(Settings, ADamagedFileIsKeptOnceWhicheverWriterComesFirst)
{
    QTemporaryDir dir;
    const std::string file = toSjis(dir.filePath(QStringLiteral("VORNKYMB.inf")));
    // One file ends without a line end, and the other has a line of control bytes.
    for (const std::string &damaged : {std::string("[WebSearch]\r\nKeyword=abc\r\n[NetSearch]\r\nCount=1"),
                                       std::string("[WebSearch]\r\nKeyword=abc\r\n\x01\x02\r\n")}) {
        SCOPED_TRACE(damaged);
        // Each round starts from an empty folder, so no .bak from the previous round is left over.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        spit(fromSjis(file), damaged);
        MainWindow f(dir.path(), false);
        LoadIniSettings(*f, file);
        EXPECT_NE(f->settingsDamage, IniDamage::None);
        TIniFile page(file);
        // Another writer saves first and keeps the damaged file as .bak.
        ASSERT_TRUE(page.WriteInteger("PageHTML", "MainTopPanelHeight", 300));
        EXPECT_EQ(page.backupMade(), file + ".bak");
        // The later full save makes no .bak2, and .bak still holds the damaged bytes.
        ASSERT_TRUE(SaveIniSettings(*f, file));
        EXPECT_FALSE(QFile::exists(fromSjis(file + ".bak2"))) << "a second copy, of a file already whole";
        QFile bak(fromSjis(file + ".bak"));
        ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
        EXPECT_TRUE(bak.readAll().toStdString() == damaged);
    }
}
