#include "html/HtmlFixups.h"

#include "html/HtmlScan.h"
#include "base/StrUtils.h"

std::string NormalizeHtmlForSjis(const std::string &Html)
{
    // The tag rows change tags only: the same words in the page's text, its scripts or its
    // preformatted blocks ("w3m -o display_charset=UTF-8") are the page's own.
    std::string s;
    s.reserve(Html.size());
    bool charsetDone[5] = {};
    for (const HtmlToken &t : ScanHtml(Html)) {
        std::string tok = Html.substr(t.begin, t.end - t.begin);
        if (t.isMarkup() && t.kind != HtmlToken::Kind::Comment) {
            // A script's or sheet link's charset names the encoding of the file it loads, not
            // the page's: it stays as written.
            const bool label = t.kind == HtmlToken::Kind::StartTag && (t.name == "script" || t.name == "link");
            int k = 0;
            for (const char *cs : {"charset=EUC-JP", "charset=euc-jp", "charset=UTF-8", "charset=utf-8", "charset=Shift-JIS"}) {
                if (!label && !charsetDone[k] && tok.find(cs) != std::string::npos) {
                    tok = ReplaceFirst(tok, cs, "charset=Shift_JIS");
                    charsetDone[k] = true;
                }
                ++k;
            }
            tok = ReplaceAllIgnoreCase(tok, "<META ", "<meta ");
            tok = ReplaceAllIgnoreCase(tok, "<SCRIPT", "<script");
            tok = ReplaceAllIgnoreCase(tok, "<HTML", "<html");
            tok = ReplaceAllIgnoreCase(tok, "</HTML", "</html");
            tok = ReplaceAllIgnoreCase(tok, "</TITLE", "</title");
            tok = ReplaceAllIgnoreCase(tok, "HTTP-EQUIV=\"CONTENT-TYPE\"", "http-equiv=\"Content-Type\"");
            tok = ReplaceAllIgnoreCase(tok, "HTTP-EQUIV=\"CONTENT-SCRIPT-TYPE\"", "http-equiv=\"Content-Script-Type\"");
            tok = ReplaceAllIgnoreCase(tok, "HTTP-EQUIV=\"CONTENT-STYLE-TYPE\"", "http-equiv=\"Content-Style-Type\"");
            tok = ReplaceAllIgnoreCase(tok, "NAME=\"", "name=\"");
        }
        s += tok;
    }
    s = ReplaceAllIgnoreCase(s, "&amp;nbsp;", "&nbsp;");
    // The editor's placeholders back to tags.
    s = ReplaceAllIgnoreCase(s, "<^^>", "<br />");
    s = ReplaceAllIgnoreCase(s, "{!-- =={iframe", "<iframe");
    s = ReplaceAllIgnoreCase(s, "}{/iframe}== --}", "></iframe>");
    s = ReplaceAll(s, kCommentOpenPlaceholder, "<!--");
    s = ReplaceAll(s, kCommentClosePlaceholder, "-->");
    s = ReplaceAllIgnoreCase(s, "<!--==<!-- ==", "");
    s = ReplaceAllIgnoreCase(s, "== -->==-->", "");
    s = ReplaceAllIgnoreCase(s, "<!-- ==<iframe", "<iframe");
    return s;
}

std::string CheckLocalFolderInTags(const std::string &Html)
{
    if (Html.empty()) return {};
    const std::string lower = LowerCase(Html);
    std::string found;
    for (const char *d : {"c:/", "d:/", "e:/", "f:/", "g:/", "h:/"})
        if (PosEx(d, lower) > 0) found = std::string(d, 2);
    if (PosEx("file:", lower) > 0) found = "file:";
    // An absolute path counts where a reference starts: an attribute value or a url().
    for (const char *dir : {"/home/", "/root/", "/tmp/", "/mnt/", "/media/"})
        for (const char *open : {"=\"", "='", "=", "(", "(\"", "('"})
            if (PosEx(std::string(open) + dir, lower) > 0) found = dir;
    if (found.empty()) return {};
    // "<img・・>等のTag内に、【 ﾛｰｶﾙ・ﾌｧｲﾙのﾌｫﾙﾀﾞｰ 】が、含まれています  - 【 " + found + " 】"
    static const char head[] =
        "<img\x81" "E\x81" "E>\x93\x99\x82\xCCTag\x93\xE0\x82\xC9\x81" "A\x81y \xDB\xB0\xB6\xD9\x81"
        "E\xCC\xA7\xB2\xD9\x82\xCC\xCC\xAB\xD9\xC0\xDE\xB0 \x81z\x82\xAA\x81"
        "A\x8A\xDC\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7  - \x81y ";
    return std::string(head) + found + " \x81z";
}

bool IsLocalPathText(const std::string &S)
{
    const std::string t = Trim(S);
    if (t.empty()) return false;
    return t[0] == '/' || LowerCase(t).compare(0, 5, "file:") == 0 || t.find(":\\") != std::string::npos;
}

std::string ToXhtml(const std::string &Line)
{
    if (Line.compare(0, 9, "<!DOCTYPE") == 0)
        return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
               "\"http://www.w3.org/TR/html4/loose.dtd\">";
    const std::string l = LowerCase(Line);
    if (l.compare(0, 5, "<html") == 0) return "<html lang=\"ja\">";

    std::string w = Line;
    if (l == "<style>" || l == "</style>" || l == "</script>")
        w = ReplaceAllIgnoreCase(w, l, l);
    if (l == "<script>" || l == "<script language=\"javascript\">")
        w = ReplaceAllIgnoreCase(w, l, "<script type=\"text/javascript\">");

    if (l.compare(0, 5, "<meta") == 0 && l.find("/>") == std::string::npos) {
        w = ReplaceFirst(w, "<META ", "<meta ");
        return ReplaceFirst(w, ">", " />");
    }
    if (l == "</head>") w = ReplaceAllIgnoreCase(w, "</HEAD>", "</head>");
    if (l.compare(0, 5, "<link") == 0 && l.find("/>") == std::string::npos) {
        w = ReplaceFirst(w, "<LINK ", "<link ");
        return ReplaceFirst(w, ">", " />");
    }
    if (l.find("<br") != std::string::npos) return ReplaceAllIgnoreCase(w, "<br>", "<br />");
    return w;
}
