// The character-code page's conversions, over byte strings: a file or the clipboard read into
// Shift_JIS by the encoding the user picked, the left pane converted again by the output
// encoding, and the bytes to save in the output encoding with the declarations to match.
#pragma once

#include "encoding/JCode.h"         // TLacking
#include "encoding/TextConverter.h" // Utf16BytesToSjis

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

// The items of both encoding groups ("自動"/"そのまま", "Shift_JIS", "EUC-JP", "UTF-8",
// "Unicode", "UTF-8N", "ISO(JIS)"); "Unicode" is UTF-16.
enum TConvCode : int {
    cvAuto = 0,
    cvSjis = 1,
    cvEuc = 2,
    cvUtf8 = 3,
    cvUtf16 = 4,
    cvUtf8N = 5,
    cvJis = 6,
};

// NormalizeLineBreaks, with a CR LF after the last line too (an empty text stays empty).
std::string TerminateLines(std::string S);

// FF FE followed by the text as UTF-16 little-endian.
std::string SjisToUtf16LeBytes(const std::string &Sjis);

// UTF-16 bytes in the other byte order (a byte-order mark with them).
std::string SwapUtf16Order(std::string Bytes);

struct TConvRead {
    std::string Source; // GConvText and the left pane
    // The right pane's bytes when the reading changed some; when it changed none (a Shift_JIS
    // or UTF-16 text declaring nothing to rename) the pane is Source itself, not a second copy
    // of a large text: read it through text().
    // A text held as UTF-8 (below) has its Shift_JIS form made only when text() asks for it.
    mutable std::string OwnText;
    bool TextIsSource = false;
    const std::string &text() const
    {
        if (TextIsSource) return Source;
        if (OwnText.empty() && !Utf8.empty()) OwnText = Utf8ToAnsi(Utf8);
        return OwnText;
    }
    // The right pane as UTF-8 (line ends and declarations as in Text) when the source holds
    // characters Shift_JIS lacks or writes as another (a UTF-8 or UTF-16 text's "©", "—",
    // an EUC-JP text's JIS X 0212 characters, a JIS-family text's "〜" U+301C or "¥" after
    // ESC ( J as its own table names them); empty otherwise. Text has them as "?" or as
    // code page 932's look-alike.
    std::string Utf8;
    // The item of the encoding the source was read in (a "自動" read as it judged): what
    // "そのまま" saves in. Utf8Mark: a UTF-8 text began with its byte-order mark.
    int Read = cvSjis;
    bool Utf8Mark = false;
    // A UTF-16 text holding characters Shift_JIS lacks, as UTF-8 with CR LF line ends and its
    // declarations as they were: the left pane and the page's source then show them too.
    std::string SourceUtf8;
    // A UTF-16 text's byte-order mark (Utf16Le, Utf16Be; Unknown for none) and the order its
    // units were read in: "そのまま" writes the text in that form again.
    TCharset Utf16Mark = TCharset::Unknown;
    TCharset Utf16Order = TCharset::Utf16Le;
};

// Whether the bytes are UTF-16: a byte-order mark (either order), or the zero bytes of a text
// without one (IsUtf16Text).
bool IsUtf16File(std::string_view FileBytes);

// A file's bytes read by the encoding item: Source is the bytes with CR LF line ends (for
// UTF-16, item "Unicode" or "自動" on a file with a UTF-16 byte-order mark, the decoded text),
// Text the Shift_JIS text with CR LF line ends whose declarations (not the same names in its
// prose) say Shift_JIS. The pane's own Shift_JIS view gives undecodable bytes a mark of their
// own, so they are not replaced here.
// What ReadConvFile made of a file's bytes on the way in.
enum class TConvBytes {
    Raw,          // the bytes as the file holds them
    LinesUnified, // every line end made CR LF
    Utf16Decoded, // a UTF-16 text decoded to Shift_JIS, every line end CR LF
};
// For Form Utf16Decoded, Utf16AsUtf8 is the text as UTF-8 when it holds characters Shift_JIS
// lacks, Utf16Mark its byte-order mark and Utf16Order the order it was decoded in (ReadConvFile
// gives all three).
TConvRead ReadConvSource(std::string FileBytes, int CharCode, TConvBytes Form = TConvBytes::Raw,
                         std::string Utf16AsUtf8 = {}, TCharset Utf16Mark = TCharset::Unknown,
                         TCharset Utf16Order = TCharset::Unknown);
