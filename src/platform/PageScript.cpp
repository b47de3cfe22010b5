/*
 * Reads each resource script on its first request and caches it by path under one mutex, so
 * concurrent first calls read the file once and later calls return the cached text.
 */
#include "platform/PageScript.h"
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QtGlobal>

namespace platform {

QString PageScript(const QString &Path)
{
    static QMutex mutex;
    static QHash<QString, QString> scripts;
    QMutexLocker lock(&mutex);
    if (const auto it = scripts.constFind(Path); it != scripts.cend()) return *it;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) qFatal("The page script %s is not among the program's resources", qPrintable(Path));
    return *scripts.insert(Path, QString::fromUtf8(file.readAll()));
}

}  // namespace platform
