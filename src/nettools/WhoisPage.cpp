#include "nettools/WhoisPage.h"

#include "nettools/TWhoisForm.h"
#include "nettools/WhoisCli.h"
#include "platform/ComboDropDown.h"
#include "platform/QtSjis.h"
#include "platform/TextInPasses.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "net/UrlMap.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

WhoisPage::WhoisPage(IpToolsControls &c, TWhoisCli &cli, TWhoisPageContext ctx, QObject *parent)
    : QObject(parent), c_(c), cli_(cli), ctx_(std::move(ctx))
{
    if (!ctx_.clipboardText) ctx_.clipboardText = [] { return QGuiApplication::clipboard()->text(); };
    if (!ctx_.whoisForm)
        ctx_.whoisForm = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<TWhoisForm *>(w)) return f;
            return static_cast<TWhoisForm *>(nullptr);
        };
    KeepDroppedWidthFitted(c_.WhoisHostEdit);
    for (const char *server : kWhoisServers) c_.WhoisHostEdit->addItem(QString::fromLatin1(server));
    c_.WhoisHostEdit->setCurrentIndex(0);
    c_.btnWhoisCancel->setEnabled(false);
    c_.DisplayMemo->setReadOnly(true);
    UseFixedPitchFont(c_.DisplayMemo); // records line up in columns
    cli_.OnSessionConnected = [this](TWhoisCli *, int e) { WhoisCli1SessionConnected(e); };
    cli_.OnQueryDone = [this](TWhoisCli *, int e) { WhoisCli1QueryDone(e); };
    connect(c_.btnWhoisStart, &QPushButton::clicked, this, &WhoisPage::btnWhoisStartClick);
    connect(c_.btnWhoisCancel, &QPushButton::clicked, this, &WhoisPage::btnWhoisCancelClick);
    connect(c_.btnWhoisClear, &QPushButton::clicked, this, &WhoisPage::btnWhoisClearClick);
    connect(c_.btnWhoisPaste, &QPushButton::clicked, this, &WhoisPage::btnWhoisPasteClick);
    connect(c_.btnDomainPaste, &QPushButton::clicked, this, &WhoisPage::btnDomainPasteClick);
    // A server picked from the list starts a query; a typed one is used by the next start.
    connect(c_.WhoisHostEdit, &QComboBox::textActivated, this, [this] { WhoisHostEditChange(); });
    if (QLineEdit *le = c_.QueryEdit->lineEdit())
        connect(le, &QLineEdit::returnPressed, this, [this] { QueryEditKeyDown(13); });
}

void WhoisPage::addLine(const QString &line)
{
    if (!record_.isEmpty()) record_ += QLatin1Char('\n');
    record_ += line;
    // A long record goes in a piece at a time, the window answering between pieces; what comes
    // after it waits its turn.
    AppendPlainTextInPasses(c_.DisplayMemo, line);
}

QString WhoisErrorText(int Error, const QString &Server)
{
    switch (Error) {
    case 10061: return QStringLiteral("ﾄﾞﾒｲﾝ登録情報通知ｻｰﾋﾞｽが有効となっていません");
    case 10060: return QStringLiteral("ホストに到達しません");
    case wsock::WSAEINTR: return QStringLiteral("中止しました");
    case 11001:
    case 11004: return QStringLiteral("Whoisｻｰﾊﾞ【 ") + Server + QStringLiteral(" 】が見つかりません");
    case TWhoisCli::kLookupTimeError:
        return QStringLiteral("Whoisｻｰﾊﾞ【 ") + Server + QStringLiteral(" 】の名前を調べ終わらないため、打ち切りました");
    case TWhoisCli::kTimeLimitError: return QStringLiteral("ｻｰﾊﾞの応答が終わらないため、打ち切りました");
    case TWhoisCli::kSizeLimitError: return QStringLiteral("ｻｰﾊﾞの応答が大きすぎるため、打ち切りました");
    default: return QStringLiteral("ｴﾗｰが発生しました #") + QString::number(Error);
    }
}

QString Ipv6NotSupportedText()
{
    return QStringLiteral("IPv6 ｱﾄﾞﾚｽには対応していません（ このﾂｰﾙは IPv4 のみです ）");
}

void UseFixedPitchFont(QWidget *View)
{
    QFont f = View->font();
    f.setFamily(QStringLiteral("Noto Sans Mono CJK JP"));
    f.setStyleHint(QFont::Monospace);
    f.setFixedPitch(true);
    View->setFont(f);
}

void WhoisPage::btnWhoisStartClick()
{
    if (running_) return; // one query at a time
    const std::string server = Trim(toSjis(c_.WhoisHostEdit->currentText()));
    if (server.empty()) return;
    c_.PageControlTraceRoute->setCurrentWidget(c_.PageControlTraceRouteTab02Whois);
    if (!IsWhoisServerName(server)) {
        addLine(QStringLiteral("Whoisｻｰﾊﾞ【 ") + fromSjis(server) +
                QStringLiteral(" 】は名前に「whois」を含まないため、問い合わせません"));
        return;
    }
    std::string query = Trim(toSjis(c_.QueryEdit->currentText()));
    if (query.empty()) {
        if (c_.EditDomain->text().isEmpty()) {
            const std::string site = toSjis(c_.edtHost->currentText());
            if (NamesIpv6Host(site)) {
                addLine(Ipv6NotSupportedText());
                return;
            }
            c_.EditDomain->setText(fromSjis(WhoisHostPart(site)));
        }
        query = Trim(toSjis(c_.EditDomain->text()));
        if (query.empty()) return;
    }
    record_.clear();
    finishing_ = false;
    // Also ends what was still going into the view, and the steps that waited for it.
    c_.DisplayMemo->clear();
    c_.btnWhoisStart->setEnabled(false);
    c_.btnWhoisCancel->setEnabled(true);
    c_.QueryEdit->setEditText(fromSjis(StripWwwPrefix(query)));
    cli_.Query = toSjis(c_.QueryEdit->currentText());
    cli_.Host = server;
    chain_.Start(server);
    running_ = true;
    ++pending_;
    cli_.StartQuery();
    addLine(QStringLiteral(" 【 ") + fromSjis(cli_.Query) + QStringLiteral(" 】"));
    addLine(QString());
}

