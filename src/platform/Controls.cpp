/*
 * Implements the window's control kinds on Qt widgets. The list box keeps its lines as one string
 * list in a small model behind a QListView. A delegate draws tab-separated lines in columns: the
 * second column starts at a point the list box computes from the widest first column and caches,
 * and later columns start at the tab stops. TListBoxItem reaches a line only through its list box
 * and row, so it is valid only while that row exists. The radio group keeps its index apart from
 * its buttons, so an index set before the items exist survives setItems. The row clipper watches a
 * panel's resize and show events and hides the box-layout rows that do not fit whole.
 */
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/OffWindowThread.h"
#include <QBoxLayout>
#include <QGridLayout>
#include <QAbstractListModel>
#include <QButtonGroup>
#include <QEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
// Draws a splitter handle in its splitter's handle colour. The colour is read at each paint, so an
// update is enough to show a new one.
class ColouredHandle : public QSplitterHandle {
public:
    ColouredHandle(Qt::Orientation o, TSplitter *parent) : QSplitterHandle(o, parent), owner_(parent) {}

protected:
    void paintEvent(QPaintEvent *e) override
    {
        // An invalid colour hands the drawing back to the style.
        if (!owner_->handleColor().isValid()) return QSplitterHandle::paintEvent(e);
        QPainter(this).fillRect(rect(), owner_->handleColor());
    }

private:
    TSplitter *owner_;
};
} // namespace

TSplitter::TSplitter(QWidget *parent) : QSplitter(parent) {}

void TSplitter::setHandleColor(const QColor &c)
{
    handleColor_ = c;
    // Handles do not repaint by themselves when the colour changes, so each one is asked to.
    for (int i = 0; i < count(); ++i) handle(i)->update();
}

// QSplitter calls this for every handle it makes, so every handle of a TSplitter takes the colour.
QSplitterHandle *TSplitter::createHandle() { return new ColouredHandle(orientation(), this); }

TPanel::TPanel(QWidget *parent) : QWidget(parent) {}
TTabSheet::TTabSheet(QWidget *parent) : QWidget(parent) {}

TComboBox::TComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // The text can be typed, but pressing Enter never adds it as a new item.
    setInsertPolicy(QComboBox::NoInsert);
}

TSpinEdit::TSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    setRange(0, 999999);
}

namespace {
// Lines without a TAB are drawn by the base delegate; lines with one are drawn column by column.
class TabStopDelegate : public QStyledItemDelegate {
public:
    explicit TabStopDelegate(TListBox *box) : QStyledItemDelegate(box), box_(box) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.contains(QLatin1Char('\t'))) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        // The style draws the background, selection and focus with the text removed, so only the
        // columns drawn below show.
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
        p->save();
        p->setPen(opt.state & QStyle::State_Selected ? opt.palette.highlightedText().color()
                                                     : opt.palette.text().color());
        const QStringList cols = text.split(QLatin1Char('\t'));
        const QVector<int> &stops = box_->tabStops();
        // x is the left edge of the next column in viewport pixels. It starts 2 px inside the item
        // and moves to 8 px past each column's text.
        int x = opt.rect.left() + 2;
        for (int c = 0; c < cols.size(); ++c) {
            if (c == 1) {
                // Every row's second column lines up at the shared start, unless this row's first
                // column already reaches past it. Example: with a widest first column of 100 px
                // the start is 118, and x here is at most left+110.
                x = std::max(x, opt.rect.left() + box_->secondColumnStart());
            } else if (c > 1) {
                // The next stop right of the text so far, else a fixed step.
                int next = -1;
                for (int s : stops)
                    if (opt.rect.left() + s > x) { next = opt.rect.left() + s; break; }
                // Example: with stops {200, 300} and x at left+250, the column goes to left+300.
                // With no stop past x, it goes to x+16.
                x = next >= 0 ? next : x + 16;
            }
            const int w = p->fontMetrics().horizontalAdvance(cols[c]);
            p->drawText(QRect(x, opt.rect.top(), w + 4, opt.rect.height()), Qt::AlignVCenter | Qt::AlignLeft, cols[c]);
            x += w + 8;
        }
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        if (const int tab = int(text.indexOf(QLatin1Char('\t'))); tab >= 0) {
            // Wide enough for the second column, so the list scrolls to its end.
            const int rest = box_->fontMetrics().horizontalAdvance(text.mid(tab + 1));
            // Example: a start of 118 and a second column 300 px wide give a width of at least
            // 430.
            size.setWidth(std::max(size.width(), box_->secondColumnStart() + rest + 12));
        }
        return size;
    }

