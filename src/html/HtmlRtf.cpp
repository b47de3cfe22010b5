/*
 * Splits HTML text, one line at a time, into tokens and gives each a colour index and an RTF-safe
 * spelling. SetLine copies a text and reads its first token, and each Next reads another.
 * GetToken, GetTokenKind and GetEol then describe the current token, which runs from FTokenStart
 * to FPosition. FScanState is kept across SetLine calls, so a tag, comment or server-script block
 * can run over several lines. Next passes the comment, script and text states to their own
 * scanners, and otherwise dispatches on the current byte through a 256-entry handler table. An
 * entity found while scanning text becomes its own token on the following call.
 */
#include "html/HtmlRtf.h"

#include "encoding/HexDigits.h"
#include "encoding/SjisBytes.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Packs a colour with red in the low byte, green next and blue above: rgb(0, 128, 0) is 128 * 256
// = 32768.
constexpr int rgb(int r, int g, int b)
{
    return r + g * 256 + b * 65536;
}

constexpr int clBlack = rgb(0, 0, 0);
constexpr int clGreen = rgb(0, 128, 0);
constexpr int clMaroon = rgb(128, 0, 0);
constexpr int clRed = rgb(255, 0, 0);
constexpr int clBlue = rgb(0, 0, 255);
constexpr int clFuchsia = rgb(255, 0, 255);

// Colour index of each token kind, in the order of THtmlTokenKind.
constexpr int kKindColor[] = {11, 1, 2, 3, 4, 11, 5, 6, 7, 8, 9, 10};

// Entity spellings, matched byte for byte and case-sensitively in array order. The index of a
// match is kept in FEntityIndex, and its length decides how far entityProc advances.
const char* const kEntities[] = {
    "&amp;", "&lt;", "&gt;", "&quot;", "&trade;", "&nbsp;", "&copy;", "&reg;", "&Agrave;", "&Aacute;",
    "&Acirc;", "&Atilde;", "&Auml;", "&Aring;", "&AElig;", "&Ccedil;", "&Egrave;", "&Eacute;", "&Ecirc;",
    "&Euml;", "&Igrave;", "&Iacute;", "&Icirc;", "&Iuml;", "&ETH;", "&Ntilde;", "&Ograve;", "&Oacute;",
    "&Ocirc;", "&Otilde;", "&Ouml;", "&Oslash;", "&Ugrave;", "&Uacute;", "&Ucirc;", "&Uuml;", "&Yacute;",
    "&THORN;", "&szlig;", "&agrave;", "&aacute;", "&acirc;", "&atilde;", "&auml;", "&aring;", "&aelig;",
    "&ccedil;", "&egrave;", "&eacute;", "&ecirc;", "&euml;", "&igrave;", "&iacute;", "&icirc;", "&iuml;",
    "&eth;", "&ntilde;", "&ograve;", "&oacute;", "&ocirc;", "&otilde;", "&ouml;", "&oslash;", "&ugrave;",
    "&uacute;", "&ucirc;", "&uuml;", "&yacute;", "&thorn;", "&yuml;", "&iexcl;", "&cent;", "&pound;",
    "&curren;", "&yen;", "&brvbar;", "&sect;", "&uml;", "&ordf;", "&laquo;", "&shy;", "&macr;", "&deg;",
    "&plusmn;", "&sup2;", "&sup3;", "&acute;", "&micro;", "&middot;", "&cedil;", "&sup1;", "&ordm;",
    "&raquo;", "&frac14;", "&frac12;", "&frac34;", "&iquest;", "&times;", "&divide", "&euro;", "&#9;",
    "&#127;", "&#128;", "&#129;", "&#130;", "&#131;", "&#132;", "&ldots;", "&#134;", "&#135;", "&#136;",
    "&#137;", "&#138;", "&#139;", "&#140;", "&#141;", "&#142;", "&#143;", "&#144;", "&#152;", "&#153;",
    "&#154;", "&#155;", "&#156;", "&#157;", "&#158;", "&#159;", "&#161;", "&#162;", "&#163;", "&#164;",
    "&#165;", "&#166;", "&#167;", "&#168;", "&#170;", "&#175;", "&#176;", "&#177;", "&#178;", "&#180;",
    "&#181;", "&#183;", "&#184;", "&#185;", "&#186;", "&#188;", "&#189;", "&#190;", "&#191;", "&#215;",
};
constexpr int kEntityCount = static_cast<int>(sizeof(kEntities) / sizeof(kEntities[0]));

