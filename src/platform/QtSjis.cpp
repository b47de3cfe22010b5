#include "platform/QtSjis.h"
#include "text/FileUtils.h"
#include "text/JCode.h"

QString fromSjis(const std::string &sjis)
{
    const std::string utf8 = SjisToUtf8(sjis);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toSjis(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return Utf8ToAnsi(std::string(utf8.constData(), static_cast<size_t>(utf8.size())));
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
