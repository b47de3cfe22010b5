// Small helpers shared by the WebGUI page's source files; not for use outside them.
#pragma once
#include <QStringList>
#include <string>

class StringList;
class TRichEdit;

namespace webgui_page {

QString q(const std::string &sjis);
// A list's lines for a list box, given at once.
QStringList linesOf(const StringList &list);
// A file name as the user gave it (its characters Shift_JIS cannot hold included).
QString qp(const std::string &sjisPath);
// The text the pane now holds, so that a large one is not read back.
std::string showColoured(TRichEdit *pane, const std::string &sjis);
// Two names of one file, whatever their spelling ("./", "//", a link).
bool sameFile(const std::string &a, const std::string &b);

}  // namespace webgui_page
