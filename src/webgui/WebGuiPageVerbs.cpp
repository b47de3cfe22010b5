/*
 * Carries out the verbs other pages use on the WebGUI page. Most of them read or write one control
 * in c_. Two record values in AppState. The rest forward to WebGuiPage and do nothing while page_
 * is null.
 */
#include "webgui/WebGuiPageVerbs.h"
#include "platform/BoxItems.h"
#include "platform/ComboDropDown.h"
#include "state/AppState.h"
#include "webgui/WebGuiControls.h"
#include "webgui/WebGuiPage.h"

void WebGuiPageVerbs::takeUrl(const QString &Url) { c_.ComboBoxGUIEditorURL->setEditText(Url); }

void WebGuiPageVerbs::offerUrl(const QString &Url) { AddItemOnce(c_.ComboBoxGUIEditorURL, Url); }

void WebGuiPageVerbs::clearUrls()
{
    c_.ComboBoxGUIEditorURL->clear();
    c_.ComboBoxGUIEditorURL->setEditText(QString());
}

void WebGuiPageVerbs::keepUrlListFitted() { KeepDroppedWidthFitted(c_.ComboBoxGUIEditorURL); }

void WebGuiPageVerbs::showFront()
{
    showBrowsingTab();
    c_.PageControlGUIRight->setCurrentWidget(c_.PageControlGUIRightTab02AllHTMLSrc);
}

void WebGuiPageVerbs::showBrowsingTab() { c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab01Main); }

int WebGuiPageVerbs::editAreaSetting() const { return c_.SpinEditGUIAreaHeight->value(); }

void WebGuiPageVerbs::setEditAreaHeight(int Height) { c_.PanelPageControlMainBodyDHTMLTop->setFixedHeight(Height); }

void WebGuiPageVerbs::reportEditAreaHeight(int Height)
{
    // Status panel 0 shows, for a height of 300, " H: [ 300 ]".
    c_.StatusBar->setPanelText(0, QStringLiteral(" H: [ ") + QString::number(Height) + QStringLiteral(" ]"));
}

int WebGuiPageVerbs::nodePosition() const { return c_.RadioGroupHTMLNodePosition->itemIndex(); }

int WebGuiPageVerbs::emptyElement() const { return c_.RadioGroupEmptyElement->itemIndex(); }

void WebGuiPageVerbs::describeNodePosition(const QString &Title, const QStringList &Choices)
{
    c_.RadioGroupHTMLNodePosition->describe(Title, Choices);
}

void WebGuiPageVerbs::describeEmptyElement(const QString &Title, const QStringList &Choices)
{
    c_.RadioGroupEmptyElement->describe(Title, Choices);
}

void WebGuiPageVerbs::showFrameTab() { c_.PageControlWebGUITop->setCurrentWidget(c_.PageControlWebGUITopTab07Frame); }

void WebGuiPageVerbs::browseFrameset(const QString &Url)
{
    c_.cbDownloadURL->setEditText(Url);
    c_.WebBrowserDownload->Navigate(Url);
}
void WebGuiPageVerbs::showLocalFile(const QString &File) { c_.BtnEditDownloadLocalFile->setText(File); }

void WebGuiPageVerbs::forgetLocalFile() { c_.BtnEditDownloadLocalFile->clear(); }

void WebGuiPageVerbs::takeHandedFile(const std::string &Path)
{
    // One path serves both as the page's file and as its document name.
    state_.GGUIFile = Path;
    state_.GGUIDocName = Path;
}

void WebGuiPageVerbs::setLinkViewIndex(int Index) { state_.GLinkViewIndex = Index; }

void WebGuiPageVerbs::openFile(const std::string &File)
{
    if (page_) page_->OpenFile(File);
}

void WebGuiPageVerbs::openFrameset(const std::string &Url)
{
    // OpenURL always runs first. The frameset tab takes Url only when OpenURL returns -1 and a
    // FrameSetOpened callback is set; any other result is left alone.
    if (page_ && page_->OpenURL(Url) == -1 && page_->FrameSetOpened) page_->FrameSetOpened(Url);
}

void WebGuiPageVerbs::clearForDownload()
{
    if (!page_) return;
    // CloseTab(1) asks nothing. A modified current tab stays and a fresh tab comes forward;
    // otherwise the current tab closes, or the last one is reset. GUIAllClear then runs whatever
    // CloseTab did.
    page_->CloseTab(1);
    page_->GUIAllClear();
}

void WebGuiPageVerbs::reindentTimerFired(bool Url)
{
    if (!page_) return;
    // Url picks the address row's re-indent timer; false picks the local-file one.
    if (Url)
        page_->TimerGUIIndentTimer();
    else
        page_->TimerGUILocalIndentTimer();
}
