// The WebGUI page's layout: the rows of " 閲覧  " and the heights of the sub-tab panel.
#include "webgui/WebGuiPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/Controls.h"
#include "platform/FlowLayout.h"
#include "platform/FormBuilder.h"
#include "platform/RichEditTools.h"
#include "platform/TWebbrowser.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPageRoom.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QAbstractButton>
#include "platform/Controls.h"
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionViewItem>
#include <QStyleOptionTabWidgetFrame>
#include <QResizeEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QGridLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
// The height that shows Lines lines of a pane's text or list, with its frame.
int paneLines(const QAbstractScrollArea *pane, int lines)
{
    const QFontMetrics fm = pane->fontMetrics();
    int line = fm.lineSpacing();
    if (auto *list = qobject_cast<const TListBox *>(pane)) {
        if (list->count() > 0) {
            line = std::max(line, list->sizeHintForRow(0));
        } else {
            // An empty list's rows as the style will draw them once it has items.
            QStyleOptionViewItem item;
            item.initFrom(list);
            item.font = list->font();
            item.features = QStyleOptionViewItem::HasDisplay;
            item.text = QStringLiteral("Ag");
            line = std::max(line, list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), list).height());
        }
    }
    int frame = std::max(pane->height() - pane->viewport()->height(), 2 * pane->frameWidth());
    // A long line brings the horizontal scroll bar later: its room is kept from the start.
    if (pane->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && !pane->horizontalScrollBar()->isVisible())
        frame += pane->horizontalScrollBar()->sizeHint().height();
    // A text keeps its document's margin above and below its lines; a list's rows start at its top.
    const int margin = qobject_cast<const QAbstractItemView *>(pane) ? 0 : 8;
    return lines * line + frame + margin;
}

int tenLines(const QAbstractScrollArea *pane) { return paneLines(pane, 10); }

// The largest pane of a page: the one whose lines count.
QAbstractScrollArea *mainPane(QWidget *page)
{
    QAbstractScrollArea *best = nullptr;
    for (auto *a : page->findChildren<QAbstractScrollArea *>()) {
        if (!a->isVisibleTo(page) || qobject_cast<QScrollArea *>(a)) continue;
        if (!best || a->height() * a->width() > best->height() * best->width()) best = a;
    }
    return best;
}

// The handle under the sub-tabs: dragged like a splitter's, it gives the height between the
// sub-tabs and the panes below them, which otherwise keep the heights the page sets.
class PanelDragBar : public QWidget {
public:
    PanelDragBar(QWidget *panel, std::function<void(int)> drag)
        : QWidget(panel->parentWidget()), panel_(panel), drag_(std::move(drag))
    {
        setObjectName(QStringLiteral("PanelDragBarWebGUITop"));
        setCursor(Qt::SplitVCursor);
        setFixedHeight(style()->pixelMetric(QStyle::PM_SplitterWidth, nullptr, this) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QStyleOption o;
        o.initFrom(this);
        o.state |= QStyle::State_Horizontal;  // the handle of a splitter whose panes stand one above the other
        style()->drawControl(QStyle::CE_Splitter, &o, &p, this);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        if (e->button() != Qt::LeftButton) return;
        pressY_ = e->globalPosition().y();
        startHeight_ = panel_->height();
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (pressY_ >= 0 && (e->buttons() & Qt::LeftButton)) drag_(startHeight_ + int(e->globalPosition().y() - pressY_));
    }
    void mouseReleaseEvent(QMouseEvent *) override { pressY_ = -1; }

private:
    QWidget *panel_;
    std::function<void(int)> drag_;
    double pressY_ = -1;
    int startHeight_ = 0;
};
}  // namespace

namespace {
// A row that takes the room its box gives it and asks for no more than its least: a sub-tab's
// scroll area sizes its rows by what they ask, so lists that ask for their full height would
// push themselves past the sub-tab's edge.
class FittingRow : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return minimumSizeHint(); }
};

// A panel's rows whose height for a width is their least: where a row of buttons flows, the
// panel asks for its lines and its list's least, not the list's full height.
class LeastRowsLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int heightForWidth(int w) const override
    {
        if (inLeast_) return QVBoxLayout::heightForWidth(w);
        inLeast_ = true;  // the least is worked out from the same pass
        const int h = QVBoxLayout::minimumHeightForWidth(w);
        inLeast_ = false;
        return h;
    }

private:
    mutable bool inLeast_ = false;
};

void rowsByLeast(QWidget *panel)
{
    auto *old = qobject_cast<QVBoxLayout *>(panel->layout());
    if (!old || dynamic_cast<LeastRowsLayout *>(old)) return;
    const QMargins margins = old->contentsMargins();
    const int spacing = old->spacing();
    QList<QPair<QLayoutItem *, int>> items;
    while (old->count() > 0) {
        const int stretch = old->stretch(0);
        items.append({old->takeAt(0), stretch});
    }
    delete old;
    auto *rows = new LeastRowsLayout(panel);
    rows->setContentsMargins(margins);
    rows->setSpacing(spacing);
    for (const auto &[item, stretch] : items) {
        if (QLayout *l = item->layout()) {
            rows->addLayout(l, stretch);
        } else if (QWidget *w = item->widget()) {
            rows->addWidget(w, stretch);
            delete item;
        } else {
            rows->addItem(item);
            rows->setStretch(rows->count() - 1, stretch);
        }
    }
}

// What a tab widget takes beside its page: its tab bar and its frame, as laid out when it is;
// before that, the bar and a frame of four pixels a side.
int tabOverhead(const QTabWidget *t)
{
    const QWidget *page = t->currentWidget();
    if (t->isVisible() && page && page->height() > 0) {
        const int measured = t->height() - page->height();
        if (measured >= t->tabBar()->sizeHint().height() && measured <= t->tabBar()->sizeHint().height() + 8) return measured;
    }
    return t->tabBar()->sizeHint().height() + 8;
}

