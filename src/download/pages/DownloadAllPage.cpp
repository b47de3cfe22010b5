#include "download/pages/DownloadAllPage.h"
#include "encoding/SjisBytes.h"
#include "state/AppState.h"
#include "download/CssTools.h"
#include "download/DownloadEngine.h"
#include "download/PageNames.h"
#include "download/SaveTree.h"
#include "download/pages/BrowserDocPage.h"
#include "download/pages/DownloadCssPage.h"
#include "download/pages/DownloadPage.h"
#include "platform/FlowLayout.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/Parsers.h"
#include "base/PathGuard.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include "platform/Controls.h"
#include <QMessageBox>
#include <vector>
#include <set>
#include <map>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>

namespace {

const char *kBadUrlMsg = "URLが指定されていないか、正しくありません（ 「 http://・・」となっていません）";
const char *kNoFolderMsg = "「保存」ﾌｫﾙﾀﾞｰが指定されていません";

// The extension of a name: from its last "." after the last "\", "/" or ":", "" when none.
std::string extOf(const std::string &name)
{
    const std::size_t sep = name.find_last_of("\\/:");
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {};
    return name.substr(dot);
}

// A wrapped address ("http://a/?u=http://b/x") is the inner one, found beyond position From.
std::string unwrapUrl(const std::string &Url, std::size_t After, std::size_t MinPos)
{
    const std::size_t p = Url.find("http://", After);
    return p != std::string::npos && p + 1 > MinPos ? Url.substr(p) : Url;
}

} // namespace

