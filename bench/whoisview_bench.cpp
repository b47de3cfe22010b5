// The whois view taking a long record (1 MB, some 36,000 lines, the answer's bound): the window
// thread's longest pass of its event loop by its own CPU time while the record goes into the
// view and is painted, and its copy kept for the search page (target: under 100 ms), beside the
// same record put in as one edit.
// Usage: [VK_PASSES=1] whoisview_bench [--runs=N]   (VK_PASSES: every pass over 50 ms is printed)
#include "nettools/IpToolsControls.h"
#include "nettools/TWhoisForm.h"
#include "nettools/WhoisCli.h"
#include "nettools/WhoisPage.h"
#include "platform/FormBuilder.h"
#include "platform/TextInPasses.h"
#include "WindowPasses.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "unknown";
    return f.readAll().trimmed().toStdString();
}
}  // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 3;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    std::string answer;
    for (int i = 0; answer.size() < (std::size_t(1) << 20); ++i)
        answer += "line " + std::to_string(i) + ": registrant data of the record\r\n";
    QWidget root;
    root.setObjectName(QStringLiteral("PageControlMainTopTab08WebCodeConversion"));
    FormBuilder b(&root);
    b.add(&root);
    IpToolsControls c;
    c.build(b);
    TWhoisCli cli;
    TWhoisForm form;
    // The copy the window keeps on the search page, on a tab not shown.
    QPlainTextEdit companyInfo;
    TWhoisPageContext ctx;
    ctx.whoisForm = [&form] { return &form; };
    WhoisPage page(c, cli, ctx);
    QObject::connect(&page, &WhoisPage::companyInfoFound, [&companyInfo](const QString &t) { SetPlainTextInPasses(&companyInfo, t); });
    c.PageControlTraceRoute->setCurrentWidget(c.PageControlTraceRouteTab02Whois);
    root.resize(1200, 900);
    root.show();
    waitFor([] { return false; }, 300);
    PassWatch watch(std::getenv("VK_PASSES") != nullptr);
    std::printf("whoisview_bench: a record of %.2f MB; load average at start %s\n", double(answer.size()) / 1048576.0,
                loadAverage().c_str());
    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        // The page's own road: a query begun (to a server that is never reached) and its answer
        // handed over as the client hands it.
        c.WhoisHostEdit->setEditText(QStringLiteral("whois.unreached.invalid"));
        c.QueryEdit->setEditText(QStringLiteral("example.test"));
        page.btnWhoisStartClick();
        watch.start();
        const double t0 = wallMs();
        cli.WhoisResp = answer;
        page.WhoisCli1QueryDone(0);
        waitFor([&] { return !page.running() && !FillingInPasses(&companyInfo); }, 60000);
        const double shown = wallMs() - t0;
        waitFor([] { return false; }, 300);
        const double pass = watch.stop().cpuMs;
        page.btnWhoisCancelClick();
        // The same record as one edit, as a floor of the whole work and the pass it makes.
        c.DisplayMemo->clear();
        waitFor([] { return false; }, 100);
        watch.start();
        const double t1 = wallMs();
        c.DisplayMemo->appendPlainText(QString::fromStdString(answer).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        waitFor([] { return false; }, 300);
        const double whole = wallMs() - t1 - 300;
        const double onePass = watch.stop().cpuMs;
        c.DisplayMemo->clear();
        std::printf("record in the view %.0f ms, longest window pass %.0f ms CPU (target < 100 ms: %s); "
                    "as one edit: %.0f ms, its pass %.0f ms CPU\n",
                    shown, pass, pass < 100 ? "met" : "NOT MET", whole, onePass);
        ok = ok && pass < 100;
    }
    std::printf("load average at end %s\n", loadAverage().c_str());
    return ok ? 0 : 1;
}
