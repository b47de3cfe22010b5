// The source viewer, the message window and the edit with a button, on offscreen widgets.
#include "mainwindow/Settings.h"
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "platform/IniFile.h"
#include "platform/QtSjis.h"
#include "platform/TRichEdit.h"
#include "support/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The button's signal fires only when the press and the release both land on it. Leaving the
// button and coming back before the release still counts as one click.
TEST(BtnEdit, ClickOnlyWhenReleasedOnTheButton)
{
    TBtnEdit edit;
    edit.resize(200, 24);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    EXPECT_EQ(edit.btnCaption(), QStringLiteral("..."));
    EXPECT_EQ(edit.buttonWidth(), 19);
    EXPECT_GE(edit.textMargins().right(), 19) << "text never runs under the button";
    QSignalSpy clicks(&edit, &TBtnEdit::buttonClicked);
    QToolButton *b = edit.button();
    const QPoint in = b->rect().center();
    // This point is 60 pixels left of the button, over the text part, so a release there falls
    // outside the button.
    const QPoint out(-60, in.y());

    // Press, drag out and release outside: nothing is emitted.
    QTest::mousePress(b, Qt::LeftButton, {}, in);
    QTest::mouseMove(b, out);
    QTest::mouseRelease(b, Qt::LeftButton, {}, out);
    EXPECT_EQ(clicks.count(), 0);

    // Press, drag out, come back and release inside: exactly one click.
    QTest::mousePress(b, Qt::LeftButton, {}, in);
    QTest::mouseMove(b, out);
    QTest::mouseMove(b, in);
    QTest::mouseRelease(b, Qt::LeftButton, {}, in);
    EXPECT_EQ(clicks.count(), 1);

    // A click in the text part is the edit's own.
    QTest::mouseClick(&edit, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(FormSource, PlaceWordWrapBlackAndCopy)
{
    MainWindow w(false);
    TAMainForm &main = w.f;
    // The main form's settings file path; ReadFormSourcePlace and TIniFile read the saved place
    // back from it.
    const std::string ini = main.state().GSettingsFile;
    TFormSource src;

    // Before the main window is shown the word-wrap box changes nothing.
    src.CheckBox1->click();
    EXPECT_EQ(src.RichEditSource->lineWrapMode(), QPlainTextEdit::NoWrap);

    // No settings file yet: the position is kept in a new one, not dropped.
    src.setGeometry(70, 80, 400, 300);
    src.sbAppearanceThisPositionClick();
    ASSERT_TRUE(TIniFile(ini).exists());
    {
        FormPlace first;
        ASSERT_TRUE(ReadFormSourcePlace(ini, first));
        EXPECT_EQ(first.left, 70);
        EXPECT_EQ(first.top, 80);
        EXPECT_EQ(first.width, 400);
        EXPECT_EQ(first.height, 300);
    }
    // ... alone: the options wait for the user's own save (a start reads their defaults).
    EXPECT_FALSE(TIniFile(ini).read().hasSection("NetSearch"));

    // A stored width of 0 is not applied on show: the form keeps the width it had, while top, left
    // and height of 300 take effect.
    TIniFile(ini).update([](IniDocument &d) {
        d.setValue("FormSource", "Top", "40");
        d.setValue("FormSource", "Left", "30");
        d.setValue("FormSource", "Width", "0");
        d.setValue("FormSource", "Height", "300");
    });
    // The width is taken before show so the check below can prove the zero was skipped.
    const int width = src.width();
    src.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&src));
    EXPECT_EQ(src.geometry().top(), 40);
    EXPECT_EQ(src.geometry().left(), 30);
    EXPECT_EQ(src.width(), width);
    EXPECT_EQ(src.height(), 300);

    src.setGeometry(50, 60, 420, 310);
    src.sbAppearanceThisPositionClick();
    FormPlace p;
    ASSERT_TRUE(ReadFormSourcePlace(ini, p));
    EXPECT_EQ(p.top, 60);
    EXPECT_EQ(p.left, 50);
    EXPECT_EQ(p.width, 420);
    EXPECT_EQ(p.height, 310);

    // Once the main window counts as shown, the box acts; unchecking first makes the click turn
    // wrapping on.
    main.state().GFormShown = true;
    src.CheckBox1->setChecked(false);
    src.CheckBox1->click();
    EXPECT_NE(src.RichEditSource->lineWrapMode(), QPlainTextEdit::NoWrap);

    // After colouring, moving the caret to 10 and pressing black, the caret is back at 0 with no
    // selection. Character 2 ends plain black, not bold.
    src.RichEditSource->setText("<html><body>abc</body></html>");
    src.btnMakeColorClick();
    src.RichEditSource->setSelStart(10);
    src.btnTextBlackClick();
    EXPECT_EQ(src.RichEditSource->selStart(), 0);
    EXPECT_EQ(src.RichEditSource->selLength(), 0);
    EXPECT_EQ(src.RichEditSource->colorAt(2), QColor(Qt::black));
    EXPECT_FALSE(src.RichEditSource->boldAt(2));

    // Copy-all puts the source text on the clipboard unchanged; clear then empties the editor, and
    // SpeedButton1 hides the form.
    src.sbCopyAllClick();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<html><body>abc</body></html>"));
    src.sbClearClick();
    EXPECT_TRUE(src.RichEditSource->text().empty());
    src.SpeedButton1->click();
    EXPECT_FALSE(src.isVisible());

    // The message form's copy button puts the memo's plain text, non-ASCII included, on the
    // clipboard.
    TShowMessageForm msg;
    msg.MemoShowMessage->setPlainText(QStringLiteral("メモ"));
    msg.btnCOPY2Clipboard->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("メモ"));
}
