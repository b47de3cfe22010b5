// The text of a memo that may hold a whole large file: its bytes once, in the program's
// Shift_JIS (or UTF-8 where a character Shift_JIS lacks is in it), shared with whoever else
// keeps the same text until one side changes it, and an index of where each line starts.
// A window's own text document takes two bytes a character and a few hundred a line; this
// takes the file's own size and a number a line.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum class TextBytes { Sjis, Utf8 };

class LargeText {
public:
    // A line longer than RowCap bytes is shown as rows of about that many: the layout of a line
    // grows with its length, and a megabyte-long line (a minified page) would be laid out again
    // at every keystroke.
    static constexpr std::size_t kRowCap = 2048;
    explicit LargeText(std::size_t rowCap = kRowCap);

    // The text as it stands, shared; lines may end in CR LF, a lone LF or a lone CR.
    void assign(std::shared_ptr<const std::string> bytes, TextBytes enc);
    // The same for bytes made for this text: while no one else holds them, a change is made in
    // them rather than in a copy.
    void assign(std::shared_ptr<std::string> bytes, TextBytes enc);
    const std::string &bytes() const { return *text_; }
    std::shared_ptr<const std::string> shared() const { return text_; }
    TextBytes encoding() const { return enc_; }
    std::size_t size() const { return text_->size(); }
    bool empty() const { return text_->empty(); }

    // Lines (rows, where a long line is cut): a text of N line ends has N + 1 lines, the last
    // one empty after a final line end.
    std::size_t lineCount() const { return starts_.size(); }
    std::size_t lineStart(std::size_t line) const { return starts_[line]; }
    // Where the line's own text ends, before its line end (a cut row: where the next begins).
    std::size_t lineEnd(std::size_t line) const;
    std::size_t lineOf(std::size_t pos) const;
    // Whether the line begins after a line end, not at a cut of a long one.
    bool startsAfterLineEnd(std::size_t line) const;
    // The first line whose text or place the last replace changed.
    std::size_t firstChangedLine() const { return firstChanged_; }
    // The longest line's bytes (line ends included): a line's width on screen is about its
    // Shift_JIS bytes in half-width columns. After edits it only grows.
    std::size_t longestLine() const { return longest_; }

    // Character steps: a double-byte character, a UTF-8 sequence and a CR LF are one step;
    // a damaged byte is a step of its own.
    std::size_t nextChar(std::size_t pos) const;
    std::size_t prevChar(std::size_t pos) const;
    std::size_t charLen(std::size_t pos) const;

    // Replaces [from, to) by ins (bytes in this text's encoding) and records the change for
    // undo. The shared bytes are copied first when someone else still holds them.
    void replace(std::size_t from, std::size_t to, std::string_view ins);
    bool canUndo() const { return done_ > 0; }
    bool canRedo() const { return done_ < history_.size(); }
    // Each returns where the caret goes, or npos when there was nothing to do.
    std::size_t undo();
    std::size_t redo();
    void clearUndo();
    // Typing that goes on from the last change is undone with it; this ends such a run.
    void closeUndoRun() { runOpen_ = false; }

    // The text rewritten as UTF-8 (what a Shift_JIS text cannot take was typed or pasted);
    // returns where pos went. The undo history is cleared.
    std::size_t toUtf8(std::size_t pos);

private:
    struct Change {
        std::size_t pos;
        std::string removed, inserted;
    };
    std::string &writable();
    void apply(std::size_t from, std::size_t to, std::string_view ins);
    void reindex(std::size_t from, std::size_t removed, std::size_t added);

    std::shared_ptr<const std::string> text_;
    std::shared_ptr<std::string> own_; // text_ when it is this text's own to change
    TextBytes enc_ = TextBytes::Sjis;
    std::size_t rowCap_;
    std::vector<std::size_t> starts_;
    std::size_t longest_ = 0;
    std::size_t firstChanged_ = 0;
    std::vector<Change> history_;
    std::size_t done_ = 0;
    bool runOpen_ = false;
};

// The starts of the lines of s (0 first), a line longer than RowCap cut into rows at
// character boundaries of Enc, and the longest row's bytes.
std::vector<std::size_t> lineStartsOf(std::string_view s, TextBytes Enc, std::size_t RowCap,
                                      std::size_t *longest = nullptr);
// Bytes of the UTF-8 sequence at i: its length when it is a valid one, else 1.
std::size_t utf8SeqLen(std::string_view s, std::size_t i);
