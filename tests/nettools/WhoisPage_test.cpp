// The whois road of the IP-address tools page, against scripted servers on names of a fixed hosts
// file (run inside a network namespace by netns-run.sh).
#include "nettools/WhoisPage.h"

#include "nettools/TWhoisForm.h"
#include "nettools/WhoisCli.h"
#include "platform/QtSjis.h"
#include "support/ScriptedServer.h"
#include "support/WaitUntil.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

namespace {

// Builds the tool page's controls under one root widget and wires a WhoisPage to the rig's own
// client, timer and notice form. It counts closeRequested and keeps the last companyInfoFound
// text. page is declared last, so C++ destroys it first, before the controls, client, timer and
// form it was built on.
struct PageRig {
    QWidget root;
    IpToolsControls c;
    TWhoisCli cli;
    QTimer timer;
    TWhoisForm form;
    int closes = 0;
    QString company;
    std::unique_ptr<WhoisPage> page;

    explicit PageRig(int port, int argumentCount = 0)
    {
        root.setObjectName(QStringLiteral("PageControlMainTopTab08WebCodeConversion"));
        FormBuilder b(&root);
        b.add(&root);
        c.build(b);
        // The interval is set before the page is built. The Japanese-notice test checks only that
        // the timer is running after a no-match answer.
        timer.setInterval(5000);
        TWhoisPageContext ctx;
        ctx.TimerWhoisServer = &timer;
        ctx.argumentCount = argumentCount;
        // Padded on both sides: the paste test expects the server box to hold the trimmed
        // "whois.two.test".
        ctx.clipboardText = [] { return QStringLiteral(" whois.two.test "); };
        // Hands the page this rig's form, so tests can check its visibility and the server name it
        // shows.
        ctx.whoisForm = [this] { return &form; };
        page = std::make_unique<WhoisPage>(c, cli, ctx);
        QObject::connect(page.get(), &WhoisPage::closeRequested, [this] { ++closes; });
        QObject::connect(page.get(), &WhoisPage::companyInfoFound, [this](const QString &t) { company = t; });
        // Every scripted server binds the same port (the second is given one.port()), so this one
        // port reaches whichever name the page connects to.
        cli.ServicePort = std::to_string(port);
    }
    void start(const QString &server, const QString &host = QStringLiteral("https://www.example.test/a/b"))
    {
        c.WhoisHostEdit->setEditText(server);
        c.edtHost->setEditText(host);
        page->btnWhoisStartClick();
    }
    // Polls for up to 10000 ms and returns false on timeout, which the tests assert so a hung
    // query fails instead of blocking.
    bool waitIdle() { return waitUntil([&] { return !page->running(); }, 10000); }
    // Splitting on '\n' keeps blank lines as empty strings, which is how the expected lists spell
    // the gap after the query header.
    QStringList memo() const { return c.DisplayMemo->toPlainText().split(QLatin1Char('\n')); }
};

class WhoisRoad : public testing::Test {
protected:
    void SetUp() override
    {
        // The test names resolve only through the hosts file inside the namespace, so outside it
        // these tests skip.
        if (!std::getenv("VK_NETNS")) GTEST_SKIP() << "runs under tests/nettools/netns-run.sh";
    }
    // Puts the connect timeout back to 21000 ms after every test, so a changed timeout does not
    // leak into the next one.
    void TearDown() override { wsock::SetConnectTimeout(21000); }
};

TEST_F(WhoisRoad, AnswerAndItsReferralAppearInOrder)
{
    ScriptedServer one("127.0.0.5", 0, [](const std::string &) {
        return std::string("Domain Name: example.test\r\n   Whois Server: whois.two.test\r\n");
    });
    ScriptedServer two("127.0.0.6", one.port(), [](const std::string &) { return std::string("Registrant: Example\r\n"); });
    ASSERT_TRUE(one.ok() && two.ok());
    PageRig r(one.port());
    r.start(QStringLiteral("whois.one.test"));
    // Checked straight after the click, before any event runs: the running state and the button
    // swap happen synchronously in the start handler.
    EXPECT_TRUE(r.page->running());
    EXPECT_FALSE(r.c.btnWhoisStart->isEnabled());
    EXPECT_TRUE(r.c.btnWhoisCancel->isEnabled());
    EXPECT_EQ(r.c.EditDomain->text(), QStringLiteral("www.example.test"));
    EXPECT_EQ(r.c.QueryEdit->currentText(), QStringLiteral("example.test"));
    ASSERT_TRUE(r.waitIdle());
    // Both servers get the same query line, the bare domain ended by CRLF; the referral does not
    // change the question.
    EXPECT_EQ(one.lastQuery(), "example.test\r\n");
    EXPECT_EQ(two.lastQuery(), "example.test\r\n");
    EXPECT_EQ(r.memo(), (QStringList{QStringLiteral(" 【 example.test 】"), QString(),
                                     QStringLiteral("Connected to host: whois.one.test"),
                                     QStringLiteral("Domain Name: example.test"),
                                     QStringLiteral("   Whois Server: whois.two.test"),
                                     QStringLiteral("Connected to host: whois.two.test"),
                                     QStringLiteral("Registrant: Example")}));
    EXPECT_TRUE(r.c.btnWhoisStart->isEnabled());
    EXPECT_FALSE(r.c.btnWhoisCancel->isEnabled());
    // The company copy is the whole memo: query header, blank line, and every connected line and
    // answer line.
    EXPECT_EQ(r.company, r.c.DisplayMemo->toPlainText());
    EXPECT_FALSE(r.form.isVisible());
}

TEST_F(WhoisRoad, ReferralChainsEnd)
{
    struct Row {
        const char *name;
        // The index counts answers across both servers together, not per server.
        std::vector<std::string> referrals; // the k-th answer names referrals[k]
        int asked;
    };
    // Rows end by name repeat (compared case-insensitively), by a two-server loop, and by the
    // five-server cap. In the last row the sixth referral is never asked, even though every name
    // is distinct.
    const Row rows[] = {
        {"names itself", {"whois.one.test"}, 1},
        {"two name each other", {"whois.two.test", "WHOIS.ONE.TEST"}, 2},
        {"longer than five, through dotted servers", {"whois.two.test", "127.0.0.5", "127.0.0.6", "127.5", "127.6", "127.0.5"}, 5},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both servers' callbacks bump this counter and the test thread reads it, so it must be
        // atomic.
        std::atomic<int> k{0};
        auto answer = [&](const std::string &) {
            int i = k++;
            // Past the list the label is empty, and WhoisReferral reads an empty "Whois Server:"
            // as no referral, which ends the chain.
            std::string ref = i < int(row.referrals.size()) ? row.referrals[std::size_t(i)] : "";
            return "answer " + std::to_string(i) + "\r\nWhois Server: " + ref + "\r\n";
        };
        ScriptedServer one("127.0.0.5", 0, answer);
        ScriptedServer two("127.0.0.6", one.port(), answer);
        PageRig r(one.port());
        r.start(QStringLiteral("whois.one.test"));
        ASSERT_TRUE(r.waitIdle());
        EXPECT_EQ(k.load(), row.asked);
        // Each server asked adds exactly one "Connected to host" line, so this count must match
        // the answers served.
        EXPECT_EQ(r.memo().filter(QStringLiteral("Connected to host: ")).size(), row.asked);
    }
}

TEST_F(WhoisRoad, FailuresGiveOneLine)
{
    ScriptedServer one("127.0.0.5", 0, [](const std::string &) { return std::string("x\r\n"); });
    struct Row {
        const char *server;
        bool cancel;
        const char *line;
    };
    const Row rows[] = {
        {"whois.three.test", false, "ﾄﾞﾒｲﾝ登録情報通知ｻｰﾋﾞｽが有効となっていません"},
        {"whois.nowhere.test", false, "Whoisｻｰﾊﾞ【 whois.nowhere.test 】が見つかりません"},
        {"whois.one.test", true, "中止しました"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.server);
        PageRig r(one.port());
        r.start(QString::fromLatin1(row.server));
        // The cancel comes synchronously, before the event loop has run, so the query is stopped
        // before any answer.
        if (row.cancel) r.page->btnWhoisCancelClick();
        ASSERT_TRUE(r.waitIdle());
        EXPECT_EQ(r.memo().last(), QString::fromUtf8(row.line));
        // Three lines means no "Connected to host" line and no partial answer sit between the
        // header and the failure line.
        EXPECT_EQ(r.memo().size(), 3) << "the query, an empty line, the one line";
        EXPECT_TRUE(r.c.btnWhoisStart->isEnabled());
    }
}

TEST_F(WhoisRoad, ACancelInsideAChainKeepsWhatCameAndSaysSo)
{
    std::atomic<bool> release{false};
    ScriptedServer one("127.0.0.5", 0, [](const std::string &) { return std::string("first\r\nWhois Server: whois.two.test\r\n"); });
    ScriptedServer two("127.0.0.6", one.port(), [&](const std::string &) {
        // Sleeps in 10 ms steps while adding 10 to waited, so the wait is bounded at about 10 s
        // unless released.
        for (int waited = 0; !release && waited < 10000; waited += 10) usleep(10000);
        return std::string("never shown\r\n");
    });
    PageRig r(one.port());
    r.start(QStringLiteral("whois.one.test"));
    // Waiting for this line makes the cancel land while the second server holds the connection
    // without answering.
    ASSERT_TRUE(waitUntil([&] { return r.memo().contains(QStringLiteral("Connected to host: whois.two.test")); }, 10000));
    r.c.btnWhoisCancel->click();
    // Released only after the cancel, so the second answer can never arrive first. The callback
    // then stops waiting instead of running out its loop.
    release = true;
    // Checked without waiting: the cancel click ends the run at once, not when the blocked server
    // returns.
    EXPECT_FALSE(r.page->running());
    // Skips the header, blank line and first connected line. The first answer and the second
    // connection are kept, and the cancel line follows with nothing after it.
    EXPECT_EQ(r.memo().mid(3), (QStringList{QStringLiteral("first"), QStringLiteral("Whois Server: whois.two.test"),
                                            QStringLiteral("Connected to host: whois.two.test"),
                                            QStringLiteral("中止しました")}));
    EXPECT_TRUE(r.c.btnWhoisStart->isEnabled());
    EXPECT_FALSE(r.c.btnWhoisCancel->isEnabled());
}

TEST_F(WhoisRoad, ASilentServerIsCutOffWithoutAnEmptyLine)
{
    std::atomic<bool> release{false};
    ScriptedServer one("127.0.0.5", 0, [&](const std::string &) {
        // Holds the connection open, saying nothing, until the test has seen the cut.
        for (int waited = 0; !release && waited < 10000; waited += 10) usleep(10000);
        return std::string();
    });
    PageRig r(one.port());
    // Set before start so this run picks up the 300 ms cap instead of the default.
    r.cli.MaxAnswerMs = 300;
    r.start(QStringLiteral("whois.one.test"));
    ASSERT_TRUE(r.waitIdle());
    // Released only after the page is idle, so the server stays silent for the whole run and the
    // cut must come from the cap.
    release = true;
    EXPECT_EQ(r.memo(), (QStringList{QStringLiteral(" 【 example.test 】"), QString(),
                                     QStringLiteral("Connected to host: whois.one.test"),
                                     QStringLiteral("ｻｰﾊﾞの応答が終わらないため、打ち切りました")}));
}

// An answer past the bound (some 35,000 lines) is cut there and shown whole up to the cut, in
// order, in a few edits of many lines each: not a line at a time (each an edit and a layout of
// its own), nor in one edit, which lays the whole record out in one pass of the window. The
// window answers between the pieces: an event queued when the first piece is in runs before
// the last one is.
TEST_F(WhoisRoad, AnAnswerCutAtItsBoundGoesIntoTheViewInPiecesTheWindowAnsweringBetween)
{
    std::string answer;
    for (int i = 0; answer.size() < (std::size_t(1) << 20) + 4096; ++i)
        answer += "line " + std::to_string(i) + ": registrant data\r\n";
    ScriptedServer one("127.0.0.5", 0, [&](const std::string &) { return answer; });
    ASSERT_TRUE(one.ok());
    PageRig r(one.port());
    int edits = 0, mostLines = 0, linesWhenAnswered = -1;
    // contentsChange reports the position and the number of characters added, so each call counts
    // as one edit. The blocks spanned by the added text give its line count.
    QObject::connect(r.c.DisplayMemo->document(), &QTextDocument::contentsChange, [&](int at, int, int added) {
        ++edits;
        const QTextDocument *d = r.c.DisplayMemo->document();
        const int from = d->findBlock(at).blockNumber();
        // The end is clamped to characterCount() - 1, the last valid cursor position, because at +
        // added can reach characterCount().
        const int to = d->findBlock(std::min(at + added, d->characterCount() - 1)).blockNumber();
        mostLines = std::max(mostLines, to - from);
        // A queued event, asked once the record has begun to come in.
        if (linesWhenAnswered < 0 && d->blockCount() > 1000) {
            linesWhenAnswered = 0;
            // A zero-delay single shot is queued to the event loop. It records the block count
            // when it runs, which is below the final count only if it ran between pieces.
            QTimer::singleShot(0, [&] { linesWhenAnswered = r.c.DisplayMemo->document()->blockCount(); });
        }
    });
    r.start(QStringLiteral("whois.one.test"));
    ASSERT_TRUE(r.waitIdle());
    const QStringList m = r.memo();
    ASSERT_GT(m.size(), 30000);
    // Offset 3 skips the header, the blank line and the connected line, so m[i + 3] is answer line
    // i.
    for (int i : {0, 1, 20000, 30000}) EXPECT_EQ(m[i + 3], QStringLiteral("line %1: registrant data").arg(i));
    EXPECT_TRUE(m.last().contains(QStringLiteral("打ち切"))) << m.last().toStdString();
    EXPECT_EQ(r.company, r.c.DisplayMemo->toPlainText()) << "the copy waits for the whole record";
    EXPECT_LE(edits, 1000) << "the answer went in a line at a time";
    EXPECT_LE(mostLines, 1000) << "the answer went in as one edit";
    EXPECT_GT(linesWhenAnswered, 0) << "the queued event never ran";
    EXPECT_LT(linesWhenAnswered, m.size()) << "the window answered only once the whole record was in";
}

// Converts UTF-8 text into the named iconv charset so tests can serve answers as a server in that
// charset would send them. The buffer is four times the input plus 16 bytes.
std::string fromUtf8(const char *to, const std::string &utf8)
{
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(utf8.size() * 4 + 16, '\0');
    char *in = const_cast<char *>(utf8.data());
    char *o = out.data();
    size_t il = utf8.size(), ol = out.size();
    iconv(cd, &in, &il, &o, &ol);
    // The flush call with null input writes any closing shift sequence, which ISO-2022-JP needs to
    // end in ASCII mode.
    iconv(cd, nullptr, nullptr, &o, &ol);
    iconv_close(cd);
    // ol is the unused room left, so the new size is the byte count iconv wrote.
    out.resize(out.size() - ol);
    return out;
}

std::string toIso2022jp(const std::string &utf8) { return fromUtf8("ISO-2022-JP", utf8); }

// The first answer is UTF-8 mixing kanji, half-width kana and Latin accents, and names its
// referral as a URL. The second answer is EUC-JP with bare LF line ends.
TEST_F(WhoisRoad, RecordsInUtf8AndEucJpReadAndTodaysReferralIsFollowed)
{
    const std::string first = "[登録者名] 日本語の組織 ｶﾅ Jürgen Müller, Zürich\r\n"
                              "Registrar WHOIS Server: https://whois.two.test/\r\n";
    const std::string second = "[住所] 東京都千代田区 ｶﾅ\n[状態] 有効\n";
    ScriptedServer one("127.0.0.5", 0, [&](const std::string &) { return first; });
    ScriptedServer two("127.0.0.6", one.port(), [&](const std::string &) { return fromUtf8("EUC-JP-MS", second); });
    PageRig r(one.port());
    r.start(QStringLiteral("whois.one.test"));
    ASSERT_TRUE(r.waitIdle());
    // The URL-form referral is reduced to the host and followed exactly once.
    EXPECT_EQ(two.connections(), 1);
    EXPECT_EQ(r.memo(), (QStringList{QStringLiteral(" 【 example.test 】"), QString(),
                                     QStringLiteral("Connected to host: whois.one.test"),
                                     QStringLiteral("[登録者名] 日本語の組織 ｶﾅ Jürgen Müller, Zürich"),
                                     QStringLiteral("Registrar WHOIS Server: https://whois.two.test/"),
                                     QStringLiteral("Connected to host: whois.two.test"),
                                     QStringLiteral("[住所] 東京都千代田区 ｶﾅ"), QStringLiteral("[状態] 有効")}));
    EXPECT_EQ(r.company, r.c.DisplayMemo->toPlainText()) << "the copy is the decoded record";
}

TEST_F(WhoisRoad, JapaneseAnswerNoticeAndTheCloseAfterTheFirstAnswer)
{
    const std::string text = "[ドメイン名] EXAMPLE.TEST\r\n該当するデータがありません no match\r\n";
    ScriptedServer one("127.0.0.5", 0, [&](const std::string &) { return toIso2022jp(text); });
    // An argument count of 1 makes the page emit closeRequested after the first answer; with the
    // default of 0 no close is expected.
    PageRig r(one.port(), 1);
    r.start(QStringLiteral("whois.one.test"));
    ASSERT_TRUE(r.waitIdle());
    QStringList m = r.memo();
    ASSERT_GE(m.size(), 5);
    EXPECT_EQ(m[3], QStringLiteral("[ドメイン名] EXAMPLE.TEST"));
    EXPECT_EQ(m[4], QStringLiteral("該当するデータがありません no match"));
    // The "no data" phrase inside an ISO-2022-JP answer is still found once decoded, and the
    // notice names the server that answered.
    EXPECT_TRUE(r.form.isVisible()) << "no match: the notice shows";
    EXPECT_EQ(r.form.LabelOherWhoisServer->text(), QStringLiteral("whois.one.test"));
    EXPECT_TRUE(r.timer.isActive());
    ASSERT_TRUE(waitUntil([&] { return r.closes == 1; }, 2000));
}

TEST_F(WhoisRoad, StartsOnlyWhenItShould)
{
    ScriptedServer one("127.0.0.5", 0, [](const std::string &) { return std::string("x\r\n"); });
    PageRig r(one.port());
    r.start(QStringLiteral("example-server.test"));
    EXPECT_FALSE(r.page->running()) << "a server text without \"whois\" starts nothing";
    r.start(QStringLiteral("whois.one.test"));
    // The first run is asynchronous, so this click and the Enter key after it both arrive while it
    // is running and must be refused.
    r.page->btnWhoisStartClick();
    r.page->QueryEditKeyDown(13);
    ASSERT_TRUE(r.waitIdle());
    EXPECT_EQ(one.connections(), 1) << "a start while a query runs is refused";
    // The paste trims the clipboard text, puts it in the server box and starts a query in one
    // step.
    r.page->btnWhoisPasteClick(); // pastes " whois.two.test " and starts once
    EXPECT_EQ(r.c.WhoisHostEdit->currentText(), QStringLiteral("whois.two.test"));
    EXPECT_TRUE(r.page->running());
    ASSERT_TRUE(r.waitIdle());
    r.page->btnWhoisClearClick();
    EXPECT_TRUE(r.c.EditDomain->text().isEmpty());
    EXPECT_TRUE(r.c.QueryEdit->currentText().isEmpty());
}

TEST(WhoisRules, HostPartAndReferral)
{
    // The host is taken from a URL or bare text by dropping the scheme, user info, port, path and
    // surrounding blanks. Any IPv6 literal, bracketed or not, gives an empty host.
    const std::pair<const char *, const char *> hosts[] = {
        {"https://www.example.test/a/b", "www.example.test"}, {"http://h:8080/x", "h"},
        {"  example.test  ", "example.test"},                  {"http://user:pw@h.test/", "h.test"},
        {"192.0.2.1", "192.0.2.1"},                            {"", ""},
        {"1 /", "1"},                                          {"http://h.test :80/", "h.test"},
        {"http://[2001:db8::1]/", ""},                         {"http://[2001:db8::1]:8080/x", ""},
        {"2001:db8::1", ""}};
    for (auto [in, out] : hosts) EXPECT_EQ(WhoisHostPart(in), out) << in;
    // Brackets, even an unclosed one, or bare colon groups mark an IPv6 host. A port colon after a
    // name or user info does not.
    for (const char *v6 : {"http://[2001:db8::1]/", "https://u@[::1]:443/", "[fe80::1", "::1", "2001:db8::1"})
        EXPECT_TRUE(NamesIpv6Host(v6)) << v6;
    for (const char *v4 : {"http://h:8080/x", "192.0.2.1", "http://user:pw@h.test/", ""})
        EXPECT_FALSE(NamesIpv6Host(v4)) << v4;

    // The first matching label line wins, and the label is matched case-insensitively at the start
    // of a line after blanks; a label in mid-line text is skipped. An empty value moves on to the
    // next label. NUL, a lone CR or a port ends the name, and URL forms give their host.
    const std::pair<std::string, const char *> referrals[] = {
        {"a\r\n   Whois Server: whois.two.test \r\nWhois Server: later\r\n", "whois.two.test"},
        {"Registrar WHOIS Server: whois.example.jp\r\n", "whois.example.jp"},
        {"   registrar whois server:whois.example.jp\n", "whois.example.jp"},
        {"Registrar WHOIS Server: \r\nRegistrar: X\r\nWhois Server: whois.two.test\r\n", "whois.two.test"},
        {std::string("Whois Server: whois.two.test\0junk\r\n", 33), "whois.two.test"},
        {"Whois Server: whois.two.test\rjunk\r\n", "whois.two.test"},
        {"Whois Server: whois.two.test:43\r\n", "whois.two.test"},
        {"Whois Server: " + std::string(120, 'w') + "\r\n", nullptr},
        {"nothing here\r\n", ""},
        {"Whois Server:\r\n", ""},
        {"Registrar WHOIS Server: https://whois.reg.test/\r\n", "whois.reg.test"},
        {"Whois Server: whois://u@whois.reg.test:43\r\n", "whois.reg.test"},
        {"NOTICE: ask the Whois Server: of your registrar.\r\nRegistrar WHOIS Server: whois.reg.test\r\n",
         "whois.reg.test"},
    };
    for (const auto &[answer, server] : referrals)
        EXPECT_EQ(WhoisReferral(answer), server ? std::string(server) : std::string(99, 'w')) << answer;

    // Start counts as the first server. Next refuses a name already in the chain and any fifth
    // step: one plus a to d already makes five.
    TWhoisChain chain;
    chain.Start("whois.one.test");
    EXPECT_FALSE(chain.Next("WHOIS.ONE.TEST"));
    EXPECT_TRUE(chain.Next("a"));
    EXPECT_TRUE(chain.Next("b"));
    EXPECT_TRUE(chain.Next("c"));
    EXPECT_TRUE(chain.Next("d"));
    EXPECT_FALSE(chain.Next("e")) << "five servers at most";
}

TEST(WhoisRules, AnswersAreDecodedByWhatTheyAre)
{
    const std::string text = "[ドメイン名] 例え.jp\r\n[登録者名] 日本語の組織 ｶﾅ\r\n";
    const std::string kanaFree = "[ドメイン名] 例え.jp\r\n[登録者名] 日本語の組織\r\n"; // ISO-2022-JP has no ｶﾅ
    struct Row {
        const char *name;
        std::string utf8, raw;
    };
    // Each row serves the same text in a different charset and expects the same UTF-8 back. A
    // byte-order mark is dropped, and plain ASCII passes through unchanged.
    const Row rows[] = {
        {"UTF-8", text, text},
        {"UTF-8 with a byte-order mark", text, "\xEF\xBB\xBF" + text},
        {"EUC-JP", text, fromUtf8("EUC-JP-MS", text)},
        {"ISO-2022-JP", kanaFree, toIso2022jp(kanaFree)},
        {"Shift_JIS", text, fromUtf8("CP932", text)},
        {"ASCII", "plain ascii\r\n", "plain ascii\r\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An empty raw string would make the comparison say nothing about decoding, so it is
        // refused first.
        ASSERT_FALSE(row.raw.empty());
        EXPECT_EQ(WhoisAnswerToUtf8(row.raw), row.utf8);
    }
    // An answer cut at its size bound inside a character is still read as what it is.
    EXPECT_EQ(WhoisAnswerToUtf8(text + "\xE6\x97").substr(0, text.size()), text);
    // ... and its cut character goes, whatever its length: what remains is whole UTF-8.
    for (const std::string cut : {"\xE6\x97", "\xE6", "\xC3", "\xF0\x9F\x98"})
        EXPECT_EQ(WhoisAnswerToUtf8(text + "é" + cut), text + "é") << cut.size();
    EXPECT_EQ(WhoisAnswerToUtf8(text + "\xF0\x9F\x98\x80"), text + "\xF0\x9F\x98\x80") << "a whole character stays";
    // A character cut before the end of a record is U+FFFD: the window never gets bytes that
    // are no UTF-8.
    const std::string record = text + text + text;
    for (const std::string cut : {"\xE6\x97", "\xE6", "\xC3", "\xF0\x9F\x98"})
        EXPECT_EQ(WhoisAnswerToUtf8(record + cut + "é\r\n" + record), record + "\xEF\xBF\xBD" + "é\r\n" + record) << cut.size();
    // An EUC-JP answer ending in a lone lead byte is still decoded as EUC-JP, not given up on.
    EXPECT_EQ(WhoisAnswerToUtf8(fromUtf8("EUC-JP-MS", text) + "\xC6").substr(0, text.size()), text);
    // Letters Shift_JIS lacks stay as the record writes them.
    const std::string foreign = "Registrant Name: Jürgen Müller, Zürich Łódź\r\n";
    // Latin letters outside Shift_JIS come through unchanged, not replaced.
    EXPECT_EQ(WhoisAnswerToUtf8(foreign), foreign);
}

TEST(WhoisPageRefusals, OneLineSaysWhy)
{
    // Port 1 is never dialled: both starts here are refused before any connection.
    PageRig r(1);
    r.c.DisplayMemo->appendPlainText(QStringLiteral("earlier record"));
    r.start(QStringLiteral("example-server.test"));
    EXPECT_FALSE(r.page->running()) << "a server text without \"whois\" starts nothing";
    // A refusal appends one reason line and keeps earlier memo text. It also switches to the whois
    // tab.
    EXPECT_EQ(r.memo(), (QStringList{QStringLiteral("earlier record"),
                                     QStringLiteral("Whoisｻｰﾊﾞ【 example-server.test 】は名前に「whois」を含まないため、問い合わせません")}));
    EXPECT_EQ(r.c.PageControlTraceRoute->currentWidget(), r.c.PageControlTraceRouteTab02Whois);

    // Cleared first, so the IPv6 refusal can be checked as the only line.
    r.c.DisplayMemo->clear();
    r.start(QStringLiteral("whois.one.test"), QStringLiteral("http://[2001:db8::1]/"));
    EXPECT_FALSE(r.page->running());
    EXPECT_TRUE(r.c.EditDomain->text().isEmpty()) << "no piece of the literal in the domain box";
    // For an IPv6 host the page starts nothing and writes only this text.
    EXPECT_EQ(r.memo(), QStringList{Ipv6NotSupportedText()});
}

TEST(WhoisPageView, RecordColumnsLineUp)
{
    PageRig r(1);
    // Every character takes whole columns: half-width one, Japanese two.
    const QFontMetrics m(r.c.DisplayMemo->font());
    // Eight half-width characters set the reference width. Four Japanese characters, and two pairs
    // of half-width kana with four spaces, must match it, so each Japanese character takes two
    // columns.
    const int w = m.horizontalAdvance(QStringLiteral("WWWWWWWW"));
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("iiiiiiii")), w);
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("日本語の")), w);
    EXPECT_EQ(m.horizontalAdvance(QStringLiteral("ｶﾅｶﾅ    ")), w);
}

} // namespace
