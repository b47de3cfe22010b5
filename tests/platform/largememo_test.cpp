// The memo for large texts: its line index and character steps against a fresh reading of the
// bytes after every kind of change, the sharing of its bytes, and the widget's editing roads
// (keys, the input method, the mouse, the clipboard, undo) on a real offscreen window.
#include "platform/LargeText.h"
#include "platform/QtSjis.h"
#include "platform/TLargeMemo.h"
#include "encoding/JCode.h"
#include "support/WaitUntil.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

std::shared_ptr<const std::string> bytes(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

// Every line start and every character step, read again from nothing.
void expectIndexed(const LargeText &t, std::size_t cap = LargeText::kRowCap)
{
    const std::vector<std::size_t> fresh = lineStartsOf(t.bytes(), t.encoding(), cap);
    ASSERT_EQ(t.lineCount(), fresh.size());
    for (std::size_t l = 0; l < fresh.size(); ++l) ASSERT_EQ(t.lineStart(l), fresh[l]) << "line " << l;
}

} // namespace

TEST(LargeText, LinesAndStepsOfEveryLineEndAndDamagedBytes)
{
    struct Case {
        const char *what;
        std::string text;
        TextBytes enc;
        std::vector<std::size_t> starts, steps; // steps: every caret place from 0 to the end
        std::size_t cap = LargeText::kRowCap;
    };
    const Case cases[] = {
        {"CR LF, LF and a lone CR", "ab\r\nc\nd\re", TextBytes::Sjis, {0, 4, 6, 8}, {0, 1, 2, 4, 5, 6, 7, 8, 9}},
        {"a final line end gives an empty last line", "a\r\n", TextBytes::Sjis, {0, 3}, {0, 1, 3}},
        {"a CR at the very end", "a\r", TextBytes::Sjis, {0, 2}, {0, 1, 2}},
        // 表 (0x95 0x5C: a trail byte that is a backslash), ｶ, a lead byte cut by the line end.
        {"Shift_JIS: double bytes, half-width kana, a cut character", "\x95\x5C\xB6\x82\r\nx", TextBytes::Sjis,
         {0, 6}, {0, 2, 3, 4, 6, 7}},
        // あ, U+1F600, a stray continuation byte, a cut sequence.
        {"UTF-8: three and four bytes, damaged bytes", "\xE3\x81\x82\xF0\x9F\x98\x80\x80\xE3\x81\n",
         TextBytes::Utf8, {0, 11}, {0, 3, 7, 8, 9, 10, 11}},
        // Long lines are cut into rows, never inside a character.
        {"a long Shift_JIS line", "ab\x93\xfa\x96\x7b" "c", TextBytes::Sjis, {0, 2, 4}, {0, 1, 2, 4, 6, 7}, 3},
        {"a long UTF-8 line", "ab\xE3\x81\x82", TextBytes::Utf8, {0, 2}, {0, 1, 2, 5}, 3},
        {"a cut just before a line end", "abc\r\nd", TextBytes::Sjis, {0, 3, 5}, {0, 1, 2, 3, 5, 6}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LargeText t(c.cap);
        t.assign(bytes(c.text), c.enc);
        std::vector<std::size_t> starts;
        for (std::size_t l = 0; l < t.lineCount(); ++l) starts.push_back(t.lineStart(l));
        EXPECT_EQ(starts, c.starts);
        std::vector<std::size_t> fwd{0}, back{t.size()};
        for (std::size_t p = 0; p < t.size();) fwd.push_back(p = t.nextChar(p));
        for (std::size_t p = t.size(); p > 0;) back.insert(back.begin(), p = t.prevChar(p));
        EXPECT_EQ(fwd, c.steps);
        EXPECT_EQ(back, c.steps) << "backwards as forwards";
    }
}

// Random changes on a real dictionary, in both encodings, with lines cut into rows or not: after
// each the index is what a fresh reading gives, and undoing them all gives the file back byte
// for byte, the shared original untouched.
TEST(LargeText, ChangesKeepTheIndexAndUndoGivesTheTextBack)
{
    std::string dict = readFile(QStringLiteral("/usr/share/edict/kanjidic"));
    ASSERT_GT(dict.size(), 100000u) << "kanjidic is missing (scripts/install-deps installs it)";
    dict.resize(dict.find('\n', 60000) + 1);
    const std::string pieces[] = {"", "x", "\r\n", "\n", "\r", "\xE6\x9C\xAC", "a\r\nb\r\n", "\n\r", "漢字",
                                  std::string(300, 'w')};
    for (const TextBytes enc : {TextBytes::Sjis, TextBytes::Utf8})
        for (const std::size_t cap : {std::size_t(64), LargeText::kRowCap}) {
            SCOPED_TRACE((enc == TextBytes::Sjis ? "Shift_JIS, rows of " : "UTF-8, rows of ") + std::to_string(cap));
            const std::string text = enc == TextBytes::Sjis ? EucToSjis(dict) : dict;
            const auto original = bytes(text);
            LargeText t(cap);
            t.assign(original, enc);
            expectIndexed(t, cap);
            std::mt19937 rng(7);
            for (int i = 0; i < 400; ++i) {
                const std::size_t from = rng() % (t.size() + 1);
                const std::size_t to = std::min(t.size(), from + (rng() % 4 == 0 ? rng() % 200 : rng() % 3));
                t.replace(from, to, pieces[rng() % std::size(pieces)]);
                ASSERT_NO_FATAL_FAILURE(expectIndexed(t, cap)) << "change " << i;
            }
            EXPECT_EQ(*original, text) << "the shared bytes are never written";
            while (t.canUndo()) t.undo();
            EXPECT_EQ(t.bytes(), text);
            expectIndexed(t, cap);
            while (t.canRedo()) t.redo();
            expectIndexed(t, cap);
        }
}

// Bytes made for the text are changed where they are; bytes someone else still holds are copied
// first, once.
TEST(LargeText, OwnBytesAreChangedInPlaceSharedOnesCopiedOnce)
{
    LargeText own;
    auto mine = std::make_shared<std::string>("abc");
    const std::string *object = mine.get();
    own.assign(std::move(mine), TextBytes::Sjis);
    own.replace(1, 2, "x");
    EXPECT_EQ(own.shared().get(), object);
    EXPECT_EQ(own.bytes(), "axc");

    auto held = std::make_shared<std::string>("abc");
    LargeText shared;
    shared.assign(held, TextBytes::Sjis);
    shared.replace(0, 1, "z");
    const std::string *copy = shared.shared().get();
    shared.replace(1, 2, "y");
    EXPECT_EQ(*held, "abc");
    EXPECT_NE(copy, held.get());
    EXPECT_EQ(shared.shared().get(), copy) << "copied once";
    EXPECT_EQ(shared.bytes(), "zyc");
}

TEST(LargeText, TypingIsUndoneAsOneAndALineEndEndsIt)
{
    LargeText t;
    t.assign(bytes("ab"), TextBytes::Sjis);
    for (const char *s : {"x", "y", "z"}) t.replace(t.size(), t.size(), s);
    t.replace(t.size(), t.size(), "\r\n");
    t.replace(t.size(), t.size(), "q");
    EXPECT_EQ(t.bytes(), "abxyz\r\nq");
    t.undo();
    t.undo();
    EXPECT_EQ(t.bytes(), "abxyz");
    EXPECT_EQ(t.undo(), 2u) << "the caret goes back where the typing began";
    EXPECT_EQ(t.bytes(), "ab");
}

namespace {

struct Memo {
    QWidget root;
    TLargeMemo *m = new TLargeMemo(&root);
    Memo()
    {
        root.resize(500, 300);
        m->resize(500, 300);
        root.show();
        m->setFocus();
        QApplication::setActiveWindow(&root);
    }
    std::string sjis() const { return *memoSjisShared(m); }
};

} // namespace

TEST(TLargeMemo, KeysTheInputMethodAndTheClipboardEditTheText)
{
    Memo w;
    w.m->setPlainText(QStringLiteral("日本語\nabc"));
    EXPECT_EQ(w.m->encoding(), TextBytes::Sjis);
    EXPECT_EQ(w.sjis(), toSjis(QStringLiteral("日本語\r\nabc")));

    QTest::keyClick(w.m, Qt::Key_Right);
    QTest::keyClick(w.m, Qt::Key_Backspace); // one keystroke, one character: both bytes of 日
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("本語\nabc"));
    QTest::keyClick(w.m, Qt::Key_End);
    QTest::keyClick(w.m, Qt::Key_Return);
    QTest::keyClicks(w.m, QStringLiteral("d\te"));
    EXPECT_EQ(w.sjis(), toSjis(QStringLiteral("本語\r\nd\te\r\nabc"))) << "Tab is typed, not a move to the next control";
    QTest::keyClick(w.m, Qt::Key_Down);
    QTest::keyClick(w.m, Qt::Key_End);
    QInputMethodEvent preedit(QStringLiteral("にほん"), {});
    QApplication::sendEvent(w.m, &preedit);
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("本語\nd\te\nabc")) << "what is being composed is not text yet";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(w.m, &commit);
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("本語\nd\te\nabc日本"));

    // Shift+Home selects the line; a copy and a paste at the start repeat it.
    QTest::keyClick(w.m, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(w.m->selectedText(), QStringLiteral("abc日本"));
    QTest::keyClick(w.m, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("abc日本"));
    QTest::keyClick(w.m, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(w.m, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("abc日本本語\nd\te\nabc日本"));

    // A character Shift_JIS lacks is kept: the memo goes on in UTF-8, and its Shift_JIS form
    // writes it as a numeric reference.
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ü"));
    QApplication::sendEvent(w.m, &typed);
    EXPECT_EQ(w.m->encoding(), TextBytes::Utf8);
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("abc日本ü本語\nd\te\nabc日本"));
    EXPECT_EQ(w.sjis(), toSjis(QStringLiteral("abc日本&#252;本語\r\nd\te\r\nabc日本")));

    QTest::keyClick(w.m, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w.m, Qt::Key_Delete);
    EXPECT_TRUE(w.m->isEmpty());
    QTest::keyClick(w.m, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("abc日本ü本語\nd\te\nabc日本"));

    w.m->setReadOnly(true);
    QTest::keyClicks(w.m, QStringLiteral("x"));
    QTest::keyClick(w.m, Qt::Key_Backspace);
    EXPECT_EQ(w.m->toPlainText(), QStringLiteral("abc日本ü本語\nd\te\nabc日本")) << "read-only";
}

