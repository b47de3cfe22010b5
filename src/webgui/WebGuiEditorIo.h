// Text crossing between the WebGUI page (Shift_JIS, CRLF) and its editors (UTF-16): loading a
// local page into an editor and reading its sources back without losing a character.
#pragma once
#include "webgui/WebGuiText.h"
#include "platform/OffWindowThread.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TProfDHTMLEdit2;
struct ReindentResult;

// Shift_JIS of an editor's text; every character without a faithful Shift_JIS form (one the
// code page lacks, or maps to another: "©", "—") becomes "&#NNNNN;" so that nothing typed into
// the page is lost when it is saved.
std::string HtmlToSjis(const QString &Html);

// A page's text (any Japanese encoding) as Shift_JIS with CRLF line ends and its charset
// declarations naming Shift_JIS, as ConvertTextToSjis gives it, except that a UTF-8 or UTF-16
// page is written as HtmlToSjis writes it: a character without a faithful Shift_JIS form ("©", a
// no-break space, "—", "😀") becomes "&#NNNNN;" instead of "?" or a look-alike, so the source
// panes and every save show the page's own characters; so does a JIS X 0212 character of an
// EUC-JP page.
std::string PageTextToSjis(const std::string &Text);

// Whether a page is XHTML (its doctype or the XHTML namespace near its start): such a page
// writes its empty elements closed ("<br />"), any other leaves them open.
bool IsXhtmlPage(const std::string &Text);

// Waits until the editor has a document and nothing pending (its first blank document
// included), at most TimeoutMs. The user's input waits too, unless In takes it (a wait whose
// caller keeps a stop of its own in reach). True when it is ready.
bool WaitEditorReady(TProfDHTMLEdit2 *Editor, int TimeoutMs = 30000, platform::Input In = platform::Input::HeldBack);

// Which source of an editor to read.
enum class EditorPart { Whole, Head, Body };
// The editor's source as Shift_JIS; "" while it is loading ("BUSY") or has no document.
std::string EditorSourceSjis(TProfDHTMLEdit2 *Editor, EditorPart Part = EditorPart::Whole);
// The same read for a save: false when there is no editor document or it did not answer (a
// read that timed out on a large page), so that the save is refused instead of writing "".
bool ReadEditorSourceSjis(TProfDHTMLEdit2 *Editor, EditorPart Part, std::string &Out);
// ReadEditorSourceSjis of the whole source, with Beside given it off the window's thread while
// the editor asks its page whether the document is still as its load's read found it
// (TProfDHTMLEdit2::GetSourceBeside). Stands: Beside's work was on Out and stands; otherwise it
// did not run or is let run out (it owns what it uses).
bool ReadEditorSourceSjisBeside(TProfDHTMLEdit2 *Editor, std::string &Out, std::function<void(const std::string &)> Beside,
                                bool &Stands);

// Loads a local page into Editor. Text is the page as it is to be shown (the file's bytes, or
// the file with its inline frames disabled): when it is the file's own text the editor loads
// the file, otherwise it loads the file for its address alone (no frame of it loads) and gets
// Text as its document, so that the page's images, style sheets and charset are the file's.
// Then the stored source and the html and body attributes are taken from the text converted
// to Shift_JIS, and the base URL is the file's folder. False when the editor could not load.
// ReadDocument: the load reads the document's serialization as it ends (false for a caller
// that has the page's source from elsewhere and reads the editor only when it must).
bool LoadLocalPage(TProfDHTMLEdit2 *Editor, const std::string &FileName, const std::string &Text,
                   bool ReadDocument = true);

// A page fetched from the web and loaded by its address: when it declares no encoding, the
// editor's document becomes the page as this program reads it (its address kept), as a local
// open gives it; the engine's own guess could read it otherwise than the saves do.
void ReadFetchedPageAsTheProgramReads(TProfDHTMLEdit2 *Editor, const std::string &Bytes);
// The same in two steps, so that a large page's reading is made off the window's thread: the
// document of Bytes, given their reading by PageTextToSjis (nothing when the page declares its
// encoding), needing no editor; then the editor given it.
std::optional<QString> FetchedPageDocument(const std::string &Bytes, const std::string &Reading);
void ReadFetchedPageAsTheProgramReads(TProfDHTMLEdit2 *Editor, const std::optional<QString> &Document);

// The hidden editor's round trip of the clean-up: the body it would hold with the page
// written into it, read once it is ready (the editor keeps its own document). "" when the
// editor did not answer.
std::string EditorBodyRoundTrip(TProfDHTMLEdit2 *Editor, const std::string &Html);

// The lists of a re-indentation as the window shows them: the result list, the trace, the save
// list and the result's lines (Text cut at its CRLFs). A save-list or result line written as the
// result list's line at the same place shares that line's text instead of another conversion.
struct IndentResultLists {
    QStringList R, T, S, Final;
};
IndentResultLists IndentResultListTexts(const ReindentResult &Result);

// Why a save of the page in Editor must not be written, in Japanese naming PageFile; "" when
// it may. Only a page the editor holds whole is written: a load that failed, timed out or is
// still going, or a document that is not the page named (a load that never started), would
// replace the user's file by a stub. Without an editor the page's own text stands, and the
// save may go on.
QString SaveRefusal(TProfDHTMLEdit2 *Editor, const std::string &PageFile);
// The question asked before a read-only file is written over ("" when it is not read-only or
// does not exist): a desktop editor does not replace such a file unasked.
QString ReadOnlyQuestion(const std::string &FileName);
// The question asked before a save to a name the user chose replaces an existing FileName ("" when
// there is none). The save dialogs ask nothing themselves: the file written may not be the one
// chosen (a "WW_" name beside the page, ".html" added), and the question names the one written.
QString ReplaceQuestion(const std::string &FileName);
// The Japanese refusal of a save whose read of the editor did not answer, naming PageFile.
QString EditorReadRefusal(const std::string &PageFile);

// The question asked before the page's file PageFile is written over while Editor holds it with
// bytes that did not read in its encoding: how many, in which encoding, what they become and
// whether the file is kept (Backup: the save keeps it under its "YY_" name). "" when the editor
// read the file whole or holds another page.
QString UnreadBytesQuestion(TProfDHTMLEdit2 *Editor, const std::string &PageFile, bool Backup);
// Every question asked before FileName is written over, in order: ReadOnlyQuestion, then
// UnreadBytesQuestion for the page in Editor. Empty when the write may go on unasked.
QStringList OverwriteQuestions(TProfDHTMLEdit2 *Editor, const std::string &FileName, bool Backup);

// Saves Text over the page's file FileName with its "YY_" backup. Once this program has written
// the file, the backup keeps the user's own version instead of being replaced by a copy of what
// the program wrote; a file that is no longer what the program wrote is backed up again.
BackupSaveResult SavePageOverFile(const std::string &FileName, const std::string &Text);
// Notes that this program wrote FileName (by any save), so that its backup is kept.
void NotePageWritten(const std::string &FileName);
