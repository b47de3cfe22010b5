#include "htmledit/TCustomProfDHTMLEdit.h"
#include "platform/OffWindowThread.h"
#include "htmledit/HtmlEditUnit.h"
#include "encoding/SjisBytes.h"
#include <QRegularExpression>
#include <functional>
#include <initializer_list>
#include <algorithm>
#include <cmath>

using namespace htmledit;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Where the head ends (just after "</head>"), when a head start comes before it; -1 else.
int headEnd(const QString &S)
{
    qsizetype h = FindStartTag(S, QLatin1String("head"));
    // "<head/" is no head start here, as it was not before.
    while (h >= 0 && S[h + 5] == QLatin1Char('/')) h = FindStartTag(S, QLatin1String("head"), h + 5);
    const int e = S.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (h < 0 || e < 0 || h > e) return -1;
    return e + 7;
}

QString trimmedLinesJoined(const QString &S)
{
    QString out;
    const QStringList lines = S.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &l : lines) {
        int a = 0, b = l.size();
        while (a < b && l[a].unicode() <= 32) ++a;
        while (b > a && l[b - 1].unicode() <= 32) --b;
        if (b > a) out += l.mid(a, b - a) + kCrLf;
    }
    return out;
}
// The next text from At on that a head keeps as the page wrote it: the content of a script or
// style element (after its start tag, up to its end tag) or of a comment (after "<!--", up to
// its "-->"). A licence notice in a comment keeps its indents and blank lines, as a style sheet
// does. Begin is -1 when there is none, or when it is never closed.
struct KeptSpan {
    int begin = -1, end = -1;
};
// The length of the first of Names (ASCII, lower case) that stands at At in any letter case as a
// whole word (what follows it is no ASCII letter, digit or "_"), 0 when none does. A long s counts
// as "s", as it does for a case-blind regular expression.
qsizetype tagNameAt(QStringView Text, qsizetype At, std::initializer_list<QLatin1String> Names)
{
    auto lower = [](char16_t c) -> char16_t {
        if (c >= u'A' && c <= u'Z') return char16_t(c + 32);
        return c == u'\u017f' ? u's' : c;
    };
    if (At >= Text.size()) return 0;
    const char16_t first = lower(Text[At].unicode());
    for (QLatin1String n : Names) {
        if (char16_t(n.front().unicode()) != first || Text.size() - At < n.size()) continue;
        qsizetype i = 1;
        while (i < n.size() && lower(Text[At + i].unicode()) == char16_t(n.at(i).unicode())) ++i;
        if (i < n.size()) continue;
        if (At + i == Text.size()) return i;
        const char16_t c = Text[At + i].unicode();
        if (!(isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'_')) return i;
    }
    return 0;
}

KeptSpan nextKeptSpan(const QString &S, int At)
{
    // A walk from "<" to "<": a search that set out afresh from At for every comment of a large
    // page read the page's rest each time.
    const QStringView v(S);
    for (qsizetype p = v.indexOf(u'<', At); p >= 0; p = v.indexOf(u'<', p + 1)) {
        if (v.mid(p, 4) == QLatin1String("<!--")) {
            const int from = int(p + 4);
            // "<!-->" and "<!--->" end where they begin
            const QStringView rest = v.mid(from);
            const int close = rest.startsWith(QLatin1Char('>')) || rest.startsWith(QLatin1String("->"))
                                  ? from
                                  : int(S.indexOf(QLatin1String("-->"), from));
            if (close < 0) return {};
            return {from, close};
        }
        const qsizetype n = tagNameAt(v, p + 1, {QLatin1String("script"), QLatin1String("style")});
        if (n == 0) continue;
        const qsizetype gt = v.indexOf(u'>', p + 1 + n);
        if (gt < 0) continue;
        const int from = int(gt + 1);
        const QString end = QLatin1String("</") + v.mid(p + 1, n).toString();
        const int close = int(S.indexOf(end, from, Qt::CaseInsensitive));
        if (close < 0) return {};
        return {from, close};
    }
    return {};
}

