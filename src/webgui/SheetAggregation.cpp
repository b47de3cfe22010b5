/*
 * Builds the listing of a local page's style sheets, and a fetch with a time limit.
 * LocalSheetsOfPage walks Refs twice: first marking each reference found or missing beside
 * BaseFile, then gathering each local sheet and the .css targets of its "@import"s into a sorted
 * set, whose files are loaded and joined under banners. FetchTextWaiting runs HttpGetText off the
 * window's thread.
 */
#include "webgui/SheetAggregation.h"

#include "base/FileUtils.h"
#include "html/HtmlRewrite.h"
#include "encoding/JCode.h"
#include "base/StrUtils.h"
#include "encoding/TextConverter.h"
#include "net/UrlMap.h"
#include "net/WebFetch.h"
#include "platform/OffWindowThread.h"
#include "webgui/WebGuiText.h"
#include "encoding/SjisLiteral.h"

#include <algorithm>
#include <set>

LocalSheetsView LocalSheetsOfPage(const std::string &BaseFile, const std::vector<std::string> &Refs)
{
    LocalSheetsView v;
    const std::string found = sj("○　"), foundLocal = sj("○２"), missing = sj("●");
    for (const std::string &r : Refs) {
        const std::string p = CombineLocalPath(BaseFile, r);
        if (FileExists(p)) {
            v.Obtained.push_back(p + "\t" + found + r);
            v.LocalNames.push_back("\t" + foundLocal + r);
        } else {
            v.Obtained.push_back(p + "\t" + missing + r);
        }
    }
    std::set<std::string> sheets;
    for (const std::string &r : Refs) {
        const std::string p = CombineLocalPath(BaseFile, r);
        // An empty combined path is listed under the ■■ mark; http references are listed but never
        // loaded.
        v.Obtained.push_back((p.empty() ? sj("■■") : p) + "\t" + r);
        if (p.empty() || IsHttpUrl(p)) continue;
        sheets.insert(ResolveParentDirs(p));
        const std::string text = LoadTextFile(p);
        if (text.empty()) continue;
        std::vector<std::string> targets;
        ListCssRefUrls(ConvertTextToSjis(text, 0), "@import ", ";", p, targets, 0);
        for (const std::string &t : targets) {
            if (IsHttpUrl(t) || PosText(".css", LowerCase(t)) == 0) continue;
            // An empty target or one starting with '/' is kept as is; any other gets the importing
            // sheet's folder in front.
            const std::string local = t.empty() || t[0] == '/' ? t : folderPart(p) + t;
            sheets.insert(ResolveParentDirs(local));
        }
    }
    v.Sheets.assign(sheets.begin(), sheets.end());
    for (const std::string &s : v.Sheets)
        v.Text += SheetFileBlock(s, FileExists(s) ? ConvertTextToSjis(LoadTextFile(s), 0) : std::string());
    return v;
}

std::string FetchTextWaiting(const std::string &Url, int TimeoutMs)
{
    return platform::OffWindowWaitAtMost(TimeoutMs, platform::Input::Taken, [Url] {
               try {
                   return HttpGetText(Url);
               } catch (...) {
                   return std::string();
               }
           })
        .value_or(std::string());
}
