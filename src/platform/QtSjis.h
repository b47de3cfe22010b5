// The window edge of the text model: Qt speaks UTF-16, the program's text is Shift_JIS.
#pragma once
#include "encoding/SjisLiteral.h" // sj
#include <QString>
#include <string>
#include <string_view>

QString fromSjis(std::string_view sjis);
std::string toSjis(const QString &text);
// HTML a browser gives, as the program's Shift_JIS text: a character Shift_JIS cannot hold,
// or holds only as another one (U+2014 comes back as U+2015), becomes "&#N;", which reads
// back as the same character ("©" became "?" in the source views).
std::string toSjisHtml(const QString &html);
// A document's markup as the engine serializes it (outerHTML), as toSjisHtml writes it and with
// the line break a pre's content begins with kept (KeepLeadingLineBreaks): it reads back as the
// same document.
std::string documentMarkupToSjis(const QString &html);
// A URL as the program's Shift_JIS text: a character Shift_JIS cannot hold faithfully is
// percent-encoded as UTF-8, as a browser sends it ("Balance_à" as "Balance_%C3%A0"; as "?" it
// named another address, the rest of it a query). Japanese stays as the page wrote it.
std::string urlToSjis(const QString &url);

// A path between a widget or dialog and the program: the Shift_JIS path text keeps every
// character the user gave (see ToSystemPath), and is shown as the user wrote it.
std::string pathToSjis(const QString &path);
QString pathFromSjis(const std::string &path);
