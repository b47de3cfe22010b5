// The " CSS " tab on the real (offscreen) window: the page names a link brings, then
// "ＣCSの取得" and "CSSのﾀﾞｳﾝﾛｰﾄﾞ" on the fixture site into a fresh folder, checked with the
// server gone: references resolve inside the copy, nothing lies outside the folder, and the
// manifest names exactly what was written.
#include "download/SaveTree.h"
#include "download/UrlMapper.h"
#include "download/pages/DownloadCssPage.h"
#include "mainwindow/FormHelpers.h"
#include "mainwindow/TAMainForm.h"
#include "platform/QtSjis.h"
#include "support/DownloadTabControls.h"
#include "support/IpToolsPageControls.h"
#include "support/FixtureSite.h"
#include "support/MainWindow.h"
#include "support/WaitUntil.h"
#include "html/CssScan.h"
#include "base/FileUtils.h"
#include "net/UrlMap.h"
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

// Returns the path of each file under dir, hidden ones included and at any depth, relative to dir:
// mid(dir.size() + 1) drops the folder and its slash, so "/t/work/save/a.css" under "/t/work"
// becomes "save/a.css". Folders are not listed. A sorted set lets two listings be compared with
// EXPECT_EQ whatever order the iterator found them in.
std::set<std::string> filesUnder(const QString &dir)
{
    std::set<std::string> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out.insert(it.next().mid(dir.size() + 1).toStdString());
    return out;
}