// Known tag names in upper case, with closing forms written with a leading "/". Each goes into the
// bucket of its identHash value, and a name in the text matches only if it hashes to the same
// bucket and equals an entry ignoring case.
const char* const kKeywords[] = {
    "!DOCTYPE", "A", "ABBR", "ACRONYM", "ADDRESS", "APPLET", "AREA", "B", "BASE", "BASEFONT", "BGSOUND",
    "BIG", "BLINK", "BLOCKQUOTE", "BODY", "BR", "BUTTON", "CAPTION", "CENTER", "CITE", "CODE", "COL",
    "COLGROUP", "COMMENT", "DD", "DEL", "DFN", "DIR", "DIV", "DL", "DT", "EM", "EMBED", "FIELDSET", "FONT",
    "FORM", "FRAME", "FRAMESET", "H1", "H2", "H3", "H4", "H5", "H6", "HEAD", "HR", "HTML", "I", "IFRAME",
    "ILAYER", "IMG", "INPUT", "INS", "ISINDEX", "KBD", "KEYGEN", "LABEL", "LAYER", "LEGEND", "LI", "LINK",
    "LISTING", "MAP", "MARQUEE", "MENU", "META", "MULTICOL", "NEXTID", "NOBR", "NOEMBED", "NOFRAMES",
    "NOLAYER", "NOSCRIPT", "OBJECT", "OL", "OPTION", "P", "PARAM", "PLAINTEXT", "PRE", "Q", "S", "SAMP",
    "SCRIPT", "SELECT", "SERVER", "SMALL", "SPACER", "SPAN", "STRIKE", "STRONG", "STYLE", "SUB", "SUP",
    "TABLE", "TBODY", "TD", "TEXTAREA", "TFOOT", "TH", "THEAD", "TITLE", "TR", "TT", "U", "UL", "VAR", "WBR",
    "XMP", "/A", "/ABBR", "/ACRONYM", "/ADDRESS", "/APPLET", "/B", "/BIG", "/BLINK", "/BLOCKQUOTE", "/BODY",
    "/BUTTON", "/CAPTION", "/CENTER", "/CITE", "/CODE", "/COLGROUP", "/COMMENT", "/DD", "/DEL", "/DFN",
    "/DIR", "/DIV", "/DL", "/DT", "/EM", "/EMBED", "/FIELDSET", "/FONT", "/FORM", "/FRAMESET", "/H1", "/H2",
    "/H3", "/H4", "/H5", "/H6", "/HEAD", "/HTML", "/I", "/IFRAME", "/ILAYER", "/INS", "/KBD", "/LABEL",
    "/LAYER", "/LEGEND", "/LI", "/LISTING", "/MAP", "/MARQUEE", "/MENU", "/MULTICOL", "/NOBR", "/NOEMBED",
    "/NOFRAMES", "/NOLAYER", "/NOSCRIPT", "/OBJECT", "/OL", "/OPTION", "/P", "/PRE", "/Q", "/S", "/SAMP",
    "/SCRIPT", "/SELECT", "/SERVER", "/SMALL", "/SPAN", "/STRIKE", "/STRONG", "/STYLE", "/SUB", "/SUP",
    "/TABLE", "/TBODY", "/TD", "/TEXTAREA", "/TFOOT", "/TH", "/THEAD", "/TITLE", "/TR", "/TT", "/U", "/UL",
    "/VAR", "/XMP",
};

// Bucket count and saturation limit of identHash: a name whose hash reaches this value is never a
// keyword.
constexpr unsigned kHashBuckets = 244;

// "!" and "/" weigh most so that closing forms land far from the opening ones; letters
// weigh their place in the alphabet whatever their case.
struct CharValues {
    // Zero for every byte that cannot be part of an identifier, so a zero value ends the letter
    // run in identHash.
    std::array<int, 256> v{};
    CharValues()
    {
        v['!'] = 123;
        v['/'] = 122;
        for (int i = 0; i < 26; ++i) {
            v['A' + i] = i + 1;
            v['a' + i] = i + 1;
        }
    }
};
const CharValues& charValues()
{
    // Built on first use and shared by every scanner.
    static const CharValues table;
    return table;
}

