// Closing the window ends the program whatever still runs or stands: a lookup or a whois query
// whose name server never answers, the WebGUI page's open of a page with a 24 MB attribute, the
// open of a local page by its name (whose later steps, and a click given after the close, must not
// run), the small windows that stand apart from the main window. Each case runs in a child process
// of this program (the same test binary, one case named by VK_EXIT_CHILD), which says when it
// closed its window; the parent then waits for the child to end, bounded well below what the waits
// left running would take (30 s a query, or many seconds of the open).
#include "mainwindow/SmallForms.h"
#include "mainwindow/TAMainForm.h"
#include "nettools/TWhoisForm.h"
#include "nettools/WhoisPage.h"
#include "support/IpToolsPageControls.h"
#include "support/HeavyPages.h"
#include "support/MainWindow.h"
#include "support/TestHttpServer.h"
#include "support/WaitUntil.h"
#include "support/WebGuiPageControls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QHostAddress>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Bound on the child's end after its close: the target is 2 s; the slack is a loaded machine's.
constexpr int kEndBoundMs = 10000;

struct ChildEnd {
    bool closed = false, ended = false;
    qint64 afterCloseMs = -1;
    int exitCode = -1;
    QString output;
    std::size_t started = 0;   // the child's own processes (the engine's) at its close
    std::vector<qint64> left;  // those still there after the bound
};

// The processes started under Pid, theirs included: the browser engine's.
std::vector<qint64> descendants(qint64 Pid)
{
    std::vector<qint64> out, todo{Pid};
    while (!todo.empty()) {
        const qint64 p = todo.back();
        todo.pop_back();
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(p));
        for (const QString &t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile f(tasks.filePath(t + QStringLiteral("/children")));
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QByteArray &c : f.readAll().split(' '))
                if (const qint64 pid = c.trimmed().toLongLong(); pid > 0) {
                    out.push_back(pid);
                    todo.push_back(pid);
                }
        }
    }
    return out;
}

// Gone, or ended and waiting only to be reaped.
bool processGone(qint64 Pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!f.open(QIODevice::ReadOnly)) return true;
    const QByteArray stat = f.readAll();
    const qsizetype end = stat.lastIndexOf(')');
    return end < 0 || stat.mid(end + 2, 1) == "Z";
}

// Runs the child case and times its end, and its engine's, from the close it reports.
ChildEnd runChild(const char *Case)
{
    ChildEnd r;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VK_EXIT_CHILD"), QString::fromLatin1(Case));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ExitChild.Case")});
    if (!p.waitForStarted(30000)) return r;
    QElapsedTimer untilClose;
    untilClose.start();
    while (!r.closed && untilClose.elapsed() < 180000 && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        r.output += QString::fromLocal8Bit(p.readAll());
        r.closed = r.output.contains(QStringLiteral("window closed"));
    }
    if (!r.closed) {
        p.kill();
        p.waitForFinished(10000);
        r.output += QString::fromLocal8Bit(p.readAll());
        return r;
    }
    QElapsedTimer afterClose;
    afterClose.start();
    const std::vector<qint64> engine = descendants(p.processId());
    r.started = engine.size();
    r.ended = p.waitForFinished(kEndBoundMs);
    r.afterCloseMs = afterClose.elapsed();
    if (!r.ended) {
        p.kill();
        p.waitForFinished(10000);
    }
    const auto left = [&] {
        r.left.clear();
        for (qint64 pid : engine)
            if (!processGone(pid)) r.left.push_back(pid);
        return r.left.empty();
    };
    if (r.ended && waitUntil(left, int(std::max<qint64>(0, kEndBoundMs - afterClose.elapsed()))))
        r.afterCloseMs = afterClose.elapsed();
    for (qint64 pid : r.left) ::kill(pid_t(pid), SIGKILL);
    r.output += QString::fromLocal8Bit(p.readAll());
    r.exitCode = p.exitCode();
    return r;
}

