// The re-indenter's run over one page: its title and body tag, the prolog, and the loop that
// hands each line to the raw-content writer or the line rules.
#include "html/reindent/HtmlReindentInternal.h"
#include "html/HtmlRewrite.h"

#include "encoding/SjisBytes.h"
#include "base/StrUtils.h"

#include <algorithm>
#include <utility>

using namespace reindent_detail;

namespace {

const std::string kMadeFromHead = "<!-- made from ";
const std::string kMadeFromTail = "\" by VORN-KYMBrowser -->";
const std::string kDocTypeTransitional =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";

std::string tagText(const std::string& text, const HtmlToken& t) { return text.substr(t.begin, t.end - t.begin); }

} // namespace

namespace reindent_detail {

std::string lowerTagName(std::string tag, std::size_t nameLen)
{
    for (std::size_t i = 1; i <= nameLen && i < tag.size(); ++i)
        tag[i] = asciiLower(tag[i]);
    std::string out;
    for (char c : tag)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string Reindenter::prolog(std::string work)
{
    auto tokens = scanPage(work);
    auto removeTokens = [&](auto pred) {
        std::string out;
        std::size_t at = 0;
        auto loose = [&](std::size_t p) {
            const unsigned char c = static_cast<unsigned char>(work[p]);
            return c <= 32 && c != '\r' && c != '\n';
        };
        for (const HtmlToken& t : scanPage(work)) {
            if (!pred(t))
                continue;
            // blanks and control bytes left at a line's end or start go, as a second run's
            // clean-up would take them off
            std::size_t b = t.begin, e = t.end;
            std::size_t k = e;
            while (k < work.size() && loose(k))
                ++k;
            std::size_t j = b;
            while (j > at && loose(j - 1))
                --j;
            if (k == work.size() || work[k] == '\r' || work[k] == '\n')
                b = j;
            if (j == 0 || work[j - 1] == '\n')
                e = k;
            appendApart(out, std::string_view(work).substr(at, b - at));
            at = e;
        }
        appendApart(out, std::string_view(work).substr(at));
        work = out;
    };
    // XML declaration
    for (const HtmlToken& t : tokens) {
        const std::string x = tagText(work, t);
        // only a complete declaration: an unclosed one would take the page with it
        if (t.kind == HtmlToken::Kind::Markup && StartsWithNoCase(x, "<?xml") && x.size() >= 7 &&
            x.compare(x.size() - 2, 2, "?>") == 0 && x.find('\n') == npos) {
            write(tagText(work, t), "○１", O | R);
            const std::size_t b = t.begin;
            removeTokens([b](const HtmlToken& x) { return x.begin == b; });
            break;
        }
    }
    // DOCTYPE: kept in the text; the line rules take it out of its line
    for (const HtmlToken& t : scanPage(work)) {
        if (t.kind == HtmlToken::Kind::Markup && isDoctype(tagText(work, t))) {
            const std::string d = tagText(work, t);
            if (UpperCase(d).find("XHTML") != npos)
                xhtml = true;
            write(bytesContain(d, "http:") ? d : kDocTypeTransitional, "○１", O | R);
            break;
        }
    }
    // html start tag
    write(in.HtmlStartTag == "<html>" || in.HtmlStartTag.empty() ? "<html lang=\"ja\">" : in.HtmlStartTag, "○１",
          O | R);
    // Name of the signature: the saved-from comment, an earlier signature, the URL, the file
    std::string name;
    std::string signatureName;
    bool hadSignature = false;
    for (const HtmlToken& t : scanPage(work)) {
        if (t.kind != HtmlToken::Kind::Comment)
            continue;
        const std::string c = tagText(work, t);
        if (name.empty() && startsWith(c, "<!-- saved from ")) {
            const std::string v = TextBetween(c, "<!-- saved from ", "-->");
            const std::size_t q1 = v.find('"');
            const std::size_t q2 = q1 == npos ? npos : v.find('"', q1 + 1);
            name = q2 == npos ? "" : v.substr(q1 + 1, q2 - q1 - 1);
        }
        if (startsWith(c, kMadeFromHead) && !hadSignature) {
            hadSignature = true;
            signatureName = TextBetween(c, kMadeFromHead + "\"", kMadeFromTail);
        }
    }
    removeTokens([&](const HtmlToken& t) {
        if (t.kind != HtmlToken::Kind::Comment)
            return false;
        const std::string c = tagText(work, t);
        // one left open runs to the page's end: taking it out would take the page with it
        return (startsWith(c, "<!-- saved from ") || startsWith(c, kMadeFromHead)) && c.size() >= 7 &&
               c.compare(c.size() - 3, 3, "-->") == 0;
    });
    if (name.empty())
        name = signatureName;
    if (name.empty())
        name = in.EditorUrl;
    if (name.empty()) {
        const std::size_t s = in.LocalFile.find_last_of("\\:/");
        name = s == npos ? in.LocalFile : in.LocalFile.substr(s + 1);
    }
    // A name never closes the comment that holds it.
    while (bytesContain(name, "--"))
        name = ReplaceAll(name, "--", "- -");
    // head start tag, attributes kept
    for (const HtmlToken& t : scanPage(work)) {
        if (t.kind == HtmlToken::Kind::StartTag && t.name == "head") {
            write(kMadeFromHead + "\"" + name + kMadeFromTail, "○１", O | R);
            write(lowerTagName(tagText(work, t), 4), "○１", O | R);
            removeTokens([](const HtmlToken& x) { return x.kind == HtmlToken::Kind::StartTag && x.name == "head"; });
            break;
        }
    }
    work = mapOutsideRaw(work, false, [&](const std::string& seg) {
        std::string s = ReplaceAllIgnoreCase(seg, "<IFRAME", "<iframe");
        return ReplaceAllIgnoreCase(s, "</IFRAME>", "</iframe>");
    });
    return work;
}

ReindentResult Reindenter::run(const std::string& Source, bool joinText)
{
    marks = ReindentMarks::forText(Source + in.HtmlStartTag + in.EditorTitle + in.EditorUrl + in.LocalFile);
    {
        // The lists come out about as large as the page, with its lines indented, split and
        // labelled. Room to spare costs nothing until it is written; a list that outgrows its
        // room is copied whole into fresh memory (a large page's trace by several megabytes).
        const std::size_t lines = static_cast<std::size_t>(std::count(Source.begin(), Source.end(), '\n')) + 16;
        const std::size_t bytes = Source.size() + Source.size() / 2 + lines * 16;
        res.R.reserve(bytes, lines * 3);
        res.S.reserve(bytes, lines * 3);
        res.T.reserve(bytes + lines * 48, lines * 4);
        res.RRaw.reserve(lines * 3);
    }
    std::string work = escapeTitleText(closeUnpairedQuotes(Source));
    PageTokens toks = pageTokens(work);
    if (joinStructuralTagsIn(work, *toks)) {
        toks.reset();
        toks = pageTokens(work);
    }

    // Title and body tag come from this run's own texts.
    {
        const std::vector<HtmlToken>& tv = *toks;
        for (std::size_t i = 0; i < tv.size(); ++i) {
            if (tv[i].kind == HtmlToken::Kind::StartTag && tv[i].name == "title") {
                std::size_t e = npos;
                for (std::size_t j = i + 1; j < tv.size(); ++j)
                    if (tv[j].kind == HtmlToken::Kind::EndTag && tv[j].name == "title") {
                        e = tv[j].begin;
                        break;
                    }
                if (e == npos)
                    break; // a title that never ends names nothing
                // Its text ends at the first end tag, as a browser reads it and the line rules
                // take it, even where the scanner sees a comment around that tag.
                for (std::size_t p = work.find("</", tv[i].end); p != npos && p < e; p = work.find("</", p + 2))
                    if (StartsWithNoCase(std::string_view(work).substr(p, 7), "</title") &&
                        (p + 7 >= work.size() || endsTagName(work[p + 7]))) {
                        e = p;
                        break;
                    }
                hasTitleEnd = true;
                // Its attributes stay (DocBook's "<title xmlns:d=...>"); the name in lower case.
                if (tv[i].end > tv[i].begin + 7 && work[tv[i].end - 2] != '/')
                    titleStart = "<title" + work.substr(tv[i].begin + 6, tv[i].end - tv[i].begin - 6);
                res.Title = TitleOnOneLine(work.substr(tv[i].end, e - tv[i].end));
                break;
            }
        }
        if (res.Title.empty())
            res.Title = in.EditorTitle;
        // A browser reads a title's text up to its end tag, tags and comment marks included;
        // written as "&lt;", which it shows alike, they are no markup to a second run either.
        if (res.Title.find('<') != npos)
            res.Title = ReplaceAll(res.Title, "<", "&lt;");
        const std::string& bodySrc = in.LocalPageSource.empty() ? work : in.LocalPageSource;
        res.BodyTag = "<body>";
        const std::vector<HtmlToken> localToks = in.LocalPageSource.empty() ? std::vector<HtmlToken>{} : scanPage(bodySrc);
        for (const HtmlToken& t : in.LocalPageSource.empty() ? tv : localToks)
            if (t.kind == HtmlToken::Kind::StartTag && t.name == "body") {
                res.BodyTag = lowerTagName(tagText(bodySrc, t), 4);
                break;
            }
        // A frameset page: its frameset comes before any body (a body inside its noframes is
        // no page body).
        for (const HtmlToken& t : tv) {
            if (t.kind == HtmlToken::Kind::StartTag && t.name == "body")
                break;
            if (t.kind == HtmlToken::Kind::StartTag && t.name == "frameset") {
                framesetPage = true;
                break;
            }
        }
        for (const HtmlToken& t : tv)
            if (t.kind == HtmlToken::Kind::Markup && isDoctype(tagText(work, t)) &&
                UpperCase(tagText(work, t)).find("XHTML") != npos)
                xhtml = true;
    }

    if (opt.PrologMode == 1) {
        work = prolog(work);
        toks = pageTokens(work);
    }
    Ranges prot = protectedRanges(work, *toks, false);
    {
        // A change missed (by size) would leave the tag on its raw line.
        if (isolateStructuralTags(work, *toks, prot)) {
            toks.reset();
            toks = pageTokens(work);
            prot = protectedRanges(work, *toks, false);
        }
    }
    for (const HtmlToken& t : *toks)
        if (t.kind == HtmlToken::Kind::EndTag && t.name == "title")
            lastTitleEnd = t.begin;
    // The tokens take several times the page's size; the line loop needs only the ranges.
    toks.reset();
    releasePageTokens();
    // The head's end as the line rules will find it (outside raw content).
    hasHeadEnd = false;
    for (std::size_t p = PosText("</head", work) ? static_cast<std::size_t>(PosText("</head", work) - 1) : npos; p != npos;) {
        const std::size_t e = p + 6;
        if (!prot.intersects(p, e) && (e >= work.size() || endsTagName(work[e]))) {
            hasHeadEnd = true;
            break;
        }
        const int next = PosText("</head", work.substr(e));
        p = next > 0 ? e + static_cast<std::size_t>(next - 1) : npos;
    }
    // The page the lines are read from is the one the run shows as its source: kept once.
    res.Before = std::move(work);
    const std::string& page = res.Before;
    std::size_t lineCount = 0;
    for (const LineSpan& sp : splitSpans(page)) {
        if (in.Progress && (++lineCount & 1023) == 0)
            in.Progress->store(30 + static_cast<int>(60.0 * double(sp.begin) / double(page.size())));
        const std::string line = page.substr(sp.begin, sp.end - sp.begin);
        curLineEnd = sp.end;
        lineInRaw = sp.begin > 0 && prot.intersects(sp.begin - 1, sp.begin);
        // Lines inside a title that spans lines are its text, whatever tags they hold: the
        // title rule takes them (a "<pre>" there opens no raw content to the title).
        if (spanProtected(prot, sp.begin, sp.end) && !inTitle) {
            // raw content goes out as it stands
            const std::string low = LowerCase(line);
            // (not inside a tag or comment begun on an earlier line: "<d\r\n<script>" is one tag,
            // which a line put between would end)
            if (!titleWritten && findTag(low, "<script") != npos && !prot.continues(sp.begin)) {
                writeTitle("□３", &line);
                writingRaw = true;
                write(line, "○１", O | R | S);
                writingRaw = false;
            } else {
                writingRaw = true;
                write(line, "○１", ORST);
                writingRaw = false;
            }
            if (findTag(low, "<script") != npos && !bodyStarted)
                headItemSeen = true;
            if (bytesContain(line, "</script") || bytesContain(line, "</noscript"))
                inScript = false;
            tail();
            continue;
        }
        processLine(line);
        tail();
    }
    if (joinText)
        res.Text = joinLines(res.R);
    return std::move(res);
}

} // namespace reindent_detail

ReindentResult HTMLIndentation(const std::string& Source, const ReindentOptions& Opt, const ReindentInputs& In)
{
    Reindenter r(Opt, In);
    return r.run(Source);
}
