/*
 * Shows and edits a LargeText byte buffer, either Shift_JIS or UTF-8, as a scrolling view without
 * word wrap that lays out only the lines it paints. The caret and anchor are byte offsets into the
 * buffer. Each line shown is converted to UTF-16 once into a cached Line whose byteOf maps every
 * UTF-16 unit back to a byte, and every mouse, key, selection and input-method step goes through
 * that map. Edits turn a QString into bytes of the buffer's encoding, switching the buffer to
 * UTF-8 when Shift_JIS cannot hold a character, and then drop cached layouts from the first
 * changed line on.
 */
#include "platform/TLargeMemo.h"

#include "platform/QtSjis.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4;

// True when every line after the first begins right after a CR LF pair; a one-line text has no
// break and gives true. The e < 2 test keeps the lookback from reading before the buffer start.
bool onlyCrLf(const LargeText &t)
{
    const std::string &b = t.bytes();
    for (std::size_t l = 1; l < t.lineCount(); ++l) {
        const std::size_t e = t.lineStart(l);
        if (e < 2 || b[e - 2] != '\r' || b[e - 1] != '\n') return false;
    }
    return true;
}

// One character's UTF-16 units; a damaged byte shows as "・" (Shift_JIS, as the program's
// other views) or U+FFFD (UTF-8).
void appendUnits(QString &out, std::string_view ch, TextBytes enc)
{
    // Only the first byte decides the path taken; an ASCII byte maps directly to one unit.
    const unsigned char c = static_cast<unsigned char>(ch[0]);
    if (c < 0x80) {
        out += QChar(char16_t(c));
        return;
    }
    if (enc == TextBytes::Sjis) {
        char16_t buf[2];
        // One Shift_JIS character can yield up to two UTF-16 units; each unit is appended.
        const std::size_t n = AnsiToUtf16(ch, buf);
        for (std::size_t k = 0; k < n; ++k) out += QChar(buf[k]);
        return;
    }
    // A UTF-8 lead byte that reaches here without its continuation bytes shows as U+FFFD.
    if (ch.size() == 1) {
        out += QChar(0xFFFD);
        return;
    }
    // The lead byte keeps 5, 4 or 3 payload bits according to sequence length, and each
    // continuation byte adds 6 more. For example, E3 81 82 gives 0x3, then (0x3<<6)|0x01 = 0xC1,
    // then (0xC1<<6)|0x02 = 0x3042.
    char32_t u = c & (ch.size() == 2 ? 0x1F : ch.size() == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < ch.size(); ++k) u = (u << 6) | (static_cast<unsigned char>(ch[k]) & 0x3F);
    out += QString::fromUcs4(&u, 1);
}

} // namespace

// Strong focus lets the view take keys. Input methods start enabled because the memo starts
// editable.
TLargeMemo::TLargeMemo(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    viewport()->setCursor(Qt::IBeamCursor);
    horizontalScrollBar()->setSingleStep(20);
    updateScrollBars();
}

TLargeMemo::~TLargeMemo() = default;

void TLargeMemo::setText(std::shared_ptr<const std::string> bytes, TextBytes enc)
{
    text_.assign(std::move(bytes), enc);
    shown();
}

void TLargeMemo::setText(std::shared_ptr<std::string> bytes, TextBytes enc)
{
    text_.assign(std::move(bytes), enc);
    shown();
}

// The history of the moved-in text is cleared, so undo cannot reach back into a document shown
// before.
void TLargeMemo::setText(LargeText &&text)
{
    text_ = std::move(text);
    text_.clearUndo();
    shown();
}

// Resets every piece of state tied to the old text (cached layouts, preedit, caret and selection,
// goal column, measured width and both scroll positions), then emits textChanged once.
void TLargeMemo::shown()
{
    forgetLayouts();
    preedit_.clear();
    caret_ = anchor_ = 0;
    goalX_ = -1;
    widest_ = 0;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
    emit textChanged();
}

