// A memo for texts of any size: it keeps its text as the program's bytes (LargeText) and lays
// out only the lines in view, so a 50 MB file takes about its own size, opens at once and a
// wider window costs nothing. Lines are not wrapped: a long line scrolls sideways. It edits as
// a plain memo does: caret and selection by keys and mouse, typing and the input method,
// clipboard, undo and redo, and the usual menu.
#pragma once
#include "platform/LargeText.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QString>
#include <memory>
#include <vector>

class QTextLayout;

class TLargeMemo : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLargeMemo(QWidget *parent = nullptr);
    ~TLargeMemo() override;

    // The text shared, not copied; the caret goes to the start and there is nothing to undo.
    void setText(std::shared_ptr<const std::string> bytes, TextBytes enc);
    // Bytes made for this memo: an edit changes them in place while no one else holds them.
    void setText(std::shared_ptr<std::string> bytes, TextBytes enc);
    // A text whose lines were found already (off the window's thread, for a large file).
    void setText(LargeText &&text);
    std::shared_ptr<const std::string> text() const { return text_.shared(); }
    TextBytes encoding() const { return text_.encoding(); }
    const LargeText &content() const { return text_; }
    bool isEmpty() const { return text_.empty(); }

    // The text with "\n" line ends, as a window's memo gives it.
    QString toPlainText() const;
    // Shift_JIS when it holds every character, else UTF-8; line ends CR LF.
    void setPlainText(const QString &text);
    void clear();

    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    bool isUndoAvailable() const { return text_.canUndo(); }
    bool isRedoAvailable() const { return text_.canRedo(); }

    // Caret and selection as byte positions in the text.
    std::size_t cursorPosition() const { return caret_; }
    std::size_t anchorPosition() const { return anchor_; }
    void setCursorPosition(std::size_t pos, bool keepAnchor = false);
    bool hasSelection() const { return caret_ != anchor_; }
    QString selectedText() const;
    // What is typed or pasted: it replaces the selection.
    void insertText(const QString &text);
    // The first line in view.
    std::size_t firstVisibleLine() const;

public slots:
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();

signals:
    void textChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void inputMethodEvent(QInputMethodEvent *e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void timerEvent(QTimerEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void changeEvent(QEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    // A line in view: its text for the screen, the byte (from the line's start) where each of
    // its UTF-16 units begins (one more for the end), and its layout.
    struct Line {
        std::size_t number = 0;
        QString text;
        std::vector<std::size_t> byteOf;
        std::unique_ptr<QTextLayout> layout;
    };
    Line &line(std::size_t number) const;
    int unitOf(const Line &l, std::size_t byteInLine) const;
    std::size_t posAt(const QPoint &viewportPoint) const;
    std::size_t posInLineAtX(std::size_t line, qreal x) const;
    QRect caretRect() const;
    int lineHeight() const;
    int visibleLines() const;
    int textLeft() const;
    std::string bytesFor(const QString &text) const;
    void shown(); // a new text in view
    void edit(std::size_t from, std::size_t to, const QString &text);
    void changed(std::size_t caret);
    void moveCaret(std::size_t pos, bool keepAnchor, bool keepGoal = false);
    void ensureCaretVisible();
    void updateScrollBars();
    void restartBlink();
    void forgetLayouts();
    std::size_t wordStep(std::size_t pos, bool forward) const;

    LargeText text_;
    std::size_t caret_ = 0, anchor_ = 0;
    bool readOnly_ = false;
    bool dragging_ = false;
    bool caretShown_ = true;
    qreal goalX_ = -1; // where up and down aim, kept over short lines
    QString preedit_;
    int preeditCursor_ = 0;
    qreal widest_ = 0;
    QBasicTimer blink_;
    mutable std::vector<std::unique_ptr<Line>> lines_; // the lines laid out, a few screens' worth
    mutable std::unique_ptr<Line> preeditLine_;        // the caret's line with what is being composed
};

// A text of the window as Shift_JIS with CR LF line ends: the memo's bytes themselves when
// they are Shift_JIS (shared, not copied), else converted with a character Shift_JIS lacks
// written as its numeric reference.
std::shared_ptr<const std::string> memoSjisShared(const TLargeMemo *memo);
