// Conversions between Shift_JIS (code page 932) and the other Japanese encodings (EUC-JP,
// ISO-2022-JP, UTF-8), plus percent-encoding and Base64. Every routine takes a byte string and
// returns a new one; none keeps state.
//
// Two converter families exist side by side: family A (no suffix) finds double-byte
// characters by walking from the start of the text; family B (suffix B) judges each byte by
// value. Callers pick the family the way the pages always have.
//
// Rules shared by all converters, so that no input can corrupt the output:
// - A character that the target encoding cannot express (user-defined area, IBM extensions
//   at 0xF0-0xFC, broken lead bytes) becomes one "?".
// - An input unit that cannot be decoded becomes "・" (Shift_JIS 0x81 0x45).
// - A truncated character at the end of the text is never read past.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

// How SjisToJis and SjisToEuc treat half-width katakana before encoding.
enum TKanaMode : int {
    kmKeep = 0,           // left half-width (ISO-2022-JP cannot carry them: merged to full-width there)
    kmFullWidthMerge = 1, // full-width, voiced marks merged (HalfKanaToFullKana)
    kmFullWidth = 2,      // full-width one to one (HalfKanaToFullKanaEach)
};

// Raised by Utf8ToAnsi when the code-page conversion itself is unavailable.
class ETextConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shift_JIS text of "UTF8の文字列変換に失敗しました.".
extern const char* const kUtf8ConvertFailedMsg;

// --- family A ----------------------------------------------------------------------------
std::string JisToSjis(const std::string& S);
std::string SjisToJis(const std::string& S, int KanaMode);
std::string EucToSjis(const std::string& S);
// The same into Out, which has room for twice S.size() bytes; the bytes written.
std::size_t EucToSjisInto(std::string_view S, char* Out);
std::string SjisToEuc(const std::string& S, int KanaMode);

// --- family B ----------------------------------------------------------------------------
std::string JisToSjisB(const std::string& S);
std::string EucToSjisB(const std::string& S);
std::string SjisToJisB(const std::string& S);
std::string SjisToEucB(std::string_view S);

// --- pair arithmetic (JIS X 0208 row/cell bytes <-> Shift_JIS bytes) ------------------------
// Family A: empty when c1 lies outside 0x21-0x7E. Family B: no check.
std::string JisToSjisPair(unsigned char c1, unsigned char c2);
std::string JisToSjisPairB(unsigned char c1, unsigned char c2);
std::string SjisToJisPair(unsigned char s1, unsigned char s2);
std::string SjisToJisPairB(unsigned char s1, unsigned char s2);

// --- half-width katakana -------------------------------------------------------------------
std::string HalfKanaToFullKana(const std::string& S);     // voiced marks merged
std::string HalfKanaToFullKanaEach(const std::string& S); // one to one