// The least height at which a tab widget shows the page in front with its controls whole: a page
// that scrolls is measured by the rows inside it, not by the scroll area's own least, and rows
// that flow take the height they have at the page's width.
// Rows that flow at the width less a scroll bar (narrowScroll) are measured there too: a page
// given only the height of its rows at the full width shows a scroll bar the moment a line wraps,
// and with the bar's width gone the lines wrap for good.
int pageLeast(const QTabWidget *tabs, int atWidth = -1, bool narrowScroll = false)
{
    const QWidget *page = tabs->currentWidget();
    if (!page) return 0;
    auto *area = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!area || !area->widget()) return tabs->tabBar()->sizeHint().height() + 8 + page->minimumSizeHint().height();
    const QWidget *rows = area->widget();
    // The width the rows have: the view's, or before the page is laid out (or at the width
    // asked for) the tab widget's less its frame (four pixels a side, as tabOverhead).
    const int width = atWidth >= 0                             ? atWidth - 8 - 2 * area->frameWidth()
                      : page->isVisible() && area->width() > 0 ? area->width() - 2 * area->frameWidth()
                                                               : tabs->width() - 8 - 2 * area->frameWidth();
    // Its bar and frame as laid out, or at their most while the page has not its height yet.
    const int around = tabOverhead(tabs);
    int h = std::max(rows->minimumSizeHint().height(), rows->minimumHeight());
    if (rows->hasHeightForWidth()) {
        h = std::max(h, rows->heightForWidth(width));
        if (narrowScroll) h = std::max(h, rows->heightForWidth(width - area->verticalScrollBar()->sizeHint().width()));
    }
    if (rows->minimumSizeHint().width() > width) h += area->horizontalScrollBar()->sizeHint().height();
    return around + h + 2 * area->frameWidth();
}

// The least width of a tab widget that shows the page in front with its rows whole (those that
// flow at their widest piece).
int pageLeastWidth(const QTabWidget *tabs)
{
    const QWidget *page = tabs->currentWidget();
    if (!page) return 0;
    auto *area = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!area || !area->widget()) return 8 + page->minimumSizeHint().width();
    return 8 + 2 * area->frameWidth() + area->widget()->minimumSizeHint().width();
}

// The height of a toolbar with its rows whole; its buttons flow at its width.
int barRows(const QWidget *bar)
{
    const QLayout *l = bar->layout();
    const int rows = !l ? bar->sizeHint().height()
                     : l->hasHeightForWidth() && bar->width() > 0 ? l->totalHeightForWidth(bar->width())
                                                                  : l->totalMinimumSize().height();
    return std::max(rows, bar->minimumHeight());
}
}  // namespace

namespace webgui_room {

int panelRoom(const PageNeeds &n)
{
    const int want = std::max(n.panesWant, n.panesTen);
    return std::max(n.panelLeast, std::max(n.room - want, std::min(n.frontNeed, n.room - n.panesLeast)));
}

BesideWidths besideWidths(const BesideNeeds &n, bool lowerFirst)
{
    BesideWidths w;
    if (n.sourceNarrow + n.lowerLeast > n.width) return w;
    w.fits = true;
    const int share = lowerFirst ? std::min(n.width * 5 / 8, n.width - n.sourceNarrow) : n.width / 2;
    w.lower = std::max(n.lowerLeast, share);
    w.source = n.width - w.lower;
    return w;
}

SourceShares shareSource(const SourceNeeds &n, bool lowerFirst, int lowerBeside)
{
    SourceShares s;
    s.bar = n.rows;
    const int rest = n.room - n.rows;
    const int besideRest = rest + n.splitHandle;
    // Beside the search list the text stands beside also when it has not its ten lines there:
    // it keeps the whole height under the toolbar rather than a line or two above the list.
    const int besideText = lowerFirst ? n.sourceTen : 0;
    if (rest < n.sourceTen + n.lowerNeed && lowerBeside >= 0 && besideRest >= std::max(besideText, lowerBeside)) {
        s.source = s.lower = besideRest;
        s.beside = true;
        return s;
    }
    if (lowerFirst && rest < n.sourceLeast + n.lowerNeed && n.room >= n.sourceLine + n.lowerLeast) {
        s.lower = std::max(n.lowerLeast, std::min(n.lowerNeed, n.room - n.sourceLeast));
        s.source = n.room - s.lower;
        s.scrolls = s.barAbove = true;
        return s;
    }
    if (rest < n.sourceLine + n.lowerLeast) {
        s.source = std::max(n.sourceLine, rest);
        s.lower = n.lowerLeast;
        s.scrolls = true;
        return s;
    }
    if (lowerFirst) {
        s.lower = n.lowerNeed;
        s.source = rest - s.lower;
    } else {
        s.source = std::min(n.sourceTen, rest - n.lowerLeast);
        s.lower = rest - s.source;
    }
    return s;
}

}  // namespace webgui_room

// The heights the page asks for its sub-tabs were made for one screen: " 閲覧  " gets at least
// what its rows need, and no sub-tab takes the room the editor and the source panes need below
// it, whoever sets the height (other pages set the panel directly).
void WebGuiPage::setPanelHeight(int h)
{
    requestedHeight_ = h;
    draggedHeight_ = -1;
    applyPanelHeight();
}

// The user's drag holds until the page sets a height again; the panes below keep the least
// that leaves their toolbars in place.
void WebGuiPage::dragPanel(int h)
{
    draggedHeight_ = std::max(h, c_.PageControlWebGUITop->tabBar()->sizeHint().height() + 8);
    applyPanelHeight();
}

void WebGuiPage::applyPanelHeight()
{
    QWidget *panel = c_.PanelPageControlMainBodyDHTMLTop;
    int h = requestedHeight_;
    const bool dragged = draggedHeight_ >= 0;
    if (dragged) h = draggedHeight_;
    else if (c_.PageControlWebGUITop->currentWidget() == c_.PageControlWebGUITopTab01Main) {
        const int rows = rowsHeight() + tabOverhead(c_.PageControlWebGUITop);
        h = std::max(h, rows);
    }
    h = std::min(h, panelRoom(dragged));
    if (c_.PageControlWebGUITop->currentWidget() == c_.PageControlWebGUITopTab01Main) {
        h = wholeRows(h);
        // The rows a user opens and saves with stay whole whatever the panes below ask, unless
        // the user dragged the band smaller.
        if (!dragged) h = std::max(h, std::min(openRowsHeight(), panelRoom(true)));
    }
    appliedHeight_ = h;
    if (panel->height() != h || panel->minimumHeight() != h || panel->maximumHeight() != h) panel->setFixedHeight(h);
}

// The height the rows of " 閲覧  " take at the width they have: the toolbar's buttons flow into
// more lines on a narrower page.
int WebGuiPage::rowsHeight() const
{
    QWidget *tab = c_.PageControlWebGUITopTab01Main;
    auto *area = tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!area || !area->widget()) return tab->sizeHint().height();
    QWidget *host = area->widget();
    const int width = area->viewport()->width() > 0 ? area->viewport()->width() : tab->width();
    const int h = host->hasHeightForWidth() ? host->heightForWidth(width) : -1;
    return (h > 0 ? h : host->sizeHint().height()) + 2 * area->frameWidth();
}

