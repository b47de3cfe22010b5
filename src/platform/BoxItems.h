// The item lists of the URL boxes (a combo box's items, or what a line edit offers while typed
// in) and tab captions that show a text as it is.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// Empties the item list of a box that has one (a combo box, whose text goes with its
// items; a line edit's list is what it offers while typed in); other boxes are left as they are.
void ClearItemList(QWidget *Box);
// Adds Text to a box's item list unless it is there already; the box's text stays as it is.
void AddItemOnce(QWidget *Box, const QString &Text);
QStringList ItemList(QWidget *Box);
// A text shown as a tab's caption: an "&" stays an "&" instead of marking a shortcut key.
QString TabCaptionText(const QString &Text);