void WhoisPage::QueryEditKeyDown(int Key)
{
    if (Key == 13) btnWhoisStartClick();
}

void WhoisPage::WhoisHostEditChange() { btnWhoisStartClick(); }

void WhoisPage::btnWhoisPasteClick()
{
    if (!ctx_.clipboardText) return;
    c_.WhoisHostEdit->setEditText(fromSjis(Trim(toSjis(ctx_.clipboardText()))));
    btnWhoisStartClick();
}

void WhoisPage::btnDomainPasteClick()
{
    if (!ctx_.clipboardText) return;
    c_.QueryEdit->setEditText(ctx_.clipboardText());
    btnWhoisStartClick();
}

void WhoisPage::btnWhoisCancelClick()
{
    ++pending_; // a queued next server of the chain is not asked
    cli_.Abort();
    if (running_ && !finishing_) {
        // Between two servers of a chain the client had nothing running to report.
        addLine(QStringLiteral("中止しました"));
        finishChain();
    }
    c_.btnWhoisStart->setEnabled(true);
}

void WhoisPage::btnWhoisClearClick()
{
    c_.EditDomain->clear();
    c_.QueryEdit->setEditText(QString());
    c_.edtIP->clear();
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void WhoisPage::WhoisCli1SessionConnected(int Error)
{
    if (Error == 0) addLine(QStringLiteral("Connected to host: ") + fromSjis(cli_.Host));
}

void WhoisPage::WhoisCli1QueryDone(int Error)
{
    if (!running_) return;
    const bool cutOff = Error == TWhoisCli::kTimeLimitError || Error == TWhoisCli::kSizeLimitError;
    if (Error == 0 || cutOff) {
        // Shown as the record writes it: the views hold every character, not only Shift_JIS's.
        const std::string answer = WhoisAnswerToUtf8(cli_.WhoisResp);
        QString text = QString::fromUtf8(answer);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        // A server that said nothing leaves no empty line. The answer goes in as a few large
        // edits, not a line at a time (each laid out on its own) nor as one (laid out in one pass).
        if (!answer.empty()) addLine(text);
        // What follows the record (the next server, the error line, the end) comes once the
        // record is in the view; a cancel meanwhile makes it stale.
        AfterFillingInPasses(c_.DisplayMemo, this, [this, Error, answer, token = pending_] {
            if (token == pending_) afterAnswer(Error, answer);
        });
        return;
    }
    afterAnswer(Error, std::string());
}

void WhoisPage::afterAnswer(int Error, const std::string &answer)
{
    if (Error == 0) {
        // The next server is asked from the loop, once the socket has finished with this one.
        const std::string next = WhoisReferral(answer);
        if (!next.empty() && chain_.Next(next)) {
            cli_.Host = next;
            const unsigned token = ++pending_;
            auto alive = alive_;
            QTimer::singleShot(0, this, [this, alive, token] {
                if (!*alive || token != pending_ || !running_) return;
                cli_.StartQuery();
            });
            return;
        }
    }
    if (Error != 0) addLine(WhoisErrorText(Error, fromSjis(cli_.Host)));
    finishChain();
}

void WhoisPage::finishChain()
{
    finishing_ = true;
    AfterFillingInPasses(c_.DisplayMemo, this, [this] { endChain(); });
}

void WhoisPage::endChain()
{
    finishing_ = false;
    running_ = false;
    c_.btnWhoisStart->setEnabled(true);
    c_.btnWhoisCancel->setEnabled(false);
    if (ctx_.argumentCount > 0) {
        // Requested from the loop: nothing is destroyed under the socket handler that got here.
        QTimer::singleShot(0, this, [this] { emit closeRequested(); });
    }
    // The view's text as it was added: reading a long record back out of the view would hold
    // the window again.
    const QString &all = record_;
    const QString lower = all.toLower();
    if (all.contains(QStringLiteral("公開している")) || all.contains(QStringLiteral("参考")) ||
        lower.contains(QStringLiteral("no match")) || lower.contains(QStringLiteral("not match")) ||
        lower.contains(QStringLiteral("not found"))) {
        if (TWhoisForm *f = ctx_.whoisForm ? ctx_.whoisForm() : nullptr) {
            f->setWindowTitle(QStringLiteral("Whoisｻｰﾊﾞの変更"));
            f->LabelServerDesc->setText(QStringLiteral("Whoisｻｰﾊﾞ"));
            f->LabelTryOther->setText(QStringLiteral("を変更して、「 他のｻｰﾊﾞ 」で試してください "));
            f->LabelOherWhoisServer->setText(c_.WhoisHostEdit->currentText());
            f->show();
            if (ctx_.TimerWhoisServer) ctx_.TimerWhoisServer->start();
        }
    }
    emit companyInfoFound(all);
}
