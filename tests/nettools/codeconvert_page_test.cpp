// The two conversion pages on real (offscreen) widgets: files opened and saved through the
// dialog seam, the status texts, the globals, the clipboard roads and the byte-keeping memos.
#include "nettools/CodeConvert.h"
#include "nettools/WebCode.h"
#include "nettools/WebCodePage.h"
#include "platform/QtSjis.h"
#include "support/ByteHex.h"
#include "support/ConvPageControls.h"
#include "support/WaitUntil.h"
#include "ConvOracle.h"
#include "net/WebFetch.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QDir>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <thread>
#include <chrono>
#include <atomic>
#include <iconv.h>
#include <map>
#include <memory>
#include <optional>
#include <set>

using namespace conv_oracle;

namespace {

struct Host {
    QWidget root;
    QTabWidget *top = new QTabWidget(&root), *body = new QTabWidget(&root);
    ConvPageControls c;
    std::shared_ptr<const std::string> text;
    std::string file, saveFile;
    int panelTop = 0, closes = 0, opened = 0, saveAsked = 0;
    std::vector<QString> questions;
    bool answer = true;
    std::string openName, saveName;
    QString clipboard;
    std::vector<std::string> launched;
    BrowserLauncher previous;
    std::unique_ptr<CodeConvertPage> page;
    std::unique_ptr<WebCodePage> web;

    Host()
    {
        QWidget *sheets[2] = {};
        int i = 0;
        for (auto [tabs, name] : {std::pair{top, "PageControlMainTopTab10FileCodeconvert"},
                                  std::pair{body, "PageControlMainBodyTab08Util"},
                                  std::pair{body, "PageControlMainBodyTab09WebCode"}}) {
            auto *sheet = new TTabSheet(tabs);
            sheet->setObjectName(QString::fromLatin1(name));
            tabs->addTab(sheet, QString::fromLatin1(name));
            if (tabs == body) sheets[i++] = sheet;
        }
        const TConvPageContext ctx{&text, &file, &saveFile};
        TConvDialogs d;
        d.openFile = [this](QWidget *) { ++opened; return openName; };
        d.saveFile = [this](QWidget *) { ++saveAsked; return saveName; };
        d.clipboardText = [this] { return clipboard; };
        d.ask = [this](QWidget *, const QString &q) {
            questions.push_back(q);
            return answer;
        };
        page = std::make_unique<CodeConvertPage>(sheets[0], ctx);
        page->dialogs = d;
        QObject::connect(page.get(), &CodeConvertPage::closeRequested, [this] { ++closes; });
        web = std::make_unique<WebCodePage>(sheets[1]);
        web->dialogs = d;
        QObject::connect(web.get(), &WebCodePage::panelMainTopHeightAsked, [this](int h) { panelTop = h; });
        QObject::connect(web.get(), &WebCodePage::closeRequested, [this] { ++closes; });
        c.find(root);
        previous = SetBrowserLauncher([this](const std::vector<std::string> &argv) {
            launched.push_back(argv.back());
            return true;
        });
        root.resize(1200, 800);
        root.show();
    }
    ~Host() { SetBrowserLauncher(previous); }
    QString panel(int i) { return c.StatusBarPageControlMainBodyTab08Util->panelText(i); }
    std::string right() { return *memoSjisShared(c.MemoPageControlMainBodyTab08UtilRight); }
    std::string convText() const { return text ? *text : std::string(); }
};

const std::string kEucMaster = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=EUC-JP\">\r\n"
                               "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\r\n"  // 日本語の文章
                               "\x95\x5c\xb6\xde\r\n";                                  // 表ｶﾞ

} // namespace

TEST(CodeConvertPage, OpensAnEucFileAndSavesItAsUtf8)
{
    QTemporaryDir dir;
    Host h;
    const std::string src = dir.filePath(QStringLiteral("euc.html")).toStdString();
    writeBytes(src, must("iconv -f CP932 -t EUC-JP-MS", kEucMaster));
    h.c.RadioGroupUtilCharCode->setItemIndex(cvEuc);
    h.openName = src;
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();

    const std::string want = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">\r\n"
                             "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\r\n\x95\x5c\xb6\xde\r\n";
    EXPECT_EQ(h.right(), want) << hex(h.right());
    EXPECT_FALSE(h.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText().isEmpty());
    EXPECT_EQ(h.panel(1), QStringLiteral("[ ") + QString::fromStdString(src) + QStringLiteral(" ]"));
    EXPECT_EQ(h.file, src);
    EXPECT_EQ(h.saveFile, src);

    // Left to right by the output item gives the text once, its declaration named Shift_JIS.
    h.c.RadioGroupUtilOut->setItemIndex(cvEuc);
    h.c.btnUtilCodeConversion->click();
    EXPECT_EQ(h.right(), want) << hex(h.right());

    h.c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    h.c.CheckBoxOpenIEAfterConversion->setChecked(true);
    const std::string out = dir.filePath(QStringLiteral("out/utf8.html")).toStdString();
    h.saveName = out;
    h.c.btnPageControlMainBodyTab08UtisaveWithName->click();
    EXPECT_EQ(readBytes(out), must("iconv -f CP932 -t UTF-8", ReplaceAll(h.right(), "Shift_JIS", "UTF-8")));
    EXPECT_EQ(h.panel(2), QStringLiteral(" Saved!! [ ") + QString::fromStdString(out) + QStringLiteral(" ]"));
    EXPECT_EQ(h.file, out);
    EXPECT_EQ(h.saveFile, out);
    ASSERT_EQ(h.launched.size(), 1u);

    // Typed into again, the pane is no longer the text saved: the mark goes.
    QTest::keyClicks(h.c.MemoPageControlMainBodyTab08UtilRight, QStringLiteral("x"));
    EXPECT_EQ(h.panel(2), QString());
    // The overwrite save writes the edited pane to the same file.
    h.c.MemoPageControlMainBodyTab08UtilRight->setPlainText(QStringLiteral("あ"));
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(readBytes(out), "\xE3\x81\x82\r\n");
    EXPECT_EQ(h.saveAsked, 1);

    // Another file opened: the panel names it and no longer reports the save of the one before.
    ASSERT_FALSE(h.panel(2).isEmpty());
    h.openName = src;
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    EXPECT_EQ(h.panel(1), QStringLiteral("[ ") + QString::fromStdString(src) + QStringLiteral(" ]"));
    EXPECT_EQ(h.panel(2), QString());
}

