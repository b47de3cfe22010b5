// A control handed to a context and a page's verb pass; a write and a read into a page's box do not.
void TAMainForm::wire(Ctx &c)
{
    c.box = dl.ComboBoxUrl;
    c.take = [this](const QString &u) { pageVerbs(*this).ip.takeHost(u); };
    c.show = [this](const QString &u) { gui.ComboBoxGUIEditorURL->setEditText(u); };
    c.read = [this] { return f_.dl.ComboBoxUrl->currentText(); };
}
