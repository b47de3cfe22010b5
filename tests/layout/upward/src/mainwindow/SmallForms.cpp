// A file that wires no page names no page's controls, nor writes into one.
void TAMainForm::showAbout()
{
    aboutBox.setUrl(f_.dl.ComboBoxUrl);
    f_.fav.edFavUrl->setText(QString());
}