private:
    TListBox *box_;
};
} // namespace

// The lines of a list box, one string each; nothing but the text is kept per line.
class TListBoxModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    QStringList lines;

    // A flat list: only the invisible root has rows.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : int(lines.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // An index past the end of the lines yields an empty QVariant instead of reading out of
        // range.
        if (!index.isValid() || index.row() >= lines.size()) return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) return lines.at(index.row());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
    }
    // Row must lie in 0..lines.size(); TListBox clamps it. The rows are announced before the list
    // changes and confirmed after, so views and the selection stay in step.
    void insert(int row, const QStringList &add)
    {
        if (add.isEmpty()) return;
        // Example: two lines inserted at row 3 are announced as rows 3 to 4.
        beginInsertRows(QModelIndex(), row, row + int(add.size()) - 1);
        if (row == lines.size())
            lines += add;
        else
            for (int i = 0; i < add.size(); ++i) lines.insert(row + i, add.at(i));
        endInsertRows();
    }
    void replace(QStringList with)
    {
        beginResetModel();
        // The lines are swapped inside the reset, so views see only the new lines once it ends.
        QStringList old = std::exchange(lines, std::move(with));
        endResetModel();
        // Freeing a large page's lines one by one would hold the window as the next page opens:
        // they are freed off its thread (the strings' counts are atomic).
        constexpr qsizetype kFreeOffWindowFrom = 20000;
        // A smaller list is freed here, when old goes out of scope.
        if (old.size() >= kFreeOffWindowFrom) platform::OffWindowRun([old = std::move(old)] {});
    }
    void setLine(int row, const QString &text)
    {
        // There is no bounds check; TListBoxItem::setText checks the row before calling this.
        lines[row] = text;
        emit dataChanged(index(row), index(row));
    }
};

TListBoxItem::operator bool() const
{
    // Validity is by row only: after lines are inserted or removed, the same item names whatever
    // line now holds that row.
    return box_ && row_ >= 0 && row_ < box_->count();
}

QString TListBoxItem::text() const
{
    return *this ? box_->lines_->lines.at(row_) : QString();
}

void TListBoxItem::setText(const QString &text) const
{
    if (*this) box_->lines_->setLine(row_, text);
}

bool TListBoxItem::isSelected() const
{
    return *this && box_->selectionModel()->isSelected(box_->lines_->index(row_));
}

void TListBoxItem::setSelected(bool selected) const
{
    if (!*this || box_->selectionMode() == QAbstractItemView::NoSelection) return;
    // A list of one selected line keeps one: selecting another replaces it.
    const auto select = box_->selectionMode() == QAbstractItemView::SingleSelection ? QItemSelectionModel::ClearAndSelect
                                                                                   : QItemSelectionModel::Select;
    // Deselect works in either mode.
    box_->selectionModel()->select(box_->lines_->index(row_), selected ? select : QItemSelectionModel::Deselect);
}

int TListBox::secondColumnStart() const
{
    // The cache is reset to -1 by the constructor's connections on every insert, removal, edit and
    // reset. The member is mutable so the delegate's const calls can fill it.
    if (secondColumn_ < 0) {
        int widest = 0;
        for (const QString &t : lines_->lines) {
            const int tab = int(t.indexOf(QLatin1Char('\t')));
            if (tab >= 0) widest = std::max(widest, fontMetrics().horizontalAdvance(t.left(tab)));
        }
        // 2 matches the delegate's left inset and 16 is the gap after the widest first column.
        // With no TAB in any line, the start is 18.
        int start = 2 + widest + 16;
        // A declared stop further right still holds.
        for (int s : tabStops_)
            if (s >= start) {
                // The first stop in list order at or past start wins. Example: start 118 with
                // stops {80, 150} gives 150.
                start = s;
                break;
            }
        secondColumn_ = start;
    }
    return secondColumn_;
}

