// The controls of the WebGUI page " WebGUI・ｲﾝﾃﾞﾝﾄ整形 ", found by their object names under a
// root (a window).
#pragma once
#include "mainwindow/TAMainForm.h"
#include "support/PageControls.h"
#include "webgui/WebGuiPage.h"
#include <QHash>
#include <QPointer>

struct WebGuiPageControls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "webgui/WebGuiControls.def"
#undef VK_CONTROL
    WebGuiPageControls() = default;
    explicit WebGuiPageControls(const QWidget &Root) { find(Root); }
    void find(const QWidget &Root)
    {
        // One walk of the tree for the page's three hundred names; the first of a name wins, as
        // with findChild.
        QHash<QString, QObject *> byName;
        for (QObject *o : Root.findChildren<QObject *>())
            if (!o->objectName().isEmpty() && !byName.contains(o->objectName())) byName.insert(o->objectName(), o);
#define VK_CONTROL(T, N, P, C) N = qobject_cast<T *>(byName.value(QStringLiteral(#N)));
#include "webgui/WebGuiControls.def"
#undef VK_CONTROL
    }
};

// The WebGUI page's controls in a window.
inline WebGuiPageControls guiOf(TAMainForm &Form)
{
    Form.webGuiPage();
    return WebGuiPageControls(Form);
}

// A fixture's look-up of the page's controls, made once per window.
class WebGuiPageControlsOf {
public:
    WebGuiPageControls &operator()(TAMainForm &Form)
    {
        if (form_ != &Form) {
            controls_ = guiOf(Form);
            form_ = &Form;
        }
        return controls_;
    }

private:
    QPointer<TAMainForm> form_;
    WebGuiPageControls controls_;
};
