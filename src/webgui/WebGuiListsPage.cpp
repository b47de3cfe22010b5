#include "webgui/WebGuiListsPage.h"
#include "encoding/DamagedBytes.h"

#include "htmledit/HtmlEditUnit.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/BrowserWaits.h"
#include "platform/Controls.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "state/AppState.h"
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "webgui/SheetAggregation.h"
#include "webgui/WebGuiPage.h"
#include "webgui/WebGuiText.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSplitter>
#include <QUrl>

namespace {


// A listed local file as the pane loads it.
QString paneAddress(const std::string &item)
{
    const QString s = fromSjis(item);
    if (s.startsWith(QLatin1Char('/'))) return QUrl::fromLocalFile(s).toString();
    return s;
}

}  // namespace

QString EditorBaseHref(TProfDHTMLEdit2 *Editor)
{
    if (!Editor) return QString();
    const QString href = Editor->GetBaseElementHref();
    return href == htmledit::kBusy || href == htmledit::kError ? QString() : href;
}

std::string EditorReferenceFile(TProfDHTMLEdit2 *Editor, const std::string &PageFile)
{
    const QUrl base(EditorBaseHref(Editor));
    if (!base.isLocalFile()) return PageFile;
    QString path = base.toLocalFile();
    if (path.endsWith(QLatin1Char('/'))) path += QStringLiteral("index.html");
    return toSjis(path);
}

QUrl EntryAddress(const QString &Item, const QString &Page, const QString &Base)
{
    if (Item.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) return QUrl(Item);
    const bool web = Page.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
                     Page.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    QUrl base = web ? QUrl(Page) : Page.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ? QUrl(Page)
                                                                                                  : QUrl::fromLocalFile(Page);
    if (Page.isEmpty()) base = QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/'));
    // Read as every other reference of the program is read (a backslash is a "/", a line break
    // inside is dropped): the base as the encoded URL it is, the item as the page wrote it.
    auto resolve = [](const QUrl &From, const QString &Ref) {
        return QUrl(fromSjis(MakeAbsoluteUrl(toSjis(From.toString(QUrl::FullyEncoded)), toSjis(Ref))));
    };
    if (!Base.isEmpty() && !Item.startsWith(QLatin1Char('#'))) base = resolve(base, Base);
    // A path of this machine's files, as the background list writes them.
    if (!web && Item.startsWith(QLatin1Char('/')) && !Item.startsWith(QLatin1String("//"))) {
        const int hash = Item.indexOf(QLatin1Char('#'));
        QUrl u = QUrl::fromLocalFile(hash < 0 ? Item : Item.left(hash));
        if (hash >= 0) u.setFragment(Item.mid(hash + 1));
        return u;
    }
    return resolve(base, Item);
}

WebGuiListsPage::WebGuiListsPage(WebGuiControls &c, WebGuiPage &page, AppState &st, QObject *parent)
    : QObject(parent), c_(c), page_(page), st_(st)
{
    if (c_.RadioGroupFrameSetCharCode->itemCount() == 0)
        c_.RadioGroupFrameSetCharCode->setItems(
            {QStringLiteral("自動"), QStringLiteral("Shift_JIS"), QStringLiteral("EUC-JP"), QStringLiteral("UTF-8")});
    if (c_.RadioGroupFrameSetCharCode->itemIndex() < 0) c_.RadioGroupFrameSetCharCode->setItemIndex(0);
    c_.cbDownloadURL->setEditable(true);
    c_.cbDownloadURL->setMinimumWidth(300);
    connect(&page_, &WebGuiPage::framesetOpened, this, &WebGuiListsPage::frameSetOpened);
    // The edits that name the entry shown take the width of their row: a path is long.
    for (QLineEdit *e : {static_cast<QLineEdit *>(c_.EditGUILinkURL), static_cast<QLineEdit *>(c_.EditGUIImage)}) {
        e->setMinimumWidth(300);
        e->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (auto *row = e->parentWidget() ? e->parentWidget()->layout() : nullptr)
            for (QBoxLayout *box : row->findChildren<QBoxLayout *>())
                if (box->indexOf(e) >= 0) box->setStretchFactor(e, 8);
    }
    // The list at the left, the pane that shows an entry taking two thirds; the pane starts
    // out without a size of its own, so it is given one when its sub-tab first shows.
    connect(c_.PageControlWebGUITop, &QTabWidget::currentChanged, this, [this] {
        for (QSplitter *split : {c_.SplitterLinkList, c_.SplitterImageList}) {
            const QList<int> sizes = split->sizes();
            if (!split->isVisible() || sizes.size() != 2 || sizes[1] > 0) continue;
            const int total = sizes[0] + sizes[1];
            split->setSizes({total / 3, total - total / 3});
        }
    });
    connect(c_.ListBoxLinkList, &TListBox::itemClicked, this, [this] { ListBoxLinkListClick(); });
    connect(c_.ListBoxImageList, &TListBox::itemClicked, this, [this] { ListBoxImageListClick(); });
    connect(c_.sbFrameNavigate, &QToolButton::clicked, this, [this] { sbFrameNavigateClick(); });
    connect(c_.cbDownloadURL->lineEdit(), &QLineEdit::returnPressed, this, [this] { cbDownloadURLKeyDown(); });
    connect(c_.btnGetFrameSetUrlPaste, &QPushButton::clicked, this, [this] { btnGetFrameSetUrlPasteClick(); });
    connect(c_.btnGetFrameSet, &QPushButton::clicked, this, [this] { btnGetFrameSetClick(); });
    connect(c_.btnSetFrameSet, &QPushButton::clicked, this, [this] { btnSetFrameSetClick(); });
    connect(c_.ListBoxFrameURL, &TListBox::itemClicked, this, [this] { ListBoxFrameURLClick(); });
}

