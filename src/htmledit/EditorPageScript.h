// The editing control's script inside its page: it runs in the program's own script world,
// answers the control's document reads, and reports changes, display changes and clicks over
// the console channel, each message starting with the editor's token.
#pragma once
#include <QString>

// The base script (scripts/EditorPage.js) called with the token, then the editing rules
// (scripts/EditingPage.js) that extend it.
QString editorPageScript(const QString &Token);

// Text as a script's string literal, quotes included, in the form a JSON writer gives it:
// control characters, quotes, backslashes and unpaired surrogates escaped, all else as it is.
// A page of megabytes goes through here on its way into the editor: one pass, no detour
// through UTF-8.
QString JsStringLiteral(const QString &Text);