// The height of the sub-tabs that shows the rows of " 閲覧  " down to the toolbar whole: the
// URL row, the local-file row and the toolbar with its opens, saves and re-indentation.
int WebGuiPage::openRowsHeight() const
{
    QWidget *tab = c_.PageControlWebGUITopTab01Main;
    auto *area = tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *host = area ? area->widget() : tab;
    QLayout *rows = host->layout();
    if (!rows || !tab->isVisible()) return 0;
    const int at = rows->indexOf(c_.ToolBar1);
    if (at < 0) return 0;
    const QRect bar = rows->itemAt(at)->geometry();
    if (bar.isEmpty()) return 0;
    const int around = c_.PanelPageControlMainBodyDHTMLTop->height() - (area ? area->viewport()->height() : tab->height());
    return bar.bottom() + 1 + 1 + around;
}

// A height for the sub-tabs at which the rows of " 閲覧  " that show are whole: the edge falls
// between two rows (the rest is reached by scrolling), never through a row's buttons.
int WebGuiPage::wholeRows(int h) const
{
    QWidget *tab = c_.PageControlWebGUITopTab01Main;
    auto *area = tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *host = area ? area->widget() : tab;
    QLayout *rows = host->layout();
    if (!rows || !tab->isVisible()) return h;
    // What the panel has besides the rows: the tab bar and the frames.
    const int around = c_.PanelPageControlMainBodyDHTMLTop->height() - (area ? area->viewport()->height() : tab->height());
    const int room = h - around;
    if (room >= host->minimumSizeHint().height()) return h;
    int fits = rows->contentsMargins().top();
    for (int i = 0; i < rows->count(); ++i) {
        const QRect r = rows->itemAt(i)->geometry();
        if (r.isEmpty()) continue;
        if (r.bottom() + 1 > room) break;
        fits = r.bottom() + 1;
    }
    return std::max(fits + around, c_.PageControlWebGUITop->tabBar()->sizeHint().height() + 8);
}

// The most the sub-tabs may take: the page's visible height (the page never scrolls, so its
// status bar stays in sight) less the status bar, shared by the rule of webgui_room::panelRoom.
int WebGuiPage::panelRoom(bool dragged) const
{
    QWidget *panel = c_.PanelPageControlMainBodyDHTMLTop;
    QWidget *host = panel->parentWidget();
    // Hidden, the page has no size to go by; it is measured again when it is shown.
    if (!host || !host->isVisible()) return requestedHeight_;
    int visible = host->height();
    if (auto *area = host->parentWidget() ? qobject_cast<QScrollArea *>(host->parentWidget()->parentWidget()) : nullptr)
        if (area->widget() == host) visible = area->viewport()->height();
    int others = c_.StatusBar->isVisibleTo(host) ? c_.StatusBar->sizeHint().height() : 0;
    if (QLayout *l = host->layout()) {
        const QMargins m = l->contentsMargins();
        others += m.top() + m.bottom() + 2 * std::max(0, l->spacing());
        if (panelBar_ && l->indexOf(panelBar_) >= 0) others += panelBar_->height() + std::max(0, l->spacing());
    }
    // Below: the whole source's tab with its toolbar whole, its text and the lower tab in front.
    const int splitLeast = c_.SplitterWebGUI->minimumSizeHint().height();
    const int right = tabOverhead(c_.PageControlGUIRight) + barRows(c_.PanelPageControlGUIRightTab02AllHTMLSrcTop) +
                      c_.SplitterGUIRightAllHTMLSrcTop->handleWidth() + c_.SplitterGUIRightAllHTMLSrc->handleWidth();
    QTabWidget *lower = c_.PageControlGUIRightTab02AllHTMLSrcRight;
    const int lowerLeast = pageLeast(lower);
    TRichEdit *source = c_.RichEditPageControlGUIRightEntireSrc;
    const int sourceLeast = std::max(paneLines(source, 3), source->minimumSizeHint().height());
    // The raw source's tab, with its toolbar unfolded.
    auto unfolded = [](QWidget *p) { return std::max(0, p->minimumSizeHint().height() - p->minimumHeight()); };
    const int orgWhole = tabOverhead(c_.PageControlGUIRight) + c_.SplitterGUIOrgHTMLSrcTop->minimumSizeHint().height() +
                         unfolded(c_.PanelPageControlGUIRightTab03OrgHTMLSrcTop);
    const int whole = std::max(right + sourceLeast + lowerLeast, orgWhole);
    const int ten = right + tenLines(source) + lowerLeast;

    webgui_room::PageNeeds n;
    n.room = visible - others;
    n.panelLeast = c_.PageControlWebGUITop->tabBar()->sizeHint().height() + 8;
    n.panesLeast = std::max(splitLeast, right + paneLines(source, 1));
    // A sub-tab of lists or of a source text brought forward is what the user works in: the
    // panes below keep their controls whole and a third of the page; beside the others the
    // whole source keeps ten lines and two fifths of the page. A height the user dragged to
    // leaves the panes below their least.
    QWidget *front = c_.PageControlWebGUITop->currentWidget();
    const bool lists = front == c_.PageControlWebGUITopTab05CSS || front == c_.PageControlWebGUITopTab06JAVA ||
                       front == c_.PageControlWebGUITopTab07Frame ||
                       front == c_.PageControlWebGUITopTab08Ahref || front == c_.PageControlWebGUITopTab10ImageList ||
                       front == c_.PageControlWebGUITopTab02HTMLSrc || front == c_.PageControlWebGUITopTab03Head ||
                       front == c_.PageControlWebGUITopTab04Body;
    // Ten lines of the whole source with its lower tabs beside it, as a low screen shows them.
    int viewAround = 0;  // the tab's scrolled view around the toolbar and the text, as shareSourceSplit measures it
    if (auto *area = c_.PageControlGUIRightTab02AllHTMLSrc->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly)) {
        viewAround = 2 * area->frameWidth();
        if (QLayout *l = area->widget() ? area->widget()->layout() : nullptr)
            viewAround += l->contentsMargins().top() + l->contentsMargins().bottom();
    }
    viewAround += c_.SplitterGUIRightAllHTMLSrcTop->height() - c_.SplitterGUIRightAllHTMLSrcTop->contentsRect().height();
    // Two pixels to spare: the tab's view settles a pixel lower once its lower tabs stand beside.
    // Beside, the handle between the text and the lower tabs stands upright: no height of its own.
    n.panesTen = dragged ? 0 : right - c_.SplitterGUIRightAllHTMLSrc->handleWidth() + viewAround + tenLines(source) + 2;
    n.panesWant = dragged ? n.panesLeast
                  : lists ? std::max({splitLeast, whole, visible / 3 + 1})
                          : std::max({splitLeast, whole, ten, visible * 2 / 5});
    // " 閲覧  " keeps its rows by its own rule (applyPanelHeight); another sub-tab stands whole
    // with its lists' ten lines.
    n.frontNeed = front == c_.PageControlWebGUITopTab01Main ? n.panelLeast
                                                            : pageLeast(c_.PageControlWebGUITop, -1, true);
    return webgui_room::panelRoom(n);
}

