#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "encoding/JCode.h"
#include "html/HtmlScan.h"
#include <QHash>

// Both ways in one pass between the window's UTF-16 and Shift_JIS, with no UTF-8 copy
// between: a pane's text of tens of megabytes goes through here.
QString fromSjis(std::string_view sjis)
{
    QString text(qsizetype(sjis.size()), Qt::Uninitialized);
    text.resize(qsizetype(AnsiToUtf16(sjis, reinterpret_cast<char16_t *>(text.data()))));
    return text;
}

std::string toSjis(const QString &text)
{
    return Utf16LeBytesToAnsi(std::string_view(reinterpret_cast<const char *>(text.constData()), size_t(text.size()) * 2));
}

namespace {

// Text as Shift_JIS, each character that does not come back as itself (one Shift_JIS lacks, or
// holds only as another) written by Lacking instead; each is tried once.
template <class Lacking>
std::string toSjisWith(const QString &text, Lacking lacking)
{
    std::string whole = toSjis(text);
    if (fromSjis(whole) == text) return whole;
    QHash<char32_t, std::string> known;
    std::string out;
    out.reserve(whole.size() + 64);
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty()) out += toSjis(run);
        run.clear();
    };
    for (const char32_t c : text.toUcs4()) {
        if (c < 0x80) {
            run += QChar(c);
            continue;
        }
        auto it = known.find(c);
        if (it == known.end()) {
            const QString one = QString::fromUcs4(&c, 1);
            const std::string enc = toSjis(one);
            it = known.insert(c, fromSjis(enc) == one ? enc : lacking(one, c));
        }
        flush();
        out += *it;
    }
    flush();
    return out;
}

} // namespace

std::string toSjisHtml(const QString &html)
{
    return toSjisWith(html, [](const QString &, char32_t c) { return "&#" + std::to_string(uint32_t(c)) + ";"; });
}

std::string documentMarkupToSjis(const QString &html) { return KeepLeadingLineBreaks(toSjisHtml(html)); }

std::string urlToSjis(const QString &url)
{
    return toSjisWith(url, [](const QString &one, char32_t) { return one.toUtf8().toPercentEncoding().toStdString(); });
}

std::string pathToSjis(const QString &path)
{
    const QByteArray utf8 = path.toUtf8();
    return Utf8PathToSjis(std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
}

QString pathFromSjis(const std::string &path)
{
    const std::string utf8 = ToSystemPath(path);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
