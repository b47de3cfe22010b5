// The window's control kinds, thin Qt widgets that keep the behaviour the pages rely on:
// a list box whose items are "text TAB value" shown in columns, a radio group with an
// item index, a status bar with fixed-width panels, and the simple kinds as aliases.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QPointer>
#include <QVector>
#include <string>

class QButtonGroup;
class QVBoxLayout;
class QGridLayout;

using TButton = QPushButton;
using TSpeedButton = QToolButton;
using TEdit = QLineEdit;
using TCheckBox = QCheckBox;
using TLabel = QLabel;
using TMemo = QPlainTextEdit;
using TPageControl = QTabWidget;
using TTimer = QTimer;

// A splitter whose handles may be drawn in one colour. A style sheet would do it too, but a
// style sheet on a container restyles every widget under it: on the window's splitter, which
// holds every page, that held a fifth of the program's idle memory.
class TSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TSplitter(QWidget *parent = nullptr);
    // An invalid colour: the style draws the handles.
    void setHandleColor(const QColor &c);
    QColor handleColor() const { return handleColor_; }

protected:
    QSplitterHandle *createHandle() override;

private:
    QColor handleColor_;
};

// A plain container; pages lay their controls out in it.
class TPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr);
};

// A page of a TPageControl; its caption is the tab text.
class TTabSheet : public QWidget {
    Q_OBJECT
public:
    explicit TTabSheet(QWidget *parent = nullptr);
};

class TComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TComboBox(QWidget *parent = nullptr);
};

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget *parent = nullptr);
};

class TListBox;
class TListBoxModel;

// One line of a list box, named by its row: what the pages read and change of a line. It stands
// in for a pointer to the line, so "item(i)->text()" and "if (!item)" read as they do for one.
class TListBoxItem {
public:
    TListBoxItem() = default;
    TListBoxItem(const TListBox *box, int row) : box_(box), row_(row) {}
    explicit operator bool() const;
    const TListBoxItem *operator->() const { return this; }
    int row() const { return *this ? row_ : -1; }
    QString text() const;
    void setText(const QString &text) const;
    bool isSelected() const;
    void setSelected(bool selected) const;
    bool operator==(const TListBoxItem &o) const { return box_ == o.box_ && row() == o.row(); }

private:
    const TListBox *box_ = nullptr;
    int row_ = -1;
};

// Items are raw strings such as "title\turl"; they are drawn in columns at the tab stops
// (pixels) while the raw string stays the item's text, so list logic stays string-based.
// The lines are one string list behind a view: a page's hundred thousand result lines are
// given, read and emptied at once instead of as as many item objects, which held the window
// for as long as they took to build and free.
class TListBox : public QListView {
    Q_OBJECT
public:
    explicit TListBox(QWidget *parent = nullptr);
    void setTabStops(const QVector<int> &stops) { tabStops_ = stops; viewport()->update(); }
    const QVector<int> &tabStops() const { return tabStops_; }
    void setHorizontalExtent(int px);
    int horizontalExtent() const { return extent_; }
    void addLine(const QString &line) { addItem(line); }
    const QStringList &lines() const;
    // Replaces every line at once.
    void setLines(QStringList lines);
    // Where the second column of two-column lines starts, from the item's left: past the
    // longest first column, so every row shows its second column.
    int secondColumnStart() const;

    int count() const;
    void addItem(const QString &line);
    void addItems(const QStringList &lines);
    void insertItem(int row, const QString &line);
    void clear();
    TListBoxItem item(int row) const { return TListBoxItem(this, row); }
    TListBoxItem currentItem() const { return item(currentRow()); }
    int currentRow() const;
    void setCurrentRow(int row);
    void setCurrentItem(const TListBoxItem &item) { setCurrentRow(item.row()); }
    int row(const TListBoxItem &item) const { return item.row(); }
    // In the order of their rows.
    QList<TListBoxItem> selectedItems() const;
    QList<TListBoxItem> findItems(const QString &text, Qt::MatchFlags flags) const;
    QRect visualItemRect(const TListBoxItem &item) const;
    void scrollToItem(const TListBoxItem &item);
    // Lines added later take their place in ascending order, as a sorted list box keeps them.
    void setSortingEnabled(bool on);

signals:
    void itemClicked(int row);
    void itemDoubleClicked(int row);
    void currentRowChanged(int row);

private:
    friend class TListBoxItem;
    TListBoxModel *lines_;
    QVector<int> tabStops_;
    int extent_ = 0;
    bool sorted_ = false;
    mutable int secondColumn_ = -1;  // cached; -1 after any change of the items
};

