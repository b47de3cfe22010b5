#include "platform/TextInPasses.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <utility>
#include <vector>

namespace {
// A piece lays out in a few milliseconds; a pass takes pieces until its time is up, and never
// more than a few, so that the window answers between them even on a fast machine.
constexpr qsizetype kPieceLines = 256;
constexpr int kPiecesAPass = 8;
constexpr qint64 kPassMs = 15;

const char *const kFillName = "vk_textInPasses";

struct Step {
    QPointer<const QObject> context;
    std::function<void()> run;
};

class Fill;
Fill *fillOf(const QPlainTextEdit *view);
void runSteps(QPointer<QPlainTextEdit> view, std::vector<Step> steps);

class Fill : public QObject {
public:
    explicit Fill(QPlainTextEdit *view) : QObject(view), view_(view) { setObjectName(QLatin1String(kFillName)); }
    ~Fill() override
    {
        if (undoOff_ && doc_) doc_->setUndoRedoEnabled(undo_);
    }

    void startSet(const QString &text)
    {
        // The view starts empty (a cheap edit) and takes no undo step for the pieces.
        view_->setPlainText(QString());
        watch();
        undo_ = doc_->isUndoRedoEnabled();
        doc_->setUndoRedoEnabled(false);
        undoOff_ = true;
        text_ = text;
        if (text_.isEmpty()) {
            done();
            return;
        }
        QTimer::singleShot(0, this, [this] { step(); });
    }

    void startAppend(const QString &text)
    {
        watch();
        add(text);
        QTimer::singleShot(0, this, [this] { step(); });
    }

    // Text after everything the view holds or is still to take, as one more appendPlainText
    // would put it: on a line of its own unless the view ends up empty before it.
    void add(const QString &text)
    {
        follow_ = true;
        if (at_ > 0) {
            text_.remove(0, at_);
            at_ = 0;
        }
        if (!text_.isEmpty() || !doc_->isEmpty()) text_ += QLatin1Char('\n');
        text_ += text;
    }

    void addStep(const QObject *context, std::function<void()> run) { steps_.push_back({context, std::move(run)}); }

    // Steps of a fill that has put in its last piece, waiting now for this one.
    void takeSteps(std::vector<Step> &steps, std::size_t from)
    {
        for (; from < steps.size(); ++from) steps_.push_back(std::move(steps[from]));
    }

private:
    void watch()
    {
        doc_ = view_->document();
        expected_ = doc_->characterCount();
        connect(doc_, &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
            if (inserting_) return;
            // A change of format alone leaves the text as the fill left it.
            if (removed == added && doc_->characterCount() == expected_) return;
            drop(); // someone else changed the text: it keeps that change
        });
    }

    void step()
    {
        if (left_) return; // ended, its pass still queued
        if (view_->document() != doc_) {
            drop();
            return;
        }
        QScrollBar *bar = view_->verticalScrollBar();
        QElapsedTimer pass;
        pass.start();
        for (int n = 0; n < kPiecesAPass && at_ < text_.size() && pass.elapsed() < kPassMs; ++n) {
            qsizetype end = at_;
            for (qsizetype lines = 0; lines < kPieceLines && end >= 0; ++lines) {
                end = text_.indexOf(QLatin1Char('\n'), end);
                if (end >= 0) ++end;
            }
            if (end < 0) end = text_.size();
            // Lines added below the view's end keep it at its end, as appendPlainText does.
            const bool follow = follow_ && view_->isVisible() && bar->value() >= bar->maximum();
            QTextCursor c(doc_);
            c.movePosition(QTextCursor::End);
            inserting_ = true;
            c.insertText(text_.mid(at_, end - at_));
            inserting_ = false;
            at_ = end;
            if (follow) bar->setValue(bar->maximum());
        }
        expected_ = doc_->characterCount();
        if (at_ < text_.size()) {
            QTimer::singleShot(0, this, [this] { step(); });
            return;
        }
        done();
    }

    void leave()
    {
        left_ = true;
        setObjectName(QString());
        if (doc_) disconnect(doc_, nullptr, this, nullptr);
        deleteLater();
    }

    // Ended before its last piece: the steps waiting for it go with it.
    void drop()
    {
        steps_.clear();
        leave();
    }

    // Every piece is in: the steps run, and a step may start another fill of the view.
    void done()
    {
        QPointer<QPlainTextEdit> view = view_;
        std::vector<Step> steps = std::move(steps_);
        steps_.clear();
        leave();
        runSteps(view, std::move(steps));
    }

    QPlainTextEdit *view_;
    QString text_;
    qsizetype at_ = 0;
    QPointer<QTextDocument> doc_;
    int expected_ = 0;
    bool inserting_ = false;
    bool left_ = false;
    bool follow_ = false;
    bool undoOff_ = false;
    bool undo_ = true;
    std::vector<Step> steps_;
};

Fill *fillOf(const QPlainTextEdit *view)
{
    for (QObject *o : view->children())
        if (o->objectName() == QLatin1String(kFillName)) return static_cast<Fill *>(o);
    return nullptr;
}

// Runs on locals only: a step may delete the view, and the finished fill with it.
void runSteps(QPointer<QPlainTextEdit> view, std::vector<Step> steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (!view) return;
        if (Fill *f = fillOf(view)) {
            // A step put more lines in passes: the steps after it wait for those too.
            f->takeSteps(steps, i);
            return;
        }
        if (steps[i].context) steps[i].run();
    }
}
}  // namespace

void SetPlainTextInPasses(QPlainTextEdit *View, const QString &Text)
{
    delete fillOf(View);
    (new Fill(View))->startSet(Text);
}

void AppendPlainTextInPasses(QPlainTextEdit *View, const QString &Text)
{
    if (Fill *f = fillOf(View)) {
        f->add(Text);
        return;
    }
    if (Text.count(QLatin1Char('\n')) < kPieceLines) {
        View->appendPlainText(Text);
        return;
    }
    (new Fill(View))->startAppend(Text);
}

void AfterFillingInPasses(QPlainTextEdit *View, const QObject *Context, std::function<void()> Step)
{
    if (Fill *f = fillOf(View)) {
        f->addStep(Context, std::move(Step));
        return;
    }
    if (Context) Step();
}

bool FillingInPasses(const QPlainTextEdit *View) { return fillOf(View) != nullptr; }
