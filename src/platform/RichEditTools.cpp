#include "platform/RichEditTools.h"
#include "platform/EngineWait.h"

#include "platform/OffWindowThread.h"
#include "platform/QtSjis.h"
#include "platform/TRichEdit.h"
#include "encoding/JCode.h"
#include "html/HtmlRtf.h"
#include "encoding/SjisBytes.h"
#include "base/StrUtils.h"

#include <QThread>
#include <QTextDocument>
#include <QCoreApplication>
#include <QEvent>
#include "platform/Controls.h"
#include <QStringList>

#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace {

QColor keywordColor(int mode)
{
    switch (mode) {
    case 0: return QColor(255, 0, 0);     // red
    case 1: return QColor(255, 0, 255);   // fuchsia
    case 2: return QColor(0, 128, 128);   // teal
    case 3: return QColor(0, 255, 255);   // aqua
    case 4: return QColor(0, 0, 255);     // blue
    case 5: return QColor(128, 0, 128);   // purple
    case 6: return QColor(0, 255, 0);     // lime
    case 7: return QColor(128, 0, 0);     // maroon
    default: return QColor(0, 0, 128);    // navy
    }
}

void letRepaint()
{
    platform::RunPendingEvents(platform::Input::HeldBack);
}

} // namespace

int FindAndColorText(TRichEdit* RichEdit, const std::string& Word, TListBox* List, int Mode)
{
    // The text is read once: colouring changes attributes, never characters.
    const std::string text = RichEdit->text();
    if (text.empty())
        return -2;
    if (Word.empty())
        return -1;
    letRepaint();
    if (Mode == 0) {
        List->clear();
        RichEdit->setDefAttributes(Qt::black, false);
        RichEdit->selectAllText();
        RichEdit->setSelAttributes(Qt::black, false);
    }
    RichEdit->setSelStart(0);
    RichEdit->scrollCaret();
    const std::string w = Trim(Word);
    if (w.empty())
        return 0;

    const QColor color = keywordColor(Mode);
    TSjisCharMap map(text);
    // The hits are coloured in one edit and listed in one go: a large page has thousands.
    std::vector<std::pair<int, int>> ranges;
    QStringList items;
    int hits = 0;
    int firstHit = -1;
    int firstLine = 0;
    for (std::size_t p = sjisFind(text, w); p != std::string::npos; p = sjisFind(text, w, p + w.size())) {
        const int start = map.charIndex(p);
        const int end = map.charIndex(p + w.size());
        ranges.emplace_back(start, end);
        const int line = RichEdit->lineFromChar(start);
        const int column = start - RichEdit->lineIndex(line) + 1;
        items << QString::fromLatin1(IntToSpacePadded(line + 1, 4) + "/" + IntToZeroPadded(column, 2));
        if (hits == 0) {
            firstHit = start;
            firstLine = line;
        }
        ++hits;
    }
    RichEdit->setRangeAttributes(ranges, color, true);
    List->addItems(items);
    if (hits > 0) {
        RichEdit->setFirstVisibleLine(firstLine);
        RichEdit->setSelStart(firstHit);
        RichEdit->scrollCaret();
        letRepaint();
    }
    return hits;
}

void GotoLineColumn(TRichEdit* RichEdit, int Line, int Column)
{
    // A line past the end puts the caret at the end of the text.
    const int start = RichEdit->lineIndex(Line);
    RichEdit->setSelStart(start < 0 ? std::numeric_limits<int>::max() : start + Column);
}

void ScrollLineToTop(TRichEdit* RichEdit, int Line)
{
    RichEdit->setFirstVisibleLine(Line - 1);
}

void SetRichText(TRichEdit* RichEdit, const QString& Text)
{
    RichEdit->setWideText(Text);
}

