#include "batchview/BatchViewPage.h"
#include "batchview/BatchView.h"
#include "platform/BoxItems.h"
#include "platform/QtSjis.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include "net/WebFetch.h"
#include "state/AppState.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
OpenFileHook g_openFileHook;

const QString kBadUrl = QStringLiteral("URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）");

struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

void setBatchOpenFileHook(OpenFileHook hook) { g_openFileHook = std::move(hook); }

BatchViewPage::BatchViewPage(QWidget *Sheet, BatchViewContext ctx, QObject *parent)
    : QObject(parent), sheet_(Sheet), ctx_(std::move(ctx))
{
}

void BatchViewPage::build()
{
    if (built()) return;
    FormBuilder builder(sheet_);
    builder.add(sheet_);
    c_.build(builder);
    // Its rows ask for their least height, as every page made with the window does.
    for (auto *s : sheet_->findChildren<TTabSheet *>()) SizeRowsByLeast(s);
    SizeRowsByLeast(sheet_);
    auto &b = c_;
    // The options keep their height; the list and the pages take the rest.
    b.PanelPageControlMainTopTab07BatchPageView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    {
        // The list's number column and its address, in dialog units: a quarter of the average
        // character width each.
        auto *list = b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView;
        const int unit = std::max(1, list->fontMetrics().averageCharWidth() / 4);
        list->setTabStops({80 * unit, 300 * unit});
        list->setHorizontalExtent(900);
    }
    wireNewWindow(b.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView);
    connect(b.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView, &TWebbrowser::DocumentComplete, this,
            [this] { relistIndexPage(); });
    // Links a page still loading shows later, or an end whose signal came while the handler
    // was elsewhere, are caught by a look now and then until the page has ended.
    relistTimer_ = new QTimer(this);
    relistTimer_->setInterval(kRelistEveryMs);
    connect(relistTimer_, &QTimer::timeout, this, [this] { relistIndexPage(); });
    auto click = [this](QAbstractButton *btn, void (BatchViewPage::*fn)()) {
        connect(btn, &QAbstractButton::clicked, this, [this, fn] { (this->*fn)(); });
    };
    click(b.sbPanelPanelPageControlMainTopTab07BatchPageViewNavigate,
          &BatchViewPage::sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick);
    click(b.btnPanelPageControlMainTopTab07BatchPageViewTopLinkList,
          &BatchViewPage::btnPanelPageControlMainTopTab07BatchPageViewTopLinkListClick);
    click(b.sbPanelPanelPageControlMainTopTab07BatchPageViewOppenFile,
          &BatchViewPage::sbPanelPanelPageControlMainTopTab07BatchPageViewOppenFileClick);
    click(b.btnBatchHrefList, &BatchViewPage::btnBatchHrefListClick);
    click(b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop,
          &BatchViewPage::btnEditPanelPanelPageControlMainTopTab07BatchPageViewStopClick);
    click(b.btnBatchViewCloaseAll, &BatchViewPage::btnBatchViewCloaseAllClick);
    click(b.btnBatchLinkClear, &BatchViewPage::btnBatchLinkClearClick);
    click(b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewPaste,
          &BatchViewPage::btnEditPanelPanelPageControlMainTopTab07BatchPageViewPasteClick);
    connect(b.sbPanelPanelPageControlMainTopTab07BatchPageViewExit, &QAbstractButton::clicked, this,
            [this] { emit closeRequested(); });
    connect(b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView, &TListBox::itemClicked, this,
            &BatchViewPage::ListBoxEditPanelPanelPageControlMainTopTab07BatchPageViewClick);

    // The URL box opens its page on Enter and on a paste; a character typed does not open a
    // half-typed address, and text the program sets never opens it.
    auto *box = b.EditPanelPanelPageControlMainTopTab07BatchPageView;
    connect(box, &QLineEdit::returnPressed, this, &BatchViewPage::sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick);
    connect(box, &QLineEdit::textEdited, this, [this](const QString &t) {
        const bool pasted = t.size() - lastBoxText_.size() > 1;
        lastBoxText_ = t;
        if (pasted && HoldsHttpScheme(toSjis(t))) sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick();
    });
    connect(box, &QLineEdit::textChanged, this, [this](const QString &t) { lastBoxText_ = t; });

    b.SpinEditLinkCount->setRange(1, 100);
    b.SpinEditLinkCount->setValue(20);
    b.SpinEditLinkStart->installEventFilter(this);
    b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(false);
    b.SplitterBatchPageView->setOrientation(Qt::Horizontal);
    b.SplitterBatchPageView->setStretchFactor(1, 1);

    auto *pc = b.PageCotrolMainTopTab07BatchPageView;
    popup_ = new QMenu(pc);
    popup_->setObjectName(QStringLiteral("PopupMenuTab07BatchPageView"));
    auto add = [&](const char *name, const QString &caption, auto fn) {
        QAction *a = popup_->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, fn);
    };
    add("PopupMenuTab07BatchPageViewClose", QStringLiteral("このﾍﾟｰｼﾞを閉じる"), [this] { PopupCloseOneClick(); });
    add("PopupMenuTab07BatchPageViewCloseAll", QStringLiteral("一括で全ﾍﾟｰｼﾞを閉じる"), [this] { closeAllTabs(); });
    add("PopupMenuTab07BatchPageViewOpenIE", QStringLiteral("ＩＥ（ Internet Explorer ）で表示する"),
        [this] { PopupOpenInBrowserClick(); });
    pc->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(pc, &QWidget::customContextMenuRequested, this, [this, pc](const QPoint &p) { popup_->popup(pc->mapToGlobal(p)); });

    // What was handed to the page before it was made.
    for (const QString &item : std::as_const(urlItems_)) AddItemOnce(box, item);
    box->setText(url_);
    b.SpinEditLinkStart->setValue(linkStart_);
    b.SpinEditLinkCount->setValue(linkCount_);
    urlItems_.clear();
    url_.clear();
    emit made();
}

