// What the window and the other pages ask of the WebGUI page: an address, a file or a page
// handed over, its choices read, its resets and its rows of the settings file.
#include "webgui/WebGuiPage.h"
#include "platform/BoxItems.h"
#include "platform/ComboDropDown.h"
#include "platform/FormBuilder.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "webgui/WebGuiEditorTabs.h"
#include "webgui/WebGuiSettingRows.h"
#include "webgui/WebGuiToolPages.h"
#include <QTextDocument>

// Builds the editor tabs from the left page control, the hidden sheet, the current-editor tab and
// the three editor slots, with this page passed as the last argument. It then points the tabs'
// click and change handlers at EditorClick and EditorChange. The new object is kept in editorTabs_
// and returned by reference.
WebGuiEditorTabs &WebGuiPage::makeEditorTabs(QWidget *HiddenSheet, TProfDHTMLEdit2 **Active, TProfDHTMLEdit2 **Temp,
                                             TProfDHTMLEdit2 **Current)
{
    editorTabs_ = new WebGuiEditorTabs(
        {c_.PageControlGUILeft, HiddenSheet, c_.PageControlGUIRightTab03OrgHTMLSrcRightTab06CurrentEditor, Active, Temp, Current},
        this);
    // A click or a change in an editor fills the page's panes and status bar.
    editorTabs_->EditorClickHandler = [this](QObject *s) { EditorClick(s); };
    editorTabs_->EditorChangeHandler = [this](QObject *s) { EditorChange(s); };
    return *editorTabs_;
}

// Gives the tool pages the page's controls, the page itself and the shared application state,
// keeps the result in tools_ and returns it by reference.
WebGuiToolPages &WebGuiPage::makeTools()
{
    tools_ = new WebGuiToolPages(c_, *this, st(), this);
    return *tools_;
}

void WebGuiPage::takeUrl(const QString &Url) { c_.ComboBoxGUIEditorURL->setEditText(Url); }

// Unlike takeUrl, this leaves the typed text alone and only hands the address to AddItemOnce for
// the dropdown's items.
void WebGuiPage::offerUrl(const QString &Url) { AddItemOnce(c_.ComboBoxGUIEditorURL, Url); }

// Empties the dropdown's items first, then the text in its edit field, so neither a listed nor a
// typed address is left.
void WebGuiPage::clearUrls()
{
    c_.ComboBoxGUIEditorURL->clear();
    c_.ComboBoxGUIEditorURL->setEditText(QString());
}

void WebGuiPage::keepUrlListFitted() { KeepDroppedWidthFitted(c_.ComboBoxGUIEditorURL); }

// Puts the main browsing tab in front on the top control and the whole-source tab in front on the
// right control.
void WebGuiPage::showFront()
{
    showBrowsingTab();
    showWholeSourceTab();
}

void WebGuiPage::showBrowsingTab() { c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab01Main); }

void WebGuiPage::showWholeSourceTab() { c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc); }

int WebGuiPage::editAreaSetting() const { return c_.SpinEditGUIAreaHeight->value(); }

void WebGuiPage::setEditAreaHeight(int Height) { c_.PanelPageControlMainBodyDHTMLTop->setFixedHeight(Height); }

// Writes the height into status panel 0; a height of 145 reads " H: [ 145 ]".
void WebGuiPage::reportEditAreaHeight(int Height)
{
    c_.StatusBar->setPanelText(0, QStringLiteral(" H: [ ") + QString::number(Height) + QStringLiteral(" ]"));
}

int WebGuiPage::nodePosition() const { return c_.RadioGroupHTMLNodePosition->itemIndex(); }

int WebGuiPage::emptyElement() const { return c_.RadioGroupEmptyElement->itemIndex(); }

void WebGuiPage::describeNodePosition(const QString &Title, const QStringList &Choices)
{
    c_.RadioGroupHTMLNodePosition->describe(Title, Choices);
}

void WebGuiPage::describeEmptyElement(const QString &Title, const QStringList &Choices)
{
    c_.RadioGroupEmptyElement->describe(Title, Choices);
}

void WebGuiPage::showFrameTab() { c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab07Frame); }

void WebGuiPage::browseFrameset(const QString &Url)
{
    c_.cbDownloadURL->setEditText(Url);
    c_.WebBrowserDownload->Navigate(Url);
}

