/*
 * Carries out what the other pages ask of the batch viewer. Most verbs read or write the shared
 * controls directly and check nothing first, so those controls must already exist. pageShown and
 * handingOver go through the page and do nothing, or answer false, when it is null.
 */
#include "batchview/BatchViewVerbs.h"
#include "batchview/BatchViewControls.h"
#include "platform/BoxItems.h"
#include "batchview/BatchViewPage.h"

void BatchViewVerbs::takeUrl(const QString &Url) { c_.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(Url); }

void BatchViewVerbs::offerUrl(const QString &Url) { AddItemOnce(c_.EditPanelPanelPageControlMainTopTab07BatchPageView, Url); }

void BatchViewVerbs::clearUrls()
{
    c_.EditPanelPanelPageControlMainTopTab07BatchPageView->clear();
    ClearItemList(c_.EditPanelPanelPageControlMainTopTab07BatchPageView);
    // The base page is blanked too, so a cleared viewer shows no earlier index page.
    c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->Navigate(QStringLiteral("about:blank"));
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
}

QString BatchViewVerbs::url() const { return c_.EditPanelPanelPageControlMainTopTab07BatchPageView->text(); }

void BatchViewVerbs::blankBasePage()
{
    c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->Navigate(QStringLiteral("about:blank"));
}

void BatchViewVerbs::clearLinks() { c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear(); }

QList<QSpinBox *> BatchViewVerbs::numberFields() const
{
    return {c_.SpinEditLinkList, c_.SpinEditLinkStart, c_.SpinEditLinkCount};
}

void BatchViewVerbs::takeLinks(const QStringList &Links)
{
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->addItems(Links);
    // With three links the field shows 2.
    c_.SpinEditLinkList->setValue(int(Links.size()) - 1);
}

void BatchViewVerbs::pageShown()
{
    if (page_) page_->PageShown();
}

// False when there is no page.
bool BatchViewVerbs::handingOver() const { return page_ && page_->handingOver(); }
