// The settings file: a private-profile (INI) file of Shift_JIS bytes with CRLF line ends.
// Section headers "[name]", lines "key=value"; section and key names match with ASCII letter
// case ignored. A missing key reads as the caller's default, an integer that is no number as
// the default too, a boolean as an integer (non-zero is true). The file is opened for each
// operation and nothing is cached between operations. Writes go to a temporary file beside
// the target that then replaces it, so a failed write leaves the old file whole; a damaged
// file (IniDamage) is kept as a copy before its first write.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The parsed lines of one file, edited in memory.
class IniDocument {
public:
    IniDocument() = default;
    explicit IniDocument(const std::string &bytes) { parse(bytes); }
    void parse(const std::string &bytes);
    // The file's bytes: every line ended by CR LF.
    std::string text() const;

    bool hasKey(const std::string &section, const std::string &key) const;
    std::string value(const std::string &section, const std::string &key, const std::string &def) const;
    // Sets the value, replacing the key's line in place or appending it to its section (the
    // section is appended to the file when missing). CR and LF in the value become blanks:
    // a value is one line. A value with blanks at an end, or wrapped in matching quotes, is
    // written inside double quotes, so that value() gives it back as it was.
    void setValue(const std::string &section, const std::string &key, const std::string &value);
    void eraseSection(const std::string &section);
    bool hasSection(const std::string &section) const;
    // The section's entries as "key=value", in file order, each value as value() reads it;
    // comments and lines without a key are left out.
    std::vector<std::string> sectionLines(const std::string &section) const;

private:
    // Index of the header line of a section, or -1.
    int findSection(const std::string &section) const;
    // One past the last line of the section whose header is at index h.
    int sectionEnd(int h) const;
    int findKey(const std::string &section, const std::string &key) const;
    std::vector<std::string> lines_;
};

// "12", " -3 " -> the number; anything else (empty, "12a", out of range) -> def.
int IniParseInt(const std::string &text, int def);

// What makes a settings file unfit to be read as it stands and written over unasked. Such a
// file reads with its unreadable lines left out, and the first write keeps the old file as
// a copy beside it (IniBackupName).
enum class IniDamage {
    None,
    TooLarge,   // larger than kIniReadLimit: only its beginning is read
    Binary,     // control bytes or bytes that are no Shift_JIS
    Utf8,       // written as UTF-8 by an editor (bytes that cannot be the Shift_JIS the program writes): read converted
    BadLines,   // lines that are neither a section, a "key=value" nor a comment
    Truncated,  // cut off in the middle of a line (a cut that looks whole is the caller's to judge)
    Utf16,      // written as UTF-16 with a byte-order mark: read converted to Shift_JIS
};
// No settings file is anywhere near this; a bigger one is not read whole.
inline constexpr std::size_t kIniReadLimit = 4u << 20;

// The damage of a file's bytes (its first kIniReadLimit, with cut telling there was more).
IniDamage IniCheckBytes(const std::string &bytes, bool cut);
// Whether the file's text (converted, for another encoding) ends without a line end.
bool IniEndsMidLine(const std::string &bytes, IniDamage damage);
// The bytes as the document reads them: UTF-8 and UTF-16 converted, and for a damaged file the lines
// that cannot be read dropped (an unended last line of one too, a fragment).
IniDocument IniDocumentFromBytes(const std::string &bytes, IniDamage damage, bool endsMidLine);
// The name the copy of a damaged FileName (Shift_JIS) gets: FileName + ".bak", or
// ".bak2", ".bak3" ... when that is taken; an existing copy is never written over.
std::string IniBackupName(const std::string &FileName);

class TIniFile {
public:
    // FileName is a Shift_JIS path.
    explicit TIniFile(std::string FileName) : fileName_(std::move(FileName)) {}
    const std::string &fileName() const { return fileName_; }

    bool exists() const;
    // The file as it is now; empty when it is missing or unreadable. At most kIniReadLimit
    // bytes are read; a damaged file reads as IniDocumentFromBytes gives it.
    IniDocument read() const;
    // The same, telling the file's damage and whether its last line lacks its line end (a
    // sign of a cut, not proof of one).
    IniDocument read(IniDamage &damage, bool &endsMidLine) const;
    // The same, with whole telling whether a document holds all that a whole file holds: a
    // file that ends without a line end and is not whole was cut, and its last line is a
    // fragment that is not read (damage Truncated). Every TIniFile's next write of such a
    // file keeps the old one as a copy and leaves the fragment out.
    IniDocument read(IniDamage &damage, bool &endsMidLine, const std::function<bool(const IniDocument &)> &whole) const;
    // The next write first keeps the old file as a copy even when it looks whole (the caller
    // found it cut off).
    void setKeepCopy(bool keep) { keepCopy_ = keep; }
    // The copy the last write kept of a damaged file, or empty.
    const std::string &backupMade() const { return backupMade_; }

    std::string ReadString(const std::string &Section, const std::string &Ident, const std::string &Default = {}) const;
    int ReadInteger(const std::string &Section, const std::string &Ident, int Default = 0) const;
    bool ReadBool(const std::string &Section, const std::string &Ident, bool Default = false) const;
    std::vector<std::string> ReadSectionValues(const std::string &Section) const;

    // Each write reads the file, changes it and replaces it whole. False on failure, with
    // lastError() telling why; the file is then as it was.
    bool WriteString(const std::string &Section, const std::string &Ident, const std::string &Value);
    bool WriteInteger(const std::string &Section, const std::string &Ident, int Value);
    bool WriteBool(const std::string &Section, const std::string &Ident, bool Value);
    bool EraseSection(const std::string &Section);
    // Several changes in one replacement of the file: either all of them land or none.
    bool update(const std::function<void(IniDocument &)> &change);

    // Shift_JIS text of the last failure; empty after a success.
    const std::string &lastError() const { return lastError_; }

private:
    // The file's first kIniReadLimit bytes; *cut when there was more. False when unreadable.
    bool readBytes(std::string &bytes, bool &cut) const;
    std::string fileName_;
    std::string lastError_;
    std::string backupMade_;
    bool keepCopy_ = false;
};
