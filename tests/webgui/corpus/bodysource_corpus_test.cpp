// The re-indentation's round trip reads the body the hidden editor would hold with the cleaned
// page written into it, from the page parsed beside its document instead of loaded into it.
// Both roads must give the same text: every HTML page of the Japanese manuals Debian ships, and
// a table of what the engine's serialization cannot carry (foreign content, templates, frames),
// is read both ways by one editor, and the editor's own document stays as it was.
//
// VK_CORPUS_SHARD=i/n takes the i-th of n shards of about equal bytes; VK_CORPUS_ONLY=<part of a
// path> runs the pages whose path holds it.
#include "support/corpus/ManualPages.h"

#include "htmledit/HtmlEditUnit.h"
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "support/TestFiles.h"
#include "support/WaitUntil.h"
#include "webgui/WebGuiEditorIo.h"

#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>

using namespace corpus;

namespace {

// Where two texts part, with a little of each around it.
std::string firstDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 60);
    return "at " + std::to_string(i) + "\n  read beside: " + a.mid(from, 160).toStdString() +
           "\n  loaded:      " + b.mid(from, 160).toStdString();
}

class BodySource : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_.resize(800, 600);
        ed_ = new TProfDHTMLEdit2(&window_);
        ed_->resize(800, 600);
        window_.show();
        ASSERT_TRUE(waitUntil([this] { return ed_->DocumentReady(); }, 20000));
    }

    // The body both ways; the editor holds the loaded page afterwards, as the next read's
    // document.
    // A document without a body (a frameset) reads as an error both ways.
    void expectSameBody(const QString &html, const std::string &name, bool hasBody = true)
    {
        const QString beside = ed_->BodySourceOf(html);
        ed_->SetSource(html);
        const QString loaded = ed_->GetBodySource();
        ASSERT_NE(loaded, htmledit::kBusy) << name;
        if (hasBody) { ASSERT_NE(loaded, htmledit::kError) << name; }
        EXPECT_TRUE(beside == loaded) << name << ": the bodies part " << firstDifference(beside, loaded);
    }

    QWidget window_;
    TProfDHTMLEdit2 *ed_ = nullptr;
};

}  // namespace

TEST_F(BodySource, ReadBesideIsTheLoadedBodyOnEveryManualPage)
{
    std::string missing;
    const std::vector<ManualPage> all = InstalledHtmlPages(JapaneseManuals(), missing);
    if (all.empty()) GTEST_SKIP() << "no manual installed (scripts/install-deps): " << missing;
    int shard = 0, shards = 1;
    const std::vector<ManualPage> pages = ShardOfPages(all, 20000, shard, shards);
    // The document the reads resolve against: a page of the corpus, from its file.
    const std::string first = pages.empty() ? all.front().path : pages.front().path;
    ASSERT_TRUE(LoadLocalPage(ed_, first, readFile(QString::fromStdString(first))));
    const QString before = ed_->GetSource();
    std::size_t bytes = 0;
    for (const ManualPage &p : pages) {
        const QString html = fromSjis(PageTextToSjis(readFile(QString::fromStdString(p.path))));
        if (&p == &pages.front()) {
            ed_->BodySourceOf(html);
            EXPECT_EQ(ed_->GetSource(), before) << "reading beside changed the editor's document";
        }
        expectSameBody(html, p.path);
        bytes += std::size_t(html.size());
    }
    std::printf("shard %d of %d: %zu pages, %zu characters, read both ways\n", shard + 1, shards, pages.size(), bytes);
}

TEST_F(BodySource, WhatTheSerializationCannotCarryReadsAlike)
{
    QTemporaryDir dir;
    const std::string file = QDir(dir.path()).filePath(QStringLiteral("page.html")).toStdString();
    writeFile(QString::fromStdString(file), "<html><head><title>t</title></head><body><p>x</p></body></html>");
    ASSERT_TRUE(LoadLocalPage(ed_, file, readFile(QString::fromStdString(file))));
    const struct {
        const char *name, *html;
        bool hasBody = true;
    } cases[] = {
        {"foreign content", "<html><body><svg viewBox=\"0 0 1 1\"><a href=\"s.html\"><text>s</text></a></svg>"
                            "<math><mi>x</mi></math><p><img src=\"i.png\"></p></body></html>"},
        {"template", "<html><body><template><b>t</b><a href=\"t.html\">t</a></template><p>x</p></body></html>"},
        {"base and body attributes", "<html lang=\"ja\"><head><base href=\"sub/\"></head><body bgcolor=\"#ffffff\" "
                                     "onload=\"x()\"><a href=\"a.html\">a</a><table><tr><td>c</td></tr></table></body></html>"},
        {"frameset", "<html><head></head><frameset cols=\"50%,*\"><frame src=\"l.html\"><frame src=\"r.html\"></frameset></html>", false},
        {"noscript and raw text", "<html><head><noscript><link rel=\"stylesheet\" href=\"n.css\"></noscript></head><body>"
                                  "<noscript><p>n</p></noscript><script>if (a < b) x();</script><textarea>\na &amp; b"
                                  "</textarea><pre>\n\np</pre></body></html>"},
        {"misnested and unclosed", "<p><b>one<i>two</b>three</i><table><td>cell<p>para</table><!-- c --><li>x"},
        {"comments around the document", "<!-- before --><!DOCTYPE html><html><body>b</body></html><!-- after -->"},
    };
    for (const auto &c : cases) expectSameBody(QString::fromUtf8(c.html), c.name, c.hasBody);
}
