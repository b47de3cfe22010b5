// The user's key presses and clicks during a wait, put in the window-system queue as a real
// window's are (test targets that use it link Qt6::GuiPrivate).
#pragma once
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

// The user's key presses and clicks the application hears, and how many came during a wait.
struct InputSeen : QObject {
    int presses = 0, duringWait = 0;
    bool waiting = false;
    InputSeen() { qApp->installEventFilter(this); }
    ~InputSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // Counted as the window receives them; its widgets are handed the same press again.
        if (o->isWindowType() && (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)) {
            ++presses;
            if (waiting) ++duringWait;
        }
        return false;
    }
    // A key and a click on Window, queued as the window system queues them, then Wait run.
    void sendThenWait(QWindow *Window, const std::function<void()> &Wait)
    {
        using WSI = QWindowSystemInterface;
        WSI::handleKeyEvent<WSI::AsynchronousDelivery>(Window, QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        WSI::handleKeyEvent<WSI::AsynchronousDelivery>(Window, QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        const QPointF at(10, 10), global = Window->mapToGlobal(QPoint(10, 10));
        WSI::handleMouseEvent<WSI::AsynchronousDelivery>(Window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
        WSI::handleMouseEvent<WSI::AsynchronousDelivery>(Window, at, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
        presses = duringWait = 0;
        waiting = true;
        Wait();
        waiting = false;
    }
};

// A small shown window to send them to.
struct InputWindow {
    QWidget w;
    InputWindow()
    {
        w.resize(200, 100);
        w.show();
    }
    QWindow *window() { return w.windowHandle(); }
};
