// Saves of the page edited on the WebGUI page: overwrite, save under a name, and the marked
// save of the editor's head and body.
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
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "html/reindent/HtmlReindent.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageInternal.h"
#include "webgui/WebGuiText.h"

#include <QMessageBox>
#include <QTabWidget>

using namespace webgui_page;

// --- saves of the edited page ------------------------------------------------------------------

namespace {
// The encoding the edited page's own scripts and sheets read in, "" when a Shift_JIS save
// leaves them as they read.
std::string importsCharset(const TProfDHTMLEdit2 *ed)
{
    return ed ? ed->GetImportsCharset().toStdString() : std::string();
}
}  // namespace

void WebGuiPage::reportSave(const std::string &file, bool ok, const std::string &why)
{
    if (ok) {
        setStatus(2, sj("Saved!!"));
        c_.StatusBar->setPanelText(3, QStringLiteral(" 【 %1 】").arg(qp(file)));
    } else {
        setStatus(2, std::string());
        tell(QStringLiteral("保存できませんでした【 %1 】\r\n%2").arg(qp(file), q(why)));
    }
}

void WebGuiPage::pageFileNowSjis()
{
    // The tab's page is a Shift_JIS file now: the panel names it so on every road from here on.
    if (TProfDHTMLEdit2 *ed = st().GActiveEditor) {
        ed->SetCharset(QStringLiteral("Shift_JIS"));
        setStatus(0, sj("[ Shift_JIS ]"));
    }
}

bool WebGuiPage::overwriteDeclined(const std::string &File, bool Backup)
{
    QStringList questions = OverwriteQuestions(st().GActiveEditor, File, Backup);
    // A name the user chose (the saves without a backup) may hold another file: the dialog
    // asked nothing, so it is asked here, by the name written. A read-only file's question
    // already names it.
    if (!Backup && ReadOnlyQuestion(File).isEmpty())
        if (const QString replace = ReplaceQuestion(File); !replace.isEmpty()) questions.prepend(replace);
    for (const QString &question : questions)
        if (dialogs.ask(c_.PageControlGUILeft, question, false) != QMessageBox::Yes) return true;
    return false;
}

bool WebGuiPage::saveRefused(const std::string &File)
{
    const QString why = SaveRefusal(st().GActiveEditor, File);
    if (why.isEmpty()) return false;
    setStatus(2, std::string());
    tell(why);
    return true;
}

void WebGuiPage::showWholeSource(const std::string &Text, bool Colour)
{
    TRichEdit *pane = c_.RichEditPageControlGUIRightEntireSrc;
    // What the pane holds, not what was set: a byte the pane cannot show comes back as the pane
    // holds it, and only a change by the user may differ from this. The coloured setting says
    // what the pane holds; a plain one is read back, its Shift_JIS made off the window's thread
    // (on a large page either would hold the window).
    if (Colour) {
        paneShown_ = showColoured(pane, Text);
        return;
    }
    SetRichText(pane, q(Text));
    const QString raw = pane->rawText();
    paneShown_ = platform::OffWindowThread(raw.size(), [&] { return RichRawTextToSjis(raw); });
}

bool WebGuiPage::pageTextToSave(std::string &Out)
{
    const std::string pane = c_.RichEditPageControlGUIRightEntireSrc->text();
    if (pane != paneShown_) {
        Out = pane;
        return true;
    }
    const std::optional<std::string> s = editorSource();
    if (!s) {
        setStatus(2, std::string());
        tell(EditorReadRefusal(st().GGUIFile));
        return false;
    }
    if (!s->empty()) {
        Out = *s;
        return true;
    }
    Out = st().GPageSource;
    return true;
}

void WebGuiPage::ToolButtonSaveClick()
{
    AppState &s = st();
    if (c_.RichEditPageControlGUIRightEntireSrc->text().empty()) return;
    if (!FileExists(s.GGUIFile)) {
        ToolButtonSaveWithNameClick();
        return;
    }
    if (saveRefused(s.GGUIFile) || overwriteDeclined(s.GGUIFile, true)) return;
    std::string page;
    if (!pageTextToSave(page)) return;
    c_.ListBoxGUISaveList->clear();
    const std::string charset = importsCharset(s.GActiveEditor);
    const std::string text = KeepImportsCharset(SaveGUILocalPageText(page), charset);
    const BackupSaveResult r = SavePageOverFile(s.GGUIFile, text);
    if (r.Save.ok()) {
        // The lines written, for the save list and the local-folder pane.
        QStringList lines = q(text).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        c_.ListBoxGUISaveList->addItems(lines);
        c_.RichEditPageControlGUIRightEntireLocalFolder->setText(text);
        s.GGUIBackupFile = r.BackupPath;
        // What the tab holds is on disk now: leaving it asks nothing, nor does the next overwrite.
        if (TProfDHTMLEdit2 *ed = s.GActiveEditor) {
            ed->SetDirty(false);
            ed->MarkReadWhole();
        }
        pageFileNowSjis();
    }
    reportSave(s.GGUIFile, r.Save.ok(), SaveStatusText(r));
    if (const std::string note = r.Save.ok() ? ImportsReadOtherwiseNote(text, charset) : std::string(); !note.empty())
        tell(q(note));
}

