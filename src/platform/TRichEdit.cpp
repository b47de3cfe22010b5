#include "platform/TRichEdit.h"

#include "encoding/HexDigits.h"
#include "encoding/JCode.h"
#include "html/RtfSyntax.h"
#include "encoding/SjisBytes.h"
#include "platform/OffWindowThread.h"

#include <QThread>
#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QFontDatabase>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>

// --- positions ---------------------------------------------------------------------------

std::size_t TSjisCharMap::charBytes(std::string_view text, std::size_t i)
{
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        return 2;
    return sjisCharLen(text, i);
}

void TSjisCharMap::rewindIfPast(std::size_t byteOffset)
{
    if (byteOffset < byte_) {
        byte_ = 0;
        chars_ = 0;
    }
}

int TSjisCharMap::charIndex(std::size_t byteOffset)
{
    rewindIfPast(byteOffset);
    while (byte_ < byteOffset && byte_ < text_.size()) {
        const std::size_t step = charBytes(text_, byte_);
        if (byte_ + step > byteOffset)
            break; // the offset lies inside this character
        byte_ += step;
        ++chars_;
    }
    return chars_;
}

std::size_t TSjisCharMap::byteOffset(int charIndex)
{
    if (charIndex < chars_) {
        byte_ = 0;
        chars_ = 0;
    }
    while (chars_ < charIndex && byte_ < text_.size()) {
        byte_ += charBytes(text_, byte_);
        ++chars_;
    }
    return byte_;
}

// --- RTF reader --------------------------------------------------------------------------

namespace {

enum class Dest { Text, Skip, ColorTable };

struct GroupState {
    int color = 0;
    bool bold = false;
    Dest dest = Dest::Text;
};

class RtfParser {
public:
    RtfParser(std::string_view d, TRtfContent& out) : d_(d), out_(out) {}

    bool run()
    {
        if (d_.substr(0, 5) != "{\\rtf")
            return false;
        const std::size_t n = d_.size();
        std::size_t i = 0;
        while (i < n) {
            const char c = d_[i];
            if (c == '{') {
                stack_.push_back(st_);
                ++i;
            } else if (c == '}') {
                if (stack_.empty())
                    return false;
                st_ = stack_.back();
                stack_.pop_back();
                ++i;
                if (stack_.empty())
                    return finish();
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else if (c == '\\') {
                if (!controlAt(i))
                    return false;
            } else if (st_.dest == Dest::ColorTable) {
                if (c == ';')
                    endColor();
                ++i;
            } else {
                // A span of plain bytes goes in at once.
                std::size_t j = i + 1;
                while (j < n && d_[j] != '\\' && d_[j] != '{' && d_[j] != '}' && d_[j] != '\r' && d_[j] != '\n')
                    ++j;
                appendBytes(d_.substr(i, j - i));
                i = j;
            }
        }
        return false; // the document's group never closed
    }

private:
    void appendBytes(std::string_view bytes)
    {
        if (st_.dest != Dest::Text || bytes.empty())
            return;
        auto& runs = out_.runs;
        if (runs.empty() || runs.back().color != st_.color || runs.back().bold != st_.bold)
            runs.push_back(TRtfRun{out_.text.size(), 0, st_.color, st_.bold});
        out_.text.append(bytes);
        runs.back().length += bytes.size();
    }

    void appendByte(char c) { appendBytes(std::string_view(&c, 1)); }

    void endColor()
    {
        if (red_ < 0 && green_ < 0 && blue_ < 0)
            out_.colors.emplace_back(); // "auto"
        else
            out_.colors.emplace_back(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255));
        red_ = green_ = blue_ = -1;
    }

    // Reads the control word or symbol at d_[i] (a backslash) and moves i past it.
    bool controlAt(std::size_t& i)
    {
        const std::size_t n = d_.size();
        if (i + 1 >= n)
            return false;
        const char x = d_[i + 1];
        if (isAsciiLetter(x)) {
            std::size_t j = i + 1;
            while (j < n && isAsciiLetter(d_[j]))
                ++j;
            const std::string_view word = d_.substr(i + 1, j - i - 1);
            bool hasParam = false;
            bool negative = false;
            long param = 0;
            if (j < n && d_[j] == '-') {
                negative = true;
                ++j;
            }
            while (j < n && d_[j] >= '0' && d_[j] <= '9') {
                hasParam = true;
                if (param < 1000000000L)
                    param = param * 10 + (d_[j] - '0');
                ++j;
            }
            if (negative)
                param = -param;
            if (j < n && d_[j] == ' ')
                ++j; // the delimiter belongs to the control word
            i = j;
            controlWord(word, hasParam, static_cast<int>(param));
            return true;
        }
        if (x == '\'') {
            // Double-byte text is a chain of these; decode the chain in one go.
            char buf[64];
            std::size_t len = 0;
            do {
                const int hi = i + 2 < n ? hexValue(d_[i + 2]) : -1;
                const int lo = i + 3 < n ? hexValue(d_[i + 3]) : -1;
                if (hi < 0 || lo < 0)
                    return false;
                buf[len++] = static_cast<char>(hi * 16 + lo);
                i += 4;
            } while (len < sizeof buf && i + 1 < n && d_[i] == '\\' && d_[i + 1] == '\'');
            appendBytes(std::string_view(buf, len));
            return true;
        }
        if (x == '\\' || x == '{' || x == '}')
            appendByte(x);
        else if (x == '*')
            st_.dest = Dest::Skip;
        else if (x == '\r' || x == '\n')
            appendByte('\n');
        i += 2;
        return true;
    }