// Keeps the panel's height within its room when the page or its view is resized, or when
// another page set the panel's height (that height is then the one asked for).
bool WebGuiPage::panelHeightEvent(QObject *watched, QEvent *event)
{
    QWidget *panel = c_.PanelPageControlMainBodyDHTMLTop;
    // A lower tab's rows asked for another height (its buttons flowed into more lines at a new
    // width): the whole source's tab is shared again, once the event loop has laid them out.
    if (event->type() == QEvent::LayoutRequest && watched->property("vkLowerRows").toBool()) {
        if (!shareQueued_) {
            shareQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                shareQueued_ = false;
                shareSourceSplit(lowerFirst_);
            });
        }
        return false;
    }
    if ((watched == c_.SplitterGUIRightAllHTMLSrcTop || watched == sourceView_) && event->type() == QEvent::Resize) {
        const auto *r = static_cast<QResizeEvent *>(event);
        if (r->oldSize() != r->size()) shareSourceSplit(lowerFirst_);
        return false;
    }
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Show) &&
        (watched == panel->parentWidget() || watched == pageViewport_)) {
        if (event->type() == QEvent::Show) fitSourcePaneWidth();
        applyPanelHeight();
        return true;
    }
    if (watched == panel && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) &&
        panel->minimumHeight() == panel->maximumHeight() && panel->minimumHeight() != appliedHeight_) {
        requestedHeight_ = panel->minimumHeight();
        draggedHeight_ = -1;
        QTimer::singleShot(0, this, [this] { applyPanelHeight(); });
        return true;
    }
    return false;
}

// The whole-source pane's toolbar rows stay whole on a narrow screen: the editor gives up the
// width they need instead of the pane cutting them. Measured when the page shows, once its
// controls have their final texts and visibility.
void WebGuiPage::fitSourcePaneWidth()
{
    auto *area = c_.PageControlGUIRightTab02AllHTMLSrc->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (!area) return;
    const int need = area->widget()->minimumSizeHint().width() + 2 * area->frameWidth() +
                     area->verticalScrollBar()->sizeHint().width() + 8;
    c_.PageControlGUIRight->setMinimumWidth(std::max(200, need));
}


// Below the toolbar of " 全HTML ", the whole-source pane and the lower tabs share the tab's view
// by the rule of webgui_room::shareSource; the toolbar stays whole unless the user folds it.
void WebGuiPage::shareSourceSplit(bool lowerFirst)
{
    QSplitter *top = c_.SplitterGUIRightAllHTMLSrcTop, *split = c_.SplitterGUIRightAllHTMLSrc;
    TRichEdit *source = c_.RichEditPageControlGUIRightEntireSrc;
    QTabWidget *lower = c_.PageControlGUIRightTab02AllHTMLSrcRight;
    if (!top->isVisible() || top->count() != 2 || split->count() != 2) return;
    auto *area = c_.PageControlGUIRightTab02AllHTMLSrc->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    // The tab's view, not the splitter's height: that is the rows' least while the tab scrolls.
    int view = top->height();
    if (area && area->widget() && area->widget()->isAncestorOf(top)) {
        view = area->height() - 2 * area->frameWidth() - (top->height() - top->contentsRect().height());
        if (area->horizontalScrollBar()->isVisible()) view -= area->horizontalScrollBar()->height();
        if (QLayout *l = area->widget()->layout()) view -= l->contentsMargins().top() + l->contentsMargins().bottom();
    }
    webgui_room::SourceNeeds n;
    n.room = view - top->handleWidth() - split->handleWidth();
    n.rows = barRows(c_.PanelPageControlGUIRightTab02AllHTMLSrcTop);
    n.splitHandle = split->handleWidth();
    n.sourceLine = paneLines(source, 1);
    n.sourceTen = tenLines(source);
    n.sourceLeast = std::max(paneLines(source, 3), source->minimumSizeHint().height());
    // Below the text the lower tab has the tab's width; its ten lines count from the least its
    // main list or text asks for, not from a height a layout pass left.
    const int width = top->width();
    n.lowerLeast = pageLeast(lower, width);
    n.lowerNeed = n.lowerLeast;
    if (QWidget *page = lower->currentWidget())
        if (QAbstractScrollArea *pane = mainPane(page))
            n.lowerNeed = std::max(n.lowerLeast, n.lowerLeast - std::max(pane->minimumSizeHint().height(), pane->minimumHeight()) +
                                                     tenLines(pane));
    // Beside the text: a short line of it stays readable (28 characters) by the lower tab with
    // its rows whole.
    webgui_room::BesideNeeds b;
    b.width = width - split->handleWidth();
    b.sourceNarrow = 28 * source->fontMetrics().horizontalAdvance(QLatin1Char('0')) + 2 * source->frameWidth() +
                     source->verticalScrollBar()->sizeHint().width();
    b.lowerLeast = pageLeastWidth(lower);
    const webgui_room::BesideWidths w = webgui_room::besideWidths(b, lowerFirst);
    const webgui_room::SourceShares s = webgui_room::shareSource(n, lowerFirst, w.fits ? pageLeast(lower, w.lower) : -1);
    // The text may give way below the least its scroll bars ask for, down to one line.
    if (source->minimumHeight() != n.sourceLine) source->setMinimumHeight(n.sourceLine);
    const Qt::Orientation way = s.beside ? Qt::Horizontal : Qt::Vertical;
    if (split->orientation() != way) split->setOrientation(way);
    if (s.beside) {
        if (top->minimumHeight() != 0) top->setMinimumHeight(0);
        top->setSizes({s.bar, s.source});
        split->setSizes({w.source, w.lower});
        if (auto *view = qobject_cast<QScrollArea *>(sourceView_)) view->verticalScrollBar()->setValue(0);
        return;
    }
    // Scrolling, the tab holds its rows at their least and the lower tabs stand below the view.
    const int least = s.scrolls ? s.bar + s.source + s.lower + top->handleWidth() + split->handleWidth() : 0;
    if (top->minimumHeight() != least) top->setMinimumHeight(least);
    top->setSizes({s.bar, s.source + s.lower + split->handleWidth()});
    split->setSizes({s.source, s.lower});
    // The view starts under the toolbar when it stands above it; once the rows are laid out.
    if (auto *view = qobject_cast<QScrollArea *>(sourceView_)) {
        const int at = s.barAbove ? s.bar : 0;
        view->verticalScrollBar()->setValue(at);
        QTimer::singleShot(0, view, [view, at] { view->verticalScrollBar()->setValue(at); });
    }
}