// The part after the first TAB of a two-column line; the whole line when it has none.
QString listLineValue(const QString &line);

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    int itemCount() const;
    int itemIndex() const;
    void setItemIndex(int index);
    // Title and Items where the group has none yet (settings read earlier keep theirs), and the
    // first item until one is chosen.
    void describe(const QString &Title, const QStringList &Items);
    // The items fill Count columns, top to bottom and then left to right.
    void setColumns(int Count);
signals:
    void itemIndexChanged(int index);

private:
    void placeItems();
    QButtonGroup *group_;
    QGridLayout *layout_;
    int columns_ = 1;
    int index_ = -1;  // kept also while the group has no items yet
};

// A status bar of fixed-width text panels, addressed by index.
class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget *parent = nullptr);
    void setPanelWidths(const QVector<int> &widths);
    int panelCount() const { return panels_.size(); }
    QString panelText(int i) const;
    void setPanelText(int i, const QString &text);
    void clearPanels();

private:
    QVector<QLabel *> panels_;
};

// A report view: captioned columns of fixed widths, rows of a caption and sub-items, whole
// rows selected; a click on a row reports its index.
class TListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TListView(QWidget *parent = nullptr);
    // Captions with widths in pixels; a width of 0 or less leaves the column its natural width.
    void setColumns(const QList<QPair<QString, int>> &columns);
    void addRow(const QString &caption, const QStringList &subItems);
    int rowCount() const { return topLevelItemCount(); }
    QString caption(int row) const;
    // Sub-item i (0-based) of a row; "" past the row's sub-items.
    QString subItem(int row, int i) const;
signals:
    void rowClicked(int row);
};

// A one-line edit with a push button inside its right edge; the button reports a click
// only when press and release both land on it, and text never runs under it.
class TBtnEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TBtnEdit(QWidget *parent = nullptr);
    QToolButton *button() const { return button_; }
    void setBtnCaption(const QString &caption) { button_->setText(caption); }
    QString btnCaption() const { return button_->text(); }
    void setButtonWidth(int w);
    int buttonWidth() const { return buttonWidth_; }
signals:
    void buttonClicked();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QToolButton *button_;
    int buttonWidth_ = 19;
};

// The height of a panel sized in pixels above the panes: what it asks for, no more than its
// content needs (no empty band below the options), no more than Room (what leaves the panes
// their share), never below 0.
int FitPanelHeight(int Asked, int Content, int Room);

// Keeps a panel of fixed height readable: the rows of its flow layout that do not fit whole
// are hidden, and shown again when the panel grows, instead of every row being squeezed.
class TRowClipper : public QObject {
    Q_OBJECT
public:
    static void attach(QWidget *panel);
    // The height the panel's rows take with every row shown (rows hidden by the clipping
    // count, rows hidden by their page do not).
    static int contentHeight(QWidget *panel);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TRowClipper(QWidget *panel);
    void apply();
    // Each row's widgets that count and the row's height.
    struct Row {
        QList<QWidget *> widgets;
        int height = 0;
    };
    static QList<Row> rows(QWidget *panel, const QList<QPointer<QWidget>> &clipped);
    QWidget *panel_;
    QList<QPointer<QWidget>> clipped_;
};

// The text of the first selected line by row; "" when none is selected.
std::string ListBoxSelected(const TListBox *ListBox);

// Makes Tabs ask for the room of the page shown only: a hidden page's minimum height no
// longer holds the whole control open (an empty band above a page that needs none).
void SizeTabsToCurrentPage(QTabWidget *Tabs);