// The comments that follow the head's end before anything else (a separator line between the
// head and the body), each on a line of its own: the page's, though neither the head nor the
// body element holds them, and a page written as head and body would lose them.
QString commentsAfterHead(const QString &S, int HeadEnd)
{
    QString out;
    int at = HeadEnd;
    for (;;) {
        while (at < S.size() && S[at].unicode() <= 32) ++at;
        if (!QStringView(S).mid(at).startsWith(QLatin1String("<!--"))) break;
        const KeptSpan k = nextKeptSpan(S, at);
        if (k.begin < 0) break;
        const QStringView close = QStringView(S).mid(k.end);
        const int end = k.end + (close.startsWith(QLatin1String("-->")) ? 3 : close.startsWith(QLatin1String("->")) ? 2 : 1);
        out += S.mid(at, end - at) + kCrLf;
        at = end;
    }
    return out;
}

// The head's markup tidied (Step, then its lines trimmed and blank ones dropped) while the
// contents of its script and style elements and of its comments stay as the page wrote them: a
// style sheet keeps its indents and blank lines, a script its tabs.
QString tidyHeadOutsideRaw(const QString &Head, const std::function<QString(QString)> &Step)
{
    QString out;
    int at = 0;
    auto markup = [&](const QString &seg, bool rawFollows) {
        const QStringList lines = Step(seg).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        for (int i = 0; i < lines.size(); ++i) {
            const QString &l = lines[i];
            int a = 0, b = l.size();
            while (a < b && l[a].unicode() <= 32) ++a;
            while (b > a && l[b - 1].unicode() <= 32) --b;
            if (b > a) out += l.mid(a, b - a);
            // The raw content goes on from the line its start tag ends.
            if (b > a && !(rawFollows && i == lines.size() - 1)) out += kCrLf;
        }
    };
    while (at < Head.size()) {
        const KeptSpan k = nextKeptSpan(Head, at);
        if (k.begin < 0) break;
        markup(Head.mid(at, k.begin - at), true);
        out += Head.mid(k.begin, k.end - k.begin);
        at = k.end;
    }
    markup(Head.mid(at), false);
    return out;
}

// Every blank line (CR LF CR LF) of a head made one line end, outside its scripts, style sheets
// and comments.
QString dropHeadBlankLines(const QString &Head)
{
    QString out;
    int at = 0;
    auto markup = [&](QString seg) { out += seg.replace(QStringLiteral("\r\n\r\n"), kCrLf); };
    while (at < Head.size()) {
        const KeptSpan k = nextKeptSpan(Head, at);
        if (k.begin < 0) break;
        markup(Head.mid(at, k.begin - at));
        out += Head.mid(k.begin, k.end - k.begin);
        at = k.end;
    }
    markup(Head.mid(at));
    return out;
}
} // namespace

TCustomProfDHTMLEdit::TCustomProfDHTMLEdit(QWidget *parent) : QFrame(parent) {}
TCustomProfDHTMLEdit::~TCustomProfDHTMLEdit() = default;

void TCustomProfDHTMLEdit::setTimeout(double Seconds)
{
    if (Seconds > 0 && !std::isnan(Seconds) && !std::isinf(Seconds)) timeout_ = Seconds;
}

void TCustomProfDHTMLEdit::fire(const TNotifyEvent &Event)
{
    if (!Event) return;
    try {
        Event(this);
    } catch (...) {
    }
}

void TCustomProfDHTMLEdit::setRedraw(bool On) { setUpdatesEnabled(On); }

int TCustomProfDHTMLEdit::BeginUpdate()
{
    if (updateCount_ == 0) setRedraw(false);
    return ++updateCount_;
}

int TCustomProfDHTMLEdit::EndUpdate()
{
    if (updateCount_ > 0 && --updateCount_ == 0) {
        setRedraw(true);
        update();
    }
    return updateCount_;
}

void TCustomProfDHTMLEdit::SetBaseURL(const QString &URL)
{
    FIsHttp = false;
    QString b = URL;
    static const QRegularExpression web(QStringLiteral("https?://"), QRegularExpression::CaseInsensitiveOption);
    const auto m = web.match(URL);
    if (m.hasMatch()) {
        FIsHttp = true;
        const int slash = URL.indexOf(QLatin1Char('/'), m.capturedEnd());
        if (slash >= 0) b = URL.left(slash + 1);
    }
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    FHomeURL = b.left(b.size() - 1);
    FBaseURL = b;
}

