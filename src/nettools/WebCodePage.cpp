/*
 * Builds the Web code page on its tab sheet and runs its four conversions through memos that hold
 * raw bytes. Each TMemoBytes keeps the exact bytes a conversion set, and rereads the memo as
 * Shift_JIS only after a user edit or paste. The left buttons convert OrgSrc into ConvSrc, right
 * decode writes ConvSrc into LeftResult, and right encode writes LeftResult and, except for
 * Unicode, an upper-case-escape copy in ConvResult. Each radio choice's item index goes straight
 * to WebDecode or WebEncode as the conversion code.
 */
#include "nettools/WebCodePage.h"

#include "nettools/WebCode.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QStyle>

#include <vector>

TMemoBytes::TMemoBytes(TMemo *memo) : memo_(memo)
{
    // setBytes also fires textChanged; setting_ keeps that write from counting as a user edit.
    connect(memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!setting_) edited_ = true;
    });
}

const std::string &TMemoBytes::bytes()
{
    if (edited_) {
        // Reread only after an edit, so a result the memo cannot show as Shift_JIS is not lost by
        // merely reading it.
        bytes_ = memoSjis(memo_);
        edited_ = false;
    }
    return bytes_;
}

void TMemoBytes::setBytes(const std::string &bytes)
{
    setting_ = true;
    setMemoSjis(memo_, bytes);
    setting_ = false;
    // The bytes as given, not what the memo shows; edited_ is reset because the memo now matches
    // them.
    bytes_ = bytes;
    edited_ = false;
}

WebCodePage::Controls WebCodePage::built(QWidget *Sheet)
{
    Controls c;
    FormBuilder b(Sheet);
    b.add(Sheet);
    c.build(b);
    return c;
}

WebCodePage::WebCodePage(QWidget *Sheet, QObject *parent)
    : QObject(parent),
      c_(built(Sheet)),
      OrgSrc(c_.MemolPageControlMainBodyTab09WebCodeOrgSrc),
      LeftResult(c_.MemolPageControlMainBodyTab09WebCodeLeftResult),
      ConvSrc(c_.MemolPageControlMainBodyTab09WebCodeConvSrc),
      ConvResult(c_.MemolPageControlMainBodyTab09WebCodeConvResult)
{
    // Items are set before reset picks index 0, so index 0 names an existing item.
    setUpControls();
    reset();
}

void WebCodePage::reset()
{
    // Includes the hidden letter-case groups, so encodes always pass their first item as the case.
    for (TRadioGroup *g : {c_.RadioGroupWebLeftDecode, c_.RadioGroupWebLeftEncode, c_.RadioGroupWebRightDecode,
                           c_.RadioGroupWebRightEncode, c_.RadioGroupWebLeftCharCase, c_.RadioGroupWebRightCharCase})
        g->setItemIndex(0);
}

const std::string &WebCodePage::bytes(Memo Which)
{
    switch (Which) {
    case Memo::OrgSrc: return OrgSrc.bytes();
    case Memo::LeftResult: return LeftResult.bytes();
    case Memo::ConvSrc: return ConvSrc.bytes();
    case Memo::ConvResult: break;
    }
    // Reached for ConvResult and for any value outside the four, so every path returns a
    // reference.
    return ConvResult.bytes();
}

