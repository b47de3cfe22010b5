#include "mainwindow/Settings.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/PageVerbs.h"
#include "mainwindow/TAMainForm.h"
#include "batchview/BatchViewPage.h"
#include "nettools/IpToolsPage.h"
#include "netsearch/NetSearchPage.h"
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
    r.add(key, IniType::String, [&f, m] { return toSjis(f.favBrowseSettings().*m); },
          [&f, m](const std::string &s) {
              FavBrowseSettings v = f.favBrowseSettings();
              v.*m = fromSjis(s);
              f.setFavBrowseSettings(v);
          });
}
void favRow(SettingRows &r, const char *key, TAMainForm &f, bool FavBrowseSettings::*m)
{
    r.add(key, IniType::Boolean, [&f, m] { return std::string(f.favBrowseSettings().*m ? "1" : "0"); },
          [&f, m](const std::string &s) {
              FavBrowseSettings v = f.favBrowseSettings();
              v.*m = IniParseInt(s, 0) != 0;
              f.setFavBrowseSettings(v);
          });
}

} // namespace

std::vector<SettingKey> settingKeys(TAMainForm &f)
{
    AppState &st = f.state();
    auto &dl = f.dl;
    const std::vector<SettingKey> net = f.netSearchPage().settingRows();
    auto &gui = f.gui;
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
    r.text("Url", dl.ComboBoxUrl);
    r.global("WebRoot", &st.GWebRoot);
    r.number("MainTopPanelHeight", dl.SpinEditMainTopPanelHeight, R::PositiveElse, 650);
    r.text("WebBaseDir", dl.EditBaseWebDir);
    r.text("Folder", dl.BtnEditHTMLPageSaveFolder, R::FolderMustExist);
    r.text("File", dl.BtnEditLocalFilename);
    r.section = "DirectHTML";
    r.text("Url", dl.ComboBoxDirectUrl);
    r.section = "Individual";
    r.text("Url", dl.EditWebFile);
    r.text("LocalFile", dl.BtnEditWebSaveLocalFile, R::FileMustExist);
    {
        // An empty stored folder takes the page save folder, read just before.
        TBtnEdit *e = dl.BtnEditWebSaveLocalFileFolder, *page = dl.BtnEditHTMLPageSaveFolder;
        r.add("Folder", IniType::String, [e] { return toSjis(e->text()); },
              [e, page](const std::string &s) { e->setText(s.empty() ? page->text() : fromSjis(s)); },
              R::FolderMustExist);
    }
    r.text("IndividualFolder", dl.BtnEditDownloadLocalFileIndividual, R::FolderMustExist);
    r.section = "BatchDownload";
    r.text("Folder", dl.BtnEditBatchDownloadFolder, R::FolderMustExist);
    {
        TBtnEdit *e = dl.BtnEditBatchCSSFilename;
        TMemo *memo = dl.MemoBatchDownloadCSS;
        r.add("CSS", IniType::String, [e] { return toSjis(e->text()); },
              [e, memo](const std::string &s) {
                  e->setText(fromSjis(s));
                  if (s.empty()) return;
                  // Loaded as lines: the last line end starts no empty line.
                  std::string text = LoadTextFile(s);
                  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
                  memo->setPlainText(fromSjis(text));
              },
              R::FileMustExist);
    }
    r.section = "FavBrowser";
    favRow(r, "Base", f, &FavBrowseSettings::Base);
    favRow(r, "Target", f, &FavBrowseSettings::Target);
    r.section = "GUIEditor";
    r.text("WebUrl", gui.ComboBoxGUIEditorURL);
    r.path("File", gui.BtnEditDownloadLocalFile);
    r.number("AreaHeight", gui.SpinEditGUIAreaHeight);
    r.radio("Indentation", gui.RadioGroupTDIndentation);
    r.radio("HTMLOption", gui.RadioGroupGUIHTMLOption);
    r.number("TDMaxlenght", gui.SpinEditGUIGUIdMaxlen, R::PositiveOnly);
    r.radio("ImgAlt", gui.RadioGroupIndentImgAlt);
    r.section = "WebSearch";
    r.take(net, "WebSearch", "Keyword");
    // The three remembered sizes are written from their globals, which the Settings menu
    // refreshes from the panels just before saving.
    {
        r.add("PanelHeight", IniType::Integer, [&st] { return std::to_string(st.GSearchTopHeight); },
              [&st, &f](const std::string &s) {
                  st.GSearchTopHeight = IniParseInt(s, 0);
                  setSearchTopHeight(f, st.GSearchTopHeight);
              },
              R::PositiveElse, 45);
        // Fallbacks are the globals' start values, so a missing key means a fresh start.
        r.add("TopHeight", IniType::Integer, [&st] { return std::to_string(st.GMainTopHeight); },
              [&st](const std::string &s) { st.GMainTopHeight = IniParseInt(s, 0); }, R::PositiveElse, 750);
        r.add("TopWidth", IniType::Integer, [&st] { return std::to_string(st.GSearchLeftWidth); },
              [&st, &f](const std::string &s) {
                  st.GSearchLeftWidth = IniParseInt(s, 0);
                  f.netSearchPage().setLeftWidth(st.GSearchLeftWidth);
              },
              R::PositiveElse, 450);
    }
    r.take(net, "WebSearch", "IMEMode");
    r.number("PageHeight", dl.SpinEditMainTopPanelHeight, R::None, 0, false);
    r.section = "CSSUrl";
    r.text("Page", dl.EditPageUrl);
    r.text("Domain", dl.EditCSSDomain);
    r.text("CSSBaseDir", dl.EditCSSBaseDir);
    r.text("FileInitial", dl.EditFilenameInitial);
    r.text("FileExt", dl.ComboBoxExt);
    r.text("LocalFolder", dl.BtnEditCSSLocalFolder);
    {
        TBtnEdit *e = dl.BtnEditCSSSaveFolder, *tried = dl.BtnEditTriedWebFileSaveFolder;
        r.add("SaveFolder", IniType::String, [e] { return toSjis(e->text()); },
              [e, tried](const std::string &s) {
                  e->setText(fromSjis(s));
                  tried->setText(fromSjis(s));
              },
              R::FolderMustExist);
    }
    r.text("SaveFile", dl.BtnEditSaveFile);
    r.radio("CharCodeMode", dl.RadioGroupCharCodeMode);
    r.radio("ViewAfterSave", dl.RadioGroupViewAfterSave);
    r.radio("CloseAllIEBeforeOpen", dl.RadioGroupCloseAllIEBeforeOpen);
    r.radio("TargetOpenIEAfterSave", dl.RadioGroupIEOpenWithTargetUrl);
    r.section = "CSSAdjustUrl";
    r.text("HTMLFolder", dl.BtnEditPageControlMainBodyHTMLFolder, R::FolderMustExist);
    r.text("CSSFolder", dl.BtnEditPageControlMainBodyCSSUrl, R::FolderMustExist);
    r.text("Search", dl.EditCSSURLSearch);
    r.text("Replace", dl.EditCSSUrlReplace);
    r.radio("RemoveCSSRoot", dl.RadioGroupRemoveCSSRoot);
    r.radio("RemoveLinkCSSRoot", dl.RadioGroupRemoveLinkCSSRoot);
    r.radio("CSSJavaChangeCode", dl.RadioGroupCSSJavaChangeChaCode);
    r.radio("EmptyElement", gui.RadioGroupEmptyElement);
    r.radio("AdjustHTMLTree", gui.RadioGroupAdjustHTMLTree);
    r.radio("HtmlNodePostion", gui.RadioGroupHTMLNodePosition);
    r.radio("RemoveHTMLSrcRoot", dl.RadioGroupRomoveHTMLSrcRoot);
    r.radio("RemoveHrefRoot", dl.RadioGroupRemoveHrefRoot);
    r.radio("RemoveUrlRoot", dl.RadioGroupRemoveUrlRoot);
    r.radio("RemoveUrlRelative", dl.RadioGroupRemoveUrlRelative);
    r.radio("RemoveRelativeFolder", dl.RadioGroupRemoveRelativeUp);
    r.radio("WebHreffRoot", dl.RadioGroupWebHreffRoot);
    r.section = "BatchView";
    r.add("Url", IniType::String, [&f] { return toSjis(f.batchViewPage().url()); },
          [&f](const std::string &s) { f.batchViewPage().takeUrl(fromSjis(s)); });
    r.add("BatchCount", IniType::Integer, [&f] { return std::to_string(f.batchViewPage().linkCount()); },
          [&f](const std::string &s) { f.batchViewPage().setLinkCount(IniParseInt(s, 0)); }, R::PositiveElse, 20);
    r.section = "PageHTML";
    r.check("Save", dl.CheckBoxSaveLocalFile);
    r.check("DontChangePage", dl.CheckBoxDontChangePage);
    r.check("OpenIE", dl.CheckBoxOpenIE);
    r.check("OpenIEWithWeb", dl.CheckBoxOpenIEWithWeb);
    r.section = "NetSearch";
    r.take(net, "NetSearch", "Start");
    r.take(net, "NetSearch", "Count");
    r.number("Height", dl.SpinEditMainTopPanelHeight, R::None, 0, false);
    for (const char *key : {"Batch", "DontClose", "DontCreateTab", "GetText", "GetHTML"}) r.take(net, "NetSearch", key);
    r.section = "NetBrowse";
    favRow(r, "DontClose", f, &FavBrowseSettings::DontClose);
    favRow(r, "DontCreateTab", f, &FavBrowseSettings::DontCreateTab);
    r.section = "GUISearch";
    r.text("HTMLSrc", gui.EditSearcGUISrcKeyWord);
    r.text("IndentList", gui.EditIndentListSearch);
    r.text("OrgSrc", gui.EditSearcGUIOrgSrcKeyWord);
    r.text("SearchWord", gui.EditGUISearchWord);
    r.text("ReplaceWord", gui.EditGUIReplaceWord);
    r.section = "GUIView";
    r.check("Entire", gui.CheckBoxPageControlGUIRightTopEitireSrc);
    r.check("Org", gui.CheckBoxPageControlGUIRightTopOrgEitireSrc);
    r.section = "CSSUrl";
    r.check("Recursive", dl.CheckBoxRecursiveSearch);
    r.section = "Direct";
    r.text("URL", dl.ComboBoxURLDirect);
    r.text("SaveFolder", dl.BtnEditDownloadDirectFolder, R::FolderMustExist);
    r.section = "Tracert";
    r.add("Hostname", IniType::String, [&f] { return toSjis(f.ipToolsPage().domain()); },
          [&f](const std::string &s) { f.ipToolsPage().setDomain(fromSjis(s)); });
    r.section = "Menu";
    r.check("Maximized", f.menu.MenuViewMaximized);
    r.check("StdTopHeight", f.menu.MenuViewStdTopHeight);
    r.section = "PanelMainTop";
    r.add("Height", IniType::Integer, [&f] { return std::to_string(f.panelMainTopHeight()); },
          [&f](const std::string &s) { f.setPanelMainTopHeight(IniParseInt(s, 0)); }, R::PositiveOnly);
    return r.v;
}

