#include "model/modTQAttrStyles.h"
#include "model/modTQFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <string>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/modTQBinFile.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQUpgrade.h"
#include "model/modTQUtil.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"

TAscScoreFile AscScoreFile;

namespace {

constexpr std::size_t kMaxLine = 600;
// The shortest page ("PageStart", "PageEnd" and their line ends) and the
// shortest number (a digit and its separator), for checking counts against
// what remains of the file.
constexpr long kMinPageBytes = 16;
constexpr long kMinNumberBytes = 2;

// The bytes of a text score, read from the stream in chunks of a megabyte and
// taken apart where they lie: no call into stdio and no string per number.
// Words, numbers and lines follow the text-file readers of modTQUtil exactly.
class TTextInput {
public:
    explicit TTextInput(FILE* f) : f_(f), buffer_(std::size_t(1) << 20, '\0') {}

    // Raw bytes taken so far, as ftell would count them.
    long Position() const { return long(taken_ + pos_); }

    // The buffer from the input's position on: its bytes, how many of them
    // it holds, and the input moved on over n of them (n <= Ahead()).
    const char* Here() const { return buffer_.data() + pos_; }
    std::size_t Ahead() const { return end_ - pos_; }
    void Advance(std::size_t n) { pos_ += n; }

    // One byte with CR LF read as LF; EOF at the end.
    int Get() {
        const int c = Raw();
        if (c == '\r' && Peek() == '\n') {
            ++pos_;
            return '\n';
        }
        return c;
    }

    // ReadTextLine: at most maxLength bytes kept, the rest of the line skipped.
    bool Line(std::string& line, std::size_t maxLength) {
        line.clear();
        bool any = false;
        for (;;) {
            const int c = Get();
            if (c == EOF || c == 0xFF)
                return any;
            any = true;
            if (c == '\n')
                return true;
            if (line.size() < maxLength)
                line.push_back(char(c));
        }
    }

    // ReadWord into word (at most maxLength <= kMaxWord bytes); returns the
    // byte that ended it as ReadWord does, -1 when no word was left.
    static constexpr std::size_t kMaxWord = 99;
    int Word(char* word, std::size_t& length, std::size_t maxLength = kMaxWord) {
        const int fast = FastWord(word, length, maxLength);
        if (fast != kSlow)
            return fast;
        length = 0;
        int c;
        do {
            c = Get();
            if (c == EOF || c == 0xFF)
                return -1;
        } while (c < 33 || c > 124);
        const bool quoted = c == '"';
        if (!quoted) {
            if (maxLength == 0)
                return static_cast<signed char>(c);
            word[length++] = char(c);
        }
        for (;;) {
            if (length >= maxLength)
                return length == 0 ? 0 : static_cast<signed char>(word[length - 1]);
            c = Get();
            if (c == EOF || c == 0xFF)
                return 0;
            if (quoted ? c == '"' : (IsBlank(c) || (c >= 0x80 && c <= 0xFE && c != 0xFA)))
                return static_cast<signed char>(c);
            word[length++] = c == 0xFA ? '"' : char(c);
        }
    }

    // Takes the next word as Word would when it is exactly `word` ended by a
    // blank, straight on the buffer; false, having taken nothing, otherwise.
    bool SkipWord(std::string_view word) {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
        const unsigned char* p = FastWordStart();
        if (!p || word.size() >= kMaxWord || std::memcmp(p, word.data(), word.size()) != 0 ||
            !IsBlank(p[word.size()]))
            return false;
        p += word.size();
        p += (p[0] == '\r' && p[1] == '\n') ? 2 : 1;
        pos_ = std::size_t(p - b);
        return true;
    }

    // ReadInt: the word's leading sign and digits, saturating.
    [[gnu::always_inline]] int Int(int* status = nullptr) {
        int number = 0;
        const int fast = FastInt(number);
        if (fast == kSlow)
            return SlowInt(status);
        if (status)
            *status = fast;
        return number;
    }

    // ReadFloat: the word's leading number with '.' decimals.
    [[gnu::always_inline]] double Float() {
        // A plain integer of up to nine digits (most sizes and offsets are 0
        // or 1) is its own value; anything else goes through from_chars.
        const std::size_t before = pos_;
        int number = 0;
        bool negative = false;
        std::ptrdiff_t digits = 0;
        if (FastInt(number, &negative, &digits) != kSlow) {
            if (digits >= 1 && digits <= 9)
                return number == 0 && negative ? -0.0 : double(number);
            pos_ = before; // read it again as a float
        }
        return SlowFloat();
    }