    void controlWord(std::string_view w, bool hasParam, int param)
    {
        if (w == "par" || w == "line") {
            appendByte('\n');
        } else if (w == "tab") {
            appendByte('\t');
        } else if (w == "cf") {
            st_.color = std::max(param, 0);
        } else if (w == "b") {
            st_.bold = !hasParam || param != 0;
        } else if (w == "plain") {
            st_.color = 0;
            st_.bold = false;
        } else if (w == "fonttbl") {
            st_.dest = Dest::Skip;
        } else if (w == "colortbl") {
            st_.dest = Dest::ColorTable;
        } else if (st_.dest == Dest::ColorTable) {
            if (w == "red")
                red_ = param;
            else if (w == "green")
                green_ = param;
            else if (w == "blue")
                blue_ = param;
        }
    }

    bool finish()
    {
        // The closing paragraph mark ends the document, not a line of its text.
        auto& text = out_.text;
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
            if (--out_.runs.back().length == 0)
                out_.runs.pop_back();
        }
        return true;
    }

    std::string_view d_;
    TRtfContent& out_;
    GroupState st_;
    std::vector<GroupState> stack_;
    int red_ = -1, green_ = -1, blue_ = -1;
};

QString decodeSjis(const std::string& bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromStdU16String(AnsiToWide(bytes));
}

QString normalizeLineEnds(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

} // namespace

bool readRtf(std::string_view data, TRtfContent& out)
{
    out = TRtfContent{};
    // Escapes make a document two to four times its text; runs come every few dozen bytes.
    out.text.reserve(data.size() / 2);
    out.runs.reserve(data.size() / 32);
    RtfParser parser(data, out);
    if (parser.run())
        return true;
    out = TRtfContent{};
    return false;
}

TRtfContent RtfContentOf(TqelRTFSyntax& Syntax)
{
    TRtfContent out;
    // The colour table as the reader takes it from the document's head.
    TRtfContent head;
    if (readRtf(Syntax.FHeader + Syntax.FFontTable + Syntax.FFontTableClose + Syntax.FColorTable + "}", head))
        out.colors = std::move(head.colors);
    // The document sets "\plain", then per token: "\par" before a line break (in the colour in
    // force), the token's colour (asked of the token as written, escaped) and its bytes, in which
    // a raw CR or LF is no text; its closing "\par" ends the document, not a line.
    int colour = 0;
    auto append = [&](const char* bytes, std::size_t n) {
        if (n == 0)
            return;
        if (out.runs.empty() || out.runs.back().color != colour)
            out.runs.push_back(TRtfRun{out.text.size(), 0, colour, false});
        out.text.append(bytes, n);
        out.runs.back().length += n;
    };
    std::string token, written;
    while (!Syntax.GetEol()) {
        token = Syntax.GetToken();
        const int kind = Syntax.GetTokenKind();
        written = token;
        Syntax.EscapeToken(written);
        if (written == "\r\n" || written == "\r" || written == "\n")
            append("\n", 1);
        colour = std::max(Syntax.TokenColor(kind, written), 0);
        for (std::size_t i = 0; i < token.size();) {
            const std::size_t end = std::min(token.find_first_of("\r\n", i), token.size());
            append(token.data() + i, end - i);
            i = end + (end < token.size() ? 1 : 0);
        }
        Syntax.Next();
    }
    return out;
}

// --- the control -------------------------------------------------------------------------

// A line's user state says whether it holds loaded colours, so that clearing them never has
// to create a layout for a line that has none.
static constexpr int kLoadedColours = 0x4b43;
// A line of a coloured text whose colours wait until it is painted or asked about.
static constexpr int kColoursWaiting = 0x4b44;
// A display piece of a long line after its first carries this mark beside its colour state. A
// block that a line end typed or pasted makes starts without it: a line of the text.
static constexpr int kPiece = 0x40000000;
// Set on a document that was given pieces, so that others are never searched for them.
static const char* const kHasPieces = "vkHasPieces";

