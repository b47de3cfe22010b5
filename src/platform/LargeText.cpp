#include "platform/LargeText.h"

#include "encoding/JCode.h"
#include "encoding/SjisBytes.h"

#include <algorithm>
#include <cstring>

namespace {

// Where a row that starts at p and may take Cap bytes is cut: the last character boundary that
// leaves at least one character in it.
std::size_t rowCut(std::string_view s, TextBytes enc, std::size_t p, std::size_t cap)
{
    const std::size_t limit = p + cap;
    if (enc == TextBytes::Sjis) {
        std::size_t q = p;
        for (;;) {
            const std::size_t n = q + sjisCharLen(s, q);
            if (n > limit) return q > p ? q : n;
            q = n;
        }
    }
    // UTF-8: a sequence that would run over the cut begins at most three bytes before it.
    for (std::size_t k = limit; k > p && limit - k <= 3; --k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        if ((c & 0xC0) != 0x80) return k + utf8SeqLen(s, k) > limit ? k : limit;
    }
    return limit;
}

} // namespace

std::vector<std::size_t> lineStartsOf(std::string_view s, TextBytes Enc, std::size_t RowCap, std::size_t *longest)
{
    const char *b = s.data();
    const std::size_t n = s.size();
    std::size_t lines = 1;
    for (const char *p = b; p < b + n; ++lines) {
        const void *lf = std::memchr(p, '\n', std::size_t(b + n - p));
        if (!lf) break;
        p = static_cast<const char *>(lf) + 1;
    }
    std::vector<std::size_t> starts;
    // Counted first: the index of a large file is allocated once and holds little spare room.
    starts.reserve(lines + 1);
    starts.push_back(0);
    const auto find = [&](char c, std::size_t from) {
        const void *at = std::memchr(b + from, c, n - from);
        return at ? std::size_t(static_cast<const char *>(at) - b) : n;
    };
    // The next CR and LF, kept while a long line is cut into rows.
    std::size_t lfAt = find('\n', 0), crAt = find('\r', 0), most = 0;
    for (std::size_t p = 0; p < n;) {
        if (lfAt < p) lfAt = find('\n', p);
        if (crAt < p) crAt = find('\r', p);
        const std::size_t term = std::min(lfAt, crAt);
        std::size_t next;
        if (term < n && term - p < RowCap) next = term == crAt && crAt + 1 == lfAt && lfAt < n ? lfAt + 1 : term + 1;
        else if (n - p <= RowCap) break;
        else next = rowCut(s, Enc, p, RowCap);
        most = std::max(most, next - p);
        starts.push_back(next);
        p = next;
    }
    most = std::max(most, n - starts.back());
    if (longest) *longest = most;
    return starts;
}

std::size_t utf8SeqLen(std::string_view s, std::size_t i)
{
    const auto at = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
    const unsigned c = at(i);
    if (c < 0x80) return 1;
    const auto cont = [&](std::size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
        const unsigned v = at(k);
        return v >= lo && v <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) return cont(i + 1) ? 2 : 1;
    if (c >= 0xE0 && c <= 0xEF) {
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 1;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 1;
    }
    return 1;
}

LargeText::LargeText(std::size_t rowCap) : text_(std::make_shared<const std::string>()), rowCap_(rowCap), starts_{0} {}

void LargeText::assign(std::shared_ptr<const std::string> bytes, TextBytes enc)
{
    own_.reset();
    text_ = bytes ? std::move(bytes) : std::make_shared<const std::string>();
    enc_ = enc;
    // The old index goes back to the system before the new one is made.
    std::vector<std::size_t>().swap(starts_);
    starts_ = lineStartsOf(*text_, enc_, rowCap_, &longest_);
    firstChanged_ = 0;
    clearUndo();
}

void LargeText::assign(std::shared_ptr<std::string> bytes, TextBytes enc)
{
    assign(std::shared_ptr<const std::string>(bytes), enc);
    if (bytes) own_ = std::move(bytes);
}

std::size_t LargeText::lineEnd(std::size_t line) const
{
    if (line + 1 >= starts_.size()) return text_->size();
    const std::size_t e = starts_[line + 1];
    const std::string &t = *text_;
    if (t[e - 1] == '\n') return e >= 2 && t[e - 2] == '\r' ? e - 2 : e - 1;
    return t[e - 1] == '\r' ? e - 1 : e;
}

bool LargeText::startsAfterLineEnd(std::size_t line) const
{
    const std::size_t s = starts_[line];
    return s == 0 || (*text_)[s - 1] == '\n' || (*text_)[s - 1] == '\r';
}

std::size_t LargeText::lineOf(std::size_t pos) const
{
    return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
}

std::size_t LargeText::charLen(std::size_t pos) const
{
    const std::string &t = *text_;
    if (pos >= t.size()) return 0;
    if (t[pos] == '\r') return pos + 1 < t.size() && t[pos + 1] == '\n' ? 2 : 1;
    return enc_ == TextBytes::Sjis ? sjisCharLen(t, pos) : utf8SeqLen(t, pos);
}

std::size_t LargeText::nextChar(std::size_t pos) const
{
    return std::min(text_->size(), pos + std::max<std::size_t>(charLen(pos), 1));
}

