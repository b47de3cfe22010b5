#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/EngineWait.h"
#include "platform/OffWindowThread.h"
#include "htmledit/EditorPageScript.h"
#include "htmledit/HtmlEditUnit.h"
#include "platform/QtSjis.h"
#include "platform/TWebbrowser.h"
#include "base/FileUtils.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "encoding/TextConverter.h"
#include "net/WebFetch.h"
#include <QApplication>
#include <QChildEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>
#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <cstdio>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace htmledit;

namespace {
const QString kAboutBlank = QStringLiteral("about:blank");

// Which double-byte codes of an encoding stand for no character as the program reads them: such
// a code is well formed, but reads as "・" (Shift_JIS 85 40, FC CB) and is as lost to a save as
// a broken byte. Keyed by the code's last two bytes; made once, off the window's thread.
std::vector<bool> unmappedTable(bool Euc, bool Supplementary)
{
    std::vector<bool> t(0x10000, false);
    const auto read = [&](std::string code) {
        const std::string u = Euc ? EucToUtf8(code) : SjisToUtf8(code);
        return u.compare(0, 3, "\xE3\x83\xBB") == 0 || u.find('?') != std::string::npos || u.find("\xEF\xBF\xBD") != std::string::npos;
    };
    for (unsigned a = 0x81; a <= 0xFE; ++a)
        for (unsigned b = 0x40; b <= 0xFE; ++b) {
            if (Euc ? a < 0xA1 || b < 0xA1 : (a > 0x9F && a < 0xE0) || a > 0xFC || b == 0x7F || b > 0xFC) continue;
            std::string code;
            if (Supplementary) code += '\x8F';
            code += char(a);
            code += char(b);
            // The middle dot itself is a character.
            const bool dot = !Supplementary && (Euc ? a == 0xA1 && b == 0xA6 : a == 0x81 && b == 0x45);
            t[a << 8 | b] = !dot && read(code);
        }
    return t;
}

// The bytes of well-formed codes that read as no character (two or three a code).
std::size_t unmappedCodeBytes(std::string_view Bytes, TCharset Charset)
{
    if (Charset != TCharset::Sjis && Charset != TCharset::Euc) return 0;
    static const std::vector<bool> sjis = unmappedTable(false, false), euc = unmappedTable(true, false),
                                   euc0212 = unmappedTable(true, true);
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes.data());
    const std::size_t n = Bytes.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned c = p[i];
        if (c < 0x80) continue;
        if (Charset == TCharset::Sjis) {
            const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
            if (!lead || i + 1 == n) continue;
            const unsigned t = p[i + 1];
            if (t < 0x40 || t == 0x7F || t > 0xFC) continue;
            if (sjis[c << 8 | t]) bytes += 2;
            ++i;
        } else if (c == 0x8E) {
            ++i;
        } else if (c == 0x8F) {
            if (i + 2 >= n || p[i + 1] < 0xA1 || p[i + 1] == 0xFF || p[i + 2] < 0xA1 || p[i + 2] == 0xFF) continue;
            if (euc0212[p[i + 1] << 8 | p[i + 2]]) bytes += 3;
            i += 2;
        } else if (c >= 0xA1 && c <= 0xFE && i + 1 < n && p[i + 1] >= 0xA1 && p[i + 1] <= 0xFE) {
            if (euc[c << 8 | p[i + 1]]) bytes += 2;
            ++i;
        }
    }
    return bytes;
}
const quint32 kWorld = QWebEngineScript::ApplicationWorld;

QString svgUrl(const QString &svg)
{
    return QStringLiteral("url(\"data:image/svg+xml;base64,") + QString::fromLatin1(svg.toUtf8().toBase64()) +
           QStringLiteral("\")");
}

// A 43 x 14 tab-shaped label, pointed right for a start tag and left for an end tag.
QString labelGlyph(const QString &text, bool start)
{
    const QString shape = start ? QStringLiteral("M0.5,0.5 H35 L42.5,7 L35,13.5 H0.5 Z")
                                : QStringLiteral("M8,0.5 H42.5 V13.5 H8 L0.5,7 Z");
    return svgUrl(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='43' height='14'>"
                                 "<path d='%1' fill='#ffffe0' stroke='#808080'/>"
                                 "<text x='%2' y='10.5' font-family='monospace' font-size='10' fill='black'>%3</text></svg>")
                      .arg(shape)
                      .arg(start ? 3 : 11)
                      .arg(text));
}

// A 20 x 15 square glyph with a picture drawn by Body.
QString squareGlyph(const QString &body)
{
    return svgUrl(QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='15'>"
                                 "<rect x='0.5' y='0.5' width='19' height='14' fill='#ffffe0' stroke='#808080'/>%1</svg>")
                      .arg(body));
}

QString glyphSheet()
{
    const QString pilcrow = QStringLiteral("<text x='6' y='12' font-family='monospace' font-size='12'>&#182;</text>");
    const QString pbgn = squareGlyph(QStringLiteral("<g transform='translate(20,0) scale(-1,1)'>") + pilcrow + QStringLiteral("</g>"));
    const QString pend = squareGlyph(pilcrow);
    const QString style = squareGlyph(QStringLiteral(
        "<rect x='2' y='2' width='3' height='2' fill='red'/><rect x='2' y='5' width='3' height='2' fill='lime'/>"
        "<rect x='2' y='8' width='3' height='2' fill='blue'/><rect x='2' y='11' width='3' height='2' fill='yellow'/>"
        "<text x='7' y='11' font-family='monospace' font-size='9'>A</text>"
        "<rect x='13' y='4' width='5' height='7' fill='none' stroke='black'/>"));
    const QString script = squareGlyph(QStringLiteral(
        "<path d='M4,3 H15 V12 H4 Z' fill='white' stroke='black'/><path d='M6,6 H13 M6,8 H13 M6,10 H11' stroke='black'/>"));
    QString css;
    auto pair = [&](const char *tag, const QString &a, const QString &b) {
        css += QStringLiteral("%1::before{content:%2;vertical-align:middle}%1::after{content:%3;vertical-align:middle}")
                   .arg(QLatin1String(tag), a, b);
    };
    pair("p", pbgn, pend);
    pair("div", labelGlyph(QStringLiteral("div"), true), labelGlyph(QStringLiteral("/div"), false));
    pair("span", labelGlyph(QStringLiteral("span"), true), labelGlyph(QStringLiteral("/span"), false));
    pair("form", labelGlyph(QStringLiteral("form"), true), labelGlyph(QStringLiteral("/form"), false));
    auto box = [&](const char *tag, const QString &img) {
        css += QStringLiteral("body %1{display:inline-block!important;width:20px;height:15px;overflow:hidden;"
                              "font-size:0;color:transparent;white-space:nowrap;vertical-align:middle;"
                              "background:%2 no-repeat}")
                   .arg(QLatin1String(tag), img);
    };
    box("script", script);
    box("style", style);
    // A return mark after each line break, which keeps the break: a break given a content of its
    // own draws its after-box, and the mark's own line end under pre breaks the line. An anchor
    // beside each image, in its padding. Neither touches the document.
    const QString br = squareGlyph(QStringLiteral("<path d='M14,3 V9 H6' fill='none' stroke='black' stroke-width='1.5'/>"
                                                  "<path d='M8,6 L5,9 L8,12' fill='none' stroke='black' stroke-width='1.5'/>"));
    const QString anchor = squareGlyph(QStringLiteral(
        "<circle cx='10' cy='3.5' r='1.5' fill='none' stroke='black'/><path d='M10,5 V13 M7,7 H13' stroke='black'/>"
        "<path d='M5,9 Q6,13 10,13 Q14,13 15,9' fill='none' stroke='black'/>"));
    css += QStringLiteral("br{content:\"\"}br::after{content:%1 \"\\A\";white-space:pre}").arg(br);
    css += QStringLiteral("img{padding-left:20px!important;background:%1 no-repeat left center!important}").arg(anchor);
    return css;
}

QString zeroBorderSheet()
{
    return QStringLiteral(
        "table:is([border='0'],:not([border])){outline:1px dotted #808080}"
        "table:is([border='0'],:not([border]))>*>tr>:is(td,th){outline:1px dotted #808080}");
}

