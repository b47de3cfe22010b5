#include "platform/FormBuilder.h"
#include "platform/TLargeMemo.h"
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabBar>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

QWidget *FormBuilder::parentWidget(const char *parent) const
{
    if (!parent || !*parent) return root_;
    QWidget *p = widgets_.value(QString::fromLatin1(parent));
    Q_ASSERT_X(p, "FormBuilder", parent);
    return p ? p : root_;
}

void FormBuilder::setCaption(QWidget *w, const QString &c)
{
    if (c.isEmpty()) return;
    if (auto *b = qobject_cast<QAbstractButton *>(w)) b->setText(c);
    else if (auto *l = qobject_cast<QLabel *>(w)) l->setText(c);
    else if (auto *g = qobject_cast<QGroupBox *>(w)) g->setTitle(c);
    else if (auto *e = qobject_cast<TBtnEdit *>(w)) e->setPlaceholderText(c);
    else if (auto *e2 = qobject_cast<QLineEdit *>(w)) e2->setPlaceholderText(c);
    else w->setToolTip(c);
}

void FormBuilder::adopt(QWidget *w, const char *parent)
{
    QWidget *p = parentWidget(parent);
    const bool hiddenOnPurpose = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Leaving the old parent takes the control out of that parent's layout.
    w->setParent(p);
    place(p, w, QString());
    if (!hiddenOnPurpose) w->show();
}

namespace {
// What a user reads or works with as one piece: a row of a page may end above it, never
// through it.
bool isPiece(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QGroupBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w) ||
           qobject_cast<const QStatusBar *>(w) || qobject_cast<const QTabBar *>(w) || qobject_cast<const QLabel *>(w);
}

// The top and bottom of each piece shown inside W, in Content's coordinates.
void collectPieces(const QWidget *w, const QWidget *content, QList<QPair<int, int>> &out)
{
    for (const QObject *o : w->children()) {
        const auto *c = qobject_cast<const QWidget *>(o);
        if (!c || c->isHidden() || c->isWindow()) continue;
        if (!isPiece(c)) {
            collectPieces(c, content, out);
            continue;
        }
        const int top = c->mapTo(content, QPoint(0, 0)).y();
        out.append({top, top + c->height()});
    }
}

// A page asks for no more height than its rows need: the scroll area's own minimum (room for
// both scroll bars, about 70 px) held a band open above the lower pages under a page of one row.
// A taller page may still shrink to that minimum and scroll.
class PageScrollArea : public QScrollArea {
public:
    explicit PageScrollArea(QWidget *parent) : QScrollArea(parent)
    {
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { endAtRowSoon(); });
    }
    QSize minimumSizeHint() const override
    {
        QSize s = QScrollArea::minimumSizeHint();
        if (const QWidget *w = widget()) {
            const QSize content = w->minimumSizeHint();
            int need = content.height() + 2 * frameWidth();
            if (viewport()->width() < content.width()) need += horizontalScrollBar()->sizeHint().height();
            s.setHeight(std::min(s.height(), need));
        }
        return s;
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QScrollArea::resizeEvent(e);
        endAtRowSoon();
    }
    void showEvent(QShowEvent *e) override
    {
        QScrollArea::showEvent(e);
        endAtRowSoon();
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == widget() && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) endAtRowSoon();
        return QScrollArea::eventFilter(o, e);
    }

private:
    // A page taller than its view (a low window, a splitter dragged up) shows no control cut
    // in half at the view's foot: the view ends above the first one its foot would run
    // through, and the rest is reached by scrolling. A piece so tall that the view would lose
    // half its height stays cut: that is for the page's layout to mend.
    void endAtRow()
    {
        pending_ = false;
        const QWidget *content = widget();
        if (!content || !isVisible()) return;
        const int full = viewport()->height() + viewportMargins().bottom();
        const int top = -content->y();
        int edge = top + full;
        if (content->height() > full) {
            QList<QPair<int, int>> pieces;
            collectPieces(content, content, pieces);
            for (bool moved = true; moved;) {
                moved = false;
                for (const auto &[a, b] : pieces)
                    if (a < edge && b > edge) {
                        edge = a;
                        moved = true;
                    }
            }
            if (edge - top < full / 2) edge = top + full;
        }
        const int blank = top + full - edge;
        if (blank != viewportMargins().bottom()) setViewportMargins(0, 0, 0, blank);
    }
    void endAtRowSoon()
    {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { endAtRow(); }, Qt::QueuedConnection);
    }
    bool pending_ = false;
};