void expectEndsSoon(const char *Case)
{
    const ChildEnd r = runChild(Case);
    ASSERT_TRUE(r.closed) << Case << ": the child never closed its window\n" << r.output.right(3000).toStdString();
    EXPECT_TRUE(r.ended) << Case << ": still running " << kEndBoundMs << " ms after its window closed";
    EXPECT_TRUE(r.left.empty()) << Case << ": " << r.left.size() << " of its engine's processes still there "
                                << kEndBoundMs << " ms after its window closed";
    EXPECT_EQ(r.exitCode, 0) << Case << "\n" << r.output.right(3000).toStdString();
    if (r.ended && r.left.empty())
        std::printf("%s: ended with its %zu processes %lld ms after its window closed\n", Case, r.started,
                    static_cast<long long>(r.afterCloseMs));
}

// Closes the window once Ready holds, polled from the event loop the road's own wait runs.
struct CloseWhen {
    QTimer poll;
    CloseWhen(TAMainForm &Form, std::function<bool()> Ready)
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [this, &Form, Ready = std::move(Ready)] {
            if (!Ready()) return;
            poll.stop();
            Form.close();
            std::printf("window closed\n");
            std::fflush(stdout);
        });
        poll.start();
    }
};

// A name server that reads the queries sent to it and never answers.
struct SilentNameServer {
    QUdpSocket socket;
    bool bound = socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 53);
    bool asked() const { return socket.hasPendingDatagrams(); }
};


// One case of the child: a road that waits, and the window closed during its wait.
void runCase(const std::string &c)
{
    if (c == "lookup" || c == "whois") {
        SilentNameServer dns;
        ASSERT_TRUE(dns.bound) << "cannot listen on 127.0.0.1:53";
        MainWindow f;
        CloseWhen close(*f.form, [&] { return dns.asked(); });
        if (c == "lookup") {
            ipOf(*f).edtHost->setEditText(QStringLiteral("http://nowhere.silent.test/"));
            ipOf(*f).btnGetIPAddressOnly->click();
        } else {
            ipOf(*f).WhoisHostEdit->setEditText(QStringLiteral("whois.silent.test"));
            ipOf(*f).QueryEdit->setEditText(QStringLiteral("example.test"));
            f->ipToolsPage().whois().btnWhoisStartClick();
        }
        ASSERT_TRUE(waitUntil([&] { return !f->isVisible(); }, 60000));
    } else if (c == "webgui") {
        // The page outlives the server: the engine's own fetch of it may still be served while the
        // case ends, and the server's end waits for its workers.
        const std::string page = longAttribute(std::size_t(24) << 20);
        TestHttpServer srv;
        srv.server().Get("/long.html", [&](const httplib::Request &, httplib::Response &res) {
            res.set_content(page, "text/html");
        });
        srv.start();
        MainWindow f;
        f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab06WebGUI);
        // Closed while the editor loads the page, the open's longest step, as its status says.
        CloseWhen close(*f.form, [&] {
            return guiOf(*f).StatusBar->currentMessage().contains(QStringLiteral("ｴﾃﾞｨﾀに読み込み中"));
        });
        guiOf(*f).ComboBoxGUIEditorURL->setEditText(QString::fromStdString(srv.url("/long.html")));
        guiOf(*f).btnGUIEditorURLNavigate->click();
        ASSERT_TRUE(waitUntil([&] { return !f->isVisible(); }, 60000));
        EXPECT_FALSE(guiOf(*f).RichEditPageControlGUIRightEntireSrc->hasText()) << "the open went on after the close";
    } else if (c == "notice") {
        MainWindow f;
        TWhoisForm *notice = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *n = qobject_cast<TWhoisForm *>(w)) notice = n;
            if (auto *m = qobject_cast<TShowMessageForm *>(w)) m->show();
        }
        ASSERT_TRUE(notice);
        // The re-indentation asked for before a page is ready shows its notice in the whois
        // window, which hides itself after a while: no close.
        guiOf(*f).btnGUITDCheck->click();
        ASSERT_TRUE(notice->isVisible());
        ASSERT_EQ(notice->windowTitle(), QStringLiteral("ｲﾝﾃﾞﾝﾄ整形"));
        f->menu.MenuFileClose->trigger();
        std::printf("window closed\n");
        std::fflush(stdout);
        ASSERT_TRUE(waitUntil([&] { return !f->isVisible(); }, 60000));
    } else if (c == "local") {
        // A 2 MB page opened by its file name, the window closed while the editor loads it.
        QTemporaryDir pages;
        const QString file = pages.filePath(QStringLiteral("big.html"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(links(70000)));
        }
        MainWindow f;
        f->frame.PageControlMainTop->setCurrentWidget(f->frame.PageControlMainTopTab06WebGUI);
        guiOf(*f).BtnEditDownloadLocalFile->setText(file);
        // The open's last step, and what a click given after the close would start.
        bool closed = false;
        int stepsAfterClose = 0;
        QObject::connect(&f->webGuiPage(), &WebGuiPage::localPageOpened, &f->webGuiPage(), [&] {
            if (closed) ++stepsAfterClose;
        });
        CloseWhen close(*f.form, [&] {
            closed = guiOf(*f).StatusBar->panelText(2).contains(QStringLiteral("読み込み中"));
            return closed;
        });
        // Once closed, a click on the open button (the user's, queued meanwhile) starts nothing.
        QTimer again;
        QObject::connect(&again, &QTimer::timeout, [&] {
            if (!closed) return;
            again.stop();
            QTest::mouseClick(guiOf(*f).btnOpenFileDirect, Qt::LeftButton);
        });
        again.start(20);
        guiOf(*f).btnOpenFileDirect->click();
        ASSERT_TRUE(waitUntil([&] { return !f->isVisible(); }, 60000));
        EXPECT_TRUE(closed);
        EXPECT_EQ(stepsAfterClose, 0) << "the open went on after the close";
    } else {
        ADD_FAILURE() << "no such case: " << c;
    }
}
}  // namespace