// "自動" reads an undeclared EUC-JP file as EUC-JP; a UTF-8 file keeps the characters
// Shift_JIS lacks on screen, and a Shift_JIS save writes them as numeric references.
TEST(CodeConvertPage, AutoReadsWhatTheFileIsAndKeepsForeignLetters)
{
    QTemporaryDir dir;
    Host h;
    const std::string euc = dir.filePath(QStringLiteral("dict.txt")).toStdString();
    writeBytes(euc, must("iconv -f UTF-8 -t EUC-JP", "日本語 /Japanese language/\n辞書 /dictionary/\n"));
    h.c.RadioGroupUtilCharCode->setItemIndex(cvAuto);
    h.openName = euc;
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(),
              QStringLiteral("日本語 /Japanese language/\n辞書 /dictionary/\n"));

    const std::string utf8 = dir.filePath(QStringLiteral("faq.txt")).toStdString();
    writeBytes(utf8, "<meta charset=\"utf-8\">\nJ\xC3\xBCrgen\xC2\xA0M\xC3\xBCller 日本\n");
    h.openName = utf8;
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    EXPECT_EQ(fromSjis(h.right()), QStringLiteral("<meta charset=\"Shift_JIS\">\r\nJ&#252;rgen&#160;M&#252;ller 日本\r\n"));
    EXPECT_TRUE(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText().contains(QStringLiteral("J\u00FCrgen\u00A0M")));
    h.c.RadioGroupUtilOut->setItemIndex(cvSjis);
    const std::string out = dir.filePath(QStringLiteral("o/out.txt")).toStdString();
    h.saveName = out;
    h.c.btnPageControlMainBodyTab08UtisaveWithName->click();
    EXPECT_EQ(readBytes(out), "<meta charset=\"Shift_JIS\">\r\nJ&#252;rgen&#160;M&#252;ller \x93\xfa\x96\x7b\r\n")
        << h.panel(2).toStdString();

    h.clipboard = QStringLiteral("a\u00A0b");
    h.c.ToolButtonPasteFromClipboard->click();
    EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), QStringLiteral("a\u00A0b"));
    EXPECT_EQ(h.convText(), "a&#160;b");
}

// A large file is read and converted off the window's thread: the window answers meanwhile, the result is what a read at once gives, and "中止" leaves
// both panes empty.
TEST(CodeConvertPage, ALargeFileLoadsInTheBackgroundAndStops)
{
    QTemporaryDir dir;
    const std::string edict = readBytes("/usr/share/edict/edict");
    ASSERT_GT(edict.size(), 3u << 20) << "edict is missing (scripts/install-deps installs it)";
    const std::string src = dir.filePath(QStringLiteral("edict.txt")).toStdString();
    writeBytes(src, edict.substr(0, edict.find('\n', 3u << 20) + 1));

    Host h;
    h.c.RadioGroupUtilCharCode->setItemIndex(cvAuto);
    h.page->backgroundFrom = std::size_t(-1);
    h.page->UtilFileOpen(src, 0);
    const QString left = h.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText();
    const QString right = h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText();
    ASSERT_TRUE(right.contains(QStringLiteral("鑑定"))) << "read as EUC-JP";
    const std::string text = h.convText();

    Host b;
    b.c.RadioGroupUtilCharCode->setItemIndex(cvAuto);
    b.page->backgroundFrom = 1u << 20;
    b.openName = src;
    // What a save of the text before left in the panel.
    b.c.StatusBarPageControlMainBodyTab08Util->setPanelText(2, QStringLiteral(" Saved!! [ before.txt ]"));
    b.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    ASSERT_TRUE(b.page->Loading());
    EXPECT_EQ(b.panel(2), QString());
    EXPECT_EQ(b.panel(1), QStringLiteral("読み込み中 [ ") + QString::fromStdString(src) + QStringLiteral(" ]"));
    // The window answers while the file loads: a tab changes at once.
    b.body->setCurrentIndex(1);
    EXPECT_EQ(b.body->currentIndex(), 1);
    ASSERT_TRUE(waitUntil([&] { return !b.page->Loading(); }, 120000));
    EXPECT_TRUE(b.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText() == left);
    EXPECT_TRUE(b.c.MemoPageControlMainBodyTab08UtilRight->toPlainText() == right);
    EXPECT_TRUE(b.convText() == text);
    EXPECT_EQ(b.file, src);
    EXPECT_EQ(b.panel(1), QStringLiteral("[ ") + QString::fromStdString(src) + QStringLiteral(" ]"));
    EXPECT_FALSE(b.c.MemoPageControlMainBodyTab08UtilRight->isReadOnly());
    EXPECT_FALSE(b.c.MemoPageControlMainBodyTab08UtilRight->isUndoAvailable()) << "no undo of the fill";

    // Stopped while it reads: both panes empty, nothing taken for read.
    b.file = "before.txt";
    b.page->UtilFileOpen(src, 0);
    ASSERT_TRUE(b.page->Loading());
    b.page->CancelLoad();
    EXPECT_FALSE(b.page->Loading());
    EXPECT_TRUE(b.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText().isEmpty());
    EXPECT_TRUE(b.c.MemoPageControlMainBodyTab08UtilRight->toPlainText().isEmpty());
    EXPECT_EQ(b.file, "") << "neither file is the page's now";
    EXPECT_EQ(b.panel(1), QStringLiteral(" 中止しました [ ") + QString::fromStdString(src) + QStringLiteral(" ]"));
}

// After a stopped read the panes are empty and hold no file: "上書き保存" of what is typed then
// asks for a name, and the file read before keeps its bytes.
TEST(CodeConvertPage, AnOverwriteAfterAStoppedReadAsksForAName)
{
    QTemporaryDir dir;
    const std::string a = dir.filePath(QStringLiteral("a.txt")).toStdString();
    const std::string b = dir.filePath(QStringLiteral("b.txt")).toStdString();
    const std::string aBytes = "\x93\xfa\x96\x7b\x8c\xea A\r\n";
    writeBytes(a, aBytes);
    writeBytes(b, std::string(64 << 10, 'b'));

    Host h;
    h.page->UtilFileOpen(a, 0);
    ASSERT_EQ(h.file, a);
    h.page->backgroundFrom = 1024;
    h.page->UtilFileOpen(b, 0);
    ASSERT_TRUE(h.page->Loading());
    h.page->CancelLoad();
    ASSERT_TRUE(h.c.MemoPageControlMainBodyTab08UtilRight->isEmpty());

    h.c.MemoPageControlMainBodyTab08UtilRight->setPlainText(QStringLiteral("typed"));
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(h.saveAsked, 1) << "a name is asked for";
    EXPECT_TRUE(readBytes(a) == aBytes) << "the file read before is not written over";
    // The text read before is no source of a conversion either.
    h.c.btnUtilCodeConversion->click();
    EXPECT_EQ(h.right(), "typed");
}