// The model is a child of the list box, so it is destroyed with it.
TListBox::TListBox(QWidget *parent) : QListView(parent), lines_(new TListBoxModel(this))
{
    setModel(lines_);
    setItemDelegate(new TabStopDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    for (auto sig : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(lines_, sig, this, [this] { secondColumn_ = -1; });
    connect(lines_, &QAbstractItemModel::dataChanged, this, [this] { secondColumn_ = -1; });
    connect(lines_, &QAbstractItemModel::modelReset, this, [this] { secondColumn_ = -1; });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex &i) { emit itemClicked(i.row()); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) { emit itemDoubleClicked(i.row()); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &now) { emit currentRowChanged(now.isValid() ? now.row() : -1); });
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets the view take one row's size for all rows instead of measuring each line of a long
    // list.
    setUniformItemSizes(true);
}

void TListBox::setHorizontalExtent(int px)
{
    extent_ = px;
    // Long lines scroll sideways up to the extent.
    setResizeMode(QListView::Fixed);
    setGridSize(QSize());
    // Example: an extent of 800 with a viewport 600 wide allows scrolling 0..200. An extent
    // narrower than the viewport gives no scroll range.
    horizontalScrollBar()->setRange(0, std::max(0, px - viewport()->width()));
}

const QStringList &TListBox::lines() const
{
    return lines_->lines;
}

void TListBox::setLines(QStringList lines)
{
    // A sorted box receives its lines already sorted, which insertItem's binary search relies on.
    if (sorted_) lines.sort();
    lines_->replace(std::move(lines));
}

int TListBox::count() const
{
    return int(lines_->lines.size());
}

void TListBox::addItem(const QString &line)
{
    insertItem(count(), line);
}

void TListBox::addItems(const QStringList &lines)
{
    if (sorted_) {
        // Each line is placed by its own binary search and insert instead of one bulk append.
        for (const QString &l : lines) addItem(l);
        return;
    }
    lines_->insert(count(), lines);
}

void TListBox::insertItem(int row, const QString &line)
{
    if (sorted_) {
        const QStringList &l = lines_->lines;
        // upper_bound puts a line after any equal lines. Example: with lines {"a","c"}, "b" goes
        // to row 1. This needs the lines to be sorted already.
        row = int(std::upper_bound(l.begin(), l.end(), line) - l.begin());
    }
    // An out-of-range row goes to the nearest end. Example: -5 becomes 0; 99 in a list of three
    // becomes 3.
    lines_->insert(std::clamp(row, 0, count()), QStringList{line});
}

void TListBox::clear()
{
    // Clearing is a model reset, so a large old list is freed the same way as on setLines.
    lines_->replace(QStringList());
}

int TListBox::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TListBox::setCurrentRow(int row)
{
    // A row outside the list leaves no current row.
    if (row < 0 || row >= count()) {
        setCurrentIndex(QModelIndex());
        return;
    }
    setCurrentIndex(lines_->index(row));
}

QList<TListBoxItem> TListBox::selectedItems() const
{
    QList<int> rows;
    for (const QModelIndex &i : selectionModel()->selectedIndexes()) rows << i.row();
    // selectedIndexes follows the selection's own order, so the rows are sorted to return items in
    // row order.
    std::sort(rows.begin(), rows.end());
    QList<TListBoxItem> out;
    for (int r : rows) out << item(r);
    return out;
}