DownloadAllDialogs DownloadAllDialogs::system()
{
    DownloadAllDialogs d;
    d.openHtml = [](QWidget *parent, const std::string &folder, const std::string &name) {
        // The proposed name need not exist, so that a folder with no file in it, a new one among
        // them, can be chosen by its name alone.
        QFileDialog dialog(parent, QString(), QDir(fromSjis(folder)).filePath(fromSjis(name)),
                           QStringLiteral("HTMLﾌｧｲﾙ (*.html *.htm);;すべてのﾌｧｲﾙ (*)"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        const QString chosen = dialog.selectedFiles().first();
        if (chosen.isEmpty()) return std::string();
        const std::string s = toSjis(chosen);
        return fromSjis(s) == chosen ? s : std::string();
    };
    d.ask = [](QWidget *parent, const QString &text, bool withCancel) {
        auto buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel) buttons |= QMessageBox::Cancel;
        return int(QMessageBox::question(parent, QApplication::applicationName(), text, buttons));
    };
    d.saveHtml = [](QWidget *parent, const std::string &folder, const std::string &name) {
        const QString start = QDir(fromSjis(folder)).filePath(fromSjis(name));
        const QString chosen = QFileDialog::getSaveFileName(
            parent, QString(), start, QStringLiteral("HTMLﾌｧｲﾙ (*.html *.htm);;すべてのﾌｧｲﾙ (*)"));
        if (chosen.isEmpty()) return std::string();
        const std::string s = toSjis(chosen);
        return fromSjis(s) == chosen ? s : std::string();
    };
    return d;
}

DownloadAllPage::DownloadAllPage(DownloadPageControls c, DownloadPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), ctx_(std::move(ctx)), css_(*ctx_.downloadCssPage)
{
    auto &dl = c_.dl;
    layoutPage();
    connect(dl.btnDownloadAll, &QPushButton::clicked, this, [this] { btnDownloadAllClick(); });
    // The page's two close buttons close the window, as the program's other close buttons do.
    dl.btnClose->setText(QStringLiteral("終了"));
    dl.sbClose->setText(QStringLiteral("終了"));
    connect(dl.btnClose, &QAbstractButton::clicked, this, [this] { emit c_.page.closeRequested(); });
    connect(dl.sbClose, &QAbstractButton::clicked, this, [this] { emit c_.page.closeRequested(); });
    connect(dl.btnHTMLPageSaveFolder, &QPushButton::clicked, this, [this] { css_.btnHTMLPageSaveFolderClick(); });
    connect(dl.btnSaveFolderClear, &QPushButton::clicked, this, [this] { btnSaveFolderClearClick(); });
    connect(dl.BtnEditLocalFilenameClar, &QPushButton::clicked, this, [this] { BtnEditLocalFilenameClarClick(); });
    connect(dl.btnPageHTMLDownload, &QPushButton::clicked, this, [this] { btnPageHTMLDownloadClick(); });
    connect(dl.btnDownAllPaste, &QPushButton::clicked, this, [this] { btnDownAllPasteClick(); });
    connect(dl.btnDownAllCOPY, &QPushButton::clicked, this, [this] { btnDownAllCOPYClick(); });
    connect(dl.ListBoxFrameSet, &TListBox::itemClicked, this, [this] { ListBoxFrameSetClick(); });
    connect(dl.BtnEditHTMLPageSaveFolder, &QLineEdit::returnPressed, this, [this] { btnDownloadAllClick(); });
    connect(dl.BtnEditLocalFilename, &QLineEdit::returnPressed, this, [this] { BtnEditLocalFilenameKeyDown(); });
    connect(dl.BtnEditHTMLPageSaveFolder, &TBtnEdit::buttonClicked, this, [this] { BtnEditHTMLPageSaveFolderButtonClick(); });
    connect(dl.BtnEditLocalFilename, &TBtnEdit::buttonClicked, this, [this] { BtnEditLocalFilenameButtonClick(); });
    connect(dl.btnListBoxDownloaded2Clipboard, &QPushButton::clicked, this, [this] { btnListBoxDownloaded2ClipboardClick(); });
    // After the window's own handler of the change, which may have set the top area's height.
    connect(ctx_.frame.PageControlMainTop, &QTabWidget::currentChanged, this, [this] { keepRunControlsInSight(); },
            Qt::QueuedConnection);
    connect(ctx_.frame.PageControlMainBody, &QTabWidget::currentChanged, this, [this] { keepRunControlsInSight(); },
            Qt::QueuedConnection);
    css_.onFolderChosen = [this] {
        if (c_.dl.CheckBoxGoImmediate->isChecked()) btnDownloadAllClick();
    };
}

bool DownloadAllPage::eventFilter(QObject *watched, QEvent *event) { return QObject::eventFilter(watched, event); }

void DownloadAllPage::layoutPage()
{
    auto &dl = c_.dl;
    dl.CheckBoxDoNotEmptyFolder->setText(QStringLiteral(" ﾌｫﾙﾀﾞｰを「 空 」にしない"));
    dl.CheckBoxHtm->setText(QStringLiteral("htmlﾌｧｲﾙの拡張子をMSの” ．ｈｔｍ ”とする"));
    dl.CheckBoxSaveLocalFile->setText(QStringLiteral("保存する"));
    dl.CheckBoxDontChangePage->setText(QStringLiteral(" ﾄｯﾌﾟ・ﾊﾟﾈﾙの「 高さ 」と「 ﾍﾟｰｼ 」ﾞを変更しない "));
    dl.CheckBoxOpenIE->setText(QStringLiteral("IEで表示する"));
    dl.CheckBoxOpenIEWithWeb->setText(QStringLiteral("WebもIEで表示する"));
    dl.CheckBoxGoImmediate->setText(QStringLiteral("ﾌｫﾙﾀﾞｰ設定後、実行する"));
    auto radio = [](TRadioGroup *r, const QString &title, const QStringList &items) { r->describe(title, items); };
    radio(dl.RadioGroupRemoveLinkCSSRoot, QStringLiteral(" HTMLｿｰｽ内の 「 <link href=\"/・・\" 」 の” / ” の処理 "),
          {QStringLiteral("除去する"), QStringLiteral("何もしない"), QStringLiteral("．．／・・・"),
           QStringLiteral("絶対ﾊﾟｽ「 例：　d：/download/・・/・・/ 」に置換する")});
    radio(dl.RadioGroupRomoveHTMLSrcRoot, QStringLiteral(" HTMLｿｰｽ内の 「 <img/script  src=\"/・・\" 」 の”/” の処理 "),
          {QStringLiteral("除く"), QStringLiteral("何もしない（ 残す ）")});
    radio(dl.RadioGroupRemoveHrefRoot, QStringLiteral(" HTMLの「 <a href=\"/・・\"の”/” 」  "),
          {QStringLiteral("除く"), QStringLiteral("何もしない（ 残す ）")});
    radio(dl.RadioGroupRemoveUrlRelative, QStringLiteral(" HTMLｿｰｽ内の「 ．．/ 」"),
          {QStringLiteral("除く"), QStringLiteral("何もしない（ 残す ）")});
    radio(dl.RadioGroupWebHreffRoot, QStringLiteral("  HTMLｿｰｽ内の 「 <a href=\"・・\"　>  "),
          {QStringLiteral("除く"), QStringLiteral("「 ＠@ 」に置き換える"), QStringLiteral("何もしない")});
    radio(dl.RadioGroupCSSJavaChangeChaCode, QStringLiteral(" Javascriptﾌｧｲﾙ( *.js )の文字ｺｰﾄﾞの処理  "),
          {QStringLiteral("何もしない"), QStringLiteral("Shift_JISに変換する")});
    radio(dl.RadioGroupIEOpenWithTargetUrl, QStringLiteral(" ﾀｰｹﾞｯﾄのWebﾍﾟｰｼﾞ  "),
          {QStringLiteral("何もしない"), QStringLiteral("元のWebもＩＥで閲覧する")});
    radio(dl.RadioGroupCloseAllIEBeforeOpen, QStringLiteral(" すでに開いているＩＥ "),
          {QStringLiteral("何もしない"), QStringLiteral("すべて閉じる")});
    radio(dl.RadioGroupWebCharCode, QStringLiteral(" 文字ｺｰﾄﾞ "),
          {QStringLiteral("自動"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS")});
    radio(dl.RadioGroupViewAfterSave, QStringLiteral(" 取得できなかったﾌｧｲﾙの取得後 "),
          {QStringLiteral("何もしない"), QStringLiteral("読み込む")});
    // No run reads it: it is no option of this page.
    dl.RadioGroupWebRoot->hide();

    // The road a user walks, gathered on top of the page: the URL, the names, the folder and
    // the run and stop buttons first (the part the top area always shows), then the options of
    // a run. Nothing here may make the page wider than the window: long texts wrap or clip.
    QWidget *page = dl.BtnEditHTMLPageSaveFolder->parentWidget();
    auto *box = qobject_cast<QBoxLayout *>(page ? page->layout() : nullptr);
    if (!box) return;
    auto *panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("PanelDownloadAllTop"));
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(2);
    auto *header = new QWidget(panel);
    header->setObjectName(QStringLiteral("PanelDownloadAllRun"));
    runHeader_ = header;
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setVerticalSpacing(3);
    auto row = [&](int r, QWidget *label, std::initializer_list<QWidget *> ws) {
        if (label) grid->addWidget(label, r, 0);
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws) h->addWidget(w, qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) ? 1 : 0);
        grid->addLayout(h, r, 1);
    };
    dl.ComboBoxUrl->setEditable(true);
    dl.ComboBoxUrl->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    dl.ComboBoxUrl->setMinimumContentsLength(40);
    dl.ComboBoxUrl->setMinimumWidth(420);
    row(0, dl.LabelDownloadAllUrl, {dl.ComboBoxUrl, dl.btnDownAllPaste, dl.btnDownAllCOPY});
    row(1, dl.LabelDownloadAllLocalName, {dl.BtnEditLocalFilename, dl.BtnEditLocalFilenameClar, dl.LabelDownloadAllBaseDir,
                                          dl.EditBaseWebDir, dl.EditDownloadDomain});
    row(2, dl.LabelDownloadAllSaveFolder, {dl.BtnEditHTMLPageSaveFolder, dl.btnHTMLPageSaveFolder, dl.btnSaveFolderClear,
                                           dl.CheckBoxGoImmediate});
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(dl.btnDownloadAll), static_cast<QWidget *>(dl.btnDownloadStop),
                       static_cast<QWidget *>(dl.btnPageHTMLDownload)})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(dl.sbClose);
    buttons->addWidget(dl.btnClose);
    grid->addLayout(buttons, 3, 1);
    grid->setColumnStretch(1, 1);
    outer->addWidget(header);

    auto *rest = new QGridLayout;
    rest->setContentsMargins(2, 0, 2, 2);
    // The check boxes wrap where the window is narrower than their row.
    auto checkRow = [&](int r, std::initializer_list<QWidget *> ws) {
        auto *h = new TFlowLayout(nullptr, 6);
        for (QWidget *w : ws) h->addWidget(w);
        rest->addLayout(h, r, 1);
    };
    checkRow(0, {dl.CheckBoxDoNotEmptyFolder, dl.CheckBoxInhibitBaseDir, dl.CheckBoxHTMTFromClipboard, dl.CheckBoxSaveLocalFile,
                 dl.CheckBoxOpenIE, dl.CheckBoxOpenIEWithWeb});
    checkRow(1, {dl.CheckBoxIfameHTML, dl.CheckBoxHtm, dl.CheckBoxDontChangePage, dl.CheckBoxDontDownload,
});
    for (QLabel *l : {dl.LabelDownloadedFile, dl.LabelWebPage}) {
        // A long URL or path goes on to a further line rather than widening the page or being
        // cut at the window's edge: the line names where the page was written.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setMinimumWidth(1);
        l->setWordWrap(true);
    }
    rest->addWidget(dl.LabelDownloadedFile, 2, 1);
    rest->addWidget(dl.LabelWebPage, 3, 1);
    rest->setColumnMinimumWidth(0, dl.LabelDownloadAllSaveFolder->sizeHint().width());
    rest->setColumnStretch(1, 1);
    outer->addLayout(rest);
    box->insertWidget(0, panel);
    dl.btnDownloadStop->setText(QStringLiteral(" ﾀﾞｳﾝﾛｰﾄﾞ中止 "));

    // The options of a run, in as many lines as the window's width asks.
    auto *options = new QWidget(page);
    options->setObjectName(QStringLiteral("PanelDownloadAllOptions"));
    auto *optGrid = new QVBoxLayout(options);
    optGrid->setContentsMargins(2, 2, 2, 2);
    auto *line = new TFlowLayout;
    for (TRadioGroup *r : page->findChildren<TRadioGroup *>(QString(), Qt::FindDirectChildrenOnly)) line->addWidget(r);
    optGrid->addLayout(line);
    box->insertWidget(1, options);
    // The frames of a frame set page, listed after a run, follow the options: at the window's
    // own size the options stand whole above the panes.
    dl.ListBoxFrameSet->setMaximumHeight(80);
    box->insertWidget(2, dl.ListBoxFrameSet);

    // The lists the runs keep on this page, on a sub-tab, each under its caption.
    auto *lists = new QTabWidget(page);
    lists->setObjectName(QStringLiteral("PageControlDownloadAllLists"));
    lists->setMinimumHeight(150);
    struct Captioned {
        TListBox *list;
        QString caption;
        Captioned(TListBox *l, const char *c) : list(l), caption(QString::fromUtf8(c)) {}
        Captioned(TListBox *l, QString c) : list(l), caption(std::move(c)) {}
    };
    std::set<TListBox *> placed;
    auto addTab = [&](const QString &title, const std::vector<Captioned> &items) {
        auto *tab = new QWidget(lists);
        auto *row = new QHBoxLayout(tab);
        row->setContentsMargins(2, 2, 2, 2);
        for (const Captioned &c : items) {
            auto *col = new QVBoxLayout;
            auto *label = new QLabel(c.caption, tab);
            label->setObjectName(c.list->objectName() + QStringLiteral("Caption"));
            col->addWidget(label);
            c.list->setParent(tab);
            c.list->setMinimumWidth(60);
            col->addWidget(c.list, 1);
            row->addLayout(col, 1);
            placed.insert(c.list);
        }
        lists->addTab(tab, title);
    };
    // The page's other lists on a tab of their own, each under a caption that says what it
    // holds (the lists of the lower pages stand on those pages).
    static const std::map<QString, const char *> otherCaptions = {
        {QStringLiteral("ListBoxDowloadLocalFile"), "ﾀﾞｳﾝﾛｰﾄﾞしたﾛｰｶﾙ・ﾌｧｲﾙ"},
        {QStringLiteral("ListBoxZZCSSFile"), "取得したままのﾃｷｽﾄ（ZZ）"},
        {QStringLiteral("ListBoxAdjLocalFile"), "調整したﾛｰｶﾙ・ﾌｧｲﾙ"},
        {QStringLiteral("ListBoxAdjustCSSRoot"), "YContent.txt"},
        {QStringLiteral("ListBoxComprehensiveCSSList"), "ﾍﾟｰｼﾞが参照するＣＳＳ"},
    };
    std::vector<Captioned> others;
    for (TListBox *l : page->findChildren<TListBox *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (placed.count(l) || l == dl.ListBoxFrameSet) continue;
        if (l->isHidden() && l->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        const auto it = otherCaptions.find(l->objectName());
        others.emplace_back(l, it != otherCaptions.end() ? QString::fromUtf8(it->second) : l->objectName());
    }
    if (!others.empty()) addTab(QStringLiteral(" その他の一覧 "), others);
    box->insertWidget(box->count() - (page->property("vkTrailingStretch").toBool() ? 1 : 0), lists);

    // The boxes whose "..." no handler serves show none.
    for (TBtnEdit *b : {dl.BtnEditDownloadDirectLocalFilename, dl.BtnEditPageControlMainBodyCSSUrl,
                        dl.BtnEditPageControlMainBodyHTMLFolder, dl.BtnEditTriedWebFileSaveFolder})
        b->button()->hide();
    // The page's own "…" chooses the folder; the box's "..." picks a file whose folder it takes.
    dl.BtnEditHTMLPageSaveFolder->setToolTip(QStringLiteral("ﾌｧｲﾙを選んで、そのﾌｫﾙﾀﾞｰを保存ﾌｫﾙﾀﾞｰにする"));
}

