/*
 * Builds one ordered table of setting rows (section, key, type, getter, setter, rule, fallback)
 * from the window's globals, its pages' own row lists and controls bound here, and drives the
 * settings file from it. LoadIniSettings reads the file once, drops values that fail their type or
 * rule, and passes the rest to each row's setter. SaveIniSettings writes every row's getter value
 * in a single update of the file. Damage found at load is noted in the form and forgotten only
 * after a successful save to that same file name. The rest keeps combo-box histories and the
 * source viewer's place.
 */
#include "mainwindow/Settings.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "batchview/BatchViewPage.h"
#include "download/pages/DownloadPage.h"
#include "nettools/IpToolsPage.h"
#include "netsearch/NetSearchPage.h"
#include "webgui/WebGuiPage.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <sys/stat.h>

namespace {

// A row of the favourites page, which the window keeps until the page is made.
void favRow(SettingRows &r, const char *key, TAMainForm &f, QString FavBrowseSettings::*m)
{
    // The getter reads the member through the pointer m and converts it with toSjis; the setter
    // converts back with fromSjis. The window exposes the settings only as a whole struct, so each
    // write goes through a copy.
    r.add(key, IniType::String, [&f, m] { return toSjis(f.favBrowseSettings().*m); },
          [&f, m](const std::string &s) {
              // Copy, change one member, store the copy back, so the struct's other members keep
              // their current values.
              FavBrowseSettings v = f.favBrowseSettings();
              v.*m = fromSjis(s);
              f.setFavBrowseSettings(v);
          });
}
void favRow(SettingRows &r, const char *key, TAMainForm &f, bool FavBrowseSettings::*m)
{
    // Written as "1" or "0"; on load any nonzero integer counts as true, so "2" also sets the
    // flag.
    r.add(key, IniType::Boolean, [&f, m] { return std::string(f.favBrowseSettings().*m ? "1" : "0"); },
          [&f, m](const std::string &s) {
              FavBrowseSettings v = f.favBrowseSettings();
              v.*m = IniParseInt(s, 0) != 0;
              f.setFavBrowseSettings(v);
          });
}

} // namespace

