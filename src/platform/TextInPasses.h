// A long text put into a plain-text view a piece at a time, the window answering between the
// pieces: laying out tens of thousands of lines in one edit holds the window.
#pragma once

#include <QString>
#include <functional>

class QObject;
class QPlainTextEdit;

// Replaces View's text by Text over the window's next passes. Another fill of the same view
// ends this one, and so does any other change of the view's text meanwhile (it then keeps
// that change, not the rest of Text).
void SetPlainTextInPasses(QPlainTextEdit *View, const QString &Text);
// Adds Text as new lines after what View holds, as QPlainTextEdit::appendPlainText does, the
// view following them down when it showed its end. A short text goes in at once; a long one, or
// any text while a fill of View still has lines to put in, goes in after those over the
// window's next passes. The fill ends as above: a clear of the view or a new set ends it.
void AppendPlainTextInPasses(QPlainTextEdit *View, const QString &Text);
// Runs Step once View holds every text given it so far: at once when no fill is going, else
// after the fill's last piece, the steps in the order given. Lines a step adds in passes go in
// before the steps after it run. A fill that ends before its last piece drops its steps, and a
// step whose Context has gone is not run.
void AfterFillingInPasses(QPlainTextEdit *View, const QObject *Context, std::function<void()> Step);
// Whether a fill of View still has lines to put in.
bool FillingInPasses(const QPlainTextEdit *View);
