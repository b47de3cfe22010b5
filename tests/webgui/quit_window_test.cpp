// Ending the program while an editor tab holds unsaved edits: every road to the end asks first.
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "state/AppState.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"
#include "webgui/WebGuiPage.h"

#include <QAction>
#include <QDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Replaces the page's question box with a lambda that records each question's text in asked and
// returns answer, so no box appears and the test chooses the reply.
struct QuitForm : MessagesSeen, MainWindow {
    QStringList asked;
    // Starts at No, so the first quit attempt on each road is refused.
    int answer = QMessageBox::No;
    QuitForm()
    {
        form->webGuiPage().dialogs.ask = [this](QWidget *, const QString &text, bool) {
            asked << text;
            return answer;
        };
    }
    // Reads the active editor from the state on each call; it can be null until the page has one,
    // which the waits below check.
    TProfDHTMLEdit2 *editor() { return form->state().GActiveEditor; }
};

}  // namespace

TEST(WebGuiQuit, UnsavedEditsAreAskedAboutOnEveryRoad)
{
    const struct {
        const char *road;
        std::function<void(TAMainForm &)> quit;
    } roads[] = {
        {"ﾌｧｲﾙ → 終了", [](TAMainForm &f) { f.menu.MenuFileClose->trigger(); }},
        {"the WebGUI page's 終了", [](TAMainForm &f) { guiOf(f).ToolButtonExit->click(); }},
        {"the window's close", [](TAMainForm &f) { f.close(); }},
    };
    // Each road builds a new QuitForm, so asked starts empty and the window closed by the previous
    // road plays no part.
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        QuitForm q;
        ASSERT_TRUE(waitUntil([&] { return q.editor() && q.editor()->DocumentReady(); }, 30000));
        // The file list taken before any quit lets the refused quit be shown to have written
        // nothing to the directory.
        const QStringList settingsBefore = QDir(q.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot);
        q.editor()->SetDirty(true);

        // "いいえ": the window stays, with the edit, and nothing was written.
        road.quit(*q.form);
        // Runs queued events so the quit request has finished before the checks.
        QCoreApplication::processEvents();
        ASSERT_EQ(q.asked.size(), 1);
        EXPECT_TRUE(q.asked[0].contains(QStringLiteral("変更されています"))) << q.asked[0].toStdString();
        EXPECT_TRUE(q.form->isVisible());
        EXPECT_TRUE(q.editor()->IsDirty());
        EXPECT_EQ(QDir(q.dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), settingsBefore);

        // "はい": the program ends.
        q.answer = QMessageBox::Yes;
        road.quit(*q.form);
        QCoreApplication::processEvents();
        // Two questions in all: the refused attempt and the accepted one; the edit is still dirty,
        // so the second quit asks again.
        EXPECT_EQ(q.asked.size(), 2);
        EXPECT_FALSE(q.form->isVisible());
    }
}

TEST(WebGuiQuit, NothingIsAskedWithoutEdits)
{
    QuitForm q;
    ASSERT_TRUE(waitUntil([&] { return q.editor() && q.editor()->DocumentReady(); }, 30000));
    // The editor was never marked dirty, so this quit must close the window without calling ask.
    q.form->menu.MenuFileClose->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(q.asked.isEmpty());
    EXPECT_FALSE(q.form->isVisible());
}

// The question itself, as the program shows it: Enter gives "いいえ", so a key pressed by habit
// keeps the edit and the window.
TEST(WebGuiQuit, EnterOnTheQuestionKeepsTheEdit)
{
    QuitForm q;
    // Puts back the real question box, so the timer below has a QMessageBox to find.
    q.form->webGuiPage().dialogs = WebGuiDialogs::system();
    ASSERT_TRUE(waitUntil([&] { return q.editor() && q.editor()->DocumentReady(); }, 30000));
    q.editor()->SetDirty(true);
    QString shown;
    QTimer press;
    // Polls every 10 ms until the modal box is visible, then stops, keeps its text and presses
    // Return once.
    QObject::connect(&press, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        press.stop();
        shown = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    press.start(10);
    q.form->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.contains(QStringLiteral("変更されています。終了してよろしいですか？"))) << shown.toStdString();
    EXPECT_TRUE(q.form->isVisible());
    EXPECT_TRUE(q.editor()->IsDirty());
    // Answers Yes from here on, so a later close of the still-dirty form gets an answer without a
    // box being shown.
    q.form->webGuiPage().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
}