// Reads the whole file as raw bytes. A file that cannot be opened reads as an empty string, so
// callers compare against non-empty content such as "sentinel" to tell a missing file from a
// present one.
std::string readSys(const std::string &utf8Path)
{
    QFile f(QString::fromStdString(utf8Path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// "a/b/../c" -> "a/c"
std::string normalise(const std::string &path)
{
    // Used to fold the "../" of a saved reference joined to its sheet's folder, so that the result
    // can be compared with the mapper's absolute path.
    return QDir::cleanPath(QString::fromStdString(path)).toStdString();
}

// A run counts as over only when both hold: the CSS page no longer reports running, and the
// collect button is enabled again.
bool runDone(TAMainForm &f) { return !f.downloadPage().cssPage()->running() && dlOf(f).btnGetPageImageCSS->isEnabled(); }

} // namespace

// Each row types a link and spreads it with SetMainBaseDir. The base folder is the path without
// its last part. A query keeps the name with "?" turned to "_" and sets the radio to 1, ".asp"
// becomes "b.html", and a last part without an extension gets ".html".
TEST(DownloadCssRoad, ALinkFillsThePageNamesThroughTheControls)
{
    MainWindow w(false);
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    const struct {
        const char *url, *base, *name;
        int radio;
    } table[] = {
        {"http://www.example.jp/dir/sub/page.php?id=1", "dir/sub/", "page.php_id=1", 1},
        {"https://a.jp/x/b.asp", "x/", "b.html", 0},
        {"http://www.example.jp/dir/news", "dir/", "news.html", 0},
    };
    for (const auto &t : table) {
        // The boxes are emptied before each row, because the name left by the previous row
        // ("b.html" holds ".htm") would otherwise be kept, as the check after the loop shows.
        dl.BtnEditLocalFilename->clear();
        dl.EditBaseWebDir->clear();
        dl.RadioGroupRemoveRelativeUp->setItemIndex(0);
        dl.ComboBoxUrl->setEditText(QString::fromUtf8(t.url));
        SetMainBaseDir(f, t.url);
        EXPECT_EQ(dl.EditBaseWebDir->text().toStdString(), t.base) << t.url;
        EXPECT_EQ(dl.BtnEditLocalFilename->text().toStdString(), t.name) << t.url;
        EXPECT_EQ(dl.RadioGroupRemoveRelativeUp->itemIndex(), t.radio) << t.url;
        // The link also reaches the page URL box and the host box of the IP tools tab.
        EXPECT_EQ(dl.EditPageUrl->text().toStdString(), t.url);
        EXPECT_EQ(ipOf(f).edtHost->currentText().toStdString(), t.url);
    }
    // A name holding ".htm" survives a new link; a URL without a path spreads nothing.
    dl.BtnEditLocalFilename->setText(QStringLiteral("mine.htm"));
    dl.ComboBoxUrl->setEditText(QStringLiteral("http://www.example.jp/a/b.html"));
    SetMainBaseDir(f, "http://www.example.jp/a/b.html");
    EXPECT_EQ(dl.BtnEditLocalFilename->text(), QStringLiteral("mine.htm"));
    EXPECT_EQ(dl.LabelDownloadedFile->text(), QStringLiteral("a/b.htmlmine.htm")); // the path, then the name it keeps
    // A bare host spreads nothing: the page URL box keeps the previous link's value.
    dl.ComboBoxUrl->setEditText(QStringLiteral("http://www.example.jp"));
    SetMainBaseDir(f, "http://www.example.jp");
    EXPECT_EQ(dl.EditPageUrl->text(), QStringLiteral("http://www.example.jp/a/b.html"));

    dl.BtnEditHTMLPageSaveFolder->setText(QStringLiteral("/save/"));
    // The pasted URL maps under the save folder with the host dropped and "?" turned to "_":
    // "/save/" + "a/img/x.png" + "_v=1".
    f.downloadPage().pasteSingleFileUrl("http://www.example.jp/a/img/x.png?v=1");
    EXPECT_EQ(dl.BtnEditDownloadLocalFileIndividual->text(), QStringLiteral("/save/a/img/x.png_v=1"));
    EXPECT_EQ(dl.LabelWebFile->text(), QStringLiteral("http://www.example.jp/a/img/x.png?v=1"));
}

TEST(DownloadCssRoad, CollectAndDownloadTheStyleSheetsIntoAFreshFolder)
{
    MainWindow w(false);
    QTemporaryDir &dir = w.dir;
    // The save folder and a sentinel folder are siblings under one top folder. The sentinel file
    // gets known content, so a write or removal outside "save" shows up in the checks near the
    // end.
    const QString top = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(top + QStringLiteral("/save"));
    QDir().mkpath(top + QStringLiteral("/sentinel"));
    {
        QFile s(top + QStringLiteral("/sentinel/keep.css"));
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("sentinel");
    }
    const std::string root = (top + QStringLiteral("/save")).toStdString();

    // The server is held by a unique_ptr so that it can be destroyed partway through. After that,
    // only the copy on disk is read.
    auto site = std::make_unique<FixtureSite>();
    const std::string page = site->pageUrl();
    // The image "only-in-pane.png" is added by script alone. It is not in the markup, so it can
    // appear only when the browser pane has run this page.
    site->put("/site/scripted.html",
              "<html><body><img src=\"img/a1.png\"><script>var i = new Image(); i.src = 'img/only-in-pane.png';"
              "document.body.appendChild(i);</script></body></html>",
              "text/html");
    w.show();
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    f.frame.PageControlMainTop->setCurrentWidget(f.frame.PageControlMainTopTab02CSS);

    // The main pane shows another page: its images are not this page's.
    dl.WebBrowserMain->Navigate(QString::fromStdString(site->url("/site/scripted.html")));
    ASSERT_TRUE(waitUntil([&] { return !dl.WebBrowserMain->Busy() && dl.WebBrowserMain->LocationURL().endsWith(u"scripted.html"); }, 20000));
    dl.ComboBoxUrl->setEditText(QString::fromStdString(page));
    SetMainBaseDir(f, page);
    dl.BtnEditCSSSaveFolder->setText(QString::fromStdString(root + "/"));
    dl.RadioGroupRemoveCSSRoot->setItemIndex(0);
    QTest::mouseClick(dl.btnGetPageImageCSS, Qt::LeftButton);
    // The wait also requires a non-empty list, so a state that already looked idle before the run
    // produced anything does not end it.
    ASSERT_TRUE(waitUntil([&] { return runDone(f) && dl.ListBoxPageCSS->count() > 0; }, 30000));
    // The pane shows the scripted page while the collection is for the fixture page, so the
    // script-added image must not be listed.
    EXPECT_TRUE(dl.ListBoxBodyPageCSSImage->findItems(QStringLiteral("only-in-pane"), Qt::MatchContains).isEmpty());
    // The count label must agree with the number of collected images.
    EXPECT_EQ(dl.LabelReallCnt->text().toInt(), dl.ListBoxBodyPageCSSImage->count());
    EXPECT_FALSE(dl.MemoTopCSSText->toPlainText().isEmpty());
    EXPECT_FALSE(dl.ListBoxObtainedCSS->findItems(QStringLiteral("\t●"), Qt::MatchContains).isEmpty());

    // When it shows this page, the images its scripts added count too.
    const std::string scripted = site->url("/site/scripted.html");
    // The page URL now names the page the pane already shows, so the images added by its script
    // are counted too.
    dl.EditPageUrl->setText(QString::fromStdString(scripted));
    QTest::mouseClick(dl.btnGetPageImageCSS, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return runDone(f) && dl.ListBoxBodyPageCSSImage->count() > 0; }, 30000));
    EXPECT_FALSE(dl.ListBoxBodyPageCSSImage->findItems(QStringLiteral("only-in-pane"), Qt::MatchContains).isEmpty());

    // Back to the fixture page: collect, then download its style sheets.
    dl.EditPageUrl->setText(QString::fromStdString(page));
    QTest::mouseClick(dl.btnGetPageImageCSS, Qt::LeftButton);
    // Collecting runs again for the fixture page, and the download needs that collection. Each
    // wait also requires its own list to be non-empty.
    ASSERT_TRUE(waitUntil([&] { return runDone(f) && dl.ListBoxObtainedCSS->count() > 0; }, 30000));
    QTest::mouseClick(dl.btnMainTopCSSdownload, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return runDone(f) && dl.ListBoxMainTopDownloadList->count() > 0; }, 30000));
    EXPECT_GT(dl.ListBoxDownloadCSSLocalFile->count(), 0);
    // A sheet the server could not deliver is listed by name in the not-found tab.
    EXPECT_FALSE(dl.ListBoxPageControlMainTopRightTab11WebNotFoundFile->findItems(QStringLiteral("missing.css"), Qt::MatchExactly).isEmpty());
    const int port = site->port();
    site.reset(); // the server is gone: what follows reads the copy alone

    // Nothing outside the folder; the sentinel as it was.
    for (const std::string &p : filesUnder(top))
        EXPECT_TRUE(p.rfind("save/", 0) == 0 || p == "sentinel/keep.css") << p;
    EXPECT_EQ(readSys((top + QStringLiteral("/sentinel/keep.css")).toStdString()), "sentinel");

    // The manifest names exactly the files written.
    const SaveTree tree(root);
    std::set<std::string> listed;
    // Manifest entries are relative paths. They pass through ToSystemPath so that they compare
    // with the on-disk names, from which the manifest's own file is removed.
    for (const auto &[rel, url] : tree.Entries()) listed.insert(ToSystemPath(rel));
    std::set<std::string> onDisk = filesUnder(QString::fromStdString(root));
    onDisk.erase(kManifestName);
    EXPECT_EQ(onDisk, listed);

    // Every @import of a saved sheet names a saved file; every url() names the place the
    // mapper gives its target.
    UrlMapper mapper(root, "http://127.0.0.1:" + std::to_string(port) + "/site/index.html");
    int imports = 0, urls = 0;
    for (const auto &[rel, url] : tree.Entries()) {
        const std::string name = rel.substr(rel.rfind('/') + 1);
        // Only ".css" entries are checked; the size guard keeps substr in range. Names starting
        // with "ZZ" are the fetched copies read below, and "XYU2JIS" ones are skipped as well.
        if (rel.size() < 4 || rel.substr(rel.size() - 4) != ".css" || name.rfind("ZZ", 0) == 0 ||
            name.rfind("XYU2JIS", 0) == 0)
            continue;
        const std::string saved = readSys(root + "/" + rel);
        // The fetched copy lies beside the mirrored file (the page-folder copy has none of its own).
        const std::string mirrored = mapper.Peek(url).Rel;
        const std::string mname = mirrored.substr(mirrored.rfind('/') + 1);
        // The fetched copy sits in the mirrored file's folder with "ZZ" before its name: a
        // mirrored "css/x.css" gives root + "/css/ZZx.css".
        const std::string original = readSys(root + "/" + mirrored.substr(0, mirrored.size() - mname.size()) + "ZZ" + mname);
        const std::vector<CssRef> now = ScanCssRefs(saved), was = ScanCssRefs(original);
        // Both scans must find the same number of references, so index i pairs each rewritten
        // reference with the one it came from.
        ASSERT_EQ(now.size(), was.size()) << rel;
        const std::string folder = root + "/" + rel.substr(0, rel.size() - name.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            const std::string ref = CssRefValue(saved, now[i]);
            // The saved reference is percent-decoded, joined to the saved sheet's folder and
            // cleaned: folder "/r/css/" and "../img/a.png" give "/r/img/a.png".
            const std::string local = normalise(folder + QUrl::fromPercentEncoding(QByteArray::fromStdString(ref)).toStdString());
            // The original reference is resolved against the sheet's own URL to find what it
            // pointed at.
            const std::string target = MakeAbsoluteUrl(url, CssRefValue(original, was[i]));
            const UrlMapper::Result where = mapper.Peek(target);
            // Targets the mapper does not place are skipped, and they add nothing to the counts
            // below.
            if (!where.ok()) continue;
            EXPECT_EQ(local, where.Abs) << rel << ": " << ref;
            if (now[i].inImport) {
                ++imports;
                EXPECT_TRUE(QFile::exists(QString::fromStdString(local))) << rel << " imports " << ref;
            } else {
                ++urls;
            }
        }
    }
    // These lower bounds keep the loop from passing vacuously, for example on an empty manifest.
    EXPECT_GE(imports, 2);
    EXPECT_GE(urls, 4);
}

