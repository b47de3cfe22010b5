// The saves of the WebGUI page refuse a page the editor did not load whole and write what the
// user changed, in a real (offscreen) window.
#include "WebGuiSavesForm.h"
#include "encoding/JCode.h"
#include "support/WebGuiPageControls.h"

using namespace savestest;

// A page the editor could not load in time is never written: every save says so in Japanese,
// naming the file, and neither the file nor its backup changes.
TEST(WebGuiSaves, APageNotLoadedWholeIsNeverSaved)
{
    Form f;
    std::string page = "<html><head><title>big</title></head><body>\n";
    while (page.size() < 1024 * 1024) page += "<p>line of the page that takes the engine a while</p>\n";
    page += "</body></html>\n";
    const std::string file = f.path("site/big.html");
    writeFile(file, page);
    writeFile(f.path("site/YY_big.html"), "the user's own backup");
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_TRUE(waitUntil([&] { return ed->DocumentReady(); }, 30000));
    ed->setTimeout(0.001);  // the bound passes long before the engine has the page
    f.open(file);
    ed->setTimeout(30);
    ASSERT_EQ(f.st().GActiveEditor, ed);
    EXPECT_EQ(ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Failed);
    ASSERT_EQ(f.messages.size(), 1);
    EXPECT_TRUE(f.messages[0].contains(QStringLiteral("読み込めませんでした"))) << f.messages[0].toStdString();
    // The indentation result comes from the hidden editor, which did load the page.
    ASSERT_TRUE(waitUntil([&] { return f.st().GIndentSourceReady; }, 60000));
    f.page().btnGUITDCheckClick();
    ASSERT_GT(f.gui().ListBoxGUISaveFinal->count(), 0);

    const std::vector<std::pair<const char *, std::function<void()>>> saves = {
        {"上書き保存", [&] { f.gui().ToolButtonSave->click(); }},
        {"名前を付けて保存", [&] { f.gui().ToolButtonSaveWithName->click(); }},
        {"整形結果を保存", [&] { f.page().sbGUITDCheckSaveClick(); }},
        {"単純ｲﾝﾃﾞﾝﾄ整形して保存", [&] { f.page().btnGUISaveLocalHTMLSrcWihtIndentClick(); }},
        {"HTMLｿｰｽ そのまま保存", [&] { f.search().btnSaveHTMLSrClick(); }},
        {"HTMLｿｰｽ 名前付き保存", [&] { f.search().btnSaveHTMLSrWithNameClick(); }},
    };
    for (const auto &[name, save] : saves) {
        SCOPED_TRACE(name);
        f.messages.clear();
        f.saveAs = f.path("site/other.html");
        f.gui().RichEditPageControlGUIRightEntireSrc->setText("<html><body>stub</body></html>");
        f.gui().MemoHTMLSrc->setText("<html><body>stub</body></html>");
        save();
        // What the window was in when no refusal came (seen once on a loaded machine).
        ASSERT_EQ(f.messages.size(), 1) << "pane " << f.gui().RichEditPageControlGUIRightEntireSrc->text().size()
                                         << " bytes, editor busy " << ed->IsBusy() << ", load whole "
                                         << ed->LoadedWhole() << ", file changed " << (readFile(file) != page)
                                         << ", edit in file " << (readFile(file).find("edited") != std::string::npos)
                                         << ", status \"" << f.gui().StatusBar->panelText(2).toStdString() << "\"";
        EXPECT_TRUE(f.messages[0].contains(QStringLiteral("保存しません"))) << f.messages[0].toStdString();
        EXPECT_TRUE(f.messages[0].contains(fromSjis(file))) << f.messages[0].toStdString();
        EXPECT_EQ(readFile(file), page);
        EXPECT_EQ(readFile(f.path("site/YY_big.html")), "the user's own backup");
        EXPECT_FALSE(QFileInfo::exists(fromSjis(f.saveAs)));
        EXPECT_NE(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));
    }
}

