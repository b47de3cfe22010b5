/*
 * Runs the WebGUI page's search rows and the source panes around them. buildRows fills rows_ with
 * each row's key box, button, target getter, preparation and hit list. connectButtons, which must
 * run after it, wires buttons, Enter and hit-list clicks to runRow, which hands the row to
 * search_, built over the shared GSearchWords list. When the source or body memo changes, its hits
 * are cleared and a 150 ms single-shot timer runs the search again if the key box holds text.
 * Other handlers save the source memo through dialogs, paste the clipboard into key boxes, search
 * the indentation lists and size the folding panels.
 */
#include "webgui/WebGuiSearchPage.h"

#include "htmledit/TProfDHTMLEdit2.h"
#include "webgui/WebGuiPageInternal.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/RichEditTools.h"
#include "state/AppState.h"
#include "base/FileUtils.h"
#include "base/StrUtils.h"
#include "webgui/WebGuiEditorIo.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>

namespace {

// Delay in milliseconds before btnMakeGUIOrgRTColorClick tries colouring again.
constexpr int kColourRetryMs = 1000;

QString clipboardText() { return QApplication::clipboard()->text(); }

// Converts each item to Shift_JIS, in list order, for ListBoxSearch and IndentResultAsHtml.
std::vector<std::string> listItems(const TListBox *l)
{
    std::vector<std::string> items;
    items.reserve(std::size_t(l->count()));
    for (int i = 0; i < l->count(); ++i) items.push_back(toSjis(l->item(i)->text()));
    return items;
}

}  // namespace

