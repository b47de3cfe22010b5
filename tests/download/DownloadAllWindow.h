// The main window, shown offscreen, with the download page in front: the folder picker answers
// what the test sets, questions are answered Yes, messages and the desktop browser's opens are
// recorded instead of shown. run() clicks a button and waits for the run's end.
#pragma once
#include "download/pages/DownloadAllPage.h"
#include "download/pages/DownloadCssPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/WaitUntil.h"
#include "net/WebFetch.h"
#include "support/MainWindow.h"
#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <vector>

struct DownloadAllWindow : MessagesSeen, LaunchesSeen, MainWindow {
    QString save = dir.filePath(QStringLiteral("save"));
    int picks = 0;
    QString pickAnswer;
    DownloadAllWindow() : MainWindow(false)
    {
        QDir().mkpath(save);
        f.downloadPage().cssPage()->pickFolder = [this](const std::string &) {
            ++picks;
            return toSjis(pickAnswer);
        };
        f.downloadPage().allPage()->dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        f.downloadPage().allPage()->dialogs.saveHtml = [](QWidget *, const std::string &, const std::string &) { return std::string(); };
        show();
        f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
    }
    void setUrl(const std::string &url)
    {
        dlOf(f).ComboBoxUrl->setEditText(QString::fromStdString(url));
        SetMainBaseDir(f, url);
    }
    // Clicks and waits for the run's end.
    int run(QAbstractButton *b)
    {
        QSignalSpy done(f.downloadPage().allPage(), &DownloadAllPage::downloadFinished);
        QTest::mouseClick(b, Qt::LeftButton);
        if (!waitUntil([&] { return done.count() > 0 && !f.downloadPage().cssPage()->running(); }, 60000)) return -99;
        return done.takeFirst().at(0).toInt();
    }
};

