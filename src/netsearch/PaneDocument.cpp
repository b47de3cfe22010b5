/*
 * Reads a pane's markup and marks or finds words in it by running one bundled script inside the
 * browser. runPaneScript packs a mode, the word list, the mark styles and a limit as JSON, and
 * passes that as the script's argument. It waits for the answer and returns the result map only
 * when the map reports ok. Each public function therefore turns an empty map into -1 or false. The
 * word-list helpers turn a keyword box into the list whose order gives each word its colour. Both
 * HTML readers pass markup through the same normalisation chain, one at once and one by callback.
 */
#include "netsearch/PaneDocument.h"
#include "platform/PageScript.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace {
// Each mark's style, as its opening tag reads; their blanks differ and stay as they are.
const char *const kMarkStyles[] = {
    "background-color: Lime; font-weight: bolder;",   "background-color: yellow ; font-weight: bolder;",
    "background-color: magenta ; font-weight: bolder;", "background-color: orange ; font-weight: bolder;",
    "background-color: aqua ; font-weight: bolder;",  "background-color: red ; font-weight: bolder;",
};
// Index of the red style in kMarkStyles, which is also the upper clamp of HighlightOpeningTag.
constexpr int kRed = 5;
// Longest wait, in milliseconds, for one synchronous script call.
constexpr int kMarkWaitMs = 20000;

QVariantMap runPaneScript(TWebbrowser *Browser, const QString &mode, const QStringList &words, int max)
{
    // A busy or empty pane gives an empty map without any script being run.
    if (!Browser || Browser->Busy() || !Browser->hasDocument()) return {};
    QJsonObject req;
    req.insert(QStringLiteral("mode"), mode);
    req.insert(QStringLiteral("words"), QJsonArray::fromStringList(words));
    QJsonArray styles;
    for (const char *s : kMarkStyles) styles.append(QString::fromLatin1(s));
    req.insert(QStringLiteral("styles"), styles);
    req.insert(QStringLiteral("max"), max);
    // The words travel as data, the script's argument: nothing the user typed becomes script text.
    const QString script = platform::PageScript(QStringLiteral(":/netsearch/scripts/PaneDocument.js")) +
                           QLatin1Char('(') + QString::fromUtf8(QJsonDocument(req).toJson(QJsonDocument::Compact)) +
                           QLatin1Char(')');
    // The wait cursor shows for the synchronous evaluation and is restored as soon as evalSync
    // returns.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QVariant v = Browser->evalSync(script, kMarkWaitMs, QWebEngineScript::ApplicationWorld);
    QApplication::restoreOverrideCursor();
    const QVariantMap m = v.toMap();
    // A map without ok set true counts as a failure, the same as a busy pane.
    return m.value(QStringLiteral("ok")).toBool() ? m : QVariantMap();
}

bool isSpaceOrWideSpace(QChar c) { return c == QLatin1Char(' ') || c == QChar(0x3000); }

// A comma list split as a string list's comma text does it.
QStringList commaTextSplit(const QString &s)
{
    QStringList out;
    int i = 0;
    const int n = s.size();
    // Any character at or below a blank, control characters included, is skipped between items.
    auto skipBlanks = [&] {
        while (i < n && s[i] <= QLatin1Char(' ')) ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // A quoted item runs to the next lone quote, and a doubled quote inside gives one quote.
        // For example, "x,""y""",z yields x,"y" and z.
        if (s[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += s[i++];
            }
        } else {
            // An unquoted item ends at a blank or a comma, so "a b" gives two items.
            const int b = i;
            while (i < n && s[i] > QLatin1Char(' ') && s[i] != QLatin1Char(',')) ++i;
            item = s.mid(b, i - b);
        }
        out << item;
        skipBlanks();
        if (i < n && s[i] == QLatin1Char(',')) {
            // A comma at the very end adds one empty item, so "a," gives a and an empty item.
            // "a,,b" gives a, an empty item and b, because the unquoted scan stops at once on the
            // second comma.
            if (i + 1 == n) out << QString();
            ++i;
            skipBlanks();
        }
    }
    return out;
}
} // namespace