int keyCodeOf(const QKeyEvent *e)
{
    const int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Escape: return 27;
    default: return k;
    }
}
// What a page's parse meets before its first element (blanks, comments, an XML declaration,
// which HTML reads as a comment) up to its doctype, which sets the document's mode; empty when
// the page has no doctype there.
QString prologOf(const QString &Page)
{
    const QStringView page(Page);
    qsizetype at = 0;
    for (;;) {
        while (at < page.size() && (page[at] == u' ' || page[at] == u'\t' || page[at] == u'\n' || page[at] == u'\r' ||
                                    page[at] == u'\f'))
            ++at;
        const QStringView rest = page.mid(at);
        qsizetype end = -1;
        if (rest.startsWith(u"<!--")) {
            end = page.indexOf(u"-->", at + 4);
            if (end >= 0) end += 3;
        } else if (rest.startsWith(u"<?")) {
            end = page.indexOf(u'>', at);
            if (end >= 0) ++end;
        } else if (rest.left(9).compare(u"<!doctype", Qt::CaseInsensitive) == 0) {
            end = page.indexOf(u'>', at);
            return end < 0 ? QString() : Page.left(end + 1);
        }
        if (end < 0) return QString();
        at = end;
    }
}

// Editors made while engines are deferred, waiting for startDeferredEngines.
bool g_deferEngines = false;
std::vector<QPointer<TProfDHTMLEdit2>> g_deferredEditors;

const QString kSentReadScript = QStringLiteral("vk-edit-sent-read");
// A slice of the read a loading page sends: a quarter megabyte, as an asked-for slice is.
constexpr int kSentSlice = 1 << 18;
} // namespace

struct TProfDHTMLEdit2::SentRead {
    quint64 load = 0;
    int count = 0, next = 0;
    std::vector<QString> parts;  // those come before the one next in the text
    std::vector<bool> came;
    QString text;
    bool failed = false, whole = false;
    // Made from the whole text off the window's thread, each owning its copy: the document's
    // markup for the stored source, and the writer's tree.
    QFuture<std::optional<QString>> markup;
    QFuture<DomSnapshot> tree;
};

TProfDHTMLEdit2::TProfDHTMLEdit2(QWidget *parent) : TCustomProfDHTMLEdit(parent)
{
    token_ = QStringLiteral("vk-edit:") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(':');
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    browser_ = new TWebbrowser(this);
    lay->addWidget(browser_);
    setFocusPolicy(Qt::StrongFocus);
    machine_.create();
    if (g_deferEngines)
        g_deferredEditors.push_back(this);
    else
        createEngine();
}

void TProfDHTMLEdit2::deferEngines(bool On) { g_deferEngines = On; }

void TProfDHTMLEdit2::startDeferredEngines()
{
    const auto editors = std::exchange(g_deferredEditors, {});
    for (const QPointer<TProfDHTMLEdit2> &ed : editors)
        if (ed) ed->createEngine();
}

