/*
 * Builds test scores from short text pictures. Each row picture is split into tokens at blanks.
 * Each token becomes one cell chosen by its prefix: quoted text, W: western notes, & clefs, S:
 * symbols, T: time signatures, and anything else a Jianpu note. An optional trailing
 * {key=value,...} list then overwrites single fields of that cell. For its lifetime the fixture
 * points the globals frmMainTQ and CurLayer at its own score and restores them in the destructor,
 * so nested fixtures restore correctly only when destroyed in reverse order, as scoped objects
 * are. Row and Page return the fixture for chaining, and any malformed token throws
 * std::invalid_argument.
 */
#include "tests/support/TQScoreFixture.h"

#include <charconv>
#include <stdexcept>
#include <vector>

#include "model/modTQCellAccess.h"

namespace {

// Every parse error goes through here, so the message always carries the whole token rather than
// only the part that failed to parse.
[[noreturn]] void Fail(std::string_view token, const char* why) {
    throw std::invalid_argument("score picture: " + std::string(why) + " in token '" + std::string(token) + "'");
}

// std::from_chars accepts neither a '+' sign nor a "0x" prefix, so both are stripped here first:
// "-0x10" gives -16 and "+7" gives 7. The size > 2 test leaves a bare "0x" in base 10, where it
// fails at the 'x'.
long ParseLong(std::string_view text, std::string_view token) {
    int base = 10;
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be consumed, so "12a" and "" both throw instead of reading 12 or 0.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        Fail(token, "bad number");
    return negative ? -static_cast<long>(value) : static_cast<long>(value);
}

// Only a leading '+' is dropped, because from_chars accepts '-' itself but not '+'. The same rule
// as ParseLong applies: the whole text must be consumed.
float ParseFloat(std::string_view text, std::string_view token) {
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    float value = 0.0f;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        Fail(token, "bad number");
    return value;
}

// Splits a picture into tokens: blanks separate, "..." and {...} keep theirs.
std::vector<std::string_view> Tokens(std::string_view picture) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    // Quote marks inside braces do not toggle, and braces inside quotes do not count. Braces do
    // not nest, so the first '}' ends the braced part. Example: `"a b"{x=1} 5` gives the two
    // tokens `"a b"{x=1}` and `5`.
    while (i < picture.size()) {
        while (i < picture.size() && (picture[i] == ' ' || picture[i] == '\t'))
            ++i;
        if (i >= picture.size())
            break;
        const std::size_t start = i;
        bool quoted = false, braced = false;
        while (i < picture.size()) {
            const char c = picture[i];
            if (c == '"' && !braced)
                quoted = !quoted;
            else if (c == '{' && !quoted)
                braced = true;
            else if (c == '}' && !quoted)
                braced = false;
            else if ((c == ' ' || c == '\t') && !quoted && !braced)
                break;
            ++i;
        }
        // An unclosed quote or brace swallows the rest of the picture, so the error names the
        // whole picture rather than one token.
        if (quoted || braced)
            throw std::invalid_argument("score picture: unclosed quote or brace in '" + std::string(picture) + "'");
        out.push_back(picture.substr(start, i - start));
    }
    return out;
}

// Overrides are comma-separated key=value pairs applied left to right, so a repeated key ends with
// its last value, and an empty list does nothing. A trailing comma is harmless ("x=1," stops after
// x). An empty item between two commas has no '=' and throws.
void ApplyOverrides(TCell& cell, std::string_view list, std::string_view token) {
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos)
            Fail(token, "override without '='");
        const std::string_view key = item.substr(0, eq);
        const std::string_view value = item.substr(eq + 1);
        // opt and attr go through uint32_t and all other integer keys through int32_t. x, y and
        // size are parsed as floats.
        auto asInt = [&] { return static_cast<int32_t>(ParseLong(value, token)); };
        auto asWord = [&] { return static_cast<uint32_t>(ParseLong(value, token)); };
        if (key == "type") cell.cellType = asInt();
        else if (key == "note") cell.Note = asInt();
        else if (key == "mark") cell.markType = asInt();
        else if (key == "iEnd") cell.iEnd = asInt();
        else if (key == "jEnd") cell.jEnd = asInt();
        else if (key == "ul") cell.UL = asInt();
        else if (key == "dot") cell.dot = asInt();
        else if (key == "opt") cell.option = asWord();
        else if (key == "attr") cell.Attr = asWord();
        else if (key == "dur") cell.playDur = asInt();
        else if (key == "color") cell.color = asInt();
        else if (key == "shrink") cell.shrinkRate = asInt();
        else if (key == "fc") cell.FontColor = asInt();
        else if (key == "up") cell.upNote = asInt();
        else if (key == "hadj") cell.markHAdj = asInt();
        else if (key == "x") cell.xAdj = ParseFloat(value, token);
        else if (key == "y") cell.yAdj = ParseFloat(value, token);
        else if (key == "size") cell.fontSizeR = ParseFloat(value, token);
        else Fail(token, "unknown override key");
    }
}