void WebGuiPage::ToolButtonSaveWithNameClick()
{
    AppState &s = st();
    if (c_.RichEditPageControlGUIRightEntireSrc->text().empty()) return;
    if (saveRefused(s.GGUIFile)) return;
    std::string page;
    if (!pageTextToSave(page)) return;
    std::string folder = FileExists(s.GGUIFile) ? folderPart(s.GGUIFile) : std::string();
    std::string name = dialogs.saveHtml(c_.PageControlGUILeft, folder);
    if (name.empty()) return;
    const std::string ext = LowerCase(name.substr(name.find_last_of('.') == std::string::npos ? name.size() : name.find_last_of('.')));
    if (ext != ".html" && ext != ".htm") name = ChangeFileExtension(name, ".html");
    if (overwriteDeclined(name)) return;
    CloseIE();
    const std::string root = Trim(toSjis(c_.EditHeaderRoot->text()));
    const std::string charset = importsCharset(s.GActiveEditor);
    const std::string text = KeepImportsCharset(RemoveWinDiskRoot(SaveGUILocalPageText(page), root), charset);
    const SaveResult r = SaveChosenFile(name, text);
    BackupSaveResult b;
    b.Save = r;
    if (r.ok()) {
        NotePageWritten(r.Path);
        s.GGUIFile = r.Path;
        s.GGUILastFile = r.Path;
        s.GGUISaveFile = r.Path;
        // The tab's page is the file now: the next overwrite goes there.
        if (TProfDHTMLEdit2 *ed = s.GActiveEditor) {
            ed->SetDocumentFileName(qp(r.Path));
            ed->SetDirty(false);
            ed->MarkReadWhole();
        }
        pageFileNowSjis();
    }
    reportSave(r.Path.empty() ? name : r.Path, r.ok(), SaveStatusText(b));
    if (!r.ok()) return;
    if (const std::string note = ImportsReadOtherwiseNote(text, charset); !note.empty()) tell(q(note));
    OpenUrlInBrowser(r.Path);
    c_.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(c_.PageControllGUIRightTab02AllHTMLSrcTab03Result);
}

void WebGuiPage::btnGUISaveLocalHTMLSrcWihtIndentClick()
{
    AppState &s = st();
    TProfDHTMLEdit2 *ed = s.GActiveEditor;
    if (saveRefused(s.GGUIFile)) return;
    std::string head, body;
    if (ed && ed->DocumentReady() &&
        !(ReadEditorSourceSjis(ed, EditorPart::Head, head) && ReadEditorSourceSjis(ed, EditorPart::Body, body))) {
        // Half a page (the head without its body) must never be written.
        setStatus(2, std::string());
        tell(EditorReadRefusal(s.GGUIFile));
        return;
    }
    if (head.empty() && body.empty()) return;
    const std::string folder = FileExists(s.GGUILastFile) ? folderPart(s.GGUILastFile) : std::string();
    std::string name = dialogs.saveHtml(c_.PageControlGUILeft, folder);
    if (name.empty()) return;
    const std::size_t dot = name.find_last_of('.');
    const std::string ext = LowerCase(dot == std::string::npos ? std::string() : name.substr(dot));
    if (ext != ".html" && ext != ".htm") name = ChangeFileExtension(name, ".html");
    if (overwriteDeclined(name)) return;
    const std::string url = Trim(urlToSjis(c_.ComboBoxGUIEditorURL->currentText()));
    const std::string local = pathToSjis(c_.BtnEditDownloadLocalFile->text());
    CloseIE();
    emit webRootForgetAsked();
    const std::string charset = importsCharset(ed);
    const std::string text =
        KeepImportsCharset(MarkedSaveText(head, body, toSjis(c_.EditGUISearchWord->text()),
                                          Trim(toSjis(c_.EditHeaderRoot->text())), url.empty() ? filePart(local) : url),
                           charset);
    const SaveResult r = SaveChosenFile(name, text);
    BackupSaveResult b;
    b.Save = r;
    if (r.ok()) {
        NotePageWritten(r.Path);
        s.GGUISaveFile = r.Path;
        s.GIndentSavedFile = r.Path;
    }
    reportSave(r.Path.empty() ? name : r.Path, r.ok(), SaveStatusText(b));
    if (!r.ok()) return;
    if (const std::string note = ImportsReadOtherwiseNote(text, charset); !note.empty()) tell(q(note));
    OpenUrlInBrowser(r.Path);
    c_.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(c_.PageControllGUIRightTab02AllHTMLSrcTab03Result);
}
