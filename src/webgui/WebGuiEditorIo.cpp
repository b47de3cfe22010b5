#include "webgui/WebGuiEditorIo.h"

#include "htmledit/HtmlEditUnit.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "text/FileUtils.h"
#include "text/TextConverter.h"
#include "text/WebFetch.h"
#include "webgui/WebGuiText.h"

#include "platform/TWebbrowser.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <set>

std::string HtmlToSjis(const QString &Html)
{
    std::string whole = toSjis(Html);
    // The converter writes "?" for what Shift_JIS lacks: as many as the text had means none.
    if (std::count(whole.begin(), whole.end(), '?') == Html.count(QLatin1Char('?'))) return whole;
    std::string out;
    out.reserve(whole.size() + 64);
    QString run;  // characters that convert, sent in one piece
    auto flush = [&] {
        if (run.isEmpty()) return;
        out += toSjis(run);
        run.clear();
    };
    for (int i = 0; i < Html.size(); ++i) {
        const QChar c = Html.at(i);
        if (c.unicode() < 0x80) {
            run += c;
            continue;
        }
        char32_t code = c.unicode();
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < Html.size() && Html.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, Html.at(i + 1));
            one += Html.at(++i);
        }
        const std::string s = code > 0xFFFF ? std::string("?") : toSjis(one);
        if (s == "?") {
            flush();
            out += "&#" + std::to_string(unsigned(code)) + ";";
        } else {
            run += one;
        }
    }
    flush();
    return out;
}

std::string PageTextToSjis(const std::string &Text)
{
    std::string sjis = ConvertTextToSjis(Text, ccmAuto);
    // As many "?" as the page had: nothing was lost.
    if (std::count(sjis.begin(), sjis.end(), '?') == std::count(Text.begin(), Text.end(), '?')) return sjis;
    if (sjis != ConvertTextToSjis(Text, ccmUtf8)) return sjis;  // not read as UTF-8
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString page = utf8.decode(QByteArrayView(Text.data(), qsizetype(Text.size())));
    if (utf8.hasError()) return sjis;
    if (page.startsWith(QChar(0xFEFF))) page.remove(0, 1);
    return NormalizeLineBreaks(RenameCharsetDecls(HtmlToSjis(page), "Shift_JIS"));
}

bool WaitEditorReady(TProfDHTMLEdit2 *Editor, int TimeoutMs)
{
    if (!Editor) return false;
    QPointer<TProfDHTMLEdit2> ed(Editor);
    QElapsedTimer t;
    t.start();
    while (ed && !ed->TryGetDocument() && t.elapsed() < TimeoutMs && !TWebbrowser::terminating()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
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
    Out = HtmlToSjis(s);
    return true;
}

std::string EditorSourceSjis(TProfDHTMLEdit2 *Editor, EditorPart Part)
{
    std::string s;
    ReadEditorSourceSjis(Editor, Part, s);
    return s;
}

bool LoadLocalPage(TProfDHTMLEdit2 *Editor, const std::string &FileName, const std::string &Text)
{
    if (!WaitEditorReady(Editor)) return false;
    const std::string folder = folderPart(FileName);
    bool ok = false;
    const std::string onDisk = LoadTextFile(FileName);
    const std::string shown = CloseEmptyXhtmlElements(Text);
    if (shown == onDisk) {
        ok = Editor->LoadFromFile(FileName);
    } else if (Text == onDisk) {
        // The file itself first, so that the document's address is the file's and its images,
        // style sheets and links resolve from its folder; then the same page with its empty
        // elements ended.
        ok = Editor->LoadFromFile(FileName);
        if (ok) {
            Editor->SetSource(fromSjis(PageTextToSjis(shown)));
            ok = Editor->DocumentReady();
        }
    } else {
        Editor->SetBaseURL(fromSjis(folder));
        Editor->SetSource(fromSjis(PageTextToSjis(shown)));
        Editor->SetDocumentFileName(fromSjis(FileName));
        ok = Editor->DocumentReady();
    }
    const std::string w = PageTextToSjis(Text);
    Editor->SetOriginalSource(fromSjis(w));
    Editor->SetHtmlAttributes(fromSjis(HtmlAttributesText(w)));
    Editor->SetBodyAttributes(fromSjis(BodyAttributesText(w)));
    Editor->SetBaseURL(fromSjis(folder));
    Editor->SetDirty(false);
    return ok;
}

std::string EditorBodyRoundTrip(TProfDHTMLEdit2 *Editor, const std::string &Html)
{
    if (!WaitEditorReady(Editor)) return {};
    Editor->SetSource(fromSjis(Html));
    return EditorSourceSjis(Editor, EditorPart::Body);
}

namespace {
// One spelling per file, whatever way it was named ("./", "//", a link).
QString canonicalName(const std::string &sjisPath)
{
    const QFileInfo f(fromSjis(sjisPath));
    const QString c = f.canonicalFilePath();
    return c.isEmpty() ? f.absoluteFilePath() : c;
}

std::set<QString> &writtenFiles()
{
    static std::set<QString> files;
    return files;
}

bool sameDocument(const QString &editorName, const std::string &pageFile)
{
    if (editorName.isEmpty() || pageFile.empty()) return false;
    QString n = editorName;
    if (n.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) n = QUrl(n).toLocalFile();
    if (n == fromSjis(pageFile)) return true;
    if (IsHttpUrl(pageFile)) return false;
    return canonicalName(toSjis(n)) == canonicalName(pageFile);
}
}  // namespace

QString SaveRefusal(TProfDHTMLEdit2 *Editor, const std::string &PageFile)
{
    if (!Editor) return {};
    const QString file = fromSjis(PageFile);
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

QString EditorReadRefusal(const std::string &PageFile)
{
    return QStringLiteral("ｴﾃﾞｨﾀからﾍﾟｰｼﾞを読み出せませんでした（応答がありません）。保存しません（ﾌｧｲﾙは変更していません）\r\n【 %1 】")
        .arg(fromSjis(PageFile));
}

void NotePageWritten(const std::string &FileName)
{
    if (!FileName.empty()) writtenFiles().insert(canonicalName(FileName));
}

BackupSaveResult SavePageOverFile(const std::string &FileName, const std::string &Text)
{
    BackupSaveResult r;
    if (writtenFiles().count(canonicalName(FileName))) {
        // The backup made before this program's first write stays the user's own file.
        r.Save = SaveChosenFile(FileName, Text);
        if (r.Save.ok() && QFileInfo::exists(fromSjis(BackupFileName(FileName)))) r.BackupPath = BackupFileName(FileName);
    } else {
        r = SaveWithBackup(FileName, Text);
    }
    if (r.Save.ok()) NotePageWritten(r.Save.Path.empty() ? FileName : r.Save.Path);
    return r;
}