// A large save writes off the window's thread with progress and "中止": the window answers
// meanwhile, and a stopped save leaves the file the user named as it was.
TEST(CodeConvertPage, ALargeSaveWritesInTheBackgroundAndAStopLeavesTheFileWhole)
{
    QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("saved.txt")).toStdString();
    writeBytes(out, "old\r\n");
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) text += "日本語の文章 " + std::to_string(i) + "\r\n";

    Host h;
    h.page->backgroundFrom = 1u << 20;
    h.c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    TLargeMemo *right = h.c.MemoPageControlMainBodyTab08UtilRight;
    right->setText(std::make_shared<std::string>(text), TextBytes::Utf8);

    // The first piece waits for the window to press "中止" while the save runs.
    std::atomic<bool> pressed{false};
    std::atomic<int> pieces{0};
    h.page->savePieceHanded = [&] {
        if (pieces++ == 0)
            for (int k = 0; k < 2000 && !pressed; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    bool sawSaving = false, sawReadOnly = false;
    QString label;
    QTimer::singleShot(0, &h.root, [&] {
        sawSaving = h.page->Saving();
        sawReadOnly = right->isReadOnly();
        for (QProgressDialog *d : h.root.findChildren<QProgressDialog *>())
            if (d->isVisible()) {
                label = d->labelText();
                if (auto *stop = d->findChild<QPushButton *>()) stop->click();
            }
        pressed = true;
    });
    EXPECT_FALSE(h.page->UtilSaveFile(out));
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(sawSaving);
    EXPECT_TRUE(sawReadOnly) << "nothing is typed into a pane being saved";
    EXPECT_EQ(label, QStringLiteral("保存中 [ ") + QString::fromStdString(out) + QStringLiteral(" ]"));
    EXPECT_FALSE(h.page->Saving());
    EXPECT_FALSE(right->isReadOnly());
    EXPECT_TRUE(readBytes(out) == "old\r\n") << "a stopped save leaves the old file whole";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("saved.txt")})
        << "and nothing half-written beside it";

    // Not stopped, the whole text is written, in more than one piece.
    pressed = true;
    pieces = 0;
    ASSERT_TRUE(h.page->UtilSaveFile(out));
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(readBytes(out) == text);
}

// The window closed while a large save writes: the program's end waits for the save, and the
// file holds the whole text the user asked to save.
TEST(CodeConvertPage, ClosingTheWindowDuringALargeSaveLetsItFinish)
{
    QTemporaryDir dir;
    const std::string out = dir.filePath(QStringLiteral("saved.txt")).toStdString();
    writeBytes(out, "old\r\n");
    std::string text;
    for (int i = 0; text.size() < (3u << 20); ++i) text += "日本語の文章 " + std::to_string(i) + "\r\n";

    Host h;
    h.page->backgroundFrom = 1u << 20;
    h.c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    h.c.MemoPageControlMainBodyTab08UtilRight->setText(std::make_shared<std::string>(text), TextBytes::Utf8);
    // The first piece waits until the window has been closed.
    std::atomic<bool> closed{false};
    std::atomic<int> pieces{0};
    h.page->savePieceHanded = [&] {
        if (pieces++ == 0)
            for (int k = 0; k < 2000 && !closed; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    // As the program ends: with its last window.
    const QMetaObject::Connection ending =
        QObject::connect(qApp, &QGuiApplication::lastWindowClosed, qApp, &QCoreApplication::quit);
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (!h.page->Saving()) return;
        close.stop();
        h.root.close();
        closed = true;
    });
    close.start(10);
    std::optional<bool> saved;
    QTimer::singleShot(0, [&] { saved = h.page->UtilSaveFile(out); });
    // A bound, should the close never end the loop.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, qApp, &QCoreApplication::quit);
    bound.start(60000);
    QApplication::exec();
    QObject::disconnect(ending);
    ASSERT_TRUE(closed);
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(*saved);
    EXPECT_TRUE(readBytes(out) == text) << "the save was cut off by the close";
}

// A name the save routine refuses is reported as not saved, with its cause, and neither global
// follows it.
TEST(CodeConvertPage, RefusedNamesAreNotReportedSaved)
{
    QTemporaryDir dir;
    const std::string blocker = dir.filePath(QStringLiteral("plain-file")).toStdString();
    writeBytes(blocker, "x");
    const std::pair<std::string, QString> names[] = {
        {dir.filePath(QStringLiteral("http%3A%2F%2Fexample.com%2Fa.html")).toStdString(), QStringLiteral("URLはﾌｧｲﾙ名にできません")},
        {blocker + "/inside.html", QStringLiteral("ﾌｫﾙﾀﾞを作れませんでした")},
    };
    for (const auto &[name, cause] : names) {
        SCOPED_TRACE(name);
        Host h;
        h.file = h.saveFile = "before.txt";
        h.c.CheckBoxOpenIEAfterConversion->setChecked(true);
        h.c.MemoPageControlMainBodyTab08UtilRight->setPlainText(QStringLiteral("本文"));
        h.saveName = name;
        h.c.ToolButtonPageControlMainBodyTab08UtisaveWithName->click();
        EXPECT_EQ(h.panel(2), QStringLiteral(" 保存できませんでした（") + cause + QStringLiteral("） [ ") + fromSjis(name) + QStringLiteral(" ]"));
        EXPECT_EQ(h.file, "before.txt");
        EXPECT_EQ(h.saveFile, "before.txt");
        EXPECT_TRUE(h.launched.empty());
    }
}

TEST(CodeConvertPage, SaveWithoutAFileAsksForAName)
{
    Host h;
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(h.saveAsked, 0) << "an empty pane saves nothing";
    h.c.MemoPageControlMainBodyTab08UtilRight->setPlainText(QStringLiteral("本文"));
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(h.saveAsked, 1);
    EXPECT_TRUE(h.panel(2).isEmpty()) << "a cancelled dialog reports nothing";
}

TEST(CodeConvertPage, ClipboardRoads)
{
    Host h;
    h.c.MemoPageControlMainBodyTab08UtilLeft->setPlainText(QStringLiteral("左"));
    h.clipboard = QStringLiteral("<meta charset=\"utf-8\">\n本文");
    h.c.ToolButtonPasteFromClipboard->click();
    EXPECT_EQ(h.right(), "<meta charset=\"Shift_JIS\">\r\n\x96\x7b\x95\xb6");
    EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText(), QStringLiteral("左"));
    EXPECT_EQ(h.file, "clipborad.text");
    EXPECT_EQ(h.saveFile, "clipborad.text");
    EXPECT_EQ(h.panel(1), QStringLiteral("[ clipborad.text ]"));

    h.clipboard = QStringLiteral("貼付け");
    h.c.btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeft->click();
    EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText(), QStringLiteral("貼付け"));
    EXPECT_EQ(h.convText(), toSjis(QStringLiteral("貼付け")));
    h.c.ToolButtonPageControlMainBodyTab08UtilExit->click();
    EXPECT_EQ(h.closes, 1);
}