QList<TListBoxItem> TListBox::findItems(const QString &text, Qt::MatchFlags flags) const
{
    QList<TListBoxItem> out;
    // A hit count of -1 asks for every match from row 0; flags decide exact, prefix or other
    // matching.
    const QModelIndexList found = lines_->match(lines_->index(0), Qt::DisplayRole, text, -1, flags);
    for (const QModelIndex &i : found) out << item(i.row());
    return out;
}

QRect TListBox::visualItemRect(const TListBoxItem &item) const
{
    return item ? visualRect(lines_->index(item.row())) : QRect();
}

void TListBox::scrollToItem(const TListBoxItem &item)
{
    if (item) scrollTo(lines_->index(item.row()));
}

void TListBox::setSortingEnabled(bool on)
{
    sorted_ = on;
    // Turning sorting on sorts the present lines once; turning it off leaves their order as it is.
    if (on && !lines_->lines.isEmpty()) {
        QStringList l = lines_->lines;
        l.sort();
        lines_->replace(std::move(l));
    }
}

QString listLineValue(const QString &line)
{
    const int tab = line.indexOf(QLatin1Char('\t'));
    // Only the first TAB splits. Example: "a\tb\tc" gives "b\tc", and "plain" gives "plain".
    return tab < 0 ? line : line.mid(tab + 1);
}

TRadioGroup::TRadioGroup(QWidget *parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)), layout_(new QGridLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    layout_->setContentsMargins(4, 2, 4, 2);
    layout_->setSpacing(1);
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        // idToggled fires for the button turned off as well as the one turned on. Only a newly
        // chosen index is reported.
        if (!on || id == index_) return;
        index_ = id;
        emit itemIndexChanged(id);
    });
}

void TRadioGroup::setItems(const QStringList &items)
{
    for (auto *b : group_->buttons()) {
        group_->removeButton(b);
        // Buttons are removed from the group before deletion. New ids are their positions, which
        // placeItems and setItemIndex rely on.
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) group_->addButton(new QRadioButton(items[i], this), i);
    placeItems();
    const int keep = index_;
    // -2 cannot equal any kept index, including -1, so setItemIndex(keep) always runs. It checks
    // the kept button in the new set and emits itemIndexChanged once.
    index_ = -2;
    setItemIndex(keep);
}

void TRadioGroup::setColumns(int Count)
{
    // At least one column, so the row division below never divides by zero.
    columns_ = std::max(1, Count);
    placeItems();
}

void TRadioGroup::placeItems()
{
    const int count = int(group_->buttons().size());
    // Rounds up. Example: 5 items in 2 columns give 3 rows; items 0-2 fill the left column and 3-4
    // the right.
    const int rows = (count + columns_ - 1) / columns_;
    for (int i = 0; i < count; ++i) {
        QAbstractButton *b = group_->button(i);
        layout_->removeWidget(b);
        layout_->addWidget(b, i % std::max(1, rows), i / std::max(1, rows));
    }
}

int TRadioGroup::itemCount() const { return group_->buttons().size(); }

int TRadioGroup::itemIndex() const { return index_; }

void TRadioGroup::describe(const QString &Title, const QStringList &Items)
{
    // Each part is filled only where it is still empty, so values set earlier are kept.
    if (itemCount() == 0) setItems(Items);
    if (title().isEmpty()) setTitle(Title);
    if (itemIndex() < 0) setItemIndex(0);
}

void TRadioGroup::setItemIndex(int index)
{
    // Setting the same index again changes nothing and emits nothing.
    if (index == index_) return;
    index_ = index;
    if (auto *b = group_->button(index)) {
        // Blocked so that the idToggled handler does not report the change a second time; the
        // single report comes at the end.
        QSignalBlocker block(group_);
        b->setChecked(true);
    } else if (auto *c = group_->checkedButton()) {
        QSignalBlocker block(group_);
        // An exclusive group will not let its checked button be unchecked, so exclusivity is
        // lifted just for that step.
        group_->setExclusive(false);
        c->setChecked(false);
        group_->setExclusive(true);
    }
    // Also emitted for an index with no button, such as -1 or one past the items.
    emit itemIndexChanged(index);
}