void BatchViewPage::takeUrl(const QString &Url)
{
    if (built()) c_.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(Url);
    else url_ = Url;
}

void BatchViewPage::offerUrl(const QString &Url)
{
    if (built()) AddItemOnce(c_.EditPanelPanelPageControlMainTopTab07BatchPageView, Url);
    else if (!urlItems_.contains(Url)) urlItems_ << Url;
}

void BatchViewPage::clearUrls()
{
    if (!built()) {
        url_.clear();
        urlItems_.clear();
        return;
    }
    c_.EditPanelPanelPageControlMainTopTab07BatchPageView->clear();
    ClearItemList(c_.EditPanelPanelPageControlMainTopTab07BatchPageView);
    c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->Navigate(QStringLiteral("about:blank"));
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
}

QString BatchViewPage::url() const { return built() ? c_.EditPanelPanelPageControlMainTopTab07BatchPageView->text() : url_; }

void BatchViewPage::blankBasePage()
{
    if (built()) c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView->Navigate(QStringLiteral("about:blank"));
}

void BatchViewPage::clearLinks()
{
    if (built()) c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
}

void BatchViewPage::takeLinks(const QStringList &Links)
{
    build();
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->addItems(Links);
    c_.SpinEditLinkList->setValue(int(Links.size()) - 1);
}

int BatchViewPage::linkCount() const { return built() ? c_.SpinEditLinkCount->value() : linkCount_; }

void BatchViewPage::setLinkCount(int Count)
{
    if (built()) c_.SpinEditLinkCount->setValue(Count);
    else linkCount_ = std::clamp(Count, 1, 100);
}

QList<QSpinBox *> BatchViewPage::numberFields() const
{
    if (!built()) return {};
    return {c_.SpinEditLinkList, c_.SpinEditLinkStart, c_.SpinEditLinkCount};
}