// r.section names the section for every row added until it is assigned again. r.global binds an
// AppState field, r.take copies the row with that section and key from one of the page lists
// fetched below, and r.add, favRow and r.check bind values here. The call order is the table
// order, so a section named twice (PageHTML, CSSUrl) has rows in both places.
std::vector<SettingKey> settingKeys(TAMainForm &f)
{
    AppState &st = f.state();
    // Each page's rows are fetched once into a local vector, and every r.take below looks in one
    // of these three.
    const std::vector<SettingKey> dl = f.downloadSettingRows();
    const std::vector<SettingKey> net = f.netSearchPage().settingRows();
    const std::vector<SettingKey> gui = f.webGuiSettingRows();
    SettingRows r;
    using R = IniRule;

    r.section = "Project";
    r.global("File", &st.GProjectFile, R::FileMustExist);
    r.section = "Global";
    r.global("File", &st.GGlobalFile, R::FileMustExist);
    r.section = "Folder";
    r.global("Default", &st.GDefaultFolder, R::FolderMustExist);
    r.global("SaveDefault", &st.GSaveDefaultFolder, R::FolderMustExist);
    r.section = "PageHTML";
    r.take(dl, "PageHTML", "Url");
    r.global("WebRoot", &st.GWebRoot);
    r.take(dl, "PageHTML", "MainTopPanelHeight");
    r.take(dl, "PageHTML", "WebBaseDir");
    r.take(dl, "PageHTML", "Folder");
    r.take(dl, "PageHTML", "File");
    r.section = "DirectHTML";
    r.take(dl, "DirectHTML", "Url");
    r.section = "Individual";
    r.take(dl, "Individual", "Url");
    r.take(dl, "Individual", "LocalFile");
    r.take(dl, "Individual", "Folder");
    r.take(dl, "Individual", "IndividualFolder");
    r.section = "BatchDownload";
    r.take(dl, "BatchDownload", "Folder");
    r.take(dl, "BatchDownload", "CSS");
    r.section = "FavBrowser";
    favRow(r, "Base", f, &FavBrowseSettings::Base);
    favRow(r, "Target", f, &FavBrowseSettings::Target);
    r.section = "GUIEditor";
    for (const char *key : {"WebUrl", "File", "AreaHeight", "Indentation", "HTMLOption", "TDMaxlenght", "ImgAlt"})
        r.take(gui, "GUIEditor", key);
    r.section = "WebSearch";
    r.take(net, "WebSearch", "Keyword");
    // The three remembered sizes are written from their globals, which the Settings menu
    // refreshes from the panels just before saving.
    {
        // The setter stores the global and also applies it to the search page. With PositiveElse,
        // a stored "0" or "-3" becomes the fallback "45" before the setter runs.
        r.add("PanelHeight", IniType::Integer, [&st] { return std::to_string(st.GSearchTopHeight); },
              [&st, &f](const std::string &s) {
                  st.GSearchTopHeight = IniParseInt(s, 0);
                  setSearchTopHeight(f, st.GSearchTopHeight);
              },
              R::PositiveElse, 45);
        // Fallbacks are the globals' start values, so a missing key means a fresh start.
        r.add("TopHeight", IniType::Integer, [&st] { return std::to_string(st.GMainTopHeight); },
              [&st](const std::string &s) { st.GMainTopHeight = IniParseInt(s, 0); }, R::PositiveElse, 750);
        // Applied both to the global and to the search page's left pane width.
        r.add("TopWidth", IniType::Integer, [&st] { return std::to_string(st.GSearchLeftWidth); },
              [&st, &f](const std::string &s) {
                  st.GSearchLeftWidth = IniParseInt(s, 0);
                  f.netSearchPage().setLeftWidth(st.GSearchLeftWidth);
              },
              R::PositiveElse, 450);
    }
    // The section is still WebSearch from before the block, so these rows belong to it.
    r.take(net, "WebSearch", "IMEMode");
    r.take(dl, "WebSearch", "PageHeight");
    r.section = "CSSUrl";
    r.take(dl, "CSSUrl", "Page");
    r.take(dl, "CSSUrl", "Domain");
    r.take(dl, "CSSUrl", "CSSBaseDir");
    r.take(dl, "CSSUrl", "FileInitial");
    r.take(dl, "CSSUrl", "FileExt");
    r.take(dl, "CSSUrl", "LocalFolder");
    r.take(dl, "CSSUrl", "SaveFolder");
    r.take(dl, "CSSUrl", "SaveFile");
    r.take(dl, "CSSUrl", "CharCodeMode");
    r.take(dl, "CSSUrl", "ViewAfterSave");
    r.take(dl, "CSSUrl", "CloseAllIEBeforeOpen");
    r.take(dl, "CSSUrl", "TargetOpenIEAfterSave");
    r.section = "CSSAdjustUrl";
    r.take(dl, "CSSAdjustUrl", "HTMLFolder");
    r.take(dl, "CSSAdjustUrl", "CSSFolder");
    r.take(dl, "CSSAdjustUrl", "Search");
    r.take(dl, "CSSAdjustUrl", "Replace");
    r.take(dl, "CSSAdjustUrl", "RemoveCSSRoot");
    r.take(dl, "CSSAdjustUrl", "RemoveLinkCSSRoot");
    r.take(dl, "CSSAdjustUrl", "CSSJavaChangeCode");
    r.take(gui, "CSSAdjustUrl", "EmptyElement");
    r.take(gui, "CSSAdjustUrl", "AdjustHTMLTree");
    r.take(gui, "CSSAdjustUrl", "HtmlNodePostion");
    r.take(dl, "CSSAdjustUrl", "RemoveHTMLSrcRoot");
    r.take(dl, "CSSAdjustUrl", "RemoveHrefRoot");
    r.take(dl, "CSSAdjustUrl", "RemoveUrlRoot");
    r.take(dl, "CSSAdjustUrl", "RemoveUrlRelative");
    r.take(dl, "CSSAdjustUrl", "RemoveRelativeFolder");
    r.take(dl, "CSSAdjustUrl", "WebHreffRoot");
    r.section = "BatchView";
    r.add("Url", IniType::String, [&f] { return toSjis(f.batchViewPage().url()); },
          [&f](const std::string &s) { f.batchViewPage().takeUrl(fromSjis(s)); });
    // A non-positive count such as "0" is replaced by "20" before setLinkCount is called.
    r.add("BatchCount", IniType::Integer, [&f] { return std::to_string(f.batchViewPage().linkCount()); },
          [&f](const std::string &s) { f.batchViewPage().setLinkCount(IniParseInt(s, 0)); }, R::PositiveElse, 20);
    // PageHTML again: these rows sit later in the table than the section's first rows, so they are
    // read and written after BatchView's.
    r.section = "PageHTML";
    r.take(dl, "PageHTML", "Save");
    r.take(dl, "PageHTML", "DontChangePage");
    r.take(dl, "PageHTML", "OpenIE");
    r.take(dl, "PageHTML", "OpenIEWithWeb");
    r.section = "NetSearch";
    r.take(net, "NetSearch", "Start");
    r.take(net, "NetSearch", "Count");
    r.take(dl, "NetSearch", "Height");
    for (const char *key : {"Batch", "DontClose", "DontCreateTab", "GetText", "GetHTML"}) r.take(net, "NetSearch", key);
    r.section = "NetBrowse";
    favRow(r, "DontClose", f, &FavBrowseSettings::DontClose);
    favRow(r, "DontCreateTab", f, &FavBrowseSettings::DontCreateTab);
    r.section = "GUISearch";
    for (const char *key : {"HTMLSrc", "IndentList", "OrgSrc", "SearchWord", "ReplaceWord"}) r.take(gui, "GUISearch", key);
    r.section = "GUIView";
    r.take(gui, "GUIView", "Entire");
    r.take(gui, "GUIView", "Org");
    r.section = "CSSUrl";
    r.take(dl, "CSSUrl", "Recursive");
    r.section = "Direct";
    r.take(dl, "Direct", "URL");
    r.take(dl, "Direct", "SaveFolder");
    r.section = "Tracert";
    r.add("Hostname", IniType::String, [&f] { return toSjis(f.ipToolsPage().domain()); },
          [&f](const std::string &s) { f.ipToolsPage().setDomain(fromSjis(s)); });
    r.section = "Menu";
    // r.check binds the checked state of a checkable menu action.
    r.check("Maximized", f.menu.MenuViewMaximized);
    r.check("StdTopHeight", f.menu.MenuViewStdTopHeight);
    r.section = "PanelMainTop";
    // PositiveOnly has no fallback: a non-positive height skips the setter, and the panel keeps
    // its current height.
    r.add("Height", IniType::Integer, [&f] { return std::to_string(f.panelMainTopHeight()); },
          [&f](const std::string &s) { f.setPanelMainTopHeight(IniParseInt(s, 0)); }, R::PositiveOnly);
    return r.v;
}

