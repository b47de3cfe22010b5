/*
 * Keeps the item lists of URL boxes: a combo box's own items, or for a line edit the string model
 * of a completer made on the first add. Adds skip texts already listed, and an editable combo's
 * shown text survives an add. Also escapes tab captions.
 */
#include "platform/BoxItems.h"
#include <QComboBox>
#include <QSignalBlocker>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>

QString TabCaptionText(const QString &Text)
{
    // Doubling each "&" shows it literally, so "A&B" becomes "A&&B".
    QString t = Text;
    return t.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

namespace {
// Make says whether a missing completer is created; the result is nullptr when there is none or
// its model is not a QStringListModel.
QStringListModel *lineEditItems(QLineEdit *Edit, bool Make)
{
    if (!Edit->completer() && Make) {
        auto *c = new QCompleter(new QStringListModel(Edit), Edit);
        // Offers each item containing the typed text anywhere, not only at its start.
        c->setFilterMode(Qt::MatchContains);
        Edit->setCompleter(c);
    }
    return Edit->completer() ? qobject_cast<QStringListModel *>(Edit->completer()->model()) : nullptr;
}
} // namespace

void ClearItemList(QWidget *Box)
{
    if (auto *combo = qobject_cast<QComboBox *>(Box)) combo->clear();
    else if (auto *edit = qobject_cast<QLineEdit *>(Box))
        if (QStringListModel *m = lineEditItems(edit, false)) m->setStringList({});
}

void AddItemOnce(QWidget *Box, const QString &Text)
{
    if (auto *combo = qobject_cast<QComboBox *>(Box)) {
        // Exact and case-sensitive, so "Foo" and "foo" are both kept.
        if (combo->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
        if (!combo->isEditable()) {
            combo->addItem(Text);
            return;
        }
        // The first item would otherwise replace the text shown; the box keeps it, and what
        // watches the box sees no edit that is undone at once.
        const QString shown = combo->currentText();
        const QSignalBlocker box(combo), line(combo->lineEdit());
        combo->addItem(Text);
        if (combo->currentText() != shown) combo->setEditText(shown);
    } else if (auto *edit = qobject_cast<QLineEdit *>(Box)) {
        QStringListModel *m = lineEditItems(edit, true);
        if (!m || m->stringList().contains(Text)) return;
        m->setStringList(m->stringList() << Text);
    }
}

QStringList ItemList(QWidget *Box)
{
    QStringList out;
    if (auto *combo = qobject_cast<QComboBox *>(Box)) {
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
    } else if (auto *edit = qobject_cast<QLineEdit *>(Box)) {
        if (QStringListModel *m = lineEditItems(edit, false)) out = m->stringList();
    }
    return out;
}