// Dotted flags at the end of a body: "." 0x8, ".." 0x40.
void TakeDots(std::string_view& body, TCell& cell) {
    // ".." is tested before "." so "5.." sets only 0x40. Only one group is removed, so "5..."
    // leaves a '.' in the body for the caller to reject.
    if (body.size() >= 2 && body.substr(body.size() - 2) == "..") {
        cell.option |= 0x40u;
        body.remove_suffix(2);
    } else if (!body.empty() && body.back() == '.') {
        cell.option |= 0x8u;
        body.remove_suffix(1);
    }
}

void ParseWestern(std::string_view body, TCell& cell, std::string_view token) {
    cell.cellType = ctWestern;
    // chord items: +i+i...
    std::vector<int> intervals;
    std::size_t plus = body.find('+');
    std::string_view head = body.substr(0, plus);
    while (plus != std::string_view::npos) {
        const std::size_t next = body.find('+', plus + 1);
        // For the last interval next is npos, and the wrapped length makes substr take the rest of
        // the body. An empty interval ("3++4" or a trailing '+') throws as a bad number.
        intervals.push_back(static_cast<int>(ParseLong(body.substr(plus + 1, next - plus - 1), token)));
        plus = next;
    }
    // Dots are stripped before the '@' split, so they must come at the very end of the head. In
    // "3@1." the '.' is a dot flag and yAdj is 1.
    TakeDots(head, cell);
    const std::size_t at = head.find('@');
    cell.Note = static_cast<int32_t>(ParseLong(head.substr(0, at), token));
    if (at != std::string_view::npos)
        cell.yAdj = ParseFloat(head.substr(at + 1), token);
    for (int interval : intervals) {
        TWestChord item;
        item.interval = interval;
        cell.westChordArray().push_back(item);
    }
}

// After the '&', the text up to an optional '/' must match one of the listed kinds exactly, so
// "&GG" throws. A "/n" suffix sets Attr to n, so "&G/2" gives Note -1 and Attr 2.
void ParseClef(std::string_view body, TCell& cell, std::string_view token) {
    cell.cellType = ctWestern;
    const std::size_t slash = body.find('/');
    const std::string_view kind = body.substr(0, slash);
    if (kind == "G") cell.Note = -1;
    else if (kind == "F") cell.Note = -2;
    else if (kind == "C") cell.Note = -3;
    else if (kind == "D") cell.Note = -4;
    else if (kind == "T") cell.Note = -5;
    else if (kind == "X") cell.Note = -6;
    else if (kind == "7") cell.Note = -7;
    else if (kind == "N") cell.Note = -15;
    else Fail(token, "unknown clef");
    if (slash != std::string_view::npos)
        cell.Attr = static_cast<uint32_t>(ParseLong(body.substr(slash + 1), token));
}

// Fixed symbols are matched first, then "N:n" for a raw Note number. Anything else is an optional
// accidental (#, b or n gives Attr 1, 2 or 3), one note character, and suffixes.
void ParseJianpu(std::string_view body, TCell& cell, std::string_view token) {
    cell.cellType = ctJianpu;
    if (body == ".") { cell.Note = -73; return; }
    if (body == "-") { cell.Note = -106; return; }
    if (body == "|") { cell.Note = 63; return; }
    if (body == "||") { cell.Note = 62; return; }
    if (body == "|:") { cell.Note = 58; return; }
    if (body == ":|") { cell.Note = 59; return; }
    if (body == "|]") { cell.Note = 61; return; }
    if (body == "?") { cell.Note = 63; return; }
    if (body.substr(0, 2) == "N:") {
        cell.Note = static_cast<int32_t>(ParseLong(body.substr(2), token));
        return;
    }
    std::size_t i = 0;
    if (i < body.size() && (body[i] == '#' || body[i] == 'b' || body[i] == 'n')) {
        cell.Attr = body[i] == '#' ? 1u : body[i] == 'b' ? 2u : 3u;
        ++i;
    }
    if (i >= body.size())
        Fail(token, "missing note");
    const char note = body[i++];
    if (!((note >= '0' && note <= '7') || note == 'x' || note == 'X' || note == '*'))
        Fail(token, "not a Jianpu note");
    // Note keeps the character's code, not its digit value: "5" stores '5'.
    cell.Note = note;
    std::string_view rest = body.substr(i);
    // Dots come off the end before the suffix loop, so they must be written last. "5'." gives dot
    // 1 and option 0x8, while "5.'" throws on the '.'.
    TakeDots(rest, cell);
    // Each ' raises dot by one and each , lowers it, so "5'," nets zero. Each _ adds one to UL.
    for (char c : rest) {
        if (c == '\'') ++cell.dot;
        else if (c == ',') --cell.dot;
        else if (c == '_') ++cell.UL;
        else Fail(token, "unknown Jianpu suffix");
    }
}

} // namespace