namespace {

bool isPiece(const QTextBlock& b)
{
    const int s = b.userState();
    return s >= 0 && (s & kPiece) != 0;
}

int colourState(const QTextBlock& b)
{
    const int s = b.userState();
    if (s < 0)
        return -1;
    const int c = s & ~kPiece;
    return c != 0 ? c : -1;
}

void setColourState(QTextBlock b, int c)
{
    const int piece = isPiece(b) ? kPiece : 0;
    b.setUserState(c < 0 ? (piece ? kPiece : -1) : (c | piece));
}

bool isLineEnd(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator;
}

// Text with a line end before every piece of a long line after its first; Starts receives
// where those pieces begin in it. A surrogate pair is never cut.
QString cutLongLines(const QString& text, std::vector<int>& starts)
{
    starts.clear();
    const qsizetype n = text.size();
    bool any = false;
    for (qsizetype from = 0, i = 0; i <= n && !any; ++i) {
        if (i < n && !isLineEnd(text[i].unicode()))
            continue;
        any = i - from > TRichEdit::kWrapLineBound;
        from = i + 1;
    }
    if (!any)
        return text;
    QString out;
    out.reserve(n + n / TRichEdit::kPieceChars + 1);
    const QStringView all(text);
    for (qsizetype from = 0, i = 0; i <= n; ++i) {
        if (i < n && !isLineEnd(text[i].unicode()))
            continue;
        qsizetype at = from;
        if (i - from > TRichEdit::kWrapLineBound) {
            while (i - at > TRichEdit::kPieceChars) {
                qsizetype cut = at + TRichEdit::kPieceChars;
                if (text[cut - 1].isHighSurrogate())
                    --cut;
                out += all.mid(at, cut - at);
                out += QLatin1Char('\n');
                starts.push_back(static_cast<int>(out.size()));
                at = cut;
            }
        }
        out += all.mid(at, std::min(i + 1, n) - at);
        from = i + 1;
    }
    return out;
}

void markPieces(QTextDocument* doc, const std::vector<int>& starts)
{
    doc->setProperty(kHasPieces, !starts.empty());
    for (const int at : starts)
        doc->findBlock(at).setUserState(kPiece);
}

// A document's text, its long lines in pieces.
void setDocumentText(QTextDocument* doc, const QString& text)
{
    std::vector<int> starts;
    doc->setPlainText(cutLongLines(text, starts));
    markPieces(doc, starts);
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    setFont(font);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (onChange_ && !loading_)
            onChange_();
    });
    watchDocument();
}

bool TRichEdit::hasText() const
{
    return waitingText_ ? !waitingText_->empty() : QPlainTextEdit::document()->characterCount() > 1;
}

void TRichEdit::watchDocument()
{
    // Loaded colours sit on positions within a line, so an edit that moves characters would
    // leave them on the wrong ones: the edited lines drop them. A change that keeps the
    // length (a format change, or text typed over as much) drops them only where it applies.
    disconnect(contentsChange_);
    contentsChange_ = connect(QPlainTextEdit::document(), &QTextDocument::contentsChange, this,
                              [this](int from, int removed, int added) {
                                  piecesFound_ = false;
                                  if (!settingColours_)
                                      clearLoadedColours(from, from + added, removed != added);
                                  if (!settingColours_ && removed != added && colours_) {
                                      const QTextBlock last = QPlainTextEdit::document()->findBlock(from + added);
                                      const int end = last.isValid() ? last.position() + last.length()
                                                                     : QPlainTextEdit::document()->characterCount();
                                      colourAllWaiting(QPlainTextEdit::document()->findBlock(from).position(), end,
                                                       added - removed);
                                  }
                                  KeepLongLineGlyphs(QPlainTextEdit::document(), from, from + added);
                              });
}

void TRichEdit::clearLoadedColours(int from, int to, bool wholeLines)
{
    QTextDocument* doc = document();
    const bool wasSetting = settingColours_;
    settingColours_ = true;
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        const int pos = b.position();
        if (pos > to || (pos == to && !wholeLines))
            break;
        if (colourState(b) == kColoursWaiting) {
            // A line cleared whole never needs its colours; one cleared in part takes them first.
            if (wholeLines || (from <= pos && to >= pos + b.length() - 1)) {
                setColourState(b, -1);
                continue;
            }
            colourWaitingLine(b);
        }
        if (colourState(b) != kLoadedColours)
            continue;
        QList<QTextLayout::FormatRange> kept;
        if (!wholeLines) {
            const int cutFrom = from - pos, cutTo = to - pos;
            for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
                const int rEnd = r.start + r.length;
                if (r.start < cutFrom)
                    kept.append({r.start, std::min(rEnd, cutFrom) - r.start, r.format});
                if (rEnd > cutTo)
                    kept.append({std::max(r.start, cutTo), rEnd - std::max(r.start, cutTo), r.format});
            }
        }
        b.layout()->setFormats(kept);
        if (kept.isEmpty())
            setColourState(b, -1);
        doc->markContentsDirty(pos, b.length());
    }
    settingColours_ = wasSetting;
}