// A large text shared with its owner: the memo shows any line at once, and an edit makes the
// memo's own copy, never writing the owner's bytes.
TEST(TLargeMemo, ALargeSharedTextScrollsAndEditsWithoutTouchingTheOwner)
{
    std::string text;
    for (int i = 0; i < 200000; ++i) text += "line " + std::to_string(i) + " \x93\xfa\x96\x7b\r\n";
    const auto owner = bytes(text);
    Memo w;
    w.m->setText(owner, TextBytes::Sjis);
    EXPECT_EQ(w.m->text().get(), owner.get()) << "shared, not copied";
    QTest::keyClick(w.m, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.m->cursorPosition(), text.size());
    EXPECT_GT(w.m->firstVisibleLine(), 199000u) << "the end is in view";
    QTest::keyClick(w.m, Qt::Key_Up);
    QTest::keyClick(w.m, Qt::Key_End);
    QTest::keyClicks(w.m, QStringLiteral("!"));
    EXPECT_EQ(*owner, text);
    EXPECT_EQ(w.m->text()->substr(text.size() - 4), "\x96\x7b!\r\n");

    // A click lands on the line under the pointer.
    w.m->verticalScrollBar()->setValue(1000);
    QTest::mouseClick(w.m->viewport(), Qt::LeftButton, {}, QPoint(2, w.m->fontMetrics().lineSpacing() * 2 + 2));
    EXPECT_EQ(w.m->cursorPosition(), w.m->content().lineStart(1002));
    // Emptied, the memo lets the text go.
    w.m->clear();
    EXPECT_EQ(owner.use_count(), 1);
}