// The previous global pointer and layer are saved before being replaced, so the destructor puts
// back whatever an outer fixture or the program had set. AllocatePage runs for a layer only when
// its page count is positive.
TScoreFixture::TScoreFixture(int cols, int rows, int pages, int layer1Pages)
    : previous_(frmMainTQ), previousLayer_(CurLayer) {
    score_.Cols = cols;
    score_.Rows = rows;
    score_.CurPage = 0;
    score_.PageCount = pages;
    // From here on, any code that reads frmMainTQ works on this fixture's score, on layer 0.
    frmMainTQ = &score_;
    CurLayer = 0;
    if (pages > 0)
        score_.AllocatePage(0, pages - 1, true, 0, 0);
    if (layer1Pages > 0)
        score_.AllocatePage(1, layer1Pages - 1, true, 0, 0);
}

TScoreFixture::~TScoreFixture() {
    frmMainTQ = previous_;
    CurLayer = previousLayer_;
}

// Tokens fill columns from 0 in order. A picture with fewer tokens than Cols leaves the remaining
// cells untouched. One with too many throws before any cell is written. A bad token throws after
// the cells before it have already been written.
TScoreFixture& TScoreFixture::Row(int row, std::string_view picture, int page, int layer) {
    const std::vector<std::string_view> tokens = Tokens(picture);
    if (static_cast<int>(tokens.size()) > score_.Cols)
        throw std::invalid_argument("score picture: more cells than columns in '" + std::string(picture) + "'");
    for (std::size_t c = 0; c < tokens.size(); ++c)
        At(static_cast<int>(c), row, page, layer) = Cell(tokens[c]);
    return *this;
}

// Pictures become rows 0, 1, 2 and so on in list order, so a list shorter than Rows leaves the
// later rows untouched.
TScoreFixture& TScoreFixture::Page(std::initializer_list<std::string_view> rows, int page, int layer) {
    int r = 0;
    for (std::string_view picture : rows)
        Row(r++, picture, page, layer);
    return *this;
}

// Negative values are rejected here because the size_t casts would turn them into huge indices.
// Upper bounds are checked by each .at, which also throws std::out_of_range.
TCell& TScoreFixture::At(int col, int row, int page, int layer) {
    if (layer < 0 || layer > 1 || page < 0 || row < 0 || col < 0)
        throw std::out_of_range("score fixture: negative address");
    return score_.PageSets.at(static_cast<std::size_t>(layer))
        .at(static_cast<std::size_t>(page))
        .at(static_cast<std::size_t>(row))
        .at(static_cast<std::size_t>(col));
}

TCell TScoreFixture::Cell(std::string_view token) {
    TCell cell;
    std::string_view body = token;
    std::string_view overrides;
    if (!body.empty() && body.back() == '}') {
        const std::size_t open = body.rfind('{');
        if (open == std::string_view::npos)
            Fail(token, "'}' without '{'");
        // The override text excludes both braces: "5{x=1}" gives the body "5" and the overrides
        // "x=1". A token that is only "{x=1}" has an empty body and throws below.
        overrides = body.substr(open + 1, body.size() - open - 2);
        body = body.substr(0, open);
    }
    if (body.empty())
        Fail(token, "empty token");
    // "~" keeps the default-constructed cell, but overrides still apply, so "~{color=2}" is an
    // empty cell with color set to 2.
    if (body == "~") {
        // the empty cell
    } else if (body.front() == '"') {
        if (body.size() < 2 || body.back() != '"')
            Fail(token, "unclosed text");
        cell.cellType = ctText;
        // Text between the quotes is kept as is, blanks included, because Tokens does not split
        // inside quotes.
        cell.Text() = std::string(body.substr(1, body.size() - 2));
    } else if (body.substr(0, 2) == "W:") {
        ParseWestern(body.substr(2), cell, token);
    } else if (body.front() == '&') {
        ParseClef(body.substr(1), cell, token);
    } else if (body.substr(0, 2) == "S:") {
        cell.cellType = ctSymbol;
        std::string_view slots = body.substr(2);
        // Up to three slash-separated numbers fill Note, FontColor and upNote in that order.
        // "S:4/2" sets Note 4 and FontColor 2 and leaves upNote alone, while a fourth slot throws.
        int32_t* targets[3] = {&cell.Note, &cell.FontColor, &cell.upNote};
        for (int i = 0; i < 3 && !slots.empty(); ++i) {
            const std::size_t slash = slots.find('/');
            *targets[i] = static_cast<int32_t>(ParseLong(slots.substr(0, slash), token));
            slots = slash == std::string_view::npos ? std::string_view() : slots.substr(slash + 1);
        }
        if (!slots.empty())
            Fail(token, "more than three symbol slots");
    } else if (body.substr(0, 2) == "T:") {
        const std::string_view sig = body.substr(2);
        const std::size_t slash = sig.find('/');
        if (slash == std::string_view::npos)
            Fail(token, "time signature without '/'");
        cell.cellType = ctTimeSig;
        // "T:3/4" gives upNote 3 and Note 4.
        cell.upNote = static_cast<int32_t>(ParseLong(sig.substr(0, slash), token));
        cell.Note = static_cast<int32_t>(ParseLong(sig.substr(slash + 1), token));
    } else {
        ParseJianpu(body, cell, token);
    }
    // Overrides run after the body is parsed, so they win: "5{note=7}" ends with Note 7.
    ApplyOverrides(cell, overrides, token);
    return cell;
}