std::optional<QTextCharFormat> TRichEdit::loadedFormatAt(int charIndex) const
{
    const int p = std::clamp(charIndex, 0, maxPosition());
    const QTextBlock b = document()->findBlock(p);
    if (b.isValid() && colourWaitingLine(b))
        document()->markContentsDirty(b.position(), b.length());
    if (!b.isValid() || colourState(b) != kLoadedColours)
        return std::nullopt;
    const int offset = p - b.position();
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (offset >= r.start && offset < r.start + r.length)
            return r.format;
    return std::nullopt;
}

std::string TRichEdit::text() const { return RichRawTextToSjis(rawText()); }

QString TRichEdit::rawText() const { return withoutPieceBreaks(document()->toRawText(), 0); }

void TRichEdit::findPieces() const
{
    const QTextDocument* doc = document();
    if (piecesFound_)
        return;
    piecesFound_ = true;
    pieceShown_.clear();
    pieceText_.clear();
    pieceBlock_.clear();
    pieceLine_.clear();
    if (!doc->property(kHasPieces).toBool())
        return;
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++n) {
        if (!isPiece(b))
            continue;
        const int k = static_cast<int>(pieceShown_.size()) + 1;
        pieceShown_.push_back(b.position());
        pieceText_.push_back(b.position() - k);
        pieceBlock_.push_back(n);
        pieceLine_.push_back(n - k);
    }
}

int TRichEdit::shownPos(int pos) const
{
    findPieces();
    return pos + static_cast<int>(std::upper_bound(pieceText_.begin(), pieceText_.end(), pos) - pieceText_.begin());
}

int TRichEdit::textPos(int shown) const
{
    findPieces();
    return shown - static_cast<int>(std::upper_bound(pieceShown_.begin(), pieceShown_.end(), shown) - pieceShown_.begin());
}

int TRichEdit::textLine(int blockNumber) const
{
    findPieces();
    return blockNumber -
           static_cast<int>(std::upper_bound(pieceBlock_.begin(), pieceBlock_.end(), blockNumber) - pieceBlock_.begin());
}

int TRichEdit::shownBlock(int line) const
{
    findPieces();
    return line + static_cast<int>(std::lower_bound(pieceLine_.begin(), pieceLine_.end(), line) - pieceLine_.begin());
}

QString TRichEdit::withoutPieceBreaks(const QString& shown, int from) const
{
    findPieces();
    auto it = std::lower_bound(pieceShown_.begin(), pieceShown_.end(), from + 1);
    if (it == pieceShown_.end() || *it - 1 >= from + shown.size())
        return shown;
    QString out;
    out.reserve(shown.size());
    const QStringView all(shown);
    qsizetype at = 0;
    for (; it != pieceShown_.end() && *it - 1 < from + shown.size(); ++it) {
        const qsizetype cut = *it - 1 - from;
        out += all.mid(at, cut - at);
        at = cut + 1;
    }
    out += all.mid(at);
    return out;
}

QMimeData* TRichEdit::createMimeDataFromSelection() const
{
    findPieces();
    if (pieceShown_.empty())
        return QPlainTextEdit::createMimeDataFromSelection();
    // What is copied is the text's, without the breaks of the pieces.
    const QTextCursor c = QPlainTextEdit::textCursor();
    QString text = withoutPieceBreaks(c.selectedText(), c.selectionStart());
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

void TRichEdit::setShownText(const QString& text)
{
    std::vector<int> starts;
    QPlainTextEdit::setPlainText(cutLongLines(text, starts));
    markPieces(QPlainTextEdit::document(), starts);
    piecesFound_ = false;
}

std::string RichRawTextToSjis(const QString& raw)
{
    std::u16string out;
    // Room for a line end every eight characters: a text of shorter lines grows once more.
    out.reserve(static_cast<std::size_t>(raw.size()) + static_cast<std::size_t>(raw.size()) / 8 + 16);
    for (QChar ch : raw) {
        const char16_t u = ch.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator) {
            out += u'\r';
            out += u'\n';
        } else {
            out += u;
        }
    }
    return WideToAnsi(out);
}

void TRichEdit::setText(const std::string& sjis)
{
    setWideText(decodeSjis(sjis));
}

void TRichEdit::setTextWhenShown(std::string sjis)
{
    if (isVisible()) {
        setText(sjis);
        return;
    }
    waitingText_ = std::move(sjis);
}

void TRichEdit::settle() const
{
    if (!waitingText_)
        return;
    const std::string t = std::move(*waitingText_);
    waitingText_.reset();
    const_cast<TRichEdit*>(this)->setText(t);
}

QTextDocument* TRichEdit::document() const
{
    settle();
    return QPlainTextEdit::document();
}

QTextCursor TRichEdit::textCursor() const
{
    settle();
    return QPlainTextEdit::textCursor();
}

QString TRichEdit::toPlainText() const
{
    settle();
    return withoutPieceBreaks(QPlainTextEdit::toPlainText(), 0);
}