QString TCustomProfDHTMLEdit::GetHtmlStartTag() const
{
    return FHtmlAttributes.isEmpty() ? QStringLiteral("<html>") : QStringLiteral("<html") + FHtmlAttributes + QLatin1Char('>');
}

void TCustomProfDHTMLEdit::SetOriginalSource(const QString &Source)
{
    FOriginalSource = Source;
    if (IsBusy()) originalStoredWhilePending_ = true;
    // The page's own body tag, or none: never an earlier page's, nor a "<body" inside a comment
    // ("<!--<body -->"), which the body read would otherwise write as the page's tag.
    FOriginalBodyTag.clear();
    const qsizetype b = FindBodyStartTag(Source);
    if (b < 0) return;
    const qsizetype e = Source.indexOf(QLatin1Char('>'), b + 5);
    if (e >= 0) FOriginalBodyTag = Source.mid(b, e - b + 1);
}

void TCustomProfDHTMLEdit::GetOriginalHead(QString &Head) const
{
    const int e = headEnd(FOriginalSource);
    if (e < 0) return;
    Head = trimmedLinesJoined(FOriginalSource.left(e));
}

QString TCustomProfDHTMLEdit::CharsetName(const QString &Source)
{
    const int p = Source.indexOf(QLatin1String("CHARSET="), 0, Qt::CaseInsensitive);
    if (p < 0) return QString();
    int a = p + 8;
    if (a < Source.size() && (Source[a] == QLatin1Char('"') || Source[a] == QLatin1Char('\''))) ++a;
    int b = a;
    while (b < Source.size()) {
        const QChar c = Source[b];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char(';') || c == QLatin1Char('>') ||
            c.unicode() <= 32)
            break;
        ++b;
    }
    return Source.mid(a, b - a);
}

QString TCustomProfDHTMLEdit::DropBlankMarkupLines(const QString &Source)
{
    // The tags that open and close kept text, found in one pass: none of them spans a line end.
    struct Tag {
        qsizetype at;
        int step;
    };
    QVector<Tag> tags;
    const QStringView text(Source);
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const bool end = at + 1 < text.size() && text[at + 1] == u'/';
        if (tagNameAt(text, at + 1 + (end ? 1 : 0),
                      {QLatin1String("pre"), QLatin1String("listing"), QLatin1String("xmp"), QLatin1String("plaintext"),
                       QLatin1String("textarea"), QLatin1String("script"), QLatin1String("style")}))
            tags.push_back({at, end ? -1 : 1});
    }
    // A comment's lines stay as the page wrote them too, blank ones included.
    QVector<KeptSpan> comments;
    for (qsizetype at = Source.indexOf(QLatin1String("<!--")); at >= 0;) {
        const KeptSpan k = nextKeptSpan(Source, int(at));
        if (k.begin < 0) break;
        comments.push_back(k);
        at = Source.indexOf(QLatin1String("<!--"), k.end);
    }
    const QList<QStringView> lines = QStringView(Source).split(kCrLf);
    QString out;
    out.reserve(Source.size());
    QStringView prev;
    bool any = false;
    int depth = 0, t = 0, c = 0;
    qsizetype lineStart = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringView l = lines[i];
        const qsizetype lineEnd = lineStart + l.size();
        while (c < comments.size() && comments[c].end < lineStart) ++c;
        const bool inside = depth > 0 || (c < comments.size() && comments[c].begin < lineStart && lineStart < comments[c].end);
        for (; t < tags.size() && tags[t].at < lineEnd; ++t) depth = std::max(0, depth + tags[t].step);
        lineStart = lineEnd + 2;
        if (!inside && any && i + 1 < lines.size() && l.trimmed().isEmpty() && prev.trimmed().endsWith(QLatin1Char('>')) &&
            lines[i + 1].trimmed().startsWith(QLatin1Char('<')))
            continue;
        if (any) out += kCrLf;
        out += l;
        prev = l;
        any = true;
    }
    return out;
}

QString TCustomProfDHTMLEdit::sitePrefix() const
{
    QString b = FBaseURL;
    b.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (b.size() > 1 && b.endsWith(QLatin1Char('/'))) b.chop(1);
    return b.size() > 1 ? b : QString();
}

