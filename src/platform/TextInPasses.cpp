#include "platform/TextInPasses.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace {
// A piece lays out in a few milliseconds; a pass takes pieces until its time is up, and never
// more than a few, so that the window answers between them even on a fast machine.
constexpr qsizetype kPieceLines = 256;
constexpr int kPiecesAPass = 8;
constexpr qint64 kPassMs = 15;

class Fill : public QObject {
public:
    Fill(QPlainTextEdit *view, const QString &text) : QObject(view), view_(view), text_(text) {}
    ~Fill() override
    {
        if (doc_) doc_->setUndoRedoEnabled(undo_);
    }

    void step()
    {
        QTextDocument *doc = view_->document();
        if (doc != doc_ || doc->characterCount() != expected_) {
            finish(); // someone else changed the text since the last piece
            return;
        }
        QElapsedTimer pass;
        pass.start();
        for (int n = 0; n < kPiecesAPass && at_ < text_.size() && pass.elapsed() < kPassMs; ++n) {
            qsizetype end = at_;
            for (qsizetype lines = 0; lines < kPieceLines && end >= 0; ++lines) {
                end = text_.indexOf(QLatin1Char('\n'), end);
                if (end >= 0) ++end;
            }
            if (end < 0) end = text_.size();
            QTextCursor c(doc);
            c.movePosition(QTextCursor::End);
            c.insertText(text_.mid(at_, end - at_));
            at_ = end;
        }
        expected_ = doc->characterCount();
        if (at_ < text_.size()) {
            QTimer::singleShot(0, this, [this] { step(); });
            return;
        }
        finish();
    }

    void start()
    {
        // The view starts empty (a cheap edit) and takes no undo step for the pieces.
        view_->setPlainText(QString());
        doc_ = view_->document();
        undo_ = doc_->isUndoRedoEnabled();
        doc_->setUndoRedoEnabled(false);
        expected_ = doc_->characterCount();
        if (text_.isEmpty()) {
            finish();
            return;
        }
        QTimer::singleShot(0, this, [this] { step(); });
    }

private:
    void finish()
    {
        setObjectName(QString());
        deleteLater();
    }

    QPlainTextEdit *view_;
    QString text_;
    qsizetype at_ = 0;
    QPointer<QTextDocument> doc_;
    int expected_ = 0;
    bool undo_ = true;
};

const char *const kFillName = "vk_textInPasses";

Fill *fillOf(const QPlainTextEdit *view)
{
    for (QObject *o : view->children())
        if (o->objectName() == QLatin1String(kFillName)) return static_cast<Fill *>(o);
    return nullptr;
}
}  // namespace

void SetPlainTextInPasses(QPlainTextEdit *View, const QString &Text)
{
    delete fillOf(View);
    auto *f = new Fill(View, Text);
    f->setObjectName(QLatin1String(kFillName));
    f->start();
}

bool FillingInPasses(const QPlainTextEdit *View) { return fillOf(View) != nullptr; }
