/*
 * Fills and resets the shared state the window's pages read: the string lists described row by row
 * in kSharedLists, the text constants, and the globals' start and per-file values. kSharedLists
 * must list its rows in the order of the SharedList enumerators, because list(id) and every loop
 * here use one position to index both lists_ and the table. CreateStringList has to run before the
 * lists are used, or their sort flags never apply. StringListAllClear empties only the rows marked
 * cleared, while FreeStringList empties every one.
 */
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"

// Row i describes lists_[i]: its sorted flag is passed to the list when CreateStringList makes it,
// and its cleared flag decides whether StringListAllClear empties it. The array is sized by
// SharedList::Count. An enumerator added without a row here leaves the last rows
// value-initialised, with a null name and both flags false.
const std::array<SharedListInfo, static_cast<size_t>(SharedList::Count)> kSharedLists = {{
    {"GTagValueList", true, true},
    {"GCssUrlList", true, true},
    {"GSavedFileList", true, true},
    {"GCssImportLines", false, true},
    {"GDownloadedCssFiles", false, true},
    {"GJsDownloadLog", true, true},
    {"GCssImageLines", false, true},
    {"GCssTextLines", false, true},
    {"GImageUrlList", true, true},
    {"GCssUrlLines", false, true},
    {"GBackgroundImageList", false, true},
    {"GLocalFileList", false, true},
    {"GCssSeenList", true, true},
    {"GWorkList", false, true},
    {"GFileLines", false, true},
    {"GCssAggregateLines", false, true},
    {"GOutputLines", false, true},
    {"GIndentSaveLines", false, true},
    {"GImageDownloadLog", true, true},
    {"GImageRootList", true, true},
    {"GFrameUrlList", true, true},
    {"GAdjustCssFiles", false, true},
    {"GDownloadedCssList", false, false},
    {"GAdjustedCssList", false, false},
    {"GCssReportLines", false, false},
    {"GIndentOutLines", false, true},
    {"GSourceLines", false, true},
    {"GSearchWords", false, true},
    {"GIndentSrcLines", false, false},
    {"GWebDirList", true, true},
    {"GImageExistList", true, true},
    {"GDirMaskList", false, false},
    {"GRootTreeList", false, false},
    {"GEditorSourceLines", false, false},
    {"GNotFoundDownloadList", true, false},
    {"GReplaceFileList", true, true},
    {"GNotFoundFileList", true, true},
    {"GImageProbeList", true, true},
    {"GExistFileList", true, true},
    {"GDocLinkList", true, false},
    {"GTraceHopList", false, false},
    {"GCreatedDirList", false, true},
    {"GResultLinkList", false, false},
    {"GCssBannerSeen", true, false},
    {"GImageNameList", true, false},
    // Used by the whole-page download to remember what it fetched; emptied with the others.
    {"GObtainedFileList", true, true},
}};

void AppState::CreateStringList()
{
    // Each list is replaced by a fresh one, so whatever it held is dropped. The sorted flag comes
    // from the table row with the same index.
    for (size_t i = 0; i < lists_.size(); ++i) lists_[i] = StringList(kSharedLists[i].sorted);
}

void AppState::FreeStringList()
{
    // Empties every list whatever its cleared flag, including the rows that StringListAllClear
    // leaves alone.
    for (auto &l : lists_) l.clear();
}

void AppState::StringListAllClear()
{
    // Rows whose cleared flag is false, such as GDownloadedCssList or GDirMaskList, keep their
    // lines across this call. The GCreatedDirList row here is the one in lists_. The list that
    // SaveTextFileInPieces adds to is a separate process-wide one, emptied just after this loop.
    for (size_t i = 0; i < lists_.size(); ++i)
        if (kSharedLists[i].cleared) lists_[i].clear();
    // The folders the save routine prepared are kept by the text library itself.
    ::GCreatedDirList().clear();
}

