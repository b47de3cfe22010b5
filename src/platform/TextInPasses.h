// A long text put into a plain-text view a piece at a time, the window answering between the
// pieces: laying out tens of thousands of lines in one edit holds the window.
#pragma once

#include <QString>

class QPlainTextEdit;

// Replaces View's text by Text over the window's next passes. Another fill of the same view
// ends this one, and so does any other change of the view's text meanwhile (it then keeps
// that change, not the rest of Text).
void SetPlainTextInPasses(QPlainTextEdit *View, const QString &Text);
// Whether a fill of View still has lines to put in.
bool FillingInPasses(const QPlainTextEdit *View);
