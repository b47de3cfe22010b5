// The download page and the WebGUI page: made when one of their tabs is first shown or when
// something first asks for them, so a window that never turns to them pays nothing for their
// controls and panes; what the settings file gives them meanwhile is kept and handed over.
#include "download/pages/DownloadPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiSettingRows.h"
#include "webgui/WebGuiTools.h"
#include <algorithm>
#include <utility>

namespace {
// Rows with Keys' names and rules that keep what a load gives in Held until the page is made.
// A save reads the page Made makes, the kept values handed to it: its controls give each value
// as they hold it (a number within its field's range), as a page made with the window would
// have written it. Rows of a page made since (Own gives its rows then) set it directly.
std::vector<SettingKey> heldRows(std::vector<SettingKey> Keys, HeldSettings &Held,
                                 std::function<std::vector<SettingKey>()> Made,
                                 std::function<std::vector<SettingKey>()> Own)
{
    const auto rowOf = [](const std::vector<SettingKey> &Rows, const std::string &Section, const std::string &Key) {
        return std::find_if(Rows.begin(), Rows.end(), [&](const SettingKey &r) { return Section == r.section && Key == r.key; });
    };
    for (SettingKey &k : Keys) {
        const std::string section = k.section, key = k.key;
        k.get = [section, key, Made, rowOf] {
            const std::vector<SettingKey> rows = Made();
            const auto row = rowOf(rows, section, key);
            return row == rows.end() ? std::string() : row->get();
        };
        k.set = [&Held, section, key, Own, rowOf](const std::string &s) {
            const std::vector<SettingKey> rows = Own();
            if (const auto row = rowOf(rows, section, key); row != rows.end()) row->set(s);
            else Held.keep(section, key, s);
        };
    }
    return Keys;
}

// What was kept for a page just made becomes its own.
void handOver(HeldSettings &Held, const std::vector<SettingKey> &Rows)
{
    Held.handTo(Rows);
    Held = HeldSettings();
}

// The sheets the download page's controls stand on.
QList<QWidget *> downloadSheets(const MainFrameControls &f)
{
    return {f.PageControlMainTopTab01Main,          f.PageControlMainTopTab02CSS,
            f.PageControlMainTopTab03GettAllImage,  f.PageControlMainTopTab12NotFoundCSS,
            f.PageControlMainBodyTab01Main,         f.PageControlMainBodyTab02PageInnerFile,
            f.PageControlMainBodyTab03CSSUrl,       f.PageControlMainBodyTab04GetwebFileList,
            f.PageControlMainBodyTab05DownloadText, f.PageControlMainBodyTab06GetDowloadImageFile,
            f.PageControlMainBodyTab09CantObtained};
}
} // namespace

void TAMainForm::buildToolPagesWhenShown()
{
    for (QWidget *sheet : downloadSheets(frame)) BuildWhenFirstShown(sheet, [this] { downloadPage(); });
    for (QWidget *sheet : {frame.PageControlMainTopTab06WebGUI, frame.PageControlMainBodyTab07DHTMLEditor})
        BuildWhenFirstShown(sheet, [this] { webGuiPage(); });
}

int TAMainForm::listTabUnit() const
{
    // Dialog units to pixels: a quarter of the average character width per unit.
    return std::max(1, fontMetrics().averageCharWidth() / 4);
}

DownloadPage &TAMainForm::downloadPage()
{
    if (downloadPage_) return *downloadPage_;
    FormBuilder b(centralWidget());
    frame.registerIn(b);
    downloadPage_ = new DownloadPage(b, this);
    DownloadPage *page = downloadPage_;
    // Its rows ask for their least height, as every page made with the window does.
    for (QWidget *sheet : downloadSheets(frame)) {
        SizeRowsByLeast(sheet);
        for (TTabSheet *inner : sheet->findChildren<TTabSheet *>()) SizeRowsByLeast(inner);
    }
    // What the window's start gives every page: its start values, its lists' tab stops, its
    // panes on a blank page.
    page->initialize();
    page->fileReset();
    page->setListTabStops(listTabUnit());
    setUpPageBrowsers({page->mainBrowser()});
    setUpPageBrowsers(page->imageBrowsers());
    page->makeParts(downloadContext());
    wireDownloadPage();
    CommonkeyPress(page->standardTopHeightField());
    handOver(heldDownload_, page->settingRows());
    if (std::exchange(downloadSettingsLoaded_, false)) page->settingsLoaded();
    page->showHtmlSourceTab();
    // The lists kept beside the save folder are read once the window has shown, as they are
    // for a page made before.
    if (state_.GFormShown) page->loadListFiles();
    // The WebGUI page's hidden editors stand on this sheet: shown first, it makes that page.
    BuildWhenFirstShown(page->editorSheet(), [this] { webGuiPage(); });
    return *page;
}

WebGuiPage &TAMainForm::webGuiPage()
{
    if (webGuiPage_) return *webGuiPage_;
    DownloadPage &download = downloadPage();
    // Made meanwhile: the download page's editor sheet was on show.
    if (webGuiPage_) return *webGuiPage_;
    FormBuilder b(centralWidget());
    frame.registerIn(b);
    webGuiPage_ = new WebGuiPage(b, this);
    webGuiPage_->initialize();
    webGuiPage_->fileReset();
    webGuiPage_->setListTabStops(listTabUnit());
    setUpPageBrowsers(webGuiPage_->browsers());
    webGuiPage_->makeEditorTabs(download.editorSheet(), &state_.GActiveEditor, &state_.GTempEditor,
                                &state_.GCurrentEditor);
    createWebGuiEditors();
    // The page's two options a save follows, worded by the download page that reads them.
    {
        WebGuiPage &w = *webGuiPage_;
        const DownloadPage::OptionWords node = DownloadPage::nodePositionWords(), empty = DownloadPage::emptyElementWords();
        w.describeNodePosition(node.title, node.choices);
        w.describeEmptyElement(empty.title, empty.choices);
    }
    webGuiPage_->keepUrlListFitted();
    webGuiPage_->start(webGuiContext());
    wireWebGuiPage();
    webGuiPage_->makeTools();
    wireWebGuiTools();
    handOver(heldWebGui_, webGuiPage_->settingRows());
    webGuiPage_->showWholeSourceTab();
    return *webGuiPage_;
}

std::vector<SettingKey> TAMainForm::downloadSettingRows()
{
    if (downloadPage_) return downloadPage_->settingRows();
    return heldRows(
        DownloadPage::settingKeys(), heldDownload_, [this] { return downloadPage().settingRows(); },
        [this] { return downloadPage_ ? downloadPage_->settingRows() : std::vector<SettingKey>(); });
}

std::vector<SettingKey> TAMainForm::webGuiSettingRows()
{
    if (webGuiPage_) return webGuiPage_->settingRows();
    return heldRows(
        ::webGuiSettingRows(WebGuiControls()), heldWebGui_, [this] { return webGuiPage().settingRows(); },
        [this] { return webGuiPage_ ? webGuiPage_->settingRows() : std::vector<SettingKey>(); });
}

void TAMainForm::downloadSettingsLoaded()
{
    if (downloadPage_) downloadPage_->settingsLoaded();
    else downloadSettingsLoaded_ = true;
}

int TAMainForm::standardTopHeight()
{
    return downloadPage_ ? downloadPage_->standardTopHeight() : DownloadPage::heldStandardTopHeight(heldDownload_);
}
