/*
 * Helpers shared by the main window's pages: message boxes that a test hook can intercept, window
 * captions and status-bar texts, a digits-only key filter for spin boxes, the hand-on of an
 * address to the WebGUI, download, batch-view and IP-tools pages, and the geometry of the window
 * and its top area. The notice of a batch's pages left loading is a QObject child of the form: it
 * watches each page's browser and rewrites or removes its own status message as they finish. It is
 * found again by its object name, so a later report can replace it.
 */
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "download/pages/DownloadPage.h"
#include "netsearch/NetSearchPage.h"
#include "nettools/IpToolsPage.h"
#include "batchview/BatchViewPage.h"
#include "webgui/WebGuiPage.h"
#include "platform/BrowserWaits.h"
#include "platform/TWebbrowser.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"

#include <QApplication>
#include <QKeyEvent>
#include "platform/Controls.h"
#include <QMessageBox>
#include <QPointer>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QRect>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <sys/stat.h>

namespace {
// A function-local static, so the hook exists on first use whatever order statics start in; an
// empty hook means a real box is shown.
MessageBoxHook &messageHook()
{
    static MessageBoxHook hook;
    return hook;
}
} // namespace

void setMessageBoxHook(MessageBoxHook hook)
{
    messageHook() = std::move(hook);
}