// Hash of the identifier at s[from..]: letters, "!" and "/" by their value, then a run of
// digits by their digit value. Saturates, so a huge identifier cannot overflow.
unsigned identHash(const std::string& s, std::size_t from, std::size_t& length)
{
    const auto& cv = charValues().v;
    unsigned hash = 0;
    std::size_t i = from;
    while (i < s.size() && cv[static_cast<unsigned char>(s[i])] != 0) {
        // Adding stops once the sum reaches kHashBuckets, but the bytes are still consumed. For
        // example, "!DOCTYPE" is 123 + 4+15+3+20+25+16+5 = 211, which stays below the limit.
        if (hash < kHashBuckets)
            hash += static_cast<unsigned>(cv[static_cast<unsigned char>(s[i])]);
        ++i;
    }
    // A trailing run of digits: a letter after it is not part of the identifier, so "H1A" gives
    // length 2 and hash 8 + 1 = 9.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (hash < kHashBuckets)
            hash += static_cast<unsigned>(s[i] - '0');
        ++i;
    }
    length = i - from;
    return hash;
}

// Keywords grouped by identHash value; lookupTagName compares a name against each entry of its
// bucket in turn.
struct KeywordTable {
    std::array<std::vector<std::string>, kHashBuckets> buckets;
    KeywordTable()
    {
        for (const char* k : kKeywords) {
            const std::string kw(k);
            std::size_t len = 0;
            const unsigned h = identHash(kw, 0, len);
            // Names whose hash reaches the limit are left out, since a lookup of such a name stops
            // before reaching the table.
            if (h < kHashBuckets)
                buckets[h].push_back(kw);
        }
    }
};
const KeywordTable& keywordTable()
{
    static const KeywordTable table;
    return table;
}

// Compares the source bytes, upper-cased, against an upper-case keyword. The length test keeps "B"
// from matching the start of "BODY".
bool sameIdent(const char* a, const std::string& keyword, std::size_t length)
{
    if (keyword.size() != length)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (asciiUpper(a[i]) != keyword[i])
            return false;
    return true;
}

// Blank bytes that continue a run begun by a blank: a tab, LF, CR or NUL starts a token
// of its own.
bool isBlankRunByte(unsigned char b)
{
    return (b >= 1 && b <= 8) || b == 11 || b == 12 || (b >= 14 && b <= 32);
}

void appendHexByte(std::string& out, unsigned char b)
{
    // An RTF hex escape: backslash, apostrophe, then two hex digits, high nibble first.
    out += "\\'";
    out += hexDigitLower(b >> 4);
    out += hexDigitLower(b);
}

} // namespace

// Maps each first byte to the handler that reads a token starting with it, and is built once on
// first call. Bytes with no entry of their own, letters and bytes from 128 up included, are read
// as words.
const TqelHTMLRTF::Handler* TqelHTMLRTF::handlerTable()
{
    static const std::array<Handler, 256> table = [] {
        std::array<Handler, 256> t{};
        for (int b = 0; b < 256; ++b) {
            Handler h = &TqelHTMLRTF::wordProc;
            switch (b) {
            case 10: h = &TqelHTMLRTF::lineFeedProc; break;
            case 13: h = &TqelHTMLRTF::carriageReturnProc; break;
            case '"': h = &TqelHTMLRTF::stringProc; break;
            case '&': h = &TqelHTMLRTF::entityProc; break;
            case '<': h = &TqelHTMLRTF::tagOpenProc; break;
            case '=': h = &TqelHTMLRTF::equalsProc; break;
            case '>': h = &TqelHTMLRTF::tagCloseProc; break;
            default:
                // A NUL inside the text is a blank like any control byte; the text ends
                // by its length, not at its first zero byte.
                if (b <= 32)
                    h = &TqelHTMLRTF::blankProc;
            }
            t[static_cast<std::size_t>(b)] = h;
        }
        return t;
    }();
    return table.data();
}

// Touches both shared tables so their one-time construction happens here and not during the first
// scan, then installs the default palette.
TqelHTMLRTF::TqelHTMLRTF()
{
    (void)keywordTable();
    (void)handlerTable();
    SetColors({clGreen, clMaroon, clRed, clRed, clBlue, clGreen, clFuchsia, clBlue, clRed, clBlack, clBlack});
}

