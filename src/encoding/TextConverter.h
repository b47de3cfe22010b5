// The one entry through which every fetched or loaded text becomes Shift_JIS with CR LF
// line ends.
#pragma once

#include <string>
#include <string_view>

// The source encoding a caller forces, in the order of the download page's radio group
// ("自動", "EUC-JP", "UTF-8", "SJIS", "JIS(ISO)", "UTF-8N"). Any other value acts as ccmAuto.
enum TCharCodeMode : int {
    ccmAuto = 0,
    ccmEucJp = 1,
    ccmUtf8 = 2,
    ccmSjis = 3,
    ccmJis = 4,
    ccmUtf8N = 5,
};

// An encoding a text says it is in, by a byte-order mark or by a declaration.
enum class TCharset { Unknown, Sjis, Euc, Utf8, Jis, Utf16Le, Utf16Be };

// The encoding a charset name stands for (any letter case, the usual aliases); Unknown for
// the names of other encodings. "UTF-16" without an order is little-endian.
TCharset CharsetOfName(std::string_view Name);

// What the text itself says: a byte-order mark (UTF-8, UTF-16 LE/BE), else the first
// declaration (see RenameCharsetDecls for what counts as one) that its bytes do not contradict,
// else Unknown. A declaration of UTF-16 read from bytes that are not UTF-16 (it could be read)
// counts as UTF-8, as browsers take it. The one reader of a text's declared charset.
TCharset DeclaredCharset(std::string_view Text);
// True when the text declares no encoding (DeclaredCharset) and holds bytes outside ASCII: a
// browser engine guesses such a page's encoding, and may guess otherwise than DetectCharset.
bool EncodingLeftToGuess(std::string_view Text);
// Whether every byte of the text reads in the charset (a character cut off by the end
// forgiven; a UTF-8 byte-order mark is no byte of UTF-8 text). UTF-16 and Unknown: true.
bool BytesValidAs(std::string_view Text, TCharset Charset);
// How many bytes of the text do not read in the charset: each byte that begins no character
// of it (a character cut off by the end forgiven, as BytesValidAs forgives it). UTF-16 and
// Unknown: 0.
std::size_t UnreadableBytes(std::string_view Text, TCharset Charset);
// The name of an encoding as the user reads it ("UTF-8", "Shift_JIS", ...); "" for Unknown.
const char* CharsetDisplayName(TCharset Charset);

// The encoding of a text as it comes, judged in this order: a byte-order mark, the
// declaration (DeclaredCharset); then, for a text that declares nothing, its bytes: UTF-16
// without a mark by its zero bytes (IsUtf16Text), ISO-2022-JP escapes, valid UTF-8 holding
// multi-byte sequences, EUC-JP against Shift_JIS by which reads with fewer errors and more
// plausible characters (a long text by its first few
// thousand such characters; a character cut off by the end is forgiven); when the bytes cannot
// tell (nothing outside ASCII), the charset words anywhere in the text; else Shift_JIS. Never
// Unknown.
TCharset DetectCharset(std::string_view Text);

// How much likelier, in about bits, the text is as Japanese read as UTF-8 than read as
// Shift_JIS (code page 932); negative when the Shift_JIS reading is the likelier. Each reading
// is judged by its characters (kana and common kanji likely; rare kanji, symbols, half-width
// katakana out of a run, characters code page 932 lacks and bytes that begin none unlikely),
// not by whether its bytes are valid: for bytes that are both, as short Japanese words often are.
long Utf8OddsOverSjis(std::string_view Text);