// Dialogs backed by Qt's standard ones. A cancelled save or open gives an empty string, which
// callers take as "stop". The save converts with toSjis, the open with pathToSjis.
WebGuiToolDialogs WebGuiToolDialogs::system()
{
    WebGuiToolDialogs d;
    d.save = [](QWidget *parent, const std::string &preset, const QString &filter) {
        // The save asks itself before it replaces a file, by the name it writes.
        const QString f =
            QFileDialog::getSaveFileName(parent, QString(), pathFromSjis(preset), filter, nullptr, QFileDialog::DontConfirmOverwrite);
        return f.isEmpty() ? std::string() : toSjis(f);
    };
    d.open = [](QWidget *parent, const QString &filter) {
        const QString f = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
        return f.isEmpty() ? std::string() : pathToSjis(f);
    };
    // True only for Yes; closing the box counts as No.
    d.askYesNo = [](QWidget *parent, const QString &text) {
        return QMessageBox::question(parent, QApplication::applicationName(), text,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    return d;
}

// search_ is bound to the shared GSearchWords list. buildRows must come before connectButtons,
// which reads the rows_ entries it fills.
WebGuiSearchPage::WebGuiSearchPage(WebGuiControls &c, WebGuiPage &page, AppState &st, QObject *parent)
    : QObject(parent), c_(c), page_(page), st_(st),
      search_(st_.list(SharedList::GSearchWords))
{
    buildRows();
    connectButtons();
    // The status bar keeps its own height; the panes take the rest.
    c_.StatusBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The raw-source pane starts wrapped; its flag says what the next click of "折り返し" makes.
    c_.RichEditPageControlGUIRightOrgEntireSrc->setWrapped(true);
    // The result tab is hidden from the start.
    for (QTabWidget *t : {c_.PageControlGUIRightTab02AllHTMLSrcRight})
        t->setTabVisible(t->indexOf(c_.PageControllGUIRightTab02AllHTMLSrcTab03Result), false);
    for (QSplitter *s : {c_.SplitterGUIRightAllHTMLSrcTop, c_.SplitterGUIRightAllHTMLSrc, c_.SplitterGUIIndentResult,
                         c_.SplitterGUIOrgHTMLSrcTop, c_.SplitterBodyLists})
        s->setOrientation(Qt::Vertical);
    // A floor of 8 lets these panels reach the 8 px that the fold buttons give them.
    for (TPanel *p : {c_.PanelPageControlGUIRightTab02AllHTMLSrcTop, c_.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop,
                      c_.PanelPageControlGUIRightTab03OrgHTMLSrcTop})
        p->setMinimumHeight(8);
    // The top pane keeps its size and the lower pane takes any extra height.
    for (QSplitter *s : {c_.SplitterGUIRightAllHTMLSrcTop, c_.SplitterGUIIndentResult, c_.SplitterGUIOrgHTMLSrcTop}) {
        s->setStretchFactor(0, 0);
        s->setStretchFactor(1, 1);
    }
    // Hit lists are short next to their panes.
    for (TListBox *l : {c_.ListBoxHTMLSrc, c_.ListBoxPageControlGUIRightTab01HTMLSrcRightTab01AllSerachList,
                           c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSBottom,
                           c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab08JAVATopBottom,
                           c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab04AfterSrc})
        l->setMaximumHeight(140);
}

void WebGuiSearchPage::setStatus(int panel, const QString &text) { c_.StatusBar->setPanelText(panel, text); }

void WebGuiSearchPage::tell(const QString &text)
{
    emit messageAsked(text);
}

// Gives the memo behind the current CSS sub-tab, or null on any other sub-tab. The CSS row's
// target then yields null.
TRichEdit *WebGuiSearchPage::cssPane() const
{
    QWidget *t = c_.PageControlWebGUITopTab05CSSRight->currentWidget();
    if (t == c_.PageControlWebGUITopTab05CSSRightTab01AllText) return c_.MemoGUICSS;
    if (t == c_.PageControlWebGUITopTab05CSSRightTab02Indiv) return c_.MemoGUICSSIndiv;
    if (t == c_.PageControlWebGUITopTab05CSSRightTab03Inner) return c_.MemoGUICSSInner;
    return nullptr;
}

TRichEdit *WebGuiSearchPage::javaPane() const
{
    QWidget *t = c_.PageControlGUIJAVA->currentWidget();
    if (t == c_.PageControlGUIJAVATab01JavaAll) return c_.MemoGUIJAVA;
    if (t == c_.PageControlGUIJAVATab02JavaIndiv) return c_.MemoGUIJJavaIndiv;
    if (t == c_.PageControlGUIJAVATab03JavaInner) return c_.MemoGUIJJavaIndivInner;
    return nullptr;
}

void WebGuiSearchPage::buildRows()
{
    // fixed makes a getter that always returns the same pane; plain makes an action that strips a
    // pane's colours quietly before a search.
    auto fixed = [](TRichEdit *p) { return [p] { return p; }; };
    auto plain = [](TRichEdit *p) { return [p] { PlainRichEditQuiet(p); }; };
    AppState &st = st_;
    // ClickPane is given the same getter as Target, so a hit click lands in the pane that was
    // searched.
    auto row = [&](Row r, QLineEdit *box, QAbstractButton *button, bool enter, std::function<TRichEdit *()> target,
                   std::function<void()> prepare, TListBox *list, QLabel *info) {
        PaneRow &p = rows_[r];
        p.Search.KeyBox = box;
        p.Search.Target = target;
        p.Search.Prepare = std::move(prepare);
        p.Search.List = list;
        p.Button = button;
        p.Enter = enter;
        p.Info = info;
        p.ClickPane = target;
    };
    row(RowHTMLSrc, c_.SearchKeyWord, c_.btnHTMLSearchBatchFind, true, fixed(c_.MemoHTMLSrc), plain(c_.MemoHTMLSrc),
        c_.ListBoxHTMLSrc, c_.LabelHTMLSrcLineColumn);
    // The body pane keeps its colours until the first word paints it black.
    row(RowBody, c_.EditBodySearch, c_.btnBodySearch, true, fixed(c_.MemoBody),
        [&st] { st.list(SharedList::GSearchWords).clear(); }, c_.ListBoxBodySrc, c_.LabelBodySearch);
    // The target follows the CSS sub-tab, while the preparation always uncolours MemoGUICSS. With
    // no Info label, no hit-list click is wired for this row.
    row(RowCSS, c_.EditGUICSS, c_.BtnGUIbatchSearch, true, [this] { return cssPane(); }, plain(c_.MemoGUICSS),
        c_.ListBoxWebGUILeftTab05CSSTab03Search, nullptr);
    // The target follows the JAVA sub-tab, while the preparation always uncolours
    // MemoGUIJJavaIndiv.
    row(RowJAVA, c_.EditGUIJAVA, c_.BtnGUIbatchJavaSearch, true, [this] { return javaPane(); },
        plain(c_.MemoGUIJJavaIndiv), c_.ListBoxJAVASearch, c_.LabelGUIJAVALineColumn);
    row(RowAllSrc, c_.EditSearcGUISrcKeyWord, c_.btnEditSearcGUISrcKeyWord, true,
        fixed(c_.RichEditPageControlGUIRightEntireSrc), plain(c_.RichEditPageControlGUIRightEntireSrc),
        c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab02SearchList, c_.LabelEditSearcGUISrcKeyWord);
    // After the search, the search-list tab is brought forward.
    rows_[RowAllSrc].Search.After = [this] {
        c_.PageControlGUIRightTab02AllHTMLSrcRight->setCurrentWidget(c_.PageControllGUIRightTab02AllHTMLSrcTab02SearchList);
    };
    // The pane searched is the one uncoloured; the raw source keeps its colours.
    row(RowOrgSrc, c_.EditSearcGUIOrgSrcKeyWord, c_.btnEditSearcGUIIOrgSrcKeyWord, true,
        fixed(c_.RichEditPageControlGUIRightAltEntireSrc), plain(c_.RichEditPageControlGUIRightAltEntireSrc),
        c_.ListBoxPageControllGUIOrgRightTab02AllHTMLSrcTab02SearchList, c_.LabelEditSearcGUISrcKeyWord);
    // Before the search, the Alt sub-tab is brought forward.
    rows_[RowOrgSrc].Search.Before = [this] {
        c_.PageControlGUIRightTab03OrgHTMLSrcRight->setCurrentWidget(c_.PageControlGUIRightTab03OrgHTMLSrcRightTab02Alt);
    };
    row(RowAfter, c_.EditPageControllGUIRightTab02AllHTMLSrcTab04Afterrc, c_.btnEditSearcGUIAfterKeyWord, true,
        fixed(c_.RichEditPageControlGUIRightEntireSrcAfter), plain(c_.RichEditPageControlGUIRightEntireSrcAfter),
        c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab04AfterSrc, nullptr);
    // From here on Enter is false: these rows search only from their button.
    row(RowCSSText, c_.EditWebGUIBatchSearch, c_.btnWebGUIBatchSearchExecute, false,
        fixed(c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All),
        plain(c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All),
        c_.ListBoxPageControlGUIRightTab01HTMLSrcRightTab01AllSerachList,
        c_.LabelRichEditPageControlGUIRightTab01HTMLSrcRightTab01All);
    row(RowCSSAll, c_.EditPageControllGUIRightTab02AllHTMLSrcTab07CSS,
        c_.btnPageControllGUIRightTab02AllHTMLSrcTab07CSSSearch, false,
        fixed(c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS),
        plain(c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS),
        c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab07CSSBottom, c_.LabelPanelPageControllGUIRightTab02AllHTMLSrcTab07CSS);
    row(RowJAVAAll, c_.EditPanelPageControllGUIRightTab02AllHTMLSrcTab08JAVA,
        c_.btnPageControllGUIRightTab02AllHTMLSrcTab08JAVASearch, false,
        fixed(c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA),
        plain(c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA),
        c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab08JAVATopBottom,
        c_.LabelPanelPageControllGUIRightTab02AllHTMLSrcTab08JAVA);
}

// Row indexes rows_ unchecked, so it must be below RowCount.
void WebGuiSearchPage::runRow(int Row) { search_.run(rows_[std::size_t(Row)].Search); }

// Rows without an Info label, or whose target gives no pane, ignore clicks. Otherwise
// BatchListBoxClick moves the pane to the hit and reports through the status bar.
void WebGuiSearchPage::ListBoxClick(int Row)
{
    const PaneRow &r = rows_[std::size_t(Row)];
    if (!r.Info) return;
    TRichEdit *pane = r.ClickPane ? r.ClickPane() : nullptr;
    if (!pane) return;
    BatchListBoxClick(pane, r.Search.List, r.Info, c_.StatusBar);
}

void WebGuiSearchPage::connectButtons()
{
    for (int i = 0; i < RowCount; ++i) {
        const PaneRow &r = rows_[std::size_t(i)];
        connect(r.Button, &QAbstractButton::clicked, this, [this, i] { runRow(i); });
        if (r.Enter) connect(r.Search.KeyBox, &QLineEdit::returnPressed, this, [this, i] { runRow(i); });
        if (r.Info) connect(r.Search.List, &TListBox::itemClicked, this, [this, i] { ListBoxClick(i); });
        // currentRowChanged also fires when the program changes the row. The focus test keeps it
        // to the user stepping through the list.
        if (r.Info) connect(r.Search.List, &TListBox::currentRowChanged, this, [this, i](int) {
                // The arrow keys step from hit to hit, as clicks do.
                if (rows_[std::size_t(i)].Search.List->hasFocus()) ListBoxClick(i);
            });
    }
    // A pane whose text changed has stale hits; the search runs again on the new text.
    const auto watch = [this](TRichEdit *pane, int row, int panel, TListBox *list) {
        // One single-shot timer per watched row. Each start() restarts it, so a burst of changes
        // gives one run 150 ms after the last. Only the two rows watched below get a timer, and
        // paneTextChanged is reached only for them.
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(150);
        rerun_[std::size_t(row)] = timer;
        connect(timer, &QTimer::timeout, this, [this, row] {
            const PaneRow &r = rows_[std::size_t(row)];
            // A blank key after trimming means no rerun.
            if (!Trim(toSjis(r.Search.KeyBox->text())).empty()) runRow(row);
        });
        pane->setOnChange([this, row, panel, list] { paneTextChanged(row, panel, list); });
    };
    // Source-memo changes report on status panel 2, body changes on panel 0.
    watch(c_.MemoHTMLSrc, RowHTMLSrc, 2, c_.ListBoxHTMLSrc);
    watch(c_.MemoBody, RowBody, 0, c_.ListBoxBodySrc);
    // A change in the whole-source pane only drops its hits; no rerun follows.
    c_.RichEditPageControlGUIRightEntireSrc->setOnChange([this] { RichEditPageControlGUIRightEntireSrcResizeRequest(); });

    connect(c_.btnSaveHTMLSr, &QPushButton::clicked, this, [this] { btnSaveHTMLSrClick(); });
    connect(c_.btnSaveHTMLSrWithName, &QPushButton::clicked, this, [this] { btnSaveHTMLSrWithNameClick(); });
    connect(c_.sbHTMLSrcbatchpaste, &QPushButton::clicked, this, [this] { sbHTMLSrcbatchpasteClick(); });
    connect(c_.btnBodyPaste, &QPushButton::clicked, this, [this] { btnBodyPasteClick(); });
    connect(c_.btnMakeBodyColor, &QPushButton::clicked, this, [this] { btnMakeBodyColorClick(); });
    connect(c_.btnHTMLBody2Black, &QPushButton::clicked, this, [this] { btnHTMLBody2BlackClick(); });
    connect(c_.ListBoxAnchor, &TListBox::itemClicked, this, [this] { ListBoxAnchorClick(); });
    connect(c_.btnGUIEditJAVAPaste, &QPushButton::clicked, this, [this] { btnGUIEditJAVAPasteClick(); });
    connect(c_.btnGUIEditJAVAPClear, &QPushButton::clicked, this, [this] { btnGUIEditJAVAPClearClick(); });
    // The filters feed eventFilter: resizes of the CSS panel, and resizes and shows of the
    // indentation splitter.
    c_.PanelPageControlWebGUITopTab05CSSLEft->installEventFilter(this);
    c_.SplitterGUIIndentResult->installEventFilter(this);

    connect(c_.btnAllHTMLSrcTab07IndentSearch, &QPushButton::clicked, this, [this] { btnAllHTMLSrcTab07IndentSearchClick(); });
    connect(c_.EditIndentListSearch, &QLineEdit::returnPressed, this, [this] { btnAllHTMLSrcTab07IndentSearchClick(); });
    connect(c_.btnAllHTMLSrcTab07IndentSearchNext, &QPushButton::clicked, this,
            [this] { btnAllHTMLSrcTab07IndentSearchNextClick(); });
    connect(c_.btnAllHTMLSrcTab07IndentResultSearchClick, &QPushButton::clicked, this,
            [this] { btnAllHTMLSrcTab07IndentResultSearchClickClick(); });
    connect(c_.btnAllHTMLSrcTab07IndentResultSearchNextClick, &QPushButton::clicked, this,
            [this] { btnAllHTMLSrcTab07IndentResultSearchNextClickClick(); });
    connect(c_.btnAllHTMLSrcTab07IndentSearchHTMLCOPY, &QPushButton::clicked, this,
            [this] { btnAllHTMLSrcTab07IndentSearchHTMLCOPYClick(); });
    connect(c_.ListBoxGUITDResultLine, &TListBox::itemClicked, this, [this] { ListBoxGUITDResultLineClick(); });
    connect(c_.ListBoxGUISaveFinal, &TListBox::itemClicked, this, [this] { ListBoxGUISaveFinalClick(); });
    connect(c_.btnMakeGUIOrgRTColor, &QPushButton::clicked, this, [this] { btnMakeGUIOrgRTColorClick(); });
    connect(c_.btnMakeGUIOrgRTBlack, &QPushButton::clicked, this, [this] { btnMakeGUIOrgRTBlackClick(); });
    connect(c_.btnMakeGUIROrgRTReload, &QPushButton::clicked, this, [this] { btnMakeGUIROrgRTReloadClick(); });
    connect(c_.btnPanelPageControlGUIOrgRightTab02AllHTMLSrcTopWordWrap, &QPushButton::clicked, this,
            [this] { btnPanelPageControlGUIOrgRightTab02AllHTMLSrcTopWordWrapClick(); });
    connect(c_.PageControlGUIRightTab02AllHTMLSrcRight, &QTabWidget::currentChanged, this,
            [this] { PageControlGUIRightTab02AllHTMLSrcRightChange(); });
    connect(c_.sbbtnEditSearcGUISrcKeyWordSquueze, &QToolButton::clicked, this,
            [this] { sbbtnEditSearcGUISrcKeyWordSquuezeClick(); });
    connect(c_.sbbtnEditSelectedyWordSquueze, &QToolButton::clicked, this, [this] { sbbtnEditSelectedyWordSquuezeClick(); });
    connect(c_.sbbtnEditSearcGUIIndentSquueze, &QToolButton::clicked, this, [this] { sbbtnEditSearcGUIIndentSquuezeClick(); });
    connect(c_.Splitter43, &QSplitter::splitterMoved, this, [this] { Splitter43CanResize(); });

    // Sets the line edit from the clipboard, then runs the follow-up when one is given.
    auto paste = [this](QAbstractButton *b, QLineEdit *e, std::function<void()> then) {
        connect(b, &QAbstractButton::clicked, this, [e, then] {
            e->setText(clipboardText());
            if (then) then();
        });
    };
    paste(c_.btnEditSearcGUISrcKeyWordPaste, c_.EditSearcGUISrcKeyWord, {});
    // Pasting into the raw-source key searches at once only when the pasted text is not blank; the
    // CSS and JAVA pastes search in any case.
    paste(c_.btnEditSearcGUIOrgSrcKeyWordPaste, c_.EditSearcGUIOrgSrcKeyWord, [this] {
        if (!Trim(toSjis(c_.EditSearcGUIOrgSrcKeyWord->text())).empty()) btnEditSearcGUIIOrgSrcKeyWordClick();
    });
    paste(c_.btnEditSearcGUIAfterKeyWordPaste, c_.EditPageControllGUIRightTab02AllHTMLSrcTab04Afterrc, {});
    paste(c_.btnWebGUIBatchSearchPaste, c_.EditWebGUIBatchSearch, {});
    paste(c_.btnPageControllGUIRightTab02AllHTMLSrcTab07CSSPaste, c_.EditPageControllGUIRightTab02AllHTMLSrcTab07CSS,
          [this] { btnPageControllGUIRightTab02AllHTMLSrcTab07CSSSearchClick(); });
    paste(c_.btnPageControllGUIRightTab02AllHTMLSrcTab08JAVAPasete, c_.EditPanelPageControllGUIRightTab02AllHTMLSrcTab08JAVA,
          [this] { btnPageControllGUIRightTab02AllHTMLSrcTab08JAVASearchClick(); });
    paste(c_.btnAllHTMLSrcTab07IndentSearchPaste, c_.EditIndentListSearch, {});
    connect(c_.btnAllHTMLSrcTab07IndentSearchClear, &QPushButton::clicked, this, [this] { c_.EditIndentListSearch->clear(); });
    connect(c_.btnListBoxGUISaveFinal, &QPushButton::clicked, this, [this] { c_.ListBoxGUISaveFinal->clear(); });
    connect(c_.btnPageControllGUIRightTab02AllHTMLSrcTab07CSSClear, &QPushButton::clicked, this,
            [this] { c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS->clear(); });
    connect(c_.btnPageControllGUIRightTab02AllHTMLSrcTab08JAVAClear, &QPushButton::clicked, this,
            [this] { c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA->clear(); });
}

bool WebGuiSearchPage::eventFilter(QObject *o, QEvent *e)
{
    if (o == c_.SplitterGUIIndentResult && (e->type() == QEvent::Resize || e->type() == QEvent::Show)) {
        // The toolbar folds only by "▲": in a short tab the page scrolls instead of squeezing
        // its button rows to slivers, so the splitter asks for the rows whole at its width.
        auto *split = c_.SplitterGUIIndentResult;
        QWidget *bar = c_.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop;
        const QLayout *l = bar->layout();
        const int width = split->width();
        // The toolbar rows' height: the layout's height for this width when it supports that, else
        // its minimum, and the bar's size hint when it has no layout.
        const int rows = !l ? bar->sizeHint().height()
                         : l->hasHeightForWidth() ? l->totalHeightForWidth(width)
                                                  : l->totalMinimumSize().height();
        // For example, rows of 60, a handle of 5 and a list minimum of 40 give a minimum height of
        // 105.
        const int need = rows + split->handleWidth() + c_.ListBoxGUISaveFinal->minimumSizeHint().height();
        // Set only when it differs from the current minimum.
        if (split->minimumHeight() != need) split->setMinimumHeight(need);
        // Unfolded, the toolbar takes its rows' height at the new width (its buttons flow into
        // more lines on a narrow tab); the list takes the rest.
        const QList<int> sizes = split->sizes();
        // A hidden splitter forgets the sizes it is given: they wait for its show.
        if (split->isVisible() && sizes.size() == 2 && sizes[0] > bar->minimumHeight() && sizes[0] != rows &&
            sizes[0] + sizes[1] > rows)
            split->setSizes({rows, sizes[0] + sizes[1] - rows});
    }
    if (o == c_.PanelPageControlWebGUITopTab05CSSLEft && e->type() == QEvent::Resize) {
        const auto *r = static_cast<QResizeEvent *>(e);
        // The first layout has no valid old size and an unchanged size is no resize, so neither
        // clears the hit lists.
        if (r->oldSize().isValid() && r->oldSize() != r->size()) PanelPageControlWebGUITopTab05CSSLEftResize();
    }
    // Events are never swallowed; each one continues to its target.
    return QObject::eventFilter(o, e);
}

namespace {

// The first selected item's text, "" when none is selected.
QString firstSelected(const TListBox *l)
{
    // Returns the item of the lowest index that is selected.
    for (int i = 0; i < l->count(); ++i)
        if (l->item(i)->isSelected()) return l->item(i)->text();
    return QString();
}

// A QTextDocument counts its final paragraph separator, so an empty pane counts 1 and more than 1
// means real text.
bool hasText(const TRichEdit *r) { return r->document()->characterCount() > 1; }

}  // namespace

// --- " HTMLｿｰｽ " and " Body " ------------------------------------------------------------------

void WebGuiSearchPage::paneTextChanged(int Row, int Panel, TListBox *List)
{
    // Changes made while search_ is running leave the hits alone.
    if (search_.running()) return;
    List->clear();
    TRichEdit *pane = rows_[std::size_t(Row)].Search.Target();
    // For a pane 640 px wide the panel shows " [ 640 ]".
    setStatus(Panel, QStringLiteral(" [ %1 ]").arg(pane->width()));
    // Runs once the text has settled (a load colours the pane right after setting it).
    if (!Trim(toSjis(rows_[std::size_t(Row)].Search.KeyBox->text())).empty()) rerun_[std::size_t(Row)]->start();
}

// Both resize requests share paneTextChanged with their row, status panel and list.
void WebGuiSearchPage::MemoHTMLSrcResizeRequest() { paneTextChanged(RowHTMLSrc, 2, c_.ListBoxHTMLSrc); }
void WebGuiSearchPage::MemoBodyResizeRequest() { paneTextChanged(RowBody, 0, c_.ListBoxBodySrc); }

void WebGuiSearchPage::btnSaveHTMLSrClick()
{
    // An empty local-file box turns this into a save-as.
    const std::string file = pathToSjis(c_.BtnEditDownloadLocalFile->text().trimmed());
    if (file.empty()) {
        btnSaveHTMLSrWithNameClick();
        return;
    }
    // The refusal is checked against GGUIFile, not against the box's path.
    if (refused(st_.GGUIFile)) return;
    const std::string charset = importsCharset();
    // The memo text is rewritten with the editor's imports charset before writing; an empty result
    // stops the save.
    const std::string text = KeepImportsCharset(c_.MemoHTMLSrc->text(), charset);
    if (text.empty()) {
        // Nothing to write: the page's file stays as it is.
        tell(QStringLiteral("保存するHTMLｿｰｽがありません（ﾌｧｲﾙはそのままです）\r\n【 %1 】").arg(pathFromSjis(file)));
        return;
    }
    // Each question must get Yes; the first No stops before anything is written.
    for (const QString &question : OverwriteQuestions(st_.GActiveEditor, file, true))
        if (!dialogs.askYesNo(c_.MemoHTMLSrc, question)) return;
    const BackupSaveResult r = SavePageOverFile(file, text);
    if (r.Save.ok()) {
        // The page's own file is Shift_JIS now: its editor names it so on every road from here on.
        if (TProfDHTMLEdit2 *e = st_.GActiveEditor; e && webgui_page::sameFile(file, st_.GGUIFile)) {
            e->MarkReadWhole();
            e->SetCharset(QStringLiteral("Shift_JIS"));
            setStatus(0, QStringLiteral("[ Shift_JIS ]"));
        }
        setStatus(2, QStringLiteral(" Replace!! 【 %1 】").arg(pathFromSjis(file)));
        // The note is shown only when ImportsReadOtherwiseNote returns text.
        if (const std::string note = ImportsReadOtherwiseNote(text, charset); !note.empty()) tell(fromSjis(note));
    } else {
        setStatus(2, QString());
        tell(QStringLiteral("保存できませんでした【 %1 】\r\n%2").arg(pathFromSjis(file), fromSjis(SaveStatusText(r))));
    }
}

// The page's own scripts and sheets read in this when they name none (see KeepImportsCharset).
std::string WebGuiSearchPage::importsCharset() const
{
    // No active editor gives an empty charset.
    const TProfDHTMLEdit2 *e = st_.GActiveEditor;
    return e ? e->GetImportsCharset().toStdString() : std::string();
}

// The source pane holds a page only when the editor loaded it whole.
bool WebGuiSearchPage::refused(const std::string &File)
{
    // An empty reason from SaveRefusal means the save may go on; otherwise status 2 is cleared and
    // the reason is shown.
    const QString why = SaveRefusal(st_.GActiveEditor, File);
    if (why.isEmpty()) return false;
    setStatus(2, QString());
    tell(why);
    return true;
}

void WebGuiSearchPage::btnSaveHTMLSrWithNameClick()
{
    if (refused(st_.GGUIFile)) return;
    // The save dialog starts at "index.html" with an HTML filter.
    const QString filter = QStringLiteral("HTMLﾌｧｲﾙ（ *.html/*.htm ） (*.html *.htm);;すべてのﾌｧｲﾙ（ *.* ） (*)");
    const std::string chosen = dialogs.save(c_.MemoHTMLSrc, "index.html", filter);
    if (chosen.empty()) return;
    std::string name = chosen;
    const std::string part = filePart(name);
    const std::size_t dot = part.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : LowerCase(part.substr(dot));
    // The extension is compared in lower case: "INDEX.HTM" is kept, while "page.txt" or a name
    // with no dot gets the html extension.
    if (ext != ".html" && ext != ".htm") name = ChangeFileExtension(name, "html");
    // The replace question is put first only when ReadOnlyQuestion has nothing to ask about the
    // name.
    QStringList questions = OverwriteQuestions(st_.GActiveEditor, name, false);
    if (ReadOnlyQuestion(name).isEmpty())
        if (const QString replace = ReplaceQuestion(name); !replace.isEmpty()) questions.prepend(replace);
    for (const QString &question : questions)
        if (!dialogs.askYesNo(c_.MemoHTMLSrc, question)) return;
    const std::string charset = importsCharset();
    const std::string text = KeepImportsCharset(c_.MemoHTMLSrc->text(), charset);
    // The status and the written-page note use r.Path, the path SaveChosenFile reports.
    const SaveResult r = SaveChosenFile(name, text);
    if (r.ok()) {
        NotePageWritten(r.Path);
        if (TProfDHTMLEdit2 *e = st_.GActiveEditor; e && webgui_page::sameFile(name, st_.GGUIFile)) e->MarkReadWhole();
        setStatus(2, QStringLiteral(" New!! 【 %1 】").arg(pathFromSjis(r.Path)));
        if (const std::string note = ImportsReadOtherwiseNote(text, charset); !note.empty()) tell(fromSjis(note));
    } else {
        // The SaveResult is wrapped in a BackupSaveResult so SaveStatusText can describe it.
        BackupSaveResult b;
        b.Save = r;
        setStatus(2, QString());
        tell(QStringLiteral("保存できませんでした【 %1 】\r\n%2").arg(pathFromSjis(name), fromSjis(SaveStatusText(b))));
    }
}

void WebGuiSearchPage::sbHTMLSrcbatchpasteClick() { c_.SearchKeyWord->setText(clipboardText()); }
void WebGuiSearchPage::btnBodyPasteClick() { c_.EditBodySearch->setText(clipboardText()); }

void WebGuiSearchPage::btnMakeBodyColorClick()
{
    // An empty body pane is neither coloured nor plained.
    if (hasText(c_.MemoBody)) ColorHTMLRichEdit(c_.MemoBody);
}

void WebGuiSearchPage::btnHTMLBody2BlackClick()
{
    if (hasText(c_.MemoBody)) PlainRichEditQuiet(c_.MemoBody);
}

void WebGuiSearchPage::ListBoxAnchorClick()
{
    const QString item = firstSelected(c_.ListBoxAnchor);
    // An empty or missing selection leaves the key box as it is.
    if (!item.isEmpty()) c_.EditBodySearch->setText(item);
}

// --- " JAVA " ----------------------------------------------------------------------------------

void WebGuiSearchPage::btnGUIEditJAVAPasteClick() { c_.EditGUIJAVA->setText(clipboardText()); }
void WebGuiSearchPage::btnGUIEditJAVAPClearClick() { c_.EditGUIJAVA->clear(); }

// Resizing the CSS panel drops both the CSS and the JAVA hit lists.
void WebGuiSearchPage::PanelPageControlWebGUITopTab05CSSLEftResize()
{
    c_.ListBoxWebGUILeftTab05CSSTab03Search->clear();
    c_.ListBoxJAVASearch->clear();
}

// --- indentation result -------------------------------------------------------------------------

void WebGuiSearchPage::indentSearch(TListBox *List, int &Position, bool Next, bool ResetOnMiss)
{
    // With Next set, a position outside the list restarts from -1. With 5 items, Position 5
    // becomes -1.
    if (Next && (Position < 0 || Position > List->count() - 1)) Position = -1;
    const int r = ListBoxSearch(listItems(List), toSjis(c_.EditIndentListSearch->text()), Position);
    // A hit is selected, scrolled to and its index shown, and becomes the saved position. A miss
    // shows the not-found label and resets the position only when ResetOnMiss is set.
    if (r >= 0) {
        List->setCurrentRow(r);
        List->scrollToItem(List->item(r));
        c_.LabelTDResultLine->setText(QString::number(r));
        Position = r;
    } else {
        c_.LabelTDResultLine->setText(QStringLiteral("見つかりません"));
        if (ResetOnMiss) Position = -1;
    }
}

void WebGuiSearchPage::btnAllHTMLSrcTab07IndentSearchClick()
{
    // The saved index in AppState is shared with the Next button below.
    indentSearch(c_.ListBoxGUISaveFinal, st_.GIndentSearchIndex, false, false);
}

void WebGuiSearchPage::btnAllHTMLSrcTab07IndentSearchNextClick()
{
    // Here a miss sends the saved index back to -1.
    indentSearch(c_.ListBoxGUISaveFinal, st_.GIndentSearchIndex, true, true);
}

void WebGuiSearchPage::btnAllHTMLSrcTab07IndentResultSearchClickClick()
{
    indentSearch(c_.ListBoxGUITDSrcLine, GIndentTraceSearchIndex, false, false);
}

void WebGuiSearchPage::btnAllHTMLSrcTab07IndentResultSearchNextClickClick()
{
    // Here a miss keeps the trace index where it was.
    indentSearch(c_.ListBoxGUITDSrcLine, GIndentTraceSearchIndex, true, false);
}

void WebGuiSearchPage::btnAllHTMLSrcTab07IndentSearchHTMLCOPYClick()
{
    // An empty result list copies nothing.
    if (c_.ListBoxGUITDResultLine->count() == 0) return;
    std::string head;
    TProfDHTMLEdit2 *e = st_.GActiveEditor;
    // The head comes from a ready editor holding an http page or a named file; otherwise it is cut
    // from GPageSource.
    if (e && (e->IsHttpDocument() || !e->GetDocumentFileName().isEmpty()) && e->DocumentReady())
        head = toSjis(e->GetHeadSource());
    else
        head = HeadOfPage(st_.GPageSource);
    const std::string text =
        IndentResultAsHtml(listItems(c_.ListBoxGUISaveFinal), head, page_.GIndentBodyTag, listItems(c_.ListBoxGUISaveList));
    // Built in Shift_JIS and converted back before it goes to the clipboard.
    QApplication::clipboard()->setText(fromSjis(text));
}

void WebGuiSearchPage::ListBoxGUITDResultLineClick()
{
    const QString s = firstSelected(c_.ListBoxGUITDResultLine);
    // The text after the first tab becomes the key: "12\t<td>" gives "<td>". A line without a tab
    // empties the key.
    const int tab = s.indexOf(QLatin1Char('\t'));
    c_.EditIndentListSearch->setText(tab < 0 ? QString() : s.mid(tab + 1));
}

void WebGuiSearchPage::ListBoxGUISaveFinalClick()
{
    // The clicked line is what the user wants to find again.
    c_.EditIndentListSearch->setText(firstSelected(c_.ListBoxGUISaveFinal));
}

// --- the selected object's source ---------------------------------------------------------------

void WebGuiSearchPage::btnMakeGUIOrgRTColorClick()
{
    TRichEdit *pane = c_.RichEditPageControlGUIRightAltEntireSrc;
    if (!hasText(pane)) return;
    ColorHTMLRichEdit(pane);
    if (pane->text().find("{\\") == std::string::npos) return;
    // The pane showed colouring codes as text: a second later it starts again from the editor's
    // body, while the window goes on.
    if (!colourRetry_) {
        // One timer is made and reused, and each click restarts it. When it fires and no ready
        // editor exists, nothing happens and no further try is made.
        colourRetry_ = new QTimer(this);
        colourRetry_->setSingleShot(true);
        colourRetry_->setInterval(kColourRetryMs);
        connect(colourRetry_, &QTimer::timeout, this, [this] {
            TProfDHTMLEdit2 *e = st_.GActiveEditor;
            if (!e || !e->DocumentReady()) return;
            TRichEdit *p = c_.RichEditPageControlGUIRightAltEntireSrc;
            p->setText(toSjis(e->GetBodySource()));
            ColorHTMLRichEdit(p);
        });
    }
    colourRetry_->start();
}

void WebGuiSearchPage::btnMakeGUIOrgRTBlackClick()
{
    if (hasText(c_.RichEditPageControlGUIRightAltEntireSrc)) PlainRichEditQuiet(c_.RichEditPageControlGUIRightAltEntireSrc);
}

// Only the flag is cleared; no pane is touched here.
void WebGuiSearchPage::btnMakeGUIROrgRTReloadClick() { page_.GAltBodySourceShown = false; }

void WebGuiSearchPage::btnPanelPageControlGUIOrgRightTab02AllHTMLSrcTopWordWrapClick()
{
    bool &wrap = st_.GGUIOrgSrcWordWrap;
    wrap = !wrap;
    TRichEdit *pane = c_.RichEditPageControlGUIRightOrgEntireSrc;
    pane->setWrapped(wrap);
    // The vertical scroll bar is set to appear as needed after each toggle.
    pane->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void WebGuiSearchPage::PageControlGUIRightTab02AllHTMLSrcRightChange()
{
    QWidget *t = c_.PageControlGUIRightTab02AllHTMLSrcRight->currentWidget();
    // On a switch the CSS or JAVA tab takes a copy of its memo's text; other tabs are left alone.
    if (t == c_.PageControllGUIRightTab02AllHTMLSrcTab07CSS)
        c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab07CSS->setText(c_.MemoGUICSS->text());
    else if (t == c_.PageControllGUIRightTab02AllHTMLSrcTab08JAVA)
        c_.RichEditPageControllGUIRightTab02AllHTMLSrcTab08JAVA->setText(c_.MemoGUIJAVA->text());
}

// --- folding panels -----------------------------------------------------------------------------

void WebGuiSearchPage::setFoldHeights(TPanel *A, int HeightA, TPanel *B, int HeightB)
{
    // Each panel's splitter share becomes h and its neighbour takes the rest. With sizes {300,
    // 500}, the panel at 0 and h 8, this gives {8, 792}. A panel whose parent is not a splitter is
    // skipped.
    for (auto [panel, h] : {std::pair{A, HeightA}, std::pair{B, HeightB}}) {
        auto *split = qobject_cast<QSplitter *>(panel->parentWidget());
        if (!split) continue;
        QList<int> sizes = split->sizes();
        const int i = split->indexOf(panel);
        if (i < 0 || sizes.size() < 2) continue;
        int total = 0;
        for (int s : sizes) total += s;
        // A splitter that reports no sizes, as when hidden, uses its own height as the total.
        if (total <= 0) total = split->height();
        sizes[i] = h;
        sizes[1 - i] = std::max(0, total - h);
        split->setSizes(sizes);
    }
}

void WebGuiSearchPage::sbbtnEditSearcGUISrcKeyWordSquuezeClick()
{
    // Each fold button pairs two panels, the first set to 8 and the second to 10.
    setFoldHeights(c_.PanelPageControlGUIRightTab02AllHTMLSrcTop, 8,
                   c_.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop, 10);
}

void WebGuiSearchPage::sbbtnEditSelectedyWordSquuezeClick()
{
    setFoldHeights(c_.PanelPageControlGUIRightTab02AllHTMLSrcTop, 8, c_.PanelPageControlGUIRightTab03OrgHTMLSrcTop, 10);
}

void WebGuiSearchPage::sbbtnEditSearcGUIIndentSquuezeClick()
{
    setFoldHeights(c_.PanelPanelPanelPageControllGUIRightTab02AllHTMLSrcTab07TempTop, 8,
                   c_.PanelPageControlGUIRightTab03OrgHTMLSrcTop, 10);
}

void WebGuiSearchPage::RichEditPageControlGUIRightEntireSrcResizeRequest()
{
    // The hits are kept while a search is running.
    if (!search_.running()) c_.ListBoxPageControllGUIRightTab02AllHTMLSrcTab02SearchList->clear();
}

// Moving this splitter drops the raw-source hit list.
void WebGuiSearchPage::Splitter43CanResize() { c_.ListBoxPageControllGUIOrgRightTab02AllHTMLSrcTab02SearchList->clear(); }