    // Reads up to n numbers that Int would read, of the common form: a '-' or
    // none, one to seven digits (not "-0") and a blank after them, after bytes
    // below 33 skipped as Int skips them. Returns how many it read into out;
    // the input stands after the last of them, as after that many calls of
    // Int. The first number of another form, and any number too near the
    // buffer's end, is left for Int or Float.
    //
    // The numbers are found together on a window of 64 bytes of the buffer:
    // where the blanks, digits and signs lie, and the value of every run of up
    // to two digits, are worked out for the whole window at once (and kept
    // for the next call while the input stands in it), so that finding one
    // number does not wait for the number before it. Longer numbers are added
    // up from their eight bytes.
    int QuickInts(int* out, int n) {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
        int got = 0;
        bool fresh = false; // the window was made at the input's position
        while (got < n) {
            if (pos_ < window_.at || pos_ - window_.at >= kWindow) {
                if (end_ - pos_ < kWindow + 16)
                    break;
                MakeWindow(b + pos_);
                window_.at = pos_;
                fresh = true;
            }
            const TWindow& w = window_;
            const unsigned o = unsigned(pos_ - w.at);
            // Token starts from the input's position on: a byte above 32 after
            // one of 32 or below, or at the position itself.
            const uint64_t starts = ~w.sep & ((w.sep << 1) | (uint64_t(1) << o)) & (~uint64_t(0) << o);
            // Tokens up to the first byte from here on that rules its token out.
            const uint64_t bad = w.bad & (~uint64_t(0) << o);
            const int limit = bad ? __builtin_ctzll(bad) : int(kWindow);
            int last = -1; // window offset of the byte after the last number taken
            const unsigned char* q = b + w.at;
            const bool stop = Numbers(q, w, starts, limit, out, n, got, last);
            if (last >= 0)
                pos_ = w.at + std::size_t(last) + 1 + ((q[last] == '\r' && q[last + 1] == '\n') ? 1 : 0);
            if (stop || got == n)
                break;
            if (last < 0 && fresh)
                break; // not one number in a whole window
            window_.at = kNoWindow; // the window ran out: the next one starts at the input
            fresh = false;
        }
        return got;
    }

private:
    // A window of the buffer: bits of its bytes (32 or below; '-'; those that
    // rule their token out) and, at each byte, the value of the run of up to
    // two digits that ends there (most numbers of a score have one or two).
    static constexpr std::size_t kWindow = 64;
    static constexpr std::size_t kNoWindow = ~std::size_t(0);
    struct TWindow {
        std::size_t at = kNoWindow; // buffer offset of its first byte
        uint64_t sep = 0, minus = 0;
        // Bytes that rule their token out: neither a separator nor a digit
        // nor a '-' that starts a token, or a byte after a token that is not
        // a blank.
        uint64_t bad = 0;
        uint8_t value[kWindow];
    };
    // The numbers of the window from its token starts on, into out[got..n),
    // up to the token that holds the window offset limit; last becomes the
    // offset of the byte after the last one taken. True when a token of
    // another form stopped it, false when the window ran out.
    [[gnu::always_inline]] static bool Numbers(const unsigned char* q, const TWindow& w, uint64_t starts, int limit,
                                               int* out, int n, int& got, int& last) {
        while (starts) {
            const int s = __builtin_ctzll(starts);
            starts &= starts - 1;
            const uint64_t after = w.sep >> s;
            if (after == 0)
                return false; // the token runs past the window: a new window
            const int length = __builtin_ctzll(after);
            const int e = s + length;
            if (e >= limit)
                return true; // this token, or the byte after it, rules it out
            const int negative = int((w.minus >> s) & 1u);
            const int digits = length - negative;
            int value;
            if (unsigned(digits - 1) < 2u) {
                value = w.value[e - 1];
            } else {
                if (unsigned(digits - 1) >= 7u)
                    return true;
                uint64_t x;
                std::memcpy(&x, q + s + negative, 8);
                x -= 0x3030303030303030ull;
                x <<= 8 * (8 - digits); // the digits to the top, zeros before them
                x = x * 10 + (x >> 8);  // pairs of digits
                x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                     (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
                value = static_cast<int>(x);
            }
            if (negative) {
                if (value == 0)
                    return true; // "-0": Float keeps its sign
                value = -value;
            }
            out[got++] = value;
            last = e;
            if (got == n)
                return false;
        }
        return false;
    }
    void MakeWindow(const unsigned char* q) {
        TWindow& m = window_;
        uint64_t digit = 0, blankBits = 0;
#if defined(__SSE2__)
        const __m128i k32 = _mm_set1_epi8(32), k0 = _mm_set1_epi8('0'), k9 = _mm_set1_epi8(9),
                      kTab = _mm_set1_epi8('\t'), k4 = _mm_set1_epi8(4), kMinus = _mm_set1_epi8('-');
        m.sep = m.minus = 0;
        // The digit at a byte (0 where none) and whether there is one.
        auto decode = [&](__m128i v, __m128i& d) {
            const __m128i x = _mm_sub_epi8(v, k0);
            const __m128i is = _mm_cmpeq_epi8(_mm_min_epu8(x, k9), x);
            d = _mm_and_si128(x, is);
            return is;
        };
        // Bytes of 32 and below times 8 and 2 stay inside their byte.
        auto times10 = [](__m128i d) { return _mm_add_epi8(_mm_slli_epi16(d, 3), _mm_slli_epi16(d, 1)); };
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
            const __m128i sep = _mm_cmpeq_epi8(_mm_min_epu8(v, k32), v);
            const __m128i t = _mm_sub_epi8(v, kTab);
            const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, k32), _mm_cmpeq_epi8(_mm_min_epu8(t, k4), t));
            // The byte before each (a zero before the window).
            const __m128i v1 = i ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i - 1)) : _mm_slli_si128(v, 1);
            __m128i d0, d1;
            const __m128i is0 = decode(v, d0);
            decode(v1, d1);
            // The run ending at a byte: ones and tens.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(m.value + 16 * i), _mm_add_epi8(d0, times10(d1)));
            m.sep |= uint64_t(uint32_t(_mm_movemask_epi8(sep))) << (16 * i);
            digit |= uint64_t(uint32_t(_mm_movemask_epi8(is0))) << (16 * i);
            blankBits |= uint64_t(uint32_t(_mm_movemask_epi8(blank))) << (16 * i);
            m.minus |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kMinus)))) << (16 * i);
        }
