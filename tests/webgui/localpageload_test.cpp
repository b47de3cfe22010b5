// A local page that the engine would read otherwise than the program (an XHTML page's empty
// elements, a page that declares no encoding) goes into the editor once: the file for its
// address, the program's reading as the document, with the charset, frames and unreadable
// bytes the open reports.
#include "htmledit/TProfDHTMLEdit2.h"
#include "platform/QtSjis.h"
#include "support/EditorWindow.h"
#include "webgui/WebGuiEditorIo.h"

#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

TEST(LocalPageLoad, APageTheProgramReadsItselfIsWrittenIntoTheEditorOnce)
{
    struct Case {
        const char *name, *bytes, *charset;
        std::size_t unread;
    } cases[] = {
        {"XHTML with an empty anchor",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"/><title>t</title></head>"
         "<body><p><a id=\"x\"/>after</p><iframe src=\"f.html\"></iframe></body></html>",
         "UTF-8", 0},
        {"XHTML with a byte that is not UTF-8",
         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta charset=\"UTF-8\"/><title>t</title></head>"
         "<body><p><a id=\"x\"/>after \xff</p></body></html>",
         "UTF-8", 1},
        {"no declared encoding (EUC-JP)",
         "<html><head><title>t</title></head><body><p><a id=\"x\"></a>after \xc6\xfc\xcb\xdc\xb8\xec</p></body></html>",
         "", 0},
    };
    QTemporaryDir dir;
    EditorWindow e;
    int writes = 0;
    e.ed->OnSetSource = [&](QObject *) { ++writes; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.filePath(QStringLiteral("p.html")).toStdString();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        writes = 0;
        ASSERT_TRUE(LoadLocalPage(e.ed, file, c.bytes));
        EXPECT_EQ(writes, 1);
        // The program's reading is the document: the anchor ends where the page ended it.
        EXPECT_EQ(e.js(QStringLiteral("return document.getElementById('x').textContent;")), QString());
        EXPECT_TRUE(e.js(QStringLiteral("return document.body.textContent;")).startsWith(QStringLiteral("after")));
        EXPECT_EQ(e.js(QStringLiteral("return location.protocol;")), QStringLiteral("file:"));
        EXPECT_EQ(e.ed->GetCharset(), QString::fromLatin1(c.charset));
        EXPECT_EQ(e.ed->HasIFrame(), std::string_view(c.bytes).find("<iframe") != std::string_view::npos);
        EXPECT_EQ(e.ed->UnreadBytes(), c.unread);
        EXPECT_EQ(e.ed->pageLoad(), TProfDHTMLEdit2::PageLoad::Whole);
    }
}