// What the user changed is what is written: a replacement in the whole-source pane, the
// generated result taken as the source, a character typed in the editor. The first backup of
// the session stays the user's file, and a saved tab is not a changed one.
TEST(WebGuiSaves, WhatTheUserChangedIsWritten)
{
    Form f;
    const std::string original =
        "<html><head><title>p</title></head><body>\n<p id=\"t\">text</p>\n<p><img src=\"c:/pics/a.png\"></p>\n</body></html>\n";
    const std::string file = f.path("site/page.html");
    writeFile(file, original);
    f.open(file);
    ASSERT_TRUE(f.st().GActiveEditor->LoadedWhole());

    // "一括置換・削除" in the whole-source pane, then each save of the page.
    f.gui().EditGUISearchWord->setText(QStringLiteral("c:/pics/"));
    f.gui().EditGUIReplaceWord->setText(QStringLiteral("img/"));
    f.page().btnEditRemoveFolderRemoveAllClick();
    f.gui().ToolButtonSave->click();
    EXPECT_NE(readFile(file).find("src=\"img/a.png\""), std::string::npos) << readFile(file);
    EXPECT_EQ(readFile(file).find("c:/pics"), std::string::npos);
    EXPECT_EQ(readFile(f.path("site/YY_page.html")), original);
    f.saveAs = f.path("site/copy.html");
    f.gui().ToolButtonSaveWithName->click();
    EXPECT_NE(readFile(f.saveAs).find("src=\"img/a.png\""), std::string::npos) << readFile(f.saveAs);

    // "生成結果をｿｰｽとする": the result in the pane is what the next save writes; a second
    // overwrite keeps the backup of the user's own file.
    f.page().GUIFileOpenCommon(file);
    f.gui().RichEditPageControlGUIRightEntireSrcAfter->setText("<html><head><title>p</title></head><body><p>generated</p></body></html>");
    f.page().btnMakeGUIBuld2HTMLSrcClick();
    f.gui().ToolButtonSave->click();
    EXPECT_NE(readFile(file).find("<p>generated</p>"), std::string::npos) << readFile(file);
    EXPECT_EQ(readFile(f.path("site/YY_page.html")), original);

    // A character outside the BMP typed into the editor is written as its own reference.
    writeFile(file, original);
    f.page().GUIFileOpenCommon(file);
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_TRUE(ed->LoadedWhole());
    const auto js = [&](const QString &s) { return ed->evalDoc(s).toString(); };
    js(QStringLiteral("var n=document.getElementById('t'),r=document.createRange();r.selectNodeContents(n);r.collapse(false);"
                      "var s=getSelection();s.removeAllRanges();s.addRange(r);return '';"));
    ed->setFocus();
    QWidget *t = ed->focusTarget();
    ASSERT_TRUE(waitUntil([&] { return t->hasFocus() || (t->setFocus(), false); }, 30000));
    js(QStringLiteral("if(!window.__k){window.__k={n:0};document.addEventListener('keydown',function(){window.__k.n++;},true);}return '';"));
    const int before = js(QStringLiteral("return String(window.__k.n);")).toInt();
    ASSERT_TRUE(waitUntil([&] { return js(QStringLiteral("return String(window.__k.n);")).toInt() > before ||
                                       (QTest::keyClick(t, Qt::Key_Shift), false); }, 30000));
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    // As the window system gives it: the character is the key code too.
    QKeyEvent press(QEvent::KeyPress, 0x1F600, Qt::NoModifier, smile), release(QEvent::KeyRelease, 0x1F600, Qt::NoModifier, smile);
    QCoreApplication::sendEvent(t, &press);
    QCoreApplication::sendEvent(t, &release);
    ASSERT_TRUE(waitUntil([&] { return js(QStringLiteral("return document.getElementById('t').textContent;")).contains(smile); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return ed->IsDirty(); }, 30000));
    f.gui().ToolButtonSave->click();
    EXPECT_NE(readFile(file).find("text&#128512;</p>"), std::string::npos) << readFile(file);
    EXPECT_EQ(readFile(file).find("&#62976;"), std::string::npos);
    // Saved: leaving the tab asks nothing.
    EXPECT_FALSE(ed->IsDirty());
    int asked = 0;
    f.page().dialogs.ask = [&](QWidget *, const QString &, bool) {
        ++asked;
        return int(QMessageBox::No);
    };
    f.open(f.path("site/copy.html"));
    EXPECT_EQ(asked, 0);
}