namespace {
// An integer or boolean value that is no number is no value: the key reads as missing.
bool readableAs(IniType t, const std::string &v)
{
    // String rows are always readable. For a number, the two parses with defaults 0 and 1 agree;
    // text that falls back to its default gives 0 from one call and 1 from the other, so the pair
    // differs and the key counts as missing.
    return t == IniType::String || IniParseInt(v, 0) == IniParseInt(v, 1);
}
} // namespace

void LoadIniSettings(TAMainForm &form, const std::string &FileName)
{
    TIniFile ini(FileName);
    // With no file, every control keeps its starting value, but downloadSettingsLoaded below still
    // runs.
    if (ini.exists()) {
        // One snapshot of the file for the whole load.
        IniDamage damage = IniDamage::None;
        bool midLine = false;
        const std::vector<SettingKey> keys = settingKeys(form);
        // A file the program wrote ends with a line end and holds every key; one that lacks
        // both was cut off (a crash in the middle of a copy, a full disk), and its last line
        // is not read.
        const IniDocument doc = ini.read(damage, midLine, [&keys](const IniDocument &d) {
            // Only rows marked readable must be present for the file to count as complete.
            for (const SettingKey &k : keys)
                if (k.readable && !d.hasKey(k.section, k.key)) return false;
            return true;
        });
        for (const SettingKey &k : keys) {
            // A missing key, or a row that is never read, leaves its control at its starting
            // value.
            if (!k.readable || !doc.hasKey(k.section, k.key)) continue;
            std::string v = doc.value(k.section, k.key, std::string());
            if (!readableAs(k.type, v)) continue;
            // FileMustExist and FolderMustExist empty a path that names nothing on disk, and the
            // setter still runs with "", clearing the bound value. PositiveElse turns "0" into the
            // row's fallback. PositiveOnly skips the row entirely.
            switch (k.rule) {
            case IniRule::None:
                break;
            case IniRule::FileMustExist:
                if (!v.empty() && !FileExists(v)) v.clear();
                break;
            case IniRule::FolderMustExist:
                if (!v.empty() && !FolderExists(v)) v.clear();
                break;
            case IniRule::PositiveElse:
                if (IniParseInt(v, 0) <= 0) v = std::to_string(k.fallback);
                break;
            case IniRule::PositiveOnly:
                if (IniParseInt(v, 0) <= 0) continue;
                break;
            }
            k.set(v);
        }
        // A whole file sets None and an empty name. A damaged one keeps its name, which
        // SaveIniSettings compares against.
        form.settingsDamage = damage;
        form.damagedSettingsFile = damage == IniDamage::None ? std::string() : FileName;
    }
    form.downloadSettingsLoaded();
}

