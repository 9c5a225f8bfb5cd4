#pragma once
// The cell record of the page grid and its two satellite lists.
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/modTQCellCodes.h"

// The storage of a text of a cell: an empty text is a null pointer. The three
// preference-font tags that nearly every note cell carries as its font name
// ("NT", "EN", "CN") point at one shared copy each instead of a string of
// their own; a write to such a text first takes a copy.
class TCellTextStore {
public:
    TCellTextStore() = default;
    TCellTextStore(const TCellTextStore& o) : p_(o.p_ && !IsShared(o.p_) ? new std::string(*o.p_) : o.p_) {}
    TCellTextStore(TCellTextStore&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~TCellTextStore() { Release(); }
    TCellTextStore& operator=(const TCellTextStore& o) {
        if (this != &o) {
            if (!o.p_ || IsShared(o.p_)) {
                Release();
                p_ = o.p_;
            } else {
                assign(*o.p_);
            }
        }
        return *this;
    }
    TCellTextStore& operator=(TCellTextStore&& o) noexcept {
        if (this != &o) {
            Release();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    void assign(std::string&& s) {
        if (s.empty() || SharedTag(s))
            assign(std::string_view(s));
        else if (Owned())
            *p_ = std::move(s);
        else
            p_ = new std::string(std::move(s));
    }
    void assign(std::string_view s) {
        if (s.empty()) {
            clear();
        } else if (const std::string* tag = SharedTag(s)) {
            Release();
            p_ = const_cast<std::string*>(tag);
        } else if (Owned()) {
            p_->assign(s);
        } else {
            p_ = new std::string(s);
        }
    }

    const std::string& str() const { return p_ ? *p_ : Empty(); }
    bool empty() const { return !p_ || p_->empty(); }
    void clear() {
        Release();
        p_ = nullptr;
    }
    // The string to write to, the text's own (a shared tag is copied first).
    std::string& Mut() {
        if (!p_)
            p_ = new std::string;
        else if (IsShared(p_))
            p_ = new std::string(*p_);
        return *p_;
    }
    // After a write: an emptied text gives its string up, one that became a
    // tag shares the tag's copy again.
    void Settle() {
        if (!Owned())
            return;
        if (p_->empty()) {
            clear();
        } else if (const std::string* tag = SharedTag(*p_)) {
            delete p_;
            p_ = const_cast<std::string*>(tag);
        }
    }
    // Which of the shared tags the text is, -1 when none.
    int TagIndex() const { return p_ && IsShared(p_) ? int(p_ - Tags()) : -1; }
    bool SharesStorage() const { return TagIndex() >= 0; }

private:
    static const std::string& Empty() {
        static const std::string empty;
        return empty;
    }
    static const std::string* Tags() {
        // Never freed, so that cells of static objects may outlive it.
        static const std::string* const tags = new std::string[3]{"NT", "EN", "CN"};
        return tags;
    }
    static const std::string* SharedTag(std::string_view s) {
        if (s.size() != 2)
            return nullptr;
        const std::string* tags = Tags();
        for (int i = 0; i < 3; ++i)
            if (s == tags[i])
                return &tags[i];
        return nullptr;
    }
    static bool IsShared(const std::string* p) {
        const std::string* tags = Tags();
        return p >= tags && p < tags + 3;
    }
    bool Owned() const { return p_ && !IsShared(p_); }
    void Release() {
        if (Owned())
            delete p_;
    }
    std::string* p_ = nullptr;
};

class TCellRareRef;

// A text of a cell, as a cell that may be written hands it out: a view onto the
// cell's block. It reads as a const std::string and writes like one.
class TCellText {
public:
    TCellText& operator=(const TCellText& o);
    TCellText& operator=(std::string_view s) { return assign(s); }
    TCellText& operator=(const std::string& s) { return assign(std::string_view(s)); }
    TCellText& operator=(const char* s) { return assign(std::string_view(s)); }
    TCellText& operator=(std::string&& s);
    TCellText& assign(std::string_view s);

    const std::string& str() const;
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }

    std::size_t size() const { return str().size(); }
    std::size_t length() const { return size(); }
    bool empty() const { return str().empty(); }
    const char* c_str() const { return str().c_str(); }
    const char* data() const { return str().data(); }
    char operator[](std::size_t i) const { return str()[i]; } // [size()] is '\0', as for std::string
    char& operator[](std::size_t i) { return Mut()[i]; }
    char front() const { return str().front(); }
    char back() const { return str().back(); }
    std::string::const_iterator begin() const { return str().begin(); }
    std::string::const_iterator end() const { return str().end(); }
    template <class... A>
    std::size_t find(A&&... a) const { return str().find(std::forward<A>(a)...); }
    template <class... A>
    std::size_t rfind(A&&... a) const { return str().rfind(std::forward<A>(a)...); }
    template <class... A>
    std::size_t find_first_of(A&&... a) const { return str().find_first_of(std::forward<A>(a)...); }
    template <class... A>
    std::size_t find_first_not_of(A&&... a) const { return str().find_first_not_of(std::forward<A>(a)...); }
    template <class... A>
    int compare(A&&... a) const { return str().compare(std::forward<A>(a)...); }
    std::string substr(std::size_t pos = 0, std::size_t n = std::string::npos) const { return str().substr(pos, n); }

    void clear();
    void push_back(char c) { Mut().push_back(c); }
    void pop_back() {
        Mut().pop_back();
        Settle();
    }
    void resize(std::size_t n, char c = '\0') {
        Mut().resize(n, c);
        Settle();
    }
    template <class... A>
    TCellText& append(A&&... a) {
        Mut().append(std::forward<A>(a)...);
        Settle();
        return *this;
    }
    template <class... A>
    TCellText& insert(A&&... a) {
        Mut().insert(std::forward<A>(a)...);
        Settle();
        return *this;
    }
    template <class... A>
    TCellText& erase(A&&... a) {
        if (!empty()) {
            Mut().erase(std::forward<A>(a)...);
            Settle();
        }
        return *this;
    }
    TCellText& operator+=(std::string_view s) { return append(s); }
    TCellText& operator+=(char c) {
        push_back(c);
        return *this;
    }

    friend bool operator==(const TCellText& a, const TCellText& b) { return a.str() == b.str(); }
    friend bool operator==(const TCellText& a, std::string_view b) { return std::string_view(a.str()) == b; }
    friend bool operator==(const TCellText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TCellText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const TCellText& a, std::string_view b) { return a.str() + std::string(b); }
    friend std::string operator+(std::string_view a, const TCellText& b) { return std::string(a) + b.str(); }
    friend std::string operator+(const TCellText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const TCellText& b) { return a + b.str(); }
    friend std::string operator+(const TCellText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const TCellText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& os, const TCellText& t) { return os << t.str(); }

    // True when the text is one of the shared tag copies (for tests).
    bool SharesStorage() const;

    // A view is made by its cell and only read or written through, never
    // copied; assigning one view to another copies the value.
    TCellText(const TCellText&) = delete;

private:
    friend struct TCell;
    TCellText(TCellRareRef* block, bool fontName) : block_(block), fontName_(fontName) {}
    const TCellTextStore* Peek() const; // null when the cell has none
    TCellTextStore& Store();            // the cell's own, made when missing
    std::string& Mut() { return Store().Mut(); }
    void Settle();                      // gives up what a write emptied
    TCellRareRef* block_;
    bool fontName_; // the font name, else the text
};

// A list of a cell, as a cell that may be written hands it out: a view onto
// the cell's block. It reads as a const std::vector and writes like one; its
// iterators are plain pointers.
template <class T>
class TCellList {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;
    using size_type = std::size_t;

    TCellList& operator=(const TCellList& o) {
        if (this != &o)
            *this = o.vec();
        return *this;
    }
    TCellList& operator=(const std::vector<T>& v) {
        if (v.empty())
            clear();
        else
            Mut() = v;
        return *this;
    }
    TCellList& operator=(std::vector<T>&& v) {
        if (v.empty())
            clear();
        else
            Mut() = std::move(v);
        return *this;
    }
    TCellList& operator=(std::initializer_list<T> items) {
        assign(items.begin(), items.end());
        return *this;
    }
    template <class It>
    void assign(It first, It last) {
        if (first == last)
            clear();
        else
            Mut().assign(first, last);
    }
    void assign(std::size_t n, const T& v) {
        if (n == 0)
            clear();
        else
            Mut().assign(n, v);
    }

    const std::vector<T>& vec() const {
        const std::vector<T>* v = Peek();
        return v ? *v : Empty();
    }
    operator const std::vector<T>&() const { return vec(); }

    std::size_t size() const { return vec().size(); }
    bool empty() const { return vec().empty(); }
    const T& operator[](std::size_t i) const { return vec()[i]; }
    T& operator[](std::size_t i) { return Mut()[i]; }
    const T& at(std::size_t i) const { return vec().at(i); }
    T& at(std::size_t i) { return Mut().at(i); }
    const T& front() const { return vec().front(); }
    T& front() { return Mut().front(); }
    const T& back() const { return vec().back(); }
    T& back() { return Mut().back(); }
    const T* data() const { return empty() ? nullptr : vec().data(); }
    T* data() {
        std::vector<T>* v = Own();
        return v && !v->empty() ? v->data() : nullptr;
    }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }

    void clear() {
        if (std::vector<T>* v = Own()) {
            v->clear();
            Settle();
        }
    }
    void reserve(std::size_t n) {
        if (n > 0)
            Mut().reserve(n);
    }
    void push_back(const T& v) { Mut().push_back(v); }
    void push_back(T&& v) { Mut().push_back(std::move(v)); }
    template <class... A>
    T& emplace_back(A&&... a) {
        return Mut().emplace_back(std::forward<A>(a)...);
    }
    void pop_back() {
        Mut().pop_back();
        Settle();
    }
    void resize(std::size_t n) {
        if (n == 0)
            clear();
        else
            Mut().resize(n);
    }
    void resize(std::size_t n, const T& v) {
        if (n == 0)
            clear();
        else
            Mut().resize(n, v);
    }
    T* erase(const T* pos) { return erase(pos, pos + 1); }
    T* erase(const T* first, const T* last) {
        std::vector<T>* v = Own();
        if (!v)
            return nullptr;
        const std::size_t i = std::size_t(first - v->data());
        v->erase(v->begin() + std::ptrdiff_t(i), v->begin() + std::ptrdiff_t(last - v->data()));
        if (v->empty()) {
            Settle();
            return nullptr;
        }
        return v->data() + i;
    }
    T* insert(const T* pos, const T& v) {
        const std::size_t i = empty() ? 0 : std::size_t(pos - vec().data());
        std::vector<T>& m = Mut();
        m.insert(m.begin() + std::ptrdiff_t(i), v);
        return m.data() + i;
    }
    template <class It>
    T* insert(const T* pos, It first, It last) {
        const std::size_t i = empty() ? 0 : std::size_t(pos - vec().data());
        if (first == last)
            return data() + i;
        std::vector<T>& m = Mut();
        m.insert(m.begin() + std::ptrdiff_t(i), first, last);
        return m.data() + i;
    }
    T* insert(const T* pos, std::initializer_list<T> items) { return insert(pos, items.begin(), items.end()); }
    void swap(TCellList&& o) { swap(o); }
    void swap(TCellList& o) {
        if (this == &o)
            return;
        std::vector<T> mine(std::move(*this).Take());
        *this = std::move(o).Take();
        o = std::move(mine);
    }

    friend bool operator==(const TCellList& a, const TCellList& b) { return a.vec() == b.vec(); }
    friend bool operator==(const TCellList& a, const std::vector<T>& b) { return a.vec() == b; }

    // A view is made by its cell and only read or written through, never
    // copied; assigning one view to another copies the value.
    TCellList(const TCellList&) = delete;

private:
    friend struct TCell;
    explicit TCellList(TCellRareRef* block) : block_(block) {}
    static const std::vector<T>& Empty() {
        static const std::vector<T> empty;
        return empty;
    }
    std::vector<T> Take() && {
        std::vector<T> out;
        if (std::vector<T>* v = Own()) {
            out = std::move(*v);
            v->clear();
            Settle();
        }
        return out;
    }
    const std::vector<T>* Peek() const; // null when the cell has none
    std::vector<T>* Own();              // null when the cell has no block of its own
    std::vector<T>& Mut();              // the cell's own list, made when missing
    void Settle();                      // gives up what a write emptied
    TCellRareRef* block_;
};

// One small note of a shrunk or vertical-chord Jianpu cell, or one note of a
// multi-note Western cell.
struct TCompressNote {
    int32_t code = 0;    // the note's Note value
    int32_t value = 0;   // Jianpu underline count, or Western staff position
    int32_t octave = 0;  // the note's dot value (octave dots)
    uint32_t attr = 0;   // the note's Attr
    uint32_t option = 0; // the note's option
    bool operator==(const TCompressNote&) const = default;
};

// One further note of a Western chord.
struct TWestChord {
    int32_t interval = 0; // staff steps to its neighbour in the chord
    uint32_t attr = 0;
    uint32_t option = 0;
    bool operator==(const TWestChord&) const = default;
};

// Cell kinds (cellType).
enum : int32_t {
    ctJianpu = 0,
    ctSymbol = 1,
    ctText = 3,
    ctTempo = 4,
    ctImage = 7,
    ctWestern = 8,
    ctTimeSig = 9,
    ctGongche = 10,
    ctTextSymbol = 11,
    ctSoundEffect = 12,
};

// The mark kind (markType) of a cell that carries no mark.
constexpr int32_t kNoMarkType = 0;

// A whole-number field of a cell whose values are small by meaning, kept in a
// narrower type T than int to keep the cell small. It reads as an int. A write
// of a value that T cannot hold stores the nearest value T holds instead of
// wrapping round; the score readers check what they read (Holds) and refuse a
// file whose value does not fit, so a stored value never changes on its way
// through a cell.
template <class T>
class TCellInt {
public:
    static constexpr int kMin = std::numeric_limits<T>::min();
    static constexpr int kMax = std::numeric_limits<T>::max();
    static constexpr bool Holds(long long v) { return v >= kMin && v <= kMax; }