#else
        m.sep = m.minus = 0;
        int value = 0;
        for (std::size_t i = 0; i < kWindow; ++i) {
            const uint64_t bit = uint64_t(1) << i;
            const unsigned char c = q[i];
            if (c <= 32)
                m.sep |= bit;
            if (c >= '0' && c <= '9') {
                digit |= bit;
                // The last two digits of the run.
                value = (value % 10) * 10 + (c - '0');
            } else {
                value = 0;
            }
            m.value[i] = uint8_t(value);
            if (IsBlank(c))
                blankBits |= bit;
            if (c == '-')
                m.minus |= bit;
        }
#endif
        // Token starts (the window's first byte starts one when it is above
        // 32), and the bytes just after tokens.
        const uint64_t starts = ~m.sep & ((m.sep << 1) | 1u);
        const uint64_t ends = m.sep & ~(m.sep << 1) & ~uint64_t(1);
        m.bad = (~(m.sep | digit) & ~(m.minus & starts)) | (ends & ~blankBits);
    }

    [[gnu::noinline]] int SlowInt(int* status) {
        char w[kMaxWord];
        std::size_t n = 0;
        const int result = Word(w, n);
        if (status)
            *status = result;
        std::size_t i = 0;
        bool negative = false;
        if (i < n && (w[i] == '-' || w[i] == '+'))
            negative = w[i++] == '-';
        long long value = 0;
        for (; i < n && w[i] >= '0' && w[i] <= '9'; ++i) {
            value = value * 10 + (w[i] - '0');
            if (value > static_cast<long long>(INT_MAX) + 1)
                value = static_cast<long long>(INT_MAX) + 1;
        }
        if (negative)
            value = -value;
        return value > INT_MAX ? INT_MAX : static_cast<int>(value);
    }
    [[gnu::noinline]] double SlowFloat() {
        char w[kMaxWord];
        std::size_t n = 0;
        Word(w, n);
        const char* begin = w;
        const char* end = w + n;
        if (begin != end && *begin == '+')
            ++begin;
        double value = 0.0;
        const auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::general);
        (void)stop;
        return ec == std::errc() ? value : 0.0;
    }
    static bool IsBlank(int c) {
        // ' ', '\t', '\n', '\v', '\f' and '\r'
        constexpr uint64_t kBlanks = (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\v') |
                                     (1ull << '\f') | (1ull << '\r');
        return unsigned(c) <= ' ' && ((kBlanks >> c) & 1u) != 0;
    }
    // What a fast number may take of the buffer: blanks, a sign, the eight
    // bytes looked at, and a line end.
    static constexpr int kMaxFastBlanks = 32;
    static constexpr std::size_t kNumberMargin = kMaxFastBlanks + 16;
    // The first byte of the next word on the buffer, or nullptr when the slow
    // path must read it: a 0xFF byte comes first, or the word begins too near
    // the buffer's end for every byte it may take, its end and a line feed
    // after it to lie inside.
    const unsigned char* FastWordStart() const {
        if (end_ - pos_ < 4 * kMaxWord)
            return nullptr;
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
        const unsigned char* p = b + pos_;
        const unsigned char* limit = b + end_ - (kMaxWord + 4);
        while (p < limit && (*p < 33 || *p > 124)) {
            if (*p == 0xFF)
                return nullptr;
            ++p;
        }
        return p < limit ? p : nullptr;
    }
    // The first byte of the next number on the buffer when it lies within a
    // few blanks and well before the buffer's end; nullptr for the slow path
    // (a byte above 124, 0xFF among them, comes first, or many blanks do).
    [[gnu::always_inline]] const unsigned char* FastNumberStart() const {
        if (end_ - pos_ < kNumberMargin)
            return nullptr;
        const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer_.data()) + pos_;
        for (int skipped = 0; *p < 33; ++p)
            if (++skipped > kMaxFastBlanks)
                return nullptr;
        return *p > 124 ? nullptr : p;
    }
    // Int for the common case, a sign and up to seven digits ended by a blank,
    // straight on the buffer and without a branch per digit: the eight bytes
    // after the sign are taken as one word, the digits found and added up in
    // it. kSlow, having taken nothing, for anything else; the slow path reads
    // longer numbers, saturating digit by digit.
    [[gnu::always_inline]] int FastInt(int& result, bool* negativeOut = nullptr, std::ptrdiff_t* digitsOut = nullptr) {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
        const unsigned char* p = FastNumberStart();
        if (!p)
            return kSlow;
        const bool negative = *p == '-';
        p += (*p == '-' || *p == '+') ? 1 : 0;
        uint64_t word;
        std::memcpy(&word, p, 8); // the bytes in file order, the first lowest
        uint64_t x = word - 0x3030303030303030ull;
        // The high bit of each byte that is not a digit; a borrow or carry
        // reaches only bytes after the first such byte.
        const uint64_t other = (x | (x + 0x7676767676767676ull)) & 0x8080808080808080ull;
        if (other == 0)
            return kSlow; // eight digits or more
        const int length = __builtin_ctzll(other) >> 3;
        int c = p[length];
        if (length == 0 || !IsBlank(c))
            return kSlow;
        x <<= 8 * (8 - length); // the digits to the top, zeros before them
        x = x * 10 + (x >> 8);  // pairs of digits
        x = (((x & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
             (((x >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >> 32;
        const int value = static_cast<int>(x);
        if (digitsOut) {
            *digitsOut = length;
            *negativeOut = negative;
        }
        p += length + 1;
        if (c == '\r' && *p == '\n') {
            ++p;
            c = '\n';
        }
        pos_ = std::size_t(p - b);
        result = negative ? -value : value;
        return c;
    }
    // Word for the common case, straight on the buffer: an unquoted word that
    // ends well before the buffer does. Returns kSlow, having taken nothing,
    // for anything else (a quote, a 0xFF byte, the buffer's end near).
    static constexpr int kSlow = INT_MIN;
    int FastWord(char* word, std::size_t& length, std::size_t maxLength) {
        const auto* b = reinterpret_cast<const unsigned char*>(buffer_.data());
        const unsigned char* p = FastWordStart();
        if (!p || *p == '"')
            return kSlow;
        length = 0;
        if (maxLength == 0) {
            pos_ = std::size_t(p + 1 - b);
            return static_cast<signed char>(*p);
        }
        word[length++] = char(*p++);
        for (;;) {
            if (length >= maxLength) {
                pos_ = std::size_t(p - b);
                return static_cast<signed char>(word[length - 1]);
            }
            int c = *p++;
            if (c == '\r' && *p == '\n') {
                ++p;
                c = '\n';
            }
            if (c == 0xFF) {
                pos_ = std::size_t(p - b);
                return 0;
            }
            if (IsBlank(c) || (c >= 0x80 && c <= 0xFE && c != 0xFA)) {
                pos_ = std::size_t(p - b);
                return static_cast<signed char>(c);
            }
            word[length++] = c == 0xFA ? '"' : char(c);
        }
    }
    int Raw() {
        if (pos_ == end_ && !Fill())
            return EOF;
        return static_cast<unsigned char>(buffer_[pos_++]);
    }
    int Peek() {
        if (pos_ == end_ && !Fill())
            return EOF;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    bool Fill() {
        if (!f_)
            return false;
        taken_ += end_;
        pos_ = end_ = 0;
        window_.at = kNoWindow;
        end_ = std::fread(buffer_.data(), 1, buffer_.size(), f_);
        if (end_ == 0)
            f_ = nullptr; // the end, or a read error: nothing more comes
        return end_ > 0;
    }

    FILE* f_;
    std::string buffer_;
    TWindow window_;
    std::size_t pos_ = 0, end_ = 0;
    std::size_t taken_ = 0; // bytes of the file before buffer_[0]
};

// Before version 340 a Jianpu cell held a second note above its own: both
// become the notes of a vertical chord, ahead of its small notes.
void TwoNotesToVerticalChord(TCell& cell) {
    std::vector<TCompressNote> notes;
    TCompressNote main;
    main.code = cell.Note;
    main.octave = cell.dot;
    notes.push_back(main);
    TCompressNote upper;
    upper.code = cell.upNote;
    upper.octave = int32_t(cell.option);
    notes.push_back(upper);
    for (const TCompressNote& n : cell.CompressNotes()) {
        TCompressNote e;
        e.code = n.code;
        e.octave = n.octave;
        notes.push_back(e);
    }
    cell.CompressNotes() = std::move(notes);
    SetAttrNibble(cell.Attr, kStyleVertical);
    cell.Note = kBlankCode;
    cell.upNote = kBlankCode;
}

class TTextScoreReader {
public:
    TTextScoreReader(FILE* f, long fileSize, const std::string& folder) : in_(f), size_(fileSize), folder_(folder) {}

    bool Line(std::string& line) {
        if (!in_.Line(line, kMaxLine))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }
    bool Line(TCellText&& text) {
        if (!Line(line_))
            return false;
        text = std::string_view(line_);
        return true;
    }
    // True when the next whitespace-separated word is the keyword.
    bool Keyword(std::string_view keyword, bool& any) {
        char w[TTextInput::kMaxWord];
        std::size_t n = 0;
        any = in_.Word(w, n) != -1 || n > 0;
        return any && std::string_view(w, n) == keyword;
    }
    [[gnu::always_inline]] int Int() { return in_.Int(); }
    int Int(int& status) { return in_.Int(&status); }
    [[gnu::always_inline]] double Float() { return in_.Float(); }
    long Remaining() const {
        const long pos = in_.Position();
        return pos > size_ ? 0 : size_ - pos;
    }

    // Reads a page of the grid into page (made anew: rows + 1 rows of cols + 1
    // cells, those the file does not name in the reset state).
    bool Page(TPage& page, int cols, int rows, int version);

private:
    // A run of numbers read together (TTextInput::QuickInts), taken in order;
    // those past what it could read come from the input one by one.
    template <int N>
    struct TNumbers {
        int value[N];
        int quick = 0, next = 0;
        TNumbers(TTextScoreReader& r, int count) : reader(r) { quick = r.in_.QuickInts(value, count); }
        [[gnu::always_inline]] int Int() {
            const int i = next++;
            return i < quick ? value[i] : reader.Int();
        }
        [[gnu::always_inline]] double Float() {
            const int i = next++;
            if (i >= quick)
                return reader.Float();
            return double(value[i]);
        }
        TTextScoreReader& reader;
    };
    // The fields of a cell after its column and row, up to its count of
    // small notes.
    static constexpr int kCellHead = 8 + 3 + 4 + 1;
    bool PageCells(TPage& page, int cols, int rows, int version);
    bool Cell(TCell& cell, int version);
    bool CellFields(TCell& cell, int version, TNumbers<kCellHead>& head);
    bool WestChords(TCell& cell, int version);
    bool CompressNotes(TCell& cell, int version, int count);
    // A count of items checked against what remains of the file, each item
    // taking at least itemBytes: false when they cannot all be there.
    bool CountFits(int count, long itemBytes);

    // Cells read before, kept by the bytes they were read from (those after
    // the column and row, up to where the reader stood after the cell), so
    // that a cell written as one before (a blank cell, the same note again)
    // is copied instead of read: the same bytes read into a cell in the reset
    // state give the same cell. A cell is read from its bytes alone (the
    // version and folder are the file's), except for its counts' checks
    // against the rest of the file, which its entry keeps as how far the file
    // must reach beyond the first byte. A lone CR at an entry's end was
    // looked past: the byte after it was not a LF. The entries are found by
    // their first 16 bytes, among the few of a set (cells that differ only
    // further on, such as a note with small notes and the same note without,
    // share a set).
    struct TSeenCell {
        std::string bytes; // none: the slot is empty
        long reach = 0;
        TCell cell;
    };
    static constexpr std::size_t kSeenSets = 16, kSeenWays = 4;
    static constexpr std::size_t kMaxSeenBytes = 240;
    static constexpr std::size_t kSeenKeyBytes = 16;
    static std::size_t SeenSet(const char* p) {
        uint64_t a, b;
        std::memcpy(&a, p, 8);
        std::memcpy(&b, p + 8, 8);
        return std::size_t(((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full)) >> 60) * kSeenWays;
    }
    // Copies the cell the next bytes give when they were read before, on to
    // the end of cells; false, having taken nothing, otherwise.
    bool SeenCell(TCellRow& cells);

    TTextInput in_;
    std::string line_; // reused for lines that go into cells
    long size_;
    std::string folder_;
    std::vector<TSeenCell> seen_ = std::vector<TSeenCell>(kSeenSets * kSeenWays);
    std::size_t nextWay_ = 0; // the way of a set the next new entry takes
    static constexpr long kKeepEvery = 16;
    long missed_ = 0; // cells read since the last one copied
    long cellStart_ = 0; // where the cell being read began
    long reach_ = 0;     // how far beyond cellStart_ its counts' checks needed the file
};

bool TTextScoreReader::CountFits(int count, long itemBytes) {
    if (count < 0 || long(count) > Remaining() / itemBytes)
        return false;
    if (count > 0)
        reach_ = std::max(reach_, in_.Position() - cellStart_ + long(count) * itemBytes);
    return true;
}

bool TTextScoreReader::SeenCell(TCellRow& cells) {
    if (in_.Ahead() < kMaxSeenBytes + kSeenKeyBytes)
        return false;
    const char* p = in_.Here();
    const std::size_t set = SeenSet(p);
    for (std::size_t way = 0; way < kSeenWays; ++way) {
        const TSeenCell& s = seen_[set + way];
        const std::size_t n = s.bytes.size();
        if (n == 0 || std::memcmp(p, s.bytes.data(), n) != 0 || (s.bytes.back() == '\r' && p[n] == '\n') ||
            in_.Position() + s.reach > size_)
            continue;
        cells.push_back(s.cell);
        in_.Advance(n);
        return true;
    }
    return false;
}

bool TTextScoreReader::CompressNotes(TCell& cell, int version, int count) {
    if (!CountFits(count, 6 * kMinNumberBytes))
        return false;
    cell.CompressNotes().clear();
    cell.CompressNotes().reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        TNumbers<6> in(*this, 6);
        TCompressNote n;
        n.code = in.Int();
        n.value = in.Int();
        n.octave = in.Int();
        n.option = uint32_t(in.Int());
        n.attr = uint32_t(in.Int());
        in.Int(); // not used
        if (n.option == 0xFFFFFFFFu || version < 39)
            n.option = 0;
        if (n.attr == 0xFFFFFFFFu || n.attr == 11)
            n.attr = 0;
        UpgradeDotFlags(cell, n.attr, n.option, version);
        if (version < 405)
            n.attr = UpgradeAttrCode(cell, n.attr, n.option, version);
        if (n.attr == 16)
            n.attr = 0;
        cell.CompressNotes().push_back(n);
    }
    return true;
}

bool TTextScoreReader::Cell(TCell& cell, int version) {
    TNumbers<kCellHead> head(*this, version >= 406 ? kCellHead : kCellHead - 1);
    return CellFields(cell, version, head);
}

bool TTextScoreReader::CellFields(TCell& cell, int version, TNumbers<kCellHead>& in) {
    // 1. fields 1 to 15
    // The kind, the end column and row and the spacing rate must fit their
    // fields (no version writes a value that does not); dot and UL are
    // clamped below.
    const int storedType = in.Int();
    cell.Note = in.Int();
    cell.upNote = in.Int();
    if (version >= 406)
        cell.FontColor = in.Int();
    cell.dot = in.Int();
    cell.UL = in.Int();
    const int iEnd = in.Int();
    const int jEnd = in.Int();
    cell.fontSizeR = ClampFileFloat(in.Float(), 0.0f, kMaxFileSizeFactor, 1.0f);
    cell.xAdj = ClampFileFloat(in.Float(), -kMaxFileCellOffset, kMaxFileCellOffset, 0.0f);
    cell.yAdj = ClampFileFloat(in.Float(), -kMaxFileCellOffset, kMaxFileCellOffset, 0.0f);
    cell.markType = in.Int();
    const int shrinkRate = in.Int();
    if (!TCellInt<int8_t>::Holds(storedType) || !TCellInt16::Holds(iEnd) || !TCellInt16::Holds(jEnd) ||
        !TCellInt16::Holds(shrinkRate))
        return false;
    cell.shrinkRate = shrinkRate;
    cell.cellType = storedType;
    cell.iEnd = iEnd;
    cell.jEnd = jEnd;
    cell.Attr = uint32_t(in.Int());
    cell.option = uint32_t(in.Int());
    if (cell.option == 0xFFFFFFFFu)
        cell.option = 0;
    // 2. flags and codes of old versions
    UpgradeDotFlags(cell, cell.Attr, cell.option, version);
    if (version < 405)
        cell.Attr = UpgradeAttrCode(cell, cell.Attr, cell.option, version);
    // 3. tempo cells kept their speed in Attr
    if (version < 405 && cell.cellType == ctTempo) {
        cell.FontColor = int32_t(cell.Attr);
        cell.Attr = 0;
    }
    // 4. small notes (before version 21 a number in their place)
    const int count = in.Int();
    if (version >= 21 && !CompressNotes(cell, version, count))
        return false;
    // 5. mark adjustments and the tail
    if (version >= 101) {
        TNumbers<5> tail(*this, 5);
        // One at a time: four numbers just stored one by one are not read
        // back as one block.
        auto adjust = [&tail] {
            const int v = tail.Int();
            return v < -9999 ? 0 : v;
        };
        cell.markHAdj = adjust();
        cell.markWAdj = adjust();
        cell.MarkY = adjust();
        cell.EndYAdj = adjust();
        tail.Int();
    } else {
        cell.markHAdj = cell.markWAdj = cell.MarkY = cell.EndYAdj = 0;
    }
    // The tail follows the type as stored: old grace cells (5 and 6) carry a
    // second small-note list although the upgrade made them Jianpu cells.
    if (storedType == ctText) {
        if (!Line(cell.Text()) || !Line(cell.FontName()))
            return false;
        const int charset = Int();
        const int style = Int();
        if (!decltype(cell.FontCharset)::Holds(charset) || !decltype(cell.FontStyle)::Holds(style))
            return false;
        cell.FontCharset = charset;
        cell.FontStyle = style;
        Int();
        Int();
        Int();
    } else if (storedType == ctImage) {
        std::string ref;
        if (!Line(ref))
            return false;
        if (ExtractFilePath(ref).empty() && !ref.empty())
            ref = folder_ + ref;
        cell.Text() = ref;
        Int();
        Int();
        Int();
    } else if ((storedType == 5 || storedType == 6) && version <= 200) {
        // A second small-note list, in the form the version gives the first.
        const int second = Int();
        if (version >= 21 && !CompressNotes(cell, version, second))
            return false;
    } else if (storedType == ctWestern && !WestChords(cell, version)) {
        return false;
    }
    // 6. the old two-note form becomes a vertical chord
    if (version < 340 && cell.cellType == ctJianpu && HasUpNote(cell))
        TwoNotesToVerticalChord(cell);
    // 7. fields this format does not carry
    cell.auxByte = 0;
    cell.stemAdj = 0.0f;
    cell.playDur = 0;
    cell.AdvPlay = {100, 100, 100, 0};
    // 8. the Jianpu note font
    if (IsShrinkCell(cell) || IsVerticalCell(cell) || IsGraceCell(cell) || IsJianpuNoteChar(cell.Note))
        cell.FontName() = "NT";
    // 9. dots kept in Attr
    if (version <= 400) {
        if (cell.Attr == 11) {
            cell.option |= 8;
            cell.Attr = 0;
        } else if (cell.Attr == 16) {
            cell.option |= 64;
            cell.Attr = 0;
        }
    }
    // 10. old codes
    if (version <= 405)
        UpgradeCellCodes(cell);
    ClampCellFileValues(cell);
    return true;
}

// The chord notes of a Western cell, after its clef and key codes are renumbered.
bool TTextScoreReader::WestChords(TCell& cell, int version) {
    RenumberClefKeyCode(cell);
    int count = Int();
    if (!CountFits(count, 4 * kMinNumberBytes))
        return false;
    cell.westChordArray().clear();
    cell.westChordArray().reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        TWestChord w;
        w.interval = Int();
        w.attr = uint32_t(Int());
        Int();
        Int();
        w.option = 0;
        if (version < 360)
            w.attr = UpgradeChordAttr(version, w.attr);
        else if (version < 405)
            w.attr = UpgradeAttrCode(cell, w.attr, w.option, version);
        cell.westChordArray().push_back(w);
    }
    if (version < 409 && (cell.option & 1u))
        ReverseWestChordOrder(cell);
    if (IsWholeNoteValue(cell))
        cell.option &= ~1u;
    return true;
}

bool TTextScoreReader::Page(TPage& page, int cols, int rows, int version) {
    // The page is made as its cells come: a row's cells up to the one read
    // are made in the reset state just before it is read into, so that a cell
    // is written while it is still in the cache instead of once for the blank
    // page and again, after the rest of the page, for its values. A file lists
    // its cells row by row, so nearly every cell is made just before its read.
    const std::size_t width = std::size_t(cols) + 1;
    page.clear();
    page.resize(std::size_t(rows) + 1);
    for (TCellRow& r : page)
        r.reserve(width);
    const bool ok = PageCells(page, cols, rows, version);
    for (TCellRow& r : page) // the cells the file did not name
        r.resize(width);
    return ok;
}

bool TTextScoreReader::PageCells(TPage& page, int cols, int rows, int version) {
    // The keywords are words: they may share a line with others.
    bool any = false;
    if (!Keyword("PageStart", any))
        return false;
    for (;;) {
        if (!in_.SkipWord("cell")) {
            char w[TTextInput::kMaxWord];
            std::size_t n = 0;
            if (in_.Word(w, n) == -1 && n == 0)
                return false;
            const std::string_view word(w, n);
            if (word == "PageEnd")
                return true;
            if (word != "cell")
                return false;
        }
        const int col = Int();
        const int row = Int();
        if (col < 0 || col > cols || row < 0 || row > rows)
            return false;
        TCellRow& cells = page[std::size_t(row)];
        if (cells.size() > std::size_t(col)) {
            // Named before, or passed over: read into what it holds.
            if (!Cell(cells[std::size_t(col)], version))
                return false;
            continue;
        }
        while (cells.size() < std::size_t(col))
            cells.emplace_back();
        if (SeenCell(cells)) {
            missed_ = 0;
            continue;
        }
        // Read into a cell in the reset state, and kept by its bytes when
        // they all lie in the buffer. Where cells seldom come again, only one
        // in kKeepEvery of a long run of cells read is kept, so that a file of
        // cells each unlike the others pays little for the keeping.
        ++missed_;
        const bool keep = in_.Ahead() >= kMaxSeenBytes + kSeenKeyBytes &&
                          (missed_ <= kKeepEvery || missed_ % kKeepEvery == 0);
        const char* start = in_.Here();
        cellStart_ = in_.Position();
        reach_ = 0;
        TCell& cell = cells.emplace_back();
        if (!Cell(cell, version))
            return false;
        const long length = in_.Position() - cellStart_;
        if (keep && length > 0 && std::size_t(length) <= kMaxSeenBytes && in_.Here() == start + length) {
            TSeenCell& s = seen_[SeenSet(start) + nextWay_];
            nextWay_ = (nextWay_ + 1) % kSeenWays;
            s.bytes.assign(start, std::size_t(length));
            s.reach = reach_;
            s.cell = cell;
        }
    }
}

} // namespace

bool LoadTextScore(const std::string& fileName, TMainScore* main, bool quiet) {
    FILE* f = OpenRegularFileStream(fileName);
    if (!f || !main) {
        if (f)
            std::fclose(f);
        if (!quiet)
            MessageOkById(1044, "\n" + fileName, mkError);
        return false;
    }
    bool ok = LoadTextScoreStream(f, fileName, main, quiet);
    std::fclose(f);
    return ok;
}

bool LoadTextScoreStream(FILE* f, const std::string& fileName, TMainScore* main, bool quiet) {
    if (!f || !main)
        return false;
    auto fail = [&](int id) {
        if (!quiet)
            MessageOkById(id, "\n" + fileName, mkError);
        return false;
    };
    long size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0)
        return fail(1044);

    TTextScoreReader in(f, size, ExtractFilePath(fileName));
    std::string line;
    if (!in.Line(line) || line != "Tonquill Version")
        return fail(1045);
    const int version = RoundToInt(in.Float() * 100.0);
    const int pageCount = in.Int();
    if (pageCount == 0)
        return fail(1052);
    if (pageCount < 0 || long(pageCount) > in.Remaining() / kMinPageBytes)
        return fail(1045);

    TMainScore fresh;
    PrepareFreshScore(*main, fresh);
    TCurrentScore current(&fresh);
    CurLayer = 0;
    fresh.PageCount = pageCount;

    if (!in.Line(fresh.NoteFontName))
        return fail(1045);
    fresh.NoteFontCharset = in.Int();
    in.Int(); // style, not used
    fresh.CellWidth = in.Int();
    fresh.LeftMargin = in.Int();
    fresh.RightMargin = in.Int();
    fresh.TopMargin = in.Int();
    fresh.BottomMargin = in.Int();
    fresh.PageNumberStart = in.Int();
    fresh.PaperType = in.Int();
    if (fresh.PaperType < 0)
        fresh.PaperType = 2;
    double w = in.Float();
    double h = in.Float();
    // Beyond what a float holds is as wrong as any size the page check refuses.
    const float refused = std::numeric_limits<float>::quiet_NaN();
    fresh.PaperWidth = w < 0 ? 8.5f : ClampFileFloat(w, 0.0f, 1.0e6f, refused);
    fresh.PaperHeight = h < 0 ? 11.0f : ClampFileFloat(h, 0.0f, 1.0e6f, refused);
    fresh.PaperOri = in.Int();
    if (fresh.PaperOri < 0)
        fresh.PaperOri = 0;
    in.Int(); // not used
    for (int i = 0; i < 11; ++i)
        in.Line(line);

    const int pagesToRead = quiet ? 1 : pageCount;
    if (!MakeFreshPages(fresh, std::size_t(pagesToRead), std::size_t(size)))
        return fail(1045);
    for (int p = 0; p < pagesToRead; ++p) {
        if (!in.Page(fresh.PageSets[0][p], fresh.Cols, fresh.Rows, version))
            return fail(1045);
    }

    if (!quiet) {
        int status = 0;
        const int n1 = in.Int(status);
        if (status != -1 && n1 >= 1 && n1 <= pageCount + 1) {
            for (int i = 0; i < 5; ++i)
                in.Int();
            if (long(n1) > in.Remaining() / kMinPageBytes || !MorePagesAllowed(fresh, std::size_t(n1), std::size_t(size)))
                return fail(1045);
            CurLayer = 1;
            fresh.PageSets[1].resize(std::size_t(n1));
            for (int p = 0; p < n1; ++p) {
                if (!in.Page(fresh.PageSets[1][p], fresh.Cols, fresh.Rows, version))
                    return fail(1045);
            }
        }
    }
    TakeOverScore(fresh, *main);
    AscScoreFile.Main = main;
    return true;
}