namespace {
std::string normalisedPaneHtml(const std::string &Html)
{
    if (Html.empty()) return {};
    return OpenAttributeQuotes(NormalizeHtmlSource(RewriteCharsetDeclsToSjis(Html)));
}
} // namespace

std::string GetWebBrowserHTMLSrc(TWebbrowser *Browser)
{
    if (!Browser || !Browser->hasDocument()) return {};
    // Missing markup reads as an empty string, which normalisedPaneHtml returns as empty.
    return normalisedPaneHtml(Browser->markupSjis().value_or(std::string()));
}

void ReadWebBrowserHTMLSrc(TWebbrowser *Browser, std::function<void(const std::string &)> Done)
{
    if (!Browser || !Browser->hasDocument()) return;
    Browser->readMarkupSjis([Done = std::move(Done)](const std::string &html) { Done(normalisedPaneHtml(html)); });
}

QString HighlightOpeningTag(int Index)
{
    // Index is clamped to 0..kRed: -2 gives the Lime tag, and 9 the red one.
    return QStringLiteral("<span style=\"") + QString::fromLatin1(kMarkStyles[std::min(std::max(Index, 0), kRed)]) +
           QStringLiteral("\">");
}

QStringList HighlightWordList(const QString &Words)
{
    QString w = Words;
    w.replace(QChar(0x3000), QLatin1Char(' '));
    for (const char *run : {"    ", "   ", "  "}) w.replace(QLatin1String(run), QStringLiteral(" "));
    w.replace(QLatin1Char(' '), QLatin1Char(','));
    // Doubled quotes go before the split, so an empty quoted word "" leaves no item.
    w.replace(QStringLiteral("\"\""), QString());
    return commaTextSplit(w);
}

QString FirstHighlightWord(const QString &Text)
{
    QString collapsed;
    bool blank = false;
    for (QChar c : Text) {
        if (isSpaceOrWideSpace(c)) {
            blank = true;
            continue;
        }
        // Leading and trailing blanks are dropped, and each inner run becomes one space. The first
        // comma-text item is therefore the first word, because a blank ends an unquoted item.
        if (blank && !collapsed.isEmpty()) collapsed += QLatin1Char(' ');
        blank = false;
        collapsed += c;
    }
    const QStringList words = commaTextSplit(collapsed);
    return words.isEmpty() ? QString() : words.first();
}

QString CleanHighlightBox(const QString &Text)
{
    QString w = Text.trimmed();
    w.replace(QChar(0x3000), QLatin1Char(' '));
    // Each double blank is replaced once, left to right, so three blanks become two: "a   b" gives
    // "a  b".
    w.replace(QStringLiteral("  "), QStringLiteral(" "));
    return w.trimmed();
}

int SearchAndHighlightText(TWebbrowser *Browser, const QString &Words)
{
    const QVariantMap m = runPaneScript(Browser, QStringLiteral("all"), HighlightWordList(Words), 0);
    return m.isEmpty() ? -1 : m.value(QStringLiteral("marks")).toInt();
}

int FirstSearchAndHighlightText(TWebbrowser *Browser, const QString &Text, int MaxCount)
{
    // Quotes are stripped first, so "foo bar" baz looks only for foo; a negative MaxCount is sent
    // as 0.
    QStringList words = HighlightWordList(QString(Text).remove(QLatin1Char('"')));
    const QString first = words.isEmpty() ? QString() : words.first();
    const QVariantMap m = runPaneScript(Browser, QStringLiteral("first"), {first}, std::max(MaxCount, 0));
    return m.isEmpty() ? -1 : m.value(QStringLiteral("marks")).toInt();
}

bool SelectFirstOccurrence(TWebbrowser *Browser, const QString &Word)
{
    // An empty map, from a busy pane or a failed script, reads as not found.
    return runPaneScript(Browser, QStringLiteral("select"), {Word}, 1).value(QStringLiteral("found")).toBool();
}

bool SearchText(TWebbrowser *Browser, const QString &Text, bool Forward)
{
    return runPaneScript(Browser, Forward ? QStringLiteral("next") : QStringLiteral("prev"), {Text}, 0)
        .value(QStringLiteral("found"))
        .toBool();
}
