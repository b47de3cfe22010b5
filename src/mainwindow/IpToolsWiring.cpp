// The IP tools page: what it tells, each event connected to its receiver.
#include "mainwindow/TAMainForm.h"
#include "nettools/IpToolsPage.h"
#include "platform/TWebbrowser.h"

void TAMainForm::wireIpToolsPage()
{
    // Its controls made: its browser gets the set-up every pane of the window got.
    connect(ipToolsPage_, &IpToolsPage::made, this, [this] {
        TWebbrowser *wb = ipToolsPage_->browser();
        wb->Navigate(QStringLiteral("about:blank"));
        watchPageOpens(wb);
    });

    // "終了", a close that waited for a trace, or a command-line whois query ended: the
    // window closes.
    connect(ipToolsPage_, &IpToolsPage::closeRequested, this, &QWidget::close);
}