void BatchViewPage::FileReset()
{
    linkStart_ = 1;
    linkCount_ = 20;
    if (!built()) return;
    c_.SpinEditLinkStart->setValue(1);
    c_.SpinEditLinkCount->setValue(20);
}

void BatchViewPage::ReleaseInitialize()
{
    url_.clear();
    linkStart_ = 1;
    linkCount_ = 10;
    if (!built()) return;
    c_.EditPanelPanelPageControlMainTopTab07BatchPageView->clear();
    c_.SpinEditLinkStart->setValue(1);
    c_.SpinEditLinkCount->setValue(10);
}

bool BatchViewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == c_.SpinEditLinkStart && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            c_.btnBatchHrefList->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool BatchViewPage::stopPressed() const
{
    return TWebbrowser::terminating() || !c_.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->isEnabled();
}

QString BatchViewPage::dataFolder() const
{
    return ctx_.dataFolder();
}

void BatchViewPage::openIndexPage(const QString &Target, bool Reopen)
{
    TWebbrowser *wb = c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView;
    const bool loadingIt = wb->Busy() && indexTarget_ == Target;
    const bool navigate = Reopen || !loadingIt;
    if (navigate) {
        indexTarget_ = Target;
        relistWhenLoaded_ = false;
        relistTimer_->stop();
        wb->Navigate(Target);
        // A short pause for the page, as a batch gives each of its pages: one that never
        // finishes is listed with the links it has shown by then.
        WaitCursor busy;
        WaitWhileBrowserBusy(wb, kBatchPageWaitMs, [this] { return stopPressed(); });
    }
    // Stop ends the pause and the handler; "ﾘﾝｸの取得" lists the links later.
    if (stopPressed()) return;
    listIndexPage(navigate);
}

void BatchViewPage::listIndexPage(bool NewPage)
{
    TWebbrowser *wb = c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView;
    // Whether the page loads is taken before the read: the engine may end the load while its
    // answer is on the way, and that answer holds only the links shown before the end.
    const bool loading = wb->Busy();
    const bool read = buildLinkList();
    if (!read && NewPage) showLinkList({}, true);
    // Links that come later are listed as they come and when the page ends, unless a batch is
    // using the list; a page that gave no answer is asked again.
    relistWhenLoaded_ = loading || wb->Busy() || (!read && wb->hasDocument());
    if (relistWhenLoaded_)
        relistTimer_->start();
    else
        relistTimer_->stop();
}

void BatchViewPage::relistIndexPage()
{
    TWebbrowser *wb = c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView;
    if (!relistWhenLoaded_ || batchRunning_ || relisting_) return;
    const QScopedValueRollback<bool> once(relisting_, true);
    const bool loading = wb->Busy();
    // The end of a load the next one cut short holds no document: the next end lists it.
    if (!loading && !wb->hasDocument()) return;
    // A page that gave no answer (the engine was busy) is asked again at the next look; the
    // list keeps what it shows meanwhile.
    std::vector<std::string> now;
    if (!CollectDocumentLinks(wb, now)) return;
    if (!loading) {
        relistWhenLoaded_ = false;
        relistTimer_->stop();
    } else if (int(now.size()) == c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->count()) {
        return;  // still loading: the list grows with the links the page has shown
    }
    showLinkList(now, false);
}

void BatchViewPage::sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick() { openBoxPage(true); }

void BatchViewPage::PageShown()
{
    build();
    openBoxPage(false);
}

void BatchViewPage::openBoxPage(bool Reopen)
{
    auto &b = c_;
    auto *box = b.EditPanelPanelPageControlMainTopTab07BatchPageView;
    const std::string text = Trim(toSjis(box->text()));
    std::string target = text;
    if (IsLocalPageRef(text)) {
        const std::string path = LocalPagePath(text);
        if (path.empty() || !FileExists(path)) {
            box->clear();
            return;
        }
        target = LocalLinkToOpen(text);
        const std::string content = LoadTextFile(path);
        if (NeedsInlineFrameCopy(content)) {
            const std::string copy =
                WriteInlineFrameCopy(path, content, toSjis(QStringLiteral("■")), toSjis(dataFolder()));
            if (!copy.empty()) target = copy;
        }
    } else if (!IsHttpUrl(text)) {
        ctx_.message(kBadUrl);
        return;
    }
    b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
    emit indexPageOpening(box->text());
    openIndexPage(fromSjis(target), Reopen);
}