    TCellInt() = default;
    explicit constexpr TCellInt(int v) : v_(Fit(v)) {}
    constexpr operator int() const { return v_; }

    template <std::integral I>
    constexpr TCellInt& operator=(I v) {
        v_ = Fit(v);
        return *this;
    }
    template <class E>
        requires std::is_enum_v<E>
    constexpr TCellInt& operator=(E v) {
        return *this = std::underlying_type_t<E>(v);
    }
    template <std::integral I>
    constexpr TCellInt& operator+=(I d) {
        return *this = static_cast<long long>(v_) + static_cast<long long>(d);
    }
    template <std::integral I>
    constexpr TCellInt& operator-=(I d) {
        return *this = static_cast<long long>(v_) - static_cast<long long>(d);
    }
    template <std::integral I>
    constexpr TCellInt& operator|=(I bits) {
        return *this = static_cast<long long>(v_) | static_cast<long long>(bits);
    }
    template <std::integral I>
    constexpr TCellInt& operator&=(I bits) {
        return *this = static_cast<long long>(v_) & static_cast<long long>(bits);
    }
    constexpr TCellInt& operator++() { return *this += 1; }
    constexpr TCellInt& operator--() { return *this -= 1; }
    constexpr int operator++(int) {
        const int old = v_;
        *this += 1;
        return old;
    }
    constexpr int operator--(int) {
        const int old = v_;
        *this -= 1;
        return old;
    }
    bool operator==(const TCellInt&) const = default;

private:
    template <std::integral I>
    static constexpr T Fit(I v) {
        if constexpr (std::is_signed_v<I>) {
            const long long x = v;
            return T(x < kMin ? kMin : x > kMax ? kMax : x);
        } else {
            const unsigned long long x = v;
            return T(x > static_cast<unsigned long long>(kMax) ? kMax : static_cast<long long>(x));
        }
    }
    T v_ = 0;
};
using TCellInt16 = TCellInt<int16_t>;

// The out-of-line part of a cell: its text, font name and lists. The small
// notes, the commonest of them, sit in the block itself; the text and the
// chords behind a further pointer, made only for the cells that have them.
struct TCellRest {
    TCellTextStore Text;
    std::vector<TWestChord> westChordArray;
};
struct TCellRare {
    std::vector<TCompressNote> CompressNotes;
    TCellTextStore FontName;
    TCellRest* rest = nullptr;