// The clipboard's text (Shift_JIS) through the same last steps.
std::string FinishConvText(std::string Sjis);

// The left pane's source converted to Shift_JIS by the output item (the left-to-right button).
std::string ConvertLeftToRight(const std::string &Source, int OutCode);
// The same for the right pane, which keeps every character the item's encoding holds, as
// UTF-8 where Shift_JIS lacks it or writes it as another: a Unicode output item reads a source
// that is UTF-8 (SourceIsUtf8, or bytes DetectCharset finds UTF-8) as its characters, and takes
// any other source as it stands; "EUC-JP" and "ISO(JIS)" read the source as a read by that item
// does (JIS X 0212, "〜" U+301C, "¥" after ESC ( J kept). A source that is characters already
// (a UTF-16 text the read decoded, the clipboard: SourceIsDecoded; UTF-8 when SourceIsUtf8)
// is kept whole, its declarations named Shift_JIS: what the output lacks (ConvLacking) is left
// to PaneWithHeldOnly. OutCode is an output item, "そのまま" resolved (ResolveOutCode).
struct TConvPane {
    std::string Bytes;
    bool Utf8 = false;
};
TConvPane ConvertLeftToRightPane(const std::string &Source, bool SourceIsUtf8, bool SourceIsDecoded, int OutCode);
// The pane with only what the output item holds: each character it lacks as How says (a
// page's numeric reference, a plain text's "?"); Shift_JIS again when that keeps every
// character.
TConvPane PaneWithHeldOnly(TConvPane Pane, int OutCode, TSjisMissing How);
// The question the left-to-right button asks before a plain text's characters that the output
// item lacks become "?", as UTF-8; "" when there are none.
std::string LeftToRightQuestion(const TLacking &Lacking, int OutCode);

// The output item a save writes: "そのまま" keeps the encoding the text was read in (ReadCode,
// -1 when unknown: then Shift_JIS).
int ResolveOutCode(int OutCode, int ReadCode);
// The name of an encoding item as the page shows it ("Shift_JIS", ..., "ISO(JIS)").
const char *ConvCodeName(int Code);
// Whether a save writes a page (by its name's extension, or a text that begins as markup): a
// character its output lacks is then written as a numeric reference, never in a plain text.
bool IsHtmlSave(const std::string &FileName, std::string_view Text);
// The characters of the right pane (UTF-8 when PaneIsUtf8, else Shift_JIS) that the output
// item cannot hold; none for the Unicode items.
TLacking ConvLacking(std::string_view Pane, bool PaneIsUtf8, int OutCode);
// The characters of the right pane that the output item holds only in another form
// (FormChangesIn): none but for "EUC-JP" and "ISO(JIS)".
TLacking ConvFormChanges(std::string_view Pane, bool PaneIsUtf8, int OutCode);
// The question asked before a save writes "?" for characters its output lacks or changes the
// form of some characters (FormChanges), or an overwrite changes the file's encoding (ReadCode
// -1 or the same as OutCode: no change), as UTF-8; "" when there is nothing to ask.
// Damaged: the file overwritten held bytes its encoding cannot read, which the read replaced.
std::string SaveQuestion(const TLacking &Lacking, bool Html, int OutCode, int ReadCode, bool Overwrite,
                         bool Damaged = false, const TLacking &FormChanges = {});
// Whether a source read by the encoding item holds bytes that the read replaced: bytes the
// item cannot read (a Shift_JIS read keeps them, and a UTF-16 source is decoded already:
// false).
bool ConvSourceDamaged(std::string_view Source, int ReadCode);
// The bytes a Japanese output item (Shift_JIS, EUC-JP, ISO(JIS)) writes for a right pane held
// as UTF-8: each character straight to the output, what it lacks as How says.
std::string BuildUtf8PaneJapaneseBytes(std::string PaneUtf8, int OutCode, int LetterCase, TSjisMissing How);
// Why a save failed, in Japanese (UTF-8), for the status bar.
std::string SaveFailureCause(int Status, int Error);