TEST(WebCodePage, EncodesDecodesAndKeepsBytes)
{
    Host h;
    h.clipboard = QStringLiteral("あ");
    h.c.btnWebCodeLeftPaste->click();
    EXPECT_EQ(h.panelTop, 40);
    h.c.RadioGroupWebLeftEncode->setItemIndex(wcWebHex);
    h.c.btnWebCodeLeftEncode->click();
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeConvSrc->toPlainText(), QStringLiteral("%82%a0"));

    // The right side's encode: the result on the left bottom, its escapes upper-cased on the right.
    h.clipboard = QStringLiteral("ヂ");
    h.c.btnWebCodeRightPaste->click();
    h.c.RadioGroupWebRightEncode->setItemIndex(wcWebHex);
    h.c.btnWebCodeRightEncode->click();
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeLeftResult->toPlainText(), QStringLiteral("%83%61"));
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeConvResult->toPlainText(), QStringLiteral("%83%61"));
    h.c.MemolPageControlMainBodyTab09WebCodeConvSrc->setPlainText(QStringLiteral("あ"));
    h.c.btnWebCodeRightEncode->click();
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeLeftResult->toPlainText(), QStringLiteral("%82%a0"));
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeConvResult->toPlainText(), QStringLiteral("%82%A0"));

    // EUC-JP bytes cannot be shown as they are; the memo keeps them, so decoding gives the text.
    h.c.RadioGroupWebLeftEncode->setItemIndex(wcEuc);
    h.c.btnWebCodeLeftEncode->click();
    EXPECT_EQ(h.web->bytes(WebCodePage::Memo::ConvSrc), "\xA4\xA2");
    h.c.RadioGroupWebRightDecode->setItemIndex(wcEuc);
    h.c.btnWebCodeRightDecode->click();
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeLeftResult->toPlainText(), QStringLiteral("あ"));

    // "Unicode" writes no right-side copy, and the right bottom is emptied.
    h.c.RadioGroupWebRightEncode->setItemIndex(wcUnicode);
    h.c.btnWebCodeRightEncode->click();
    EXPECT_TRUE(h.c.MemolPageControlMainBodyTab09WebCodeConvResult->toPlainText().isEmpty());

    // What the user types replaces the bytes.
    h.c.MemolPageControlMainBodyTab09WebCodeConvSrc->setPlainText(QStringLiteral("%e3%81%82"));
    h.c.RadioGroupWebRightDecode->setItemIndex(wcHexUtf8);
    h.c.btnWebCodeRightDecode->click();
    EXPECT_EQ(h.c.MemolPageControlMainBodyTab09WebCodeLeftResult->toPlainText(), QStringLiteral("あ"));

    // An empty source does nothing; the clear buttons empty their memo.
    h.c.btnWebCodeLeftTopClear->click();
    h.c.btnWebCodeLeftDecode->click();
    EXPECT_EQ(h.web->bytes(WebCodePage::Memo::ConvSrc), "%e3%81%82");
    h.c.btnWebCodeRightTopClear->click();
    EXPECT_TRUE(h.web->bytes(WebCodePage::Memo::ConvSrc).empty());
    h.c.sbWebCodeExit->click();
    EXPECT_EQ(h.closes, 1);
}

