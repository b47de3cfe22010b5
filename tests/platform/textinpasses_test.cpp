// Long texts put into a plain-text view over several passes of the window: what the view ends
// with, the steps that wait for it, and what ends a fill early.
#include "platform/TextInPasses.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Lines From..From+Count-1, joined by line ends.
QString lines(int Count, int From = 0)
{
    QStringList l;
    for (int i = 0; i < Count; ++i) l << QStringLiteral("line %1 of the record").arg(From + i);
    return l.join(QLatin1Char('\n'));
}

bool filled(const QPlainTextEdit &v) { return waitUntil([&] { return !FillingInPasses(&v); }, 60000); }

// Lets the window take Passes passes of its loop, so that a fill that was to go on would have.
void letPassesRun(int Passes)
{
    int left = Passes;
    std::function<void()> next = [&] {
        if (--left > 0) QTimer::singleShot(0, next);
    };
    QTimer::singleShot(0, next);
    ASSERT_TRUE(waitUntil([&] { return left <= 0; }, 60000));
}

TEST(TextInPasses, AppendsEndAsAppendPlainTextWouldAndLongOnesTakeSeveralPasses)
{
    const QString longText = lines(2000);
    struct Row {
        const char *name;
        QString start;        // the view's text before
        bool setFirst;        // the first text replaces the view's text in passes
        QStringList appended; // in order
    };
    const Row rows[] = {
        {"a long text into an empty view", QString(), false, {longText}},
        {"a long text after a line", QStringLiteral("earlier"), false, {longText}},
        {"short lines queued behind a long one, in order", QString(), false,
         {QStringLiteral("head"), QString(), longText, QStringLiteral("after"), QString(), lines(3, 5000)}},
        {"two long texts, the second ending in a line end", QStringLiteral("x"), false, {longText, lines(700, 9000) + QLatin1Char('\n')}},
        {"a long text starting with empty lines into an empty view", QString(), false, {QStringLiteral("\n\n") + longText}},
        {"a long text with empty lines where pieces may end", QString(), false,
         {QString(600, QLatin1Char('\n')) + QStringLiteral("end"), QString()}},
        {"lines appended to a text still being set", QStringLiteral("replaced"), true, {longText, QStringLiteral("after")}},
        {"a long text set ending in a line end, then a line", QString(), true, {longText + QLatin1Char('\n'), QStringLiteral("last")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QPlainTextEdit view, reference;
        view.setPlainText(row.start);
        reference.setPlainText(row.start);
        for (qsizetype i = 0; i < row.appended.size(); ++i) {
            if (i == 0 && row.setFirst) {
                SetPlainTextInPasses(&view, row.appended[i]);
                reference.setPlainText(row.appended[i]);
                continue;
            }
            AppendPlainTextInPasses(&view, row.appended[i]);
            reference.appendPlainText(row.appended[i]);
        }
        EXPECT_TRUE(FillingInPasses(&view)) << "the long text went in at once";
        EXPECT_LT(view.blockCount(), reference.blockCount());
        ASSERT_TRUE(filled(view));
        EXPECT_EQ(view.toPlainText(), reference.toPlainText());
    }
    // A short text with nothing waiting goes in at once.
    QPlainTextEdit view;
    AppendPlainTextInPasses(&view, lines(255));
    EXPECT_FALSE(FillingInPasses(&view));
    EXPECT_EQ(view.toPlainText(), lines(255));
}

TEST(TextInPasses, StepsRunOnceTheViewHoldsEverythingInTheirOrder)
{
    QPlainTextEdit view;
    QObject context;
    std::vector<QString> log;
    AfterFillingInPasses(&view, &context, [&] { log.push_back(QStringLiteral("at once")); });
    ASSERT_EQ(log.size(), 1u) << "nothing waits: the step runs at once";

    const QString first = lines(1000), second = lines(1000, 1000);
    AppendPlainTextInPasses(&view, first);
    AfterFillingInPasses(&view, &context, [&] {
        log.push_back(view.toPlainText());
        // More lines and a step of its own: both go before the steps given after this one.
        AppendPlainTextInPasses(&view, second);
        AfterFillingInPasses(&view, &context, [&] { log.push_back(QStringLiteral("its own: ") + view.toPlainText()); });
    });
    {
        QObject gone;
        AfterFillingInPasses(&view, &gone, [&] { log.push_back(QStringLiteral("of a context gone")); });
    }
    AfterFillingInPasses(&view, &context, [&] { log.push_back(QStringLiteral("last: ") + view.toPlainText()); });
    EXPECT_EQ(log.size(), 1u) << "a step ran before the text was in";
    ASSERT_TRUE(filled(view));
    const QString both = first + QLatin1Char('\n') + second;
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("at once"), first, QStringLiteral("its own: ") + both,
                                         QStringLiteral("last: ") + both}));
}

TEST(TextInPasses, AClearOrANewSetEndsAFillAndItsSteps)
{
    for (const bool bySet : {false, true}) {
        SCOPED_TRACE(bySet ? "a new set" : "a clear");
        QPlainTextEdit view;
        QObject context;
        bool stepRan = false, stillFilling = false, ended = false;
        AppendPlainTextInPasses(&view, lines(5000));
        AfterFillingInPasses(&view, &context, [&] { stepRan = true; });
        // Once the first piece is in, after the pass that put it there (which takes a few more
        // at most, far from all of them).
        QMetaObject::Connection first = QObject::connect(view.document(), &QTextDocument::contentsChange, [&] {
            QObject::disconnect(first);
            QTimer::singleShot(0, [&] {
                stillFilling = FillingInPasses(&view);
                if (bySet) {
                    SetPlainTextInPasses(&view, QStringLiteral("new"));
                } else {
                    view.clear();
                    EXPECT_FALSE(FillingInPasses(&view)) << "the cleared view still waits for lines";
                    AppendPlainTextInPasses(&view, QStringLiteral("new"));
                }
                ended = true;
            });
        });
        ASSERT_TRUE(waitUntil([&] { return ended; }, 60000));
        EXPECT_TRUE(stillFilling);
        ASSERT_TRUE(filled(view));
        letPassesRun(30);
        EXPECT_EQ(view.toPlainText(), QStringLiteral("new")) << "lines of the ended fill went in after it";
        EXPECT_FALSE(stepRan) << "a step of the ended fill ran";
    }
}

TEST(TextInPasses, AStepThatDeletesTheViewEndsTheSteps)
{
    auto *view = new QPlainTextEdit;
    QPointer<QPlainTextEdit> alive = view;
    QObject context;
    int ran = 0;
    AppendPlainTextInPasses(view, lines(1000));
    AfterFillingInPasses(view, &context, [&] {
        ++ran;
        delete view;
    });
    AfterFillingInPasses(view, &context, [&] { ++ran; });
    ASSERT_TRUE(waitUntil([&] { return !alive; }, 60000));
    letPassesRun(2);
    EXPECT_EQ(ran, 1);
}

TEST(TextInPasses, AnAppendFollowsAViewShowingItsEndAndLeavesOneScrolledUp)
{
    QPlainTextEdit view;
    view.resize(400, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QScrollBar *bar = view.verticalScrollBar();
    AppendPlainTextInPasses(&view, QStringLiteral("head"));
    AppendPlainTextInPasses(&view, lines(2000));
    ASSERT_TRUE(filled(view));
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the view showing its end stayed behind";

    bar->setValue(0);
    AppendPlainTextInPasses(&view, lines(2000, 2000));
    ASSERT_TRUE(filled(view));
    EXPECT_EQ(bar->value(), 0) << "a view scrolled up was moved";
}

} // namespace