namespace {
// A document the control no longer shows. Freeing a large page's blocks, layouts and formats
// held the window for a noticeable time, so a large one is freed on a worker thread; nothing
// refers to it any more, and it takes no events from now on.
void retireDocument(QTextDocument* old)
{
    if (!old)
        return;
    if (old->characterCount() < platform::kOffWindowFrom) {
        old->deleteLater();
        return;
    }
    old->setParent(nullptr);
    old->moveToThread(nullptr);
    platform::OffWindowRun([old] { delete old; });
}
} // namespace

void KeepLongLineGlyphs(QTextDocument* doc, int from, int to)
{
    // Qt shapes a line as one piece and, unless told to keep them, drops its glyphs once the
    // line is laid out, to shape it whole again at every paint. A line beyond the wrap bound
    // keeps them: its repaints then draw rather than shape, and it is shaped once less on load.
    QTextBlock b = from <= 0 ? doc->begin() : doc->findBlock(from);
    const QTextBlock last = to < 0 ? QTextBlock() : doc->findBlock(to);
    for (; b.isValid(); b = b.next()) {
        if (b.length() > TRichEdit::kWrapLineBound && !b.layout()->cacheEnabled())
            b.layout()->setCacheEnabled(true);
        if (last.isValid() && b == last)
            break;
    }
}

void TRichEdit::clear()
{
    waitingText_.reset();
    colours_.reset();
    QTextDocument* doc = QPlainTextEdit::document();
    if (doc->characterCount() < platform::kOffWindowFrom) {
        QPlainTextEdit::clear();
        return;
    }
    // A large text goes with its document: an empty one of the same look takes its place.
    const DocumentLook look = documentLook();
    auto fresh = std::make_unique<QTextDocument>();
    fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh.get()));
    fresh->setDefaultFont(look.font);
    fresh->setDefaultTextOption(look.option);
    fresh->setDocumentMargin(look.margin);
    fresh->setUndoRedoEnabled(doc->isUndoRedoEnabled());
    loading_ = true;
    replaceDocument(std::move(fresh));
    loading_ = false;
    if (onChange_)
        onChange_();
}

void TRichEdit::replaceDocument(std::unique_ptr<QTextDocument> doc)
{
    // The document shown so far is the control's own (its first, or one shown here before)
    // and shown nowhere else: taken from its parent, which would free it at once, and retired.
    colours_.reset();
    QTextDocument* old = QPlainTextEdit::document();
    const bool own = old && (old->parent() == this || (old->parent() && old->parent()->parent() == this));
    if (own)
        old->setParent(nullptr);
    doc->setParent(this);
    QPlainTextEdit::setDocument(doc.release());
    piecesFound_ = false;
    if (own)
        retireDocument(old);
    watchDocument();
}

void TRichEdit::setPlainText(const QString& text)
{
    waitingText_.reset();
    colours_.reset();
    setShownText(text);
    KeepLongLineGlyphs(QPlainTextEdit::document());
}

void TRichEdit::showEvent(QShowEvent* event)
{
    settle();
    QPlainTextEdit::showEvent(event);
}

namespace {
bool hasLineLongerThan(const QString& text, qsizetype bound)
{
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0) end = text.size();
        if (end - from > bound) return true;
        from = end + 1;
    }
    return false;
}
} // namespace

bool TRichEdit::setWrapped(bool wrap)
{
    wrapWanted_ = wrap;
    if (wrap) {
        findPieces();
        wrap = pieceShown_.empty();
        for (QTextBlock b = document()->begin(); b.isValid() && wrap; b = b.next())
            wrap = b.length() <= kWrapLineBound;
    }
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    return wrap;
}

void TRichEdit::setWideText(const QString& text)
{
    waitingText_.reset();
    colours_.reset();
    const QString lines = normalizeLineEnds(text);
    if (wrapWanted_) {
        const bool wrap = !hasLineLongerThan(lines, kWrapLineBound);
        setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    setShownText(lines);
    KeepLongLineGlyphs(QPlainTextEdit::document());
    if (defFormat_.propertyCount() > 0) {
        QTextCursor c(document());
        c.select(QTextCursor::Document);
        c.setCharFormat(defFormat_);
    }
}

std::vector<std::string> TRichEdit::lines() const
{
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(document()->blockCount()));
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (isPiece(b) && !out.empty())
            out.back() += WideToAnsi(b.text().toStdU16String());
        else
            out.push_back(WideToAnsi(b.text().toStdU16String()));
    }
    return out;
}

int TRichEdit::lineCount() const
{
    const int blocks = document()->blockCount();
    findPieces();
    return blocks - static_cast<int>(pieceShown_.size());
}

bool TRichEdit::loadFromStream(const std::string& data)
{
    waitingText_.reset();
    if (!plainTextMode_) {
        TRtfContent content;
        if (readRtf(data, content)) {
            loadContent(content);
            return true;
        }
    }
    setText(data);
    return false;
}

void TRichEdit::loadRtfContent(const TRtfContent& content)
{
    waitingText_.reset();
    loadContent(content);
}