namespace {

// The coloured document of a text: its tokens and colours and its document made beside each
// other on a large page. Its document belongs to To, or to no thread when To is null (made
// ahead, it may be shown or let go of anywhere). Empty when the colouring failed.
TRichEdit::ColouredDocument colouredDocumentOf(const std::string& text, const TRichEdit::DocumentLook& look, QThread* to)
{
    struct Colours {
        std::shared_ptr<const TLineColours> colours;
        QString text;
    };
    auto colour = [&text] {
        TqelHTMLRTF rtf;
        rtf.SetText(text);
        Colours c;
        c.colours = TRichEdit::lineColours(RtfContentOf(rtf), c.text);
        return c;
    };
    auto place = [to](std::unique_ptr<QTextDocument> doc) {
        if (doc->thread() != to)
            doc->moveToThread(to);
        return doc;
    };
    TRichEdit::ColouredDocument shown;
    // Waited for before this returns, also on a failure: the text it reads may go then.
    QFuture<Colours> ahead;
    try {
        const bool beside = static_cast<qsizetype>(text.size()) >= platform::kOffWindowFrom;
        if (beside)
            ahead = platform::OffWindowRun(colour);
        const QString plain = TRichEdit::shownText(text);
        std::unique_ptr<QTextDocument> doc = TRichEdit::waitingDocument(plain, look);
        Colours made;
        if (beside) {
            ahead.waitForFinished();
            made = ahead.takeResult();
        } else {
            made = colour();
        }
        shown.colours = std::move(made.colours);
        // The colours are of their own text: where it is not the plain one, its document.
        shown.doc = place(made.text == plain ? std::move(doc) : TRichEdit::waitingDocument(made.text, look));
    } catch (const std::exception&) {
        try {
            if (ahead.isValid())
                ahead.waitForFinished();
        } catch (const std::exception&) {
        }
        return {};
    }
    return shown;
}

// A coloured document into the control, the caret and the first visible line as given; false
// when there is none and the control holds what it held before.
bool showColoured(TRichEdit* RichEdit, TRichEdit::ColouredDocument shown, int caret, int topLine)
{
    if (!shown.doc)
        return false;
    // Made ahead without a thread: it comes to the window's.
    if (!shown.doc->thread())
        shown.doc->moveToThread(RichEdit->thread());
    const TRichEdit::TNotifyEvent onChange = RichEdit->onChange();
    RichEdit->setOnChange({});
    RichEdit->setPlainTextMode(false);
    RichEdit->setUpdatesEnabled(false);
    RichEdit->showColouredDocument(std::move(shown));
    RichEdit->setFirstVisibleLine(topLine);
    RichEdit->setUpdatesEnabled(true);
    RichEdit->setPlainTextMode(true);
    RichEdit->setSelStart(caret);
    RichEdit->setOnChange(onChange);
    return true;
}

// Text into the control as coloured HTML; false when the colouring failed and the control
// holds what it held before.
bool loadColoured(TRichEdit* RichEdit, const std::string& text, int caret, int topLine)
{
    // The colouring is plain work on the text: on a large page, off the window's thread;
    // only the showing stays on it. The document itself too. Its lines take their colours
    // as they are painted or asked about: a large page's lines nobody looks at cost nothing.
    // The view takes the colouring's text and colours from its tokens: an RTF document
    // written and read back would be a second pass over the whole page.
    const TRichEdit::DocumentLook look = RichEdit->documentLook();
    QThread* const windowThread = RichEdit->thread();
    return showColoured(RichEdit,
                        platform::OffWindowThread(static_cast<qsizetype>(text.size()),
                                                  [&] { return colouredDocumentOf(text, look, windowThread); }),
                        caret, topLine);
}

} // namespace

void ColorHTMLRichEdit(TRichEdit* RichEdit)
{
    const std::string text = RichEdit->text();
    if (text.empty())
        return;
    loadColoured(RichEdit, text, RichEdit->selStart(), RichEdit->firstVisibleLine());
}

struct ColouredHtml::Made {
    QString wide;
    std::string text;
    TRichEdit::ColouredDocument shown;
};

ColouredHtml::ColouredHtml() = default;
ColouredHtml::ColouredHtml(ColouredHtml&&) noexcept = default;
ColouredHtml& ColouredHtml::operator=(ColouredHtml&&) noexcept = default;
ColouredHtml::~ColouredHtml() = default;

