// The settings table, planted with a row bound to one page's box and a lookup into another's.
r.text("Base", f.fav.edFavUrl);
f.findChild<TRadioGroup *>(QStringLiteral("RadioGroupYouTube"))->setItemIndex(1);