WriterContext TCustomProfDHTMLEdit::writerContext(unsigned Options)
{
    WriterContext c;
    c.options = Options;
    c.substitutions = TagsSubstitution;
    c.stripPrefix = sitePrefix();
    return c;
}

// The scans of both texts for their tables are whole-text work: on a large page, off the window's thread.
QString TCustomProfDHTMLEdit::dropImpliedTableBodies(const QString &Written) const
{
    return platform::OffWindowThread(Written.size(), [&, original = FOriginalSource] {
        return DropImpliedTableBodies(Written, original);
    });
}

QString TCustomProfDHTMLEdit::GetSource()
{
    if (!IsReady()) return FOriginalSource;
    const int he = headEnd(FOriginalSource);
    // A page without a head element stands before its body with what precedes the body (its
    // declarations, html start tag, title and meta elements), as the page's own head would.
    const QString h = dropHeadBlankLines(he >= 0 ? FOriginalSource.left(he) : HeadOfHeadlessPage(FOriginalSource));
    if (PreservesSource()) {
        QString s = GetDocumentHTML();
        if (s == kError || s == kBusy) return s;
        MovePreambleIntoBody(s, s);
        RestoreTitle(s, GetTitle());
        UnescapeHrefAmpersands(s);
        return dropImpliedTableBodies(s);
    }
    QString s = GenerateSource(writerContext(SourceCodeOptions));
    if (s == kError || s == kBusy) return s;
    s = dropImpliedTableBodies(s);
    const int gh = headEnd(s);
    if (gh >= 0 && !s.left(gh).contains(QLatin1String("<script"), Qt::CaseInsensitive))
        RestoreHeadScripts(s, GetDocumentHTML());
    s = platform::OffWindowThread(s.size(), [&] { return DropBlankMarkupLines(s); });
    // Without a stored head, or one standing before its body, the generated document stands
    // alone; the body is not doubled.
    if (h.isEmpty()) return s;
    int ge = headEnd(s);
    if (ge < 0 && he < 0) {
        // A generated document without a head element: its own prolog gives way at its body.
        ge = int(FindBodyStartTag(s));
        if (ge < 0) return s;
    }
    // Joined off the window's thread: a large page's copy held it.
    return platform::OffWindowThread(s.size(), [&] {
        const QStringView body = QStringView(s).mid(std::max(ge, 0));
        QString out;
        out.reserve(h.size() + body.size());
        out += h;
        out += body;
        return out;
    });
}

QString TCustomProfDHTMLEdit::GetHeadSource()
{
    if (!IsReady()) return kBusy;
    QString h = FOriginalSource;
    const int he = headEnd(h);
    // A page without a head gives what stands before its body, not the whole page: the
    // callers write the body after it.
    if (he < 0) h = HeadOfHeadlessPage(h);
    const QString after = he >= 0 ? commentsAfterHead(h, he) : QString();
    if (PreservesSource()) return he >= 0 ? h.left(he) + (after.isEmpty() ? QString() : kCrLf + after) : h;
    if (he >= 0) {
        h = tidyHeadOutsideRaw(h.left(he), [](QString m) {
            m.remove(QLatin1Char('\t'));
            m = WideStringReplace(m, QStringLiteral("><"), QStringLiteral(">\r\n<"), true, true);
            m = WideStringReplace(m, QStringLiteral("/>"), QStringLiteral("/>\r\n"), true, true);
            return WideStringReplace(m, QStringLiteral("\r\n\r\n"), kCrLf, true, true);
        }) + after;
    }
    h = dropHeadBlankLines(h);
    if (!FHtmlAttributes.isEmpty()) {
        const QString tag = ExtractHtmlStartTag(h);
        if (tag != h) h = WideStringReplace(h, tag, QStringLiteral("<html") + FHtmlAttributes + QStringLiteral(">\r\n"), true, true);
    }
    return h;
}

