#include "webgui/WebGuiEditorIo.h"
#include "encoding/DamagedBytes.h"

#include "htmledit/HtmlEditUnit.h"
#include "html/reindent/HtmlReindent.h"
#include "platform/EngineWait.h"
#include "platform/OffWindowThread.h"
#include "htmledit/SourceWriter.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "net/WebFetch.h"
#include "webgui/WebGuiText.h"

#include "platform/TWebbrowser.h"

#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

std::string HtmlToSjis(const QString &Html)
{
    const QByteArray u = Html.toUtf8();
    return Utf8ToSjisWith(std::string_view(u.constData(), std::size_t(u.size())), TSjisMissing::HtmlRef);
}

std::string PageTextToSjis(const std::string &Text)
{
    // One reading for every road: the encoding DetectCharset judges the page to be in. What
    // Shift_JIS lacks is kept as a numeric reference from every encoding that can hold it.
    const TCharset charset = DetectCharset(Text);
    if (charset == TCharset::Euc)
        return NormalizeLineBreaks(RenameCharsetDecls(EucToSjisWith(MarkStrayEucBytes(Text), TSjisMissing::HtmlRef), "Shift_JIS"));
    const bool utf16 = charset == TCharset::Utf16Le || charset == TCharset::Utf16Be;
    if (charset != TCharset::Utf8 && !utf16) return ConvertTextToSjis(Text, ccmAuto);
    QStringDecoder utf8(utf16 ? (charset == TCharset::Utf16Le ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE)
                              : QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless);
    QString page = utf8.decode(QByteArrayView(Text.data(), qsizetype(Text.size())));
    if (utf8.hasError()) {
        if (utf16) return ConvertTextToSjis(Text, ccmAuto);
        // A stray bad byte in a UTF-8 page costs that byte alone (U+FFFD, as a browser shows it), not
        // the page's references.
        const std::size_t mark = Text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        return NormalizeLineBreaks(RenameCharsetDecls(
            Utf8ToSjisWith(std::string_view(Text).substr(mark), TSjisMissing::HtmlRef), "Shift_JIS"));
    }
    if (page.startsWith(QChar(0xFEFF))) page.remove(0, 1);
    return NormalizeLineBreaks(RenameCharsetDecls(HtmlToSjis(page), "Shift_JIS"));
}

bool IsXhtmlPage(const std::string &Text)
{
    const std::string head = LowerCase(Text.substr(0, std::min<std::size_t>(Text.size(), 4096)));
    return head.find("<!doctype html public \"-//w3c//dtd xhtml") != std::string::npos ||
           head.find("xmlns=\"http://www.w3.org/1999/xhtml\"") != std::string::npos;
}

bool WaitEditorReady(TProfDHTMLEdit2 *Editor, int TimeoutMs, platform::Input In)
{
    if (!Editor) return false;
    QPointer<TProfDHTMLEdit2> ed(Editor);
    platform::EngineWait wait(In, TimeoutMs);
    wait.pollEvery(20);
    wait.run([&ed] { return !ed || ed->TryGetDocument(); });
    return ed && ed->TryGetDocument();
}

bool ReadEditorSourceSjis(TProfDHTMLEdit2 *Editor, EditorPart Part, std::string &Out)
{
    Out.clear();
    if (!Editor || !Editor->DocumentReady()) return false;
    QString s;
    switch (Part) {
    case EditorPart::Whole: s = Editor->GetSource(); break;
    case EditorPart::Head: s = Editor->GetHeadSource(); break;
    case EditorPart::Body: s = Editor->GetBodySource(); break;
    }
    if (s == htmledit::kBusy || s == htmledit::kError) return false;
    Out = platform::OffWindowThread(s.size(), [&] { return HtmlToSjis(s); });
    return true;
}

bool ReadEditorSourceSjisBeside(TProfDHTMLEdit2 *Editor, std::string &Out, std::function<void(const std::string &)> Beside,
                                bool &Stands)
{
    Out.clear();
    Stands = false;
    if (!Editor || !Editor->DocumentReady()) return false;
    auto sjis = std::make_shared<std::string>();
    QString s;
    Stands = Editor->GetSourceBeside(s, [sjis, Beside = std::move(Beside)](const QString &source) {
        *sjis = HtmlToSjis(source);
        Beside(*sjis);
    });
    if (s == htmledit::kBusy || s == htmledit::kError) {
        Stands = false;
        return false;
    }
    if (Stands) {
        Out = std::move(*sjis);
        return true;
    }
    Out = platform::OffWindowThread(s.size(), [&] { return HtmlToSjis(s); });
    return true;
}