// The page's own open and saves: a text holding characters Shift_JIS lacks ("©", no-break
// spaces, accented letters, JIS X 0212 kanji), read from UTF-8, UTF-16 and EUC-JP with "自動"
// and with its item, shows them in the right pane and saves them as themselves in "UTF-8",
// "UTF-8N" and "Unicode": iconv's conversion of the file, and the file itself when read and
// saved in the same encoding. A Shift_JIS save still writes them as references.
TEST(CodeConvertPage, UnicodeSavesWriteTheCharactersOfEverySource)
{
    const std::string full = "Copyright \xC2\xA9 1999 Andr\xC3\xA9s Garc\xC3\xAD" "a\xC2\xA0\xC2\xA0 \xE4\xB8\x82\xE4\xB8\x8C \xE6\x97\xA5\xE6\x9C\xAC\r\n"
                             "caf\xC3\xA9 na\xC3\xAFve\r\n";
    struct Row {
        const char *what, *iconvName, *bom;
        int item, sameOut;
    } rows[] = {
        {"UTF-8", "UTF-8", "", cvUtf8, cvUtf8},
        {"UTF-16LE", "UTF-16LE", "\xFF\xFE", cvUtf16, cvUtf16},
        {"EUC-JP", "EUC-JP", "", cvEuc, -1},
    };
    QTemporaryDir dir;
    Host h;
    const std::string src = dir.filePath(QStringLiteral("src.txt")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out.txt")).toStdString();
    const std::string page = dir.filePath(QStringLiteral("out.html")).toStdString();
    for (const Row &r : rows) {
        // EUC-JP has no no-break space.
        const bool euc = r.item == cvEuc;
        const std::string text = euc ? ReplaceAll(full, "\xC2\xA0", " ") : full;
        const std::string bytes = r.bom + must(std::string("iconv -f UTF-8 -t ") + r.iconvName, text);
        writeBytes(src, bytes);
        for (int item : {r.item, int(cvAuto)}) {
            const std::string what = std::string(r.what) + (item == cvAuto ? " by \"自動\"" : "");
            h.c.RadioGroupUtilCharCode->setItemIndex(item);
            h.page->UtilFileOpen(src, 0);
            EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
                << what;
            for (auto [o, oracle] : {std::pair{int(cvUtf8), "UTF-8"}, std::pair{int(cvUtf8N), "UTF-8"},
                                     std::pair{int(cvUtf16), "UTF-16LE"}}) {
                h.c.RadioGroupUtilOut->setItemIndex(o);
                ASSERT_TRUE(h.page->UtilSaveFile(out)) << what;
                const std::string want = (o == cvUtf16 ? "\xFF\xFE" : "") + must(std::string("iconv -f UTF-8 -t ") + oracle, text);
                EXPECT_EQ(hex(readBytes(out)), hex(want)) << what << " saved by item " << o;
                if (o == r.sameOut) { EXPECT_EQ(readBytes(out), bytes) << what << ": not the file read"; }
            }
            // Shift_JIS lacks them: a page writes them as references, a plain text as "?" once
            // the user has been told which and said yes.
            h.c.RadioGroupUtilOut->setItemIndex(cvSjis);
            ASSERT_TRUE(h.page->UtilSaveFile(page)) << what;
            const std::string refs = "Copyright &#169; 1999 Andr&#233;s Garc&#237;a&#160;&#160; &#19970;&#19980; \x93\xfa\x96\x7b\r\n"
                                     "caf&#233; na&#239;ve\r\n";
            EXPECT_EQ(readBytes(page), euc ? ReplaceAll(refs, "&#160;", " ") : refs) << what;
            EXPECT_TRUE(h.questions.empty()) << what;
            h.answer = false;
            writeBytes(out, "old");
            EXPECT_FALSE(h.page->UtilSaveFile(out)) << what;
            EXPECT_EQ(readBytes(out), "old") << what;
            ASSERT_EQ(h.questions.size(), 1u) << what;
            const QString lacking = euc ? QStringLiteral("7 個あります（©、é、í、丂、丌 など）")
                                        : QStringLiteral("9 個あります（©、é、í、U+00A0、丂 など）");
            EXPECT_TRUE(h.questions[0].contains(QStringLiteral("「Shift_JIS」では表せない文字が ") + lacking))
                << h.questions[0].toStdString();
            h.answer = true;
            ASSERT_TRUE(h.page->UtilSaveFile(out)) << what;
            const std::string plain = "Copyright ? 1999 Andr?s Garc?a?? ?? \x93\xfa\x96\x7b\r\ncaf? na?ve\r\n";
            EXPECT_EQ(readBytes(out), euc ? ReplaceAll(plain, "a??", "a  ") : plain) << what;
            h.questions.clear();
            // EUC-JP holds the JIS X 0212 letters and kanji: an EUC-JP text saved as EUC-JP
            // is the file read, straight from the pane, never through Shift_JIS.
            if (euc) {
                h.c.RadioGroupUtilOut->setItemIndex(cvEuc);
                ASSERT_TRUE(h.page->UtilSaveFile(out)) << what;
                EXPECT_EQ(hex(readBytes(out)), hex(bytes)) << what;
                EXPECT_TRUE(h.questions.empty()) << what;
            }
        }
    }
}

// Characters of the JIS table that a UTF-8 text holds as iconv and nkf write them ("〜" is
// U+301C there, not code page 932's U+FF5E) take their own codes in every Japanese output,
// as iconv writes them; EUC-JP keeps its JIS X 0212 letters and kanji. Nothing is asked.
TEST(CodeConvertPage, JapaneseOutputsWriteEveryCharacterTheirTableHolds)
{
    QTemporaryDir dir;
    Host h;
    const std::string common = "〜 − ‖ ¢ £ ¬ — ¥ ‾ 日本\r\n";
    const std::string src = dir.filePath(QStringLiteral("src.txt")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out.txt")).toStdString();
    for (int read : {int(cvUtf8), int(cvAuto)}) {
        h.c.RadioGroupUtilCharCode->setItemIndex(read);
        writeBytes(src, common + "丂 é ©\r\n");
        h.page->UtilFileOpen(src, 0);
        h.c.RadioGroupUtilOut->setItemIndex(cvEuc);
        ASSERT_TRUE(h.page->UtilSaveFile(out));
        EXPECT_EQ(hex(readBytes(out)), hex(must("iconv -f UTF-8 -t EUC-JP-MS", common + "丂 é ©\r\n")));

        writeBytes(src, common);
        h.page->UtilFileOpen(src, 0);
        h.c.RadioGroupUtilOut->setItemIndex(cvSjis);
        ASSERT_TRUE(h.page->UtilSaveFile(out));
        const std::string sjis = must("iconv -f UTF-8 -t CP932", common);
        EXPECT_EQ(hex(readBytes(out)), hex(sjis));
        // ISO-2022-JP: the same characters, in a file its readers take.
        h.c.RadioGroupUtilOut->setItemIndex(cvJis);
        ASSERT_TRUE(h.page->UtilSaveFile(out));
        EXPECT_EQ(must("iconv -f ISO-2022-JP -t UTF-8", readBytes(out)),
                  must("iconv -f ISO-2022-JP -t UTF-8", must("iconv -f UTF-8 -t ISO-2022-JP", ReplaceAll(common, "—", "―"))));
    }
    EXPECT_TRUE(h.questions.empty());
}

// The left-to-right button keeps what the right pane holds: a UTF-8 source read for a UTF-8 or
// "Unicode" output shows its characters, and a UTF-16 source (shown whole on the left too) is
// not decoded a second time.
TEST(CodeConvertPage, LeftToRightKeepsTheCharactersOfTheSource)
{
    QTemporaryDir dir;
    Host h;
    const std::string text = "Copyright \xC2\xA9 1999 Andr\xC3\xA9s 日本\r\n";
    const QString shown = QString::fromUtf8(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const std::string src = dir.filePath(QStringLiteral("src.txt")).toStdString();
    struct Row {
        const char *what;
        std::string bytes;
        int item;
    } rows[] = {{"UTF-8", text, cvUtf8}, {"UTF-16", "\xFF\xFE" + must("iconv -f UTF-8 -t UTF-16LE", text), cvUtf16}};
    for (const Row &r : rows) {
        writeBytes(src, r.bytes);
        for (int item : {r.item, int(cvAuto)}) {
            h.c.RadioGroupUtilCharCode->setItemIndex(item);
            h.page->UtilFileOpen(src, 0);
            if (r.item == cvUtf16) { EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilLeft->toPlainText(), shown) << r.what; }
            for (int out : {int(cvUtf8), int(cvUtf16), int(cvUtf8N)}) {
                h.c.MemoPageControlMainBodyTab08UtilRight->clear();
                h.c.RadioGroupUtilOut->setItemIndex(out);
                h.c.btnUtilCodeConversion->click();
                EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), shown) << r.what << " output " << out;
            }
        }
    }
    // A clipboard text put in the left pane is the page's Shift_JIS source (a character it
    // lacks as its reference), whatever the pane shows: not read as UTF-8 again.
    h.clipboard = QStringLiteral("Andr\u00E9s 日本");
    h.c.btnUtilCodeClipboard2MemoPageControlMainBodyTab08UtilLeft->click();
    h.c.RadioGroupUtilOut->setItemIndex(cvUtf8);
    h.c.btnUtilCodeConversion->click();
    EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), QStringLiteral("Andr&#233;s 日本"));
}

