// Reading and writing a test's files on disk; a missing file reads as "<missing>" so a
// comparison names what is wrong. A path comes as the file system names it (QString,
// std::filesystem::path) or as the program keeps it (std::string, Shift_JIS).
#pragma once
#include "base/FileUtils.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

inline std::string readFile(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// The bytes of the name as they stand, whether or not they are UTF-8.
inline std::string readFile(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
}

inline std::string readFile(const std::string &SjisPath)
{
    return readFile(std::filesystem::path(ToSystemPath(SjisPath)));
}

inline void writeFile(const QString &p, std::string_view bytes)
{
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}
