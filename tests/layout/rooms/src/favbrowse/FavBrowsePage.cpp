// The page's own file may name its controls.
void FavBrowsePage::reset() { c_.edFavUrl->setEditText(QString()); }
