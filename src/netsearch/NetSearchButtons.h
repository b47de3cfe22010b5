// The net-search page's smaller handlers: keyword buttons, the keyword box's input mode,
// the auxiliary and side browsers, the right pane's back/forward buttons, the title list
// beside the left pane, and the buttons that hand the URL to other pages.
#pragma once
#include "netsearch/NetSearchContext.h"
#include "netsearch/NetSearchControls.h"
#include "platform/KeywordIme.h"
#include "platform/DocEventSink.h"
#include <QList>
#include <QObject>
#include <QPointer>
#include <string>

class NetSearchPage;

class NetSearchButtons : public QObject {
    Q_OBJECT
public:
    NetSearchButtons(NetSearchControls &c, NetSearchPage &search, NetSearchContext ctx, QObject *parent = nullptr);

    void EncloseQuatationClick();
    void btnSearchiAddInsiteClick();
    void edGoogleSearchEnter();
    void edGoogleSearchClick();
    void sbShrinkTopPanelClick();
    void RadioGroupSearchNoListClick();
    void btnR2SClick();
    void btnR2SPasteClick();
    void sbAuxGoClick();
    void sbAuxBwdClick();
    void WebBrowserTradBeforeNavigate2();
    void WebBrowserTradDocumentComplete();
    void sbTargetBrowserBackClick();
    void sbTargetBrowserForwardClick();
    void sbEditBrowsedSearchClick();
    void btnCOPY2DownloadUrlClick();
    void btnChangemainPageClick();
    void sbOpenTargetBwowserClick();
    void sbGoogleExitClick();
    void sbGoogleSearchOpenIEClick();
    void btnSearchSideTopOpenIEClick();
    void btnSearchSideTopClick();
    void btnOnceBaseBrowseClick();
    void btnGetTextFromWebBrowserClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyIme(KeywordImeMode mode);
    void openTrimmedHttp(const QString &text);
    NetSearchControls &c_;
    NetSearchPage &search_;
    NetSearchContext ctx_;
    // The auxiliary browser is an ordinary browser: its sink is never connected.
    DocEventSink FTradDocSink{QStringLiteral("FTradDocSink")};
};