// The charset name the declarations of a save by the output item take; nullptr for the items
// that write the pane's Shift_JIS as it is.
const char *SaveCharsetName(int OutCode);

// The bytes written for the right pane's text by the output item, its declarations renamed
// to the output's encoding; LetterCase 1 normalises
// the HTML first. UTF-8 (3, 5) and ISO-2022-JP (6) end every line with CR LF, the last one
// included; UTF-16 (4) is FF FE and little-endian units; the others are the bytes as they are.
std::string BuildSaveBytes(std::string PaneText, int OutCode, int LetterCase);
// Whether the output item writes Unicode ("UTF-8", "Unicode", "UTF-8N"), which holds every
// character.
bool IsUnicodeOutput(int OutCode);
// The bytes a Unicode output item writes for a right pane held as UTF-8 (it holds characters
// Shift_JIS lacks): the characters themselves, not the references its Shift_JIS form has; the
// declarations renamed, line ends CR LF (UTF-8's last line ended too), UTF-16 as FF FE and
// little-endian units. LetterCase 1 normalises the HTML first.
std::string BuildUtf8PaneSaveBytes(std::string PaneUtf8, int OutCode, int LetterCase);
// The same bytes a piece at a time, for SaveTextFileInPieces: each piece is made from the
// text's lines up to the first line end past PieceSize bytes, so a large text is not held a
// second time in the output's encoding. PaneText (CR LF line ends) must outlive the pieces.
// Two megabytes a piece: few enough pieces that each write's own cost is small beside its
// bytes, and little enough of the text held a second time.
std::function<bool(std::string_view &)> SaveBytesPieces(std::string_view PaneText, int OutCode, int LetterCase,
                                                        size_t PieceSize = size_t(1) << 21);

// The room ReadFileBytes gives a file of Size bytes: enough to make LF line ends CR LF in
// place. Room never written takes no memory.
size_t FileBytesCapacity(size_t Size);
// The whole file as bytes, in a buffer of FileBytesCapacity; false when it cannot be opened
// or read.
bool ReadFileBytes(const std::string &FileName, std::string &Bytes);
// A file read for ReadConvSource by the encoding item, a piece at a time, each piece made
// what ReadConvSource makes of it first: every line end CR LF, and a UTF-16 text (item
// "Unicode", or "自動" on a file IsUtf16File finds UTF-16) decoded to Shift_JIS. So the
// text is written once, never moved or decoded again, and a UTF-16 file never takes its own
// size in memory. Form says which was done. Cancel, when set, stops the read with what was
// read so far; Percent follows it. Utf8, when given, receives a UTF-16 text as UTF-8 (every
// line end CR LF) when it holds characters Shift_JIS lacks, else "", and Utf16Mark a UTF-16
// text's byte-order mark (Utf16Le, Utf16Be; Unknown for none), Utf16Order the order its units
// were read in (by the mark, else by its zero bytes). False when the file cannot be opened or read.
bool ReadConvFile(const std::string &FileName, int CharCode, std::string &Bytes, TConvBytes &Form,
                  const std::atomic<bool> *Cancel = nullptr, std::atomic<int> *Percent = nullptr,
                  std::string *Utf8 = nullptr, TCharset *Utf16Mark = nullptr, TCharset *Utf16Order = nullptr);
// ReadConvFile and ReadConvSource in one. A read by "UTF-8", "UTF-8N" or "EUC-JP" converts each
// piece of whole lines as it comes, while it is still in the processor's cache, into the one
// buffer of the Shift_JIS text: the text is not gone over whole a second time, and no buffer
// grows by copying. Read is what ReadConvSource gives, byte for byte; it is left as it was when
// the read is cancelled. False when the file cannot be opened or read.
bool ReadConvFileSource(const std::string &FileName, int CharCode, TConvRead &Read,
                        const std::atomic<bool> *Cancel = nullptr, std::atomic<int> *Percent = nullptr);
