/*
 * Wires the lookup buttons of the IP tools page to handlers that read the edits, call the resolver
 * wrappers and write the results back. Messages and program starts go through the context's two
 * callbacks, which the constructor fills with a message box and a detached process when the caller
 * leaves them empty. Most handlers end by emitting traceButtonsAsked and leave the enabling to
 * whoever is connected; the exit button only emits closeRequested.
 */
#include "nettools/IpLookupPage.h"
#include "platform/EngineWait.h"

#include "nettools/IpLookup.h"
#include "nettools/WhoisPage.h"
#include "nettools/WhoisRules.h"
#include "platform/FlowLayout.h"
#include "platform/QtSjis.h"
#include "base/Parsers.h"
#include "base/StrUtils.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

IpLookupPage::IpLookupPage(IpToolsControls &c, TIpLookupContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx))
{
    if (!ctx_.showMessage)
        ctx_.showMessage = [](const QString &text) { QMessageBox::information(nullptr, QString(), text); };
    if (!ctx_.launch)
        ctx_.launch = [](const std::vector<std::string> &argv) {
            if (argv.empty()) return false;
            QStringList args;
            for (std::size_t i = 1; i < argv.size(); ++i) args << fromSjis(argv[i]);
            return QProcess::startDetached(fromSjis(argv[0]), args);
        };
    connect(c_.btnGetIPAddressOnly, &QPushButton::clicked, this, &IpLookupPage::btnGetIPAddressOnlyClick);
    connect(c_.btnGetNameFromIPAddress, &QPushButton::clicked, this, &IpLookupPage::btnGetNameFromIPAddressClick);
    connect(c_.btnNameByIPAddresClear, &QPushButton::clicked, this, &IpLookupPage::btnNameByIPAddresClearClick);
    connect(c_.btnHostNameClear, &QPushButton::clicked, this, &IpLookupPage::btnHostNameClearClick);
    connect(c_.btnWin7TraceRt, &QPushButton::clicked, this, &IpLookupPage::btnWin7TraceRtClick);
    connect(c_.btnUGTop, &QPushButton::clicked, this, &IpLookupPage::btnUGTopClick);
    // The row of the two long buttons wraps on a small screen instead of widening the page.
    MakeRowFlow(c_.btnUGTop);
    connect(c_.BitBtnTButtonPageControlMainBodyTab08UtilExit, &QPushButton::clicked, this,
            &IpLookupPage::BitBtnTButtonPageControlMainBodyTab08UtilExitClick);
}

// Only emits the signal; the owner connects it to the trace page's enableTraceButtons.
void IpLookupPage::enableTraceButtons()
{
    emit traceButtonsAsked();
}

// The text comes from EditDomain, else from the host box, and an IPv6 host stops with a message.
// Only the host part given by WhoisHostPart is resolved, and that part is written back to
// EditDomain.
void IpLookupPage::btnGetIPAddressOnlyClick()
{
    // Cleared first, so a failed lookup, which yields "", leaves it empty.
    c_.edtIP->clear();
    std::string t = toSjis(c_.EditDomain->text());
    if (t.empty()) t = toSjis(c_.edtHost->currentText());
    if (NamesIpv6Host(t)) {
        ctx_.showMessage(Ipv6NotSupportedText());
        return;
    }
    const std::string host = WhoisHostPart(t);
    std::string ip;
    GetIPFromHostName(host, ip);
    c_.edtIP->setText(fromSjis(ip));
    // Copies the address into the reverse edit so that a reverse lookup can follow on it.
    c_.EditReverseIPAddress->setText(c_.edtIP->text());
    c_.EditDomain->setText(fromSjis(host));
    enableTraceButtons();
}

