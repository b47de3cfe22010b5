// The page's own file may name its controls.
void WebGuiPage::takeUrl(const QString &Url) { c_.ComboBoxGUIEditorURL->setEditText(Url); }
