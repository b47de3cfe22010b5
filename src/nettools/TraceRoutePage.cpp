/*
 * Connects the trace controls of the IP-address page to a TTraceRoute. The constructor builds the
 * TTraceView that writes hops into the status bar, the coloured log and the route table, then
 * wires the buttons. Starting a trace checks the site box, fills the domain box and runs
 * traceDomain. traceDomain blocks inside TraceHost while it pumps events, so the stop button, the
 * close deferral and tracing_ all act on the one running trace. The interrupt flag is the window's
 * when ctx gives one, and a close asked for during a trace is sent again by signal once the trace
 * has unwound.
 */
#include "nettools/TraceRoutePage.h"
#include "platform/EngineWait.h"

#include "nettools/WhoisPage.h"
#include "nettools/WhoisRules.h"
#include "platform/QtSjis.h"
#include "base/StringList.h"
#include "base/StrUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTimer>

namespace {

QColor colorOf(TTraceColor c)
{
    switch (c) {
    case TTraceColor::Green: return QColor(0x00, 0x80, 0x00);
    case TTraceColor::Red: return QColor(0xff, 0x00, 0x00);
    case TTraceColor::Navy: return QColor(0x00, 0x00, 0x80);
    // Default and any value not listed fall back to black.
    default: return QColor(Qt::black);
    }
}

void restoreCursor()
{
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

} // namespace

TraceRoutePage::TraceRoutePage(IpToolsControls &c, TTracePageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx))
{
    // TTraceRoute keeps a reference to whichever flag is chosen here, so it must be settled before
    // trace_ is made below.
    if (!ctx_.FTraceInterrupted) ctx_.FTraceInterrupted = &ownInterrupted_;
    if (!ctx_.clipboardText) ctx_.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    TTraceView view;
    view.setPanel = [this](int i, const std::string &t) { setPanel(i, fromSjis(t)); };
    view.clearLog = [this] { c_.reLog->clear(); };
    view.addLogLine = [this](const std::string &line, TTraceColor color) { addLogLine(line, color); };
    // The first column becomes the row's item text and the rest its sub-items, so sub-item 0 is
    // the name and sub-item 1 the address.
    view.addRow = [this](const std::vector<std::string> &cols) {
        QStringList sub;
        for (std::size_t i = 1; i < cols.size(); ++i) sub << fromSjis(cols[i]);
        c_.ListViewRoute->addRow(cols.empty() ? QString() : fromSjis(cols[0]), sub);
    };
    view.setIP = [this](const std::string &ip) { c_.edtIP->setText(fromSjis(ip)); };
    view.resolveHosts = [this] { return c_.cbResolveHosts->isChecked(); };
    // Between hops the trace's stop button must be heard; the start button is off meanwhile.
    view.processMessages = [] { platform::RunPendingEvents(platform::Input::Taken); };
    view.beep = [] { QApplication::beep(); };
    trace_ = std::make_unique<TTraceRoute>(icmp_, *ctx_.FTraceInterrupted, std::move(view));

    c_.ListViewRoute->setColumns({{QStringLiteral("Hop"), 40},
                                  {QStringLiteral("通過ルータのホスト名および最終ホスト名"), 250},
                                  {QStringLiteral("ＩＰｱﾄﾞﾚｽ"), 140},
                                  {QStringLiteral("時間"), 0},
                                  {QStringLiteral("ＴＴＬ"), 0},
                                  {QStringLiteral("情報"), 0}});
    c_.StatusBarTraceRoute->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (QComboBox *box : {c_.edtHost, c_.QueryEdit}) box->setMinimumWidth(260);
    c_.reLog->setReadOnly(true);
    c_.reLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    UseFixedPitchFont(c_.reLog);

    connect(c_.btnTraceStart, &QPushButton::clicked, this, &TraceRoutePage::btnTraceStartClick);
    connect(c_.btnTraceStop, &QPushButton::clicked, this, &TraceRoutePage::btnTraceStopClick);
    connect(c_.btnTraceClear, &QPushButton::clicked, this, &TraceRoutePage::btnTraceClearClick);
    connect(c_.btnTracePaste, &QPushButton::clicked, this, &TraceRoutePage::btnTracePasteClick);
    connect(c_.btnHostNamePaste, &QPushButton::clicked, this, &TraceRoutePage::btnHostNamePasteClick);
    connect(c_.ListViewRoute, &TListView::rowClicked, this, &TraceRoutePage::ListViewRouteClick);
}