void IpLookupPage::btnGetNameFromIPAddressClick()
{
    // A blank entry does nothing; a malformed one is shown inside the message.
    const std::string ip = Trim(toSjis(c_.EditReverseIPAddress->text()));
    if (ip.empty()) return;
    if (IsInvalidIPAddress(ip)) {
        ctx_.showMessage(QStringLiteral("ＩＰアドレスが、正しく指定されていません。\r\n\r\n"
                                        "「　WWW．XXX．YYY．ZZZ 」の形式( 各： 0-255 ）にして下さい\r\n\r\n【 ") +
                         fromSjis(ip) + QStringLiteral(" 】"));
        return;
    }
    std::string name;
    GetHostNameFromIP(ip, name);
    c_.EditNameByIPAddress->setText(fromSjis(name));
}

// The loop pops every stacked override cursor, since each one needs its own restore.
void IpLookupPage::btnNameByIPAddresClearClick()
{
    c_.EditReverseIPAddress->clear();
    c_.EditNameByIPAddress->clear();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// Besides clearing the host and domain, it asks for the trace buttons and pops every override
// cursor.
void IpLookupPage::btnHostNameClearClick()
{
    c_.EditDomain->clear();
    c_.QueryEdit->setEditText(QString());
    c_.edtIP->clear();
    c_.QueryEdit->clear();
    enableTraceButtons();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

QString IpLookupPage::traceRtHint(const QString &Domain)
{
    return QStringLiteral("端末で「 traceroute ") + Domain + QStringLiteral(" 」を実行します\r\n\r\n"
                                                                        "終わると端末は閉じます");
}

QString IpLookupPage::traceRtFailedText(const QString &Domain)
{
    return QStringLiteral("端末（ x-terminal-emulator ）を起動できませんでした\r\n\r\n"
                          "端末を開いて「 traceroute ") +
           Domain + QStringLiteral(" 」と打ってください");
}

void IpLookupPage::btnWin7TraceRtClick()
{
    std::string domain = toSjis(c_.EditDomain->text());
    // The IPv6 check looks at the same text the domain will be taken from.
    if (NamesIpv6Host(domain.empty() ? toSjis(c_.edtHost->currentText()) : domain)) {
        ctx_.showMessage(Ipv6NotSupportedText());
        return;
    }
    if (domain.empty()) {
        // Falls back to the host box and shows the result in EditDomain.
        domain = WhoisHostPart(toSjis(c_.edtHost->currentText()));
        c_.EditDomain->setText(fromSjis(domain));
    }
    domain = Trim(domain);
    if (domain.empty()) return;
    // The domain is one argument, never read by a shell; one that begins with "-" would be taken
    // for an option, so nothing starts.
    if (domain[0] == '-') {
        ctx_.showMessage(QStringLiteral("「 ") + fromSjis(domain) + QStringLiteral(" 」はﾎｽﾄ名ではありません"));
        return;
    }
    // Passed as an argument list, so the domain reaches traceroute as a single argument.
    const bool started = ctx_.launch({"x-terminal-emulator", "-e", "traceroute", domain});
    ctx_.showMessage(started ? traceRtHint(fromSjis(domain)) : traceRtFailedText(fromSjis(domain)));
    platform::RunPendingEvents(platform::Input::HeldBack);
    std::string ip;
    // Afterwards the domain's address is also shown.
    GetIPFromHostName(domain, ip);
    c_.edtIP->setText(fromSjis(ip));
    enableTraceButtons();
}

// An unset or empty variable falls back to the built-in page.
QString IpLookupPage::globalIpPage()
{
    const QString page = qEnvironmentVariable("VK_GLOBAL_IP_PAGE");
    return page.isEmpty() ? QStringLiteral("https://www.ugtop.com/spill.shtml") : page;
}

void IpLookupPage::btnUGTopClick()
{
    // Switches to the browser tab before loading the page.
    c_.PageControlTraceRoute->setCurrentWidget(c_.PageControlTraceRouteTab01WebBrowser);
    c_.WebBrowserUGTop->Navigate(globalIpPage());
    enableTraceButtons();
}

void IpLookupPage::BitBtnTButtonPageControlMainBodyTab08UtilExitClick()
{
    emit closeRequested();
}