// "そのまま" overwrites a file in the encoding it was read in: a UTF-8 or EUC-JP text opened
// with "自動" and saved by the toolbar's save icon is the file it was (its byte-order mark
// too), without a question. An overwrite in another encoding, or one that would lose
// characters, asks first; "no" leaves the file as it was.
TEST(CodeConvertPage, OverwriteKeepsTheEncodingTheFileWasReadIn)
{
    QTemporaryDir dir;
    Host h;
    const std::string utf8 = "Caf\xC3\xA9 ✓ 😀 日本語 髙島屋 ①\r\n";
    const std::string file = dir.filePath(QStringLiteral("note.txt")).toStdString();
    const std::string rows[] = {utf8, "\xEF\xBB\xBF" + utf8, must("iconv -f UTF-8 -t EUC-JP-MS", "Andrés 丂 日本語 髙島屋 ①\r\n"),
                                must("iconv -f UTF-8 -t ISO-2022-JP", "日本語\r\n"), must("iconv -f UTF-8 -t CP932", "日本語 髙 ①\r\n")};
    h.c.RadioGroupUtilCharCode->setItemIndex(cvAuto);
    for (const std::string &bytes : rows) {
        SCOPED_TRACE(hex(bytes.substr(0, 12)));
        writeBytes(file, bytes);
        h.openName = file;
        h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
        h.c.RadioGroupUtilOut->setItemIndex(cvAuto);
        h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
        EXPECT_EQ(hex(readBytes(file)), hex(bytes));
        EXPECT_TRUE(h.questions.empty());
        EXPECT_TRUE(h.panel(2).startsWith(QStringLiteral(" Saved!! "))) << h.panel(2).toStdString();
    }
    // The UTF-8 text overwritten as Shift_JIS: the change and the lost characters are asked
    // about; "no" writes nothing.
    writeBytes(file, utf8);
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    h.c.RadioGroupUtilOut->setItemIndex(cvSjis);
    h.answer = false;
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_TRUE(h.questions[0].contains(QStringLiteral("「UTF-8」で読み込みました。「Shift_JIS」で上書きすると文字ｺｰﾄﾞが変わります")))
        << h.questions[0].toStdString();
    EXPECT_TRUE(h.questions[0].contains(QStringLiteral("表せない文字が 3 個あります（é、✓、😀）"))) << h.questions[0].toStdString();
    EXPECT_EQ(readBytes(file), utf8);
    EXPECT_TRUE(h.panel(2).startsWith(QStringLiteral(" 保存しませんでした"))) << h.panel(2).toStdString();

    // A page whose XML declaration of UTF-8 its Shift_JIS bytes contradict is read by them and
    // overwritten as the Shift_JIS it is, the declaration made true; nothing becomes "&#65533;".
    const std::string body = must("iconv -f UTF-8 -t CP932", "<meta charset=Shift_JIS>\r\n<p>日本語 ① 髙</p>\r\n");
    writeBytes(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + body);
    h.answer = true;
    h.questions.clear();
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    h.c.RadioGroupUtilOut->setItemIndex(cvAuto);
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(readBytes(file), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n" + body);
    EXPECT_TRUE(h.questions.empty());

    // An EUC-JP file with a byte its encoding cannot read: the read replaced it, so an
    // overwrite, in the same encoding too, asks first. A Shift_JIS read keeps such a byte and
    // writes it back as it was.
    const std::string damaged = must("iconv -f UTF-8 -t EUC-JP", "日本語\r\n") + "\x80x\r\n";
    writeBytes(file, damaged);
    h.c.RadioGroupUtilCharCode->setItemIndex(cvEuc);
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    h.answer = false;
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_TRUE(h.questions[0].contains(QStringLiteral("読み込めないﾊﾞｲﾄ"))) << h.questions[0].toStdString();
    EXPECT_EQ(readBytes(file), damaged);
    const std::string sjisDamaged = must("iconv -f UTF-8 -t CP932", "日本語\r\n") + "\x80x\r\n";
    writeBytes(file, sjisDamaged);
    h.c.RadioGroupUtilCharCode->setItemIndex(cvSjis);
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(h.questions.size(), 1u);
    EXPECT_EQ(readBytes(file), sjisDamaged);
}

// A UTF-16 text without a byte-order mark, in either order, read by "自動" or "Unicode": the
// right pane shows its characters, and "上書き保存" by "そのまま" writes the same bytes back (its
// line ends are found in its characters, never in its bytes). A text of Japanese alone is
// known by its line ends.
TEST(CodeConvertPage, UnmarkedUtf16IsReadInItsOrderAndOverwrittenAsItWas)
{
    QTemporaryDir dir;
    Host h;
    const std::string file = dir.filePath(QStringLiteral("u16.txt")).toStdString();
    h.openName = file;
    const std::string texts[] = {"Line 1: 日本語の域 ｶﾅ ①\r\n2行目 abc\r\n", "日本語の文章です。\r\n地域の二行目\r\n"};
    for (const std::string &text : texts)
        for (const char *order : {"UTF-16LE", "UTF-16BE"})
            for (int item : {int(cvAuto), int(cvUtf16)}) {
                SCOPED_TRACE(std::string(order) + (item == cvAuto ? " by 自動: " : " by Unicode: ") + text);
                const std::string bytes = must(std::string("iconv -f UTF-8 -t ") + order, text);
                writeBytes(file, bytes);
                h.questions.clear();
                h.c.RadioGroupUtilCharCode->setItemIndex(item);
                h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
                EXPECT_EQ(hex(h.right()), hex(must("iconv -f UTF-8 -t CP932", text)));
                h.c.RadioGroupUtilOut->setItemIndex(cvAuto);
                h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
                EXPECT_EQ(hex(readBytes(file)), hex(bytes));
                EXPECT_TRUE(h.questions.empty());
            }
}

// JIS X 0212 "～" (8F A2 B7) is the one EUC-JP code that reads as a character code page 932
// holds under another code (81 60, JIS X 0208's "〜" A1 C1), which EUC-JP then writes: every road
// that would write it so asks first, "名前を付けて保存" as well as "上書き保存", by "そのまま" as
// by "EUC-JP"; "no" writes nothing.
TEST(CodeConvertPage, TheJisX0212TildeIsNotWrittenAsAnotherUnasked)
{
    QTemporaryDir dir;
    Host h;
    const std::string dict = must("iconv -f UTF-8 -t EUC-JP", "10～20 /ten to twenty/\r\n");
    ASSERT_NE(dict.find("\x8F\xA2\xB7"), std::string::npos);
    const std::string file = dir.filePath(QStringLiteral("dict.txt")).toStdString();
    const std::string copy = dir.filePath(QStringLiteral("copy.txt")).toStdString();
    writeBytes(file, dict);
    h.openName = file;
    h.saveName = copy;
    for (int out : {int(cvAuto), int(cvEuc)}) {
        SCOPED_TRACE(out);
        std::remove(copy.c_str());
        h.c.RadioGroupUtilCharCode->setItemIndex(cvAuto);
        h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
        h.c.RadioGroupUtilOut->setItemIndex(out);
        h.questions.clear();
        h.answer = false;
        h.c.ToolButtonPageControlMainBodyTab08UtisaveWithName->click();
        ASSERT_EQ(h.questions.size(), 1u);
        EXPECT_TRUE(h.questions[0].contains(QStringLiteral("「EUC-JP」では別の文字として保存される文字が 1 個あります（～）")))
            << h.questions[0].toStdString();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
        h.answer = true;
        h.c.ToolButtonPageControlMainBodyTab08UtisaveWithName->click();
        EXPECT_EQ(readBytes(copy), must("iconv -f UTF-8 -t EUC-JP", "10〜20 /ten to twenty/\r\n"));
    }
}

namespace {

// One character (UTF-8) through iconv to an encoding; nullopt when the encoding lacks it.
std::optional<std::string> iconvChar(const char *to, const std::string &c)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string in = c;
    char buf[32];
    char *ip = in.data(), *op = buf;
    size_t il = in.size(), ol = sizeof buf;
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != size_t(-1) && il == 0 && iconv(cd, nullptr, nullptr, &op, &ol) != size_t(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return std::string(buf, size_t(op - buf));
}

// Each character of a UTF-8 text: ASCII as it is, any other through Each.
std::string eachChar(const std::string &utf8, const std::function<std::string(const std::string &)> &Each)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        out += n == 1 ? utf8.substr(i, 1) : Each(utf8.substr(i, n));
        i += n;
    }
    return out;
}