std::string EditorSourceSjis(TProfDHTMLEdit2 *Editor, EditorPart Part)
{
    std::string s;
    ReadEditorSourceSjis(Editor, Part, s);
    return s;
}

bool LoadLocalPage(TProfDHTMLEdit2 *Editor, const std::string &FileName, const std::string &Text,
                   bool ReadDocument)
{
    const auto endRead = ReadDocument ? TProfDHTMLEdit2::LoadEndRead::Document : TProfDHTMLEdit2::LoadEndRead::Nothing;
    if (!WaitEditorReady(Editor)) return false;
    const std::string folder = folderPart(FileName);
    // The page's readings need nothing of the load: a large page's are made
    // beside the file's other forms and while the engine loads it.
    struct Readings {
        QString original, html, body;
        std::string importsCharset;
    };
    platform::OffWindowTask<Readings> readings(qsizetype(Text.size()), [&Text] {
        const std::string w = PageTextToSjis(Text);
        return Readings{fromSjis(w), fromSjis(HtmlAttributesText(w)), fromSjis(BodyAttributesText(w)),
                        ImportsCharsetOf(Text, std::string())};
    });
    // Empty elements are written the way the page writes them: "<br />" in an XHTML page,
    // "<br>" in any other (a local page is saved without closing them).
    Editor->SourceCodeOptions = IsXhtmlPage(Text) ? htmledit::kEditorSourceOptions
                                                  : htmledit::kEditorSourceOptions & ~htmledit::TerminateEmptyElements;
    bool ok = false;
    // The file's bytes and the page as this program shows it, a large page's off the window's
    // thread: what the engine is given waits for them, nothing else does.
    struct Forms {
        std::string onDisk, shown;
        bool ownReading = false;
    };
    const Forms forms = platform::OffWindowThread(qsizetype(Text.size()), [&] {
        Forms f;
        // A large file read beside the page's own look: each a pass over the page.
        QFuture<std::string> disk;
        const bool beside = qsizetype(Text.size()) >= platform::kOffWindowFrom;
        if (beside) disk = platform::OffWindowRun([FileName] { return LoadTextFile(FileName); });
        f.shown = CloseEmptyXhtmlElements(Text);
        // A page that declares no encoding is given to the engine as this program reads it: the
        // engine's own guess could read it otherwise than the saves do.
        f.ownReading = EncodingLeftToGuess(f.shown);
        if (beside) {
            disk.waitForFinished();
            f.onDisk = disk.takeResult();
        } else {
            f.onDisk = LoadTextFile(FileName);
        }
        return f;
    });
    const std::string &onDisk = forms.onDisk, &shown = forms.shown;
    const bool ownReading = forms.ownReading;
    // The page shown is other than the file's own (its inline frames disabled in memory): the
    // file gives the document its address alone, its frames loading nothing.
    const bool ownText = Text == onDisk || shown == onDisk;
    if (shown == onDisk && !ownReading) {
        ok = Editor->LoadFromFile(FileName, false, endRead);
    } else if (!onDisk.empty() || ownText) {
        // The page as this program reads it (its empty elements ended) is the document, at the
        // file's address, so that its images, style sheets and links resolve from its folder.
        ok = Editor->LoadFromFileAs(
            FileName, platform::OffWindowThread(qsizetype(shown.size()), [&] { return fromSjis(PageTextToSjis(shown)); }),
            !ownText, endRead);
    } else {
        // No file to give the address (it is gone): the text alone, based on its folder.
        Editor->SetBaseURL(pathFromSjis(folder));
        Editor->SetSource(platform::OffWindowThread(qsizetype(shown.size()), [&] { return fromSjis(PageTextToSjis(shown)); }));
        Editor->SetDocumentFileName(pathFromSjis(FileName));
        ok = Editor->DocumentReady();
    }
    const Readings r = readings.get();
    Editor->SetOriginalSource(r.original);
    Editor->SetImportsCharset(QString::fromStdString(r.importsCharset));
    Editor->SetHtmlAttributes(r.html);
    Editor->SetBodyAttributes(r.body);
    Editor->SetBaseURL(pathFromSjis(folder));
    Editor->SetDirty(false);
    return ok;
}