int DownloadAllPage::runControlsHeight() const
{
    // Kept from the layout: a search of the window's thousands of widgets by name would come at
    // every run's end.
    const QWidget *header = runHeader_;
    if (!header) return 0;
    const int tabs = ctx_.frame.PageControlMainTop->tabBar()->sizeHint().height();
    // The tab page's frame and the page's own margins above and below the header.
    const int bar = ctx_.window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return tabs + header->sizeHint().height() + 12 + bar;
}

void DownloadAllPage::keepRunControlsInSight()
{
    auto &fr = ctx_.frame;
    // The WebGUI page as a lower tab is laid out as on its own top tab: the area above it is not
    // held open for the run's controls.
    const bool shown = fr.PageControlMainTop->currentWidget() == fr.PageControlMainTopTab01Main &&
                       fr.PageControlMainBody->currentWidget() != fr.PageControlMainBodyTab07DHTMLEditor;
    const int least = shown ? runControlsHeight() : 0;
    const bool lifted = fr.PanelMainTop->minimumHeight() > least;
    fr.PanelMainTop->setMinimumHeight(least);
    // Under the WebGUI page the area may fold to its tab bar, as the WebGUI page's own top tab
    // does: the scrolled page above it keeps no rows open of its own.
    const bool folded = fr.PageControlMainTop->currentWidget() == fr.PageControlMainTopTab01Main && !shown;
    bool refolded = false;
    for (QWidget *p = c_.dl.btnDownloadAll->parentWidget(); p && p != fr.PageControlMainTop; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            refolded = area->minimumHeight() != (folded ? 1 : 0);
            area->setMinimumHeight(folded ? 1 : 0);
            break;
        }
    // The page that came forward asked for its height while the run's controls still held the
    // area open, and got no less than them: it gets its height now, not an empty band.
    if (lifted) emit c_.page.topHeightRenewAsked();
    // A fold takes its new least once the layout has it.
    if (refolded) QTimer::singleShot(0, this, [this] { emit c_.page.topHeightRenewAsked(); });
    if (!shown) return;
    // The page scrolled to its top, where the run and stop buttons stand.
    for (QWidget *p = c_.dl.btnDownloadAll->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(p)) {
            area->verticalScrollBar()->setValue(0);
            break;
        }
}