void WebGuiPage::layoutPage()
{
    // " 閲覧  ": the URL row, the local-file row, the toolbar, the retry hint and the options,
    // each row as wide as the page.
    QWidget *tab = c_.PageControlWebGUITopTab01Main;
    auto *area = tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *host = area ? area->widget() : tab;
    c_.BtnEditDownloadLocalFile->setParent(host);
    delete host->layout();  // the rows the builder made; the controls stay
    auto *v = new QVBoxLayout(host);
    // Tight: at 1024x768 the URL row, the file row and the toolbar's two lines stand whole
    // beside ten lines of the source below.
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(1);
    auto row = [&](std::initializer_list<QWidget *> ws, QWidget *stretch) {
        auto *h = new QHBoxLayout;
        h->setSpacing(4);
        for (QWidget *w : ws) {
            if (!w) continue;
            h->addWidget(w, w == stretch ? 1 : 0);
            w->show();
        }
        if (!stretch) h->addStretch(1);
        v->addLayout(h);
        return h;
    };
    c_.ComboBoxGUIEditorURL->setMinimumWidth(300);
    c_.ComboBoxGUIEditorURL->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row({new QLabel(QStringLiteral("URL"), host), c_.ComboBoxGUIEditorURL, c_.btnGUIEditorURLPaste, c_.btnGUIEditorURLNavigate,
         c_.sbWebGUIEditorOpenIE},
        c_.ComboBoxGUIEditorURL);
    c_.BtnEditDownloadLocalFile->setMinimumWidth(300);
    c_.BtnEditDownloadLocalFile->button()->hide();  // no handler serves its "..."
    row({new QLabel(QStringLiteral("ﾛｰｶﾙ・ﾌｧｲﾙ"), host), c_.BtnEditDownloadLocalFile, c_.btnGUIEditorLocalFile,
         c_.btnGUIEditorURLOpen, c_.btnOpenFileDirect, c_.sbGUILocalIEOpen},
        c_.BtnEditDownloadLocalFile);
    // The toolbar's buttons (the opens' saves and the re-indentation) flow in as few lines as
    // the width allows, so they stand whole under the local-file row on a small screen.
    if (QLayout *bar = c_.ToolBar1->layout(); bar && !dynamic_cast<TFlowLayout *>(bar)) {
        QList<QWidget *> buttons;
        std::function<void(QLayout *)> collect = [&](QLayout *l) {
            for (int i = 0; i < l->count(); ++i) {
                if (QWidget *w = l->itemAt(i)->widget()) buttons << w;
                else if (QLayout *inner = l->itemAt(i)->layout()) collect(inner);
            }
        };
        collect(bar);
        delete bar;
        auto *flow = new TFlowLayout(c_.ToolBar1, 4);
        flow->setContentsMargins(2, 1, 2, 1);
        for (QWidget *w : buttons) flow->addWidget(w);
    }
    v->addWidget(c_.ToolBar1);
    // The hint on a page whose source does not come follows the buttons a user works with, so
    // a small screen shows those first.
    row({c_.LabelGUIEditorURLRetryHead, c_.btnGUIEditorURLRetryNavigate, c_.LabelGUIEditorURLRetryTail}, nullptr);
    // The options: the charset choice first, then the indentation options, in two rows.
    row({c_.RadioGroupGULocalFileICharCode, c_.RadioGroupTDIndentation, c_.RadioGroupGUIHTMLOption,
         c_.RadioGroupIndentImgAlt, c_.RadioGroupCommntBar},
        nullptr);
    row({c_.RadioGroupAdjustHTMLTree, c_.RadioGroupEmptyElement, c_.RadioGroupHTMLNodePosition,
         c_.RadioGroupPageControlGUIRightTopEntireSrc, new QLabel(QStringLiteral("H:"), host), c_.SpinEditGUIAreaHeight,
         c_.SpinEditGUIGUIdMaxlen},
        nullptr);
    row({c_.CheckBoxGUIIndent, c_.CheckBoxPageControlGUIRightTopEitireSrc, c_.CheckBoxPageControlGUIRightTopOrgEitireSrc,
         c_.RadioGroupRemoveIndentComment, c_.CheckBoxInhibitGetSource},
        nullptr);
    v->addStretch(1);

    layoutFileListTabs();
    layoutSourceTextTabs();
    layoutAggregateTabs();
    // The lower tabs' rows of buttons flow, so that beside the whole source, at half the
    // width, they stand whole in more lines.
    for (QWidget *w : std::initializer_list<QWidget *>{c_.EditPageControllGUIRightTab02AllHTMLSrcTab07CSS,
                                                       c_.EditPanelPageControllGUIRightTab02AllHTMLSrcTab08JAVA,
                                                       c_.EditPageControllGUIRightTab02AllHTMLSrcTab04Afterrc})
        MakeRowFlow(w);
    // The re-indent result's two rows flow as one, its fold button after the search's, so that
    // the copy and the list's clear share the last line.
    if (TFlowLayout *first = MakeRowFlow(c_.EditIndentListSearch)) {
        TFlowLayout *second = MakeRowFlow(c_.btnListBoxGUISaveFinal);
        if (second && second != first) {
            first->addWidget(c_.sbbtnEditSearcGUIIndentSquueze);
            while (QLayoutItem *item = second->takeAt(0)) {
                if (QWidget *w = item->widget(); w && w != c_.sbbtnEditSearcGUIIndentSquueze) first->addWidget(w);
                delete item;
            }
            c_.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop->layout()->removeItem(second);
            delete second;
        }
    }
    // " CSS統合 "'s flowing row shares a panel with a list.
    rowsByLeast(c_.PanelPageControllGUIRightTab02AllHTMLSrcTab07CSSTop);
    for (int i = 0; i < c_.PageControlGUIRightTab02AllHTMLSrcRight->count(); ++i) {
        QWidget *page = c_.PageControlGUIRightTab02AllHTMLSrcRight->widget(i);
        auto *area = page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        if (!area || !area->widget()) continue;
        area->widget()->setProperty("vkLowerRows", true);
        area->widget()->installEventFilter(this);
        // Rows that flow ask for their lines, not for their lists' and texts' full height.
        SizeRowsByLeast(page);
    }
    // The source texts of " HTMLｿｰｽ ", " Head " and " Body " and the lists of links and images
    // ask for their ten lines, so the sub-tab in front is given them; the lists of " CSS統合 " keep three, so beside the rows
    // of " 閲覧  " the tab stands whole above a line of the whole source.
    for (QAbstractScrollArea *text : std::initializer_list<QAbstractScrollArea *>{c_.MemoHTMLSrc, c_.Memohead, c_.MemoBody, c_.ListBoxLinkList, c_.ListBoxImageList})
        text->setMinimumHeight(tenLines(text));
    // " Head " as " HTMLｿｰｽ ": its text's ten lines beside ten of the whole source at 768 px.
    if (auto *area = c_.PageControlWebGUITopTab03Head->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly))
        if (QLayout *l = area->widget() ? area->widget()->layout() : nullptr) l->setContentsMargins(2, 0, 2, 0);
    for (TListBox *l : {c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop, c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSBottom})
        l->setMinimumHeight(3 * l->fontMetrics().lineSpacing() + 2 * l->frameWidth() + 4);
    // No margin above and below the sub-tabs, nor inside the whole source's tab: on a screen 768
    // pixels high those pixels go to the lines of the sub-tab and of the whole source.
    auto *sourceArea = c_.PageControlGUIRightTab02AllHTMLSrc->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    for (QLayout *l : {c_.PanelPageControlMainBodyDHTMLTop->layout(), sourceArea && sourceArea->widget() ? sourceArea->widget()->layout() : nullptr})
        if (l) l->setContentsMargins(l->contentsMargins().left(), 0, l->contentsMargins().right(), 0);
    // The label above the sub-tabs is never given a text: it takes no row from the panes.
    if (c_.LabelPanelPageControlMainBodyDHTMLTop->text().isEmpty()) c_.LabelPanelPageControlMainBodyDHTMLTop->hide();

    // The editor and the source panes share the width; no splitter of the page lets a pane or
    // a toolbar row shrink to nothing.
    for (QSplitter *sp : c_.PanelPageControlMainBodyDHTMLTop->window()->findChildren<QSplitter *>())
        if (c_.PageControlWebGUITop->isAncestorOf(sp) || c_.SplitterWebGUI->isAncestorOf(sp) || sp == c_.SplitterWebGUI)
            sp->setChildrenCollapsible(false);
    c_.SplitterWebGUI->setStretchFactor(0, 1);
    c_.SplitterWebGUI->setStretchFactor(1, 1);
    c_.PageControlGUILeft->setMinimumWidth(200);
    c_.PageControlGUIRight->setMinimumWidth(200);
    c_.SplitterWebGUI->setSizes({1000, 1000});
    c_.SplitterGUIRightAllHTMLSrcTop->installEventFilter(this);
    // While the tab scrolls its rows keep their height: the view's own resizes say the room.
    sourceView_ = c_.PageControlGUIRightTab02AllHTMLSrc->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    if (sourceView_) sourceView_->installEventFilter(this);
    // A lower tab the user (or a run showing its result) brings forward gets its share, and the
    // sub-tabs above leave the room it needs whole.
    connect(c_.PageControlGUIRightTab02AllHTMLSrcRight, &QTabWidget::currentChanged, this, [this] {
        lowerFirst_ = c_.PageControlGUIRightTab02AllHTMLSrcRight->currentWidget() !=
                      c_.PageControllGUIRightTab02AllHTMLSrcTab02SearchList;
        // Twice: the tab brought forward is measured once it is laid out at its new height.
        QTimer::singleShot(0, this, [this] {
            applyPanelHeight();
            shareSourceSplit(lowerFirst_);
            QTimer::singleShot(0, this, [this] { shareSourceSplit(lowerFirst_); });
        });
    });
    QWidget *panel = c_.PanelPageControlMainBodyDHTMLTop;
    panel->installEventFilter(this);
    if (QWidget *p = panel->parentWidget()) {
        if (auto *box = qobject_cast<QBoxLayout *>(p->layout()); box && box->indexOf(panel) >= 0 && !panelBar_) {
            panelBar_ = new PanelDragBar(panel, [this](int h) { dragPanel(h); });
            box->insertWidget(box->indexOf(panel) + 1, panelBar_);
        }
        p->installEventFilter(this);
        if (auto *view = p->parentWidget(); view && qobject_cast<QScrollArea *>(view->parentWidget())) {
            pageViewport_ = view;
            view->installEventFilter(this);
        }
    }
}

