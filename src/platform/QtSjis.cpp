#include "platform/QtSjis.h"
#include "text/FileUtils.h"
#include "text/JCode.h"

// Both ways in one pass between the window's UTF-16 and Shift_JIS, with no UTF-8 copy
// between: a pane's text of tens of megabytes goes through here.
QString fromSjis(const std::string &sjis)
{
    QString text(qsizetype(sjis.size()), Qt::Uninitialized);
    text.resize(qsizetype(AnsiToUtf16(sjis, reinterpret_cast<char16_t *>(text.data()))));
    return text;
}

std::string toSjis(const QString &text)
{
    return Utf16LeBytesToAnsi(std::string_view(reinterpret_cast<const char *>(text.constData()), size_t(text.size()) * 2));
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