// A scrolled page's rows. A scroll area sizes a page whose rows wrap by its height for the
// width, and a box gives there the height every row would like: the page grows past the view
// with its lists and panes at their preferred size, cut at the foot of the view. A page sized
// by its least rows asks for no more than their least height; the view's room beyond that
// still goes to its large controls.
class PageRowsLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    void setLeast(bool On)
    {
        least_ = On;
        invalidate();
    }
    int heightForWidth(int w) const override
    {
        if (!least_ || inLeast_) return QVBoxLayout::heightForWidth(w);
        inLeast_ = true;  // the least height is worked out from the same pass
        const int h = QVBoxLayout::minimumHeightForWidth(w);
        inLeast_ = false;
        return h;
    }

private:
    bool least_ = false;
    mutable bool inLeast_ = false;
};
} // namespace

static bool isLarge(QWidget *w)
{
    return qobject_cast<TListBox *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) ||
           qobject_cast<TLargeMemo *>(w) ||
           qobject_cast<TWebbrowser *>(w) || qobject_cast<QTabWidget *>(w) || qobject_cast<TPanel *>(w) ||
           qobject_cast<QSplitter *>(w) || qobject_cast<TStatusBar *>(w) || qobject_cast<QTreeWidget *>(w);
}

void FormBuilder::place(QWidget *parent, QWidget *child, const QString &caption)
{
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        tabs->addTab(child, caption);
        return;
    }
    if (auto *split = qobject_cast<QSplitter *>(parent)) {
        split->addWidget(child);
        return;
    }
    if (qobject_cast<TTabSheet *>(parent)) {
        // A page scrolls rather than forcing its size on the window.
        auto *area = parent->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly);
        if (!area && !parent->layout()) {
            auto *outer = new QVBoxLayout(parent);
            outer->setContentsMargins(0, 0, 0, 0);
            area = new PageScrollArea(parent);
            area->setWidgetResizable(true);
            area->setFrameShape(QFrame::NoFrame);
            area->setWidget(new QWidget(area));
            outer->addWidget(area);
        }
        if (area) {
            child->setParent(area->widget());
            parent = area->widget();
        }
    }
    auto *box = qobject_cast<QBoxLayout *>(parent->layout());
    if (!box) {
        if (parent->layout()) {
            parent->layout()->addWidget(child);
            return;
        }
        auto *area = parent->parentWidget() ? dynamic_cast<PageScrollArea *>(parent->parentWidget()->parentWidget()) : nullptr;
        box = area && area->widget() == parent ? new PageRowsLayout(parent) : new QVBoxLayout(parent);
        box->setContentsMargins(2, 2, 2, 2);
        box->setSpacing(2);
        // Rows of small controls pack at the top; large controls take the rest.
        box->addStretch(1);
        parent->setProperty("vkTrailingStretch", true);
    }
    if (box->direction() != QBoxLayout::TopToBottom) {
        box->addWidget(child, isLarge(child) ? 1 : 0);
        return;
    }
    const bool trailing = parent->property("vkTrailingStretch").toBool();
    const int end = trailing ? box->count() - 1 : box->count();
    if (isLarge(child)) {
        box->insertWidget(end, child, 1);
        // The spacer yields to large controls but still takes the room of hidden ones.
        if (trailing) box->setStretch(box->count() - 1, 0);
        return;
    }
    // Small controls flow in rows of up to six.
    QHBoxLayout *row = nullptr;
    if (end > 0) row = qobject_cast<QHBoxLayout *>(box->itemAt(end - 1)->layout());
    if (!row || row->count() >= 7) {
        row = new QHBoxLayout;
        row->setSpacing(4);
        row->addStretch(1);
        box->insertLayout(end, row);
    }
    row->insertWidget(row->count() - 1, child);
}

void SizeRowsByLeast(QWidget *Page)
{
    auto *area = Page ? dynamic_cast<PageScrollArea *>(Page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly)) : nullptr;
    if (!area || !area->widget()) return;
    if (auto *rows = dynamic_cast<PageRowsLayout *>(area->widget()->layout())) rows->setLeast(true);
}

namespace {
class FirstShow : public QObject {
public:
    FirstShow(QWidget *Sheet, std::function<void()> Build) : QObject(Sheet), build_(std::move(Build))
    {
        Sheet->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Show || o != parent()) return QObject::eventFilter(o, e);
        auto *sheet = static_cast<QWidget *>(o);
        sheet->removeEventFilter(this);
        const std::function<void()> build = std::move(build_);
        deleteLater();
        build();
        // The sheet's children were shown before its show event came: what the build made
        // there would otherwise wait for the next pass of the loop, one frame of an empty page.
        for (QWidget *w : sheet->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))) w->show();
        return false;
    }

private:
    std::function<void()> build_;
};
} // namespace

void BuildWhenFirstShown(QWidget *Sheet, std::function<void()> Build)
{
    if (!Sheet || !Build) return;
    if (Sheet->isVisible()) Build();
    else new FirstShow(Sheet, std::move(Build));
}