// Every declaration that names a Japanese or Unicode encoding made to name To, unless it
// names To already (letter case ignored). Declarations are: the XML declaration's encoding
// at the start of the text, "charset" in a meta tag of the head (the HTML5 attribute in
// either quoting and the http-equiv content), and "@charset" at the start of the text (a style
// sheet) or of a style element. The same names anywhere else (prose, commands such as LANG=ja_JP.UTF-8)
// are the user's text and stay.
std::string RenameCharsetDecls(std::string Text, std::string_view To);
// The same made as a new text in one pass, for a caller that keeps Text as it is: a copy
// renamed in place moved the rest of the text once for each declaration.
std::string RenameCharsetDeclsCopy(std::string_view Text, std::string_view To);
// Whether RenameCharsetDecls(Text, To) would change anything, learnt without a copy.
bool HasCharsetDeclsToRename(std::string_view Text, std::string_view To);
// Every declaration that names an encoding of neither kind (a Western page's ISO-8859-1, a name
// no browser knows) made to name To: for a text whose bytes are in To now.
std::string RenameOtherCharsetDecls(std::string Text, std::string_view To);
// The encoding name the text's first declaration gives (see RenameCharsetDecls), in small
// letters, whether or not its bytes bear it out; "" when it declares none.
std::string FirstDeclaredCharsetName(std::string_view Text);

// The byte order of UTF-16 bytes: their byte-order mark, else the half of the units their zero
// bytes (ASCII, line ends) stand in; little-endian when nothing tells.
TCharset Utf16ByteOrder(std::string_view Bytes);
// Whether the bytes are UTF-16: a byte-order mark, or without one zero bytes in one half of
// the units as ASCII and line ends leave them (a stray NUL in a text of a byte encoding is not).
bool IsUtf16Text(std::string_view Bytes);

// UTF-16 bytes to Shift_JIS: FF FE little-endian, FE FF big-endian, no mark in the order
// Utf16ByteOrder finds; the mark is not part of the text, an odd last byte is dropped, and what Shift_JIS lacks
// becomes "?". Line ends are left as they are, or with CrLfLineEnds every one (CR LF, a lone
// CR, a lone LF) made CR LF in the same pass.
std::string Utf16BytesToSjis(std::string Bytes, bool CrLfLineEnds = false);

// The whole text is UTF-8 as a decoder reads it strictly: no overlong forms, no surrogates, no
// sequence cut off; four-byte characters allowed. The one test of "is this UTF-8 at all" for
// deciding how to read a URL, a style sheet or a favourite's address.
bool IsWholeUtf8(std::string_view S);

// The same text as UTF-8, nothing lost that UTF-16 holds (a surrogate without its partner is
// U+FFFD).
std::string Utf16BytesToUtf8(std::string_view Bytes, bool CrLfLineEnds = false);
// Whether Utf16BytesToSjis loses nothing of the text: every character has a Shift_JIS form that
// reads back as itself.
bool Utf16BytesFitSjis(std::string_view Bytes);

// A text of any Japanese or Unicode encoding as UTF-8, its encoding judged by DetectCharset as
// every road of the program judges it: nothing the encoding holds is lost (an EUC-JP text's
// JIS X 0212 characters, a UTF-16 or UTF-8 text's characters Shift_JIS lacks), a JIS X 0208
// code reads as code page 932 reads it, a byte-order mark is no character, and a damaged byte
// gives way alone. Line ends and declarations stay as they are.
std::string ConvertTextToUtf8(const std::string& Text);

// Text of any Japanese encoding to Shift_JIS. Every line end (CR LF, CR, LF) becomes exactly
// one CR LF. A byte-order mark (UTF-8, UTF-16 LE/BE) decides the encoding whatever the mode;
// UTF-16 is decoded before any line end is looked at. In ccmAuto DetectCharset decides; other
// modes force the encoding, except that a text declaring UTF-8 is read as UTF-8. Wherever the
// text is converted, its declarations are renamed to Shift_JIS. No size limit; NUL bytes are
// kept.
// Pass an int radio index straight in: TCharCodeMode values are ints.
std::string ConvertTextToSjis(const std::string& Text, int Mode);

// Strict UTF-8 decoder for sequences of one to three bytes: empty when S is empty or holds a
// stray continuation byte, a truncated or overlong sequence, a surrogate or a four-byte
// sequence. Callers use the empty result to fall back.
std::u16string Utf8ToWide(const std::string& S);