TStatusBar::TStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

void TStatusBar::setPanelWidths(const QVector<int> &widths)
{
    for (auto *l : panels_) {
        removeWidget(l);
        // Old panels are deleted, so QLabel pointers taken from an earlier layout do not outlive
        // this call.
        delete l;
    }
    panels_.clear();
    for (int w : widths) {
        auto *l = new QLabel(this);
        // Panels share what the window has, in proportion, down to a sliver each: a status
        // bar must never make the window wider than a small screen.
        l->setMinimumWidth(std::min(w, 24));
        l->setMaximumWidth(w);
        // Ignored keeps long panel text from widening the panel beyond what the layout gives it.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setFrameShape(QFrame::StyledPanel);
        // The stretch equals the width, so the room is shared in proportion to the requested
        // widths.
        addWidget(l, w);
        panels_ << l;
    }
}

QString TStatusBar::panelText(int i) const
{
    // An index outside the panels reads as empty text and is ignored when set.
    return (i >= 0 && i < panels_.size()) ? panels_[i]->text() : QString();
}

void TStatusBar::setPanelText(int i, const QString &text)
{
    if (i >= 0 && i < panels_.size()) panels_[i]->setText(text);
}

void TStatusBar::clearPanels()
{
    for (auto *l : panels_) l->clear();
}

TBtnEdit::TBtnEdit(QWidget *parent) : QLineEdit(parent), button_(new QToolButton(this))
{
    button_->setText(QStringLiteral("..."));
    button_->setCursor(Qt::ArrowCursor);
    button_->setFocusPolicy(Qt::NoFocus);
    // QToolButton::clicked fires only when the release is on the button too.
    connect(button_, &QToolButton::clicked, this, &TBtnEdit::buttonClicked);
    // Goes through setButtonWidth so the text margin and the button's place are set together.
    setButtonWidth(19);
}

void TBtnEdit::setButtonWidth(int w)
{
    buttonWidth_ = w;
    // The right text margin equals the button width, so text stops where the button begins.
    setTextMargins(0, 0, w, 0);
    // A null event only places the button; the base resize handling runs just for real resizes.
    resizeEvent(nullptr);
}

void TBtnEdit::resizeEvent(QResizeEvent *e)
{
    if (e) QLineEdit::resizeEvent(e);
    // The button sits 1 px inside the right, top and bottom edges. Example: a width of 200 with a
    // 19 px button puts it at x 180.
    button_->setGeometry(width() - buttonWidth_ - 1, 1, buttonWidth_, height() - 2);
}

// A child of the panel, so it is deleted with it.
TRowClipper::TRowClipper(QWidget *panel) : QObject(panel), panel_(panel) {}

void TRowClipper::attach(QWidget *panel)
{
    panel->installEventFilter(new TRowClipper(panel));
}

bool TRowClipper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == panel_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) apply();
    // The event is still delivered to the panel.
    return QObject::eventFilter(watched, event);
}

QList<TRowClipper::Row> TRowClipper::rows(QWidget *panel, const QList<QPointer<QWidget>> &clipped)
{
    QList<Row> out;
    auto *box = qobject_cast<QBoxLayout *>(panel->layout());
    // Only a box layout's nested layouts count as rows. Widgets placed directly in the box are
    // skipped.
    if (!box) return out;
    for (int i = 0; i < box->count(); ++i) {
        QLayout *row = box->itemAt(i)->layout();
        if (!row) continue;
        Row r;
        for (int j = 0; j < row->count(); ++j) {
            QWidget *w = row->itemAt(j)->widget();
            if (!w) continue;
            const bool ours = clipped.contains(w);
            if (w->isHidden() && !ours) continue;  // hidden by its page, not by the clipping
            r.widgets << w;
            // A row is as tall as its tallest size hint.
            r.height = std::max(r.height, w->sizeHint().height());
        }
        if (!r.widgets.isEmpty()) out << r;
    }
    return out;
}