void ShowMessageBox(QWidget *parent, const QString &text)
{
    // With a hook set, the text goes only to the hook and no dialog opens.
    if (messageHook()) {
        messageHook()(text);
        return;
    }
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

bool OpenInDesktopBrowser(QWidget *parent, const std::string &Url)
{
    // When the desktop opener fails, the user is shown the URL that could not be opened, and the
    // caller gets false.
    if (OpenUrlInBrowser(Url)) return true;
    ShowMessageBox(parent, QStringLiteral("デスクトップのブラウザで開けませんでした（ xdg-open が見つからないか、起動できません ）\r\n\r\n") +
                               fromSjis(Url));
    return false;
}

QString MsgFolderNotExistsText(const std::string &Text, const std::string &Mark, int Id)
{
    // For Mark "x" and Id 3 the first line reads "ﾌｫﾙﾀﾞｰが存在しません   〔 x 〕    id=[ 3 ]", then a blank
    // line, then Text in 【 】.
    return QStringLiteral("ﾌｫﾙﾀﾞｰが存在しません   〔 ") + fromSjis(Mark) + QStringLiteral(" 〕") +
           QStringLiteral("    id=[ ") + QString::number(Id) + QStringLiteral(" ]") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("【 ") + fromSjis(Text) + QStringLiteral(" 】");
}

static QWidget *mainWindowOrNull()
{
    // The first top-level TAMainForm becomes the box's parent; with none, the box has no parent.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TAMainForm *>(w)) return w;
    return nullptr;
}

void MsgFolderNotExists(const std::string &CallerText, const std::string &Folder, int Id, std::string &Reserved)
{
    // The out-parameter is only emptied; both overloads show the same text, and the second ignores
    // its spare int.
    Reserved.clear();
    ShowMessageBox(mainWindowOrNull(), MsgFolderNotExistsText(CallerText, Folder, Id));
}

void MsgFolderNotExists(const std::string &Path, const std::string &Mark, int, int Id, std::string &Text)
{
    Text.clear();
    ShowMessageBox(mainWindowOrNull(), MsgFolderNotExistsText(Path, Mark, Id));
}

void AppTitleCaption(TAMainForm &form, const std::string &Name, int Mode)
{
    // The name is stored whatever Mode is; a Mode other than 0 or 1 leaves the title as it was.
    form.state().GCaptionName = Name;
    if (Mode == 0)
        form.setWindowTitle(QStringLiteral("VORN-KYMBrowser[ ") + fromSjis(Name) + QStringLiteral(" ]"));
    else if (Mode == 1)
        form.setWindowTitle(TAMainForm::longTitle());
}

void SetFormCaption(TAMainForm &form, const std::string &Url)
{
    // Any URL containing about:blank leaves the caption unchanged, so a blank pane never
    // overwrites the address shown.
    if (Url.find("about:blank") != std::string::npos) return;
    form.setWindowTitle(fromSjis(form.state().GCaptionPrefix) + QStringLiteral("[ ") + fromSjis(Url) +
                        QStringLiteral(" ]"));
}

void ShowProcessState(TAMainForm &form, const std::string &State)
{
    form.StatusBar1->setPanelText(5, QStringLiteral(" [ ") + fromSjis(State) + QStringLiteral(" ]"));
}

void ShowStatusNotice(TAMainForm &form, const QString &text)
{
    // 15000 ms: the notice stays up for fifteen seconds unless another message replaces it.
    form.StatusBar1->showMessage(text, 15000);
}

QString BatchPagesLeftLoadingText(const QStringList &Urls)
{
    return QStringLiteral("読込みが終わらないまま次へ進んだﾍﾟｰｼﾞ 【 ") + Urls.join(QStringLiteral(" 】 【 ")) +
           QStringLiteral(" 】");
}

namespace {
// The notice of a batch's pages left loading, kept up to date until the last of them ends.
class BatchLeftNotice : public QObject {
public:
    static constexpr const char *kName = "BatchPagesLeftLoadingNotice";
    // Parented to the form, so it goes with the window even if no page ever finishes.
    BatchLeftNotice(TAMainForm &form, BatchPagesLeft pages) : QObject(&form), form_(form), pages_(std::move(pages))
    {
        setObjectName(QLatin1String(kName));
        for (const BatchPageLeft &p : pages_) {
            // The browser's address is captured at connect time, so ended can match the entry when
            // the page completes or the browser is destroyed.
            connect(p.browser, &TWebbrowser::DocumentComplete, this, [this, b = p.browser.data()] { ended(b); });
            connect(p.browser, &QObject::destroyed, this, [this, b = p.browser.data()] { ended(b); });
        }
        shown_ = BatchPagesLeftLoadingText(urls());
        ShowStatusNotice(form_, shown_);
    }
    // Only our own notice goes: a later message is left as it is.
    void dismiss()
    {
        // The bar is cleared only while it still shows this notice's text; a later message is
        // kept.
        if (!shown_.isEmpty() && form_.StatusBar1->currentMessage() == shown_) form_.StatusBar1->clearMessage();
        shown_.clear();
    }

private:
    QStringList urls() const
    {
        QStringList u;
        for (const BatchPageLeft &p : pages_) u << p.url;
        return u;
    }
    void ended(QObject *browser)
    {
        // Entries whose guarded browser is already null go too. Example: pages A and B loading, A
        // completes: only B remains and the text is rebuilt naming B.
        std::erase_if(pages_, [browser](const BatchPageLeft &p) { return !p.browser || p.browser == browser; });
        if (pages_.empty()) {
            dismiss();
            // deleteLater, because ended runs from a signal connected to this object.
            deleteLater();
            return;
        }
        // Tested before shown_ is rebuilt, since the comparison needs the old text.
        const bool ours = form_.StatusBar1->currentMessage() == shown_;
        shown_ = BatchPagesLeftLoadingText(urls());
        if (ours) ShowStatusNotice(form_, shown_);
    }
    TAMainForm &form_;
    BatchPagesLeft pages_;
    QString shown_;
};
} // namespace

void ReportBatchPagesLeftLoading(TAMainForm &form, const BatchPagesLeft &Left)
{
    // A later batch's report takes the place of an earlier one.
    // The name is this class's alone.
    if (auto *o = form.findChild<QObject *>(QLatin1String(BatchLeftNotice::kName), Qt::FindDirectChildrenOnly)) {
        auto *old = static_cast<BatchLeftNotice *>(o);
        // The old notice's text leaves the bar and the object is deleted at once, so the name
        // lookup cannot find it again.
        old->dismiss();
        delete old;
    }
    BatchPagesLeft loading;
    for (const BatchPageLeft &p : Left)
        if (p.browser && p.browser->Busy()) loading.push_back(p);
    if (!loading.empty()) new BatchLeftNotice(form, std::move(loading));
}

bool CommonkeyPressAccepts(int key, Qt::KeyboardModifiers mods, const QString &text)
{
    // Any Ctrl, Alt or Meta combination passes, so shortcuts such as copy and paste still reach
    // the field.
    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
    switch (key) {
    case Qt::Key_Backspace: case Qt::Key_Delete: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up:
    case Qt::Key_Down: case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    if (text.isEmpty()) return true;  // modifier keys and the like type nothing
    // Every character must be a digit: "42" passes, while "-" or "a" is refused.
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

namespace {
class DigitsOnlyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            // Returning true swallows the key press before the spin box sees it.
            if (!CommonkeyPressAccepts(k->key(), k->modifiers(), k->text())) return true;
        }
        return QObject::eventFilter(o, e);
    }
};
} // namespace