std::string DownloadAllPage::saveFolder() const { return toSjis(c_.dl.BtnEditHTMLPageSaveFolder->text()); }

void DownloadAllPage::readPipelineOptions()
{
    auto &dl = c_.dl;
    AppState &st = state();
    css_.readOptions();
    DownloadOptions &o = css_.engine().Opt;
    o.InhibitBaseDir = dl.CheckBoxInhibitBaseDir->isChecked();
    o.InhibitBaseDirPath = st.GInhibitBaseDir;
    o.PageUrlText = toSjis(dl.ComboBoxUrl->currentText());
    o.SaveFolderBox = saveFolder();
    o.BaseWebDir = toSjis(dl.EditBaseWebDir->text());
    // The WebGUI page's two options, handed by the window at this ask.
    emit c_.page.webGuiOptionsAsked();
    o.HTMLNodePosition = std::max(0, c_.page.webGuiNodePosition());
    o.RemoveLinkCSSRoot = std::max(0, dl.RadioGroupRemoveLinkCSSRoot->itemIndex());
    o.RomoveHTMLSrcRoot = std::max(0, dl.RadioGroupRomoveHTMLSrcRoot->itemIndex());
    o.RemoveHrefRoot = std::max(0, dl.RadioGroupRemoveHrefRoot->itemIndex());
    o.RemoveUrlRelative = std::max(0, dl.RadioGroupRemoveUrlRelative->itemIndex());
    o.WebHreffRoot = std::max(0, dl.RadioGroupWebHreffRoot->itemIndex());
    o.EmptyElement = std::max(0, c_.page.webGuiEmptyElement());
    o.CSSJavaChangeChaCode = std::max(0, dl.RadioGroupCSSJavaChangeChaCode->itemIndex());
    o.MadeFromTail = st.GMadeFromTail.empty() ? o.MadeFromTail : st.GMadeFromTail;
    o.DoNotEmptyFolder = dl.CheckBoxDoNotEmptyFolder->isChecked();
    o.SaveLocalFile = dl.CheckBoxSaveLocalFile->isChecked();
    o.FrameSelected = st.GFrameSelected;
    o.BaseHref = st.GBaseHref;
    o.BaseHrefFolder = st.GBaseHrefFolder;
    o.WebRoot = st.GWebRoot;
}

void DownloadAllPage::btnDownloadAllClick()
{
    auto &dl = c_.dl;
    AppState &st = state();
    if (busy_ || css_.running()) return;
    st.GFrameSelected = false;
    dl.btnDownloadStop->setEnabled(true);
    st.GGlobalFile.clear();
    dl.ListBoxFrameSet->clear();
    const QString text = dl.ComboBoxUrl->currentText();
    if (!text.isEmpty()) dl.ComboBoxUrl->addItem(text);
    std::string url = toSjis(text);
    if (asciiLowerBytes(url).find(".pdf") != std::string::npos) return;
    if (dl.CheckBoxInhibitBaseDir->isChecked()) {
        st.GInhibitBaseDir = UrlToLocalSubFolder(url);
        dl.RadioGroupRemoveUrlRelative->setItemIndex(1);
    } else {
        st.GInhibitBaseDir.clear();
        dl.RadioGroupRemoveUrlRelative->setItemIndex(0);
    }
    ctx_.StatusBar1->setPanelText(2, QStringLiteral(" 【 ") + QDir::currentPath() + QStringLiteral(" 】"));
    if (url.size() < 7) return;
    const char last = url.back();
    if (last != '/' && last != 'l' && last != 'm' && last != 'p') {
        const int a = dialogs.ask(ctx_.window,
                                  QStringLiteral("拡張子が「 .html/.htm/.php 」となっていません。末尾に「 ／ 」を付加しますか"),
                                  true);
        if (a == QMessageBox::Cancel) return;
        if (a == QMessageBox::Yes) {
            url += "/index.html";
            dl.ComboBoxUrl->setEditText(fromSjis(url));
            dl.BtnEditLocalFilename->setText(QStringLiteral("index.html"));
        } else if (dl.BtnEditLocalFilename->text().isEmpty()) {
            dl.BtnEditLocalFilename->setText(QStringLiteral("index.html"));
        }
        setMainBaseDir(url);
    }
    std::string name = toSjis(dl.BtnEditLocalFilename->text());
    if (const std::size_t g = name.find("gif3"); g != std::string::npos) name.erase(g, 4);
    const std::string e = asciiLowerBytes(extOf(name));
    // An empty name stays empty: the driver names the page "index.html" without a question.
    if (!name.empty() && (e == ".asp" || e == ".cgi" || e.empty())) name = ChangeFileExtension(name, ".html");
    dl.BtnEditLocalFilename->setText(fromSjis(name));
    setMainBaseDir(url);
    DownloadAllHTMLFile();
}

