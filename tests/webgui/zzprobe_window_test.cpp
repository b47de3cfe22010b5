// The URL row's open of heavy pages served from 127.0.0.1: a long attribute, deep nesting and
// many links. Each open ends, whole or with a Japanese reason, and the window keeps answering.
#include "htmledit/TProfDHTMLEdit2.h"
#include "mainwindow/TAMainForm.h"
#include "platform/BrowserWaits.h"
#include "platform/QtSjis.h"
#include "platform/TRichEdit.h"
#include "state/AppState.h"
#include "support/MainWindow.h"
#include "support/Gate.h"
#include "support/TestHttpServer.h"
#include "webgui/WebGuiPage.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// The longest time the window's thread spent awake in one pass of its event loop.
class PassWatch {
public:
    PassWatch()
    {
        QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
        a_ = QObject::connect(d, &QAbstractEventDispatcher::awake, d, [this] { mark(true); }, Qt::DirectConnection);
        b_ = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, [this] { mark(false); }, Qt::DirectConnection);
        t_.start();
    }
    ~PassWatch()
    {
        QObject::disconnect(a_);
        QObject::disconnect(b_);
    }
    qint64 longest() const { return longest_; }

private:
    void mark(bool awake)
    {
        const qint64 now = t_.elapsed();
        if (awake_) longest_ = std::max(longest_, now - last_);
        last_ = now;
        awake_ = awake;
    }
    QElapsedTimer t_;
    QMetaObject::Connection a_, b_;
    qint64 last_ = 0, longest_ = 0;
    bool awake_ = true;
};

struct Form : MessagesSeen, MainWindow {
    Form()
    {
        page().dialogs.ask = [](QWidget *, const QString &, bool) { return int(QMessageBox::Yes); };
        gui().CheckBoxGUIIndent->setChecked(false);
    }
    WebGuiPage &page() { return *form->webGuiPage; }
    WebGuiControls &gui() { return form->gui; }
    void open(const std::string &url)
    {
        gui().ComboBoxGUIEditorURL->setEditText(QString::fromStdString(url));
        page().btnGUIEditorURLNavigateClick();
    }
};

std::string longAttribute(std::size_t n)
{
    return "<html><head><title>a</title></head><body><p title=\"" + std::string(n, 'x') + "\">long</p></body></html>";
}
std::string nested(int n)
{
    std::string s = "<html><head><title>n</title></head><body>";
    for (int i = 0; i < n; ++i) s += "<div>";
    s += "deep";
    for (int i = 0; i < n; ++i) s += "</div>";
    return s + "</body></html>";
}
std::string links(int n)
{
    std::string s = "<html><head><title>l</title></head><body>";
    for (int i = 0; i < n; ++i) s += "<a href=\"p" + std::to_string(i) + ".html\">" + std::to_string(i) + "</a>\n";
    return s + "</body></html>";
}

}  // namespace

TEST(Probe, Big)
{
    TestHttpServer srv;
    const std::string pages[] = {longAttribute(std::size_t(24) << 20), nested(200000), links(100000)};
    srv.server().Get(R"(/(\d)\.html)", [&](const httplib::Request &req, httplib::Response &res) {
        res.set_content(pages[std::stoi(req.matches[1])], "text/html");
    });
    srv.start();
    Form f;
    for (int i : {0, 2}) {
        PassWatch w;
        QElapsedTimer t;
        t.start();
        f.open(srv.url("/" + std::to_string(i) + ".html"));
        std::fprintf(stderr, "page %d: open %lld ms, longest pass %lld ms, msgs %s\n", i, t.elapsed(), w.longest(),
                     f.messages.join(u'|').toStdString().c_str());
        f.messages.clear();
    }
}