void AppState::TextInitialize()
{
    // sj passes a UTF-8 literal through Utf8ToAnsi. The constants not built with it keep their
    // literal bytes exactly as written.
    auto sj = [](const char *utf8) { return Utf8ToAnsi(utf8); };
    GAboutBlank = "about:blank";
    GHttp = "http://";
    GHttps = "https://";
    GHtmlOpen = "<html";
    GBaseOpen = "<base";
    GCharsetSjis = "charset=shift_jis";
    GCharsetEuc = "charset=euc-jp";
    GCharsetUtf8 = "charset=utf-8";
    GCharsetJis = "charset=iso-2022-jp";
    GMailto = "mailto:";
    GExtPdf = ".pdf";
    GExtDoc = ".doc";
    GExtXls = ".xls";
    GExtZip = ".zip";
    GExtLzh = ".lzh";
    GExtNfs = ".nfs";
    GJava = "java";
    GSitePrefix = "site:";
    GMadeFromHead = "<!-- made from ";
    GMadeFromTail = "\" by VORN-KYMBrowser -->";
    GDocTypeTransitional =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";
    GHtmlXmlns = "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    GHtmlLangJa = "<html lang=\"ja\">";
    GBannerHash = " " + std::string(40, '#');
    GBannerEqual = " " + std::string(40, '=') + " ";
    GCssSeparator = "/* " + std::string(77, '=') + " */";
    GCssBannerHead = sj("/*********■■【 ");
    GCssBannerTail = sj(" 】●● **********/");
    GHtmlSeparator = "<!-- ============================================================ -->";
    GMsgPathNotFound = sj("この” ﾊﾟｽ（Path） ”には、指定したﾌｧｲﾙが見つかりませんでした");
    GMsgSearchOtherPath = sj("別の”ﾊﾟｽ（Path）＝ ﾌｫﾙﾀﾞ ”を探してください");
}

void AppState::InitializeGlobals()
{
    // These are start values for the whole window. FileResetGlobals resets the narrower set that
    // follows the current file. Both clear GResultHtml, GConvText and the two indent counters.
    GCaptionName.clear();
    GFirstEngineSearch = true;
    GSecondEngineSearch = false;
    GBatchMode = false;
    GLinkOpened = false;
    GBaseClickRouted = false;
    GBaseHoverUrl.clear();
    GTargetHoverUrl.clear();
    GTargetUrl.clear();
    GResultHtml.clear();
    GSearchJsUrl.clear();
    GResultListHtml.clear();
    GBatchBrowseLastIndex = -1;
    GAppName = "VORN-KYMBrowser";
    GSearchTopHeight = 45;
    GMainTopHeight = 750;
    GSearchLeftWidth = 450;
    GSiteBrowsersReady = false;
    GSiteQuery.clear();
    GPageBrowserCount = 0;
    GRichWordWrap = GGUIAllSrcWordWrap = GGUIOrgSrcWordWrap = GIndentFlag = false;
    FTraceInterrupted = false;
    GIndentLineNo = GIndentTraceNo = 0;
    GConvFile.clear();
    GConvSaveFile.clear();
    // reset drops only this state's hold on the shared text. A pane still holding the same pointer
    // keeps the text alive until it lets go too.
    GConvText.reset();
}

void AppState::FileResetGlobals()
{
    // This runs when the current file changes. The four search and view positions go back to -1,
    // and the indent trace is switched off with its counters at 0. Window-wide values such as
    // GAppName and the word-wrap flags are left as they are.
    GFrameSelected = false;
    GSearchNextIndex = GIndentSearchIndex = GImageViewIndex = GLinkViewIndex = -1;
    GDownloadLocalFile.clear();
    GIndentSavedFile.clear();
    GClipboardHtml.clear();
    GConvText.reset();
    GGuiCssFile.clear();
    GGuiJavaFile.clear();
    GGUILastFile.clear();
    GResultHtml.clear();
    GIndentTraceOn = false;
    GIndentLineNo = 0;
    GIndentTraceNo = 0;
}