bool BatchViewPage::buildLinkList(bool showFixedTab)
{
    std::vector<std::string> now;
    if (!CollectDocumentLinks(c_.WebBrowserEditPanelPanelPageControlMainTopTab07BatchPageView, now)) return false;
    showLinkList(now, showFixedTab);
    return true;
}

void BatchViewPage::showLinkList(const std::vector<std::string> &Links, bool showFixedTab)
{
    auto &b = c_;
    StringList &links = ctx_.state->list(SharedList::GDocLinkList);
    links.clear();
    for (const auto &l : Links) links.add(l);
    auto *list = b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView;
    list->clear();
    QStringList lines;
    for (int i = 0; i < links.count(); ++i) lines << fromSjis(BatchLinkLine(i + 1, links[i]));
    list->setLines(lines);
    b.SpinEditLinkList->setValue(list->count());
    if (showFixedTab)
        b.PageCotrolMainTopTab07BatchPageView->setCurrentWidget(b.PageCotrolMainTopTab07BatchPageViewTab00BasePage);
}

void BatchViewPage::btnPanelPageControlMainTopTab07BatchPageViewTopLinkListClick()
{
    auto &b = c_;
    b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
    auto *box = b.EditPanelPanelPageControlMainTopTab07BatchPageView;
    const std::string text = Trim(toSjis(box->text()));
    if (text.empty()) return;
    if (IsLocalPageRef(text)) {
        const std::string path = LocalPagePath(text);
        if (path.empty() || !FileExists(path)) {
            box->clear();
            return;
        }
    } else if (!IsHttpUrl(text)) {
        ctx_.message(kBadUrl);
        return;
    }
    WaitCursor busy;
    listIndexPage(false);
}

void BatchViewPage::sbPanelPanelPageControlMainTopTab07BatchPageViewOppenFileClick()
{
    auto &b = c_;
    const QString chosen = g_openFileHook ? g_openFileHook()
                                          : QFileDialog::getOpenFileName(ctx_.window, QString(), QString(),
                                                                         QStringLiteral("HTML (*.html *.htm);;* (*)"));
    if (chosen.isEmpty()) return;
    const std::string path = toSjis(chosen);
    const std::string content = LoadTextFile(path);
    if (LowerCase(content).find("<frame") != std::string::npos) {
        ctx_.message(QStringLiteral("Framesetﾌｧｲﾙです。各HTMLを個別にﾀﾞｳﾝﾛｰﾄﾞしてください"));
        return;
    }
    b.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(chosen);
    std::string target = path;
    if (NeedsInlineFrameCopy(content)) {
        const std::string copy = WriteInlineFrameCopy(path, content, toSjis(QStringLiteral("◎")), toSjis(dataFolder()));
        if (!copy.empty()) target = copy;
    }
    OpenFileInWebGuiEditor(target);
    b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
    b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
    openIndexPage(fromSjis(target), true);
}

void BatchViewPage::OpenFileInWebGuiEditor(const std::string &Path)
{
    const std::string local = IsLocalPageRef(Path) ? LocalPagePath(Path) : std::string();
    const std::string path = local.empty() ? Path : local;
    // The WebGUI page opens it in the background: the user stays here, and a batch is not
    // stopped by a page switch or a message box.
    if (FileExists(path)) {
        const QScopedValueRollback<bool> quiet(handingOver_, true);
        emit localPageOpening(path);
    }
    emit localPageOpened(path);
}