void WebGuiPage::showLocalFile(const QString &File) { c_.BtnEditDownloadLocalFile->setText(File); }

void WebGuiPage::forgetLocalFile() { c_.BtnEditDownloadLocalFile->clear(); }

// The handed path becomes both the page's file and its document name, so later saves and title
// text use the same path.
void WebGuiPage::takeHandedFile(const std::string &Path)
{
    st().GGUIFile = Path;
    st().GGUIDocName = Path;
}

void WebGuiPage::setLinkViewIndex(int Index) { st().GLinkViewIndex = Index; }

void WebGuiPage::openFile(const std::string &File) { OpenFile(File); }

// framesetOpened is emitted only when OpenURL returns -1; any other result emits nothing.
void WebGuiPage::openFrameset(const std::string &Url)
{
    if (OpenURL(Url) == -1) emit framesetOpened(Url);
}

// Tab 1 is closed before GUIAllClear wipes the page's panes.
void WebGuiPage::clearForDownload()
{
    CloseTab(1);
    GUIAllClear();
}

// True runs the timer step for a page read from an address; false runs the one for a local file.
void WebGuiPage::reindentTimerFired(bool Url)
{
    if (Url)
        TimerGUIIndentTimer();
    else
        TimerGUILocalIndentTimer();
}

QList<TWebbrowser *> WebGuiPage::browsers() const { return {c_.WebBrowserDownload, c_.WebBrowserLink, c_.WebBrowserImageView}; }

// Each listed radio group goes back to its first item, and the cell maximum length starts at 100.
void WebGuiPage::initialize()
{
    for (TRadioGroup *g :
         {c_.RadioGroupGULocalFileICharCode, c_.RadioGroupRemoveIndentComment, c_.RadioGroupGUIHTMLOption,
          c_.RadioGroupTDIndentation, c_.RadioGroupIndentImgAlt, c_.RadioGroupHTMLNodePosition, c_.RadioGroupEmptyElement,
          c_.RadioGroupWebGUICSS, c_.RadioGroupWebGUIJAVA, c_.RadioGroupAdjustHTMLTree,
          c_.RadioGroupPageControlGUIRightTopEntireSrc, c_.RadioGroupFrameSetCharCode, c_.RadioGroupCommntBar})
        g->setItemIndex(0);
    c_.SpinEditGUIGUIdMaxlen->setValue(100);
    c_.LabelPanelPageControlMainBodyDHTMLTop->clear();
}

void WebGuiPage::fileReset()
{
    c_.RadioGroupRemoveIndentComment->setItemIndex(0);
    c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->clear();
    for (TLabel *l : {c_.LabelGUICSS, c_.LabelGUISelectedCSS, c_.LabelGUISelectedJAVA, c_.LabelGUIJAVA, c_.LabelGUICSSLineColumn})
        l->clear();
    c_.ListBoxGUITDSrcLine->clear();
}

// The range-for needs one element type, so the download file box is cast to QLineEdit to match the
// other edit fields.
void WebGuiPage::releaseReset()
{
    for (QLineEdit *e :
         {static_cast<QLineEdit *>(c_.BtnEditDownloadLocalFile), c_.EditSearcGUISrcKeyWord, c_.EditGUISearchWord,
          c_.EditGUIReplaceWord, c_.EditSearcGUIOrgSrcKeyWord, c_.EditPageControllGUIRightTab02AllHTMLSrcTab04Afterrc,
          c_.EditIndentListSearch})
        e->clear();
    c_.ComboBoxGUIEditorURL->setEditText(QString());
    // The edit area goes back to a fixed height of 145 pixels, the same setting setEditAreaHeight
    // changes.
    c_.PanelPageControlMainBodyDHTMLTop->setFixedHeight(145);
}

// Each stop above 1 is multiplied by Unit and the rest are dropped. With Unit 4, {1, 50, 0} gives
// one stop at 200, and {1, 100, 300} gives 400 and 1200. An empty list sets no stops, and every
// box gets a horizontal extent of 900.
void WebGuiPage::setListTabStops(int Unit)
{
    const struct {
        TListBox *box;
        QVector<int> stops;
        int extent;
    } rows[] = {
        {c_.ListBoxGUITDResultLine, {}, 900},
        {c_.ListBoxGUITDSrcLine, {1, 50, 0}, 900},
        {c_.ListBoxGUICSSColorList, {1, 100, 300}, 900},
    };
    for (const auto &r : rows) {
        QVector<int> px;
        for (int s : r.stops)
            if (s > 1) px << s * Unit;
        r.box->setTabStops(px);
        r.box->setHorizontalExtent(r.extent);
    }
}

