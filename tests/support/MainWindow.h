// The main window for a test, over a settings folder of its own or one given: shown offscreen
// and waited for (MainWindow(false): the test sets it up or looks at it before its show), closed
// at the end.
// A page's fixture derives from it, after MessagesSeen and LaunchesSeen when messages and the
// desktop browser's opens are to be recorded instead of shown: bases are built in the order
// named, so the recording is in place before the window exists and outlives it.
#pragma once
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "net/WebFetch.h"
#include "platform/TWebbrowser.h"
#include "support/WaitUntil.h"
#include "webgui/WebGuiPage.h"
#include <QMessageBox>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The texts of the message boxes shown while this lives.
struct MessagesSeen {
    QStringList messages;
    MessagesSeen() { setMessageBoxHook([this](const QString &t) { messages << t; }); }
    ~MessagesSeen() { setMessageBoxHook({}); }
    MessagesSeen(const MessagesSeen &) = delete;
    MessagesSeen &operator=(const MessagesSeen &) = delete;
};

// What the desktop's browser was asked to open (each call's last argument) while this lives;
// nothing is started.
struct LaunchesSeen {
    std::vector<std::string> opened;
    BrowserLauncher previous = SetBrowserLauncher([this](const std::vector<std::string> &argv) {
        opened.push_back(argv.empty() ? std::string() : argv.back());
        return true;
    });
    ~LaunchesSeen() { SetBrowserLauncher(previous); }
    LaunchesSeen() = default;
    LaunchesSeen(const LaunchesSeen &) = delete;
    LaunchesSeen &operator=(const LaunchesSeen &) = delete;
};

struct MainWindow {
    QTemporaryDir dir;
    std::unique_ptr<TAMainForm> form;
    TAMainForm &f;
    explicit MainWindow(bool Show = true) : MainWindow(QString(), Show) {}
    // Over the settings in the program folder Folder (empty: dir), which the caller keeps so that a
    // next window starts where this one saved.
    explicit MainWindow(const QString &Folder, bool Show = true)
        : form(std::make_unique<TAMainForm>((Folder.isEmpty() ? dir.path() : Folder) + QStringLiteral("/vornkym"))), f(*form)
    {
        if (Show) show();
    }
    // A path given as a literal would otherwise be taken for Show.
    MainWindow(const char *, bool = true) = delete;
    ~MainWindow()
    {
        // A test that left an edit ends without the question (a page not made holds none).
        if (WebGuiPage *w = f.webGuiPageIfMade()) w->dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        f.close();
        form.reset();
        // The close ended that window's program alone: what the test does next waits as before.
        TWebbrowser::setTerminating(false);
    }
    MainWindow(const MainWindow &) = delete;
    MainWindow &operator=(const MainWindow &) = delete;
    void show()
    {
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
    }
    // Fits the shown window to a screen of that size as a first start does; false when its frame
    // did not take the whole size.
    bool fitTo(QSize Screen)
    {
        f.fitToScreen(QRect(QPoint(0, 0), Screen), true);
        return waitUntil([&] { return f.frameGeometry().size() == Screen; }, 5000);
    }
    TAMainForm *operator->() const { return form.get(); }
    TAMainForm &operator*() const { return *form; }
};
