// The settings table, planted with rows bound to two pages' boxes and a lookup into a third's.
r.text("Base", f.fav.edFavUrl);
f.findChild<TRadioGroup *>(QStringLiteral("RadioGroupYouTube"))->setItemIndex(1);
r.text("WebUrl", f.gui.ComboBoxGUIEditorURL);
