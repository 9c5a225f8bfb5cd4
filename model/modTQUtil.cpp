/*
 * Shared helpers for the model: integer and float plane geometry with clamped truncation, colour
 * and font-style packing, readers for text score files and little-endian binary values, folder
 * cleanup, separator-list parsing, and tool-window placement. Every text reader goes through
 * GetTextByte, so CR LF reads as one LF and a 0xFF byte ends input just like EOF. ReadInt and
 * ReadFloat each take one word from ReadWord and parse only its leading number. No state is kept
 * between calls apart from the FILE position.
 */
#include "model/modTQUtil.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fnmatch.h>


// ---- Numbers and geometry ----

// Truncation toward zero into the int range (NaN gives 0).
static int TruncToInt(double x) {
    // NaN is the only value unequal to itself; it must be caught here because both clamp tests
    // would be false for it and the cast would be undefined.
    if (!(x == x))
        return 0;
    // Clamping before the cast keeps it defined: 3e9 gives INT_MAX, -3e9 gives INT_MIN, 2.7 gives
    // 2 and -2.7 gives -2.
    if (x >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (x <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(x);
}

int RoundToNearest(double x) { return RoundToInt(x); }
// The test is strict, so a difference exactly equal to the tolerance counts as unequal.
bool FloatEqual(double a, double b, double tolerance) { return std::fabs(a - b) < tolerance; }
double FloatAbs(double x) { return std::fabs(x); }
// Zero, including -0.0, counts as positive and gives 1.
int SignOf(double x) { return x >= 0 ? 1 : -1; }
bool SamePoint(const TPoint& a, const TPoint& b) { return a.x == b.x && a.y == b.y; }

bool StrEqual(const char* a, const char* b) {
    // Two null pointers are equal, a null and a string are not, and strcmp never sees a null.
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

double Distance(double x1, double y1, double x2, double y2) { return std::hypot(x2 - x1, y2 - y1); }

double PointDistance(const TFPoint& p, const TFPoint& q) { return Distance(p.x, p.y, q.x, q.y); }

double LineAngle(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // A zero-length line has no direction and gives 0; otherwise the angle is in radians in
    // -pi..pi.
    if (dx == 0 && dy == 0)
        return 0;
    return std::atan2(dy, dx);
}

double PointAngle(const TFPoint& p, const TFPoint& q) { return LineAngle(p.x, p.y, q.x, q.y); }

int InterpolateInt(const TPoint& p0, const TPoint& p1, int x) {
    // A vertical segment has no single y at x, so the midpoint y is returned for any x, e.g. y 10
    // and 15 give 12.
    if (p1.x == p0.x)
        return TruncToInt((static_cast<double>(p0.y) + p1.y) * 0.5);
    // The product is widened to 64 bits before dividing, and the division truncates toward zero:
    // p0 (0,0), p1 (3,10), x 1 gives 10 / 3 = 3.
    const long long num = static_cast<long long>(p1.y - p0.y) * (static_cast<long long>(x) - p0.x);
    return static_cast<int>(p0.y + num / (static_cast<long long>(p1.x) - p0.x));
}

double InterpolateFloat(double x0, double y0, double x1, double y1, double x) {
    // Same vertical case as the integer version; x outside x0..x1 extrapolates along the line.
    if (x1 == x0)
        return (y0 + y1) * 0.5;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

void LineIntersection(const TFPoint& p0, float s0, const TFPoint& p1, float s1, TPoint& out) {
    // Parallel lines never meet, and out is left unchanged.
    if (s0 == s1)
        return;
    // Each line is y = s * (x - p.x) + p.y; equating both and solving gives x. Example: p0 (0,0)
    // slope 1 and p1 (0,4) slope -1 give x = 4 / 2 = 2, y = 2.
    const double x = (static_cast<double>(s0) * p0.x - p0.y - static_cast<double>(s1) * p1.x + p1.y) /
                     (static_cast<double>(s0) - s1);
    out.x = TruncToInt(x);
    // y is taken from the truncated x, so the point lies on the first line at that whole x.
    out.y = TruncToInt((out.x - static_cast<double>(p0.x)) * s0 + p0.y);
}

void PointOnLine(const TFPoint& p0, float slope, float x, TPoint& out) {
    out.x = TruncToInt(x);
    out.y = TruncToInt((static_cast<double>(x) - p0.x) * slope + p0.y);
}

bool CrossProductPositiveXY(int x0, int y0, int x1, int y1, int x2, int y2) {
    // p = (x0, y0), a = (x1, y1), b = (x2, y2)
    const long long cross = static_cast<long long>(x2 - x1) * (y0 - y1) - static_cast<long long>(x0 - x1) * (y2 - y1);
    return cross > 0;
}

bool CrossProductPositive(const TPoint& p, const TPoint& a, const TPoint& b) {
    return CrossProductPositiveXY(p.x, p.y, a.x, a.y, b.x, b.y);
}

int AddWithWrap(int a, int b, bool wrap) {
    const int sum = a + b;
    // With wrap, any sum of 4 or more becomes 0, not the remainder: 3 + 1 and 3 + 2 both give 0.
    return (wrap && sum >= 4) ? 0 : sum;
}

// ---- Colours ----

int ByteToInt(uint8_t b) { return b; }

void SplitRGB(TColor colour, int& r, int& g, int& b) {
    // Red is the low byte, then green, then blue; bits above the third byte are ignored.
    r = colour & 0xFF;
    g = (colour >> 8) & 0xFF;
    b = (colour >> 16) & 0xFF;
}

TColor LightenColor(TColor colour) {
    int r, g, b;
    SplitRGB(colour, r, g, b);
    // Each channel moves two thirds of the way to 255 with integer division: 0 gives 170, 90 gives
    // 200.
    auto lighten = [](int c) { return c + (255 - c) * 2 / 3; };
    return RGBColor(lighten(r), lighten(g), lighten(b));
}

// ---- Font styles ----

int ByteToFontStyles(uint8_t b) {
    int styles = 0;
    // Bits 0 to 3 map to bold, italic, underline and strike-out; FontStylesToByte is the exact
    // inverse, and other bits are dropped.
    if (b & 1) styles |= fsBold;
    if (b & 2) styles |= fsItalic;
    if (b & 4) styles |= fsUnderline;
    if (b & 8) styles |= fsStrikeOut;
    return styles;
}

uint8_t FontStylesToByte(int styles) {
    uint8_t b = 0;
    if (styles & fsBold) b |= 1;
    if (styles & fsItalic) b |= 2;
    if (styles & fsUnderline) b |= 4;
    if (styles & fsStrikeOut) b |= 8;
    return b;
}

int GetFontKind(const std::string& code) {
    // Matching is case-sensitive: "" gives 0, the three codes 1 to 3, and any other code 4.
    if (code.empty())
        return 0;
    if (code == "CN")
        return 1;
    if (code == "EN")
        return 2;
    if (code == "NT")
        return 3;
    return 4;
}

// ---- Text-file readers ----

// One byte of a text file, with CR LF read as LF; EOF at the end of the file.
static int GetTextByte(FILE* f) {
    const int c = std::fgetc(f);
    // A lone CR is returned as is, and the byte after it is pushed back so the next call reads it.
    if (c == '\r') {
        const int next = std::fgetc(f);
        if (next == '\n')
            return '\n';
        if (next != EOF)
            std::ungetc(next, f);
    }
    return c;
}

bool ReadTextLine(FILE* f, std::string* buffer, std::size_t maxLength) {
    if (buffer)
        buffer->clear();
    if (!f)
        return false;
    bool any = false;
    for (;;) {
        const int c = GetTextByte(f);
        // any tells whether a byte was read: a last line without a newline still returns true,
        // while a read at the very end returns false.
        if (c == EOF || c == 0xFF)
            return any;
        any = true;
        if (c == '\n')
            return true;
        // maxLength 0 means no limit; a longer line is still consumed to its end, but only its
        // first maxLength bytes are kept.
        if (buffer && (maxLength == 0 || buffer->size() < maxLength))
            buffer->push_back(static_cast<char>(c));
    }
}

static bool IsBlankByte(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Word rules: bytes are skipped up to the first in 33..124. A word starting with
// '"' is quoted: the quote is not stored and the word runs to the next '"'.
// Otherwise the word runs to the next blank or byte in 0x80..0xFE. A byte 0xFA is
// stored as '"'; 0xFF or the end of the file ends the word. At most maxLength
// bytes are stored; when that many are stored the word ends there, the rest stays
// in the stream, and the last stored byte is returned. The byte that ended the
// word is consumed, not stored, and returned as a signed char (0 at the end of
// the file).
int ReadWord(FILE* f, std::string& word, std::size_t maxLength) {
    word.clear();
    if (!f)
        return -1;
    int c;
    // Blanks, control bytes and bytes above 124 are skipped; reaching the end first gives -1.
    do {
        c = GetTextByte(f);
        if (c == EOF || c == 0xFF)
            return -1;
    } while (c < 33 || c > 124);

    const bool quoted = c == '"';
    if (!quoted) {
        // With maxLength 0 an unquoted word stores nothing and returns its first byte.
        if (maxLength == 0)
            return static_cast<signed char>(c);
        word.push_back(static_cast<char>(c));
    }
    for (;;) {
        // A full word returns its last stored byte: maxLength 3 on "abcdef" stores "abc", returns
        // 'c' and leaves "def" in the stream.
        if (word.size() >= maxLength)
            return word.empty() ? 0 : static_cast<signed char>(word.back());
        c = GetTextByte(f);
        if (c == EOF || c == 0xFF)
            return 0;
        // Inside quotes, blanks and high bytes are kept and only '"' ends the word. The ending
        // byte is returned as a signed char, so 0x80 gives -128.
        if (quoted ? c == '"' : (IsBlankByte(c) || (c >= 0x80 && c <= 0xFE && c != 0xFA)))
            return static_cast<signed char>(c);
        word.push_back(c == 0xFA ? '"' : static_cast<char>(c));
    }
}

int ReadInt(FILE* f, int* status) {
    std::string word;
    // status receives ReadWord's result, which is -1 when no word was left.
    const int result = ReadWord(f, word, 99);
    if (status)
        *status = result;
    // Leading sign and digits, as atol reads them; out-of-range values saturate.
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        negative = word[i++] == '-';
    long long value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        // Holding the value at INT_MAX + 1 lets "-2147483648" give INT_MIN, while "2147483648" is
        // cut to INT_MAX. A word without digits, such as "-", gives 0.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

double ReadFloat(FILE* f) {
    std::string word;
    ReadWord(f, word, 99);
    // The leading number of the word with '.' decimals, whatever the C locale says.
    const char* begin = word.c_str();
    const char* end = begin + word.size();
    if (begin != end && *begin == '+')
        ++begin;
    double value = 0.0;
    // from_chars ignores the locale but rejects a leading '+', hence the skip above. Text after
    // the number is ignored; a word with no number, or one out of range, gives 0.0.
    const auto [stop, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    (void)stop;
    if (ec != std::errc())
        return 0.0;
    return value;
}

// ---- Binary readers ----

int ReadByte(FILE* f) {
    if (!f)
        return -1;
    const int c = std::fgetc(f);
    return c == EOF ? -1 : c;
}

int32_t ReadInt32(FILE* f, bool* ok) {
    unsigned char b[4];
    if (!f || std::fread(b, 1, 4, f) != 4) {
        if (ok)
            *ok = false;
        return 0;
    }
    if (ok)
        *ok = true;
    // Byte 0 is the lowest, so the value is the same on any host byte order.
    const uint32_t v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return static_cast<int32_t>(v);
}

float ReadFloatChecked(FILE* f, float deflt, bool* ok) {
    bool read = false;
    const int32_t bits = ReadInt32(f, &read);
    if (ok)
        *ok = read;
    if (!read)
        return deflt;
    float value;
    // The four bytes are taken as a float's bit pattern; memcpy avoids breaking type-aliasing
    // rules.
    std::memcpy(&value, &bits, sizeof value);
    // NaN fails both comparisons, so it, the infinities and magnitudes over a million give deflt,
    // while ok still reports that four bytes were read.
    if (!(value >= -1000000.0f && value <= 1000000.0f))
        return deflt;
    return value;
}

// ---- Folders ----

std::string AddTrailingBackslash(const std::string& path) {
    // A path ending in either slash is returned unchanged; otherwise '/' is appended, so "" gives
    // "/".
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        return path;
    return path + "/";
}

void DeleteFolderFiles(const std::string& folder, const std::string& pattern) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir(folder);
    // These patterns match every entry without fnmatch, which would otherwise require a dot for
    // "*.*".
    const bool all = pattern.empty() || pattern == "*" || pattern == "*.*";
    // Iteration stops at the first error, so a missing folder deletes nothing.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "." || name == "..")
            continue;
        if (!all && fnmatch(pattern.c_str(), name.c_str(), 0) != 0)
            continue;
        std::error_code ignored;
        // Subfolders go with their contents, but a link to a folder is removed as a link and not
        // followed. Errors on single entries are ignored.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::remove_all(it->path(), ignored);
        else
            fs::remove(it->path(), ignored);
    }
}

void DeleteFolder(const std::string& folder, const std::string& pattern) {
    DeleteFolderFiles(folder, pattern);
    std::error_code ignored;
    // remove deletes only an empty folder, so when the pattern left files behind, the folder
    // stays.
    std::filesystem::remove(std::filesystem::path(folder), ignored);
}

// ---- Comma lists ----

// Splits at the separator (see the header); pieces are the raw bytes between.
static std::vector<std::string> SplitList(const std::string& text) {
    // A lead byte and the byte after it are stepped over as one pair, so the scan stays aligned on
    // pairs.
    const auto isLead = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
    bool fullWidth = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isLead(c) && i + 1 < text.size()) {
            // If the pair A3 AC occurs anywhere, it becomes the only separator and plain ',' stays
            // inside pieces; otherwise ',' separates.
            if (c == 0xA3 && static_cast<unsigned char>(text[i + 1]) == 0xAC) {
                fullWidth = true;
                break;
            }
            i += 2;
        } else {
            ++i;
        }
    }
    std::vector<std::string> pieces;
    std::string piece;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isLead(c) && i + 1 < text.size()) {
            if (fullWidth && c == 0xA3 && static_cast<unsigned char>(text[i + 1]) == 0xAC) {
                pieces.push_back(piece);
                piece.clear();
            } else {
                piece.append(text, i, 2);
            }
            i += 2;
        } else {
            if (!fullWidth && c == ',') {
                pieces.push_back(piece);
                piece.clear();
            } else {
                piece.push_back(static_cast<char>(c));
            }
            ++i;
        }
    }
    // The last piece is always added: "" gives one empty piece and "1,2," gives "1", "2", "".
    pieces.push_back(piece);
    return pieces;
}

// atoi: blanks, a sign, then digits; 0 for none.
static int LeadingInt(const std::string& s) {
    std::size_t i = 0;
    // Like atoi, reading stops at the first non-digit, so " 12ab" gives 12.
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        value = std::min<long long>(value * 10 + (s[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    if (negative)
        value = -value;
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

bool ParseIntList(const std::string& text, std::vector<int>& values) {
    // Values are appended, not replaced; empty text adds nothing and succeeds.
    if (text.empty())
        return true;
    const std::vector<std::string> pieces = SplitList(text);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // A separator at the very end leaves nothing to read: the list is complete.
        if (i + 1 == pieces.size() && i > 0 && pieces[i].empty())
            break;
        const int value = LeadingInt(pieces[i]);
        // An empty or non-numeric piece, or "0", gives 0 and fails the list; for example "3,,4"
        // fails after 3 was added.
        if (value == 0)
            return false;
        values.push_back(value);
    }
    return true;
}

static std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    // Every byte up to ' ', control bytes included, is trimmed; high bytes are kept.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

bool SplitToStrings(const std::string& text, std::vector<std::string>& pieces) {
    const std::vector<std::string> raw = SplitList(text);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::string piece = Trim(raw[i]);
        // Only a trailing empty piece is dropped: "a, ,b" gives "a", "", "b", and empty text gives
        // none.
        if (i + 1 == raw.size() && piece.empty())
            break;
        pieces.push_back(std::move(piece));
    }
    return true;
}

// ---- Tool windows and the keyboard ----

void KeepOnScreen(int& left, int& top, int width, int height, int screenWidth, int screenHeight) {
    // A 22-pixel margin is kept on every side, and the right and bottom test wins: screen 1000,
    // width 300, left 800 gives 678. A window wider than the screen minus 44 can end up left of
    // 22.
    if (left + width > screenWidth - 22)
        left = screenWidth - width - 22;
    else if (left < 22)
        left = 22;
    if (top + height > screenHeight - 22)
        top = screenHeight - height - 22;
    else if (top < 22)
        top = 22;
}

void ActivateUSKeyboard() {}

void LeaveUSKeyboard() {}