void BatchViewPage::btnBatchHrefListClick()
{
    auto &b = c_;
    if (b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->count() == 0) return;
    b.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
    if (b.CheckBoxCloseTabBeforeBatchView->isChecked()) closeAllTabs();
    const QScopedValueRollback<bool> running(batchRunning_, true);
    const int r = HrefOutput(b.SpinEditLinkStart->value());
    emit batchEnded(r);
    b.SpinEditLinkStart->setValue(r + 1);
}

int BatchViewPage::HrefOutput(int Start)
{
    build();
    auto &b = c_;
    std::vector<std::string> lines;
    for (const QString &l : b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->lines()) lines.push_back(toSjis(l));
    BatchOpener opener;
    BatchPagesLeft leftLoading;
    opener.open = [&](const std::string &link, int index) {
        WaitForBatchPage(openMultiTab(link, index), fromSjis(link), leftLoading, [this] { return stopPressed(); });
    };
    opener.stopped = [this] { return stopPressed(); };
    opener.fileExists = FileExists;
    const int r = BatchHrefOutput(lines, Start, b.SpinEditLinkCount->value(), opener);
    emit pagesLeftLoading(leftLoading);
    return r;
}

TWebbrowser *BatchViewPage::CreateMultiCanvas()
{
    build();
    auto *pc = c_.PageCotrolMainTopTab07BatchPageView;
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("BatchPageViewRunTimeTab"));
    auto *lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(0, 0, 0, 0);
    const int index = pc->addTab(sheet, QStringLiteral("新規[ 1 ]"));
    auto *wb = new TWebbrowser(sheet);
    wb->setObjectName(QStringLiteral("PageBrowser") +
                      QString::number(++ctx_.state->GPageBrowserCount).rightJustified(6, QLatin1Char('0')));
    wb->setSilent(true);
    lay->addWidget(wb);
    pc->setCurrentIndex(index);
    wb->Navigate(QStringLiteral("about:blank"));
    wireNewWindow(wb);
    return wb;
}

// A page of the batch that asks for a new window gets a tab of the batch for it.
void BatchViewPage::wireNewWindow(TWebbrowser *Browser)
{
    emit browserMade(Browser);
    connect(Browser, &TWebbrowser::NewWindow2, this, [this](const QString &url, TWebbrowser **target, bool *) {
        if (url.isEmpty() || url == QLatin1String("about:blank")) return;
        auto *pc = c_.PageCotrolMainTopTab07BatchPageView;
        TWebbrowser *wb = CreateMultiCanvas();
        const int index = pc->indexOf(wb->parentWidget());
        pc->setTabText(index, fromSjis(BatchTabCaption(toSjis(url), index)));
        pc->setTabToolTip(index, url);
        *target = wb;
    });
}

int BatchViewPage::OpenMultiURL(const std::string &Url, int Number)
{
    build();
    openMultiTab(Url, Number);
    return 0;
}

TWebbrowser *BatchViewPage::openMultiTab(const std::string &Url, int Number)
{
    if (IsLocalPageRef(Url)) OpenFileInWebGuiEditor(Url);
    auto *pc = c_.PageCotrolMainTopTab07BatchPageView;
    const int front = pc->currentIndex();
    if (front >= 0 && pc->tabText(front).isEmpty()) pc->setTabText(front, QStringLiteral("新規"));
    const QString caption = front >= 0 ? pc->tabText(front) : QString();
    TWebbrowser *wb = nullptr;
    // A fresh tab that never got its page is used for this one rather than left behind.
    if (front > 0 && caption.left(8).contains(QStringLiteral("新規")) && !caption.endsWith(QLatin1Char('*')))
        wb = pc->widget(front)->findChild<TWebbrowser *>();
    if (!wb) wb = CreateMultiCanvas();
    const int index = pc->indexOf(wb->parentWidget());
    wb->Navigate(fromSjis(Url));
    // Named before anyone waits for its page: a click meanwhile cannot take its caption.
    if (index >= 0) {
        pc->setTabText(index, fromSjis(BatchTabCaption(Url, Number)));
        pc->setTabToolTip(index, fromSjis(Url));
    }
    return wb;
}