QString TCustomProfDHTMLEdit::GetBodySource()
{
    QString body;
    if (!IsReady()) body = kBusy;
    else if (!PreservesSource()) {
        body = GenerateElementSource(QStringLiteral("body"), writerContext(SourceCodeOptions));
        body = platform::OffWindowThread(body.size(), [&] { return DropBlankMarkupLines(body); });
    } else {
        const QString d = GetDocumentHTML();
        int b = d.indexOf(QLatin1String("<BODY>"), 0, Qt::CaseInsensitive);
        if (b < 0) b = d.indexOf(QLatin1String("<BODY "), 0, Qt::CaseInsensitive);
        if (b >= 0) {
            const int e = d.indexOf(QLatin1String("</BODY>"), b, Qt::CaseInsensitive);
            if (e >= 0) {
                body = d.mid(b, e + 7 - b);
                MovePreambleIntoBody(body, d);
            } else {
                body = d.mid(b);
                const int x = body.indexOf(QLatin1String("</HTML>"), 0, Qt::CaseInsensitive);
                if (x >= 0) body.truncate(x);
            }
        } else {
            body = d;
            int x = body.indexOf(QLatin1String("<HTML>"), 0, Qt::CaseInsensitive);
            if (x >= 0) body.remove(0, x + 6);
            x = body.indexOf(QLatin1String("</HTML>"), 0, Qt::CaseInsensitive);
            if (x >= 0) body.truncate(x);
            x = body.indexOf(QLatin1String("</HEAD>"), 0, Qt::CaseInsensitive);
            if (x >= 0) body.remove(0, x + 7);
            while (body.startsWith(kCrLf)) body.remove(0, 2);
        }
    }
    if (body == kBusy || body == kError) return body;
    // Whole-text passes over a large page: off the window's thread.
    return platform::OffWindowThread(body.size(), [&, original = FOriginalSource, bodyTag = FOriginalBodyTag,
                                                   bodyAttributes = FBodyAttributes] {
        return FinishBodySource(body, original, bodyTag, bodyAttributes);
    });
}

namespace {
// Whether Pattern (ASCII, lower case) stands at At in any letter case.
bool asciiNoCaseAt(QStringView Text, qsizetype At, QLatin1String Pattern)
{
    if (Text.size() - At < Pattern.size()) return false;
    for (qsizetype i = 0; i < Pattern.size(); ++i) {
        char16_t c = Text[At + i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != char16_t(Pattern.at(i).unicode())) return false;
    }
    return true;
}
}  // namespace

QString TCustomProfDHTMLEdit::FinishBodySource(const QString &Body, const QString &Original, const QString &BodyTag,
                                               const QString &BodyAttributes)
{
    const QString b = DropImpliedTableBodies(Body, Original);
    const QString open = BodyTag.isEmpty() ? QStringLiteral(" <body>") : QLatin1Char(' ') + BodyTag;
    const QString close = QStringLiteral(" </body>");
    if (!BodyAttributes.isEmpty()) {
        // The attributes go into the tag as it stands after its replacement, one step after
        // another; each step builds its text once.
        QString w = WideStringReplace(b, QStringLiteral("<body>"), open, true, true);
        const QString tag = ExtractBodyStartTag(w);
        if (tag != w) w = WideStringReplace(w, tag, QStringLiteral("<body") + BodyAttributes + QStringLiteral(">\r\n"), true, true);
        return WideStringReplace(w, QStringLiteral("</body>"), close, true, true);
    }
    // Both tags in one walk that builds the result once. Neither tag can overlap the other
    // nor reach across a replacement's edge (that begins with a blank and ends with ">"), so
    // this is the start tag's replacement followed by the end tag's: an end tag inside the
    // page's own start tag (in an attribute's value) is replaced there too.
    const QString openDone = WideStringReplace(open, QStringLiteral("</body>"), close, true, true);
    const QStringView text(b);
    QString out;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(u'<'); at >= 0; at = text.indexOf(u'<', at + 1)) {
        const bool isOpen = asciiNoCaseAt(text, at, QLatin1String("<body>"));
        if (!isOpen && !asciiNoCaseAt(text, at, QLatin1String("</body>"))) continue;
        if (out.isNull()) out.reserve(b.size() + openDone.size() + 16);
        out += text.mid(from, at - from);
        out += isOpen ? openDone : close;
        from = at + (isOpen ? 6 : 7);
        at = from - 1;
    }
    if (from == 0) return b;
    out += text.mid(from);
    return out;
}
