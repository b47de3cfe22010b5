// The page's own control handed to its context and another page's verb pass; a write and a read
// into a box, another page's control handed over and a call on another page's object do not.
#include "netsearch/NetSearchPage.h"
#include "webgui/WebGuiPageVerbs.h"
#include "webgui/WebGuiPage.h"
void TAMainForm::wire(Ctx &c)
{
    c.box = net.edGoogleURL;
    c.take = [this](const QString &u) { pageVerbs(*this).ip.takeHost(u); };
    c.show = [this](const QString &u) { gui.ComboBoxGUIEditorURL->setEditText(u); };
    c.read = [this] { return f_.dl.ComboBoxUrl->currentText(); };
    c.other = dl.ComboBoxUrl;
    c.open = [this](const std::string &u) { if (webGuiPage) webGuiPage->OpenURL(u); };
}