// --- UTF-8 and UTF-16 --------------------------------------------------------------------
// UTF-8 to Shift_JIS. Characters Shift_JIS lacks and invalid UTF-8 become "?" each; NUL
// bytes are kept. Throws ETextConvertError only when the conversion cannot be set up.
std::string Utf8ToAnsi(const std::string& S);
// The same into Out, which has room for S.size() bytes (Shift_JIS never takes more than UTF-8);
// the bytes written. Pieces cut after a line end convert as the whole text does.
std::size_t Utf8ToAnsiInto(std::string_view S, char* Out);
// The Shift_JIS form of one code point, as Utf8ToAnsi converts it: below 0x100 one byte, else
// lead byte * 256 + trail byte; 0xFFFF when Shift_JIS lacks it. Throws as Utf8ToAnsi.
unsigned SjisCodeOf(char32_t Cp);
// How Utf8ToSjisWith writes a character that has no faithful Shift_JIS form.
enum class TSjisMissing {
    Question,  // "?" (scripts, plain text)
    HtmlRef,   // "&#N;" (pages)
    CssEscape, // "\HEX" and a blank where the next character would extend the escape (style sheets)
    JsEscape,  // "\uXXXX", a surrogate pair beyond the BMP (scripts: the same character in a string,
               // a pattern or an identifier, and harmless in a comment)
};
// UTF-8 to Shift_JIS for every writer of Shift_JIS text: a character whose code page 932 form
// reads back as itself is written as those bytes; one the code page lacks (U+00A9, U+20AC,
// U+20BB7) or maps to another character (U+00A5 to "\", U+2014 to U+2015, U+2212 to U+FF0D)
// is written as How says. A broken UTF-8 sequence is U+FFFD, as a browser reads it, written as How
// says ("?" with Question). Throws as Utf8ToAnsi.
std::string Utf8ToSjisWith(std::string_view Utf8, TSjisMissing How);
// EUC-JP to Shift_JIS as EucToSjis, except that a JIS X 0212 character Shift_JIS lacks ("é",
// "©" in a page written in EUC-JP) is written as How says instead of "?".
std::string EucToSjisWith(const std::string& S, TSjisMissing How);
// Utf8ToSjisWith straight from UTF-16 (a window's text), in one pass: a surrogate without its
// partner is "?". With CrLfLines every line end (CR LF, a lone CR, a lone LF) is written as
// CR LF.
std::string Utf16ToSjisWith(std::u16string_view W, TSjisMissing How, bool CrLfLines = false);
// Shift_JIS to UTF-8 without byte-order mark; undecodable bytes become "・".
std::string SjisToUtf8(const std::string& S);
std::string AnsiToUtf8(const std::string& S);
// SjisToUtf8 and SjisToJis of a file's lines: every line end (CR LF, a lone CR, a lone LF)
// written as CR LF, and one after a last line that has none, in the same pass as the
// conversion.
std::string SjisToUtf8Lines(std::string_view S);
// Hands back a converter's result that is no longer needed, for the next conversion of about
// its size on this thread to write into (a text converted a piece at a time faults its pages in
// once, not once a piece); an empty one lets the kept buffer go.
void RecycleConversionBuffer(std::string&& Buf);
std::string SjisToJisLines(std::string_view S, int KanaMode);
// UTF-16 to Shift_JIS ("?" for what Shift_JIS lacks) and back ("・" for undecodable bytes).
std::string WideToAnsi(const std::u16string& W);
std::u16string AnsiToWide(const std::string& S);
// As WideToAnsi, on UTF-16LE bytes as a file holds them (an odd last byte is no unit).
std::string Utf16LeBytesToAnsi(std::string_view Bytes);
// The same into Out, which has room for Bytes.size() bytes and may be where Bytes begins (or
// any place before it): nothing is written over a byte not yet read. With CrLfLineEnds every
// line end (CR LF, a lone CR, a lone LF) comes out as CR LF. Returns the length.
std::size_t Utf16LeBytesToAnsi(std::string_view Bytes, char* Out, bool CrLfLineEnds = false);
// As AnsiToWide, into Out, which has room for S.size() units (a byte never gives more than
// one); returns the units written.
std::size_t AnsiToUtf16(std::string_view S, char16_t* Out);
// As AnsiToWide, as UTF-16LE bytes after Prefix (a byte-order mark, say), in one buffer.
std::string AnsiToUtf16LeBytes(std::string_view S, std::string_view Prefix = {});

// Whether every character of the UTF-8 text has a Shift_JIS form that reads back as itself, so
// that the text goes through Shift_JIS and back unchanged. A broken sequence is no character
// and does not count. Throws as Utf8ToAnsi.
bool Utf8FitsSjis(std::string_view Utf8);
// The same for UTF-16 bytes (little-endian, or big-endian), without a byte-order mark; a
// surrogate without its partner does not count.
bool Utf16FitsSjis(std::string_view Bytes, bool BigEndian = false);
// Whether EucToUtf8 would give nothing that EucToSjis lacks: no JIS X 0212 character outside
// code page 932. A scan, no copy of the text.
bool EucFitsSjis(std::string_view S);
// EUC-JP to UTF-8, each character as EucToSjis reads it (a JIS X 0208 code as code page 932's
// character), except that a JIS X 0212 character Shift_JIS lacks is itself, not "?".
std::string EucToUtf8(const std::string& S);
// A JIS-family text as UTF-8 by its own table, as iconv's EUC-JP and ISO-2022-JP read it: the
// JIS X 0208 "〜 ‖ − ¢ £ ¬" are U+301C, 2016, 2212, A2, A3, AC (not code page 932's U+FF5E,
// 2225, FF0D, FFE0-FFE2), and in ISO-2022-JP a "\" or "~" after ESC ( J is "¥" or "‾".
// Everything else as EucToUtf8 and JisToSjisByDesignations read it: NEC row 13 and the IBM
// extensions as code page 932's characters, and JIS X 0212 "¦" as U+FFE4 (iconv's EUC-JP: U+00A6),
// the one form Shift_JIS holds it in. A byte that begins no EUC-JP unit is read as code page 932
// reads it alone (MarkStrayEucBytes marks such bytes first).
std::string EucToUtf8ByJisTable(const std::string& S);
// The same into Out, which has room for three times S.size() bytes; the bytes written. Pieces
// cut after a line end convert as the whole text does.
std::size_t EucToUtf8ByJisTableInto(std::string_view S, char* Out);
std::string JisToUtf8ByJisTable(const std::string& S);
// Whether JisToUtf8ByJisTable reads the text as JisToSjisByDesignations and code page 932 do:
// no code named above in two-byte mode and no "\" or "~" after ESC ( J. A scan.
bool JisReadsAsCp932(std::string_view S);
// Whether EucToUtf8ByJisTable reads the text as code page 932 does and its Shift_JIS text
// (EucToSjis) is written back to EUC-JP unchanged: no code named above and no JIS X 0212
// character but those code page 932 holds and gives back as the same code. A scan.
bool EucReadsAsCp932(std::string_view S);
// UTF-16 bytes (no byte-order mark; an odd last byte is no unit) to UTF-8: nothing is lost but a
// surrogate without its partner (U+FFFD). With CrLfLineEnds every line end (CR LF, a lone CR, a
// lone LF) is written as CR LF.
std::string Utf16BytesAsUtf8(std::string_view Bytes, bool BigEndian = false, bool CrLfLineEnds = false);
// The text as well-formed UTF-8: each broken or cut sequence U+FFFD, as a browser reads it.
std::string Utf8Repaired(std::string_view Utf8);
// UTF-8 to UTF-16LE bytes after Prefix (a byte-order mark, say); a broken sequence is U+FFFD.
std::string Utf8ToUtf16LeBytes(std::string_view Utf8, std::string_view Prefix = {});