int FitPanelHeight(int Asked, int Content, int Room)
{
    // Example: Asked 120, Content 90 and Room 200 give 90; a negative Room gives 0.
    return std::max(0, std::min({Asked, Content, Room}));
}

int TRowClipper::contentHeight(QWidget *panel)
{
    auto *box = qobject_cast<QBoxLayout *>(panel->layout());
    if (!box) return panel->sizeHint().height();
    const TRowClipper *clipper = panel->findChild<TRowClipper *>(QString(), Qt::FindDirectChildrenOnly);
    const QList<Row> rows = TRowClipper::rows(panel, clipper ? clipper->clipped_ : QList<QPointer<QWidget>>());
    int h = box->contentsMargins().top() + box->contentsMargins().bottom();
    for (const Row &r : rows) h += r.height;
    // Example: margins of 2 and 2, rows of 20 and 24, and spacing 3 give 51.
    if (rows.size() > 1) h += box->spacing() * int(rows.size() - 1);
    return h;
}

void TRowClipper::apply()
{
    auto *box = qobject_cast<QBoxLayout *>(panel_->layout());
    if (!box) return;
    int top = box->contentsMargins().top();
    for (const Row &r : rows(panel_, clipped_)) {
        // A row fits when its bottom is within the panel's height. Once one row fails, top already
        // lies past the panel, so with non-negative spacing every later row is hidden too.
        const bool fits = top + r.height <= panel_->height();
        for (QWidget *w : r.widgets) {
            // A widget hidden by its page never enters clipped_, so it is left hidden.
            if (fits && clipped_.removeAll(w) > 0) w->show();
            else if (!fits && !clipped_.contains(w)) {
                clipped_ << w;
                w->hide();
            }
        }
        // top advances past clipped rows as well, so each row is tested at the place it would hold
        // with all rows shown.
        top += r.height + box->spacing();
    }
}

TListView::TListView(QWidget *parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Together these make a flat table: no tree decoration, and one whole row selected at a time.
    setAllColumnsShowFocus(true);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) {
        if (item) emit rowClicked(indexOfTopLevelItem(item));
    });
}

void TListView::setColumns(const QList<QPair<QString, int>> &columns)
{
    setColumnCount(int(columns.size()));
    QStringList captions;
    for (const auto &c : columns) captions << c.first;
    setHeaderLabels(captions);
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].second > 0) setColumnWidth(i, columns[i].second);
}

void TListView::addRow(const QString &caption, const QStringList &subItems)
{
    // Built with the tree as parent, the item is appended as a new top-level row.
    auto *item = new QTreeWidgetItem(this);
    item->setText(0, caption);
    for (int i = 0; i < subItems.size(); ++i) item->setText(i + 1, subItems[i]);
}

QString TListView::caption(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString TListView::subItem(int row, int i) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    // Example: a row with a caption and two sub-items has 3 columns; i=1 reads column 2, and i=2
    // gives "".
    return item && i + 1 < item->columnCount() ? item->text(i + 1) : QString();
}

std::string ListBoxSelected(const TListBox *ListBox)
{
    if (!ListBox) return {};
    const QList<TListBoxItem> selected = ListBox->selectedItems();
    // selectedItems is in row order, so this is the lowest selected row.
    return selected.isEmpty() ? std::string() : toSjis(selected.first().text());
}

void SizeTabsToCurrentPage(QTabWidget *Tabs)
{
    if (!Tabs) return;
    auto apply = [Tabs] {
        for (int i = 0; i < Tabs->count(); ++i) {
            QWidget *page = Tabs->widget(i);
            QSizePolicy p = page->sizePolicy();
            // Ignored lets a hidden page's height drop out of the size the control asks for.
            p.setVerticalPolicy(page == Tabs->currentWidget() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
            page->setSizePolicy(p);
        }
        Tabs->updateGeometry();
    };
    // Re-applied on every tab change; the connection ends with Tabs. The call below sizes for the
    // page shown now.
    QObject::connect(Tabs, &QTabWidget::currentChanged, Tabs, apply);
    apply();
}