// The child: one case, chosen by VK_EXIT_CHILD, run from the application's event loop as the
// program runs its window, beside the small windows the program makes; skipped when run on its own.
TEST(ExitChild, Case)
{
    const char *which = std::getenv("VK_EXIT_CHILD");
    if (!which) GTEST_SKIP() << "runs as the child of the Exit tests";
    const std::string c = which;
    TAMainForm::endWithMainWindow();
    // The small windows as the program makes them: windows of their own, up as long as its loop runs.
    TFormWaitForBrowser wait;
    TShowMessageForm message;
    TWhoisForm notice;
    QTimer::singleShot(0, [c] { runCase(c); });
    QApplication::exec();
}

// "終了" while the re-indentation's notice and the message window stand beside the window.
TEST(Exit, WithTheSmallWindowsUp) { expectEndsSoon("notice"); }

// The open of a page of one 24 MB attribute, closed while the editor loads it.
TEST(Exit, DuringTheWebGuiOpenOfAHugePage) { expectEndsSoon("webgui"); }
// A local page's open by its file name, closed while the editor loads it.
TEST(Exit, DuringTheOpenOfALocalPage) { expectEndsSoon("local"); }

class ExitNetns : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("VK_NETNS_DNS")) GTEST_SKIP() << "runs under tests/nettools/netns-run.sh with VK_NETNS_DNS=1";
    }
};

// A lookup on the IP tools page and a whois query, each waiting on a name server that never
// answers (30 s a try, two tries).
TEST_F(ExitNetns, DuringALookupOrAWhoisQueryTheNameServerNeverAnswers)
{
    expectEndsSoon("lookup");
    expectEndsSoon("whois");
}