// --- to a Japanese output encoding ----------------------------------------------------------
// The encodings a text is saved in besides Unicode.
enum class TJapaneseOut { Sjis, Euc, Jis };
// The characters of a text that an output cannot hold: how many, and the first few different
// ones (a broken UTF-8 sequence counts as U+FFFD).
struct TLacking {
    std::size_t Count = 0;
    std::u32string First;
    bool empty() const { return Count == 0; }
};
// Each character written in the form the output's own table gives it, as iconv writes it: code
// page 932 for Shift_JIS (so U+301C, U+2212 and U+00A5 take the codes of their JIS X 0208
// characters), EUC-JP-MS and then EUC-JP for EUC-JP (JIS X 0212 characters as three bytes),
// and for ISO-2022-JP the JIS X 0208 codes its readers take (not code page 932's NEC row 13 or
// IBM extensions). Half-width katakana go full-width in ISO-2022-JP. What the output lacks is
// written as How says (Question or HtmlRef); ISO-2022-JP ends every line with CR LF, as
// SjisToJisLines, the others keep the line ends as they are.
std::string Utf8ToJapanese(std::string_view Utf8, TJapaneseOut To, TSjisMissing How);
// The text kept as UTF-8 with only what the output holds: each character it lacks as How
// says (Question or HtmlRef), as Utf8ToJapanese writes it.
std::string Utf8WithHeldOnly(std::string_view Utf8, TJapaneseOut To, TSjisMissing How);
// What Utf8ToJapanese would write as How says.
TLacking LackingIn(std::string_view Utf8, TJapaneseOut To);
// The same for a Shift_JIS text: only ISO-2022-JP lacks some of its characters.
TLacking SjisLackingIn(std::string_view Sjis, TJapaneseOut To);
// The characters of a text (UTF-8, or Shift_JIS) that the output holds only in another form,
// so that the file read back shows another character: in EUC-JP "～" (written as the code of
// "〜", as code page 932 does, not as its JIS X 0212 code), in ISO-2022-JP half-width katakana
// (written full-width).
TLacking FormChangesIn(std::string_view Text, bool TextIsUtf8, TJapaneseOut To);

// --- percent-encoding and Base64 ---------------------------------------------------------
// Every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~) as "%" and two lower-case
// hex digits; a blank as "+". Both bytes of a double-byte character are always encoded.
std::string UrlEncodeSjis(const std::string& S);
// "%" and two hex digits to the byte, a literal "+" to a blank (a form's value); a malformed
// escape is kept.
std::string UrlDecode(const std::string& S);
// The same escapes decoded in a URL or a path, where a "+" stays a plus sign.
std::string PercentDecode(const std::string& S);
std::string Base64Encode(const std::string& S);
// The URL-safe "-" and "_" read as "+" and "/"; other characters outside the alphabet (line
// breaks, "=") are skipped; a final group of two or three characters yields one or two bytes.
std::string Base64Decode(const std::string& S);