void WebCodePage::setUpControls()
{
    Controls &c = c_;
    // The index of each item is the Item passed to WebDecode and WebEncode, so this order decides
    // which conversion a choice runs.
    const QStringList items{QStringLiteral("EUC "),         QStringLiteral("Unicode"),
                            QStringLiteral("UFT-8 "),       QStringLiteral("Web16進ｺｰﾄﾞ "),
                            QStringLiteral("Base64ｺｰﾄﾞ"),   QStringLiteral("JIS"),
                            QStringLiteral("16進EUC"),      QStringLiteral("16進UTF-8")};
    for (TRadioGroup *g : {c.RadioGroupWebLeftDecode, c.RadioGroupWebLeftEncode, c.RadioGroupWebRightDecode,
                           c.RadioGroupWebRightEncode}) {
        g->setItems(items);
        // Two items a line: one a line, the four lists took the page from its texts and from
        // the IP tools' rows above.
        g->setColumns(2);
    }
    const QStringList cases{QStringLiteral("何もしない"), QStringLiteral("小文字にする"), QStringLiteral("大文字にする")};
    for (TRadioGroup *g : {c.RadioGroupWebLeftCharCase, c.RadioGroupWebRightCharCase}) {
        g->setItems(cases);
        // Hidden: the case stays at the item reset gives it.
        g->hide();
    }
    c.SplitterWebCode->setOrientation(Qt::Horizontal);
    c.SplitterWebCodeLeft->setOrientation(Qt::Vertical);
    c.SplitterWebCodeRight->setOrientation(Qt::Vertical);
    for (QGroupBox *g : {c.GroupBoxWebCodeLeft, c.GroupBoxWebCodeRight})
        g->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // The actions stand in the row under the two choices, beside the clears, so that each half of
    // the page is no wider than its choices and both halves stand whole on a small screen.
    const struct {
        QGroupBox *group;
        std::vector<QWidget *> actions;
    } halves[] = {{c.GroupBoxWebCodeLeft, {c.btnWebCodeLeftDecode, c.btnWebCodeLeftEncode, c.btnWebCodeLeftPaste}},
                  {c.GroupBoxWebCodeRight, {c.btnWebCodeRightDecode, c.btnWebCodeRightEncode, c.btnWebCodeRightPaste}}};
    for (const auto &h : halves) {
        // Rows are the nested box layouts of the group's own layout; a group built with fewer than
        // two is left as built.
        auto *box = qobject_cast<QBoxLayout *>(h.group->layout());
        QList<QBoxLayout *> rows;
        for (int i = 0; box && i < box->count(); ++i)
            if (auto *row = qobject_cast<QBoxLayout *>(box->itemAt(i)->layout())) rows << row;
        if (rows.size() < 2) continue;
        int at = 0;
        for (QWidget *w : h.actions) {
            rows[0]->removeWidget(w);
            // Inserted at 0, 1 and 2, so the three actions keep their order ahead of the row's
            // clear button.
            rows[1]->insertWidget(at++, w);
        }
    }
    c.sbWebCodeExit->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    c.sbWebCodeExit->setToolTip(QStringLiteral("終了"));

    connect(c.btnWebCodeLeftDecode, &QPushButton::clicked, this, &WebCodePage::btnWebCodeLeftDecodeClick);
    connect(c.btnWebCodeLeftEncode, &QPushButton::clicked, this, &WebCodePage::btnWebCodeLeftEncodeClick);
    connect(c.btnWebCodeRightDecode, &QPushButton::clicked, this, &WebCodePage::btnWebCodeRightDecodeClick);
    connect(c.btnWebCodeRightEncode, &QPushButton::clicked, this, &WebCodePage::btnWebCodeRightEncodeClick);
    connect(c.btnWebCodeLeftPaste, &QPushButton::clicked, this, &WebCodePage::btnWebCodeLeftPasteClick);
    connect(c.btnWebCodeRightPaste, &QPushButton::clicked, this, &WebCodePage::btnWebCodeRightPasteClick);
    connect(c.btnWebCodeLeftTopClear, &QPushButton::clicked, this, &WebCodePage::btnWebCodeLeftTopClearClick);
    connect(c.btnWebCodeCodeLeftBottomClear, &QPushButton::clicked, this,
            &WebCodePage::btnWebCodeCodeLeftBottomClearClick);
    connect(c.btnWebCodeRightTopClear, &QPushButton::clicked, this, &WebCodePage::btnWebCodeRightTopClearClick);
    connect(c.btnWebCodeRightBottomClear, &QPushButton::clicked, this, &WebCodePage::btnWebCodeRightBottomClearClick);
    connect(c.sbWebCodeExit, &QToolButton::clicked, this, &WebCodePage::sbWebCodeExitClick);
}

void WebCodePage::btnWebCodeLeftDecodeClick()
{
    const std::string &s = OrgSrc.bytes();
    // An empty source does nothing; the target memo keeps what it had.
    if (s.empty()) return;
    ConvSrc.setBytes(WebDecode(s, c_.RadioGroupWebLeftDecode->itemIndex()));
}

void WebCodePage::btnWebCodeLeftEncodeClick()
{
    const std::string &s = OrgSrc.bytes();
    if (s.empty()) return;
    ConvSrc.setBytes(
        WebEncode(s, c_.RadioGroupWebLeftEncode->itemIndex(), c_.RadioGroupWebLeftCharCase->itemIndex()));
}

void WebCodePage::btnWebCodeRightDecodeClick()
{
    const std::string &s = ConvSrc.bytes();
    if (s.empty()) return;
    LeftResult.setBytes(WebDecode(s, c_.RadioGroupWebRightDecode->itemIndex()));
}

void WebCodePage::btnWebCodeRightEncodeClick()
{
    const std::string s = ConvSrc.bytes();
    if (s.empty()) return;
    const int item = c_.RadioGroupWebRightEncode->itemIndex();
    // Cleared first so a Unicode encode, which has no copy, leaves no stale copy from an earlier
    // encode.
    ConvResult.clear();
    const std::string r = WebEncode(s, item, c_.RadioGroupWebRightCharCase->itemIndex());
    LeftResult.setBytes(r);
    // For the hex items each "%xx" escape gets upper-case digits, e.g. "%e3%81" becomes "%E3%81";
    // other items are copied unchanged.
    if (WebEncodeHasRightCopy(item)) ConvResult.setBytes(WebRightCopy(r, item));
}

void WebCodePage::btnWebCodeLeftPasteClick()
{
    // Asks for the top panel at 40 before the paste fills the memo.
    emit panelMainTopHeightAsked(40);
    // setPlainText counts as an edit, so the next bytes() rereads the pasted text as Shift_JIS;
    // with no clipboard function the memo is emptied.
    OrgSrc.memo()->setPlainText(dialogs.clipboardText ? dialogs.clipboardText() : QString());
}

void WebCodePage::btnWebCodeRightPasteClick()
{
    ConvSrc.memo()->setPlainText(dialogs.clipboardText ? dialogs.clipboardText() : QString());
}

void WebCodePage::sbWebCodeExitClick()
{
    emit closeRequested();
}