// Answering "No" to the question before a URL open leaves the changed tab and every pane.
TEST(WebGuiSaves, NoToTheCloseQuestionKeepsThePanes)
{
    Form f;
    const std::string file = f.path("site/page.html");
    writeFile(file, "<html><head><title>p</title></head><body><p>kept</p></body></html>");
    f.open(file);
    f.st().GActiveEditor->SetDirty(true);
    f.page().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::No); };
    const std::string pane = f.gui().RichEditPageControlGUIRightEntireSrc->text();
    ASSERT_NE(pane.find("kept"), std::string::npos);
    f.gui().ComboBoxGUIEditorURL->setEditText(QStringLiteral("http://127.0.0.1:1/x.html"));
    f.page().btnGUIEditorURLNavigateClick();
    EXPECT_EQ(f.gui().RichEditPageControlGUIRightEntireSrc->text(), pane);
    EXPECT_EQ(f.st().GGUIFile, file);
}

// A page that loaded whole but whose editor does not answer a read in time (a large page under
// load) is not written either: the overwrite, the save-as and the marked save of head and body
// refuse in Japanese instead of writing the page as opened or its head alone.
TEST(WebGuiSaves, AReadThatDoesNotAnswerIsNeverSaved)
{
    Form f;
    std::string page = "<html><head><title>p</title></head><body>\n";
    for (int i = 0; page.size() < 300 * 1024; ++i) page += "<p id=\"p" + std::to_string(i) + "\">a paragraph of the page</p>\n";
    page += "</body></html>\n";
    const std::string file = f.path("site/page.html");
    writeFile(file, page);
    f.open(file);
    TProfDHTMLEdit2 *ed = f.st().GActiveEditor;
    ASSERT_TRUE(ed->LoadedWhole());
    // The user's edit exists only in the editor: falling back on the opened text would drop it.
    ed->evalDoc(QStringLiteral("document.getElementById('p0').textContent='edited';return '';"));

    ed->setTimeout(0.001);  // no read of the whole document answers within this bound
    const std::vector<std::pair<const char *, std::function<void()>>> saves = {
        {"上書き保存", [&] { f.gui().ToolButtonSave->click(); }},
        {"名前を付けて保存", [&] { f.gui().ToolButtonSaveWithName->click(); }},
        {"単純ｲﾝﾃﾞﾝﾄ整形して保存", [&] { f.page().btnGUISaveLocalHTMLSrcWihtIndentClick(); }},
    };
    for (const auto &[name, save] : saves) {
        SCOPED_TRACE(name);
        f.messages.clear();
        f.saveAs = f.path("site/other.html");
        save();
        // Should it fail again (seen under heavy load): was the pane taken as the user's text?
        ASSERT_EQ(f.messages.size(), 1) << "pane " << f.gui().RichEditPageControlGUIRightEntireSrc->text().size()
                                        << " bytes, the file " << (readFile(file) == page ? "unchanged" : "written")
                                        << ", status \"" << f.gui().StatusBar->panelText(2).toStdString() << "\"";
        EXPECT_TRUE(f.messages[0].contains(QStringLiteral("読み出せませんでした"))) << f.messages[0].toStdString();
        EXPECT_TRUE(f.messages[0].contains(fromSjis(file))) << f.messages[0].toStdString();
        EXPECT_EQ(readFile(file), page);
        EXPECT_FALSE(QFileInfo::exists(fromSjis(f.saveAs)));
        EXPECT_FALSE(QFileInfo::exists(fromSjis(f.path("site/YY_page.html"))));
        EXPECT_NE(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));
    }

    // Once the editor answers, the same overwrite writes the edit.
    ed->setTimeout(30);
    f.messages.clear();
    f.gui().ToolButtonSave->click();
    EXPECT_TRUE(f.messages.empty());
    EXPECT_NE(readFile(file).find("edited"), std::string::npos);
    EXPECT_NE(readFile(file).find("id=\"p100\""), std::string::npos);
}