void WebGuiListsPage::listView(TListBox *List, TWebbrowser *Browser, QLineEdit *Edit)
{
    if (List->count() == 0) return;
    AppState &st = st_;
    st.GImageViewIndex = -1;
    for (int i = 0; i < List->count() && st.GImageViewIndex < 0; ++i)
        if (List->item(i)->isSelected()) st.GImageViewIndex = i;
    if (st.GImageViewIndex < 0) return;
    st.GLinkViewIndex = st.GImageViewIndex;
    const std::string item = toSjis(List->item(st.GImageViewIndex)->text());
    if (HoldsHttpScheme(item)) {
        Browser->Navigate(fromSjis(item));
        Edit->setText(fromSjis(item));
    } else {
        // The lists keep what the page wrote ("b.html", "/img/a.png", a "file:" address, a
        // path): an entry is read as the page reads it (against its base, else its own
        // address), and a local one is shown when its file is there, the edit naming the file
        // as the system writes it.
        const QUrl target = EntryAddress(fromSjis(item), fromSjis(st.GGUIFile), EditorBaseHref(st.GActiveEditor));
        if (target.isLocalFile()) {
            const QString path = target.toLocalFile();
            if (QFileInfo(path).isFile()) Browser->Navigate(target.toString());
            Edit->setText(path);
        } else {
            if (target.isValid() && !target.isRelative()) Browser->Navigate(target.toString());
            Edit->setText(target.isValid() && !target.isRelative() ? target.toString() : fromSjis(item));
        }
    }
    // A path is read from its start: the edit shows where the entry lies, not only its file.
    Edit->setCursorPosition(0);
    QApplication::clipboard()->setText(fromSjis(item));
}

void WebGuiListsPage::ListBoxLinkView() { listView(c_.ListBoxLinkList, c_.WebBrowserLink, c_.EditGUILinkURL); }
void WebGuiListsPage::ListBoxImageView() { listView(c_.ListBoxImageList, c_.WebBrowserImageView, c_.EditGUIImage); }

void WebGuiListsPage::listFrames() { page_.GetFrameset(); }

void WebGuiListsPage::frameSetOpened(const std::string &Url)
{
    c_.cbDownloadURL->setEditText(fromSjis(Url));
    sbFrameNavigateClick();
    btnGetFrameSetClick();
}

void WebGuiListsPage::sbFrameNavigateClick()
{
    const QString url = c_.cbDownloadURL->currentText().trimmed();
    if (url.isEmpty() || busy_) return;
    busy_ = true;
    c_.WebBrowserDownload->Navigate(paneAddress(toSjis(url)));
    c_.ListBoxFrameURL->clear();
    c_.RichEditFrame->clear();
    // The frames are those of the page asked for, once it has loaded.
    WaitWhileBrowserBusy(c_.WebBrowserDownload);
    busy_ = false;
    listFrames();
}

void WebGuiListsPage::btnGetFrameSetUrlPasteClick()
{
    c_.cbDownloadURL->setEditText(QApplication::clipboard()->text());
    sbFrameNavigateClick();
}

void WebGuiListsPage::btnGetFrameSetClick()
{
    c_.ListBoxFrameURL->clear();
    c_.RichEditFrame->clear();
    c_.ListBoxFrameURL->addItem(c_.cbDownloadURL->currentText());
    listFrames();
}

void WebGuiListsPage::btnSetFrameSetClick()
{
    btnGetFrameSetClick();
    QStringList frames;
    for (int i = 1; i < c_.ListBoxFrameURL->count(); ++i) frames << c_.ListBoxFrameURL->item(i)->text();
    emit framesSent(frames);
}

void WebGuiListsPage::ListBoxFrameURLClick()
{
    TListBoxItem current = c_.ListBoxFrameURL->currentItem();
    if (!current || !current->isSelected() || busy_) return;
    c_.RichEditFrame->clear();
    const std::string item = toSjis(current->text());
    QApplication::clipboard()->setText(fromSjis(item));
    const FrameItemTarget t = FrameItemTargetOf(item);
    if (!t.Fetch) {
        c_.cbDownloadURL->setEditText(fromSjis(t.Target));
        c_.ComboBoxGUIEditorURL->setEditText(fromSjis(t.Target));
    } else {
        for (QComboBox *b : {static_cast<QComboBox *>(c_.cbDownloadURL), static_cast<QComboBox *>(c_.ComboBoxGUIEditorURL)})
            b->setEditText(fromSjis(item));
        emit pageUrlSent(fromSjis(item));
        busy_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        std::string text = FetchTextWaiting(item);
        QApplication::restoreOverrideCursor();
        busy_ = false;
        if (text.empty()) return;
        switch (c_.RadioGroupFrameSetCharCode->itemIndex()) {
        case 1: break;
        case 2: text = EucToSjisMarked(text); break;
        case 3: text = Utf8ToAnsi(text); break;
        default: text = ConvertTextToSjis(text, 0); break;
        }
        c_.RichEditFrame->setText(FrameTextCleanup(text));
    }
    const QString target = c_.cbDownloadURL->currentText();
    c_.WebBrowserDownload->Navigate(paneAddress(toSjis(target)));
    c_.ComboBoxGUIEditorURL->setEditText(target);
}