// " HTMLｿｰｽ " and " Body ": the text at the left with the whole height of the sub-tab, its
// buttons, its search and its lists of hits beside it, so that at 1024x768 the text shows ten
// lines in the room of a sub-tab.
void WebGuiPage::layoutSourceTextTabs()
{
    const struct {
        QWidget *tab;
        std::vector<QWidget *> buttons;
        QWidget *search, *text, *lists;
    } tabs[] = {{c_.PageControlWebGUITopTab02HTMLSrc,
                 {c_.btnGUIReload, c_.btnPageControlWebGUITopTab02MakeColor, c_.btnPageControlWebGUITopTab02MakeBlack,
                  c_.btnPageControlWebGUITopTab02COPY2Clipboard, c_.sbHTMLSrcbatchpaste, c_.btnHTMLSearchBatchFind,
                  c_.btnSaveHTMLSr, c_.btnSaveHTMLSrWithName},
                 c_.SearchKeyWord, c_.MemoHTMLSrc, c_.ListBoxHTMLSrc},
                {c_.PageControlWebGUITopTab04Body,
                 {c_.btnReMakeBodyColor, c_.btnMakeBodyColor, c_.btnHTMLBody2Black, c_.btnBodyPaste, c_.btnBodySearch},
                 c_.EditBodySearch, c_.MemoBody, c_.SplitterBodyLists}};
    QLabel *labels[] = {c_.LabelHTMLSrcLineColumn, c_.LabelBodySearch};
    int n = 0;
    for (const auto &t : tabs) {
        auto *area = t.tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QWidget *host = area ? area->widget() : t.tab;
        delete host->layout();  // the rows the builder made; the controls stay
        auto *v = new QVBoxLayout(host);
        // No margin above and below: at 768 px the text's ten lines stand beside ten of the whole
        // source below.
        v->setContentsMargins(2, 0, 2, 0);
        auto *split = new QSplitter(Qt::Horizontal, host);
        split->setObjectName(t.tab->objectName() + QStringLiteral("TextAndTools"));
        auto *side = new QWidget(split);
        auto *grid = new QGridLayout(side);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        int i = 0;
        for (QWidget *w : t.buttons) {
            grid->addWidget(w, i / 3, i % 3);
            ++i;
        }
        const int row = (i + 2) / 3;
        grid->addWidget(t.search, row, 0, 1, 2);
        grid->addWidget(labels[n++], row, 2);
        grid->addWidget(t.lists, row + 1, 0, 1, 3);
        grid->setRowStretch(row + 1, 1);
        // The lists give way first: the sub-tab does not scroll its buttons out of sight.
        const int twoLines = 2 * t.text->fontMetrics().lineSpacing() + 8;
        t.lists->setMinimumHeight(twoLines);
        for (QWidget *l : t.lists->findChildren<TListBox *>()) l->setMinimumHeight(twoLines);
        split->addWidget(t.text);
        split->addWidget(side);
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 1);
        v->addWidget(split, 1);
    }
}

