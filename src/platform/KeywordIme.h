#pragma once

// The input method a keyword box asks for on entering it (the input choice 0: off, 1: on in
// Japanese input) and on a click in it (0: as it is, 1: on).
enum class KeywordImeMode { Off, Japanese, Unchanged };
KeywordImeMode KeywordImeOnEnter(int RadioGroupIme);
KeywordImeMode KeywordImeOnClick(int RadioGroupIme);

class QLineEdit;
class QWidget;
// Qt cannot pick the input method's conversion mode; the nearest it offers is whether the
// edit takes composed input at all, and hints that Latin text is wanted. HintsOwner is the
// widget whose hints the edit follows (a combo box for its line edit; else the edit).
void SetEditImeMode(QLineEdit *Edit, QWidget *HintsOwner, KeywordImeMode Mode);