std::size_t LargeText::prevChar(std::size_t pos) const
{
    if (pos == 0) return 0;
    pos = std::min(pos, text_->size());
    const std::size_t line = lineOf(pos);
    std::size_t from = starts_[line];
    if (pos == from) {
        const std::size_t end = lineEnd(line - 1);
        if (end < pos) return end;
        from = starts_[line - 1]; // the cut of a long line: the row before ends with a character
    }
    // Shift_JIS is read forwards only: a trail byte can look like a lead byte.
    for (std::size_t q = from;;) {
        const std::size_t n = q + std::max<std::size_t>(charLen(q), 1);
        if (n >= pos) return q;
        q = n;
    }
}

std::string &LargeText::writable()
{
    // own_ and text_ are two holders of the same text; a third is someone else's.
    if (!own_ || own_.get() != text_.get() || own_.use_count() > 2) {
        own_ = std::make_shared<std::string>(*text_);
        text_ = own_;
    }
    return *own_;
}

void LargeText::reindex(std::size_t from, std::size_t removed, std::size_t added)
{
    // Rows are found again from a line start before the change that follows a line end (a CR LF
    // may be joined or split just before the change, and the cuts of a long line depend on
    // where it begins) to the first such line start whose bytes before it were not touched;
    // later starts move.
    std::size_t l0 = lineOf(from);
    if (l0 > 0) --l0;
    while (l0 > 0 && !startsAfterLineEnd(l0)) --l0;
    const std::size_t a = starts_[l0];
    std::size_t firstKept =
        std::size_t(std::upper_bound(starts_.begin(), starts_.end(), from + removed + 1) - starts_.begin());
    for (std::size_t k = firstKept; k < starts_.size(); ++k) starts_[k] = starts_[k] - removed + added;
    while (firstKept < starts_.size() && !startsAfterLineEnd(firstKept)) ++firstKept;
    const bool anyKept = firstKept < starts_.size();
    const std::size_t b = anyKept ? starts_[firstKept] : text_->size();
    std::vector<std::size_t> mid = lineStartsOf(std::string_view(*text_).substr(a, b - a), enc_, rowCap_);
    mid.erase(mid.begin()); // a itself
    if (anyKept && !mid.empty() && mid.back() == b - a) mid.pop_back();
    for (std::size_t &s : mid) s += a;
    starts_.erase(starts_.begin() + std::ptrdiff_t(l0 + 1), starts_.begin() + std::ptrdiff_t(firstKept));
    starts_.insert(starts_.begin() + std::ptrdiff_t(l0 + 1), mid.begin(), mid.end());
    const std::size_t last = std::min(starts_.size() - 1, l0 + mid.size() + 1);
    for (std::size_t l = l0; l <= last; ++l)
        longest_ = std::max(longest_, (l + 1 < starts_.size() ? starts_[l + 1] : text_->size()) - starts_[l]);
    firstChanged_ = l0;
}

void LargeText::apply(std::size_t from, std::size_t to, std::string_view ins)
{
    writable().replace(from, to - from, ins);
    reindex(from, to - from, ins.size());
}

void LargeText::replace(std::size_t from, std::size_t to, std::string_view ins)
{
    from = std::min(from, text_->size());
    to = std::clamp(to, from, text_->size());
    if (from == to && ins.empty()) return;
    const bool typing = from == to && ins.find_first_of("\r\n") == std::string_view::npos;
    history_.resize(done_);
    if (typing && runOpen_ && !history_.empty() && history_.back().removed.empty() &&
        history_.back().pos + history_.back().inserted.size() == from) {
        history_.back().inserted.append(ins);
    } else {
        history_.push_back({from, text_->substr(from, to - from), std::string(ins)});
        ++done_;
    }
    runOpen_ = typing;
    apply(from, to, ins);
}

std::size_t LargeText::undo()
{
    if (!canUndo()) return std::string::npos;
    runOpen_ = false;
    const Change &c = history_[--done_];
    apply(c.pos, c.pos + c.inserted.size(), c.removed);
    return c.pos + c.removed.size();
}

std::size_t LargeText::redo()
{
    if (!canRedo()) return std::string::npos;
    runOpen_ = false;
    const Change &c = history_[done_++];
    apply(c.pos, c.pos + c.removed.size(), c.inserted);
    return c.pos + c.inserted.size();
}

void LargeText::clearUndo()
{
    std::vector<Change>().swap(history_);
    done_ = 0;
    runOpen_ = false;
}

std::size_t LargeText::toUtf8(std::size_t pos)
{
    if (enc_ == TextBytes::Utf8) return pos;
    // The caret keeps its line and its count of characters in it; line ends are the same bytes
    // in both encodings.
    const std::size_t line = lineOf(pos);
    std::size_t steps = 0;
    for (std::size_t q = starts_[line]; q < pos; q = nextChar(q)) ++steps;
    assign(std::make_shared<std::string>(SjisToUtf8(*text_)), TextBytes::Utf8);
    std::size_t at = starts_[std::min(line, starts_.size() - 1)];
    while (steps-- > 0) at = nextChar(at);
    return at;
}