// " CSS統合 " and " JAVA統合 ": under their row of keyword and buttons, the text at the left and
// its lists (the colours, the hits) beside it, so that beside the whole source, on a screen
// 768 pixels high, the text keeps ten lines of the tab's height.
void WebGuiPage::layoutAggregateTabs()
{
    const struct {
        QWidget *tab;
        QWidget *text;
        std::vector<QWidget *> lists;
    } tabs[] = {{c_.PageControllGUIRightTab02AllHTMLSrcTab07CSS, c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS,
                 {c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSTop, c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSBottom}},
                {c_.PageControllGUIRightTab02AllHTMLSrcTab08JAVA, c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA,
                 {c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab08JAVATopBottom}}};
    for (const auto &t : tabs) {
        auto *area = t.tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QWidget *host = area ? area->widget() : t.tab;
        auto *box = qobject_cast<QBoxLayout *>(host->layout());
        const int at = box ? box->indexOf(t.text) : -1;
        if (at < 0) continue;
        auto *split = new QSplitter(Qt::Horizontal, host);
        split->setObjectName(t.tab->objectName() + QStringLiteral("TextAndLists"));
        split->addWidget(t.text);
        auto *side = new QWidget(split);
        auto *column = new QVBoxLayout(side);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        for (QWidget *l : t.lists) {
            if (QWidget *p = l->parentWidget(); p && p->layout()) p->layout()->removeWidget(l);
            column->addWidget(l, 1);
        }
        column->addStretch(0);
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 1);
        // The rows above keep their own height; the text and its lists take the rest.
        for (int i = 0; i < box->count(); ++i) box->setStretch(i, 0);
        box->insertWidget(at, split, 1);
    }
}

// " CSS ", " JAVA " and " FrameSet ": the list of the page's files stands right under the rows of
// buttons, the charset choice (and "JSを整形") at its left, so a small screen shows the list rather than the
// choice's items. The aggregation's clear and save buttons stand under the choice, where the
// column has room beside the lists: the rows above keep a line fewer, and that line goes to the
// whole source below on a low screen.
void WebGuiPage::layoutFileListTabs()
{
    const struct {
        QWidget *tab;
        QSplitter *lists;
        TListBox *files;
        std::vector<QWidget *> side;
    } tabs[] = {{c_.PageControlWebGUITopTab05CSS, c_.SplitterGUICSS, c_.ListBoxGUICSS,
                 {c_.RadioGroupWebGUICSS, c_.btnClearGUICSS, c_.btnGetGUICSSFile, c_.btnSaveGUICSSFile}},
                {c_.PageControlWebGUITopTab06JAVA, c_.SplitterGUIJAVA, c_.ListBoxGUIJAVA,
                 {c_.CheckBoxFixJS, c_.RadioGroupWebGUIJAVA, c_.btnClearGUIJAVA, c_.btnSaveGUIJavFile}},
                {c_.PageControlWebGUITopTab07Frame, c_.SplitterFrameSet, c_.ListBoxFrameURL, {c_.RadioGroupFrameSetCharCode}}};
    // The style sheets' and the scripts' long charset choices in two columns stand whole beside
    // the lists' first lines.
    for (TRadioGroup *choice : {c_.RadioGroupWebGUICSS, c_.RadioGroupWebGUIJAVA}) choice->setColumns(2);
    for (const auto &t : tabs) {
        auto *area = t.tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QWidget *host = area ? area->widget() : t.tab;
        auto *box = qobject_cast<QBoxLayout *>(host->layout());
        int at = box ? box->indexOf(t.lists) : -1;
        if (at < 0) continue;
        // The rows of buttons above the lists flow together: on a small screen two short rows
        // share a line.
        auto *flow = new TFlowLayout(nullptr, 4);
        int first = -1;
        for (int i = 0; i < at;) {
            QLayout *row = box->itemAt(i)->layout();
            if (!row) {
                ++i;
                continue;
            }
            while (QLayoutItem *item = row->takeAt(0)) {
                QWidget *w = item->widget();
                if (w && std::find(t.side.begin(), t.side.end(), w) == t.side.end()) flow->addWidget(w);
                delete item;
            }
            delete box->takeAt(i);
            --at;
            if (first < 0) first = i;
        }
        if (first < 0) first = at;
        box->insertLayout(first, flow);
        ++at;
        delete box->takeAt(at);
        auto *row = new FittingRow(host);
        auto *column = new QVBoxLayout;
        for (QWidget *w : t.side) {
            if (auto *b = qobject_cast<QAbstractButton *>(w); b && !qobject_cast<QCheckBox *>(b))
                b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            column->addWidget(w);
        }
        column->addStretch(1);
        auto *lists = new QHBoxLayout(row);
        lists->setContentsMargins(0, 0, 0, 0);
        lists->addLayout(column);
        lists->addWidget(t.lists, 1);
        box->insertWidget(at, row, 1);
        // The list of the page's files keeps ten lines; the lists under it give way to it, those
        // beside it keep three.
        const int line = t.lists->fontMetrics().lineSpacing();
        for (TListBox *l : t.lists->findChildren<TListBox *>())
            l->setMinimumHeight(l == t.files ? tenLines(l) : (l->parentWidget() == t.files->parentWidget() ? 2 : 3) * line + 8);
    }
    // " JAVA ": the hits of the keyword search and the local scripts stand side by side under the
    // list of files, as the one list of hits does on " CSS ", so the sub-tab is no taller than
    // its text's ten lines.
    if (auto *left = qobject_cast<QBoxLayout *>(c_.PanelGUIJAVALeft->layout())) {
        const int at = left->indexOf(c_.ListBoxJAVASearch), all = left->indexOf(c_.ListBoxGUIJAVAALll);
        if (at >= 0 && all >= 0) {
            left->removeWidget(c_.ListBoxJAVASearch);
            left->removeWidget(c_.ListBoxGUIJAVAALll);
            auto *pair = new QHBoxLayout;
            pair->setContentsMargins(0, 0, 0, 0);
            pair->setSpacing(left->spacing());
            pair->addWidget(c_.ListBoxJAVASearch, 1);
            pair->addWidget(c_.ListBoxGUIJAVAALll, 1);
            left->insertLayout(std::min(at, all), pair, 0);
        }
    }
    // The texts of both sub-tabs ask for their ten lines, with their own tabs above them: the
    // sub-tab in front is given them whatever its lists ask.
    for (QTabWidget *texts : {c_.PageControlWebGUITopTab05CSSRight, c_.PageControlGUIJAVA}) {
        int least = 0;
        for (int i = 0; i < texts->count(); ++i)
            for (QAbstractScrollArea *text : texts->widget(i)->findChildren<QAbstractScrollArea *>())
                if (!qobject_cast<QScrollArea *>(text)) least = std::max(least, tenLines(text));
        // The tab bar and the frame as the style lays them out around a page.
        QStyleOptionTabWidgetFrame frame;
        frame.initFrom(texts);
        frame.rect = QRect(0, 0, 400, 400);
        frame.shape = texts->tabBar()->shape();
        frame.tabBarSize = texts->tabBar()->sizeHint();
        frame.lineWidth = texts->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, texts);
        const int pageRoom = texts->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, texts).height();
        const int around = pageRoom > 0 && pageRoom < 400 ? 400 - pageRoom : texts->tabBar()->sizeHint().height() + 8;
        texts->setMinimumHeight(around + least);
    }
    // " FrameSet ": the address row stands above the frame's source and its view, so the list of
    // frames has the sub-tab's height for its ten lines.
    if (auto *frameArea = c_.PageControlWebGUITopTab07Frame->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly)) {
        auto *rows = qobject_cast<QBoxLayout *>(frameArea->widget() ? frameArea->widget()->layout() : nullptr);
        QSplitter *frames = c_.SplitterFrameSet;
        for (int i = 0; rows && frames->count() == 3 && i < rows->count(); ++i) {
            QLayout *address = rows->itemAt(i)->layout();
            if (!address || address->indexOf(c_.cbDownloadURL) < 0) continue;
            rows->takeAt(i);
            rows->setContentsMargins(2, 0, 2, 0);
            auto *column = new QWidget;
            auto *v = new QVBoxLayout(column);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(2);
            v->addLayout(address);
            auto *views = new QSplitter(Qt::Horizontal, column);
            views->addWidget(frames->widget(1));
            views->addWidget(frames->widget(1));
            v->addWidget(views, 1);
            frames->addWidget(column);
            frames->setStretchFactor(0, 1);
            frames->setStretchFactor(1, 2);
            frames->setSizes({300, 600});
            views->setSizes({300, 300});
            break;
        }
    }
    // " ImageList ": the background images' list stands beside the images' list rather than
    // under it, so the images' list has the sub-tab's height; the user drags the width.
    QWidget *images = c_.PageControlWebGUITopTab10ImageList;
    auto *area = images->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
    QWidget *host = area ? area->widget() : images;
    auto *box = qobject_cast<QBoxLayout *>(host->layout());
    if (box && box->indexOf(c_.SplitterImageList) >= 0 && box->indexOf(c_.ListBoxBackGroundList) >= 0) {
        const int at = box->indexOf(c_.SplitterImageList);
        box->removeWidget(c_.SplitterImageList);
        box->removeWidget(c_.ListBoxBackGroundList);
        auto *beside = new QSplitter(Qt::Horizontal, host);
        beside->addWidget(c_.SplitterImageList);
        beside->addWidget(c_.ListBoxBackGroundList);
        beside->setStretchFactor(0, 3);
        beside->setStretchFactor(1, 1);
        box->insertWidget(at, beside, 1);
    }

    // " LinkList  " and " ImageList ": the number of the last item and the address chosen stand
    // above the view of that address, so the list has the sub-tab's height for its ten lines.
    const struct {
        QWidget *tab;
        QWidget *last, *address;
        QSplitter *split;
        QWidget *view;
    } viewed[] = {{c_.PageControlWebGUITopTab08Ahref, c_.SpinEditLinkEnd, c_.EditGUILinkURL, c_.SplitterLinkList, c_.WebBrowserLink},
                  {c_.PageControlWebGUITopTab10ImageList, c_.SpinEditImageEnd, c_.EditGUIImage, c_.SplitterImageList, c_.WebBrowserImageView}};
    for (const auto &t : viewed) {
        auto *tabArea = t.tab->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        QWidget *tabHost = tabArea ? tabArea->widget() : t.tab;
        auto *rows = qobject_cast<QBoxLayout *>(tabHost->layout());
        const int at = t.split->indexOf(t.view);
        if (!rows || at < 0) continue;
        for (int i = 0; i < rows->count(); ++i) {
            QLayout *row = rows->itemAt(i)->layout();
            if (!row || row->indexOf(t.last) < 0) continue;
            row->removeWidget(t.last);
            row->removeWidget(t.address);
            delete rows->takeAt(i);
            break;
        }
        rows->setContentsMargins(2, 0, 2, 0);
        auto *column = new QWidget;
        auto *v = new QVBoxLayout(column);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(2);
        auto *line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(t.last);
        line->addWidget(t.address, 1);
        v->addLayout(line);
        v->addWidget(t.view, 1);
        t.split->insertWidget(at, column);
    }
}

