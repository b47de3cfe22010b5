/*
 * Carries out what other pages ask of the net search page by working directly on the shared
 * controls in c_. It reaches the page through page_ only for its state, its right-pane tabs and
 * its go handler, and checks page_ first each time. While page_ is still null, those parts are
 * skipped and the rest still works. A width or height that cannot be given yet is kept as a widget
 * property ("vkWidth", "vkAskedHeight"). leftWidth can then report the request, and fitTopHeight
 * can fit again from it whenever the tab's height changes. fitTopHeight does nothing until
 * setTopHeight has stored a height.
 */
#include "netsearch/NetSearchVerbs.h"
#include "netsearch/NetSearchControls.h"
#include "netsearch/NetSearchPage.h"
#include "netsearch/PaneDocument.h"
#include "netsearch/TargetTabs.h"
#include "state/AppState.h"
#include "platform/Controls.h"
#include "platform/RichEditTools.h"
#include <QLayout>
#include <QScrollArea>
#include <algorithm>

void NetSearchVerbs::clearUrl() { c_.edGoogleURL->setEditText(QString()); }

void NetSearchVerbs::browseOnLeft(const QString &Url)
{
    c_.edGoogleURL->setEditText(Url);
    // The browser tab is turned to first, so the load shows in the left pane; with page_ null the
    // address is set and the tab turned, but nothing loads.
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab01Browser);
    if (page_) page_->sbForceMainGoClick();
}

TWebbrowser *NetSearchVerbs::browseInAuxPane(const QString &Url)
{
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab12BrowserSideAux);
    c_.WebBrowserTrad->Navigate(Url);
    c_.EditPageControlBaseBrowserTab12BrowserTrad->setEditText(Url);
    return c_.WebBrowserTrad;
}

void NetSearchVerbs::offerSameScreenOnce(bool Offered) { c_.btnOnceBaseBrowse->setEnabled(Offered); }

void NetSearchVerbs::endBatch()
{
    if (page_) page_->context().state->GBatchMode = false;
}

void NetSearchVerbs::restartTargetTabCount()
{
    if (!page_) return;
    // Only a count above one drops back to 1: 4 becomes 1, while 1 or 0 stay as they are.
    int &count = page_->context().state->GTargetTabCount;
    if (count > 1) count = 1;
}

QString NetSearchVerbs::url() const { return c_.edGoogleURL->currentText(); }

void NetSearchVerbs::goLeft()
{
    c_.PageControlBaseBrowser->setCurrentWidget(c_.PageControlBaseBrowserTab01Browser);
    // The go is a click on the button itself, so it needs no page_ and runs whatever handler the
    // button is connected to.
    c_.sbForceMainGo->click();
}

void NetSearchVerbs::showInfoPanel(bool Shown) { c_.PanelPageControlMainTopTab00GoogleSearchRight->setVisible(Shown); }

void NetSearchVerbs::showResultList(bool Shown)
{
    if (Shown) {
        c_.RadioGroupSearchNoList->setItemIndex(1);
        c_.Splitter92->show();
        c_.ListBoxBaseBrowser->show();
        // The list gets 260 pixels and the rest goes to its neighbour; the floor of 261 keeps that
        // rest at least 1 when the splitter has no width yet. A width of 0 gives {260, 1}, and 900
        // gives {260, 640}.
        const int total = std::max(c_.Splitter92->width(), 261);
        c_.Splitter92->setSizes({260, total - 260});
    } else {
        // Hiding takes away only the list; Splitter92 itself stays shown.
        c_.RadioGroupSearchNoList->setItemIndex(0);
        c_.ListBoxBaseBrowser->hide();
    }
}

int NetSearchVerbs::topPanelHeight() const { return c_.PanelPageControlMainTopTab00GoogleSearchTop->height(); }

SearchBaseTab NetSearchVerbs::currentBaseTab() const
{
    QWidget *page = c_.PageControlBaseBrowser->currentWidget();
    if (page == c_.PageControlBaseBrowserTab06HTMLAll) return SearchBaseTab::QueryHtml;
    if (page == c_.PageControlBaseBrowserTab13Html) return SearchBaseTab::TargetHtml;
    return SearchBaseTab::Other;
}

void NetSearchVerbs::whenBaseTabChanges(QObject *Receiver, std::function<void()> Changed)
{
    // Changed is copied into the lambda, and the tab index the signal carries is dropped; the
    // connection ends when the tab widget or Receiver is destroyed.
    QObject::connect(c_.PageControlBaseBrowser, &QTabWidget::currentChanged, Receiver, [Changed] { Changed(); });
}