// A read-only page is written over only when the user says so, as a desktop editor asks; "No"
// changes nothing. The status bar then names the encoding the file has: Shift_JIS, whatever the
// page was read in. A plain HTML page keeps its empty elements open ("<br>", not "<br />").
TEST(WebGuiSaves, ReadOnlyFileIsAskedForAndTheStatusNamesShiftJis)
{
    Form f;
    const std::string original = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>読み取り専用</title></head>"
                                 "<body>\n<p>一行<br>二行</p>\n<hr>\n</body></html>\n";
    const std::string file = f.path("ro/page.html");
    writeFile(file, original);
    f.open(file);
    ASSERT_TRUE(f.st().GActiveEditor->LoadedWhole());
    QFile::setPermissions(fromSjis(file), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QStringList asked;
    int answer = QMessageBox::No;
    f.page().dialogs.ask = [&](QWidget *, const QString &text, bool) {
        asked << text;
        return answer;
    };
    f.gui().ToolButtonSave->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("「page.html」は読み取り専用です。上書きしますか？"));
    EXPECT_EQ(readFile(file), original);
    EXPECT_FALSE(QFileInfo::exists(fromSjis(f.path("ro/YY_page.html"))));
    EXPECT_NE(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));

    answer = QMessageBox::Yes;
    f.gui().ToolButtonSave->click();
    EXPECT_EQ(asked.size(), 2);
    const std::string saved = readFile(file);
    EXPECT_NE(saved.find("charset=\"Shift_JIS\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<br>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<hr>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("/>"), std::string::npos) << saved;
    EXPECT_EQ(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));
    EXPECT_EQ(f.gui().StatusBar->panelText(0), QStringLiteral("[ Shift_JIS ]"));
    // The file stays read-only, as the user had it.
    EXPECT_FALSE(QFileInfo(fromSjis(file)).permissions() & QFileDevice::WriteOwner);

    // The search page's "そのまま保存" asks the same.
    QStringList searchAsked;
    f.search().dialogs.askYesNo = [&](QWidget *, const QString &t) {
        searchAsked << t;
        return false;
    };
    f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab02HTMLSrc);
    f.search().btnSaveHTMLSrClick();
    EXPECT_EQ(searchAsked.size(), 1);
    EXPECT_EQ(readFile(file), saved);
    QFile::setPermissions(fromSjis(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// File names with characters Shift_JIS cannot hold (Hangul, "é", the wave dash that code page
// 932 reads back as a full-width tilde) are opened and saved under the user's own name: only
// the text inside the file is Shift_JIS.
TEST(WebGuiSaves, FileNamesOutsideShiftJisStayTheUsersOwn)
{
    Form f;
    const QString dir = f.files.filePath(QStringLiteral("名前"));
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QString &name : {QStringLiteral("한글_café.html"), QStringLiteral("資料〜2024.html")}) {
        SCOPED_TRACE(name.toStdString());
        const QString full = dir + QLatin1Char('/') + name;
        QFile out(full);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<html><head><meta charset=\"utf-8\"><title>\xE5\x90\x8D</title></head><body><p>\xE6\x9C\xAC</p></body></html>\n");
        out.close();
        f.messages.clear();
        guiOf(*f.form).BtnEditDownloadLocalFile->setText(full);
        f.page().btnOpenFileDirectClick();
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
        ASSERT_TRUE(f.st().GActiveEditor && f.st().GActiveEditor->LoadedWhole());
        EXPECT_EQ(pathFromSjis(f.st().GGUIFile), full);
        EXPECT_EQ(guiOf(*f.form).BtnEditDownloadLocalFile->text(), full);
        f.gui().ToolButtonSave->click();
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
        QFile in(full);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_TRUE(in.readAll().contains("charset=\"Shift_JIS\""));
        EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/YY_") + name));
    }
    const QString chosen = dir + QStringLiteral("/保存_café〜.html");
    f.saveAs = pathToSjis(chosen);
    f.gui().ToolButtonSaveWithName->click();
    EXPECT_TRUE(QFileInfo::exists(chosen)) << QDir(dir).entryList().join(u'|').toStdString();
    EXPECT_EQ(QDir(dir).entryList(QDir::Files).filter(QStringLiteral("保存")).size(), 1);
    EXPECT_EQ(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));
    EXPECT_TRUE(f.gui().StatusBar->panelText(3).contains(QStringLiteral("保存_café〜.html")));
}

