#include "platform/QtSjis.h"
#include "text/FileUtils.h"
#include "text/JCode.h"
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

std::string toSjisHtml(const QString &html)
{
    std::string whole = toSjis(html);
    if (fromSjis(whole) == html) return whole;
    // Only the characters that do not survive the round trip are written as references; each
    // is tried once.
    QHash<char32_t, std::string> known;
    std::string out;
    out.reserve(whole.size() + 64);
    QString run;
    const auto flush = [&] {
        if (!run.isEmpty()) out += toSjis(run);
        run.clear();
    };
    for (const char32_t c : html.toUcs4()) {
        if (c < 0x80) {
            run += QChar(c);
            continue;
        }
        auto it = known.find(c);
        if (it == known.end()) {
            const QString one = QString::fromUcs4(&c, 1);
            const std::string enc = toSjis(one);
            it = known.insert(c, fromSjis(enc) == one ? enc : "&#" + std::to_string(uint32_t(c)) + ";");
        }
        flush();
        out += *it;
    }
    flush();
    return out;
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