QString TLargeMemo::toPlainText() const
{
    const std::string &b = text_.bytes();
    QString t = text_.encoding() == TextBytes::Sjis ? fromSjis(b) : QString::fromUtf8(b.data(), qsizetype(b.size()));
    // CR LF is replaced first so that it becomes a single \n. Replacing lone CRs first would turn
    // every CR LF into two breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

std::string TLargeMemo::bytesFor(const QString &text) const
{
    if (text_.encoding() == TextBytes::Sjis) {
        std::string s = toSjis(text);
        return NormalizeLineBreaks(s);
    }
    const QByteArray u = text.toUtf8();
    return NormalizeLineBreaks(std::string(u.constData(), std::size_t(u.size())));
}

void TLargeMemo::setPlainText(const QString &text)
{
    // Shift_JIS is used only when the round trip gives back the same text. Otherwise the text is
    // stored as UTF-8, so no character is lost.
    std::string s = toSjis(text);
    const bool sjis = fromSjis(s) == text;
    if (!sjis) {
        const QByteArray u = text.toUtf8();
        s.assign(u.constData(), std::size_t(u.size()));
    }
    setText(std::make_shared<std::string>(NormalizeLineBreaks(s)), sjis ? TextBytes::Sjis : TextBytes::Utf8);
}

void TLargeMemo::clear()
{
    setText(std::shared_ptr<const std::string>(), TextBytes::Sjis);
}

void TLargeMemo::setReadOnly(bool on)
{
    readOnly_ = on;
    // Input methods are turned off while read-only, which matches inputMethodEvent ignoring events
    // in that state.
    setAttribute(Qt::WA_InputMethodEnabled, !on);
    viewport()->update();
}

// --- lines in view ---------------------------------------------------------------------------

int TLargeMemo::lineHeight() const
{
    // At least 1, so the divisions in visibleLines and posAt never divide by zero.
    return std::max(1, fontMetrics().lineSpacing());
}

int TLargeMemo::visibleLines() const
{
    // Gives at least one row even in a viewport shorter than a line.
    return std::max(1, viewport()->height() / lineHeight());
}

int TLargeMemo::textLeft() const
{
    // Viewport x of the text's left edge: the margin minus the horizontal scroll.
    return kMargin - horizontalScrollBar()->value();
}

std::size_t TLargeMemo::firstVisibleLine() const
{
    return std::size_t(verticalScrollBar()->value());
}

void TLargeMemo::forgetLayouts()
{
    lines_.clear();
}

TLargeMemo::Line &TLargeMemo::line(std::size_t number) const
{
    // While composing, the caret's line is rebuilt on every call with the preedit inserted, and is
    // never taken from the cache.
    const bool withPreedit = !preedit_.isEmpty() && number == text_.lineOf(caret_);
    for (auto &l : lines_)
        if (l->number == number && !withPreedit) return *l;
    // A few screens of lines are kept; scrolling far lets the rest go.
    if (lines_.size() > std::size_t(4 * visibleLines() + 8)) lines_.clear();
    auto l = std::make_unique<Line>();
    l->number = number;
    const std::size_t start = text_.lineStart(number), end = text_.lineEnd(number);
    const std::string_view bytes(text_.bytes());
    l->text.reserve(qsizetype(end - start));
    l->byteOf.reserve(end - start + 1);
    for (std::size_t i = start; i < end;) {
        // Each character's length comes from charLen, is at least one byte, and never runs past
        // the line end, so a damaged or truncated character still advances.
        const std::size_t n = std::min(std::max<std::size_t>(text_.charLen(i), 1), end - i);
        const qsizetype before = l->text.size();
        appendUnits(l->text, bytes.substr(i, n), text_.encoding());
        // Every unit a character produced records the character's first byte, so both halves of a
        // surrogate pair map to the same byte.
        for (qsizetype k = before; k < l->text.size(); ++k) l->byteOf.push_back(i - start);
        i += n;
    }
    // The sentinel maps the unit after the last one to the line end, so byteOf has one more entry
    // than text has units and the caret can sit at the end.
    l->byteOf.push_back(end - start);
    l->layout = std::make_unique<QTextLayout>(l->text, font());
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    opt.setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
    l->layout->setTextOption(opt);
    l->layout->setCacheEnabled(true);
    // The preedit is inserted at the caret's unit; the cached line text itself does not include
    // it.
    if (withPreedit) l->layout->setPreeditArea(unitOf(*l, caret_ - start), preedit_);
    l->layout->beginLayout();
    QTextLine tl = l->layout->createLine();
    if (tl.isValid()) tl.setPosition(QPointF(0, 0));
    l->layout->endLayout();
    if (withPreedit) {
        // Not kept with the others: the next keystroke changes it.
        preeditLine_ = std::move(l);
        return *preeditLine_;
    }
    lines_.push_back(std::move(l));
    return *lines_.back();
}

int TLargeMemo::unitOf(const Line &l, std::size_t byteInLine) const
{
    // Returns the first unit whose byte is at or after byteInLine. With byteOf {0,2,4} (two
    // double-byte characters), byte 2 gives unit 1, and byte 3, inside the second character, gives
    // unit 2.
    return int(std::lower_bound(l.byteOf.begin(), l.byteOf.end(), byteInLine) - l.byteOf.begin());
}

std::size_t TLargeMemo::posInLineAtX(std::size_t number, qreal x) const
{
    const Line &l = line(number);
    const QTextLine tl = l.layout->lineAt(0);
    int unit = tl.isValid() ? tl.xToCursor(x, QTextLine::CursorBetweenCharacters) : 0;
    // Clamping into byteOf keeps the result a character start within the line, the line end
    // included.
    unit = std::clamp(unit, 0, int(l.byteOf.size()) - 1);
    return text_.lineStart(number) + l.byteOf[std::size_t(unit)];
}

std::size_t TLargeMemo::posAt(const QPoint &p) const
{
    // A y above the viewport counts as the first visible row; a row past the last line falls back
    // to the last line.
    const long long row = std::max(0, p.y()) / lineHeight();
    const std::size_t number = std::min(text_.lineCount() - 1, firstVisibleLine() + std::size_t(row));
    return posInLineAtX(number, p.x() - textLeft());
}

QRect TLargeMemo::caretRect() const
{
    const std::size_t number = text_.lineOf(caret_);
    const Line &l = line(number);
    const QTextLine tl = l.layout->lineAt(0);
    int unit = unitOf(l, caret_ - text_.lineStart(number));
    // While composing, the caret sits inside the preedit, preeditCursor_ units after the insertion
    // point.
    if (!preedit_.isEmpty()) unit += preeditCursor_;
    const qreal x = tl.isValid() ? tl.cursorToX(unit) : 0;
    // The row is signed, so a caret above the first visible line gets a negative y rather than a
    // wrapped one.
    const long long row = static_cast<long long>(number) - static_cast<long long>(firstVisibleLine());
    return QRect(int(std::floor(x)) + textLeft(), int(row * lineHeight()), 1, lineHeight());
}

void TLargeMemo::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    const int lh = lineHeight();
    const std::size_t selFrom = std::min(caret_, anchor_), selTo = std::max(caret_, anchor_);
    const std::size_t caretLine = text_.lineOf(caret_);
    const QPalette &pal = palette();
    qreal widest = widest_;
    int y = 0;
    for (std::size_t n = firstVisibleLine(); n < text_.lineCount() && y < viewport()->height(); ++n, y += lh) {
        // The caret's blink repaints its own line only.
        if (y + lh <= e->rect().top() || y >= e->rect().bottom() + 1) continue;
        const Line &l = line(n);
        const std::size_t start = text_.lineStart(n), end = text_.lineEnd(n);
        QList<QTextLayout::FormatRange> sel;
        const QPointF at(textLeft(), y);
        // The selection touches this line when it starts at or before the line end and ends after
        // the line start.
        if (selFrom < selTo && selFrom <= end && selTo > start) {
            QTextLayout::FormatRange r;
            r.start = unitOf(l, std::max(selFrom, start) - start);
            r.length = unitOf(l, std::min(selTo, end) - start) - r.start;
            r.format.setBackground(pal.brush(QPalette::Highlight));
            r.format.setForeground(pal.brush(QPalette::HighlightedText));
            sel.append(r);
            // The line end taken in the selection shows as a blank's width.
            if (selTo > end && end < text_.size()) {
                const QTextLine tl = l.layout->lineAt(0);
                const qreal x = tl.isValid() ? tl.naturalTextWidth() : 0;
                p.fillRect(QRectF(at.x() + x, y, fontMetrics().horizontalAdvance(QLatin1Char(' ')), lh),
                           pal.brush(QPalette::Highlight));
            }
        }
        l.layout->draw(&p, at, sel);
        if (n == caretLine && hasFocus() && caretShown_) {
            int unit = unitOf(l, caret_ - start);
            if (!preedit_.isEmpty()) unit += preeditCursor_;
            l.layout->drawCursor(&p, at, unit, 1);
        }
        if (const QTextLine tl = l.layout->lineAt(0); tl.isValid()) widest = std::max(widest, tl.naturalTextWidth());
    }
    // The measured width only grows while painting; it is reset by new text or a font change. A
    // wider line seen here widens the horizontal range.
    if (widest > widest_) {
        widest_ = widest;
        updateScrollBars();
    }
}