// A page whose bytes do not all read in its encoding (a Latin-1 "é" inside UTF-8, the bytes FF FD
// inside Shift_JIS) is written over only after a question that says how many bytes would be
// lost; "No" leaves the file as it was on every road that would write over it. "Yes" writes it,
// the backup holding the file as it was, also when this program wrote the same name earlier in
// the session.
TEST(WebGuiSaves, APageNotReadWholeIsWrittenOverOnlyAfterAQuestion)
{
    Form f;
    const struct {
        const char *what;
        std::string bytes;
        QString says;
    } rows[] = {
        {"a Latin-1 \"é\" inside UTF-8",
         "<html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>caf\xE9</p><p>\xE6\x97\xA5\xE6\x9C\xAC</p></body></html>\n",
         QStringLiteral("UTF-8 として読めないﾊﾞｲﾄが 1 個")},
        {"the same in XHTML",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head>"
         "<body><p>caf\xE9<br />\xE6\x97\xA5\xE6\x9C\xAC</p></body></html>\n",
         QStringLiteral("UTF-8 として読めないﾊﾞｲﾄが 1 個")},
        {"the bytes FF FD inside Shift_JIS",
         "<html><head><title>t</title></head><body><p>" + Utf8ToAnsi("日本語") + "\xFF\xFD</p></body></html>\n",
         QStringLiteral("Shift_JIS として読めないﾊﾞｲﾄが 2 個")},
        {"the bytes FF FD inside a page that declares Shift_JIS",
         "<html><head><meta charset=\"Shift_JIS\"><title>t</title></head><body><p>" + Utf8ToAnsi("日本語") +
             "\xFF\xFD</p></body></html>\n",
         QStringLiteral("Shift_JIS として読めないﾊﾞｲﾄが 2 個")},
        {"well-formed Shift_JIS codes that stand for no character (85 40, FC CB)",
         "<html><head><title>t</title></head><body><p>" + Utf8ToAnsi("日本語") + "\x85\x40 \xFC\xCB</p></body></html>\n",
         QStringLiteral("Shift_JIS として読めないﾊﾞｲﾄが 4 個")},
    };
    const std::string file = f.path("site/page.html"), backup = f.path("site/YY_page.html");
    QStringList asked, replaceAsked;
    int answer = QMessageBox::No;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        // This name was written by the program earlier in the session: its backup was taken then.
        writeFile(file, "<html><head><title>t</title></head><body><p>first</p></body></html>\n");
        f.open(file);
        f.gui().ToolButtonSave->click();
        ASSERT_TRUE(QFileInfo::exists(fromSjis(backup)));
        // The page itself put in place by the user.
        writeFile(file, r.bytes);
        f.messages.clear();
        f.open(file);
        ASSERT_TRUE(f.st().GActiveEditor->DocumentReady());
        EXPECT_TRUE(f.messages.isEmpty()) << f.messages.join(u'|').toStdString();
        EXPECT_TRUE(f.gui().StatusBar->panelText(2).contains(QStringLiteral("読めないﾊﾞｲﾄ"))) << f.gui().StatusBar->panelText(2).toStdString();

        // A save under a name asks first whether the file there is replaced: yes, here.
        replaceAsked.clear();
        const auto replacing = [&replaceAsked](const QString &text) {
            if (!text.endsWith(QStringLiteral("は既に存在します。上書きしますか？"))) return false;
            replaceAsked << text;
            return true;
        };
        f.page().dialogs.ask = [&, replacing](QWidget *, const QString &text, bool) {
            if (replacing(text)) return int(QMessageBox::Yes);
            asked << text;
            return answer;
        };
        f.search().dialogs.askYesNo = [&, replacing](QWidget *, const QString &text) {
            if (replacing(text)) return true;
            asked << text;
            return answer == QMessageBox::Yes;
        };
        asked.clear();
        answer = QMessageBox::No;
        f.gui().ToolButtonSave->click();
        // " HTMLｿｰｽ " shows the page as it is chosen.
        f.gui().PageControlWebGUITop->setCurrentIndex(0);
        f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab02HTMLSrc);
        f.search().btnSaveHTMLSrClick();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString() << " | told: " << f.messages.join(u'|').toStdString()
                                   << " | file now: " << readFile(file);
        for (const QString &q : asked) {
            EXPECT_TRUE(q.contains(r.says)) << q.toStdString();
            EXPECT_TRUE(q.contains(QStringLiteral("page.html"))) << q.toStdString();
            EXPECT_TRUE(q.contains(QStringLiteral("YY_page.html"))) << q.toStdString();
        }
        EXPECT_EQ(readFile(file), r.bytes);
        EXPECT_NE(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));
        // A save under a name onto the page's own file asks the same, saying no copy is kept.
        asked.clear();
        f.saveAs = file;
        f.gui().ToolButtonSaveWithName->click();
        f.search().btnSaveHTMLSrWithNameClick();
        ASSERT_EQ(asked.size(), 2) << asked.join(u'|').toStdString();
        EXPECT_EQ(replaceAsked.size(), 2);
        for (const QString &q : asked)
            EXPECT_TRUE(q.contains(r.says) && q.contains(QStringLiteral("元のﾌｧｲﾙは残りません"))) << q.toStdString();
        EXPECT_EQ(readFile(file), r.bytes);

        asked.clear();
        answer = QMessageBox::Yes;
        f.gui().ToolButtonSave->click();
        EXPECT_EQ(asked.size(), 1);
        EXPECT_EQ(f.gui().StatusBar->panelText(2), QStringLiteral("Saved!!"));
        EXPECT_NE(readFile(file), r.bytes);
        // What the question named stands where the bytes were, never a control character.
        const std::string written = readFile(file);
        EXPECT_EQ(written.find('\x1A'), std::string::npos) << written;
        EXPECT_TRUE(written.find(Utf8ToAnsi("・")) != std::string::npos || written.find("&#65533;") != std::string::npos)
            << written;
        EXPECT_EQ(readFile(backup), r.bytes) << "the backup is the file the editor could not read whole";
        // Written whole now: the next overwrite asks nothing.
        asked.clear();
        f.gui().ToolButtonSave->click();
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
        EXPECT_EQ(readFile(backup), r.bytes);
        f.page().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        f.search().dialogs.askYesNo = [](QWidget *, const QString &) { return true; };
    }
}

