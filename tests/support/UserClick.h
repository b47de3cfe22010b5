// The user's own click on an element of a pane's page: a real mouse event on the engine's
// view, so the page acts on a user's gesture (a window it opens then is the user's).
#pragma once
#include "platform/TWebbrowser.h"
#include "support/WaitUntil.h"
#include <QTest>
#include <QWebEngineView>

inline bool userClick(TWebbrowser *wb, const QString &selector)
{
    if (!waitUntil([&] { return wb->isVisible() && wb->view() && wb->view()->focusProxy() && wb->width() > 50; }, 10000))
        return false;
    // A view just brought to the front takes input once its page knows it is shown and has
    // painted (the engine drops input that comes before).
    if (!waitUntil([&] {
            return wb->evalSync(QStringLiteral("document.visibilityState == 'visible' && "
                                               "performance.getEntriesByType('paint').length > 0")).toBool();
        }, 10000))
        return false;
    const QString js = QStringLiteral("(function () { var e = document.querySelector('%1'); if (!e) return null;"
                                      " var b = e.getBoundingClientRect(); return [b.left + b.width / 2, b.top + b.height / 2]; })()")
                           .arg(selector);
    const QVariantList xy = wb->evalSync(js).toList();
    if (xy.size() != 2) return false;
    QTest::mouseClick(wb->view()->focusProxy(), Qt::LeftButton, {}, QPoint(int(xy[0].toDouble()), int(xy[1].toDouble())));
    return true;
}