void TProfDHTMLEdit2::createEngine()
{
    if (engineMade_) return;
    engineMade_ = true;
    auto *page = browser_->page();
    QWebEngineSettings *s = page->settings();
    // The page as authored: its own scripts never run here, in edit or browse mode.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    // An address whose page names no encoding: the engine's detection finds Shift_JIS and EUC-JP
    // but never reports UTF-8 for a web page, and falls back to this. (A file is given to the
    // engine as this program reads it.)
    s->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    browser_->view()->setAcceptDrops(false);
    browser_->view()->setContextMenuPolicy(Qt::NoContextMenu);
    browser_->setSilent(true);
    setFocusProxy(browser_->view());

    QWebEngineScript script;
    script.setName(QStringLiteral("vk-edit"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(kWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(editorPageScript(token_));
    page->scripts().insert(script);

    connect(browser_, &TWebbrowser::BeforeNavigate2, this, &TProfDHTMLEdit2::onBeforeNavigate);
    connect(browser_, &TWebbrowser::NavigateComplete2, this, [this] { onLoadStarted(); });
    // The document's set-up reads the page, which the engine cannot answer while its own
    // callback is on the stack: completions are handled from the event loop.
    connect(browser_, &TWebbrowser::DocumentComplete, this, [this] {
        const bool ok = browser_->hasDocument();
        const QString url = browser_->LocationURL();
        const auto id = started_ ? machine_.current() : 0;
        QTimer::singleShot(0, this, [this, ok, url, id] { onDocumentComplete(ok, url, id); });
    });
    // Queued: a handler may load or wait, which the engine cannot do inside its callback.
    connect(browser_, &TWebbrowser::ConsoleMessage, this, &TProfDHTMLEdit2::onConsole, Qt::QueuedConnection);
    browser_->view()->installEventFilter(this);
    watchFocusProxy();
    navigateOwn(kAboutBlank);
}

TProfDHTMLEdit2::~TProfDHTMLEdit2()
{
    if (wait_) wait_->stop();
    letGo(sent_);
    letGo(treeAhead_);
}

QString TProfDHTMLEdit2::GetAbout() const
{
    return QStringLiteral("v2.0.3.8 (Qt WebEngine %1)").arg(QString::fromLatin1(qVersion()));
}

unsigned TProfDHTMLEdit2::GetHostInfo() const
{
    return HostInfoFlags(UseDivOnCarriageReturn, Flat, ScrollBars, FlatScrollBars);
}

void TProfDHTMLEdit2::SetFlat(bool Value)
{
    Flat = Value;
    setFrameStyle(Flat ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

quint64 TProfDHTMLEdit2::documentGeneration() const { return browser_->loadGeneration() + ownWrites_; }

TWebbrowser *TProfDHTMLEdit2::browser() const
{
    const_cast<TProfDHTMLEdit2 *>(this)->createEngine();
    return browser_;
}

QWidget *TProfDHTMLEdit2::focusTarget() const
{
    const_cast<TProfDHTMLEdit2 *>(this)->createEngine();
    QWidget *p = browser_->view()->focusProxy();
    return p ? p : browser_->view();
}

namespace {
// The reset after a load that passed its bound waits at most this long for its blank document.
qint64 resetBoundMs(double TimeoutSeconds) { return qint64(std::min(TimeoutSeconds * 1000.0, 10000.0)); }
}  // namespace

bool TProfDHTMLEdit2::TryGetDocument() const { return !IsBusy() && browser_->hasView(); }

QVariant TProfDHTMLEdit2::evalDoc(const QString &Script)
{
    if (!browser_->hasView()) return {};
    const int ms = int(std::min(timeout_ * 1000.0, 600000.0));
    // The page script comes along (it installs itself once): an engine-made document may
    // have come without it.
    // A script carrying a large page is put together off the window's thread.
    const QString js = platform::OffWindowThread(Script.size(), [&] {
        return editorPageScript(token_) + QStringLiteral(";(function(){var e=window.__vkEdit;if(!e)return null;") + Script +
               QStringLiteral("})()");
    });
    // A fresh document's renderer drops the first script it is given (nearly always, as a load
    // ends): tiny probes, the first with a bound of a few frames and each next one longer, until
    // one answers, so that no real read waits out a long bound and a busy renderer is not
    // flooded. A probe answered late is dropped harmlessly.
    if (probedGeneration_ != documentGeneration()) {
        QElapsedTimer t;
        t.start();
        int bound = 20;
        // The program's end answers no probe: the loop would run out its whole bound.
        while (t.elapsed() < std::min(ms, 5000) && !TWebbrowser::terminating() &&
               !browser_->evalSync(QStringLiteral("1"), bound, kWorld).isValid())
            bound = std::min(bound * 2, 320);
        probedGeneration_ = documentGeneration();
    }
    // A fresh renderer can drop the first answer: a short first bound, then the full one.
    QVariant v = browser_->evalSync(js, std::min(ms, 5000), kWorld);
    if (!v.isValid() && ms > 5000) v = browser_->evalSync(js, ms, kWorld);
    return v;
}

QVariant TProfDHTMLEdit2::evalText(const QString &Expression)
{
    // A large text comes over a slice at a time: the engine hands a script's answer to the
    // window's thread whole, and a large page's markup whole would hold the window.
    constexpr int kSlice = 1 << 18;
    const QVariant v = evalDoc(QStringLiteral("return e.hold(%1, %2);").arg(Expression).arg(kSlice));
    if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::QString) return v;
    const qsizetype length = qsizetype(v.toDouble());
    // A few slices are asked for ahead, each by its number: one asked for only once the last had
    // come left the engine idle through each answer's way to the window (most of a large page's
    // read). Two of a quarter megabyte each: no more than the half megabyte one slice was may
    // come to the window in one pass.
    constexpr int kAhead = 2;
    const int count = int((length + kSlice - 1) / kSlice);
    struct Answers {
        QString text;
        std::vector<QString> parts;  // those come before the one next in the text
        int next = 0, asked = 0, left = 0;
        bool failed = false;
        platform::EngineWait *wait = nullptr;
        std::function<void()> ask;  // asks for the next slice
    };
    auto answers = std::make_shared<Answers>();
    answers->text.reserve(length);
    answers->parts.resize(std::size_t(count));
    answers->left = count;
    const quint64 generation = documentGeneration();
    QPointer<TProfDHTMLEdit2> self(this);
    const QString head = editorPageScript(token_) + QStringLiteral(";(function(){var e=window.__vkEdit;if(!e)return null;");
    std::weak_ptr<Answers> weak = answers;
    answers->ask = [weak, self, generation, head, kSlice] {
        const std::shared_ptr<Answers> a = weak.lock();
        if (!a || !self || !self->browser_->hasView() || a->asked >= int(a->parts.size())) return;
        const int k = a->asked++;
        self->browser_->page()->runJavaScript(
            head + QStringLiteral("return e.heldPart(%1, %2);})()").arg(k).arg(kSlice), kWorld,
            [a, self, generation, k](const QVariant &part) {
                // An answer for a document that has gone is no part of this text.
                if (!self || self->documentGeneration() != generation || !part.isValid() || part.isNull() ||
                    part.toString().isEmpty())
                    a->failed = true;
                else
                    a->parts[std::size_t(k)] = part.toString();
                // Joined as they come, in order: the whole text joined in one pass held the window.
                while (!a->failed && a->next < int(a->parts.size()) && !a->parts[std::size_t(a->next)].isEmpty())
                    a->text += std::exchange(a->parts[std::size_t(a->next++)], QString());
                --a->left;
                if (!a->failed && a->ask) a->ask();
                if (a->wait) a->wait->look();
            });
    };
    for (int k = 0; k < std::min(kAhead, count); ++k) answers->ask();
    if (answers->left > 0) {
        // The engine's own answers: the user's input waits for them.
        platform::EngineWait wait(platform::Input::HeldBack, int(std::min(timeout_ * 1000.0, 600000.0)));
        answers->wait = &wait;
        wait.run([&answers] { return answers->left <= 0 || answers->failed; });
        answers->wait = nullptr;
    }
    answers->ask = nullptr;
    if (!self) return {};
    runDoc(QStringLiteral("e.held = null;"));
    if (answers->left > 0 || answers->failed || answers->text.size() != length) return {};
    return std::exchange(answers->text, QString());
}

QString TProfDHTMLEdit2::textArgument(const QString &Text)
{
    // One script carrying a large page takes the engine several times as long to take in as its slices.
    constexpr qsizetype kSlice = qsizetype(1) << 19;
    if (Text.size() <= kSlice) return JsStringLiteral(Text);
    runDoc(QStringLiteral("e.given = [];"));
    // A pair of surrogates cut by a slice's end comes over whole: each half is written escaped
    // and the page joins them again.
    for (qsizetype at = 0; at < Text.size(); at += kSlice) {
        const QVariant v = evalDoc(QStringLiteral("return e.give(%1);").arg(JsStringLiteral(Text.mid(at, kSlice))));
        if (!v.toBool()) {
            runDoc(QStringLiteral("e.given = [];"));
            return {};
        }
    }
    return QStringLiteral("e.taken()");
}

void TProfDHTMLEdit2::runDoc(const QString &Script)
{
    if (!browser_->hasView()) return;
    // The page script first: an engine-made document may have come without it.
    browser_->page()->runJavaScript(editorPageScript(token_) + QStringLiteral(";(function(){var e=window.__vkEdit;") +
                                        Script + QStringLiteral("})();"),
                                    kWorld);
}

void TProfDHTMLEdit2::setRedraw(bool On) { browser_->setUpdatesEnabled(On); }

// ---- loads ----------------------------------------------------------------------------

void TProfDHTMLEdit2::navigateOwn(const QString &Target, const QByteArray *Content)
{
    allowNavigation_ = true;
    started_ = false;
    if (Content)
        browser_->NavigateContent(*Content, QUrl::fromLocalFile(Target));
    else
        browser_->Navigate(Target);
}

bool TProfDHTMLEdit2::waitWhileBusy(int State, const QString &Target, const QByteArray *Content)
{
    if (waiting_ || TWebbrowser::terminating()) return false;
    createEngine();
    if (!machine_.request(State)) return false;
    waiting_ = true;
    if (State == psLoadURL || State == psLoadFile || State == psOpenDialog) SetDirty(false);
    pageLoad_ = PageLoad::Loading;
    unreadBytes_ = 0;
    originalStoredWhilePending_ = false;
    loadedHtml_.clear();
    heldSourceText_.clear();
    letGo(treeAhead_);
    const qint64 boundMs = nextBoundMs_ > 0 ? nextBoundMs_ : qint64(timeout_ * 1000.0);
    nextBoundMs_ = 0;
    stopAsked_ = false;
    boundPassed_ = false;
    // A file the engine reads itself, read as its load ends: the page sends that read as its
    // parser ends, before the engine lays it out.
    armSentRead(State == psLoadFile && readAtLoadEnd_ && !Content);
    navigateOwn(Target, Content);
    QPointer<TProfDHTMLEdit2> self(this);
    const auto disarm = qScopeGuard([this, self] {
        if (!self) return;
        armSentRead(false);
    });
    bool ok = true;
    if (machine_.busy()) {
        QMetaObject::Connection progress;
        if (QWebEngineView *v = browser_->view())
            progress = connect(v, &QWebEngineView::loadProgress, this, &TProfDHTMLEdit2::LoadProgress);
        // A page may come from outside: the user's input is taken, so that the host's stop
        // (StopLoad) stays in reach; waiting_ refuses a second load meanwhile.
        platform::EngineWait wait(platform::Input::Taken, int(std::clamp<qint64>(boundMs, 1, 2147483647)));
        wait_ = &wait;
        const platform::WaitEnd end = wait.run([this] { return !machine_.busy(); });
        if (!self) return false;
        disconnect(progress);
        wait_ = nullptr;
        if (machine_.busy() && end != platform::WaitEnd::Done) {
            waiting_ = false;
            boundPassed_ = true;
            handleTimeout();
            ok = false;
        }
    }
    waiting_ = false;
    return ok;
}

qint64 TProfDHTMLEdit2::LoadBoundMs() const
{
    return qint64(timeout_ * 1000.0) + resetBoundMs(timeout_);
}

void TProfDHTMLEdit2::StopLoad()
{
    if (!wait_) return;
    stopAsked_ = true;
    wait_->stop();
}

void TProfDHTMLEdit2::handleTimeout()
{
    EndUpdate();
    const auto id = machine_.boundPassed();
    (void)id;
    browser_->Stop();
    navigateOwn(kAboutBlank);
    QPointer<TProfDHTMLEdit2> self(this);
    if (machine_.busy()) {
        // The reset is bounded too: a blank document that never comes cannot hang the control.
        // The engine alone makes it: the user's input waits.
        platform::EngineWait wait(platform::Input::HeldBack, int(resetBoundMs(timeout_)));
        wait_ = &wait;
        wait.run([this] { return !machine_.busy(); });
        if (!self) return;
        wait_ = nullptr;
    }
    if (machine_.busy()) dispatch(machine_.resetBoundPassed());
}

void TProfDHTMLEdit2::onLoadStarted() { started_ = true; }

void TProfDHTMLEdit2::onDocumentComplete(bool ok, const QString &url, std::uint64_t id)
{
    PendingEvent ev;
    const int st = machine_.state();
    if (!ok && id != 0 && (st == psLoadURL || st == psLoadFile || st == psOpenDialog)) {
        // A failed load leaves the engine without a document to read: an empty one takes its
        // place, and its completion ends the load as an error.
        machine_.loadError(id);
        navigateOwn(kAboutBlank);
        return;
    }
    if (st == psTimeoutReset) {
        ev = ok && url == kAboutBlank ? machine_.resetDone(id) : PendingEvent::None;
    } else {
        ev = machine_.finish(id, ok);
    }
    dispatch(ev);
}

void TProfDHTMLEdit2::dispatch(PendingEvent Event)
{
    if (Event == PendingEvent::None) return;
    setUpDocument();
    switch (Event) {
    case PendingEvent::Create:
        if (FBrowseMode) edit_ = false;
        setUpDocument();
        fire(OnCreate);
        break;
    case PendingEvent::LoadURL:
    case PendingEvent::LoadFromFile:
    case PendingEvent::OpenDialog:
    case PendingEvent::LoadURLError:
    case PendingEvent::Stop:
        pageLoad_ = Event == PendingEvent::LoadURLError || Event == PendingEvent::Stop ? PageLoad::Failed : PageLoad::Whole;
        // The loaded document's own source stands as the stored one, unless the host stored
        // its own while the load was pending. A host that asked for no read stores its own next.
        // What a page sent as its parser ended is its document only when its load ended well.
        if (Event != PendingEvent::LoadFromFile) letGo(sent_);
        if (!originalStoredWhilePending_) {
            if (readAtLoadEnd_ || Event != PendingEvent::LoadFromFile)
                loadedHtml_ = readLoadedDocument();
            SetOriginalSource(loadedHtml_);
        }
        if (Event != PendingEvent::LoadFromFile && Event != PendingEvent::OpenDialog) EndUpdate();
        SetDirty(false);
        fire(Event == PendingEvent::LoadURL        ? OnLoadURL
             : Event == PendingEvent::LoadFromFile ? OnLoadFromFile
             : Event == PendingEvent::OpenDialog   ? OnOpenDialog
             : Event == PendingEvent::Stop         ? OnStop
                                                   : OnLoadURLError);
        break;
    case PendingEvent::NewDocument:
        pageLoad_ = PageLoad::Whole;
        SetDirty(false);
        fire(OnNewDocument);
        break;
    case PendingEvent::Timeout:
        pageLoad_ = PageLoad::Failed;
        SetDirty(false);
        // The host tells the user (pageLoad() says the load failed); a box of the control's
        // own would stop the host's loop and could not name what the host was doing.
        if (OnTimeout) fire(OnTimeout);
        break;
    default: break;
    }
    if (wait_ && !machine_.busy()) wait_->look();
    if (!machine_.busy()) emit Settled();
}

void TProfDHTMLEdit2::setUpDocument()
{
    watchFocusProxy();
    const QString js = QStringLiteral("e.setMode(%1,%2);return true;")
                           .arg(edit_ ? QStringLiteral("true") : QStringLiteral("false"),
                                UseDivOnCarriageReturn ? QStringLiteral("true") : QStringLiteral("false"));
    // Set-up waits for nothing: a page that is slow to answer must not hold the host.
    runDoc(js);
    glyphsShown_ = FShowDetails;
    runDoc(QStringLiteral("e.setSheet(%1);").arg(JsStringLiteral(sheetText())));
    pushEditingRules();
}

bool TProfDHTMLEdit2::applySheet()
{
    return evalDoc(QStringLiteral("return e.setSheet(%1);").arg(JsStringLiteral(sheetText()))).toBool();
}

QString TProfDHTMLEdit2::sheetText() const
{
    QString css;
    if (glyphsShown_) css += glyphSheet();
    if (bordersShown_) css += zeroBorderSheet();
    if (!ScrollBars) css += QStringLiteral("html,body{overflow:hidden!important}");
    if (FlatScrollBars)
        css += QStringLiteral("::-webkit-scrollbar{width:10px;height:10px;background:#f0f0f0}"
                              "::-webkit-scrollbar-thumb{background:#c0c0c0;border:none}"
                              "::-webkit-scrollbar-button{display:none}");
    return css;
}

// A load asked right after the control was made (a page opened as the program starts) waits
// for its first document instead of being refused, which left the editor empty.
bool TProfDHTMLEdit2::waitForCreation()
{
    if (creationDone()) return true;
    if (waiting_) return false;
    QPointer<TProfDHTMLEdit2> self(this);
    // The engine alone makes the first document: the user's input waits.
    platform::EngineWait wait(platform::Input::HeldBack, int(std::min(timeout_ * 1000.0, 600000.0)));
    wait.wakeOn(browser_, &TWebbrowser::DocumentComplete);
    wait.run([&] { return !self || creationDone(); });
    return self && creationDone();
}

bool TProfDHTMLEdit2::LoadURL(const QString &URL)
{
    bool result = false;
    waitForCreation();
    if (TryGetDocument()) {
        BeginUpdate();
        result = waitWhileBusy(psLoadURL, URL);
        if (result) documentFile_.clear();
    }
    FDocumentFileName = URL;
    const QString s = loadedSource(result);
    FHasIFrame = s.contains(QLatin1String("<IFRAME"), Qt::CaseInsensitive);
    FCharset = CharsetName(s);
    FHomeURL = URL;
    return result;
}

bool TProfDHTMLEdit2::LoadFromFile(const std::string &FileName, bool WithoutFrames, LoadEndRead Read)
{
    return loadFile(FileName, WithoutFrames, nullptr, Read);
}

bool TProfDHTMLEdit2::LoadFromFileAs(const std::string &FileName, const QString &Page, bool WithoutFrames, LoadEndRead Read)
{
    return loadFile(FileName, WithoutFrames, &Page, Read);
}

bool TProfDHTMLEdit2::loadFile(const std::string &FileName, bool WithoutFrames, const QString *Page, LoadEndRead Read)
{
    const QString name = pathFromSjis(FileName);
    const bool hasFolder = name.contains(QLatin1Char('/'));
    const QString path = hasFolder ? name : FBaseURL + name;
    // The path that is loaded is the one that must exist.
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile() || !waitForCreation() || !TryGetDocument()) return false;
    FDocumentFileName = name;
    const QString file = fi.absoluteFilePath();
    // The file as the program reads it is looked over while the engine loads (at any size: the
    // load takes longer than the reading).
    const bool readDocument = Read == LoadEndRead::Document;
    platform::OffWindowTask<ProgramReading> reading(platform::kOffWindowFrom, [file, apply = !Page, always = Page != nullptr,
                                                                               names = !readDocument] {
        return readFileAsTheProgramReads(file, apply, always, names);
    });
    // A page the host gives is written into a document the engine makes at the file's address
    // from the page's prolog alone, whose doctype sets the document's mode as the file's would:
    // loading the file itself parsed, laid out and fetched the whole page only to have it
    // written over.
    const std::optional<QByteArray> stub =
        Page ? std::optional<QByteArray>((prologOf(*Page) + QStringLiteral("<html><head></head><body></body></html>")).toUtf8())
             : std::nullopt;
    BeginUpdate();
    // The engine needs time in proportion to the page: the bound grows by the Timeout per MB.
    nextBoundMs_ = qint64(timeout_ * 1000.0 * (1.0 + double(fi.size()) / (1024.0 * 1024.0)));
    browser_->setRefuseFrames(WithoutFrames);
    readAtLoadEnd_ = readDocument;
    bool result = waitWhileBusy(psLoadFile, file, stub ? &*stub : nullptr);
    readAtLoadEnd_ = true;
    EndUpdate();
    // The charset and frames are those of the file as the program reads it, where that replaces
    // the engine's reading: serializing the document again for them would walk a large page.
    QString read;
    ProgramReading r = reading.get();
    const bool named = result && r.named;
    const QString namedCharset = r.charset;
    const bool namedIframe = r.iframe;
    if (result) {
        documentFile_ = file;
        result = applyReading(std::move(r), !Page, &read);
    }
    if (result && Page) {
        SetSource(*Page);
        result = DocumentReady();
    }
    // The program's own reading of an undeclared page loads the document again: frames stay refused.
    browser_->setRefuseFrames(false);
    if (named && read.isEmpty()) {
        FCharset = namedCharset;
        FHasIFrame = namedIframe;
    } else {
        const QString s = result && !read.isEmpty() ? read : loadedSource(result);
        FCharset = CharsetName(s);
        FHasIFrame = s.contains(QLatin1String("<IFRAME"), Qt::CaseInsensitive);
    }
    FHomeURL = name;
    return result;
}

TProfDHTMLEdit2::ProgramReading TProfDHTMLEdit2::readFileAsTheProgramReads(const QString &Path, bool Apply, bool Always,
                                                                            bool Names)
{
    // The engine guesses the encoding of a page that declares none, and may guess otherwise than
    // the rest of the program ("序文" in EUC-JP read as "进矢"); it reads an XHTML page's
    // "<a id="x"/>" as a start tag that holds the rest of the page. Such a page becomes the
    // document as the program reads it, as the WebGUI page's own open gives it: by the one
    // detection, its empty elements ended. Any other page the engine reads as the program does.
    ProgramReading out;
    const std::string bytes = LoadTextFile(pathToSjis(Path));
    const bool guessed = EncodingLeftToGuess(bytes);
    const TCharset charset = DetectCharset(bytes);
    // A UTF-16 page's bytes are no markup to look into before they are decoded.
    const bool utf16 = charset == TCharset::Utf16Le || charset == TCharset::Utf16Be;
    // A page whose bytes do not all read in its encoding comes with replacement characters
    // where they were: readable, but its file is never written over unasked.
    out.unread = utf16 ? 0 : UnreadableBytes(bytes, charset) + unmappedCodeBytes(bytes, charset);
    out.unreadCharset = QString::fromLatin1(CharsetDisplayName(charset));
    const std::string closed = utf16 ? bytes : CloseEmptyXhtmlElements(bytes);
    // A page with unreadable bytes is read as the program reads it, so that they become what
    // the overwrite's question names ("・"), not what the engine made of them.
    if (!Always && !guessed && closed.size() == bytes.size() && out.unread == 0) {
        if (Names) {
            // The engine's reading is the file's: their names are ASCII in any encoding but UTF-16.
            const QString text = utf16 ? QString::fromStdString(ConvertTextToUtf8(bytes))
                                       : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
            out.named = true;
            out.charset = CharsetName(text);
            out.iframe = text.contains(QLatin1String("<IFRAME"), Qt::CaseInsensitive);
        }
        return out;
    }
    // What the charset and frames are read from, when the host writes the page itself: their
    // names are ASCII.
    if (!Apply && !utf16) {
        out.text = QString::fromLatin1(closed.data(), qsizetype(closed.size()));
        return out;
    }
    const std::string utf8 = ConvertTextToUtf8(closed);
    out.text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return out;
}

bool TProfDHTMLEdit2::readAsTheProgramReads(const QString &Path, bool Apply, QString *Read)
{
    // Reading and scanning a large page would hold the window: off its thread, the size known first.
    const QFileInfo file(Path);
    return applyReading(platform::OffWindowThread(qsizetype(file.size()),
                                                  [&] { return readFileAsTheProgramReads(Path, Apply, false); }),
                        Apply, Read);
}

bool TProfDHTMLEdit2::applyReading(ProgramReading Reading, bool Apply, QString *Read)
{
    unreadBytes_ = Reading.unread;
    unreadCharset_ = Reading.unreadCharset;
    if (!Reading.text) return true;
    if (Read) *Read = *Reading.text;
    if (!Apply) return true;
    loadedHtml_.clear(); // the engine's reading, no longer the document's
    SetSource(*Reading.text);
    return DocumentReady();
}

// The serialization read as the load ended names the charset and the frames as the generated
// source would: generating it again would walk a large page a second time.
QString TProfDHTMLEdit2::loadedSource(bool Loaded)
{
    QString s = std::exchange(loadedHtml_, QString());
    // An engine that let a load pass its bound (or be stopped) may still be busy with that page
    // for minutes: its blank document is not read, each read would wait out its own bound.
    if (!Loaded && boundPassed_) return QString();
    if (!Loaded || s.isEmpty() || s == kError || s == kBusy) return GetSource();
    return s;
}

bool TProfDHTMLEdit2::NewDocument()
{
    if (!creationDone() || IsBusy()) return false;
    const bool ok = waitWhileBusy(psNewDocument, kAboutBlank);
    if (ok) documentFile_.clear();
    return ok;
}

// ---- the document's content -----------------------------------------------------------

bool TProfDHTMLEdit2::writeDocument(const QString &Html)
{
    const QString text = textArgument(Html);
    if (text.isEmpty()) return false;
    const QVariant r = evalDoc(QStringLiteral("return e.setSource(%1);").arg(text));
    ++ownWrites_;
    return r.toBool();
}

void TProfDHTMLEdit2::SetSource(const QString &Html)
{
    if (TryGetDocument() && writeDocument(Html)) {
        pageLoad_ = PageLoad::Whole;
        setUpDocument();
        fire(OnSetSource);
    }
    FOriginalSource.clear();
    SetOriginalSource(Html);
}

QString TProfDHTMLEdit2::BodySourceOf(const QString &Html)
{
    if (!TryGetDocument()) return kBusy;
    // A document that replaces the editor's while the page goes over takes the slices given
    // so far with it: the parse refuses a text shorter than the page, and the reads below fail
    // without a parsed page, never answering with an empty body or the editor's own.
    const QString text = textArgument(Html);
    // One pass of arg(): a "%2" in the page's text is no place for the length.
    if (text.isEmpty() ||
        !evalDoc(QStringLiteral("return e.parseInert(%1, %2);").arg(text, QString::number(Html.size()))).toBool())
        return kError;
    // The body is written as it would be after SetSource(Html): the page's own body tag and
    // its implied table bodies are judged from Html. The editor's document and its stored
    // source stay as they were.
    const QString keepSource = FOriginalSource, keepBodyTag = FOriginalBodyTag;
    const bool keepPending = originalStoredWhilePending_;
    SetOriginalSource(Html);
    readFrom_ = QStringLiteral("e.inertDoc()");
    const QString body = GetBodySource();
    readFrom_.clear();
    runDoc(QStringLiteral("e.inert = null;"));
    FOriginalSource = keepSource;
    FOriginalBodyTag = keepBodyTag;
    originalStoredWhilePending_ = keepPending;
    return body;
}

QString TProfDHTMLEdit2::ReadDocumentHTML()
{
    const QVariant v = evalText(QStringLiteral("e.documentHtml(%1)").arg(readFrom_));
    if (!v.isValid() || v.isNull()) return browser_->hasView() ? kError : kBusy;
    const QString html = v.toString();
    return platform::OffWindowThread(html.size(), [&] { return NormalizeLineEnds(html); });
}

void TProfDHTMLEdit2::letGo(std::shared_ptr<SentRead> &Read)
{
    if (Read) (void)platform::OffWindowRun([gone = std::exchange(Read, nullptr)] {});
}

void TProfDHTMLEdit2::armSentRead(bool On)
{
    letGo(sent_);
    QWebEngineScriptCollection &scripts = browser_->page()->scripts();
    for (const QWebEngineScript &s : scripts.find(kSentReadScript)) scripts.remove(s);
    if (!On) return;
    sent_ = std::make_shared<SentRead>();
    sent_->load = ++sentLoads_;
    QWebEngineScript script;
    script.setName(kSentReadScript);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(kWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("document.addEventListener('DOMContentLoaded', function () {"
                                        "var e = window.__vkEdit; if (e && e.token === %1) e.sendSource(%2, %3); });")
                             .arg(JsStringLiteral(token_), QString::number(sent_->load), QString::number(kSentSlice)));
    scripts.insert(script);
}

void TProfDHTMLEdit2::takeSentSlice(QStringView Slice)
{
    const std::shared_ptr<SentRead> r = sent_;
    if (!r || r->failed || r->whole) return;
    qsizetype at = 0;
    auto number = [&](qint64 &out) {
        const qsizetype colon = Slice.indexOf(u':', at);
        bool ok = false;
        if (colon > at) out = Slice.mid(at, colon - at).toLongLong(&ok);
        at = colon + 1;
        return ok;
    };
    qint64 load = 0, k = 0, count = 0, length = 0;
    if (!number(load) || quint64(load) != r->load) return;
    if (!number(k) || !number(count) || !number(length)) {
        r->failed = true;
        return;
    }
    const QStringView part = Slice.mid(at);
    // A slice cut short on its way, out of its range or come twice: the text is not taken.
    if (count < 1 || count > (qint64(1) << 20) || k < 0 || k >= count || part.size() != length ||
        (r->count && r->count != count) || (r->count && r->came[std::size_t(k)])) {
        r->failed = true;
        return;
    }
    if (!r->count) {
        r->count = int(count);
        r->parts.resize(std::size_t(count));
        r->came.resize(std::size_t(count));
        r->text.reserve(qsizetype(count) * kSentSlice);
    }
    r->came[std::size_t(k)] = true;
    r->parts[std::size_t(k)] = part.toString();
    // Joined as they come, in order: the whole text joined in one pass held the window.
    while (r->next < r->count && r->came[std::size_t(r->next)])
        r->text += std::exchange(r->parts[std::size_t(r->next++)], QString());
    if (r->next < r->count) return;
    r->whole = true;
    r->parts.clear();
    // The markup and the writer's tree are made beside the engine's layout of the page and
    // beside each other, each owning the text: nobody waits for them should the control go.
    const QString text = r->text;
    r->markup = platform::OffWindowRun([text]() -> std::optional<QString> {
        std::optional<QString> m = DocumentMarkupOf(text);
        if (m) *m = NormalizeLineEnds(*m);
        return m;
    });
    r->tree = platform::OffWindowRun([text] { return ParseSnapshot(text); });
    if (wait_) wait_->look();
}

QString TProfDHTMLEdit2::readLoadedDocument()
{
    heldSourceText_.clear();
    letGo(treeAhead_);
    std::shared_ptr<SentRead> r = std::exchange(sent_, nullptr);
    const auto unused = qScopeGuard([&r] { letGo(r); });
    if (r && r->count > 0 && readFrom_.isEmpty()) {
        // The slices still on their way were sent before the load's end was: they come first.
        if (!r->whole && !r->failed) {
            QPointer<TProfDHTMLEdit2> self(this);
            platform::EngineWait wait(platform::Input::HeldBack, int(std::min(timeout_ * 1000.0, 600000.0)));
            wait.pollEvery(20);
            wait.run([&r] { return r->whole || r->failed; });
            if (!self) return kBusy;
        }
        if (r->whole) {
            std::optional<QString> html = platform::OffWindowTake(r->markup);
            heldSourceText_ = r->text;
            heldFrom_ = readFrom_;
            treeAhead_ = std::exchange(r, nullptr);
            if (html) return std::move(*html);
            return ReadDocumentHTML();
        }
    }
    const QVariant v = evalText(QStringLiteral("e.sourceText(%1)").arg(readFrom_));
    if (!v.isValid() || v.isNull()) return browser_->hasView() ? kError : kBusy;
    QString text = v.toString();
    std::optional<QString> html = platform::OffWindowThread(text.size(), [&]() -> std::optional<QString> {
        std::optional<QString> m = DocumentMarkupOf(text);
        if (m) *m = NormalizeLineEnds(*m);
        return m;
    });
    heldSourceText_ = std::move(text);
    heldFrom_ = readFrom_;
    // A page the serialized form does not carry (a template in it) came as the walk's form,
    // which holds no markup: that is read on its own.
    return html ? std::move(*html) : ReadDocumentHTML();
}

QString TProfDHTMLEdit2::GetTitle()
{
    const QVariant v = evalDoc(QStringLiteral("return document.title;"));
    return v.toString();
}

void TProfDHTMLEdit2::OpenDocument(const QString &InitialDir, QString &FileName)
{
    if (!TryGetDocument()) {
        FileName = kBusy;
        return;
    }
    const QString chosen = OpenDialog ? OpenDialog(this, InitialDir)
                                      : QFileDialog::getOpenFileName(this, QString(), InitialDir,
                                                                     QStringLiteral("HTML files (*.html *.htm)"));
    if (chosen.isEmpty()) {
        FileName = GetDocumentLocation();
        fire(OnOpenDialogCancel);
        return;
    }
    FileName = chosen;
    const QFileInfo fi(chosen);
    FDocumentFileName = chosen;
    BeginUpdate();
    const bool ok = waitWhileBusy(psOpenDialog, fi.absoluteFilePath());
    EndUpdate();
    if (ok) {
        documentFile_ = fi.absoluteFilePath();
        readAsTheProgramReads(documentFile_);
    }
    const QString s = GetSource();
    FCharset = CharsetName(s);
    FHasIFrame = s.contains(QLatin1String("<IFRAME"), Qt::CaseInsensitive);
    FHomeURL = chosen;
}

void TProfDHTMLEdit2::SaveDocumentAs(const QString &InitialDir, QString &FileName)
{
    FileName.clear();
    if (!TryGetDocument()) return;
    QString chosen;
    if (SaveDialog) {
        chosen = SaveDialog(this, InitialDir);
    } else {
        QFileDialog d(this, QString(), InitialDir, QStringLiteral("HTML files (*.html *.htm)"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("html"));
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) chosen = d.selectedFiles().first();
    }
    if (chosen.isEmpty()) return;
    if (!SaveToFile(pathToSjis(chosen))) {
        QMessageBox::warning(this, QApplication::applicationName(),
                             QStringLiteral("保存できませんでした【 %1 】").arg(chosen));
        return;
    }
    FileName = GetDocumentLocation();
}

void TProfDHTMLEdit2::RefreshDesignMode()
{
    if (!TryGetDocument()) return;
    const int pos = GetCaretPosition();
    const int len = GetSelectionLength();
    evalDoc(QStringLiteral("document.designMode = 'off'; document.designMode = 'on'; return true;"));
    if (pos >= 0) SetCaretPosition(pos);
    if (len > 0) SetSelectionLength(len);
}

QString TProfDHTMLEdit2::GetDocumentLocation()
{
    if (!documentFile_.isEmpty()) return documentFile_;
    const QString u = browser_->LocationURL();
    return u == kAboutBlank ? QString() : u;
}

DomSnapshot TProfDHTMLEdit2::documentSnapshot(bool &Answered)
{
    QString text = std::exchange(heldSourceText_, QString());
    // The tree made from the held text while the engine laid the page out; this check waits
    // behind that layout.
    std::shared_ptr<SentRead> ahead = std::exchange(treeAhead_, nullptr);
    if (text.isEmpty() || heldFrom_ != readFrom_ ||
        !evalDoc(QStringLiteral("return e.sourceUnchanged(%1);").arg(readFrom_)).toBool()) {
        letGo(ahead);
        const QVariant s = evalText(QStringLiteral("e.sourceText(%1)").arg(readFrom_));
        Answered = s.isValid() && !s.isNull();
        if (!Answered) return {};
        text = s.toString();
    }
    Answered = true;
    snapshotChars_ = text.size();
    DomSnapshot snap = ahead ? platform::OffWindowTake(ahead->tree)
                             : platform::OffWindowThread(text.size(), [&] { return ParseSnapshot(text); });
    if (snap.valid) return snap;
    // The serialized form refuses what it cannot carry: the walk's compact form, then its JSON form.
    const QVariant v = evalDoc(QStringLiteral("return e.snapshotText(%1);").arg(readFrom_));
    Answered = v.isValid() && !v.isNull();
    if (!Answered) return {};
    snap = ParseSnapshot(v.toString());
    if (snap.valid) return snap;
    const QVariant j = evalDoc(QStringLiteral("return e.snapshot(%1);").arg(readFrom_));
    Answered = j.isValid() && !j.isNull();
    return Answered ? ParseSnapshot(j.toString()) : DomSnapshot();
}

QString TProfDHTMLEdit2::GenerateSource(const WriterContext &Ctx)
{
    // Taken by the first read alone: a read made meanwhile by a handler is checked itself.
    const bool defer = std::exchange(checkDeferred_, false);
    if (!browser_->hasView()) return kBusy;
    // The read a page sent as its parser ended, its tree made ahead: the writer goes to work on
    // it while the page is asked whether the document is still as read, an answer that waits
    // behind the engine's layout of the page. A changed document's source is thrown away.
    if (treeAhead_ && !heldSourceText_.isEmpty() && heldFrom_ == readFrom_ && readFrom_.isEmpty()) {
        const std::shared_ptr<SentRead> ahead = std::exchange(treeAhead_, nullptr);
        WriterContext c = Ctx;
        c.documentFile = documentFile_;
        QFuture<QString> written = platform::OffWindowRun([ahead, c, doctype = DOCTYPE]() mutable {
            ahead->tree.waitForFinished();
            const DomSnapshot tree = ahead->tree.takeResult();
            c.documentUrl = tree.url;
            c.baseHref = tree.baseHrefs.size() == 1 ? tree.baseHrefs.first() : QString();
            return htmledit::GenerateSource(tree, c, doctype);
        });
        if (defer) {
            checkOwed_ = true;
            heldSourceText_.clear();
            return platform::OffWindowTake(written);
        }
        const bool unchanged = evalDoc(QStringLiteral("return e.sourceUnchanged(%1);").arg(readFrom_)).toBool();
        QString source = platform::OffWindowTake(written);
        heldSourceText_.clear();
        if (unchanged) return source;
    }
    bool answered = false;
    DomSnapshot snap = documentSnapshot(answered);
    if (!answered) return kError;
    WriterContext c = Ctx;
    c.documentFile = documentFile_;
    c.documentUrl = snap.url;
    c.baseHref = snap.baseHrefs.size() == 1 ? snap.baseHrefs.first() : QString();
    // The tree goes with the work: freeing a large page's nodes on the window's thread held it.
    return platform::OffWindowThread(snapshotChars_, [&] {
        const DomSnapshot tree = std::move(snap);
        return htmledit::GenerateSource(tree, c, DOCTYPE);
    });
}

bool TProfDHTMLEdit2::GetSourceBeside(QString &Source, std::function<void(const QString &)> Work)
{
    QPointer<TProfDHTMLEdit2> self(this);
    checkDeferred_ = true;
    checkOwed_ = false;
    Source = GetSource();
    if (!self) return false;
    checkDeferred_ = false;
    if (!std::exchange(checkOwed_, false)) return false;
    QFuture<void> work;
    if (Source != kBusy && Source != kError)
        work = platform::OffWindowRun([Work = std::move(Work), Source] { Work(Source); });
    const bool unchanged = evalDoc(QStringLiteral("return e.sourceUnchanged(%1);").arg(readFrom_)).toBool();
    if (!self) return false;
    if (unchanged && work.isValid()) {
        platform::OffWindowTake(work);
        return true;
    }
    // Read afresh: the tree made ahead has been taken, so the read asks the document.
    Source = GetSource();
    return false;
}

QString TProfDHTMLEdit2::GenerateElementSource(const QString &Tag, const WriterContext &Ctx)
{
    if (!browser_->hasView()) return kBusy;
    bool answered = false;
    DomSnapshot snap = documentSnapshot(answered);
    if (!answered) return kError;
    WriterContext c = Ctx;
    c.documentFile = documentFile_;
    c.documentUrl = snap.url;
    c.baseHref = snap.baseHrefs.size() == 1 ? snap.baseHrefs.first() : QString();
    return platform::OffWindowThread(snapshotChars_, [&] {
        const DomSnapshot tree = std::move(snap);
        return htmledit::GenerateElementSource(tree, Tag, c);
    });
}

QString TProfDHTMLEdit2::GetBaseElementHref()
{
    if (!TryGetDocument()) return kBusy;
    const QVariant v = evalDoc(QStringLiteral(
        "var b=document.getElementsByTagName('base');if(b.length>1)return '\\u0001';"
        "return b.length?(b[0].getAttribute('href')===null?'':b[0].href):'';"));
    if (!v.isValid() || v.isNull()) return kError;
    const QString s = v.toString();
    return s == QStringLiteral("\x01") ? kError : s;
}

void TProfDHTMLEdit2::SetBaseElementHref(const QString &URL)
{
    if (!TryGetDocument() || GetBaseElementHref() == URL) return;
    // In place, in the document and in the stored head: nothing is rewritten.
    evalDoc(QStringLiteral("var b;while((b=document.getElementsByTagName('base')[0]))b.remove();"
                           "var u=%1;if(u){var h=document.head||document.getElementsByTagName('head')[0];"
                           "if(h){var n=document.createElement('base');n.setAttribute('href',u);h.insertBefore(n,h.firstChild);}}"
                           "return true;")
                .arg(JsStringLiteral(URL)));
    static const QRegularExpression baseTag(QStringLiteral("<base\\b[^>]*>\\s*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression headOpen(QStringLiteral("<head\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    QString src = FOriginalSource;
    const int he = src.indexOf(QLatin1String("</head>"), 0, Qt::CaseInsensitive);
    if (he >= 0) {
        QString head = src.left(he);
        head.remove(baseTag);
        const auto m = headOpen.match(head);
        if (!URL.isEmpty() && m.hasMatch()) {
            QString v = URL;
            v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
            head.insert(m.capturedEnd(), QStringLiteral("\r\n<base href=\"") + v + QStringLiteral("\">"));
        }
        FOriginalSource = head + src.mid(he);
    }
    fire(OnSetBaseURL);
}

bool TProfDHTMLEdit2::SaveToFile(const std::string &FileName)
{
    const QString name = pathFromSjis(FileName);
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || !TryGetDocument()) return false;
    const QString s = GetSource();
    if (s == kBusy || s == kError) return false;
    QString full = name;
    if (!name.contains(QLatin1Char('/'))) full = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    const std::string sys = ToSystemPath(pathToSjis(full));
    // Shift_JIS, as every save of the program writes a page: a character without a faithful
    // Shift_JIS form as its numeric reference, the page's own declarations naming Shift_JIS. A
    // script's or style sheet's charset attribute names that file's encoding, which this save
    // does not change, and stays.
    const QByteArray u = s.toUtf8();
    const std::string bytes = RenameCharsetDecls(
        Utf8ToSjisWith(std::string_view(u.constData(), size_t(u.size())), TSjisMissing::HtmlRef), "Shift_JIS");
    // A complete new file replaces the old one, or nothing changes.
    if (WriteFileWhole(sys, bytes) != 0) return false;
    documentFile_ = QFileInfo(QString::fromUtf8(sys.c_str())).absoluteFilePath();
    return true;
}

// ---- modes and display ----------------------------------------------------------------

bool TProfDHTMLEdit2::QueryBrowseMode()
{
    const QString m = evalDoc(QStringLiteral("return document.designMode;")).toString();
    if (m == QLatin1String("on")) return false;
    if (m == QLatin1String("off")) return true;
    return FBrowseMode;
}

bool TProfDHTMLEdit2::BrowseMode() { return machine_.state() == psCreating ? FBrowseMode : QueryBrowseMode(); }

void TProfDHTMLEdit2::SetBrowseMode(bool Value)
{
    if (machine_.state() == psCreating) {
        FBrowseMode = Value;
        edit_ = !Value;
        return;
    }
    if (IsBusy() || Value == QueryBrowseMode()) return;
    const QString s1 = GetSource();
    const unsigned saved = SourceCodeOptions;
    const bool savedPreserve = SourceCodePreservation;
    SourceCodeOptions = (SourceCodeOptions & ~0x1400u) | 0x800u;
    SourceCodePreservation = false;
    const QString s2 = GetSource();
    SourceCodeOptions = saved;
    SourceCodePreservation = savedPreserve;
    if (s1 != s2 && s2 != kError && s2 != kBusy) writeDocument(s2);
    edit_ = !Value;
    setUpDocument();
    fire(OnSetBrowseMode);
}

void TProfDHTMLEdit2::SetShowDetails(bool Value)
{
    FShowDetails = Value;
    ShowGlyphs(Value);
}

bool TProfDHTMLEdit2::ShowGlyphs(bool Show)
{
    if (!TryGetDocument()) return false;
    glyphsShown_ = Show;
    return applySheet();
}

bool TProfDHTMLEdit2::ShowZeroBorders(bool Show)
{
    if (!TryGetDocument()) return false;
    const bool old = bordersShown_;
    bordersShown_ = Show;
    const bool ok = applySheet();
    if (!ok) bordersShown_ = old;
    return ok;
}

void TProfDHTMLEdit2::SetShowBorders(bool Value)
{
    if (Value == FShowBorders) return;
    if (ShowZeroBorders(Value)) FShowBorders = Value;
}

// ---- the navigation guard, keys and the page's reports -------------------------------

void TProfDHTMLEdit2::onBeforeNavigate(const QString &Url, bool *Cancel)
{
    const bool click = browser_->lastNavigationType() == QWebEnginePage::NavigationTypeLinkClicked;
    const NavigationVerdict v = DecideNavigation(machine_.state(), allowNavigation_, !edit_, click);
    if (v == NavigationVerdict::Allow) return;
    *Cancel = true;
    // The page stays; the link goes to the desktop's browser instead of a new window.
    if (v == NavigationVerdict::RefuseOpenOutside && !OpenUrlInBrowser(toSjis(Url))) {
        // Told without a modal loop: this runs inside the engine's navigation callback.
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("VORN-KYM"),
                                    QStringLiteral("デスクトップのブラウザで開けませんでした（ xdg-open が見つからないか、起動できません ）\r\n\r\n") + Url,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void TProfDHTMLEdit2::watchFocusProxy()
{
    QWidget *p = browser_->view()->focusProxy();
    if (p && p != proxy_) {
        p->installEventFilter(this);
        proxy_ = p;
    }
}

// The host sees every key before the engine: a key it zeroes never reaches the document, a
// key it replaces reaches it as a new key event.
bool TProfDHTMLEdit2::forwardKey(QEvent *Event)
{
    if (passKey_) return false;
    auto *k = static_cast<QKeyEvent *>(Event);
    const Qt::KeyboardModifiers m = k->modifiers();
    const int original = keyCodeOf(k);
    int key = original;
    const bool ctrl = m & Qt::ControlModifier, shift = m & Qt::ShiftModifier, alt = m & Qt::AltModifier;
    auto call = [&](const TKeyEvent &h) {
        if (!h) return;
        try {
            h(this, key, m);
        } catch (...) {
        }
    };
    if (Event->type() == QEvent::KeyRelease) {
        call(OnKeyUp);
        return eatenKeys_.remove(k->key()) || (key == 0 && original != 0);
    }
    if (IsControlOwnKey(key, shift, ctrl, alt)) {
        call(OnKeyDown);
        return true;  // never the engine's: it would open a window
    }
    if (rulesState_ != rulesState()) pushEditingRules();
    call(OnKeyDown);
    // A handler swallows a key by making it 0. A key event that has no key code of its own
    // (a character an input method or a character picker sends, such as "😀") is text only,
    // and goes to the document.
    if (key == 0 && original != 0) {
        eatenKeys_.insert(k->key());
        return true;
    }
    if (key != original) {
        eatenKeys_.insert(k->key());
        sendKey(key, m, key >= 32 && key < 127 ? QString(QChar(key)) : key == 13 ? QStringLiteral("\r") : QString());
        return true;
    }
    // A character outside the BMP comes as a surrogate pair the engine's key path cuts to
    // its first 16 bits ("😀" became U+F600): it is inserted as text, as a paste is.
    if (k->text().size() > 1 && k->text().at(0).isHighSurrogate()) {
        eatenKeys_.insert(k->key());
        SetSelectedText(k->text());
        return true;
    }
    if (!k->text().isEmpty() && k->text().at(0).unicode() >= 32 && OnKeyPress) {
        const auto ucs = k->text().toUcs4();
        const int ch = ucs.isEmpty() ? 0 : int(ucs.first());
        key = ch;
        call(OnKeyPress);
        if (key == ch) return false;
        eatenKeys_.insert(k->key());
        if (key != 0) {
            const char32_t c = char32_t(key);
            sendKey(0, m, QString::fromUcs4(&c, 1));
        }
        return true;
    }
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        if (!WantTabs && !ctrl && !alt) {
            eatenKeys_.insert(k->key());
            focusNextPrevChild(k->key() == Qt::Key_Tab && !shift);
            return true;
        }
    }
    return false;
}

void TProfDHTMLEdit2::sendKey(int Key, Qt::KeyboardModifiers Mods, const QString &Text)
{
    int qtKey = Key;
    if (Key >= 'A' && Key <= 'Z') qtKey = Qt::Key_A + (Key - 'A');
    else if (Key >= '0' && Key <= '9') qtKey = Qt::Key_0 + (Key - '0');
    else if (Key == 13) qtKey = Qt::Key_Return;
    else if (Key == 45) qtKey = Qt::Key_Insert;
    else if (Key == 46) qtKey = Qt::Key_Delete;
    else if (Key == 8) qtKey = Qt::Key_Backspace;
    else if (Key == 9) qtKey = Qt::Key_Tab;
    else if (Key == 27) qtKey = Qt::Key_Escape;
    else if (Key == 0) qtKey = Qt::Key_unknown;
    QWidget *target = proxy_ ? proxy_.data() : focusTarget();
    passKey_ = true;
    QKeyEvent press(QEvent::KeyPress, qtKey, Mods, Text);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Mods, Text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    passKey_ = false;
}

bool TProfDHTMLEdit2::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == browser_->view()) {
        if (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::ChildPolished)
            QTimer::singleShot(0, this, [this] { watchFocusProxy(); });
        return false;
    }
    if (Watched == proxy_) {
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: return forwardKey(Event);
        case QEvent::FocusIn: fire(OnEnter); break;
        case QEvent::FocusOut: fire(OnExit); break;
        case QEvent::Enter: fire(OnMouseEnter); break;
        case QEvent::Leave: fire(OnMouseLeave); break;
        case QEvent::ToolTip:
            // The control's hint (its tool tip) shows over the document, in place of the page's.
            if (!toolTip().isEmpty()) {
                QToolTip::showText(static_cast<QHelpEvent *>(Event)->globalPos(), toolTip(), proxy_);
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto *m = static_cast<QMouseEvent *>(Event);
            const QPoint p = m->position().toPoint();
            if (p.x() < 0 || p.y() < 0) break;
            const TMouseEvent &h = Event->type() == QEvent::MouseButtonPress ? OnMouseDown
                                   : Event->type() == QEvent::MouseMove      ? OnMouseMove
                                                                             : OnMouseUp;
            if (h) {
                try {
                    h(this, m->button(), m->modifiers(), p.x(), p.y());
                } catch (...) {
                }
            }
            break;
        }
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove: Event->ignore(); return true;
        default: break;
        }
    }
    return false;
}

void TProfDHTMLEdit2::onConsole(const QString &Message)
{
    if (!Message.startsWith(token_)) return;
    if (Message.size() > token_.size() && Message.at(token_.size()) == u'#') {
        takeSentSlice(QStringView(Message).mid(token_.size() + 1));
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(Message.mid(token_.size()).toUtf8()).object();
    const QString type = o.value(QLatin1String("type")).toString();
    if (type == QLatin1String("change")) {
        if (IsBusy()) return;
        // The document moved under the words and underlines an outside checker was given.
        if (wordsCached_ || highlightCount()) WMPaint();
        SetDirty(true);
        if (OnChange && !inChange_) {
            inChange_ = true;
            fire(OnChange);
            inChange_ = false;
        }
    } else if (type == QLatin1String("display")) {
        // One display change for the reports of a burst (a key sends input and selection
        // changes) already waiting in the queue.
        if (displayQueued_) return;
        displayQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                displayQueued_ = false;
                if (!IsBusy()) fire(OnDisplayChanged);
            },
            Qt::QueuedConnection);
    } else if (type == QLatin1String("div")) {
        convertParagraphsToDiv();
    } else if (type == QLatin1String("click")) {
        fire(OnClick);
    } else if (type == QLatin1String("dblclick")) {
        fire(OnDblClick);
    } else if (type == QLatin1String("paste")) {
        fire(OnPaste);
    } else if (type == QLatin1String("contextmenu")) {
        if (PopupMenu && !PopupMenu->actions().isEmpty()) {
            const QPoint p(o.value(QLatin1String("x")).toInt(), o.value(QLatin1String("y")).toInt());
            PopupMenu->popup(browser_->view()->mapToGlobal(p));
        }
    }
}
