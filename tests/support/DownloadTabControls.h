// The controls of the download tab "Webﾍﾟｰｼﾞのﾀﾞｳﾝﾛｰﾄﾞ" (its own, its repair tools' and its
// document tools'), found by their object names under a root (a window).
#pragma once
#include "download/pages/DownloadPage.h"
#include "mainwindow/TAMainForm.h"
#include "support/PageControls.h"
#include <QHash>

struct DownloadTabControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#define VK_ADOPT(N, P)
#include "download/DownloadControls.def"
#include "download/RepairControls.def"
#include "download/DocToolsControls.def"
#undef VK_ADOPT
#undef VK_CONTROL
    DownloadTabControls() = default;
    explicit DownloadTabControls(const QWidget &Root) { find(Root); }
    void find(const QWidget &Root)
    {
        // One walk of the tree for the page's four hundred names; the first of a name wins, as
        // with findChild.
        QHash<QString, QObject *> byName;
        for (QObject *o : Root.findChildren<QObject *>())
            if (!o->objectName().isEmpty() && !byName.contains(o->objectName())) byName.insert(o->objectName(), o);
#define VK_CONTROL(T, N, P, C) N = qobject_cast<T *>(byName.value(QStringLiteral(#N)));
#define VK_ADOPT(N, P)
#include "download/DownloadControls.def"
#include "download/RepairControls.def"
#include "download/DocToolsControls.def"
#undef VK_ADOPT
#undef VK_CONTROL
    }
};

// The download tab's controls in a window.
inline DownloadTabControls dlOf(TAMainForm &Form)
{
    Form.downloadPage();
    return DownloadTabControls(Form);
}
