/*
 * Maps the keyword box's input choice to an input-method mode and applies it to a line edit by
 * enabling or disabling composed input and setting or clearing Latin hints.
 */
#include "platform/KeywordIme.h"
#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>

KeywordImeMode KeywordImeOnEnter(int RadioGroupIme)
{
    return RadioGroupIme == 1 ? KeywordImeMode::Japanese : KeywordImeMode::Off;
}

KeywordImeMode KeywordImeOnClick(int RadioGroupIme)
{
    return RadioGroupIme == 1 ? KeywordImeMode::Japanese : KeywordImeMode::Unchanged;
}

void SetEditImeMode(QLineEdit *Edit, QWidget *HintsOwner, KeywordImeMode Mode)
{
    if (Mode == KeywordImeMode::Unchanged || !Edit) return;
    QWidget *owner = HintsOwner ? HintsOwner : Edit;
    const bool on = Mode == KeywordImeMode::Japanese;
    Edit->setAttribute(Qt::WA_InputMethodEnabled, on);
    // Latin hints are cleared first so that Japanese mode drops them, while the owner's other
    // hints stay.
    Qt::InputMethodHints h = owner->inputMethodHints() & ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin);
    if (!on) h |= Qt::ImhLatinOnly | Qt::ImhPreferLatin;
    owner->setInputMethodHints(h);
    if (Edit->hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImEnabled | Qt::ImHints);
}
