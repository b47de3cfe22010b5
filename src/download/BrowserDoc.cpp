/*
 * Prepares fetched HTML and text for display. DocHtmlForView runs the same three passes in a
 * different order for each view. The fetch helpers turn an HTTP answer into Shift_JIS text, or
 * into a fixed message when nothing came.
 */
#include "download/BrowserDoc.h"
#include "download/TextDecode.h"
#include "download/UrlMapper.h"
#include "html/HtmlNormalize.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "net/WebFetch.h"
#include "encoding/SjisLiteral.h"

std::string DocHtmlForView(const std::string &Html, DocView View)
{
    switch (View) {
    case DocView::NavigateCopy:
        return RewriteCharsetDeclsToSjis(OpenAttributeQuotes(NormalizeHtmlSource(Html)));
    case DocView::TargetSource:
        return NormalizeHtmlSource(RewriteCharsetDeclsToSjis(Html));
    case DocView::MainComplete:
        break;
    }
    // MainComplete, and any value the switch does not name, rewrites the charset first.
    return OpenAttributeQuotes(NormalizeHtmlSource(RewriteCharsetDeclsToSjis(Html)));
}

std::string NormalizeRawLineEnds(const std::string &Text)
{
    std::string t = ReplaceAll(Text, "\r\n", "\n");
    // Runs of blank lines collapse to single line ends: four "\n" become "\n\n" here, then "\n",
    // then "\r\n".
    t = ReplaceAll(t, "\n\n\n", "\n");
    t = ReplaceAll(t, "\n\n", "\n");
    return ReplaceAll(t, "\n", "\r\n");
}

std::string RawSheetText(const std::string &Url)
{
    // A URL that is not HTTP is never fetched, so it gets the failure message.
    const HttpResponse r = IsHttpUrl(Url) ? HttpFetch(RequestUrl(Url)) : HttpResponse{};
    if (!r.Ok || r.Body.empty()) return sj("取得できませんでした");
    // Shown as the page's own characters, whatever its encoding.
    return NormalizeRawLineEnds(ShownAsSjis(DecodeToSjis(r.Body, r.ContentType, FetchedKind::Html)));
}

DirectFetch DirectDownloadFromWeb(const std::string &Url)
{
    DirectFetch d;
    const std::string t = HttpGetText(RequestUrl(Url));
    if (t.empty()) {
        d.Label = sj("■■　【 ") + Url + sj("  】がＷｅｂサイトに存在しません");
        return d;
    }
    d.Ok = true;
    d.Text = ConvertTextToSjis(t, 0);
    d.Label = sj("【 ") + Url + sj("  】");
    return d;
}