ColouredHtml MakeColouredHtml(const std::string& Sjis, const TRichEdit::DocumentLook& Look)
{
    ColouredHtml out;
    out.made_ = std::make_unique<ColouredHtml::Made>();
    ColouredHtml::Made& m = *out.made_;
    // The text the control would hold after SetRichText, made without laying it out there.
    m.wide = fromSjis(Sjis);
    std::u16string held;
    held.reserve(static_cast<std::size_t>(m.wide.size()) + 64);
    for (qsizetype i = 0; i < m.wide.size(); ++i) {
        const char16_t u = m.wide[i].unicode();
        if (u == u'\r' && i + 1 < m.wide.size() && m.wide[i + 1] == QLatin1Char('\n'))
            continue;
        if (u == u'\r' || u == u'\n' || u == QChar::ParagraphSeparator || u == QChar::LineSeparator)
            held += u"\r\n";
        else
            held += u;
    }
    m.text = WideToAnsi(held);
    if (!m.text.empty())
        m.shown = colouredDocumentOf(m.text, Look, nullptr);
    return out;
}

std::string ShowColouredHtml(TRichEdit* RichEdit, ColouredHtml Made)
{
    if (!Made.made_) {
        SetRichText(RichEdit, QString());
        return RichEdit->text();
    }
    ColouredHtml::Made& m = *Made.made_;
    const TRichEdit::TNotifyEvent onChange = RichEdit->onChange();
    if (m.text.empty() || !showColoured(RichEdit, std::move(m.shown), 0, 0)) {
        SetRichText(RichEdit, m.wide);
        if (!m.text.empty())
            ColorHTMLRichEdit(RichEdit);
        return RichEdit->text();
    }
    // A new text, as SetRichText reports it.
    if (onChange)
        onChange();
    // Handed over, not copied: a copy of a large page's bytes alone held the window noticeably.
    return std::move(m.text);
}

std::string SetColouredHtml(TRichEdit* RichEdit, const std::string& Sjis)
{
    // The text the control would hold after SetRichText and its colours, made off the window's
    // thread: on a large page the plain layout, read back at once, would hold the window.
    const TRichEdit::DocumentLook look = RichEdit->documentLook();
    return ShowColouredHtml(RichEdit, platform::OffWindowThread(static_cast<qsizetype>(Sjis.size()),
                                                                [&] { return MakeColouredHtml(Sjis, look); }));
}

namespace {

// Colours its control when the control is shown, once, if nothing changed it meanwhile.
class ColourOnShow : public QObject {
public:
    explicit ColourOnShow(TRichEdit* RichEdit) : QObject(RichEdit), edit_(RichEdit)
    {
        setObjectName(QStringLiteral("vkColourOnShow"));
        RichEdit->installEventFilter(this);
        // Any change of text or format, the colouring's own included, ends the wait.
        connect(RichEdit, &QPlainTextEdit::textChanged, this, [this] { pending_ = false; });
    }
    void arm() { pending_ = true; }
    void disarm() { pending_ = false; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit_ && event->type() == QEvent::Show && pending_) {
            pending_ = false;
            ColorHTMLRichEdit(edit_);
        }
        return false;
    }

private:
    TRichEdit* edit_;
    bool pending_ = false;
};

} // namespace

void ColorHTMLRichEditWhenShown(TRichEdit* RichEdit)
{
    auto* waiter = static_cast<ColourOnShow*>(
        RichEdit->findChild<QObject*>(QStringLiteral("vkColourOnShow"), Qt::FindDirectChildrenOnly));
    if (RichEdit->isVisible()) {
        if (waiter) waiter->disarm();
        ColorHTMLRichEdit(RichEdit);
        return;
    }
    if (!waiter) waiter = new ColourOnShow(RichEdit);
    waiter->arm();
}

void PlainRichEdit(TRichEdit* RichEdit)
{
    RichEdit->setDefAttributes(Qt::black, false);
    RichEdit->selectAllText();
    RichEdit->setSelAttributes(Qt::black, false);
    RichEdit->setSelStart(0);
}