QString SettingsDamageMessage(const std::string &FileName, IniDamage damage)
{
    QString why;
    switch (damage) {
    case IniDamage::None: return {};
    case IniDamage::TooLarge:
        // Shifting right by 20 divides the byte limit by 1048576 and drops any remainder.
        why = QStringLiteral("ﾌｧｲﾙが大きすぎます。先頭の %1 MB だけを読みました").arg(kIniReadLimit >> 20);
        break;
    case IniDamage::Binary: why = QStringLiteral("文字でないﾃﾞｰﾀを含んでいます"); break;
    case IniDamage::Utf8: why = QStringLiteral("UTF-8 で保存されています。Shift_JIS に直して読みました"); break;
    case IniDamage::Utf16: why = QStringLiteral("UTF-16 で保存されています。Shift_JIS に直して読みました"); break;
    case IniDamage::BadLines: why = QStringLiteral("「 ｷｰ=値 」の形でない行があります"); break;
    case IniDamage::Truncated: why = QStringLiteral("途中で切れています"); break;
    }
    return QStringLiteral("設定ファイルが壊れています（ ") + why +
           QStringLiteral(" ）。\r\n読めなかった項目は既定値で始めます。\r\n\r\n【 ") + pathFromSjis(FileName) +
           QStringLiteral(" 】\r\n\r\n次に設定を保存するとき、元のﾌｧｲﾙを次の名前で残します。\r\n【 ") +
           pathFromSjis(IniBackupName(FileName)) + QStringLiteral(" 】");
}

bool SaveIniSettings(TAMainForm &form, const std::string &FileName, std::string *error)
{
    // The table is built again here, so each getter reads the controls' current values, not those
    // seen at load.
    const std::vector<SettingKey> keys = settingKeys(form);
    // A damaged file is kept as a copy by the first write, whichever writer that is: the
    // reader tells damaged bytes itself and remembers a file that the start found cut.
    TIniFile ini(FileName);
    // The callback only sets values. It erases nothing, so keys that no row names are not removed
    // by this save.
    const bool ok = ini.update([&](IniDocument &doc) {
        for (const SettingKey &k : keys) doc.setValue(k.section, k.key, k.get());
    });
    // Set on success too, from whatever lastError then holds.
    if (error) *error = ini.lastError();
    // The damage note is cleared only when this exact file was written; saving under another name
    // keeps the note.
    if (ok && FileName == form.damagedSettingsFile) {
        form.damagedSettingsFile.clear();
        form.settingsDamage = IniDamage::None;
    }
    // A non-empty backup name means this write kept a copy of the damaged original; the status bar
    // names that copy.
    if (ok && !ini.backupMade().empty())
        ShowStatusNotice(form, QStringLiteral("元の設定ﾌｧｲﾙは「 ") + pathFromSjis(ini.backupMade()) +
                                   QStringLiteral(" 」として残しました"));
    return ok;
}