QString shown(const std::string &utf8)
{
    return QString::fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

// The page against iconv, one row per file encoding (a file of what that encoding holds, read by
// its item and by "自動"), every button and output item:
// - the read shows iconv's reading of the file (EUC-JP and ISO-2022-JP by their own JIS table);
// - "上書き保存" with "そのまま" of the unedited file writes it back byte for byte, unasked;
// - "名前を付けて保存" by each output item writes iconv's conversion of what the pane shows,
//   each character the output lacks "?" (a plain text, after the question);
// - the left-to-right button by "そのまま" and by the file's own item shows the read again, and
//   a UTF-16 text (characters already) keeps by any item what that output holds, "?" for the
//   rest after the question. An item naming another encoding than the file's reads the bytes
//   as that encoding: garbage by either, not compared.
// Where the page differs from iconv on purpose:
// - JIS X 0212 "¦" (8F A2 C3) reads as code page 932's "￤" (U+FFE4), the one form Shift_JIS
//   holds it in, where iconv's EUC-JP reads U+00A6 (eucJpRead reads it so).
// - EUC-JP writes "～" (U+FF5E) and the other code page 932 forms ("－∥￠￡￢", NEC row 13, IBM
//   extensions) as EUC-JP-MS writes them (the JIS X 0208 code, "〜" for "～"), where iconv's
//   EUC-JP writes JIS X 0212's 8F A2 B7 for "～" and refuses the rest.
// - ISO(JIS) writes half-width katakana full-width and the code page 932 forms as their JIS X
//   0208 characters, which iconv's ISO-2022-JP refuses.
// - "Unicode" writes FF FE and little-endian units; "そのまま" keeps a UTF-16 file's byte order
//   and its mark or lack of one, and a UTF-8 file's byte-order mark.
TEST(CodeConvertPage, EveryButtonAndOutputItemAgreesWithIconv)
{
    struct Source {
        const char *what;
        int item;
        std::string text; // UTF-8, what the file holds
        std::string bytes;
        std::string read; // iconv's reading, UTF-8
    };
    auto make = [](const char *what, int item, std::string text, const char *iconvName, const char *bom = "") {
        Source s{what, item, text, bom + must(std::string("iconv -f UTF-8 -t ") + iconvName, text), {}};
        s.read = item == cvEuc                       ? eucJpRead(s.bytes)
                 : item == cvUtf16 || item == cvUtf8 ? text
                                                     : must(std::string("iconv -t UTF-8 -f ") + iconvName, s.bytes);
        return s;
    };
    const std::string utf8Text = "日本語 ｱｲ 〜 ～ ¥ é ©\u00A0丂 ① 😀 a\\b~\r\n";
    const std::vector<Source> sources = {
        make("Shift_JIS", cvSjis, "日本語 ｱｲ ～－∥￠￡￢ ① 髙 a\\b~\r\n", "CP932"),
        make("EUC-JP", cvEuc, "日本語 ｱ 〜−‖¢£¬ 丂 é ¦ ～ a\\b~\r\n", "EUC-JP"),
        make("EUC-JP, code page 932's extensions", cvEuc, "日本語 ① № 髙 纊 ￤\r\n", "EUC-JP-MS"),
        make("ISO-2022-JP", cvJis, "日本語 〜−‖¢£¬ ¥‾ a\\b~\r\n", "ISO-2022-JP"),
        make("UTF-8", cvUtf8, utf8Text, "UTF-8"),
        make("UTF-8 with a byte-order mark", cvUtf8, utf8Text, "UTF-8", "\xEF\xBB\xBF"),
        make("UTF-16LE", cvUtf16, utf8Text, "UTF-16LE", "\xFF\xFE"),
        make("UTF-16BE", cvUtf16, utf8Text, "UTF-16BE", "\xFE\xFF"),
        make("UTF-16LE without a byte-order mark", cvUtf16, utf8Text, "UTF-16LE"),
    };
    // What each output item writes for the text the pane shows (UTF-8, CR LF).
    const std::set<std::string> cp932Forms = {"～", "－", "∥", "￠", "￡", "￢", "①", "№", "髙", "纊", "￤"};
    auto saved = [&](int out, const std::string &pane) -> std::string {
        switch (out) {
        case cvSjis:
            return eachChar(pane, [](const std::string &c) { return iconvChar("CP932", c).value_or("?"); });
        case cvEuc:
            return eachChar(pane, [&](const std::string &c) {
                return iconvChar(cp932Forms.count(c) ? "EUC-JP-MS" : "EUC-JP", c).value_or("?");
            });
        case cvUtf16: return "\xFF\xFE" + must("iconv -f UTF-8 -t UTF-16LE", pane);
        default: return pane;
        }
    };
    // ISO-2022-JP: what iconv reads back of the file "ISO(JIS)" wrote.
    const std::map<std::string, std::string> jisForms = {{"～", "〜"}, {"－", "−"}, {"∥", "‖"}, {"￠", "¢"},
                                                         {"￡", "£"},  {"￢", "¬"}, {"ｱ", "ア"}, {"ｲ", "イ"}};
    auto jisRead = [&](const std::string &pane) {
        return eachChar(pane, [&](const std::string &c) -> std::string {
            if (iconvChar("ISO-2022-JP", c)) return c;
            const auto f = jisForms.find(c);
            return f != jisForms.end() ? f->second : "?";
        });
    };

    QTemporaryDir dir;
    Host h;
    const std::string file = dir.filePath(QStringLiteral("src.txt")).toStdString();
    const std::string out = dir.filePath(QStringLiteral("out.txt")).toStdString();
    h.saveName = out;
    h.openName = file;
    for (const Source &src : sources) {
        for (int readItem : {src.item, int(cvAuto)}) {
            const std::string what = std::string(src.what) + (readItem == cvAuto ? " by \"自動\"" : "");
            SCOPED_TRACE(what);
            writeBytes(file, src.bytes);
            h.c.RadioGroupUtilCharCode->setItemIndex(readItem);
            h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
            EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), shown(src.read)) << "the read";

            h.c.RadioGroupUtilOut->setItemIndex(cvAuto);
            h.questions.clear();
            for (int again = 0; again < 2; ++again) {
                h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
                EXPECT_EQ(hex(readBytes(file)), hex(src.bytes)) << "overwritten by \"そのまま\", time " << again + 1;
            }
            EXPECT_TRUE(h.questions.empty()) << h.questions.front().toStdString();

            for (int item = cvAuto; item <= cvJis; ++item) {
                const int o = item == cvAuto ? src.item : item;
                h.c.RadioGroupUtilCharCode->setItemIndex(readItem);
                h.page->UtilFileOpen(file, 0);
                h.c.RadioGroupUtilOut->setItemIndex(item);
                h.c.ToolButtonPageControlMainBodyTab08UtisaveWithName->click();
                const std::string got = readBytes(out);
                if (o == cvJis) {
                    EXPECT_EQ(must("iconv -f ISO-2022-JP -t UTF-8", got), jisRead(src.read)) << "saved by item " << item;
                } else if (item == cvAuto && (src.item == cvUtf16 || src.bytes[0] == '\xEF')) {
                    EXPECT_EQ(hex(got), hex(src.bytes)) << "\"そのまま\" keeps the byte-order mark and order";
                } else {
                    EXPECT_EQ(hex(got), hex(saved(o, src.read))) << "saved by item " << item;
                }

                // The left-to-right button, by the items that read the file's bytes as they
                // are, and by any item for a text that is characters already.
                const bool decoded = src.item == cvUtf16;
                const bool sameCode = o == src.item || (src.item == cvUtf8 && o == cvUtf8N);
                if (!decoded && !sameCode) continue;
                h.page->UtilFileOpen(file, 0);
                h.c.btnUtilCodeConversion->click();
                std::string want = src.read;
                if (decoded && !IsUnicodeOutput(o))
                    want = eachChar(src.read, [&](const std::string &c) -> std::string {
                        const char *names[] = {"", "CP932", "EUC-JP-MS", "", "", "", "ISO-2022-JP"};
                        if (iconvChar(names[o], c) || (o == cvEuc && iconvChar("EUC-JP", c)) ||
                            (o == cvJis && jisForms.count(c)))
                            return c;
                        return "?";
                    });
                EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), shown(want)) << "left to right by item " << item;
            }
        }
    }
}

