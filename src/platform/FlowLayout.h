#pragma once
// A row of controls that wraps onto further lines where the window is too narrow for it, so a
// page laid out for a wide screen never scrolls sideways on a small one.
#include <QLayout>
#include <QList>

class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget *parent = nullptr, int Spacing = 4);
    ~TFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    // The widest control: the line can be no narrower.
    QSize minimumSize() const override;
    // Every control on one line.
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the controls in lines within Rect (when Apply) and returns the height they take.
    int arrange(const QRect &Rect, bool Apply) const;
    int gap() const;
    QList<QLayoutItem *> items_;
};

class QWidget;
// Turns the row of a built page that holds Control into a flow row with the same controls in
// the same order; returns it (nullptr when Control stands in no row of its panel).
TFlowLayout *MakeRowFlow(QWidget *Control);