// The colours of a coloured text by character: the runs' starts (joined where a run shows no
// colour of its own), each run's format, and the text's end.
struct TLineColours {
    std::vector<int> starts;       // one more than runs: the last is the text's end
    std::vector<std::uint16_t> of; // each run's index into formats
    std::vector<QTextCharFormat> formats;
};

namespace {

// The text of the runs, decoded, and their colours by character. Needs nothing of a control, so
// it may run on any thread.
TLineColours prepareColours(const TRtfContent& content, QString& all)
{
    // Character offsets of the runs. Decoding the whole text at once is fast, and the byte
    // counting rule gives each run's offsets, provided the decoder made one character of
    // every character the rule counts. Text with bytes the decoder refuses can break that
    // promise; then each run is decoded on its own, which is right by construction.
    all = decodeSjis(content.text);
    std::vector<int> starts;
    starts.reserve(content.runs.size() + 1);
    TSjisCharMap map(content.text);
    for (const TRtfRun& r : content.runs)
        starts.push_back(map.charIndex(r.start));
    starts.push_back(map.charIndex(content.text.size()));
    if (starts.back() != all.size()) {
        all.clear();
        starts.clear();
        for (const TRtfRun& r : content.runs) {
            starts.push_back(static_cast<int>(all.size()));
            all += decodeSjis(content.text.substr(r.start, r.length));
        }
        starts.push_back(static_cast<int>(all.size()));
    }

    // One format per (colour, bold) pair actually used; colour-table entries of equal colour
    // share one.
    std::vector<std::size_t> canonical(content.colors.size());
    for (std::size_t i = 0; i < canonical.size(); ++i) {
        canonical[i] = i;
        for (std::size_t j = 0; j < i; ++j)
            if (content.colors[j] == content.colors[i]) {
                canonical[i] = j;
                break;
            }
    }
    TLineColours out;
    out.formats.resize(content.colors.size() * 2 + 2);
    std::vector<bool> made(out.formats.size(), false);
    auto formatKey = [&](const TRtfRun& r) {
        const std::size_t color =
            static_cast<std::size_t>(r.color) < content.colors.size() ? canonical[static_cast<std::size_t>(r.color)] : 0;
        const std::size_t key = color * 2 + (r.bold ? 1 : 0);
        if (!made[key]) {
            QTextCharFormat f;
            if (color < content.colors.size() && content.colors[color].isValid())
                f.setForeground(content.colors[color]);
            f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
            out.formats[key] = f;
            made[key] = true;
        }
        return key;
    };
    // Blanks and line breaks show no colour, so a run of them joins the run before it; with
    // fewer runs a line takes its colours markedly faster.
    auto isBlankRun = [&](std::size_t k) {
        for (int i = starts[k]; i < starts[k + 1]; ++i) {
            const char16_t u = all.at(i).unicode();
            if (u != u' ' && u != u'\t' && u != u'\n')
                return false;
        }
        return true;
    };
    std::size_t k = 0;
    const std::size_t n = content.runs.size();
    while (k < n) {
        const std::size_t key = formatKey(content.runs[k]);
        std::size_t e = k + 1;
        while (e < n && (isBlankRun(e) || formatKey(content.runs[e]) == key))
            ++e;
        out.starts.push_back(starts[k]);
        out.of.push_back(static_cast<std::uint16_t>(key));
        k = e;
    }
    out.starts.push_back(starts[n]);
    return out;
}

// The coloured runs of the line Block, which begins at character At of the text the colours
// were made of (its line break is no part of a run); its user state says whether it has any.
void colourLine(QTextBlock block, int at, const TLineColours& colours)
{
    const int end = at + block.length() - 1;
    QList<QTextLayout::FormatRange> ranges;
    const auto& starts = colours.starts;
    auto i = std::upper_bound(starts.begin(), starts.end() - 1, at);
    if (i != starts.begin())
        --i;
    for (; i + 1 < starts.end() && *i < end; ++i) {
        const int from = std::max(*i, at), to = std::min(*(i + 1), end);
        if (to > from)
            ranges.append(QTextLayout::FormatRange{from - at, to - from,
                                                   colours.formats[colours.of[std::size_t(i - starts.begin())]]});
    }
    block.layout()->setFormats(ranges);
    setColourState(block, ranges.isEmpty() ? -1 : kLoadedColours);
}

// The text of the runs and the coloured runs of each line, laid into Doc (a plain-text
// document): the text goes in plain; each line then gets its coloured runs as layout formats.
// Needs nothing of a control, so it may run on any thread that owns Doc.
void fillColoured(QTextDocument* doc, const TRtfContent& content)
{
    QString all;
    const TLineColours colours = prepareColours(content, all);
    setDocumentText(doc, all);
    KeepLongLineGlyphs(doc);
    // A block's place in the text is its place in the view less the pieces' breaks before it.
    int pieces = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (isPiece(b))
            ++pieces;
        colourLine(b, b.position() - pieces, colours);
    }
    // Lets the layout take the new formats in without reporting a change of the text.
    doc->markContentsDirty(0, doc->characterCount());
}

} // namespace

