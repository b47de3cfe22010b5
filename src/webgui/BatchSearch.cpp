/*
 * Runs the batch keyword search and the jump from a listed hit. For the length of a run, a
 * RunScope holds the running flag, a wait cursor and the pane's detached change handler, so events
 * let through while colouring neither start a nested run nor reach the handler as edits.
 * BatchListBoxClick turns a selected "line/column" item back into a caret position.
 */
#include "webgui/BatchSearch.h"
#include "platform/EngineWait.h"

#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "platform/TRichEdit.h"
#include "base/StrUtils.h"
#include "base/StringList.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include "platform/Controls.h"

namespace {

// Restores the override cursor and the pane's change handler on every way out.
struct RunScope {
    // The owner's running flag, true from construction to destruction; it must outlive the scope.
    bool &flag;
    TRichEdit *pane = nullptr;
    TRichEdit::TNotifyEvent handler;
    explicit RunScope(bool &f) : flag(f)
    {
        flag = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The search's own colouring is no change of the text.
    void detach(TRichEdit *p)
    {
        pane = p;
        handler = p->onChange();
        p->setOnChange({});
    }
    ~RunScope()
    {
        if (pane) pane->setOnChange(handler);
        QApplication::restoreOverrideCursor();
        flag = false;
    }
};

}  // namespace

void PlainRichEditQuiet(TRichEdit *RichEdit)
{
    if (!RichEdit) return;
    const TRichEdit::TNotifyEvent handler = RichEdit->onChange();
    RichEdit->setOnChange({});
    PlainRichEdit(RichEdit);
    RichEdit->setOnChange(handler);
}

bool TBatchSearch::run(const BatchSearchRow &Row)
{
    if (running_ || !Row.KeyBox) return false;
    const std::string keywords = toSjis(Row.KeyBox->text());
    if (Trim(keywords).empty()) return false;
    RunScope scope(running_);
    if (Row.Before) Row.Before();
    if (Row.Prepare) Row.Prepare();
    const std::vector<std::string> words = EdictScan(keywords);
    words_.clear();
    for (const std::string &w : words) words_.add(w);
    // With no words, the shared word list is left empty but no pane is chosen, the hit list keeps
    // its old items and After is not called; the run still reports true.
    if (words.empty()) return true;
    TRichEdit *pane = Row.Target ? Row.Target() : nullptr;
    if (!pane) return true;
    scope.detach(pane);
    // Every run starts from an empty list, also when its first word is empty.
    if (Row.List) Row.List->clear();
    // Each word is passed its index i, so a box of ten words colours words 0 to 6 and ignores the
    // rest.
    const int n = std::min<int>(int(words.size()), kBatchSearchWords);
    for (int i = 0; i < n; ++i) FindAndColorText(pane, words[std::size_t(i)], Row.List, i);
    if (Row.After) Row.After();
    return true;
}

void BatchListBoxClick(TRichEdit *RichEdit, TListBox *ListBox, QLabel *InfoLabel, TStatusBar *StatusBar)
{
    if (!ListBox || ListBox->count() == 0) return;
    const QList<TListBoxItem> selected = ListBox->selectedItems();
    if (selected.isEmpty()) return;
    const QString text = selected.first().text();
    if (InfoLabel) InfoLabel->setText(text);
    int line = 0, column = 0;
    if (!ParseHitLine(toSjis(text), line, column) || !RichEdit) return;
    GotoLineColumn(RichEdit, line - 1, column - 1);
    // Events queued by the caret move run first, user input held back, so the focus change and
    // scroll come after them.
    platform::RunPendingEvents(platform::Input::HeldBack);
    ListBox->setFocus();
    ScrollLineToTop(RichEdit, line);
    if (StatusBar) StatusBar->setPanelText(2, QStringLiteral(" 行[  %1 ]    列[ %2 ]").arg(line).arg(column));
}
