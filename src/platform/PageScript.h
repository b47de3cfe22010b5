// The scripts the program runs inside its pages live as .js files beside the C++ that runs
// them (a folder's scripts/), compiled into its library as resources under the folder's path,
// so that an editor and a linter read them as JavaScript.
#pragma once
#include <QString>

namespace platform {

// The script at a resource path (":/htmledit/scripts/EditorPage.js"), read at its first use
// and kept; callable from any thread. A script missing from the resources is a fault of the
// build that no page could survive: the program stops with its name.
QString PageScript(const QString &Path);

}  // namespace platform
