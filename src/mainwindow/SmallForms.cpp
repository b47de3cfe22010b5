/*
 * Builds three secondary windows in code. The source viewer has a row of buttons and check boxes
 * above a rich edit and a status bar. Each time it is shown, it reads its place from the main
 * window's settings file, and its position button writes its current geometry back there. It finds
 * the main window again on every call by scanning the top-level widgets. The wait window is a
 * fixed-size pair of bold labels that hides on Escape, and the message window is a memo with a
 * button that copies it.
 */
#include "mainwindow/SmallForms.h"
#include "mainwindow/Settings.h"
#include "mainwindow/TAMainForm.h"
#include "platform/IniFile.h"
#include "platform/RichEditTools.h"
#include "platform/TRichEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

// A separate top-level window that stays above others, even when given a parent.
TFormSource::TFormSource(QWidget *parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormSource"));
    setWindowTitle(QStringLiteral("ＨＴＭＬソースの表示"));
    // Starting size, replaced in FormShow by any remembered width and height that are positive.
    resize(510, 411);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    // The remembered size wins over the width of the button row.
    lay->setSizeConstraint(QLayout::SetNoConstraint);
    auto *panel = new TPanel(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    // Creates, names and captions a button and adds it to the row, so the toolbar follows the
    // order of the calls below, with the two check boxes placed between them.
    auto button = [&](TSpeedButton *&b, const char *name, const QString &caption) {
        b = new TSpeedButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        row->addWidget(b);
    };
    button(SpeedButton1, "SpeedButton1", QStringLiteral("閉じる"));
    button(btnTextBlack, "btnTextBlack", QStringLiteral("黒に戻す"));
    button(btnMakeColor, "btnMakeColor", QStringLiteral("色付け"));
    button(sbAppearanceThisPosition, "sbAppearanceThisPosition", QStringLiteral("この位置に、このｻｲｽﾞで出現させる"));
    CheckBox1 = new TCheckBox(QStringLiteral("折り返し"), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    row->addWidget(CheckBox1);
    CheckBoxColor = new TCheckBox(QStringLiteral("色付け "), panel);
    CheckBoxColor->setObjectName(QStringLiteral("CheckBoxColor"));
    // Starts checked. No handler is connected to it here.
    CheckBoxColor->setChecked(true);
    row->addWidget(CheckBoxColor);
    button(sbCopyAll, "sbCopyAll", QStringLiteral("ｺﾋﾟｰ"));
    button(sbClear, "sbClear", QStringLiteral("クリア"));
    row->addStretch(1);
    lay->addWidget(panel);
    RichEditSource = new TRichEdit(this);
    RichEditSource->setObjectName(QStringLiteral("RichEditSource"));
    RichEditSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No wrapping, which matches CheckBox1 starting unchecked.
    RichEditSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    lay->addWidget(RichEditSource, 1);
    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setPanelWidths({50, 50, 50, 50});
    lay->addWidget(StatusBar1);

    // The close button hides the window rather than destroying it, so its text survives until the
    // next show.
    connect(SpeedButton1, &QToolButton::clicked, this, &QWidget::hide);
    connect(btnTextBlack, &QToolButton::clicked, this, &TFormSource::btnTextBlackClick);
    connect(btnMakeColor, &QToolButton::clicked, this, &TFormSource::btnMakeColorClick);
    connect(sbAppearanceThisPosition, &QToolButton::clicked, this, &TFormSource::sbAppearanceThisPositionClick);
    // clicked fires only on user clicks, so a programmatic setChecked does not change the
    // wrapping.
    connect(CheckBox1, &QCheckBox::clicked, this, &TFormSource::CheckBox1Click);
    connect(sbCopyAll, &QToolButton::clicked, this, &TFormSource::sbCopyAllClick);
    connect(sbClear, &QToolButton::clicked, this, &TFormSource::sbClearClick);
}

TAMainForm *TFormSource::mainForm()
{
    // Returns the first TAMainForm among the top-level widgets, or nullptr. Nothing is cached.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TAMainForm *>(w)) return f;
    return nullptr;
}

void TFormSource::showEvent(QShowEvent *e)
{
    // Runs on every show, not only the first, so each reopening returns to the stored place.
    QWidget::showEvent(e);
    FormShow();
}

void TFormSource::FormShow()
{
    TAMainForm *f = mainForm();
    FormPlace p;
    // With no main window, or no readable settings file, the geometry is left as it is.
    if (!f || !ReadFormSourcePlace(f->state().GSettingsFile, p)) return;
    QRect g = geometry();
    // Each field applies only when positive. The 0s of missing keys change nothing, and a stored
    // left of 0 also leaves the current left as it is. moveLeft and moveTop keep the size, which
    // the width and height lines then set.
    if (p.left > 0) g.moveLeft(p.left);
    if (p.top > 0) g.moveTop(p.top);
    if (p.width > 0) g.setWidth(p.width);
    if (p.height > 0) g.setHeight(p.height);
    setGeometry(g);
}

void TFormSource::sbAppearanceThisPositionClick()
{
    TAMainForm *f = mainForm();
    if (!f) return;
    // geometry() is the client area, without the window system's frame.
    const QRect g = geometry();
    const std::string &file = f->state().GSettingsFile;
    // Only the viewer's place is stored: the options wait for the user's own save (a file
    // holding the place alone starts the next run with the options' defaults).
    if (file.empty()) return;
    // The brace order top, left, width, height matches FormPlace's member order.
    WriteFormSourcePlace(file, {g.top(), g.left(), g.width(), g.height()});
}

void TFormSource::CheckBox1Click()
{
    TAMainForm *f = mainForm();
    // Until the main window has finished its own show (GFormShown), the box toggles but the
    // wrapping stays as it was.
    if (!f || !f->state().GFormShown) return;
    // WidgetWidth wraps lines at the edit's current width.
    RichEditSource->setLineWrapMode(CheckBox1->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TFormSource::btnMakeColorClick()
{
    ColorHTMLRichEdit(RichEditSource);
}

void TFormSource::btnTextBlackClick()
{
    // Default attributes first, so text typed afterwards is also black. Then the whole text is
    // selected and recoloured, and the caret returns to the start.
    RichEditSource->setDefAttributes(Qt::black, false);
    RichEditSource->selectAllText();
    RichEditSource->setSelAttributes(Qt::black, false);
    RichEditSource->setSelStart(0);
}

void TFormSource::sbCopyAllClick()
{
    // Copies plain text only; the colouring is not copied.
    QApplication::clipboard()->setText(RichEditSource->toPlainText());
}

void TFormSource::sbClearClick()
{
    RichEditSource->clear();
}

TFormWaitForBrowser::TFormWaitForBrowser(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FormWaitForBrowser"));
    setWindowTitle(QStringLiteral("ﾀﾞｳﾝﾛｰﾄﾞ中"));
    // A fixed size, so the window cannot be resized.
    setFixedSize(204, 109);
    auto *lay = new QVBoxLayout(this);
    Label1 = new TLabel(QStringLiteral("画像のダウンロード中．．．"), this);
    Label2 = new TLabel(QStringLiteral("しばらくお待ちください"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    // Both labels are made bold and stacked in this order.
    for (TLabel *l : {Label1, Label2}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        lay->addWidget(l);
    }
}

void TFormWaitForBrowser::keyPressEvent(QKeyEvent *e)
{
    // Escape only hides the window; every other key goes to the base handler.
    if (e->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(e);
}

// An ordinary window, without the stay-on-top flag the other two use.
TShowMessageForm::TShowMessageForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ShowMessageForm"));
    setWindowTitle(QStringLiteral("ShowMessage"));
    resize(911, 617);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(Panel1);
    btnCOPY2Clipboard = new TButton(QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞへｺﾋﾟｰ"), Panel1);
    btnCOPY2Clipboard->setObjectName(QStringLiteral("btnCOPY2Clipboard"));
    row->addWidget(btnCOPY2Clipboard);
    row->addStretch(1);
    lay->addWidget(Panel1);
    MemoShowMessage = new TMemo(this);
    MemoShowMessage->setObjectName(QStringLiteral("MemoShowMessage"));
    // No wrapping, and both scroll bars always shown, so long lines scroll sideways.
    MemoShowMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoShowMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoShowMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lay->addWidget(MemoShowMessage, 1);
    connect(btnCOPY2Clipboard, &QPushButton::clicked, this, &TShowMessageForm::btnCOPY2ClipboardClick);
}

void TShowMessageForm::btnCOPY2ClipboardClick()
{
    // Copies the memo's whole plain text, whatever is selected.
    QApplication::clipboard()->setText(MemoShowMessage->toPlainText());
}
