// The page's own control handed to its context and another page's method pass; a write and a
// read into a box, another page's control handed over and a call on another page's object do not.
#include "netsearch/NetSearchPage.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiSearchPage.h"
void TAMainForm::wire(Ctx &c)
{
    c.box = net.edGoogleURL;
    c.take = [this](const QString &u) { webGuiPage().takeUrl(u); };
    c.show = [this](const QString &u) { gui.ComboBoxGUIEditorURL->setEditText(u); };
    c.read = [this] { return f_.dl.ComboBoxUrl->currentText(); };
    c.other = dl.ComboBoxUrl;
    c.open = [this](const std::string &u) { webGuiEditorTabs->CreateCanvas(QString::fromStdString(u)); };
}
