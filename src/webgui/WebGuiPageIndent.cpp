// The WebGUI page's indentation run, its result lists, and the save of its result.
#include "webgui/WebGuiPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/OffWindowThread.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QCoreApplication>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>

using namespace webgui_page;

// --- indentation run ----------------------------------------------------------------------------

void WebGuiPage::btnGUITDCheckClick()
{
    AppState &s = st();
    if (!s.GIndentSourceReady) {
        const QString notice = QStringLiteral("準備中、しばらくしてから再度”ｸﾘｯｸ ”してください");
        emit noticeAsked(notice);
        return;
    }
    if (!GIndentSourcePrepared) {
        std::string src;
        if (s.GCurrentEditor && hiddenSourcePage_ == pageGeneration_ &&
            hiddenSourceDocument_ == s.GCurrentEditor->documentGeneration() && !s.GCurrentEditor->IsDirty())
            src = std::move(hiddenSource_);
        else
            src = EditorSourceSjis(s.GCurrentEditor);
        hiddenSource_ = std::string();
        if (src.empty()) src = currentSource();
        if (src.empty()) return;
        GIndentSource = src;
        GIndentSourcePrepared = true;
    }
    c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc);
    ReindentOptions opt;
    opt.CellMode = c_.RadioGroupTDIndentation->itemIndex() < 0 ? 1 : c_.RadioGroupTDIndentation->itemIndex();
    opt.PrologMode = std::max(0, c_.RadioGroupGUIHTMLOption->itemIndex());
    opt.CommentBar = std::max(0, c_.RadioGroupCommntBar->itemIndex());
    opt.ImgAlt = std::max(0, c_.RadioGroupIndentImgAlt->itemIndex());
    opt.MaxLen = c_.SpinEditGUIGUIdMaxlen->value();
    ReindentInputs in;
    in.LocalPageSource = GLocalPageSource;
    in.EditorUrl = urlToSjis(c_.ComboBoxGUIEditorURL->currentText());
    in.LocalFile = s.GGUIFile;
    // The head goes in as written; the body is what the clean-up and the re-indenter work on.
    // Split off the window's thread: its scan of a large page held the window noticeably.
    const IndentSourceParts parts =
        platform::OffWindowThread(qsizetype(GIndentSource.size()), [&] { return SplitIndentSource(GIndentSource); });
    std::string head = parts.Head;
    const std::string &body = parts.Body;
    EditorRoundTrip roundTrip;
    if (TProfDHTMLEdit2 *hidden = s.GCurrentEditor) {
        // The head as the editor keeps it, where the page has one; the body through the hidden
        // editor's round trip, read once it has loaded (never its "BUSY").
        const std::string edHead = head.empty() ? std::string() : EditorSourceSjis(s.GActiveEditor, EditorPart::Head);
        if (!edHead.empty()) head = edHead;
        // Once per page: a second run takes the body the first one read.
        roundTrip = [this, hidden](const std::string &page) {
            if (roundTripGeneration_ == pageGeneration_ && page == roundTripIn_) return roundTripOut_;
            const std::string b = EditorBodyRoundTrip(hidden, page);
            roundTripIn_ = page;
            roundTripOut_ = b.empty() ? page : b;
            roundTripGeneration_ = pageGeneration_;
            return roundTripOut_;
        };
    }
    // The run goes off the window's thread: a large page takes seconds, and the window answers
    // meanwhile, its status bar telling how far the run has come. Only the hidden editor's
    // round trip comes back to this thread (the editor lives here); the lists are filled here in
    // slices. A second click while a run goes does nothing; a run whose page was replaced
    // meanwhile leaves the panes as they are.
    if (indentRunning_) return;
    indentRunning_ = true;
    const quint64 generation = pageGeneration_;
    const int removeComment = c_.RadioGroupRemoveIndentComment->itemIndex();
    std::atomic<int> percent{0};
    in.Progress = &percent;
    const std::string file = s.GGUIFile;
    auto showProgress = [&] {
        setStatus(2, sj("ｲﾝﾃﾞﾝﾄ整形中 ") + std::to_string(percent.load()) + sj("% 【 ") + file + sj(" 】"));
    };
    showProgress();
    EditorRoundTrip crossing;
    if (roundTrip)
        crossing = [this, &roundTrip, &percent](const std::string &page) {
            percent.store(10);  // the hidden editor renders the cleaned page
            std::string out;
            QMetaObject::invokeMethod(this, [&] { out = roundTrip(page); }, Qt::BlockingQueuedConnection);
            return out;
        };
    struct Lists {
        ReindentResult r;
        IndentResultLists lists;
    } out;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, showProgress);
    tick.start(100);
    platform::OffWindowWait(platform::Input::Taken, [&] {
        out.r = RunIndentation(body, head, crossing, removeComment, opt, in);
        out.lists = IndentResultListTexts(out.r);
    });
    tick.stop();
    ReindentResult &r = out.r;
    if (generation != pageGeneration_) {
        indentRunning_ = false;
        setStatus(2, std::string());
        return;
    }
    auto toList = [](TListBox *l, QStringList &items) { l->setLines(std::move(items)); };
    toList(c_.ListBoxGUITDResultLine, out.lists.R);
    toList(c_.ListBoxGUITDSrcLine, out.lists.T);
    toList(c_.ListBoxGUISaveList, out.lists.S);
    GIndentBodyTag = r.BodyTag;
    // Handed over, not copied: a large page's copies held the window.
    c_.RichEditPageControlGUIRightEntireSrcBefore->setTextWhenShown(std::move(r.Before));
    if (c_.RadioGroupIndentImgAlt->itemIndex() <= 1) {
        c_.RichEditPageControlGUIRightEntireLocalFolder->clear();
        c_.RichEditPageControlGUIRightEntireSrcAfter->setTextWhenShown(std::move(r.Text));
    }
    toList(c_.ListBoxGUISaveFinal, out.lists.Final);
    c_.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(c_.PageControllGUIRightTab02AllHTMLSrcTab07Temp);
    setStatus(2, std::string());
    indentRunning_ = false;
}