void ReadFetchedPageAsTheProgramReads(TProfDHTMLEdit2 *Editor, const std::string &Bytes)
{
    if (!Editor || Editor->pageLoad() != TProfDHTMLEdit2::PageLoad::Whole || !EncodingLeftToGuess(Bytes)) return;
    Editor->SetSource(platform::OffWindowThread(qsizetype(Bytes.size()), [&] { return fromSjis(PageTextToSjis(Bytes)); }));
}

std::optional<QString> FetchedPageDocument(const std::string &Bytes, const std::string &Reading)
{
    if (!EncodingLeftToGuess(Bytes)) return std::nullopt;
    return fromSjis(Reading);
}

void ReadFetchedPageAsTheProgramReads(TProfDHTMLEdit2 *Editor, const std::optional<QString> &Document)
{
    if (!Editor || !Document || Editor->pageLoad() != TProfDHTMLEdit2::PageLoad::Whole) return;
    Editor->SetSource(*Document);
}

std::string EditorBodyRoundTrip(TProfDHTMLEdit2 *Editor, const std::string &Html)
{
    if (!WaitEditorReady(Editor)) return {};
    // Read beside the document rather than loaded into it: the same body, without the
    // layout of a whole page that nobody sees.
    const QString html = platform::OffWindowThread(qsizetype(Html.size()), [&] { return fromSjis(Html); });
    const QString body = Editor->BodySourceOf(html);
    if (body == htmledit::kBusy || body == htmledit::kError) return {};
    return platform::OffWindowThread(body.size(), [&] { return HtmlToSjis(body); });
}

IndentResultLists IndentResultListTexts(const ReindentResult &Result)
{
    IndentResultLists out;
    const LineList &r = Result.R;
    out.R.reserve(qsizetype(r.size()));
    for (std::string_view line : r) out.R << fromSjis(line);
    // The other lists mostly repeat the result's lines in its order, a line left out, split or
    // joined here and there: each is matched against the result line where the last match
    // ended (or the one after it), and takes that line's text, shared.
    auto follow = [&](auto next, QStringList &items) {
        std::size_t j = 0;
        std::string_view line;
        while (next(line)) {
            if (j < r.size() && r[j] == line) {
                items << out.R[qsizetype(j++)];
            } else if (j + 1 < r.size() && r[j + 1] == line) {
                items << out.R[qsizetype(j + 1)];
                j += 2;
            } else {
                items << fromSjis(line);
            }
        }
    };
    out.T.reserve(qsizetype(Result.T.size()));
    for (std::string_view line : Result.T) out.T << fromSjis(line);
    std::size_t s = 0;
    out.S.reserve(qsizetype(Result.S.size()));
    follow([&](std::string_view &line) {
        if (s == Result.S.size()) return false;
        line = Result.S[s++];
        return true;
    }, out.S);
    const std::string_view t = Result.Text;
    std::size_t at = 0;
    follow([&](std::string_view &line) {
        if (at >= t.size()) return false;
        std::size_t nl = t.find("\r\n", at);
        if (nl == std::string_view::npos) nl = t.size();
        line = t.substr(at, nl - at);
        at = nl + 2;
        return true;
    }, out.Final);
    return out;
}

namespace {
// One spelling per file, whatever way it was named ("./", "//", a link).
QString canonicalName(const std::string &sjisPath)
{
    const QFileInfo f(pathFromSjis(sjisPath));
    const QString c = f.canonicalFilePath();
    return c.isEmpty() ? f.absoluteFilePath() : c;
}

// Each file this program wrote in the run, with a digest of the bytes it wrote last.
std::map<QString, std::size_t> &writtenFiles()
{
    static std::map<QString, std::size_t> files;
    return files;
}

// A digest of the file's bytes as they are now (none: no file), read off the window's thread.
std::optional<std::size_t> fileDigest(const std::string &FileName)
{
    const QFileInfo f(pathFromSjis(FileName));
    if (!f.isFile()) return std::nullopt;
    return platform::OffWindowThread(qsizetype(f.size()), [&]() -> std::optional<std::size_t> {
        bool ok = true;
        const std::string bytes = LoadTextFile(FileName, &ok);
        if (!ok) return std::nullopt;
        return std::hash<std::string>{}(bytes);
    });
}

bool sameDocument(const QString &editorName, const std::string &pageFile)
{
    if (editorName.isEmpty() || pageFile.empty()) return false;
    QString n = editorName;
    if (n.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) n = QUrl(n).toLocalFile();
    if (n == pathFromSjis(pageFile)) return true;
    if (IsHttpUrl(pageFile)) return false;
    return canonicalName(pathToSjis(n)) == canonicalName(pageFile);
}
}  // namespace