int BatchViewPage::LBSelected(TListBox *ListBox)
{
    if (!ListBox) return -1;
    for (int i = 0; i < ListBox->count(); ++i)
        if (ListBox->item(i)->isSelected()) return i;
    return -1;
}

void BatchViewPage::ListBoxEditPanelPanelPageControlMainTopTab07BatchPageViewClick()
{
    auto &b = c_;
    auto *list = b.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView;
    const std::string url = toSjis(listLineValue(fromSjis(ListBoxSelected(list))));
    if (Trim(url).empty() || LowerCase(url).find(".pdf") != std::string::npos) return;
    emit linkChosen(fromSjis(url));
    const int index = LBSelected(list);
    bool shows = index >= 0;
    for (const char *m : {".pdf", "mailto:", "java", ".xls", ".doc"})
        if (url.find(m) != std::string::npos) shows = false;
    if (!shows) {
        b.PageCotrolMainTopTab07BatchPageView->setCurrentWidget(b.PageCotrolMainTopTab07BatchPageViewTab00BasePage);
        return;
    }
    b.SpinEditLinkStart->setValue(index + 1);
    const std::string local = IsLocalPageRef(url) ? LocalPagePath(url) : std::string();
    const std::string link = local.empty() ? url : local;
    TWebbrowser *opened = openMultiTab(local.empty() ? url : LocalLinkToOpen(url), index);
    const QString u = fromSjis(url);
    emit linkShown(u);
    b.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(IsLocalPageRef(url) ? fromSjis(link) : u);
    WaitForClickedPage(opened);
}

void BatchViewPage::btnEditPanelPanelPageControlMainTopTab07BatchPageViewStopClick()
{
    c_.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(false);
}

void BatchViewPage::closeAllTabs()
{
    auto *pc = c_.PageCotrolMainTopTab07BatchPageView;
    while (pc->count() > 1) {
        QWidget *sheet = pc->widget(1);
        if (!sheet->findChild<TWebbrowser *>()) break;
        pc->removeTab(1);
        delete sheet;  // frees its browser and the engine page behind it
    }
    pc->setCurrentWidget(c_.PageCotrolMainTopTab07BatchPageViewTab00BasePage);
}

void BatchViewPage::btnBatchViewCloaseAllClick()
{
    closeAllTabs();
    c_.btnEditPanelPanelPageControlMainTopTab07BatchPageViewStop->setEnabled(true);
}

void BatchViewPage::btnBatchLinkClearClick()
{
    c_.ListBoxEditPanelPanelPageControlMainTopTab07BatchPageView->clear();
}

void BatchViewPage::btnEditPanelPanelPageControlMainTopTab07BatchPageViewPasteClick()
{
    const QString t = QApplication::clipboard()->text().trimmed();
    if (!IsHttpUrl(toSjis(t))) return;
    c_.EditPanelPanelPageControlMainTopTab07BatchPageView->setText(t);
    sbPanelPanelPageControlMainTopTab07BatchPageViewNavigateClick();
}

void BatchViewPage::PopupCloseOneClick()
{
    // The tab goes at once, its load with it: no page is waited for first.
    auto *pc = c_.PageCotrolMainTopTab07BatchPageView;
    const int i = pc->currentIndex();
    if (i <= 0) return;
    QWidget *sheet = pc->widget(i);
    if (!sheet->findChild<TWebbrowser *>()) return;
    pc->removeTab(i);
    delete sheet;
}

void BatchViewPage::PopupOpenInBrowserClick()
{
    auto *pc = c_.PageCotrolMainTopTab07BatchPageView;
    const std::string hint = toSjis(pc->tabToolTip(pc->currentIndex()));
    if (IsHttpUrl(hint)) emit desktopBrowserAsked(hint);
}