void TqelHTMLRTF::SetAlternateColors()
{
    SetColors({clGreen, clMaroon, clBlack, clBlue, clBlack, clGreen, clBlue, clBlack, clRed, clBlack, clBlack});
}

void TqelHTMLRTF::SetLine(const std::string& Text, int LineNumber)
{
    FSource = Text;
    FPosition = 0;
    FLineNumber = LineNumber;
    // The scan state carries over to a following text (a comment may go on), but an
    // entity found in the previous text says nothing about this one.
    FEntityIndex = -1;
    // hssEntity only has meaning while FEntityIndex is set, so it is dropped along with it. A
    // pending tag, comment or script state is kept.
    if (FScanState == hssEntity)
        FScanState = hssText;
    // The first token is read at once, so GetToken and GetTokenKind are valid right after SetLine.
    Next();
}

void TqelHTMLRTF::runHandler()
{
    // Past the end, byteAt would read outside the text, so the end token is produced instead.
    if (FPosition >= FSource.size()) {
        endProc();
        return;
    }
    (this->*handlerTable()[byteAt(FPosition)])();
}

void TqelHTMLRTF::Next()
{
    // Every token starts where the previous one ended; GetToken returns FSource from here to the
    // new FPosition.
    FTokenStart = FPosition;
    if (FPosition >= FSource.size()) {
        endProc();
        return;
    }
    // Comment, script and text states scan by their own rules; the tag states and hssEntity go
    // through the byte table. For "a&lt;b" from text: textProc returns "a" and remembers entity 1,
    // the next call sees "&" in hssEntity and entityProc returns "&lt;", then textProc returns
    // "b".
    switch (FScanState) {
    case hssServerScript: serverScriptProc(); break;
    case hssComment: commentProc(); break;
    case hssText: textProc(); break;
    default: runHandler(); break;
    }
}

bool TqelHTMLRTF::GetEol()
{
    // Only endProc sets htkEnd, which happens once FPosition reaches the text's end.
    return FTokenKind == htkEnd;
}

std::string TqelHTMLRTF::GetToken()
{
    return FSource.substr(FTokenStart, FPosition - FTokenStart);
}

int TqelHTMLRTF::GetTokenKind()
{
    // Returns the colour index for the kind, not the THtmlTokenKind itself; the 10 that TokenColor
    // tests is this index for htkAttrValue.
    return kKindColor[FTokenKind];
}

void TqelHTMLRTF::endProc()
{
    FTokenKind = htkEnd;
}

void TqelHTMLRTF::blankProc()
{
    // A blank run starts with any byte up to 32 but continues only over isBlankRunByte bytes, so a
    // tab, LF, CR or NUL after spaces begins the next token.
    FTokenKind = htkSpace;
    ++FPosition;
    while (FPosition < FSource.size() && isBlankRunByte(byteAt(FPosition)))
        ++FPosition;
}

void TqelHTMLRTF::lineFeedProc()
{
    FTokenKind = htkSpace;
    ++FPosition;
}

void TqelHTMLRTF::carriageReturnProc()
{
    FTokenKind = htkSpace;
    ++FPosition;
    // A CR LF pair yields one space token, not two.
    if (FPosition < FSource.size() && FSource[FPosition] == '\n')
        ++FPosition;
}

void TqelHTMLRTF::stringProc()
{
    // A quote right after "=" is the attribute value, and the tag state resumes after it.
    if (FScanState == hssAttrValue) {
        FScanState = hssInTag;
        FTokenKind = htkAttrValue;
    } else {
        FTokenKind = htkString;
    }
    ++FPosition;
    while (FPosition < FSource.size()) {
        const unsigned char b = byteAt(FPosition);
        // An unclosed string stops before the line break or NUL, leaving them to their own
        // handlers; otherwise the closing quote is part of the token.
        if (b == 0 || b == '\n' || b == '\r')
            break;
        ++FPosition;
        if (b == '"')
            break;
    }
}

void TqelHTMLRTF::entityProc()
{
    // FEntityIndex comes from textProc, which stopped at the "&" of that entity, so the token is
    // exactly its spelling; min keeps FPosition inside the text.
    if (FEntityIndex >= 0 && FEntityIndex < kEntityCount) {
        FTokenKind = htkEntity;
        const std::size_t len = std::char_traits<char>::length(kEntities[FEntityIndex]);
        FPosition = std::min(FPosition + len, FSource.size());
    } else {
        // Nothing pending: an empty token, and the text scan reads the "&" next.
        FTokenKind = htkText;
    }
    FEntityIndex = -1;
    FScanState = hssText;
}

