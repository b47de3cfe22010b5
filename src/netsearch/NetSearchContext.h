// What the net-search page is handed by the window: the shared state, the window's one-shot
// "same pane" switch, its wait window and the timer that polls for it. What the page hands the
// window and the other pages, or asks of them, it tells by its signals.
#pragma once
#include <QPointer>
#include <QWidget>

struct AppState;
class QAction;
class QTimer;

struct NetSearchContext {
    AppState *state = nullptr;
    // The convenience menu's one-shot "same pane" switch: a left-pane click while it is on
    // opens in the left pane, and using it turns it off.
    QAction *sameScreenOnce = nullptr;
    QTimer *waitTimer = nullptr;            // polls the right pane while the wait window shows
    QPointer<QWidget> waitWindow;           // the window's "wait for the browser" window
};