void TRichEdit::loadContent(const TRtfContent& content)
{
    colours_.reset();
    loading_ = true;
    settingColours_ = true;
    fillColoured(QPlainTextEdit::document(), content);
    settingColours_ = false;
    loading_ = false;
    shownFromStart();
}

void TRichEdit::shownFromStart()
{
    if (onChange_)
        onChange_();
    setTextCursor(QTextCursor(QPlainTextEdit::document()));
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

TRichEdit::DocumentLook TRichEdit::documentLook() const
{
    const QTextDocument* doc = QPlainTextEdit::document();
    return {doc->defaultFont(), doc->defaultTextOption(), doc->documentMargin()};
}

TRichEdit::ColouredDocument::ColouredDocument() = default;
TRichEdit::ColouredDocument::ColouredDocument(ColouredDocument&&) noexcept = default;
TRichEdit::ColouredDocument& TRichEdit::ColouredDocument::operator=(ColouredDocument&&) noexcept = default;
TRichEdit::ColouredDocument::~ColouredDocument() = default;

QString TRichEdit::shownText(const std::string& sjis)
{
    return normalizeLineEnds(decodeSjis(sjis));
}

std::unique_ptr<QTextDocument> TRichEdit::waitingDocument(const QString& text, const DocumentLook& look)
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc.get()));
    doc->setDefaultFont(look.font);
    doc->setDefaultTextOption(look.option);
    doc->setDocumentMargin(look.margin);
    doc->setUndoRedoEnabled(false);
    setDocumentText(doc.get(), text);
    KeepLongLineGlyphs(doc.get());
    // Every line's layout object is made here, where the document is made (off the window's
    // thread on a large page): the view's first text width makes each line one it lacks, which
    // on a page of a hundred thousand lines held the window for a quarter of a second.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        setColourState(b, kColoursWaiting);
        b.layout();
    }
    doc->setUndoRedoEnabled(true);
    return doc;
}

std::shared_ptr<const TLineColours> TRichEdit::lineColours(const TRtfContent& content, QString& text)
{
    return std::make_shared<const TLineColours>(prepareColours(content, text));
}


void TRichEdit::showColouredDocument(ColouredDocument doc)
{
    waitingText_.reset();
    loading_ = true;
    settingColours_ = true;
    replaceDocument(std::move(doc.doc));
    colours_ = std::move(doc.colours);
    settingColours_ = false;
    loading_ = false;
    shownFromStart();
}

bool TRichEdit::colourWaitingLine(QTextBlock block) const
{
    if (colourState(block) != kColoursWaiting)
        return false;
    if (!colours_) {
        setColourState(block, -1);
        return false;
    }
    auto* self = const_cast<TRichEdit*>(this);
    const bool wasSetting = self->settingColours_;
    self->settingColours_ = true;
    colourLine(block, textPos(block.position()), *colours_);
    self->settingColours_ = wasSetting;
    return true;
}

void TRichEdit::colourLinesInView()
{
    if (!colours_)
        return;
    QTextDocument* doc = QPlainTextEdit::document();
    const qreal bottom = viewport()->rect().bottom();
    const QPointF offset = contentOffset();
    int from = -1, to = -1;
    for (QTextBlock b = firstVisibleBlock(); b.isValid(); b = b.next()) {
        if (blockBoundingGeometry(b).translated(offset).top() > bottom)
            break;
        if (colourWaitingLine(b)) {
            if (from < 0)
                from = b.position();
            to = b.position() + b.length();
        }
    }
    // The lines laid out again in their colours, without reporting a change of the text.
    if (from >= 0)
        doc->markContentsDirty(from, to - from);
}

void TRichEdit::colourAllWaiting(int editFrom, int editEnd, int shift)
{
    // Lines after an edit that moved characters sit "shift" further than the colours say.
    if (!colours_)
        return;
    QTextDocument* doc = QPlainTextEdit::document();
    const bool wasSetting = settingColours_;
    settingColours_ = true;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (colourState(b) != kColoursWaiting)
            continue;
        const int pos = b.position();
        if (pos >= editFrom && pos < editEnd)
            setColourState(b, -1);
        else
            colourLine(b, textPos(pos) - (pos >= editEnd ? shift : 0), *colours_);
    }
    settingColours_ = wasSetting;
    colours_.reset();
    doc->markContentsDirty(0, doc->characterCount());
}

void TRichEdit::paintEvent(QPaintEvent* event)
{
    colourLinesInView();
    QPlainTextEdit::paintEvent(event);
}

int TRichEdit::maxPosition() const
{
    return std::max(0, document()->characterCount() - 1);
}

QTextCursor TRichEdit::cursorAt(int anchor, int position) const
{
    QTextCursor c(document());
    c.setPosition(std::clamp(anchor, 0, maxPosition()));
    c.setPosition(std::clamp(position, 0, maxPosition()), QTextCursor::KeepAnchor);
    return c;
}