void DownloadAllPage::DownloadAllHTMLFile()
{
    auto &dl = c_.dl;
    AppState &st = state();
    if (dl.CheckBoxHTMTFromClipboard->isChecked()) {
        st.GClipboardHtml = toSjis(QGuiApplication::clipboard()->text());
    }
    std::string url = unwrapUrl(toSjis(dl.ComboBoxUrl->currentText()), 5, 10);
    if (!IsHttpUrl(url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        return;
    }
    std::string W = fileNameOf(UrlToLocalFileName(url));
    if (W.empty()) W = "index.html";
    if (!st.GFrameSelected) {
        const std::string e = asciiLowerBytes(extOf(W));
        if (e == ".php" || e == ".cgi" || e == ".asp" || e == ".jsp" || e == ".gif3") W = ChangeFileExtension(W, ".html");
    }
    std::string name = toSjis(dl.BtnEditLocalFilename->text());
    if (name.empty()) name = "index.html";
    if (name != W) {
        const int a = dialogs.ask(ctx_.window,
                                  QStringLiteral("「 Urlの”Webﾌｧｲﾙ名 ” 」と、設定されている「 ﾛｰｶﾙ・ﾌｧｲﾙ名」とが一致しません。"
                                                 "「Urlの”Webﾌｧｲﾙ名 ” 」を優先しますか？"),
                                  true);
        if (a == QMessageBox::Cancel) return;
        if (a == QMessageBox::Yes) {
            name = W;
        } else {
            if (name == ".html") name = "index.html";
            if (!fileNameOf(UrlToLocalFileName(W)).empty()) {
                const std::string folder = saveFolder();
                const bool there = FolderExists(folder);
                const std::string chosen = dialogs.saveHtml(ctx_.window, there ? folder : std::string(), name);
                if (chosen.empty()) return;
                const std::size_t s = chosen.find_last_of("/\\");
                name = chosen.substr(s + 1);
                const std::string folderOfChosen = chosen.substr(0, s + 1);
                dl.BtnEditHTMLPageSaveFolder->setText(fromSjis(folderOfChosen));
                dl.BtnEditWebSaveLocalFileFolder->setText(fromSjis(folderOfChosen));
            }
            if (name.empty()) name = "index.html";
        }
    }
    if (asciiLowerBytes(extOf(name)) == ".gif3") name = ChangeFileExtension(name, "");
    if (dl.CheckBoxIfameHTML->isChecked()) name = ChangeFileExtension(name, ".html");
    dl.BtnEditLocalFilename->setText(fromSjis(name));
    if (saveFolder().empty()) css_.btnHTMLPageSaveFolderClick();
    // The folder choice may have started a run of its own.
    if (busy_ || css_.running()) return;
    const std::string folder = saveFolder();
    if (folder.empty()) {
        emit c_.page.messageAsked(QString::fromUtf8(kNoFolderMsg));
        return;
    }
    dl.BtnEditWebSaveLocalFileFolder->setText(fromSjis(folder));
    if (!FolderExists(folder)) {
        emit c_.page.messageAsked(QString::fromUtf8(kNoFolderMsg));
        return;
    }
    if (!css_.CheckSaveFolderExists(url, folder, 106, 106)) return;
    emit c_.page.downloadStarting();

    // A first look at the page (its kind and frames) and the run go on in one job off the
    // window's thread: what the run needs of the window is read now, and the window shows the
    // first look's findings while the run goes on. A round through the window between the two
    // waited on whatever the window was drawing.
    busy_ = true;
    dl.btnDownloadAll->setEnabled(false);
    const bool clip = dl.CheckBoxHTMTFromClipboard->isChecked();
    auto look = std::make_shared<PageLook>();
    st.GBaseHref.clear();
    st.GBaseHrefFolder.clear();
    readPipelineOptions();
    css_.engine().Opt.BrowserImages = css_.browserImages(url);
    const std::string runName = mainPageName();
    const std::string runFolder = saveFolder();
    css_.start(
        [this, url, clip, look, runName, runFolder](DownloadEngine &e) {
            return DownloadWholePage(e, url, runName, runFolder, clip, *look, [this, url, runName](const PageLook &l) {
                QMetaObject::invokeMethod(
                    this,
                    [this, url, frames = l.Frames, kind = l.Kind, B = l.BaseHref, runName] {
                        showFirstLook(url, kind, frames, B, runName);
                    },
                    Qt::QueuedConnection);
            });
        },
        [this, url, clip, look](int result) {
            auto &dl = c_.dl;
            AppState &st = state();
            busy_ = false;
            const int kind = look->Kind;
            if (kind < 0) {
                // Why it failed stands where the run was started, as a failed run's line does.
                const std::string &why = css_.engine().InfoLabel;
                dl.LabelDownloadedFile->setText(fromSjis(why.empty() ? sj("〔 ") + url + sj(" 〕 -> 【 ●●● 】") : why));
                dl.btnDownloadAll->setEnabled(true);
                lastResult_ = -1;
                emit downloadFinished(-1);
                return;
            }
            if (look->Ran) {
                afterRun(result, url);
                return;
            }
            if (kind == 1 && !clip) {
                // A frameset: the frames are listed, each downloaded by a click.
                const std::string folder = saveFolder();
                std::string name = Trim(toSjis(dl.BtnEditLocalFilename->text()));
                if (name.empty()) name = fileNameOf(UrlToRelativeLocalPath(url));
                if (name.empty()) name = "index.html";
                std::string P = folder + name;
                if (fileNameOf(P).empty()) P = ChangeFileExtension(P, ".html");
                DownloadEngine &e = css_.engine();
                // Decoded as the user's charset choice says; "自動" takes what the run detected.
                std::string t = look->Text;
                const int mode = std::max(0, dl.RadioGroupCharCodeMode->itemIndex());
                if (mode != 0)
                    if (const auto r = e.Fetched(url); r && r->Ok && !r->Body.empty()) t = ConvertTextToSjis(r->Body, mode);
                t = RewriteCharsetDeclsToSjis(ReplaceAllIgnoreCase(t, ".php", ".html"));
                SaveTree &tree = e.Tree(folder);
                const std::string abs = ConfinePathToRoot(tree.root(), P);
                const SaveResult w = abs.empty() ? SaveResult{} : tree.Write(abs, t, url);
                if (!w.ok()) {
                    const std::string why = abs.empty() ? std::string() : sj("　") + SaveFailureText(w);
                    dl.LabelDownloadedFile->setText(fromSjis(sj("〔 ") + url + sj(" 〕 -> 【 ●●● 】") + why));
                    dl.btnDownloadAll->setEnabled(true);
                    emit downloadFinished(-1);
                    return;
                }
                tree.SaveManifest();
                c_.rep.RichEditHTMLSrc01->setText(t);
                dl.LabelDownloadedFile->setText(fromSjis(sj("〔 ") + url + sj(" 〕 -> 【 ") + P + sj(" 】")));
                st.GGlobalFile = P;
                dl.ListBoxFrameSet->clear();
                listFrames(url, look->Frames);
                dl.CheckBoxDoNotEmptyFolder->setChecked(true);
                st.GFrameSetPage = P;
                emit c_.page.pageSavedAs(P);
                ctx_.StatusBar1->setPanelText(4, QStringLiteral(" [ ") + fromSjis(P) + QStringLiteral(" ]"));
                dl.btnDownloadAll->setEnabled(true);
                emit c_.page.framesetFound(fromSjis(url));
                emit c_.page.messageAsked(QStringLiteral("Framesetﾌｧｲﾙです。各HTMLを個別にﾀﾞｳﾝﾛｰﾄﾞしてください"));
                lastResult_ = 0;
                saveFramesetCopy(url, folder, fileNameOf(P));
                emit downloadFinished(0);
                return;
            }
            // No host in the address: nothing to run.
            if (kind == 2) showFrames(url, look->Frames);
            dl.EditDownloadDomain->setText(fromSjis(url));
            dl.btnDownloadAll->setEnabled(true);
        });
}

void DownloadAllPage::saveFramesetCopy(const std::string &Url, const std::string &Folder, const std::string &Name)
{
    auto &dl = c_.dl;
    AppState &st = state();
    const std::string chosen = dialogs.saveHtml(ctx_.window, Folder, Name);
    if (chosen.empty()) return;
    // The bytes this run fetched already, converted as the page's encoding choice says.
    const auto r = css_.engine().Fetched(Url);
    if (!r || !r->Ok || r->Body.empty()) return;
    const std::string text = ConvertTextToSjis(r->Body, std::max(0, dl.RadioGroupCharCodeMode->itemIndex()));
    if (!WriteWholeFile(chosen, text)) {
        emit c_.page.messageAsked(QStringLiteral("保存できませんでした\r\n【 ") + fromSjis(chosen) + QStringLiteral(" 】"));
        return;
    }
    st.GFrameSetPage = chosen;
    // The WebGUI page takes the frameset over: its frames are listed there.
    ctx_.frame.PageControlMainTop->setCurrentWidget(ctx_.frame.PageControlMainTopTab06WebGUI);
    ctx_.frame.PageControlMainBody->setCurrentWidget(ctx_.frame.PageControlMainBodyTab07DHTMLEditor);
    emit c_.page.framesetSaved(Url);
}

void DownloadAllPage::listFrames(const std::string &Url, const std::vector<std::string> &Frames)
{
    auto &dl = c_.dl;
    for (const std::string &fr : Frames) dl.ListBoxFrameSet->addItem(fromSjis(unwrapUrl(fr, 10, 15)));
    dl.ComboBoxUrl->addItem(fromSjis(Url));
    dl.ComboBoxURLDirect->clear();
    for (const std::string &fr : Frames) dl.ComboBoxURLDirect->addItem(fromSjis(fr));
    dl.ComboBoxURLDirect->addItem(fromSjis(Url));
}

std::string DownloadAllPage::mainPageName() const
{
    auto &dl = c_.dl;
    std::string name = toSjis(dl.BtnEditLocalFilename->text());
    if (extOf(name).empty()) name += ".html";
    if (dl.CheckBoxHtm->isChecked()) name = ChangeFileExtension(name, ".htm");
    return name;
}

void DownloadAllPage::showFrames(const std::string &Url, const std::vector<std::string> &Frames)
{
    auto &dl = c_.dl;
    listFrames(Url, Frames);
    dl.LabelDownloadedFile->setText(
        QStringLiteral("frameset/iframeが見つかりました。後からframeset内のhtml/iframeで指定されたhtmlを個別にﾀﾞｳﾝﾛｰﾄﾞしてください"));
    dl.CheckBoxDoNotEmptyFolder->setChecked(true);
}

void DownloadAllPage::showFirstLook(const std::string &Url, int Kind, const std::vector<std::string> &Frames,
                                    const std::string &B, const std::string &Name)
{
    auto &dl = c_.dl;
    AppState &st = state();
    if (Kind == 2) showFrames(Url, Frames);
    dl.BtnEditLocalFilename->setText(fromSjis(Name));
    if (B == "/")
        st.GBaseHrefNoScheme.clear();
    else if (!B.empty() && B.back() == '/')
        st.GBaseHrefNoScheme = ReplaceFirst(B, "http://", "");
    const int H = PosAfterHost(Url);
    st.GWebRoot = Url.substr(0, static_cast<std::size_t>(H));
    st.GBaseHref = B;
    if (!B.empty()) {
        st.GBaseHrefFolder = ReplaceAll(ReplaceFirst(B, st.GWebRoot, ""), "/", "\\");
        ctx_.StatusBar1->setPanelText(1, QStringLiteral(" base【 ") + fromSjis(B) + QStringLiteral(" 】"));
    } else {
        ctx_.StatusBar1->setPanelText(1, QString());
    }
    dl.EditDownloadDomain->setText(fromSjis(Url.substr(0, static_cast<std::size_t>(H - 1))));
    if (!dl.CheckBoxDontChangePage->isChecked()) {
        // The lower page first: turning to it sets the top area's height of its own.
        ctx_.frame.PageControlMainBody->setCurrentWidget(ctx_.frame.PageControlMainBodyTab02PageInnerFile);
        emit c_.page.topHeightAsked(std::max(330, runControlsHeight()));
    }
    dl.btnDownloadAll->setEnabled(false);
    // The focus waits on the stop button, so that the disabled start button does not hand it
    // to a control further down the page, which would scroll the buttons away.
    dl.btnDownloadStop->setFocus();
    keepRunControlsInSight();
}

// Files of the user's that a run would replace: one question for them all.
void DownloadAllPage::askAboutHeldFiles()
{
    DownloadEngine &e = css_.engine();
    if (const std::vector<std::string> held = e.HeldUserFiles(); !held.empty()) {
        const std::string folder = saveFolder();
        QString list;
        for (std::size_t i = 0; i < held.size() && i < 20; ++i) {
            std::string f = held[i];
            if (!folder.empty() && f.rfind(folder, 0) == 0) f = f.substr(folder.size());
            list += QStringLiteral("\n  ") + fromSjis(f);
        }
        if (held.size() > 20) list += QStringLiteral("\n  ほか %1 個").arg(held.size() - 20);
        const QString text = QStringLiteral("保存ﾌｫﾙﾀﾞｰにある次のﾌｧｲﾙは、このﾌﾟﾛｸﾞﾗﾑが書いたものでないか、"
                                            "先のﾀﾞｳﾝﾛｰﾄﾞで別のURLから保存したものか、先のﾀﾞｳﾝﾛｰﾄﾞのあとで変更されたもの"
                                            "（「YY_」を付けた控えの名前にも別のﾌｧｲﾙがあります）です。"
                                            "ﾀﾞｳﾝﾛｰﾄﾞしたﾌｧｲﾙで置き換えますか？") +
                             list;
        e.ResolveHeldUserFiles(dialogs.ask(ctx_.window, text, false) == QMessageBox::Yes);
    }
}

void DownloadAllPage::afterRun(int r, const std::string &Url)
{
    auto &dl = c_.dl;
    AppState &st = state();
    DownloadEngine &e = css_.engine();
    busy_ = false;
    lastResult_ = r;
    const bool stopped = r < 0 && e.Stop;
    askAboutHeldFiles();
    // The run's own label (hidden): the " CSS " page's label tells of that page's collection.
    dl.LabelDownloadAllCSS->setText(fromSjis(e.InfoLabel));
    // The line under this run's outcome told of an earlier fetch.
    dl.LabelWebPage->clear();
    showPageCharset();
    if (r < 0) {
        if (!e.Message.empty()) emit c_.page.messageAsked(fromSjis(e.Message));
        // A stopped run's line says so: the step it was in left only the page's address there.
        if (stopped)
            dl.LabelDownloadedFile->setText(fromSjis(sj("〔 ") + Url + sj(" 〕 -> 【 中止しました 】")));
        else if (!e.InfoLabel.empty())
            dl.LabelDownloadedFile->setText(fromSjis(e.InfoLabel));
        dl.btnDownloadStop->setEnabled(true);
    } else {
        const std::string folder = saveFolder();
        st.GGlobalFile = e.GlobalFile;
        if (!st.GFrameSelected) st.GMainPageFile = e.GlobalFile;
        st.GDownloadLocalFile = folder + toSjis(dl.BtnEditLocalFilename->text());
        std::vector<std::string> cssFiles;
        for (int i = 0; i < dl.ListBoxDownloadedCSSFile->count(); ++i)
            cssFiles.push_back(toSjis(dl.ListBoxDownloadedCSSFile->item(i)->text()));
        e.AdjustCSSDownloadFile(cssFiles, std::max(0, dl.RadioGroupRemoveCSSRoot->itemIndex()));
        dl.RichEditpageHTML->setTextWhenShown(e.PageHtmlShown());
        // The lower page shows the run's lists now: the saved page is coloured when looked at.
        ColorHTMLRichEditWhenShown(dl.RichEditpageHTML);
        dl.LabelDownloadedFile->setText(fromSjis(SavedPageLabel(Url, e.GlobalFile, e.KeptPageFile)));
        st.GLastSaveFolder = folder;
        if (dl.CheckBoxOpenIEWithWeb->isChecked()) OpenUrlInBrowser(toSjis(dl.ComboBoxUrl->currentText()));
        if (dl.CheckBoxOpenIE->isChecked() && !st.GGlobalFile.empty()) OpenUrlInBrowser(st.GGlobalFile);
        if (dl.RadioGroupIEOpenWithTargetUrl->itemIndex() == 1) OpenUrlInBrowser(Url);
        emit c_.page.pageSavedAs(st.GGlobalFile);
        ctx_.StatusBar1->setPanelText(3, QStringLiteral(" 【 ") + fromSjis(Url) + QStringLiteral(" 】"));
        const QString plain = fromSjis(RemoveGoogleUrl(Url));
        dl.ComboBoxDirectUrl->setEditText(plain);
        emit c_.page.pageDownloaded(plain, fromSjis(st.GGlobalFile));
        dl.btnDownloadStop->setEnabled(true);
        // Files fetched but not written: how many and why.
        if (!e.Message.empty()) emit c_.page.messageAsked(fromSjis(e.Message));
    }
    // What the click handler does once the driver is back.
    if (!dl.CheckBoxDontChangePage->isChecked() && dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->count() > 0)
        ctx_.frame.PageControlMainBody->setCurrentWidget(ctx_.frame.PageControlMainBodyTab09CantObtained);
    if (st.GBaseHref.empty()) {
        ctx_.StatusBar1->setPanelText(1, QString());
        ctx_.StatusBar1->setPanelText(2, QString());
    }
    dl.CheckBoxHTMTFromClipboard->setChecked(false);
    dl.btnDownloadAll->setEnabled(true);
    if (dl.btnDownloadAll->isVisible()) dl.btnDownloadAll->setFocus();
    keepRunControlsInSight();
    emit downloadFinished(r);
}

void DownloadAllPage::showPageCharset()
{
    // The page this run fetched, or none: an earlier page's or run's charset is no longer so.
    const std::string &cs = css_.engine().PageCharset;
    state().GPageCharset = cs;
    ctx_.StatusBar1->setPanelText(0, cs.empty() ? QString() : QStringLiteral(" 【 ") + fromSjis(cs) + QStringLiteral(" 】"));
}

void DownloadAllPage::btnPageHTMLDownloadClick()
{
    auto &dl = c_.dl;
    if (busy_ || css_.running()) return;
    const std::string url = toSjis(dl.ComboBoxUrl->currentText());
    if (!IsHttpUrl(url)) {
        emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
        return;
    }
    std::string folder = saveFolder();
    if (folder.empty()) {
        const std::string chosen = dialogs.saveHtml(ctx_.window, std::string(), "dummy.html");
        if (chosen.empty()) return;
        folder = chosen.substr(0, chosen.find_last_of("/\\") + 1); // this run only
    } else if (!css_.CheckSaveFolderExists(url, folder, 105, 105)) {
        return;
    }
    if (dl.BtnEditLocalFilename->text().isEmpty()) {
        const std::string chosen = dialogs.saveHtml(ctx_.window, folder, "dummy.html");
        if (chosen.empty()) return;
        dl.BtnEditLocalFilename->setText(fromSjis(fileNameOf(chosen)));
    }
    const std::string name = toSjis(dl.BtnEditLocalFilename->text());
    readPipelineOptions();
    css_.engine().Opt.SaveFolderBox = folder;
    const int flag = dl.CheckBoxSaveLocalFile->isChecked() ? 1 : 0;
    dl.btnPageHTMLDownload->setEnabled(false);
    busy_ = true;
    css_.start(
        [url, name, folder, flag](DownloadEngine &e) {
            e.BeginRun();
            const int r = e.MainTopPageHTMLdownload(url, name, folder, flag);
            return r;
        },
        [this, name, url](int r) {
            auto &dl = c_.dl;
            AppState &st = state();
            DownloadEngine &e = css_.engine();
            busy_ = false;
            lastResult_ = r;
            // Whatever the result, the button comes back.
            dl.btnPageHTMLDownload->setEnabled(true);
            // A stopped run's line says so: the step it was in left only the page's address
            // there; the stop button comes back for the next run.
            if (r < 0 && e.Stop) {
                dl.LabelWebPage->setText(fromSjis(sj("〔 ") + url + sj(" 〕 -> 【 中止しました 】")));
                dl.btnDownloadStop->setEnabled(true);
            } else
                dl.LabelWebPage->setText(fromSjis(e.InfoLabel));
            // The line above told of an earlier run.
            dl.LabelDownloadedFile->clear();
            showPageCharset();
            if (r >= 0) {
                askAboutHeldFiles();
                dl.RichEditpageHTML->setTextWhenShown(e.PageHtmlShown());
                st.GGlobalFile = e.GlobalFile;
                if (dl.CheckBoxOpenIE->isChecked() && !st.GGlobalFile.empty()) OpenUrlInBrowser(st.GGlobalFile);
                dl.CheckBoxInhibitBaseDir->setChecked(false);
            }
            emit downloadFinished(r);
        });
}

void DownloadAllPage::ListBoxFrameSetClick()
{
    auto &dl = c_.dl;
    AppState &st = state();
    if (busy_ || css_.running()) return;
    const QString K = dl.ComboBoxUrl->currentText();
    std::string S = ListBoxSelected(dl.ListBoxFrameSet);
    if (!S.empty()) {
        S = ReplaceAll(unwrapUrl(S, 10, 15), "/./", "/");
        if (!IsHttpUrl(S)) {
            emit c_.page.messageAsked(QString::fromUtf8(kBadUrlMsg));
            return;
        }
        dl.BtnEditLocalFilename->clear();
        dl.ComboBoxURLDirect->setEditText(fromSjis(S));
        std::string folder = saveFolder();
        if (folder.empty()) {
            emit c_.page.messageAsked(QString::fromUtf8(kNoFolderMsg));
            return;
        }
        if (!FolderExists(folder)) {
            emit c_.page.messageAsked(QStringLiteral("ﾌｫﾙﾀﾞｰが存在しません"));
            return;
        }
        dl.ComboBoxUrl->setEditText(fromSjis(S));
        QGuiApplication::clipboard()->setText(fromSjis(S));
        folder = ReplaceAll(ReplaceAll(folder, "\\\\\\", "\\"), "\\\\", "\\");
        std::string N = fileNameOf(UrlToLocalFileName(S));
        if (!extOf(N).empty()) N = ChangeFileExtension(N, ".html");
        std::string LF;
        c_.page.setLocalFileName(S, LF);
        if (dl.CheckBoxIfameHTML->isChecked()) N = ChangeFileExtension(N, ".html");
        dl.BtnEditLocalFilename->setText(fromSjis(N));
        if (!dl.CheckBoxDontDownload->isChecked()) {
            st.GFrameSelected = true;
            DownloadAllHTMLFile();
        }
    }
    // The driver took the frame's URL; the box shows the main page's again.
    dl.ComboBoxUrl->setEditText(K);
    st.GGlobalFile = st.GMainPageFile;
}

void DownloadAllPage::btnSaveFolderClearClick()
{
    auto &dl = c_.dl;
    dl.BtnEditHTMLPageSaveFolder->clear();
    if (!css_.running()) dl.btnDownloadAll->setEnabled(true);
}

void DownloadAllPage::setMainBaseDir(const std::string &Url)
{
    if (const std::optional<QString> page = c_.page.setMainBaseDir(Url)) emit c_.page.pageTaken(*page);
}

void DownloadAllPage::BtnEditLocalFilenameClarClick() { c_.dl.BtnEditLocalFilename->clear(); }

void DownloadAllPage::BtnEditLocalFilenameKeyDown()
{
    const std::string n = toSjis(c_.dl.BtnEditLocalFilename->text());
    if (!n.empty()) c_.dl.BtnEditLocalFilename->setText(fromSjis(ChangeFileExtension(n, ".html")));
}

void DownloadAllPage::btnDownAllPasteClick()
{
    auto &dl = c_.dl;
    const QString t = QGuiApplication::clipboard()->text().trimmed();
    if (!IsHttpUrl(toSjis(t))) return;
    emit c_.page.fileResetAsked();
    dl.ComboBoxUrl->setEditText(t);
    dl.ComboBoxURLDirect->setEditText(t);
    emit c_.page.addressPasted(t);
    dl.ComboBoxBatchDownloadURL->setEditText(t);
    setMainBaseDir(toSjis(t));
    dl.BtnEditHTMLPageSaveFolder->clear();
    dl.LabelDownloadedFile->clear();
    // The pasted page is shown beside its source: the user asked for it.
    dl.ComboBoxDirectUrl->setEditText(t);
    if (BrowserDocPage *doc = c_.page.docPage()) doc->BtnBrowseSideNavigateClick();
}

void DownloadAllPage::BtnEditHTMLPageSaveFolderButtonClick()
{
    auto &dl = c_.dl;
    const std::string chosen = dialogs.openHtml(ctx_.window, saveFolder(), "dummy.html");
    if (chosen.empty()) return;
    const std::size_t s = chosen.find_last_of("/\\");
    if (s == std::string::npos) return;
    dl.BtnEditHTMLPageSaveFolder->setText(fromSjis(chosen.substr(0, s + 1)));
}

void DownloadAllPage::BtnEditLocalFilenameButtonClick()
{
    auto &dl = c_.dl;
    const std::string chosen = dialogs.saveHtml(ctx_.window, saveFolder(), "dummy.html");
    if (chosen.empty()) return;
    std::string name = fileNameOf(chosen);
    if (name.empty()) return;
    if (extOf(name).empty()) name += ".html";
    dl.BtnEditLocalFilename->setText(fromSjis(name));
}

void DownloadAllPage::btnListBoxDownloaded2ClipboardClick()
{
    TListBox *l = c_.dl.ListBoxBodyImageDownloaded;
    if (l->count() == 0) return;
    QStringList lines;
    for (int i = 0; i < l->count(); ++i) lines << l->item(i)->text();
    QGuiApplication::clipboard()->setText(lines.join(QStringLiteral("\r\n")));
}

void DownloadAllPage::btnDownAllCOPYClick()
{
    QGuiApplication::clipboard()->setText(c_.dl.ComboBoxUrl->currentText());
}