// Cancelling ends any echo wait still pending while the page goes away.
TraceRoutePage::~TraceRoutePage() { icmp_.Cancel(); }

void TraceRoutePage::setPanel(int i, const QString &text) { c_.StatusBarTraceRoute->setPanelText(i, text); }

void TraceRoutePage::addLogLine(const std::string &line, TTraceColor color)
{
    QTextCursor cur(c_.reLog->document());
    cur.movePosition(QTextCursor::End);
    // A new block is added only when the log has text, so the first line does not follow an empty
    // one.
    if (!c_.reLog->document()->isEmpty()) cur.insertBlock();
    QTextCharFormat f;
    f.setForeground(colorOf(color));
    cur.insertText(fromSjis(line), f);
}

void TraceRoutePage::enableTraceButtons()
{
    c_.btnTraceStop->setEnabled(true);
    c_.btnTraceStart->setEnabled(!tracing_);
}

std::string TraceRoutePage::siteText() const
{
    return Trim(toSjis(c_.edtHost->currentText()));
}

void TraceRoutePage::refuseIpv6()
{
    setPanel(2, Ipv6NotSupportedText());
    addLogLine(toSjis(Ipv6NotSupportedText()), TTraceColor::Red);
    QApplication::beep();
}

void TraceRoutePage::btnTraceStartClick()
{
    if (tracing_) return; // one trace at a time
    std::string t = siteText();
    // A web address, or as the box's label offers, a bare host name or IP address.
    if (const std::size_t scheme = t.find("://"); scheme != std::string::npos) {
        const std::string name = LowerCase(t.substr(0, scheme));
        if (name != "http" && name != "https") {
            setPanel(2, QStringLiteral("http:// か https:// のURL、ﾎｽﾄ名、IPｱﾄﾞﾚｽを入れてください"));
            return;
        }
        t.erase(0, scheme + 3);
    }
    // IPv6 names are refused before the domain box is touched.
    if (NamesIpv6Host(t)) {
        refuseIpv6();
        return;
    }
    // The site now in the box, never a domain an earlier whois or lookup left in the domain box.
    const std::string domain = WhoisHostPart(t);
    if (domain.empty()) {
        setPanel(2, QStringLiteral("ｻｲﾄのURL（または IPｱﾄﾞﾚｽ）を入れてください"));
        return;
    }
    setPanel(2, QString());
    // The domain box shows what is traced, and the stop button does nothing while it is empty.
    c_.EditDomain->setText(fromSjis(domain));
    traceDomain(domain);
}

void TraceRoutePage::traceDomain(std::string domain)
{
    bool &interrupted = *ctx_.FTraceInterrupted;
    // Cleared first, so that a stop pressed before this trace does not end it at once.
    interrupted = false;
    domain = Trim(domain);
    if (domain.empty()) return;
    tracing_ = true;
    // Start stays off while the trace runs, because the trace pumps events and a second click
    // would otherwise reach btnTraceStartClick.
    c_.btnTraceStart->setEnabled(false);
    c_.btnTraceStop->setEnabled(true);
    c_.ListViewRoute->clear();
    c_.QueryEdit->clear();
    c_.QueryEdit->setEditText(QString());
    if (ctx_.GTraceHopList) ctx_.GTraceHopList->clear();

    // Pending events run with input held back; the table is emptied again after them, just before
    // TraceHost.
    platform::RunPendingEvents(platform::Input::HeldBack);
    setPanel(1, QStringLiteral(" 【 ") + fromSjis(ctx_.localIP ? ctx_.localIP() : std::string()) + QStringLiteral(" 】"));
    c_.ListViewRoute->clear();
    // Blocks until the trace ends, pumping events between hops through view.processMessages.
    trace_->TraceHost(domain);

    // The closing row reads " !! " with " 中断" when the flag is set, which also happens when a hop
    // gave no address with router names on; otherwise it reads " ** ".
    if (interrupted)
        c_.ListViewRoute->addRow(QStringLiteral(" !! "), {fromSjis(domain), QString(), QString(), QString(), QStringLiteral(" 中断")});
    else
        c_.ListViewRoute->addRow(QStringLiteral(" ** "), {fromSjis(domain), QString(), QString(), QString(), QString()});
    // The flag and both buttons are restored after every trace, whatever ended it.
    interrupted = false;
    tracing_ = false;
    c_.btnTraceStop->setEnabled(true);
    c_.btnTraceStart->setEnabled(true);
    // The reverse-lookup box takes the traced IP address.
    c_.EditReverseIPAddress->setText(c_.edtIP->text());
    setPanel(0, QString());
    // A trace that could not begin keeps its reason in view.
    if (!trace_->EndedWithMessage()) setPanel(2, QString());
    if (closeRequested_) {
        closeRequested_ = false;
        // From the loop: this handler returns before the window goes.
        QTimer::singleShot(0, this, [this] { emit closeRequested(); });
    }
}