// For a character its output item lacks, the left-to-right button follows the saves: a plain
// text asks first, naming how many, and "no" leaves the pane as it was; a page gets numeric
// references. An overwrite of an edited text that would write a character in another form
// (EUC-JP's own "～" as the code of "〜") asks too.
TEST(CodeConvertPage, LeftToRightAndOverwriteAskBeforeACharacterIsLost)
{
    QTemporaryDir dir;
    Host h;
    const std::string manual = "第\u00A08\u00A0章 I18N と L10N\r\n"
                               "\u00A0\u00A0\u00A0\u00A0LANG=ja_JP.UTF-8\u00A0\u00A0で試す\r\n";
    const std::string noRefs = ReplaceAll(manual, "\u00A0", "?"), refs = ReplaceAll(manual, "\u00A0", "&#160;");
    for (const char *name : {"manual.txt", "manual.html"}) {
        SCOPED_TRACE(name);
        const bool page = std::string(name) == "manual.html";
        const std::string file = dir.filePath(QString::fromLatin1(name)).toStdString();
        writeBytes(file, "\xFF\xFE" + must("iconv -f UTF-8 -t UTF-16LE", manual));
        h.c.RadioGroupUtilCharCode->setItemIndex(cvUtf16);
        h.page->UtilFileOpen(file, 0);
        h.c.RadioGroupUtilOut->setItemIndex(cvSjis);
        h.questions.clear();
        h.answer = false;
        h.c.btnUtilCodeConversion->click();
        if (page) {
            EXPECT_TRUE(h.questions.empty());
            EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), shown(refs));
            continue;
        }
        ASSERT_EQ(h.questions.size(), 1u);
        EXPECT_TRUE(h.questions[0].contains(QStringLiteral("「Shift_JIS」では表せない文字が 8 個あります（U+00A0 など）")))
            << h.questions[0].toStdString();
        EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), shown(manual)) << "\"no\" changes nothing";
        h.answer = true;
        h.c.btnUtilCodeConversion->click();
        EXPECT_EQ(h.c.MemoPageControlMainBodyTab08UtilRight->toPlainText(), shown(noRefs));
    }

    const std::string dict = must("iconv -f UTF-8 -t EUC-JP", "10～20 /ten to twenty/\r\n");
    const std::string file = dir.filePath(QStringLiteral("dict.txt")).toStdString();
    writeBytes(file, dict);
    h.c.RadioGroupUtilCharCode->setItemIndex(cvEuc);
    h.openName = file;
    h.c.ToolButtonPageControlMainBodyTab08UtilOpen->click();
    h.c.MemoPageControlMainBodyTab08UtilRight->setCursorPosition(0);
    h.c.MemoPageControlMainBodyTab08UtilRight->insertText(QStringLiteral("約"));
    h.c.RadioGroupUtilOut->setItemIndex(cvAuto);
    h.questions.clear();
    h.answer = false;
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_TRUE(h.questions[0].contains(QStringLiteral("「EUC-JP」では別の文字として保存される文字が 1 個あります（～）")))
        << h.questions[0].toStdString();
    EXPECT_EQ(readBytes(file), dict);
    h.answer = true;
    h.c.ToolButtonPageControlMainBodyTab08UtiSave->click();
    EXPECT_EQ(readBytes(file), must("iconv -f UTF-8 -t EUC-JP", "約10〜20 /ten to twenty/\r\n"));
}
