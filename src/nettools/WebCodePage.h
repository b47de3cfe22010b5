// The page " Ｗｅｂ ｺｰﾄﾞ変換 ": four memos, each holding its content as bytes, and the encode
// and decode buttons of its two sides. It builds its controls on the tab sheet it is given and
// keeps them to itself; what it asks of the window it tells by a signal.
#pragma once
#include "nettools/CodeConvertPage.h"

// A memo's bytes. The memo shows them through the Shift_JIS view, which cannot hold EUC-JP,
// UTF-8 or ISO-2022-JP bytes; so a conversion's result is kept as it came, and only an edit
// or paste by the user replaces it with the shown text in Shift_JIS.
class TMemoBytes : public QObject {
    Q_OBJECT
public:
    explicit TMemoBytes(TMemo *memo);
    const std::string &bytes();
    void setBytes(const std::string &bytes);
    void clear() { setBytes(std::string()); }
    TMemo *memo() const { return memo_; }

private:
    TMemo *memo_;
    std::string bytes_;
    bool edited_ = false, setting_ = false;
};

class WebCodePage : public QObject {
    Q_OBJECT
public:
    // Builds the page's controls on Sheet, the tab sheet " Ｗｅｂ ｺｰﾄﾞ変換 ", at their start values.
    explicit WebCodePage(QWidget *Sheet, QObject *parent = nullptr);

    // Every choice back at its first item (the window's Initialize).
    void reset();

    TConvDialogs dialogs = TConvDialogs::system();
    // The bytes a memo holds: the left source and result, the right source and result.
    enum class Memo { OrgSrc, LeftResult, ConvSrc, ConvResult };
    const std::string &bytes(Memo Which);

    void btnWebCodeLeftDecodeClick();
    void btnWebCodeLeftEncodeClick();
    void btnWebCodeRightDecodeClick();
    void btnWebCodeRightEncodeClick();
    void btnWebCodeLeftPasteClick();
    void btnWebCodeRightPasteClick();
    void btnWebCodeLeftTopClearClick() { OrgSrc.clear(); }
    void btnWebCodeCodeLeftBottomClearClick() { LeftResult.clear(); }
    void btnWebCodeRightTopClearClick() { ConvSrc.clear(); }
    void btnWebCodeRightBottomClearClick() { ConvResult.clear(); }
    void sbWebCodeExitClick();

signals:
    // "貼付け" on the left: the main window's top panel gives the memos the room, Height high.
    void panelMainTopHeightAsked(int Height);
    // "終了": the File menu's close.
    void closeRequested();

private:
    struct Controls {
#define VK_CONTROL VK_DECLARE_CONTROL
#include "nettools/WebCodeControls.def"
#undef VK_CONTROL
        void build(FormBuilder &b)
        {
#define VK_CONTROL VK_BUILD_CONTROL
#include "nettools/WebCodeControls.def"
#undef VK_CONTROL
        }
    };
    static Controls built(QWidget *Sheet);
    void setUpControls();

    Controls c_;
    TMemoBytes OrgSrc, LeftResult, ConvSrc, ConvResult;
};