void TqelHTMLRTF::tagOpenProc()
{
    ++FPosition;
    // FPosition is at most the text's size here, so compare does not throw. Near the end it
    // compares a shorter piece, which cannot equal "!--".
    if (FSource.compare(FPosition, 3, "!--") == 0) {
        FScanState = hssComment;
        FTokenKind = htkComment;
        FPosition += 3;
    } else if (FPosition < FSource.size() && FSource[FPosition] == '%') {
        FScanState = hssServerScript;
        FTokenKind = htkServerScript;
        ++FPosition;
    } else {
        // A plain "<": the next word is read as the tag name.
        FScanState = hssTagName;
        FTokenKind = htkSymbol;
    }
}

void TqelHTMLRTF::equalsProc()
{
    // The next word or quoted string is read as the attribute value.
    FScanState = hssAttrValue;
    FTokenKind = htkSymbol;
    ++FPosition;
}

void TqelHTMLRTF::tagCloseProc()
{
    FScanState = hssText;
    FTokenKind = htkSymbol;
    ++FPosition;
}

THtmlTokenKind TqelHTMLRTF::lookupTagName()
{
    // identHash stores the name length in FIdentLength, which wordProc uses to step over the name.
    const unsigned hash = identHash(FSource, FPosition, FIdentLength);
    // A saturated hash is never a keyword, so the name gets the attribute-name kind.
    if (hash >= kHashBuckets)
        return htkAttrName;
    const auto& bucket = keywordTable().buckets[hash];
    for (const std::string& kw : bucket)
        if (sameIdent(FSource.data() + FPosition, kw, FIdentLength))
            return htkTag;
    // An empty name also lands here with length 0, as when the byte after "<" is no letter, digit,
    // "!" or "/". The state is already hssInTag, so the next call reads that byte through the byte
    // table and the scan moves on.
    return htkUnknownTag;
}

void TqelHTMLRTF::wordProc()
{
    const std::size_t n = FSource.size();
    switch (FScanState) {
    case hssTagName:
        FScanState = hssInTag;
        FTokenKind = lookupTagName();
        FPosition += FIdentLength;
        break;
    case hssAttrValue:
        FScanState = hssInTag;
        FTokenKind = htkAttrValue;
        // An unquoted value ends at a blank or control byte or at ">".
        while (FPosition < n && byteAt(FPosition) >= 33 && FSource[FPosition] != '>')
            ++FPosition;
        break;
    default:
        // In any other state a word is an attribute name, ending at a blank, a quote, "=" or ">".
        FTokenKind = htkAttrName;
        while (FPosition < n) {
            const unsigned char b = byteAt(FPosition);
            if (b < 33 || b == '"' || b == '=' || b == '>')
                break;
            ++FPosition;
        }
        break;
    }
}

// One line of a comment or server-script block: up to the line end, or through the
// closing ">" when the markRepeat bytes before it are mark (then the block ends).
void TqelHTMLRTF::blockToLineEnd(char mark, int markRepeat)
{
    const std::size_t n = FSource.size();
    while (FPosition < n) {
        const unsigned char b = byteAt(FPosition);
        if (b == 0 || b == '\n' || b == '\r')
            return;
        ++FPosition;
        // The guard keeps the look-back indices from going below zero. For a comment, ">" closes
        // when the two bytes before it are "-". These may lie in the token read by tagOpenProc, so
        // "<!-->" closes at its first ">".
        if (b == '>' && FPosition - 1 >= static_cast<std::size_t>(markRepeat)) {
            bool closed = true;
            for (int k = 1; k <= markRepeat; ++k)
                if (FSource[FPosition - 1 - static_cast<std::size_t>(k)] != mark)
                    closed = false;
            if (closed) {
                FScanState = hssText;
                return;
            }
        }
    }
}

void TqelHTMLRTF::serverScriptProc()
{
    const unsigned char b = byteAt(FPosition);
    // A line break or NUL inside the block is read by the byte table as a space token, while the
    // block state stays set for the next line.
    if (b == 0 || b == '\n' || b == '\r') {
        runHandler();
        return;
    }
    FTokenKind = htkServerScript;
    blockToLineEnd('%', 1);
}

