/*
 * Cuts parts out of generated page source by plain text search, with no parser. extractBlocks
 * gathers the script or style elements. The scan routines append the background image, inline
 * frame and script file addresses they find to the caller's list, and never clear it. SchemeOf,
 * fixSlashes and the Finish routines complete those addresses. No routine changes the text passed
 * in, and no state is kept between calls.
 */
#include "htmledit/PageParts.h"

#include <QUrl>

#include <algorithm>

namespace htmledit {

// Placed, with a blank line on each side, between the blocks that extractBlocks joins.
const QString kPartSeparator = QStringLiteral("<!--") + QString(50, QLatin1Char('*')) + QStringLiteral("-->");

namespace {
constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// The start tag at Pos through its ">", or empty when the ">" is missing.
QString startTagAt(const QString &S, int Pos)
{
    const int e = S.indexOf(QLatin1Char('>'), Pos);
    return e < 0 ? QString() : S.mid(Pos, e - Pos + 1);
}

QString extractBlocks(const QString &Source, const QString &Tag, const QString &Exclude)
{
    QString s = Source;
    // Doubled line ends are removed before any search, so returned blocks lack the blank lines the
    // page had, and every offset below refers to this reduced copy.
    s.remove(QStringLiteral("\r\n\r\n"));
    s.remove(QStringLiteral("\n\n"));
    s.remove(QStringLiteral("\r\r"));
    // A block opens with its tag bare or with attributes; the bare form was missed, and with it
    // most inline scripts and sheets of today's pages.
    const QString open = QLatin1Char('<') + Tag + QLatin1Char(' ');
    const QString bare = QLatin1Char('<') + Tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + Tag + QLatin1Char('>');
    auto openAt = [&](const QString &R, int From) {
        const int a = R.indexOf(open, From, CI), b = R.indexOf(bare, From, CI);
        // The earlier of the two open forms; -1 only when neither occurs from From on.
        return a < 0 ? b : b < 0 ? a : std::min(a, b);
    };
    // The next block of R from From: [start, end) or false when none is complete.
    auto next = [&](const QString &R, int From, int &A, int &B) {
        A = openAt(R, From);
        if (A < 0) return false;
        // A block ends at the first close tag after its start.
        const int e = R.indexOf(close, A, CI);
        if (e < 0) return false;
        B = e + close.size();
        return true;
    };
    // Only the block's own start tag is tested for the attribute, with case ignored, so a matching
    // text inside the block's body does not exclude it.
    auto excluded = [&](const QString &Block) { return startTagAt(Block, 0).contains(Exclude, CI); };
    int a = 0, b = 0;
    if (!next(s, 0, a, b)) return QString();
    const QString first = s.mid(a, b - a);
    int from = b + 1;  // one character after the end tag is skipped
    // With no further start tag, the first block is returned even when excluded: a page whose only
    // script is <script src="a.js"></script> yields that element.
    if (from > s.size() || openAt(s, from) < 0) return first;
    QString c = excluded(first) ? QString() : first;
    while (next(s, from, a, b)) {
        const QString block = s.mid(a, b - a);
        from = b + 1;
        if (excluded(block)) continue;
        // Blocks X and Y join as X, CR LF CR LF, the separator, CR LF CR LF, Y.
        c = c.isEmpty() ? block : c + QStringLiteral("\r\n\r\n") + kPartSeparator + QStringLiteral("\r\n\r\n") + block;
        if (from > s.size()) break;
    }
    return c;
}

bool isWebUrl(const QString &V) { return V.contains(QLatin1String("http://"), CI) || V.contains(QLatin1String("https://"), CI); }

QString fixSlashes(QString V)
{
    V.replace(QLatin1String("://"), QLatin1String(":||"), CI);
    V.replace(QLatin1String("///"), QLatin1String("/"), CI);
    V.replace(QLatin1String("//"), QLatin1String("/"), CI);
    V.replace(QLatin1String(":||"), QLatin1String("://"), CI);
    V.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return V;
}

// The quoted value after Name=" inside Tag; false when absent or unterminated.
bool quotedValue(const QString &Tag, const QString &Name, QString &V)
{
    // Name carries its "=", and the quote must follow it directly; the match ignores case.
    const int p = Tag.indexOf(Name + QLatin1Char('"'), 0, CI);
    if (p < 0) return false;
    const int a = p + Name.size() + 1;
    const int e = Tag.indexOf(QLatin1Char('"'), a);
    if (e < 0) return false;
    V = Tag.mid(a, e - a);
    return true;
}
} // namespace

QString ExtractScriptBlocks(const QString &Source) { return extractBlocks(Source, QStringLiteral("script"), QStringLiteral("SRC=")); }
QString ExtractStyleBlocks(const QString &Source) { return extractBlocks(Source, QStringLiteral("style"), QStringLiteral("HREF=")); }

QString SchemeOf(const QString &BaseURL)
{
    return BaseURL.startsWith(QLatin1String("https://"), CI) ? QStringLiteral("https") : QStringLiteral("http");
}

bool ScanBackgroundImages(const QString &Source, const QString &BaseURL, QStringList &List)
{
    QString base = BaseURL, site;
    bool web = false;
    if (base.startsWith(QLatin1String("http://"), CI) || base.startsWith(QLatin1String("https://"), CI)) {
        web = true;
        const int host = base.indexOf(QLatin1String("://")) + 3;
        const int slash = base.indexOf(QLatin1Char('/'), host);
        site = slash < 0 ? base : base.left(slash + 1);
        if (slash >= 0 && !base.endsWith(QLatin1Char('/'))) {
            const int last = base.lastIndexOf(QLatin1Char('/'));
            if (base.indexOf(QLatin1Char('.'), last) >= 0) base = base.left(last + 1);
        }
    } else {
        if (base.startsWith(QLatin1String("file://"), CI)) base = base.mid(7);
        base.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const int last = base.lastIndexOf(QLatin1Char('/'));
        // A local base is always cut after its last "/", so "/home/u/dir" becomes "/home/u/".
        if (last >= 0) base = base.left(last + 1);
    }
    const QString scheme = SchemeOf(BaseURL);
    bool found = false;
    static const QString attr = QStringLiteral("BACKGROUND=\"");
    int from = 0;
    for (;;) {
        const int p = Source.indexOf(attr, from, CI);
        if (p < 0) break;
        const int a = p + attr.size();
        const int e = Source.indexOf(QLatin1Char('"'), a);
        if (e < 0) break;
        from = e + 1;
        QString v = Source.mid(a, e - a);
        found = true;
        // A full web address is kept as it stands, and so is a drive form such as "c:..." in the
        // branch further down.
        if (isWebUrl(v)) {
        } else if (v.startsWith(QLatin1String("//"))) {
            v = scheme + QLatin1Char(':') + v;
        } else if (v.startsWith(QLatin1Char('/'))) {
            if (web) v = site + v;  // a local "/" path is absolute already
        } else if (v.size() > 1 && v[1] == QLatin1Char(':')) {
        } else {
            v = base + QLatin1Char('/') + v;
        }
        List << fixSlashes(v);
    }
    return found;
}

bool ScanIFrames(const QString &Source, QStringList &List)
{
    // The page holds "<iframe" somewhere. The result is true even when no "<IFRAME " with its
    // trailing blank matches, and the list is then left as it was.
    if (!Source.contains(QLatin1String("<iframe"), CI)) return false;
    int from = 0;
    for (;;) {
        const int p = Source.indexOf(QLatin1String("<IFRAME "), from, CI);
        if (p < 0) break;
        const int e = Source.indexOf(QLatin1Char('>'), p + 1);
        if (e < 0) break;
        from = e + 1;
        QString v;
        if (quotedValue(Source.mid(p, e - p + 1), QStringLiteral("SRC="), v)) List << v;
    }
    return true;
}

void ScanScriptFiles(const QString &Source, const QString &BaseURL, QStringList &List)
{
    QString s = Source;
    s.replace(QLatin1String("LANGUAGE=JAVASCRIPT"), QStringLiteral("<SCRIPT LANGUAGE=\"JAVASCRIPT"), CI);
    const QString scheme = SchemeOf(BaseURL);
    // Tags with a language attribute come first, then the others, as each is cut out.
    for (const QString &open : {QStringLiteral("<SCRIPT LANGUAGE="), QStringLiteral("<SCRIPT ")}) {
        int from = 0;
        for (;;) {
            const int p = s.indexOf(open, from, CI);
            if (p < 0) break;
            const int e = s.indexOf(QLatin1Char('>'), p + 1);
            // A tag with no ">" ends both passes.
            if (e < 0) return;
            const QString tag = s.mid(p, e - p + 1);
            // The tag is cut out and the search resumes at the same place, so the second pass
            // never sees a tag the first pass took.
            s.remove(p, e - p + 1);
            from = p;
            QString v;
            if (!quotedValue(tag, QStringLiteral("SRC="), v)) continue;
            if (!isWebUrl(v) && v.startsWith(QLatin1String("//"))) v = scheme + QLatin1Char(':') + v;
            // The ".js" test is case-sensitive.
            if (v.contains(QLatin1String(".js"))) List << v;
        }
    }
}

QString FinishImageUrl(const QString &V, const QString &Scheme)
{
    if (!V.startsWith(QLatin1String("//"))) return V;
    QString v = Scheme + QLatin1Char(':') + V;
    // A doubled host prefix loses one copy, dot included.
    const int w = v.indexOf(QLatin1String("www.www."));
    // Only the first doubled prefix is reduced.
    if (w >= 0) v.replace(w, 8, QStringLiteral("www."));
    return v;
}

QString FinishLinkUrl(const QString &V, const QString &Scheme)
{
    QString v = V;
    const int t = v.indexOf(QLatin1String("///"));
    if (t >= 0) v.replace(t, 3, QStringLiteral("//"));
    const int h = v.indexOf(QLatin1Char('#'));
    // The "#" itself stays: "page.html#top" becomes "page.html#".
    if (h >= 0) v.truncate(h + 1);
    if (v.startsWith(QLatin1String("//"))) v = Scheme + QLatin1Char(':') + v;
    return v;
}

QString SameDocumentLocation(const QString &Absolute, const QString &Document)
{
    if (Document.isEmpty()) return QString();
    const QUrl u(Absolute);
    if (!u.hasFragment()) return QString();
    if (Document.startsWith(QLatin1Char('/'))) {
        // A "/" Document is compared with the local file of a file URL. Any other Document is
        // compared with Absolute as a whole address, fragments left out of both.
        if (!Absolute.startsWith(QLatin1String("file:"), CI) || u.toLocalFile() != Document) return QString();
    } else if (u.adjusted(QUrl::RemoveFragment) != QUrl(Document).adjusted(QUrl::RemoveFragment)) {
        return QString();
    }
    return QLatin1Char('#') + u.fragment(QUrl::FullyEncoded);
}

QString RemoveDesignTimeAttributes(const QString &Html)
{
    QString r = Html;
    for (const QString &name : {QStringLiteral(" DESIGNTIMEURL=\""), QStringLiteral(" DESIGNTIMESP=\"")}) {
        int from = 0;
        for (;;) {
            const int p = r.indexOf(name, from, CI);
            if (p < 0) break;
            const int e = r.indexOf(QLatin1Char('"'), p + name.size());
            if (e < 0) break;
            // The cut runs from the attribute's leading blank through its closing quote.
            r.remove(p, e - p + 1);
            from = p;
        }
    }
    int a = 0, b = r.size();
    while (a < b && r[a].unicode() <= 32) ++a;
    while (b > a && r[b - 1].unicode() <= 32) --b;
    return r.mid(a, b - a);
}

QString UnwrapSpanSource(const QString &Html)
{
    QString h = Html;
    // The longer form is tried first so that the line end and the two-blank indent go with the
    // tag; it is 10 characters long.
    if (h.startsWith(QLatin1String("<span>\r\n  "), CI)) h.remove(0, 10);
    else if (h.startsWith(QLatin1String("<span>"), CI)) h.remove(0, 6);
    if (h.endsWith(QLatin1String("\r\n</span>"), CI)) h.chop(9);
    else if (h.endsWith(QLatin1String("</span>"), CI)) h.chop(7);
    return h;
}

} // namespace htmledit
