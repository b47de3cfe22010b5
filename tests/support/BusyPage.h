// A page whose renderer is busy for a while, as a page's own script can keep it: every answer the
// pane owes comes after that. The engine answers a pane's scripts in the order asked, so a read
// asked after keepPageBusy is answered only once the busy spell is over, past any short bound.
#pragma once
#include "platform/TWebbrowser.h"
#include <QString>
#include <QVariant>
#include <memory>
#include <string>
#include "support/WaitUntil.h"

// Longer than any bounded read of a pane's document waits for its answer.
inline constexpr int kBusySpellMs = 8000;

inline void keepPageBusy(TWebbrowser *Pane, int Ms = kBusySpellMs)
{
    Pane->page()->runJavaScript(QStringLiteral("{ const end = Date.now() + %1; while (Date.now() < end); }").arg(Ms));
}

// A script for a page's head that keeps its renderer busy right after the page's load ends, so
// that the reads made in the report of that end are answered late.
inline std::string busyAfterLoadScript(int Ms = kBusySpellMs)
{
    return "<script>addEventListener('load', function () { setTimeout(function () { var end = Date.now() + " +
           std::to_string(Ms) + "; while (Date.now() < end); }, 0); });</script>";
}

// Returns once every answer the pane owed before this call has been handled (answers come in the
// order asked).
inline bool answersSettled(TWebbrowser *Pane, int TimeoutMs = 60000)
{
    // Shared: an answer after the bound must find live memory.
    auto seen = std::make_shared<bool>(false);
    Pane->evalAsync(QStringLiteral("1"), [seen](const QVariant &) { *seen = true; });
    return waitUntil([seen] { return *seen; }, TimeoutMs);
}
