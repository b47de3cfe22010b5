// The download page on a real (offscreen) window at a small screen and at the window's own
// size: the line naming where the page was written and the step of a run stand whole, however
// long the page's address and path, and at the window's own size the options' captions are not
// cut by the edge of the top area.
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "support/DownloadTabControls.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <gtest/gtest.h>

namespace {
// Why Label does not show its text whole, or an empty text.
QString cutText(QLabel *label)
{
    const QString name = label->objectName().isEmpty() ? label->text() : label->objectName();
    if (!label->isVisible()) return name + QStringLiteral(" hidden");
    const QRect shown = label->contentsRect();
    const int flags = label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect need = label->fontMetrics().boundingRect(QRect(0, 0, shown.width(), 10000), flags, label->text());
    if (need.width() > shown.width() || need.height() > shown.height())
        return QStringLiteral("%1 needs %2x%3 in %4x%5").arg(name).arg(need.width()).arg(need.height()).arg(shown.width()).arg(shown.height());
    return QString();
}
}  // namespace

TEST(DownloadAllLayout, TheSavedPageLineAndTheStepStandWhole)
{
    const QString url = QStringLiteral("http://www.example.com/manuals/japanese/reference/chapter-07/section-3/index.html");
    const QString saved = QStringLiteral("〔 ") + url + QStringLiteral(" 〕 -> 【 /home/user/download/www.example.com/manuals/japanese/reference/chapter-07/section-3/index.html 】");
    const char *steps[] = {"1 - Make Image and CSS", "2 - CSS download", "3 - Image download", "4 - HTML download"};
    for (const QSize screen : {QSize(1024, 768), QSize(1557, 864)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        MainWindow w;
        TAMainForm &f = w.f;
        ASSERT_TRUE(w.fitTo(screen));
        f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab01Main);
        QString why;
        if (screen.width() >= 1557) {
            // Each option whose box starts in the top area's view shows its caption whole there,
            // and the first line of options does.
            QWidget *options = f.findChild<QWidget *>(QStringLiteral("PanelDownloadAllOptions"));
            ASSERT_NE(options, nullptr);
            const auto captionsCut = [&] {
                QStringList out;
                QWidget *view = nullptr;
                for (QWidget *p = options->parentWidget(); p && !view; p = p->parentWidget())
                    if (auto *area = qobject_cast<QScrollArea *>(p->parentWidget()); area && area->viewport() == p) view = p;
                if (!view) return QStringLiteral("no view");
                const QRect seen(view->mapTo(&f, QPoint(0, 0)), view->size());
                int first = -1, shown = 0;
                for (QGroupBox *g : options->findChildren<QGroupBox *>()) {
                    if (!g->isVisible()) continue;
                    const QPoint at = g->mapTo(&f, QPoint(0, 0));
                    if (first < 0 || at.y() < first) first = at.y();
                    const QRect caption(at, QSize(g->fontMetrics().horizontalAdvance(g->title()), g->fontMetrics().height()));
                    if (!seen.contains(at)) continue;
                    ++shown;
                    if (!seen.contains(caption) || caption.width() > g->width())
                        out << QStringLiteral("%1 (%2,%3 %4x%5 in %6,%7 %8x%9)").arg(g->title()).arg(caption.x()).arg(caption.y())
                                   .arg(caption.width()).arg(caption.height()).arg(seen.x()).arg(seen.y()).arg(seen.width()).arg(seen.height());
                }
                if (shown == 0) out << QStringLiteral("no option in view; the first starts at %1").arg(first);
                return out.join(QStringLiteral("\n"));
            };
            EXPECT_TRUE(waitUntil([&] { return (why = captionsCut()).isEmpty(); }, 3000)) << why.toStdString();
        }
        QLabel *downloaded = dlOf(f).LabelDownloadedFile;
        downloaded->setText(saved);
        EXPECT_TRUE(waitUntil([&] { return (why = cutText(downloaded)).isEmpty(); }, 3000)) << why.toStdString();
        for (const char *step : steps) {
            ShowProcessState(f, step);
            QLabel *panel = nullptr;
            for (QLabel *l : f.StatusBar1->findChildren<QLabel *>())
                if (l->text().contains(QString::fromLatin1(step))) panel = l;
            ASSERT_NE(panel, nullptr) << step;
            EXPECT_TRUE(waitUntil([&] { return (why = cutText(panel)).isEmpty(); }, 3000)) << why.toStdString();
        }
    }
}