void WebGuiPage::sbGUITDCheckSaveClick()
{
    AppState &s = st();
    if (c_.ListBoxGUISaveFinal->count() == 0) return;
    if (saveRefused(s.GGUIFile)) return;
    std::string folder;
    if (FileExists(s.GGUIFile)) folder = folderPart(s.GGUIFile);
    if (FileExists(s.GGUILastFile)) folder = folderPart(s.GGUILastFile);
    const std::string chosen = dialogs.saveHtml(c_.PageControlGUILeft, folder);
    if (chosen.empty()) return;  // nothing changes on cancel
    // The ".html" rule first, so that "page" chosen for "page.html" is seen as the page itself.
    std::string name = chosen;
    if (filePart(name).find('.') == std::string::npos) name = ChangeFileExtension(name, ".html");
    if (sameFile(name, s.GGUIFile)) name = folderPart(name) + "WW_" + filePart(name);
    if (overwriteDeclined(name)) return;
    std::vector<std::string> lines;
    for (int i = 0; i < c_.ListBoxGUISaveFinal->count(); ++i) lines.push_back(toSjis(c_.ListBoxGUISaveFinal->item(i)->text()));
    // The page's own scripts and sheets read as they did before it was Shift_JIS.
    const std::string charset = s.GActiveEditor ? s.GActiveEditor->GetImportsCharset().toStdString() : std::string();
    const std::string text = KeepImportsCharset(IndentSaveText(lines), charset);
    const SaveResult r = SaveChosenFile(name, text);
    emit webRootForgetAsked();
    if (r.ok()) {
        NotePageWritten(r.Path);
        s.GGUISaveFile = r.Path;
        s.GGUILastFile = r.Path;
        s.GIndentSavedFile = r.Path;
    }
    BackupSaveResult b;
    b.Save = r;
    reportSave(r.Path.empty() ? name : r.Path, r.ok(), SaveStatusText(b));
    if (!r.ok()) return;
    if (const std::string note = ImportsReadOtherwiseNote(text, charset); !note.empty()) tell(q(note));
    CloseIE();
    OpenUrlInBrowser(r.Path);
}

void WebGuiPage::btnSaveIndentHTMLClick()
{
    if (c_.ListBoxGUISaveFinal->count() > 0) sbGUITDCheckSaveClick();
}

void WebGuiPage::sbGUITDCheckOpenIEClick()
{
    if (FileExists(st().GGUISaveFile)) OpenUrlInBrowser(st().GGUISaveFile);
}

void WebGuiPage::btnbtnGUITDClearClick()
{
    c_.RichEditPageControlGUIRightEntireSrcAfter->clear();
    c_.ListBoxGUITDSrcLine->clear();
    c_.ListBoxGUITDResultLine->clear();
}