void TLargeMemo::updateScrollBars()
{
    const int rows = visibleLines();
    QScrollBar *v = verticalScrollBar();
    // The vertical range counts lines beyond one screen, so the last line can reach the bottom but
    // not the top. For example, 100 lines and 30 rows give 0..70.
    v->setRange(0, int(std::min<std::size_t>(INT_MAX, text_.lineCount() > std::size_t(rows) ? text_.lineCount() - std::size_t(rows) : 0)));
    v->setPageStep(rows);
    v->setSingleStep(1);
    // A Shift_JIS line is about as wide as its bytes in half-width characters; lines seen on
    // screen give their true width.
    const qreal guess = qreal(text_.longestLine()) * fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The content width is the larger of the estimate and the measured width, plus margins on both
    // sides. The cap at INT_MAX / 2 keeps the added margins from overflowing.
    const int content = int(std::min<qreal>(INT_MAX / 2, std::max(guess, widest_))) + 2 * kMargin;
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, std::max(0, content - viewport()->width()));
    h->setPageStep(viewport()->width());
}

void TLargeMemo::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

// Painting reads the scroll values directly, so a scroll needs only a repaint.
void TLargeMemo::scrollContentsBy(int, int)
{
    viewport()->update();
}

void TLargeMemo::changeEvent(QEvent *e)
{
    QAbstractScrollArea::changeEvent(e);
    // A new font invalidates every layout and the measured width.
    if (e->type() == QEvent::FontChange) {
        forgetLayouts();
        widest_ = 0;
        updateScrollBars();
        viewport()->update();
    }
}