// The options' captions and items. What has no choice to offer here (groups without items, the
// fixed line length, the re-indenter's switches the page keeps at their start) is kept for the
// settings but not shown as an empty box.
void WebGuiPage::labelOptions()
{
    auto radio = [](TRadioGroup *r, const QString &title, const QStringList &items) { r->describe(title, items); };
    radio(c_.RadioGroupGULocalFileICharCode, QStringLiteral(" Web/ﾛｰｶﾙ・ﾌｧｲﾙの「 文字ｺｰﾄﾞ（ CharSet ） 」  "),
          {QStringLiteral("自動"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS"),
           QStringLiteral("UTF-8N")});
    radio(c_.RadioGroupTDIndentation, QStringLiteral(" <!-- と　-->で、行分割する "),
          {QStringLiteral("そのまま"), QStringLiteral("分割する")});
    radio(c_.RadioGroupIndentImgAlt, QStringLiteral(" <img alt=\"■■■\"> "),
          {QStringLiteral("何もしない"), QStringLiteral("加工する")});
    radio(c_.RadioGroupGUIHTMLOption, QString(), {QStringLiteral("何もしない"), QStringLiteral("<!DOC ・・等の順序替え")});
    radio(c_.RadioGroupCommntBar, QString(), {QStringLiteral("何もしない"), QStringLiteral("<!-- ### と %%% -->　とする")});
    radio(c_.RadioGroupRemoveIndentComment, QString(), {QStringLiteral("何もしない"), QStringLiteral("以前の --> <!-- を除く")});
    for (QWidget *w : std::initializer_list<QWidget *>{c_.RadioGroupGUIHTMLOption, c_.RadioGroupCommntBar, c_.RadioGroupRemoveIndentComment,
                                                       c_.SpinEditGUIGUIdMaxlen, c_.CheckBoxInhibitGetSource})
        w->hide();
    for (TRadioGroup *g : {c_.RadioGroupAdjustHTMLTree, c_.RadioGroupPageControlGUIRightTopEntireSrc})
        if (g->itemCount() == 0) g->hide();
}