QString SaveRefusal(TProfDHTMLEdit2 *Editor, const std::string &PageFile)
{
    if (!Editor) return {};
    const QString file = pathFromSjis(PageFile);
    QString why;
    if (Editor->pageLoad() == TProfDHTMLEdit2::PageLoad::Loading)
        why = QStringLiteral("ﾍﾟｰｼﾞの読み込みがまだ終わっていません");
    else if (Editor->pageLoad() == TProfDHTMLEdit2::PageLoad::Failed)
        why = QStringLiteral("ﾍﾟｰｼﾞを最後まで読み込めませんでした");
    else if (!PageFile.empty() && !sameDocument(Editor->GetDocumentFileName(), PageFile))
        why = QStringLiteral("ｴﾃﾞｨﾀにこのﾍﾟｰｼﾞが読み込まれていません");
    if (why.isEmpty()) return {};
    return QStringLiteral("%1。保存しません（ﾌｧｲﾙは変更していません）\r\n【 %2 】").arg(why, file);
}

QString ReadOnlyQuestion(const std::string &FileName)
{
    const QFileInfo f(QString::fromStdString(ToSystemPath(FileName)));
    if (!f.isFile()) return {};
    // A file without any write permission is read-only even to a user the system would let write.
    const bool anyWrite = f.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    if (anyWrite && f.isWritable()) return {};
    return QStringLiteral("「%1」は読み取り専用です。上書きしますか？").arg(f.fileName());
}

QString ReplaceQuestion(const std::string &FileName)
{
    if (!FileExists(FileName)) return {};
    return QStringLiteral("「%1」は既に存在します。上書きしますか？").arg(pathFromSjis(FileName));
}

QString EditorReadRefusal(const std::string &PageFile)
{
    return QStringLiteral("ｴﾃﾞｨﾀからﾍﾟｰｼﾞを読み出せませんでした（応答がありません）。保存しません（ﾌｧｲﾙは変更していません）\r\n【 %1 】")
        .arg(pathFromSjis(PageFile));
}

QString UnreadBytesQuestion(TProfDHTMLEdit2 *Editor, const std::string &PageFile, bool Backup)
{
    if (!Editor || Editor->UnreadBytes() == 0 || !sameDocument(Editor->GetDocumentFileName(), PageFile)) return {};
    const QString name = QFileInfo(pathFromSjis(PageFile)).fileName();
    return QStringLiteral("「%1」には %2 として読めないﾊﾞｲﾄが %3 個あります。\r\n"
                          "上書きすると、そのﾊﾞｲﾄは読み込んだときの代わりの文字（「・」や「&#65533;」）になり、元には戻りません。\r\n")
               .arg(name, Editor->UnreadCharset(), QString::number(Editor->UnreadBytes())) +
           (Backup ? QStringLiteral("元のﾌｧｲﾙは「YY_%1」として残します。").arg(name) : QStringLiteral("元のﾌｧｲﾙは残りません。")) +
           QStringLiteral("上書きしますか？");
}

QStringList OverwriteQuestions(TProfDHTMLEdit2 *Editor, const std::string &FileName, bool Backup)
{
    QStringList questions;
    for (const QString &q : {ReadOnlyQuestion(FileName), UnreadBytesQuestion(Editor, FileName, Backup)})
        if (!q.isEmpty()) questions << q;
    return questions;
}

void NotePageWritten(const std::string &FileName)
{
    if (FileName.empty()) return;
    if (const std::optional<std::size_t> digest = fileDigest(FileName)) writtenFiles()[canonicalName(FileName)] = *digest;
}

BackupSaveResult SavePageOverFile(const std::string &FileName, const std::string &Text)
{
    BackupSaveResult r;
    const auto written = writtenFiles().find(canonicalName(FileName));
    // A file put in place since this program wrote it (another copy of the page, one the editor
    // could not read whole) is the user's again: its backup is taken as at a first write.
    if (written != writtenFiles().end() && fileDigest(FileName) == written->second) {
        // The backup made before this program's first write stays the user's own file.
        r.Save = SaveChosenFile(FileName, Text);
        if (r.Save.ok() && QFileInfo::exists(pathFromSjis(BackupFileName(FileName)))) r.BackupPath = BackupFileName(FileName);
    } else {
        r = SaveWithBackup(FileName, Text);
    }
    if (r.Save.ok()) NotePageWritten(r.Save.Path.empty() ? FileName : r.Save.Path);
    return r;
}