void TLargeMemo::ensureCaretVisible()
{
    const std::size_t number = text_.lineOf(caret_);
    QScrollBar *v = verticalScrollBar();
    const std::size_t first = firstVisibleLine(), rows = std::size_t(visibleLines());
    // Vertically, the caret's line becomes the first visible row when it is above the view, or the
    // last visible row when it is below.
    if (number < first) v->setValue(int(number));
    else if (number >= first + rows) v->setValue(int(number - rows + 1));
    const QRect r = caretRect();
    QScrollBar *h = horizontalScrollBar();
    const int w = viewport()->width();
    // Horizontally, a caret that leaves the view brings it a third of the width in from the left
    // when it left on the left, or two thirds in when it left on the right.
    if (r.left() < kMargin) h->setValue(h->value() + r.left() - w / 3);
    else if (r.left() > w - kMargin) h->setValue(h->value() + r.left() - w * 2 / 3);
}

// --- caret, selection and editing -----------------------------------------------------------

void TLargeMemo::restartBlink()
{
    // The caret shows at once and then toggles every half flash time. Without focus, or with a
    // flash time of 0, the timer stops.
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) blink_.start(flash / 2, this);
    else blink_.stop();
}

void TLargeMemo::timerEvent(QTimerEvent *e)
{
    if (e->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(e);
    caretShown_ = !caretShown_;
    // Only the caret's rectangle, widened by 2 pixels on each side, is repainted.
    viewport()->update(caretRect().adjusted(-2, 0, 2, 0));
}

void TLargeMemo::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    restartBlink();
    viewport()->update();
}

void TLargeMemo::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    blink_.stop();
    viewport()->update();
}