int TRichEdit::selStart() const
{
    return textPos(textCursor().selectionStart());
}

int TRichEdit::selLength() const
{
    const QTextCursor c = textCursor();
    return textPos(c.selectionEnd()) - textPos(c.selectionStart());
}

// Moving the selection does not scroll; scrollCaret does, when a caller wants it.
void TRichEdit::setSelStart(int charIndex)
{
    const int v = verticalScrollBar()->value();
    const int h = horizontalScrollBar()->value();
    const int p = std::clamp(shownPos(std::max(charIndex, 0)), 0, maxPosition());
    setTextCursor(cursorAt(p, p));
    verticalScrollBar()->setValue(v);
    horizontalScrollBar()->setValue(h);
}

void TRichEdit::setSelLength(int length)
{
    const int v = verticalScrollBar()->value();
    const int h = horizontalScrollBar()->value();
    const int start = textCursor().selectionStart();
    const int end = shownPos(textPos(start) + std::max(length, 0));
    setTextCursor(cursorAt(start, end));
    verticalScrollBar()->setValue(v);
    horizontalScrollBar()->setValue(h);
}

void TRichEdit::selectAllText()
{
    const int v = verticalScrollBar()->value();
    const int h = horizontalScrollBar()->value();
    setTextCursor(cursorAt(0, maxPosition()));
    verticalScrollBar()->setValue(v);
    horizontalScrollBar()->setValue(h);
}

static QTextCharFormat attributes(const QColor& color, bool bold)
{
    QTextCharFormat f;
    f.setForeground(color);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return f;
}

void TRichEdit::setSelAttributes(const QColor& color, bool bold)
{
    QTextCursor c = textCursor();
    if (c.hasSelection()) {
        clearLoadedColours(c.selectionStart(), c.selectionEnd(), false);
        settingColours_ = true;
        c.mergeCharFormat(attributes(color, bold));
        settingColours_ = false;
    } else {
        mergeCurrentCharFormat(attributes(color, bold));
    }
}

void TRichEdit::setRangeAttributes(const std::vector<std::pair<int, int>>& ranges, const QColor& color, bool bold)
{
    if (ranges.empty())
        return;
    const QTextCharFormat format = attributes(color, bold);
    const int last = maxPosition();
    QTextCursor c(document());
    settingColours_ = true;
    c.beginEditBlock();
    for (const auto& [from, to] : ranges) {
        const int a = std::clamp(shownPos(std::max(from, 0)), 0, last), b = std::clamp(shownPos(std::max(to, 0)), 0, last);
        if (a >= b)
            continue;
        clearLoadedColours(a, b, false);
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        c.mergeCharFormat(format);
    }
    // The document reports the whole edit here, still as our own format change.
    c.endEditBlock();
    settingColours_ = false;
}

void TRichEdit::setDefAttributes(const QColor& color, bool bold)
{
    defFormat_ = attributes(color, bold);
    mergeCurrentCharFormat(defFormat_);
}

QColor TRichEdit::colorAt(int textIndex) const
{
    const int charIndex = shownPos(std::max(textIndex, 0));
    if (const auto loaded = loadedFormatAt(charIndex); loaded && loaded->foreground().style() != Qt::NoBrush)
        return loaded->foreground().color();
    const QTextCharFormat f = cursorAt(charIndex, charIndex + 1).charFormat();
    if (f.foreground().style() == Qt::NoBrush)
        return palette().color(QPalette::Text);
    return f.foreground().color();
}

bool TRichEdit::boldAt(int textIndex) const
{
    const int charIndex = shownPos(std::max(textIndex, 0));
    if (const auto loaded = loadedFormatAt(charIndex))
        return loaded->fontWeight() >= QFont::Bold;
    return cursorAt(charIndex, charIndex + 1).charFormat().fontWeight() >= QFont::Bold;
}

int TRichEdit::lineFromChar(int charIndex) const
{
    const int p = std::clamp(shownPos(std::max(charIndex, 0)), 0, maxPosition());
    return textLine(document()->findBlock(p).blockNumber());
}

int TRichEdit::lineIndex(int line) const
{
    if (line < 0 || line >= lineCount())
        return -1;
    const QTextBlock b = document()->findBlockByNumber(shownBlock(line));
    return b.isValid() ? textPos(b.position()) : -1;
}

int TRichEdit::firstVisibleLine() const
{
    return textLine(firstVisibleBlock().blockNumber());
}

void TRichEdit::setFirstVisibleLine(int line)
{
    // A scroll step is one display line; with wrapping on, a text line may take several.
    const QTextBlock b = document()->findBlockByNumber(shownBlock(std::clamp(line, 0, std::max(0, lineCount() - 1))));
    verticalScrollBar()->setValue(b.firstLineNumber());
}

void TRichEdit::scrollCaret()
{
    ensureCursorVisible();
}
