// Qt's own texts in Japanese, and file dialogs that open in the last folder chosen, else the
// home folder, never in the program's working folder.
#include "platform/QtJapanese.h"
#include "support/WaitUntil.h"
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>
#include <QWebEnginePage>
#include <gtest/gtest.h>

TEST(QtJapanese, QtsOwnDialogTextsAreJapanese)
{
    ASSERT_TRUE(InstallQtJapanese(*QCoreApplication::instance())) << "Qt's Japanese catalogue is not installed";
    const struct {
        const char *context, *text;
    } rows[] = {{"QFileDialog", "Look in:"}, {"QFileDialog", "&Open"}, {"QFileDialog", "&Choose"},
                {"QFileDialog", "%1 already exists.\nDo you want to replace it?"}, {"QPlatformTheme", "Cancel"}};
    for (const auto &r : rows) {
        const QString t = QCoreApplication::translate(r.context, r.text);
        EXPECT_NE(t, QString::fromLatin1(r.text)) << r.context << " " << r.text;
        EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](QChar c) { return c.unicode() >= 0x3000; })) << t.toStdString();
    }
}

TEST(QtJapanese, FileDialogsStartInTheLastFolderChosenElseHome)
{
    QTemporaryDir work, home, chosen;
    qputenv("HOME", home.path().toLocal8Bit());
    const QString oldCwd = QDir::currentPath();
    QDir::setCurrent(work.path());
    InstallDialogFolderMemory(*QCoreApplication::instance());
    // What a page's dialog gets when it names no folder, or only a file name.
    const auto openDialog = [](const QString &proposal) {
        auto *d = new QFileDialog(nullptr, QString(), proposal);
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->show();
        return d;
    };
    QFileDialog *first = openDialog(QString());
    EXPECT_TRUE(waitUntil([&] { return QDir(first->directory()).absolutePath() == QDir(home.path()).absolutePath(); }, 5000))
        << first->directory().absolutePath().toStdString();
    first->setDirectory(chosen.path());
    first->selectFile(chosen.filePath(QStringLiteral("a.txt")));
    static_cast<QDialog *>(first)->accept();

    QFileDialog *second = openDialog(QStringLiteral("proposed.txt"));
    EXPECT_TRUE(waitUntil([&] { return QDir(second->directory()).absolutePath() == QDir(chosen.path()).absolutePath(); }, 5000))
        << second->directory().absolutePath().toStdString();
    ASSERT_FALSE(second->selectedFiles().isEmpty());
    EXPECT_EQ(second->selectedFiles().first(), QDir(chosen.path()).filePath(QStringLiteral("proposed.txt")));
    second->reject();
    // A folder the caller names is kept (a page's download folder), and the next dialog without
    // a folder starts in the last folder chosen again, not in the one the other dialog was in
    // (Qt remembers that one), whether the other dialog was cancelled or a file was chosen.
    QTemporaryDir other;
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen in the named folder" : "cancelled in the named folder");
        QFileDialog *named = openDialog(other.path());
        EXPECT_EQ(QDir(named->directory()).absolutePath(), QDir(other.path()).absolutePath());
        if (choose) {
            named->selectFile(other.filePath(QStringLiteral("b.txt")));
            static_cast<QDialog *>(named)->accept();
        } else {
            named->reject();
        }
        const QString last = choose ? other.path() : chosen.path();
        QFileDialog *again = openDialog(QString());
        EXPECT_TRUE(waitUntil([&] { return QDir(again->directory()).absolutePath() == QDir(last).absolutePath(); }, 5000))
            << again->directory().absolutePath().toStdString();
        again->reject();
        // The named folder again, after a dialog that started in another one.
        QFileDialog *namedAgain = openDialog(other.path());
        EXPECT_EQ(QDir(namedAgain->directory()).absolutePath(), QDir(other.path()).absolutePath());
        namedAgain->reject();
    }
    QDir::setCurrent(oldCwd);
}

// The engine's own pages (a refused address here) speak Japanese, and pages are asked for in it.
TEST(QtJapanese, TheBrowserEngineSpeaksJapanese)
{
    InstallQtJapanese(*QCoreApplication::instance());
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    bool loaded = false;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&] { loaded = true; });
    view.load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 30000));
    const auto js = [&](const QString &script) {
        QVariant out;
        bool done = false;
        view.page()->runJavaScript(script, [&](const QVariant &v) { out = v, done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }, 10000));
        return out.toString();
    };
    QString text;
    // The error page fills in after the load's end.
    waitUntil([&] { return (text = js(QStringLiteral("document.body ? document.body.innerText : ''"))).size() > 20; }, 10000);
    EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3040; })) << text.toStdString();
    EXPECT_TRUE(js(QStringLiteral("navigator.language")).startsWith(QLatin1String("ja"))) << js(QStringLiteral("navigator.language")).toStdString();
}