void TLargeMemo::moveCaret(std::size_t pos, bool keepAnchor, bool keepGoal)
{
    // keepGoal is set only by vertical moves, so repeated up and down keep the column that was
    // aimed at.
    caret_ = std::min(pos, text_.size());
    if (!keepAnchor) anchor_ = caret_;
    if (!keepGoal) goalX_ = -1;
    restartBlink();
    ensureCaretVisible();
    viewport()->update();
    // Extending a selection also fills the system's mouse selection, where the platform supports
    // one.
    if (keepAnchor && hasSelection() && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TLargeMemo::setCursorPosition(std::size_t pos, bool keepAnchor)
{
    // Only a character's first byte is a place for the caret (a line end's CR, not its LF).
    pos = std::min(pos, text_.size());
    const std::size_t number = text_.lineOf(pos), end = text_.lineEnd(number);
    std::size_t q = text_.lineStart(number);
    while (q < pos && q < end && text_.nextChar(q) <= pos) q = text_.nextChar(q);
    moveCaret(q, keepAnchor);
}

bool TLargeMemo::focusNextPrevChild(bool next)
{
    // Tab is a character in a memo that takes typing.
    return readOnly_ ? QAbstractScrollArea::focusNextPrevChild(next) : false;
}

QString TLargeMemo::selectedText() const
{
    const std::size_t from = std::min(caret_, anchor_), to = std::max(caret_, anchor_);
    const std::string_view s = std::string_view(text_.bytes()).substr(from, to - from);
    QString t = text_.encoding() == TextBytes::Sjis ? fromSjis(std::string(s))
                                                    : QString::fromUtf8(s.data(), qsizetype(s.size()));
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void TLargeMemo::changed(std::size_t caret)
{
    // Rows before the change keep their number and text, and their layouts.
    const std::size_t first = text_.firstChangedLine();
    // Cached lines before the first changed line keep their layouts; all later ones are dropped.
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [first](const auto &l) { return l->number >= first; }),
                 lines_.end());
    // The selection collapses to the caret, which is clamped to the new size.
    caret_ = anchor_ = std::min(caret, text_.size());
    goalX_ = -1;
    updateScrollBars();
    restartBlink();
    ensureCaretVisible();
    viewport()->update();
    emit textChanged();
}

void TLargeMemo::edit(std::size_t from, std::size_t to, const QString &text)
{
    if (readOnly_) return;
    std::string bytes = bytesFor(text);
    // A round-trip mismatch means Shift_JIS cannot hold the text. The selection is removed using
    // Shift_JIS offsets first; then toUtf8 converts the buffer and returns the matching offset,
    // and the bytes are rebuilt because bytesFor now yields UTF-8.
    if (text_.encoding() == TextBytes::Sjis && fromSjis(toSjis(text)) != text) {
        // A character Shift_JIS lacks: the memo goes on in UTF-8 rather than lose it to "?".
        if (from != to) text_.replace(from, to, {});
        to = from = text_.toUtf8(from);
        bytes = bytesFor(text);
    }
    text_.replace(from, to, bytes);
    // The caret lands after the inserted bytes.
    changed(from + bytes.size());
}

void TLargeMemo::insertText(const QString &text)
{
    edit(std::min(caret_, anchor_), std::max(caret_, anchor_), text);
}

void TLargeMemo::undo()
{
    if (readOnly_) return;
    // npos means there was nothing to undo, and the view is left unchanged.
    const std::size_t at = text_.undo();
    if (at != std::string::npos) changed(at);
}

void TLargeMemo::redo()
{
    if (readOnly_) return;
    const std::size_t at = text_.redo();
    if (at != std::string::npos) changed(at);
}

void TLargeMemo::copy()
{
    if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

void TLargeMemo::cut()
{
    if (readOnly_ || !hasSelection()) return;
    // Cut is copy followed by replacing the selection with nothing, so it makes a single undoable
    // edit.
    copy();
    insertText(QString());
}

void TLargeMemo::paste()
{
    if (readOnly_) return;
    const QString t = QApplication::clipboard()->text();
    if (!t.isEmpty()) insertText(t);
}

void TLargeMemo::selectAll()
{
    // The caret goes to the end without scrolling or restarting the blink.
    anchor_ = 0;
    caret_ = text_.size();
    viewport()->update();
}

std::size_t TLargeMemo::wordStep(std::size_t pos, bool forward) const
{
    const std::size_t number = text_.lineOf(pos), start = text_.lineStart(number);
    // At a line end going forward, or a line start going back, the step crosses the line break as
    // one character. Otherwise Qt's word boundaries on the line's layout are mapped back through
    // byteOf.
    if (forward && pos >= text_.lineEnd(number)) return text_.nextChar(pos);
    if (!forward && pos == start) return text_.prevChar(pos);
    const Line &l = line(number);
    const int unit = unitOf(l, pos - start);
    const int next = forward ? l.layout->nextCursorPosition(unit, QTextLayout::SkipWords)
                             : l.layout->previousCursorPosition(unit, QTextLayout::SkipWords);
    return start + l.byteOf[std::size_t(std::clamp(next, 0, int(l.byteOf.size()) - 1))];
}

void TLargeMemo::keyPressEvent(QKeyEvent *e)
{
    const std::size_t selFrom = std::min(caret_, anchor_), selTo = std::max(caret_, anchor_);
    const auto vertical = [&](long long rows, bool keep) {
        const std::size_t number = text_.lineOf(caret_);
        // The goal x is taken from the caret only when it is unset. It survives consecutive
        // vertical moves, so passing through a short line returns to the original column on a
        // longer one.
        if (goalX_ < 0) {
            const Line &l = line(number);
            goalX_ = l.layout->lineAt(0).cursorToX(unitOf(l, caret_ - text_.lineStart(number)));
        }
        const long long target = std::clamp<long long>(static_cast<long long>(number) + rows, 0,
                                                       static_cast<long long>(text_.lineCount()) - 1);
        moveCaret(posInLineAtX(std::size_t(target), goalX_), keep, true);
    };
    const long long page = visibleLines();
    struct Move {
        QKeySequence::StandardKey key;
        bool select;
        int what; // 0 char, 1 word, 2 line, 3 page, 4 line edge, 5 text edge
        bool forward;
    };
    static const Move moves[] = {
        {QKeySequence::MoveToNextChar, false, 0, true},       {QKeySequence::MoveToPreviousChar, false, 0, false},
        {QKeySequence::SelectNextChar, true, 0, true},        {QKeySequence::SelectPreviousChar, true, 0, false},
        {QKeySequence::MoveToNextWord, false, 1, true},       {QKeySequence::MoveToPreviousWord, false, 1, false},
        {QKeySequence::SelectNextWord, true, 1, true},        {QKeySequence::SelectPreviousWord, true, 1, false},
        {QKeySequence::MoveToNextLine, false, 2, true},       {QKeySequence::MoveToPreviousLine, false, 2, false},
        {QKeySequence::SelectNextLine, true, 2, true},        {QKeySequence::SelectPreviousLine, true, 2, false},
        {QKeySequence::MoveToNextPage, false, 3, true},       {QKeySequence::MoveToPreviousPage, false, 3, false},
        {QKeySequence::SelectNextPage, true, 3, true},        {QKeySequence::SelectPreviousPage, true, 3, false},
        {QKeySequence::MoveToEndOfLine, false, 4, true},      {QKeySequence::MoveToStartOfLine, false, 4, false},
        {QKeySequence::SelectEndOfLine, true, 4, true},       {QKeySequence::SelectStartOfLine, true, 4, false},
        {QKeySequence::MoveToEndOfBlock, false, 4, true},     {QKeySequence::MoveToStartOfBlock, false, 4, false},
        {QKeySequence::SelectEndOfBlock, true, 4, true},      {QKeySequence::SelectStartOfBlock, true, 4, false},
        {QKeySequence::MoveToEndOfDocument, false, 5, true},  {QKeySequence::MoveToStartOfDocument, false, 5, false},
        {QKeySequence::SelectEndOfDocument, true, 5, true},   {QKeySequence::SelectStartOfDocument, true, 5, false},
    };
    for (const Move &m : moves) {
        if (!e->matches(m.key)) continue;
        switch (m.what) {
        case 0:
            // Plain left or right with a selection collapses it to the side moved toward, without
            // moving further.
            if (!m.select && selFrom != selTo) moveCaret(m.forward ? selTo : selFrom, false);
            else moveCaret(m.forward ? text_.nextChar(caret_) : text_.prevChar(caret_), m.select);
            break;
        case 1: moveCaret(wordStep(caret_, m.forward), m.select); break;
        case 2: vertical(m.forward ? 1 : -1, m.select); break;
        case 3: {
            QScrollBar *v = verticalScrollBar();
            // Paging scrolls by a page first and then moves the caret by the same number of rows,
            // keeping it at about the same screen row.
            v->setValue(v->value() + int(m.forward ? page : -page));
            vertical(m.forward ? page : -page, m.select);
            break;
        }
        case 4: {
            const std::size_t number = text_.lineOf(caret_);
            moveCaret(m.forward ? text_.lineEnd(number) : text_.lineStart(number), m.select);
            break;
        }
        default: moveCaret(m.forward ? text_.size() : 0, m.select); break;
        }
        // The first matching entry in the table decides the move.
        return;
    }
    if (e->matches(QKeySequence::SelectAll)) return selectAll();
    if (e->matches(QKeySequence::Copy)) return copy();
    if (e->matches(QKeySequence::Cut)) return cut();
    if (e->matches(QKeySequence::Paste)) return paste();
    if (e->matches(QKeySequence::Undo)) return undo();
    if (e->matches(QKeySequence::Redo)) return redo();
    if (readOnly_) return QAbstractScrollArea::keyPressEvent(e);
    if (e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Delete) ||
        e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfWord)) {
        // A selection is deleted as one edit. Without one, the range removed is one character or
        // one word on the side the key names.
        if (selFrom != selTo) return edit(selFrom, selTo, {});
        text_.closeUndoRun();
        if (e->key() == Qt::Key_Backspace) return edit(text_.prevChar(caret_), caret_, {});
        if (e->matches(QKeySequence::DeleteStartOfWord)) return edit(wordStep(caret_, false), caret_, {});
        if (e->matches(QKeySequence::DeleteEndOfWord)) return edit(caret_, wordStep(caret_, true), {});
        return edit(caret_, text_.nextChar(caret_), {});
    }
    if (e->matches(QKeySequence::InsertParagraphSeparator) || e->matches(QKeySequence::InsertLineSeparator))
        return insertText(QStringLiteral("\n"));
    // Tab without Ctrl or Alt becomes a character; focusNextPrevChild lets it through while
    // editable.
    if (e->key() == Qt::Key_Tab && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return insertText(QStringLiteral("\t"));
    const QString t = e->text();
    // Only printable text typed without Ctrl is inserted; everything else goes to the base class.
    if (!t.isEmpty() && !(e->modifiers() & Qt::ControlModifier) && t.at(0).isPrint()) return insertText(t);
    QAbstractScrollArea::keyPressEvent(e);
}

void TLargeMemo::inputMethodEvent(QInputMethodEvent *e)
{
    if (readOnly_) return e->ignore();
    preedit_ = e->preeditString();
    // The preedit cursor defaults to the preedit's end; a Cursor attribute overrides it, clamped
    // to the preedit.
    preeditCursor_ = int(preedit_.size());
    for (const QInputMethodEvent::Attribute &a : e->attributes())
        if (a.type == QInputMethodEvent::Cursor) preeditCursor_ = std::clamp(a.start, 0, int(preedit_.size()));
    // Committed text replaces the selection as an edit of its own.
    if (!e->commitString().isEmpty()) {
        text_.closeUndoRun();
        insertText(e->commitString());
    }
    // Dropping the layouts clears any cached copy of the caret's line, so the next paint lays it
    // out with the current preedit.
    forgetLayouts();
    viewport()->update();
    e->accept();
}

QVariant TLargeMemo::inputMethodQuery(Qt::InputMethodQuery q) const
{
    switch (q) {
    case Qt::ImEnabled: return !readOnly_;
    // The caret rectangle is translated from viewport coordinates to widget coordinates.
    case Qt::ImCursorRectangle: return QRect(caretRect().translated(viewport()->pos()));
    case Qt::ImFont: return font();
    case Qt::ImHints: return int(Qt::ImhMultiLine);
    case Qt::ImCursorPosition:
    // Positions are reported in UTF-16 units within the caret's line, matching ImSurroundingText.
    // An anchor on another line is clamped to this line's edge.
    case Qt::ImAnchorPosition: {
        const std::size_t pos = q == Qt::ImCursorPosition ? caret_ : anchor_;
        const std::size_t number = text_.lineOf(caret_);
        const Line &l = line(number);
        const std::size_t start = text_.lineStart(number);
        return unitOf(l, std::clamp(pos, start, text_.lineEnd(number)) - start);
    }
    case Qt::ImSurroundingText: return line(text_.lineOf(caret_)).text;
    case Qt::ImCurrentSelection: return selectedText();
    default: return QAbstractScrollArea::inputMethodQuery(q);
    }
}

void TLargeMemo::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    setFocus(Qt::MouseFocusReason);
    text_.closeUndoRun();
    dragging_ = true;
    // Shift extends from the existing anchor; otherwise the click collapses the selection at the
    // clicked place.
    moveCaret(posAt(e->position().toPoint()), e->modifiers() & Qt::ShiftModifier);
}