void CommonkeyPress(QSpinBox *spin)
{
    if (!spin) return;
    // The filter is parented to the spin box, so it is deleted with it.
    auto *filter = new DigitsOnlyFilter(spin);
    spin->installEventFilter(filter);
}

void SetMainBaseDir(TAMainForm &form, const std::string &Url)
{
    // The address is handed on only when setMainBaseDir returns a page.
    if (const std::optional<QString> page = form.downloadPage().setMainBaseDir(Url)) HandOnDownloadPage(form, *page);
}

void HandOnDownloadPage(TAMainForm &form, const QString &Page)
{
    WebGuiPage &webGui = form.webGuiPage();
    webGui.takeUrl(Page);
    form.ipToolsPage().takeHost(Page);
}

void SetGUIUrl(TAMainForm &form, const std::string &Url)
{
    const QString u = fromSjis(Url);
    WebGuiPage &webGui = form.webGuiPage();
    // The same address reaches each page in turn; the download page only drops its save folder.
    webGui.takeUrl(u);            // edit it
    form.downloadPage().forgetSaveFolder();  // the page saved before was another page's
    form.batchViewPage().takeUrl(u); // view its links
    form.ipToolsPage().takeHost(u); // look its site up
}

QRect FitWindowGeometry(const QRect &Asked, const QRect &Available)
{
    // Example: Asked (100,100) 2000x900 on Available (0,0) 1920x1080: the size becomes 1920x900,
    // the right edge 2019 passes 1919, so it moves left to x=0, giving (0,100) 1920x900.
    QRect r(Asked.topLeft(), Asked.size().boundedTo(Available.size()));
    if (r.right() > Available.right()) r.moveRight(Available.right());
    if (r.bottom() > Available.bottom()) r.moveBottom(Available.bottom());
    if (r.left() < Available.left()) r.moveLeft(Available.left());
    if (r.top() < Available.top()) r.moveTop(Available.top());
    return r;
}

void setSearchTopHeight(TAMainForm &form, int H)
{
    // The search tab and the window's height are passed so the page can fit the panel against
    // them.
    form.netSearchPage().setTopHeight(H, form.frame.PageControlMainTopTab00GoogleSearch, form.height());
}

void fitSearchTopHeight(TAMainForm &form)
{
    form.netSearchPage().fitTopHeight(form.frame.PageControlMainTopTab00GoogleSearch, form.height());
}

int TopAreaHeightShowing(TAMainForm &form, QWidget *Last)
{
    QWidget *page = form.frame.PageControlMainTop->currentWidget();
    // Only a scroll area that is a direct child of the current top page counts.
    auto *area = page ? page->findChild<QScrollArea *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    QWidget *content = area ? area->widget() : nullptr;
    if (!content || !Last || !content->isAncestorOf(Last)) return 0;
    // rows is the bottom of Last in the content's coordinates plus the layout's bottom margin: the
    // height the content needs down to Last.
    const int rows = Last->mapTo(content, QPoint(0, Last->height())).y() + content->layout()->contentsMargins().bottom();
    // What the area holds around the page's view: the tab bar, the frames, a sideways bar.
    int view = area->height() - 2 * area->frameWidth();
    if (area->horizontalScrollBar()->isVisible()) view -= area->horizontalScrollBar()->height();
    // The panel's height minus the visible view is what surrounds it. Example: panel 300, view
    // 250, rows 400 gives 300 − 250 + 400 = 450.
    return form.frame.PanelMainTop->height() - view + rows;
}