// The saves to a chosen name write another name than the one chosen (the page's own name gives
// "WW_" beside it, a name without ".html" gets it): the question before a file is replaced
// names the file written, is asked only when that file exists, and "いいえ" leaves it as it was.
TEST(WebGuiSaves, TheReplaceQuestionNamesTheFileWritten)
{
    Form f;
    const std::string page = "<html><head><title>p</title></head><body>\n<p>text</p>\n</body></html>\n";
    const std::string file = f.path("q/index.html");
    writeFile(file, page);
    f.open(file);
    ASSERT_TRUE(f.st().GActiveEditor->LoadedWhole());
    ASSERT_TRUE(waitUntil([&] { return f.st().GIndentSourceReady; }, 60000));
    f.page().btnGUITDCheckClick();
    ASSERT_GT(f.gui().ListBoxGUISaveFinal->count(), 0);
    f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab02HTMLSrc);  // its source, for its save
    f.gui().PageControlWebGUITop->setCurrentWidget(f.gui().PageControlWebGUITopTab01Main);
    QStringList asked;
    const auto record = [&](const QString &text) {
        asked << text;
        return false;
    };
    f.page().dialogs.ask = [&](QWidget *, const QString &text, bool) { return record(text) ? int(QMessageBox::Yes) : int(QMessageBox::No); };
    f.search().dialogs.askYesNo = [&](QWidget *, const QString &text) { return record(text); };

    const struct {
        const char *name;
        std::string chosen, written;
        std::function<void()> save;
    } saves[] = {
        {"整形結果を保存", file, f.path("q/WW_index.html"), [&] { f.page().sbGUITDCheckSaveClick(); }},
        {"単純ｲﾝﾃﾞﾝﾄ整形して保存", f.path("q/marked.txt"), f.path("q/marked.html"),
         [&] { f.page().btnGUISaveLocalHTMLSrcWihtIndentClick(); }},
        {"HTMLｿｰｽ 名前付き保存", f.path("q/source"), f.path("q/source.html"), [&] { f.search().btnSaveHTMLSrWithNameClick(); }},
        // Last: it makes its file the page's.
        {"名前を付けて保存", f.path("q/named.htm.txt"), f.path("q/named.htm.html"), [&] { f.gui().ToolButtonSaveWithName->click(); }},
    };
    for (const auto &s : saves) {
        SCOPED_TRACE(s.name);
        f.saveAs = s.chosen;
        // The file chosen exists, the one written does not: nothing to ask.
        if (s.chosen != file) writeFile(s.chosen, "chosen");
        asked.clear();
        s.save();
        EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
        ASSERT_TRUE(QFileInfo::exists(fromSjis(s.written)));
        // Now it exists: the question names it, and "いいえ" keeps it.
        writeFile(s.written, "the user's own");
        s.save();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], QStringLiteral("「%1」は既に存在します。上書きしますか？").arg(fromSjis(s.written)));
        EXPECT_EQ(readFile(s.written), "the user's own");
        if (s.chosen != file) {
            EXPECT_EQ(readFile(s.chosen), "chosen");
        }
    }
    EXPECT_EQ(readFile(file), page);
}
