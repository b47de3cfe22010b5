/*
 * Lays controls out left to right and starts a new line when the next one would pass the right
 * edge. arrange() is the one pass behind both measuring (heightForWidth, with Apply false) and
 * placing (setGeometry), so the height asked for matches what is placed. MakeRowFlow swaps an
 * existing row of a box layout for such a flow.
 */
#include "platform/FlowLayout.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>

TFlowLayout::TFlowLayout(QWidget *parent, int Spacing) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(Spacing);
}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void TFlowLayout::addItem(QLayoutItem *item) { items_.append(item); }
int TFlowLayout::count() const { return int(items_.size()); }
QLayoutItem *TFlowLayout::itemAt(int index) const { return index >= 0 && index < items_.size() ? items_.at(index) : nullptr; }
QLayoutItem *TFlowLayout::takeAt(int index) { return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr; }
// No direction is claimed as expanding: the flow takes the height its lines need and no more.
Qt::Orientations TFlowLayout::expandingDirections() const { return {}; }
bool TFlowLayout::hasHeightForWidth() const { return true; }
int TFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }
int TFlowLayout::gap() const { return std::max(0, spacing()); }

QSize TFlowLayout::minimumSize() const
{
    QSize s;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty()) s = s.expandedTo(item->minimumSize().expandedTo(item->sizeHint().boundedTo(item->maximumSize())));
    const QMargins m = contentsMargins();
    return s + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    int w = 0, h = 0, n = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint();
        // The gap goes only between controls: n is zero for the first one.
        w += s.width() + (n++ ? gap() : 0);
        h = std::max(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void TFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int TFlowLayout::arrange(const QRect &Rect, bool Apply) const
{
    const QRect r = Rect.marginsRemoved(contentsMargins());
    int x = r.x(), y = r.y(), line = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty()) continue;
        const QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        // A control wraps only when it is not the first on its line, so one wider than the line
        // gets a line of its own rather than leaving an empty one. Example: width 100, gap 4, two
        // controls of width 60 and height 20: the second would end at 124, so it goes to y = 24.
        if (x > r.x() && x + s.width() > r.right() + 1) {
            x = r.x();
            y += line + gap();
            line = 0;
        }
        // A control wider than the line is narrowed to the line's width.
        if (Apply) item->setGeometry(QRect(QPoint(x, y), QSize(std::min(s.width(), std::max(0, r.width())), s.height())));
        x += s.width() + gap();
        line = std::max(line, s.height());
    }
    const QMargins m = contentsMargins();
    // With no shown controls, y and line stay at their start, and only the top and bottom margins
    // are returned.
    return y + line - r.y() + m.top() + m.bottom();
}

TFlowLayout *MakeRowFlow(QWidget *Control)
{
    QWidget *host = Control ? Control->parentWidget() : nullptr;
    auto *box = host ? qobject_cast<QBoxLayout *>(host->layout()) : nullptr;
    if (!box) return nullptr;
    for (int i = 0; i < box->count(); ++i) {
        QLayout *row = box->itemAt(i)->layout();
        if (!row || row->indexOf(Control) < 0) continue;
        if (auto *flow = dynamic_cast<TFlowLayout *>(row)) return flow;
        // The new row keeps the old row's spacing. Only widgets move over; its stretches and
        // spacers are deleted with their items.
        auto *flow = new TFlowLayout(nullptr, std::max(0, row->spacing()));
        while (QLayoutItem *item = row->takeAt(0)) {
            if (QWidget *w = item->widget()) flow->addWidget(w);
            delete item;
        }
        // The old row, now empty, is deleted, and the flow takes its place at the same index.
        delete box->takeAt(i);
        box->insertLayout(i, flow);
        return flow;
    }
    return nullptr;
}