// The tab's own small buttons: its "…" fills its folder box and nothing else, even with
// "ﾌｫﾙﾀﾞｰ設定後、実行する" ticked (no run starts, no earlier run's files are removed); "貼付け"
// and Enter fill the URL and the domain; "ｲﾒｰｼﾞのﾀﾞｳﾝﾛｰﾄﾞ" saves the collected images.
TEST(DownloadCssRoad, TheTabsOwnButtonsFillTheirBoxesAndTheImageStepRunsAlone)
{
    FixtureSite site;
    MainWindow w(false);
    QTemporaryDir &dir = w.dir;
    const QString page = dir.filePath(QStringLiteral("page")), css = dir.filePath(QStringLiteral("css"));
    QDir().mkpath(page);
    QDir().mkpath(css);
    {
        QFile earlier(page + QStringLiteral("/earlier.html"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("kept");
    }
    TAMainForm &f = w.f;
    auto dl = dlOf(f);
    int picks = 0;
    // The folder dialog is replaced by a hook that counts its calls and returns the CSS folder as
    // Shift_JIS, so no dialog opens.
    f.downloadPage().cssPage()->pickFolder = [&](const std::string &) {
        ++picks;
        return toSjis(css);
    };
    dl.BtnEditHTMLPageSaveFolder->setText(page + QStringLiteral("/"));
    dl.ComboBoxUrl->setEditText(QString::fromStdString(site.pageUrl()));
    dl.CheckBoxGoImmediate->setChecked(true);
    dl.CheckBoxDoNotEmptyFolder->setChecked(false);
    // The "…" button is pressed with run-immediately ticked and keep-folder unticked: only the CSS
    // folder box may change. No request, no run, and no removal of "earlier.html" may follow.
    QTest::mouseClick(dl.btnDownloadFolder, Qt::LeftButton);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(dl.BtnEditCSSSaveFolder->text(), css + QStringLiteral("/"));
    EXPECT_EQ(dl.BtnEditHTMLPageSaveFolder->text(), page + QStringLiteral("/"));
    EXPECT_TRUE(dl.BtnEditDownloadDirectFolder->text().isEmpty());
    EXPECT_FALSE(f.downloadPage().cssPage()->running());
    EXPECT_EQ(site.requests("/site/index.html"), 0);
    EXPECT_TRUE(QFile::exists(page + QStringLiteral("/earlier.html")));
    EXPECT_FALSE(dl.BtnEditCSSSaveFolder->button()->isVisibleTo(&f));

    QGuiApplication::clipboard()->setText(QString::fromStdString(site.pageUrl()));
    dl.EditPageUrl->clear();
    // This button pastes the clipboard text into the page URL box.
    QTest::mouseClick(dl.btnMainTopHTMLDownload, Qt::LeftButton);
    EXPECT_EQ(dl.EditPageUrl->text().toStdString(), site.pageUrl());
    dl.EditCSSDomain->clear();
    // Enter in the page URL box fills the CSS domain with the site's root URL.
    QTest::keyClick(dl.EditPageUrl, Qt::Key_Return);
    EXPECT_EQ(dl.EditCSSDomain->text().toStdString(), site.url("/"));

    // The image step alone, after the collection, into the tab's own folder.
    std::vector<QString> messages;
    // Message boxes are captured as text instead of being shown.
    setMessageBoxHook([&](const QString &t) { messages.push_back(t); });
    // Before any collection the image step stops with exactly this one message.
    QTest::mouseClick(dl.btnMainTopImageDownload, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.back(), QStringLiteral("4) HTMLﾌｧｲﾙを生成できません"));
    QTest::mouseClick(dl.btnGetPageImageCSS, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return runDone(f) && dl.ListBoxBodyPageCSSImage->count() > 0; }, 60000));
    QTest::mouseClick(dl.btnMainTopImageDownload, Qt::LeftButton);
    // Right after the click the collect button is disabled, so the image step is still running
    // when the wait below starts.
    EXPECT_FALSE(dl.btnGetPageImageCSS->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return runDone(f); }, 60000));
    setMessageBoxHook(nullptr);
    // The second image step raised no further message.
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_GT(dl.LabeDLCnt->text().toInt(), 0);
    bool image = false;
    for (const std::string &p : filesUnder(css)) image |= p.size() > 4 && p.compare(p.size() - 4, 4, ".png") == 0;
    EXPECT_TRUE(image);
    // The image step writes into the CSS folder alone; the page folder still holds only its
    // earlier file.
    EXPECT_EQ(filesUnder(page), std::set<std::string>{"earlier.html"});
}
