// The window edge of the text model: Qt speaks UTF-16, the program's text is Shift_JIS.
#pragma once
#include <QString>
#include <string>

QString fromSjis(const std::string &sjis);
std::string toSjis(const QString &text);

// A path between a widget or dialog and the program: the Shift_JIS path text keeps every
// character the user gave (see ToSystemPath), and is shown as the user wrote it.
std::string pathToSjis(const QString &path);
QString pathFromSjis(const std::string &path);