void NetSearchVerbs::showQueryHtml(const QString &Url) { c_.WebBrowserPageControlBaseBrowserTab06HTML->Navigate(Url); }

std::string NetSearchVerbs::targetHtml() const
{
    // The right pane's current tab browser wins; the fixed TargetBrowser is read when page_ is
    // null or no tab browser is current.
    TWebbrowser *shown = page_ ? page_->tabs().currentTargetBrowser() : nullptr;
    return GetWebBrowserHTMLSrc(shown ? shown : c_.TargetBrowser);
}

void NetSearchVerbs::showTargetHtml(const std::string &Html)
{
    c_.RichEditPageControlBaseBrowserTab13Html->setText(Html);
    // The colouring works on the text just set, so it has to follow setText.
    ColorHTMLRichEdit(c_.RichEditPageControlBaseBrowserTab13Html);
}

void NetSearchVerbs::showTargetCaption(const std::string &Url)
{
    if (page_) page_->tabs().SetTargetUrlCaption(Url);
}

void NetSearchVerbs::setLeftWidth(int Width)
{
    QSplitter *sp = c_.SplitterGoogleSearch;
    // The total is at least Width + 1, so a splitter narrower than Width, or not yet shown, still
    // gives the left Width. For example, width 0 with Width 300 gives {300, 1}.
    const int total = std::max(sp->width(), Width + 1);
    sp->setSizes({Width, std::max(0, total - Width)});
    // The request is kept on the panel, so leftWidth returns it even where the splitter could not
    // give it.
    c_.PanelPageControlMainTopTab00GoogleSearchLeft->setProperty("vkWidth", Width);
}

int NetSearchVerbs::leftWidth() const
{
    const QVariant v = c_.PanelPageControlMainTopTab00GoogleSearchLeft->property("vkWidth");
    // Before any setLeftWidth the property is invalid, and the panel's real width is returned.
    return v.isValid() ? v.toInt() : c_.PanelPageControlMainTopTab00GoogleSearchLeft->width();
}

void NetSearchVerbs::setTopHeight(int Height, QWidget *Page, int WindowHeight)
{
    // The height is stored on the panel, so later fitTopHeight calls, which carry no height, fit
    // to it.
    c_.PanelPageControlMainTopTab00GoogleSearchTop->setProperty("vkAskedHeight", Height);
    fitTopHeight(Page, WindowHeight);
}

void NetSearchVerbs::fitTopHeight(QWidget *Page, int WindowHeight)
{
    TPanel *top = c_.PanelPageControlMainTopTab00GoogleSearchTop;
    const QVariant asked = top->property("vkAskedHeight");
    // Without an asked height there is nothing to fit to.
    if (!asked.isValid()) return;
    // The panes' third counts from the window; the URL rows and the status bar keep theirs.
    int others = c_.PanelPageControlMainTopTab00GoogleSearchRight->sizeHint().height() +
                 c_.StatusBarGoogle->sizeHint().height();
    // Three layout gaps of the page count as well, a negative spacing taken as zero.
    if (QLayout *lay = Page->layout()) others += 3 * std::max(0, lay->spacing());
    // A page not on the screen has no height of its own yet: it is fitted when it shows.
    // A page scrolled sideways loses its scroll bar's height.
    int pageHeight = Page->height();
    // Only a direct child scroll area counts; its viewport's height replaces the page's own.
    if (auto *pageArea = Page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly)) pageHeight = pageArea->viewport()->height();
    // A visible page 900 high, with others at 100 and WindowHeight at 600, leaves 900 - 100 - 200
    // = 600 for the options' area. A hidden page simply gets the asked height.
    const int room = Page->isVisible() ? pageHeight - others - WindowHeight / 3 : asked.toInt();
    // The options keep their rows whole; where the window is too low for them, the area
    // holding them takes the room left and scrolls.
    const int content = TRowClipper::contentHeight(top);
    // The panel is sized against the asked height alone, so its rows stay whole; only the area
    // around it is held to room.
    top->setFixedHeight(FitPanelHeight(asked.toInt(), content, asked.toInt()));
    QWidget *view = top->parentWidget();
    // The panel's parent is taken as a scroll area's viewport, whose parent is the area; under any
    // other nesting no area is sized.
    if (auto *area = view ? qobject_cast<QScrollArea *>(view->parentWidget()) : nullptr) {
        area->setFixedHeight(FitPanelHeight(asked.toInt(), content, room));
        area->updateGeometry();
    }
}

TWebbrowser *NetSearchVerbs::targetBrowser() const
{
    TWebbrowser *shown = page_ ? page_->tabs().currentTargetBrowser() : nullptr;
    return shown ? shown : c_.TargetBrowser;
}