static void reportWriteError(QWidget *parent, const std::string &file, const std::string &why)
{
    ShowMessageBox(parent, QStringLiteral("設定ファイルに書き込めませんでした\r\n\r\n【 ") + pathFromSjis(file) +
                               QStringLiteral(" 】\r\n") + fromSjis(why));
}

bool SaveIniSettingsReported(TAMainForm &form, const std::string &FileName)
{
    std::string why;
    if (SaveIniSettings(form, FileName, &why)) return true;
    reportWriteError(&form, FileName, why);
    return false;
}

// Items are stored as Section0, Section1 and so on. The section is erased first, so saving 3 items
// over an earlier 5 leaves no Section3 or Section4 behind. The int argument is unused. Empty
// inputs write nothing and count as success.
bool ComoBoxSaveToINI(const std::string &IniFile, const std::string &Section, QComboBox *ComboBox, int)
{
    if (IniFile.empty() || Section.empty() || !ComboBox) return true;
    TIniFile ini(IniFile);
    const bool ok = ini.update([&](IniDocument &doc) {
        doc.eraseSection(Section);
        for (int i = 0; i < ComboBox->count(); ++i)
            doc.setValue(Section, Section + std::to_string(i), toSjis(ComboBox->itemText(i)));
    });
    // The failure message is parented to the combo box's window.
    if (!ok) reportWriteError(ComboBox->window(), IniFile, ini.lastError());
    return ok;
}

void ComoBoxLoadFromINI(const std::string &IniFile, const std::string &Section, QComboBox *ComboBox, int)
{
    if (IniFile.empty() || Section.empty() || !ComboBox) return;
    const std::vector<std::string> lines = TIniFile(IniFile).ReadSectionValues(Section);
    // The box is emptied even when the section has no lines.
    ComboBox->clear();
    for (std::string rest : lines) {
        std::string head;
        // Only the text after the first "=" becomes the item: "Url0=a=b" gives "a=b", and a line
        // with no "=" gives an empty item.
        SplitAtDelimiter("=", rest, head);
        ComboBox->addItem(fromSjis(rest));
    }
}

void ComoBoxClearToINI(const std::string &IniFile, const std::string &Section)
{
    if (IniFile.empty() || Section.empty()) return;
    TIniFile(IniFile).EraseSection(Section);  // a failed erase is not reported
}

void SplitAtDelimiter(const std::string &Delimiter, std::string &Rest, std::string &Head)
{
    // An empty delimiter is treated as not found.
    const size_t p = Delimiter.empty() ? std::string::npos : Rest.find(Delimiter);
    if (p == std::string::npos) {
        Head = Rest;
        Rest.clear();
        return;
    }
    Head = Rest.substr(0, p);
    // With Delimiter "=" and Rest "k=v=w", Head becomes "k" and Rest becomes "v=w".
    Rest = Rest.substr(p + Delimiter.size());
}

bool ReadFormSourcePlace(const std::string &IniFile, FormPlace &place)
{
    TIniFile ini(IniFile);
    // A file without a FormSource section still returns true, with all four fields read as 0.
    if (IniFile.empty() || !ini.exists()) return false;
    const IniDocument doc = ini.read();
    place.top = IniParseInt(doc.value("FormSource", "Top", ""), 0);
    place.left = IniParseInt(doc.value("FormSource", "Left", ""), 0);
    place.width = IniParseInt(doc.value("FormSource", "Width", ""), 0);
    place.height = IniParseInt(doc.value("FormSource", "Height", ""), 0);
    return true;
}

bool WriteFormSourcePlace(const std::string &IniFile, const FormPlace &place)
{
    TIniFile ini(IniFile);
    if (IniFile.empty()) return false;
    // Writes all four keys in one update.
    return ini.update([&](IniDocument &doc) {
        doc.setValue("FormSource", "Top", std::to_string(place.top));
        doc.setValue("FormSource", "Left", std::to_string(place.left));
        doc.setValue("FormSource", "Width", std::to_string(place.width));
        doc.setValue("FormSource", "Height", std::to_string(place.height));
    });
}