void WebGuiPage::clearLists()
{
    for (TListBox *b :
         {c_.ListBoxGUICSS, c_.ListBoxGUICSSAll, c_.ListBoxGUICSSColorList, c_.ListBoxWebGUILeftTab05CSSTab02Sector,
          c_.ListBoxWebGUILeftTab05CSSTab03Search, c_.ListBoxGUICSSFile, c_.ListBoxJAVASearch})
        if (b->count() > 0) b->clear(); // an empty list's clear still resets its model and view
    // An empty memo without history is left alone: its clear builds a fresh document.
    const auto blank = [](const TMemo *m) {
        const QTextDocument *d = m->document();
        return d->isEmpty() && !d->isUndoAvailable() && !d->isRedoAvailable();
    };
    for (TMemo *m : {c_.MemoGUICSS, c_.MemoGUICSSIndiv, c_.MemoGUICSSInner, c_.MemoGUIJAVA, c_.MemoGUIJJavaIndiv,
                     c_.MemoGUIJJavaIndivInner})
        if (!blank(m)) m->clear();
    // The whole-source pane is cleared every time, whatever it holds.
    c_.RichEditPageControlGUIRightTab01HTMLSrcRightTab01All->clear();
}

// A narrower clear than clearLists: only the CSS and script lists, the CSS memo and their two
// labels, each cleared unconditionally.
void WebGuiPage::clearLocalLists()
{
    c_.ListBoxGUICSS->clear();
    c_.ListBoxGUICSSAll->clear();
    c_.ListBoxGUIJAVA->clear();
    c_.MemoGUICSS->clear();
    c_.LabelGUICSS->clear();
    c_.LabelGUIJAVA->clear();
}

// The rows come from the free function below, so they can also be built from a controls set
// without a page.
std::vector<SettingKey> WebGuiPage::settingRows() { return webGuiSettingRows(c_); }

// Each row is filed under whichever section was assigned last, so a row's position among the
// section assignments decides its section. The keys are spelled as they stand in the settings
// file, and renaming one changes which row it reads. The maximum length row takes PositiveOnly.
std::vector<SettingKey> webGuiSettingRows(const WebGuiControls &c)
{
    SettingRows r;
    using R = IniRule;
    r.section = "GUIEditor";
    r.text("WebUrl", c.ComboBoxGUIEditorURL);
    r.path("File", c.BtnEditDownloadLocalFile);
    r.number("AreaHeight", c.SpinEditGUIAreaHeight);
    r.radio("Indentation", c.RadioGroupTDIndentation);
    r.radio("HTMLOption", c.RadioGroupGUIHTMLOption);
    r.number("TDMaxlenght", c.SpinEditGUIGUIdMaxlen, R::PositiveOnly);
    r.radio("ImgAlt", c.RadioGroupIndentImgAlt);
    // From here the empty-element, tree and node-position choices go under their own section
    // rather than GUIEditor.
    r.section = "CSSAdjustUrl";
    r.radio("EmptyElement", c.RadioGroupEmptyElement);
    r.radio("AdjustHTMLTree", c.RadioGroupAdjustHTMLTree);
    r.radio("HtmlNodePostion", c.RadioGroupHTMLNodePosition);
    r.section = "GUISearch";
    r.text("HTMLSrc", c.EditSearcGUISrcKeyWord);
    r.text("IndentList", c.EditIndentListSearch);
    r.text("OrgSrc", c.EditSearcGUIOrgSrcKeyWord);
    r.text("SearchWord", c.EditGUISearchWord);
    r.text("ReplaceWord", c.EditGUIReplaceWord);
    // Only the two check boxes that choose colouring of the whole and original source panes are
    // kept in this section.
    r.section = "GUIView";
    r.check("Entire", c.CheckBoxPageControlGUIRightTopEitireSrc);
    r.check("Org", c.CheckBoxPageControlGUIRightTopOrgEitireSrc);
    return r.v;
}