    TCellRare() = default;
    TCellRare(const TCellRare& o)
        : CompressNotes(o.CompressNotes), FontName(o.FontName), rest(o.rest ? new TCellRest(*o.rest) : nullptr) {}
    TCellRare& operator=(const TCellRare&) = delete;
    ~TCellRare() { delete rest; }
};

// The owner of a cell's block. A cell without text and lists has none; one
// whose only out-of-line value is a shared font tag points at one of three
// shared blocks that are never written. A write first makes the cell's own
// block; a write that leaves it holding nothing more than such a tag gives it
// up again, so that equal cells hold equal kinds of block. Copying copies the
// block; equality compares the values.
class TCellRareRef {
public:
    TCellRareRef() = default;
    TCellRareRef(const TCellRareRef& o) : p_(o.Owned() ? new TCellRare(*o.p_) : o.p_) {}
    TCellRareRef(TCellRareRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ~TCellRareRef() { Release(); }
    TCellRareRef& operator=(const TCellRareRef& o) {
        if (this != &o) {
            TCellRare* copy = o.Owned() ? new TCellRare(*o.p_) : o.p_;
            Release();
            p_ = copy;
        }
        return *this;
    }
    TCellRareRef& operator=(TCellRareRef&& o) noexcept {
        if (this != &o) {
            Release();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    friend bool operator==(const TCellRareRef& a, const TCellRareRef& b) {
        if (a.p_ == b.p_)
            return true;
        return a.CompressNotes() == b.CompressNotes() && a.FontName() == b.FontName() && a.Text() == b.Text() &&
               a.westChordArray() == b.westChordArray();
    }

    // The values, empty ones when the cell has none.
    const std::vector<TCompressNote>& CompressNotes() const { return p_ ? p_->CompressNotes : NoNotes(); }
    const std::string& FontName() const { return p_ ? p_->FontName.str() : NoText(); }
    const std::string& Text() const { return p_ && p_->rest ? p_->rest->Text.str() : NoText(); }
    const std::vector<TWestChord>& westChordArray() const {
        return p_ && p_->rest ? p_->rest->westChordArray : NoChords();
    }

    const TCellRare* Peek() const { return p_; }
    TCellRare* Own() { return Owned() ? p_ : nullptr; }
    TCellRare& Mut() {
        if (!Owned())
            p_ = p_ ? new TCellRare(*p_) : new TCellRare;
        return *p_;
    }
    TCellRest& MutRest() {
        TCellRare& b = Mut();
        if (!b.rest)
            b.rest = new TCellRest;
        return *b.rest;
    }
    void Settle() {
        if (!Owned())
            return;
        TCellRare& b = *p_;
        b.FontName.Settle();
        if (b.rest) {
            b.rest->Text.Settle();
            if (b.rest->Text.empty() && b.rest->westChordArray.empty()) {
                delete b.rest;
                b.rest = nullptr;
            }
        }
        if (b.rest || !b.CompressNotes.empty())
            return;
        const int tag = b.FontName.TagIndex();
        if (tag < 0 && !b.FontName.empty())
            return;
        delete p_;
        p_ = tag < 0 ? nullptr : &FontTags()[tag];
    }
    // True when the cell has a block of its own (an allocation).
    bool OwnsBlock() const { return Owned(); }

private:
    static const std::string& NoText() {
        static const std::string empty;
        return empty;
    }
    static const std::vector<TCompressNote>& NoNotes() {
        static const std::vector<TCompressNote> empty;
        return empty;
    }
    static const std::vector<TWestChord>& NoChords() {
        static const std::vector<TWestChord> empty;
        return empty;
    }
    static TCellRare* FontTags() {
        // Never freed, so that cells of static objects may outlive them.
        static TCellRare* const tags = [] {
            TCellRare* t = new TCellRare[3];
            t[0].FontName.assign(std::string_view("NT"));
            t[1].FontName.assign(std::string_view("EN"));
            t[2].FontName.assign(std::string_view("CN"));
            return t;
        }();
        return tags;
    }
    bool Owned() const {
        if (!p_)
            return false;
        const TCellRare* tags = FontTags();
        return p_ != &tags[0] && p_ != &tags[1] && p_ != &tags[2];
    }
    void Release() {
        if (Owned())
            delete p_;
    }
    TCellRare* p_ = nullptr;
};

// One grid cell. A plain record copied by value; texts and lists are deep copies.
// The rarely used text, font name and lists are kept in one block out of line
// (rareBlock), so that a plain note cell takes few bytes and copies without
// allocating. They are read and written through the cell's functions of their
// names: on a cell that may be written they hand out a view that reads like a
// const std::string or std::vector and writes like one, on a const cell the
// value itself. The reset values are those of ResetCell. The fields are
// grouped by width so that the record has no holes; those whose values are
// small by meaning (mark adjustments, underline and dot counts, end column and
// row, play adjustment, spacing rate, kind, font style and character set) are
// 16 or 8 bits wide.
struct TCell {
    TCellText Text() { return TCellText(&rareBlock, false); } // bytes in the code page of FontCharset
    const std::string& Text() const { return rareBlock.Text(); }
    TCellText FontName() { return TCellText(&rareBlock, true); } // bytes, stored as a 50-byte field in files
    const std::string& FontName() const { return rareBlock.FontName(); }
    TCellList<TCompressNote> CompressNotes() { return TCellList<TCompressNote>(&rareBlock); }
    const std::vector<TCompressNote>& CompressNotes() const { return rareBlock.CompressNotes(); }
    TCellList<TWestChord> westChordArray() { return TCellList<TWestChord>(&rareBlock); }
    const std::vector<TWestChord>& westChordArray() const { return rareBlock.westChordArray(); }

    TCellRareRef rareBlock; // holds the text, font name and lists
    int32_t Note = kBlankCode;
    int32_t FontColor = kBlankCode;
    int32_t upNote = kBlankCode;
    int32_t markType = 0;
    uint32_t option = 0;
    uint32_t Attr = 0;
    int32_t color = -1;
    std::array<uint8_t, 4> AdvPlay{100, 100, 100, 0};
    float fontSizeR = 1.0f;
    float xAdj = 0.0f;
    float yAdj = 0.0f;
    float stemAdj = 0.0f;
    int32_t breakPoint = 0; // a tempo mark: the microseconds a quarter it was imported with (TempoMarkMicros)
    int32_t scratch = 0;
    TCellInt16 markHAdj{0};
    TCellInt16 markWAdj{0};
    TCellInt16 MarkY{0};
    TCellInt16 EndYAdj{0};
    TCellInt16 UL{0};
    TCellInt16 dot{0};
    TCellInt16 iEnd{-1};
    TCellInt16 jEnd{-1};
    TCellInt16 playDur{0};
    TCellInt16 shrinkRate{0}; // a percentage of spacing or size, -35..65 as edited
    TCellInt<int8_t> cellType{0};
    uint8_t auxByte = 0;
    TCellInt<uint8_t> FontStyle{0};   // the fsBold.. bits of TQCanvas.h
    TCellInt<uint8_t> FontCharset{0}; // a font character set number (0..255)

    bool operator==(const TCell&) const = default;
};
static_assert(sizeof(void*) != 8 || sizeof(TCell) == 88, "a cell is 88 bytes: keep its fields without holes");

inline const TCellTextStore* TCellText::Peek() const {
    const TCellRare* b = block_->Peek();
    if (!b)
        return nullptr;
    if (fontName_)
        return &b->FontName;
    return b->rest ? &b->rest->Text : nullptr;
}
inline TCellTextStore& TCellText::Store() { return fontName_ ? block_->Mut().FontName : block_->MutRest().Text; }
inline void TCellText::Settle() { block_->Settle(); }
inline const std::string& TCellText::str() const {
    return fontName_ ? static_cast<const TCellRareRef&>(*block_).FontName()
                     : static_cast<const TCellRareRef&>(*block_).Text();
}
inline bool TCellText::SharesStorage() const {
    const TCellTextStore* s = Peek();
    return s && s->SharesStorage();
}
inline void TCellText::clear() {
    if (!empty()) {
        Store().clear();
        Settle();
    }
}
inline TCellText& TCellText::assign(std::string_view s) {
    if (s.empty()) {
        clear();
    } else {
        Store().assign(s);
        Settle();
    }
    return *this;
}
inline TCellText& TCellText::operator=(std::string&& s) {
    if (s.empty()) {
        clear();
    } else {
        Store().assign(std::move(s));
        Settle();
    }
    return *this;
}
inline TCellText& TCellText::operator=(const TCellText& o) {
    if (this == &o || (block_ == o.block_ && fontName_ == o.fontName_))
        return *this;
    const TCellTextStore* from = o.Peek();
    if (!from || from->empty()) {
        clear();
    } else {
        TCellTextStore copy = *from; // the other view may be of this cell
        Store() = std::move(copy);
        Settle();
    }
    return *this;
}

template <class T>
const std::vector<T>* TCellList<T>::Peek() const {
    const TCellRare* b = block_->Peek();
    if constexpr (std::is_same_v<T, TCompressNote>)
        return b ? &b->CompressNotes : nullptr;
    else
        return b && b->rest ? &b->rest->westChordArray : nullptr;
}
template <class T>
std::vector<T>* TCellList<T>::Own() {
    TCellRare* b = block_->Own();
    if constexpr (std::is_same_v<T, TCompressNote>)
        return b ? &b->CompressNotes : nullptr;
    else
        return b && b->rest ? &b->rest->westChordArray : nullptr;
}
template <class T>
std::vector<T>& TCellList<T>::Mut() {
    if constexpr (std::is_same_v<T, TCompressNote>)
        return block_->Mut().CompressNotes;
    else
        return block_->MutRest().westChordArray;
}
template <class T>
void TCellList<T>::Settle() {
    block_->Settle();
}

using TCellRow = std::vector<TCell>;
using TPage = std::vector<TCellRow>;      // Rows + 1 rows of Cols + 1 cells
using TLayer = std::vector<TPage>;
using TPageSets = std::array<TLayer, 2>;  // [layer][page][row][column]