namespace {
// An integer or boolean value that is no number is no value: the key reads as missing.
bool readableAs(IniType t, const std::string &v)
{
    return t == IniType::String || IniParseInt(v, 0) == IniParseInt(v, 1);
}
} // namespace

void LoadIniSettings(TAMainForm &form, const std::string &FileName)
{
    TIniFile ini(FileName);
    if (ini.exists()) {
        // One snapshot of the file for the whole load.
        IniDamage damage = IniDamage::None;
        bool midLine = false;
        const std::vector<SettingKey> keys = settingKeys(form);
        // A file the program wrote ends with a line end and holds every key; one that lacks
        // both was cut off (a crash in the middle of a copy, a full disk), and its last line
        // is not read.
        const IniDocument doc = ini.read(damage, midLine, [&keys](const IniDocument &d) {
            for (const SettingKey &k : keys)
                if (k.readable && !d.hasKey(k.section, k.key)) return false;
            return true;
        });
        for (const SettingKey &k : keys) {
            if (!k.readable || !doc.hasKey(k.section, k.key)) continue;
            std::string v = doc.value(k.section, k.key, std::string());
            if (!readableAs(k.type, v)) continue;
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
        form.settingsDamage = damage;
        form.damagedSettingsFile = damage == IniDamage::None ? std::string() : FileName;
    }
    form.dl.ComboBoxBatchDownloadURL->setEditText(form.dl.ComboBoxUrl->currentText());
}

QString SettingsDamageMessage(const std::string &FileName, IniDamage damage)
{
    QString why;
    switch (damage) {
    case IniDamage::None: return {};
    case IniDamage::TooLarge:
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
    const std::vector<SettingKey> keys = settingKeys(form);
    // A damaged file is kept as a copy by the first write, whichever writer that is: the
    // reader tells damaged bytes itself and remembers a file that the start found cut.
    TIniFile ini(FileName);
    const bool ok = ini.update([&](IniDocument &doc) {
        for (const SettingKey &k : keys) doc.setValue(k.section, k.key, k.get());
    });
    if (error) *error = ini.lastError();
    if (ok && FileName == form.damagedSettingsFile) {
        form.damagedSettingsFile.clear();
        form.settingsDamage = IniDamage::None;
    }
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

bool ComoBoxSaveToINI(const std::string &IniFile, const std::string &Section, QComboBox *ComboBox, int)
{
    if (IniFile.empty() || Section.empty() || !ComboBox) return true;
    TIniFile ini(IniFile);
    const bool ok = ini.update([&](IniDocument &doc) {
        doc.eraseSection(Section);
        for (int i = 0; i < ComboBox->count(); ++i)
            doc.setValue(Section, Section + std::to_string(i), toSjis(ComboBox->itemText(i)));
    });
    if (!ok) reportWriteError(ComboBox->window(), IniFile, ini.lastError());
    return ok;
}

void ComoBoxLoadFromINI(const std::string &IniFile, const std::string &Section, QComboBox *ComboBox, int)
{
    if (IniFile.empty() || Section.empty() || !ComboBox) return;
    const std::vector<std::string> lines = TIniFile(IniFile).ReadSectionValues(Section);
    ComboBox->clear();
    for (std::string rest : lines) {
        std::string head;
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
    const size_t p = Delimiter.empty() ? std::string::npos : Rest.find(Delimiter);
    if (p == std::string::npos) {
        Head = Rest;
        Rest.clear();
        return;
    }
    Head = Rest.substr(0, p);
    Rest = Rest.substr(p + Delimiter.size());
}

bool ReadFormSourcePlace(const std::string &IniFile, FormPlace &place)
{
    TIniFile ini(IniFile);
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
    return ini.update([&](IniDocument &doc) {
        doc.setValue("FormSource", "Top", std::to_string(place.top));
        doc.setValue("FormSource", "Left", std::to_string(place.left));
        doc.setValue("FormSource", "Width", std::to_string(place.width));
        doc.setValue("FormSource", "Height", std::to_string(place.height));
    });
}
