// A local page that the engine would read otherwise than the program (an XHTML page's empty
// elements, a page that declares no encoding) is written into the editor once, into a document
// at the file's address (the file itself is not loaded first): the program's reading is the
// document, with the page's own mode, and the charset, frames and unreadable bytes the open
// reports, also on a page of a megabyte.
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "support/EditorWindow.h"
#include "webgui/WebGuiEditorIo.h"

#include <QTemporaryDir>
#include <QUrl>

#include <fstream>

#include <gtest/gtest.h>

TEST(LocalPageLoad, APageTheProgramReadsItselfGoesIntoTheEditorOnce)
{
    // A page of a megabyte goes to the engine in slices.
    std::string large = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"UTF-8\"/><title>t</title>"
                        "</head><body><p><a id=\"x\"/>after \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</p><p>";
    for (int i = 0; i < 300000; ++i) large += "\xe8\xaa\x9e";
    large += "</p><img src=\"pic.png\"/></body></html>";
    struct Case {
        const char *name;
        std::string bytes;
        const char *charset;
        std::size_t unread;
        const char *mode;
    } cases[] = {
        {"XHTML with an empty anchor",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a note -->\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
         "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/><title>t</title></head>"
         "<body><p><a id=\"x\"/>after \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e</p><iframe src=\"f.html\"></iframe>"
         "<img src=\"pic.png\"/></body></html>",
         "UTF-8", 0, "CSS1Compat"},
        {"XHTML with a byte that is not UTF-8",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"UTF-8\"/><title>t</title></head>"
         "<body><p><a id=\"x\"/>after \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xff</p><img src=\"pic.png\"/></body></html>",
         "UTF-8", 1, "BackCompat"},
        {"no declared encoding (EUC-JP)",
         "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
         "<html><head><title>t</title></head><body><p><a id=\"x\"></a>after \xc6\xfc\xcb\xdc\xb8\xec</p>"
         "<img src=\"pic.png\"></body></html>",
         "", 0, "BackCompat"},
        {"XHTML of a megabyte", large, "UTF-8", 0, "CSS1Compat"},
    };
    QTemporaryDir dir;
    EditorWindow e;
    int writes = 0;
    e.ed->OnSetSource = [&](QObject *) { ++writes; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("p.html"));
        const std::string file = path.toStdString();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        writes = 0;
        ASSERT_TRUE(LoadLocalPage(e.ed, file, c.bytes));
        EXPECT_EQ(writes, 1);
        EXPECT_EQ(e.js(QStringLiteral("return document.compatMode;")), QString::fromLatin1(c.mode));
        // The program's reading is the document: the anchor ends where the page ended it, and
        // the text reads as the program reads it.
        EXPECT_EQ(e.js(QStringLiteral("return document.getElementById('x').textContent;")), QString());
        EXPECT_TRUE(e.js(QStringLiteral("return document.body.textContent;")).startsWith(QStringLiteral("after 日本語")));
        // At the file's address: what it names resolves from the file's folder.
        EXPECT_EQ(e.js(QStringLiteral("return location.href;")), QUrl::fromLocalFile(path).toString());
        EXPECT_EQ(e.js(QStringLiteral("return document.images[0].src;")),
                  QUrl::fromLocalFile(dir.filePath(QStringLiteral("pic.png"))).toString());
        EXPECT_EQ(e.ed->GetDocumentLocation(), path);
        EXPECT_EQ(e.ed->GetCharset(), QString::fromLatin1(c.charset));
        EXPECT_EQ(e.ed->HasIFrame(), c.bytes.find("<iframe") != std::string::npos);
        EXPECT_EQ(e.ed->UnreadBytes(), c.unread);
        EXPECT_EQ(e.ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Whole);
        // The stored source is the page as the program reads it.
        EXPECT_NE(e.ed->OriginalSource().indexOf(QStringLiteral("after 日本語")), -1);
    }
}

// A page the engine reads itself, loaded for a caller that has its source already (the hidden
// editor after an open): the load reads nothing back, yet the document, the charset and frames
// it names and the source the writer then reads are those of a load that reads it.
TEST(LocalPageLoad, ALoadThatReadsNothingBackGivesTheSameDocument)
{
    const std::string page =
        "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>t</title></head>"
        "<body><p>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e <a href=\"sub/l.html\">l</a></p>"
        "<!-- ==<iframe src=\"f.html\"></iframe>== --><table><tr><td>1</td></tr></table></body></html>";
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("p.html")).toStdString();
    std::ofstream(file, std::ios::binary) << page;
    EditorWindow read, unread;
    ASSERT_TRUE(LoadLocalPage(read.ed, file, page));
    ASSERT_TRUE(LoadLocalPage(unread.ed, file, page, false));
    const QString doc = QStringLiteral("return JSON.stringify([document.URL, document.compatMode, "
                                       "document.documentElement.outerHTML]);");
    EXPECT_EQ(unread.js(doc), read.js(doc));
    EXPECT_EQ(unread.ed->GetCharset(), QStringLiteral("utf-8"));
    EXPECT_EQ(unread.ed->GetCharset(), read.ed->GetCharset());
    EXPECT_EQ(unread.ed->HasIFrame(), read.ed->HasIFrame());
    EXPECT_EQ(unread.ed->OriginalSource(), read.ed->OriginalSource());
    EXPECT_EQ(unread.ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Whole);
    const std::string source = EditorSourceSjis(read.ed);
    EXPECT_NE(source.find("sub/l.html"), std::string::npos);
    EXPECT_EQ(EditorSourceSjis(unread.ed), source);
    EXPECT_EQ(EditorSourceSjis(unread.ed, EditorPart::Body), EditorSourceSjis(read.ed, EditorPart::Body));
}