void TLargeMemo::mouseMoveEvent(QMouseEvent *e)
{
    // The selection follows the mouse only while a drag that began here is in progress with the
    // left button still held.
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(e);
    moveCaret(posAt(e->position().toPoint()), true);
}

void TLargeMemo::mouseReleaseEvent(QMouseEvent *e)
{
    dragging_ = false;
    QAbstractScrollArea::mouseReleaseEvent(e);
}

void TLargeMemo::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(e);
    const std::size_t at = posAt(e->position().toPoint());
    const std::size_t number = text_.lineOf(at), start = text_.lineStart(number);
    const Line &l = line(number);
    const int unit = unitOf(l, at - start);
    // Starting from unit + 1 makes a click at a word's first character select that word rather
    // than the one before it. The min and max keep from <= unit <= to.
    const int from = l.layout->previousCursorPosition(unit + 1, QTextLayout::SkipWords);
    const int to = l.layout->nextCursorPosition(unit, QTextLayout::SkipWords);
    const auto byteAt = [&](int u) { return start + l.byteOf[std::size_t(std::clamp(u, 0, int(l.byteOf.size()) - 1))]; };
    anchor_ = byteAt(std::min(from, unit));
    moveCaret(byteAt(std::max(to, unit)), true);
}

void TLargeMemo::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    // Items are disabled rather than hidden when they cannot act.
    const auto add = [&](const QString &caption, bool enabled, void (TLargeMemo::*slot)()) {
        QAction *a = menu.addAction(caption, this, slot);
        a->setEnabled(enabled);
    };
    add(QStringLiteral("元に戻す(&U)"), !readOnly_ && isUndoAvailable(), &TLargeMemo::undo);
    add(QStringLiteral("やり直し(&R)"), !readOnly_ && isRedoAvailable(), &TLargeMemo::redo);
    menu.addSeparator();
    add(QStringLiteral("切り取り(&T)"), !readOnly_ && hasSelection(), &TLargeMemo::cut);
    add(QStringLiteral("コピー(&C)"), hasSelection(), &TLargeMemo::copy);
    add(QStringLiteral("貼り付け(&P)"), !readOnly_ && !QApplication::clipboard()->text().isEmpty(), &TLargeMemo::paste);
    QAction *del = menu.addAction(QStringLiteral("削除(&D)"), this, [this] { insertText(QString()); });
    del->setEnabled(!readOnly_ && hasSelection());
    menu.addSeparator();
    add(QStringLiteral("すべて選択(&A)"), !isEmpty(), &TLargeMemo::selectAll);
    menu.exec(e->globalPos());
}

// Returns the text as Shift_JIS with line breaks normalized. A Shift_JIS buffer whose breaks are
// all CR LF is shared without a copy. A UTF-8 buffer is converted with characters Shift_JIS lacks
// written as references.
std::shared_ptr<const std::string> memoSjisShared(const TLargeMemo *memo)
{
    if (memo->encoding() == TextBytes::Sjis) {
        if (onlyCrLf(memo->content())) return memo->text();
        return std::make_shared<const std::string>(NormalizeLineBreaks(memo->content().bytes()));
    }
    std::string s = Utf8ToSjisWith(memo->content().bytes(), TSjisMissing::HtmlRef);
    return std::make_shared<const std::string>(onlyCrLf(memo->content()) ? std::move(s) : NormalizeLineBreaks(s));
}