void TraceRoutePage::btnTraceStopClick()
{
    // Nothing happens while the site box or the domain box is empty. Otherwise TraceNextHop sees
    // the flag before the next hop, not during the current echo.
    if (c_.edtHost->currentText().isEmpty() || c_.EditDomain->text().isEmpty()) return;
    *ctx_.FTraceInterrupted = true;
    c_.btnTraceStop->setEnabled(false);
    c_.EditReverseIPAddress->setText(c_.edtIP->text());
    if (!tracing_) c_.btnTraceStart->setEnabled(true); // a running trace gives it back when it ends
    setPanel(1, QStringLiteral(" 【 ") + fromSjis(ctx_.localIP ? ctx_.localIP() : std::string()) + QStringLiteral(" 】"));
    restoreCursor();
}

void TraceRoutePage::btnTraceClearClick()
{
    // Only the domain, the IP and the table are cleared; the site box and the log stay.
    c_.EditDomain->clear();
    c_.edtIP->clear();
    c_.ListViewRoute->clear();
    enableTraceButtons();
}

void TraceRoutePage::btnTracePasteClick()
{
    // The clipboard text replaces the site box's edit text; no trace starts.
    if (ctx_.clipboardText) c_.edtHost->setEditText(ctx_.clipboardText());
    enableTraceButtons();
}

void TraceRoutePage::btnHostNamePasteClick()
{
    if (ctx_.clipboardText) c_.EditDomain->setText(ctx_.clipboardText());
    // The pasted domain is what this button traces.
    if (tracing_ || siteText().empty()) return;
    const std::string domain = toSjis(c_.EditDomain->text());
    if (NamesIpv6Host(domain)) {
        refuseIpv6();
        return;
    }
    traceDomain(domain);
}

void TraceRoutePage::ListViewRouteClick(int Row)
{
    // Out-of-range rows, such as -1, are ignored.
    if (Row < 0 || Row >= c_.ListViewRoute->rowCount()) return;
    // The address column is padded: trimmed, it is an address for a hop and empty for the
    // closing row, and the name column always goes to the whois query.
    c_.EditReverseIPAddress->setText(c_.ListViewRoute->subItem(Row, 1).trimmed());
    c_.QueryEdit->setEditText(c_.ListViewRoute->subItem(Row, 0).trimmed());
}

void TraceRoutePage::TraceAllClear(const QString &SearchUrl, const QString &FavUrl)
{
    // SearchUrl wins when both are given; with both empty the site box keeps its text.
    if (!SearchUrl.isEmpty()) c_.edtHost->setEditText(SearchUrl);
    else if (!FavUrl.isEmpty()) c_.edtHost->setEditText(FavUrl);
    c_.EditDomain->clear();
    c_.edtIP->clear();
    c_.QueryEdit->setEditText(QString());
    c_.EditReverseIPAddress->clear();
    c_.EditNameByIPAddress->clear();
    c_.ListViewRoute->clear();
    setPanel(1, QStringLiteral(" 【 ") + fromSjis(ctx_.localIP ? ctx_.localIP() : std::string()) + QStringLiteral(" 】"));
}

bool TraceRoutePage::deferClose()
{
    // With no trace running the close goes ahead at once.
    if (!tracing_) return false;
    closeRequested_ = true;
    *ctx_.FTraceInterrupted = true;
    // Cancel ends the current echo's wait, so TraceHost returns soon and traceDomain sends
    // closeRequested from the event loop.
    icmp_.Cancel();
    return true;
}