void TqelHTMLRTF::commentProc()
{
    const unsigned char b = byteAt(FPosition);
    // Handled as in the script block; the comment ends at "-->".
    if (b == 0 || b == '\n' || b == '\r') {
        runHandler();
        return;
    }
    FTokenKind = htkComment;
    blockToLineEnd('-', 2);
}

int TqelHTMLRTF::matchEntity(std::size_t at) const
{
    for (int i = 0; i < kEntityCount; ++i) {
        const std::size_t len = std::char_traits<char>::length(kEntities[i]);
        // compare on a piece shorter than the entity never reports a match, so an entity cut off
        // by the text's end is not taken.
        if (FSource.compare(at, len, kEntities[i]) == 0 && at + len <= FSource.size())
            return i;
    }
    return -1;
}

void TqelHTMLRTF::textProc()
{
    const unsigned char first = byteAt(FPosition);
    // A control byte or "<" at the start belongs to another token kind. A leading "&" stays here,
    // and if it begins a listed entity the loop stops at once, giving an empty text token before
    // the entity token.
    if (first < 32 || first == '<') {
        runHandler();
        return;
    }
    FTokenKind = htkText;
    const std::size_t n = FSource.size();
    // "<", "&" and control bytes are below 0x40, so they are never the trail byte of a
    // double-byte character and a byte scan cannot stop inside one.
    while (FPosition < n) {
        const unsigned char b = byteAt(FPosition);
        if (b < 32 || b == '<')
            return;
        // An "&" that starts no listed entity is ordinary text.
        if (b == '&') {
            const int e = matchEntity(FPosition);
            if (e >= 0) {
                FEntityIndex = e;
                FScanState = hssEntity;
                return;
            }
        }
        ++FPosition;
    }
}

int TqelHTMLRTF::TokenColor(int Kind, const std::string& Token)
{
    // Kind is a colour index as GetTokenKind returns it, and so is the result: 2 is the comment
    // colour and 6 the string colour in kKindColor. For example, the token "  // note" skips two
    // blanks, finds "//" and takes 2.
    int color = Kind;
    // A script comment between script tags: blank bytes (what the trim removes) skipped.
    std::size_t i = 0;
    while (i < Token.size() && static_cast<unsigned char>(Token[i]) <= 32)
        ++i;
    if (Token.compare(i, 2, "//") == 0 && i + 2 <= Token.size())
        color = 2;
    // A quoted attribute value (index 10) takes the string colour instead.
    if (Kind == 10 && !Token.empty() && Token[0] == '"')
        color = 6;
    return color;
}

void TqelHTMLRTF::EscapeToken(std::string& Token)
{
    // A first pass returns early when nothing needs escaping, leaving the token untouched.
    bool plain = true;
    for (char c : Token) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80 || c == '\\' || c == '{' || c == '}' || (b < 32 && c != '\r' && c != '\n')) {
            plain = false;
            break;
        }
    }
    if (plain)
        return;
    // A double-byte character is written as two hex escapes together: its trail byte may
    // be "\", "{" or "}" (0x5C, 0x7B, 0x7D), which must not be taken for RTF syntax, and an
    // 8-bit byte in RTF is read by every reader when it is escaped.
    std::string out;
    // Only a starting size: a byte written as a four-character escape can still make out grow.
    out.reserve(Token.size() * 2);
    const std::size_t n = Token.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(Token[i]);
        if (b >= 0x80) {
            appendHexByte(out, b);
            // A lead byte is paired with the next byte only if isSjisLead and isSjisTrail both
            // accept them. For example, a lead followed by 0x5C gives two hex escapes rather than
            // an escaped backslash.
            if (isSjisLead(b) && i + 1 < n && isSjisTrail(static_cast<unsigned char>(Token[i + 1])))
                appendHexByte(out, static_cast<unsigned char>(Token[++i]));
        } else if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\t') {
            // RTF's tab control word; the trailing space ends the control word, so the text that
            // follows is not read as part of it.
            out += "\\tab ";
        } else if (b < 32 && b != '\r' && b != '\n') {
            // Control bytes other than CR and LF go out as hex escapes; CR and LF pass through
            // unchanged.
            appendHexByte(out, b);
        } else {
            out += static_cast<char>(b);
        }
    }
    // swap hands the result to the caller's string in place.
    Token.swap(out);
}
