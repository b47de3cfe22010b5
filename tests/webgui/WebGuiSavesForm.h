// The WebGUI page on a real (offscreen) window with its dialogs answered by the test, for the
// tests of its saves; files live in a temporary folder.
#pragma once
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "state/AppState.h"
#include "support/WaitUntil.h"
#include "base/FileUtils.h"
#include "html/HtmlScan.h"
#include "net/WebFetch.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiSearchPage.h"
#include "webgui/WebGuiToolPages.h"
#include "support/TestFiles.h"
#include "support/MainWindow.h"
#include "support/WebGuiPageControls.h"

#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>


namespace savestest {

// Makes every missing folder on the way first, because the stream cannot open a file in a folder
// that does not exist yet; the text goes out byte for byte, with no line-ending translation.
inline void writeFile(const std::string &path, const std::string &text)
{
    QDir().mkpath(QFileInfo(fromSjis(path)).absolutePath());
    std::ofstream(ToSystemPath(path), std::ios::binary) << text;
}

// files is a temporary folder that is removed with the Form, and saveAs is the path both save
// dialogs answer with, so a test sets it before it triggers a save.
struct Form : LaunchesSeen, MessagesSeen, MainWindow {
    QTemporaryDir files;
    std::string saveAs;

    // Every dialog a save may raise is answered here, so no test waits on a person: questions get
    // Yes, and the save dialogs return whatever saveAs holds when they are shown, read through
    // this rather than copied now.
    Form()
    {
        page().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        page().dialogs.saveHtml = [this](QWidget *, const std::string &) { return saveAs; };
        search().dialogs.save = [this](QWidget *, const std::string &, const QString &) { return saveAs; };
        search().dialogs.askYesNo = [](QWidget *, const QString &) { return true; };
    }
    WebGuiPage &page() { return form->webGuiPage(); }
    WebGuiSearchPage &search() { return *form->webGuiPage().tools().search; }
    WebGuiPageControls &gui() { return gui_(*form); }
    WebGuiPageControlsOf gui_;
    AppState &st() { return form->state(); }
    // The name inside the temporary folder, as the Shift_JIS bytes the program's paths are kept
    // in.
    std::string path(const std::string &name) const { return toSjis(files.filePath(QString::fromStdString(name))); }
    // Opens the file as "ﾌｧｲﾙ名で開く" does.
    void open(const std::string &file)
    {
        // The path goes into the field first, because the click handler reads the file name from
        // it.
        guiOf(*form).BtnEditDownloadLocalFile->setText(fromSjis(file));
        page().btnOpenFileDirectClick();
    }
};

// The folder with its trailing slash, "/tmp/a/b.html" giving "/tmp/a/"; with no slash, npos plus
// one wraps to 0 and the result is "".
inline std::string folderOf(const std::string &p) { return p.substr(0, p.rfind('/') + 1); }


}  // namespace savestest
