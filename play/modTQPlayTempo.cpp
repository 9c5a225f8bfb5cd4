// Tempo words and the tempo map of a staff group with its ramps and returns;
// fermatas, accents and the Advanced page's predicates.
//
// Score texts are compared as the score holds them: bytes in their code page,
// case folded for ASCII letters only, Chinese words in GBK.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "platform/core/TQCodec.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"

namespace {

// Turns the tempo marks in the band of rows around a staff group into a per-column tempo table
// (ColumnTempo, with ColumnMicros beside it), and answers the fermata, accent and ramp questions
// the player asks of single cells. TempoWordValueOf reads one cell (a metronome mark, a text word
// or a text symbol) as a positive tempo, a negative command code, or 0. BuildTempoMap walks every
// column from the top row down, starts ramps on codes -1 and -7, closes them at bar lines or
// returns, and fills the table forward through FillTempoFrom and RampTempo. Ramp state
// (RampStartCol, RampKind, RampRate, TempoBeforeRamp, LastTempoCol) lives in TPlayState between
// calls, so a ramp left open at a line's end (RampStartCol -2) goes on in the next group's call.
// Tempos from words are beats per minute scaled by kBpmFactor.
constexpr float kBpmFactor = 1.6666666f;
constexpr int kCharsetGbk = 134;
constexpr int kTempoMax = 32767;

// Truncates toward zero, then clamps to 1..kTempoMax so the value fits the int16_t table; for
// example 0.4 gives 1 and 40000 gives 32767.
int Tempo(double v) { return static_cast<int>(std::clamp(std::trunc(v), 1.0, double(kTempoMax))); }

// A word as score texts hold it: ASCII as it is, Chinese in GBK.
std::string Bytes(const char* utf8) {
    std::string out;
    // When conversion fails, the UTF-8 bytes are returned unchanged, so the word can still match a
    // text stored in UTF-8 or plain ASCII.
    if (!Utf8ToCharset(utf8, kCharsetGbk, out))
        return utf8;
    return out;
}

// The text with ASCII letters lowered and blanks trimmed; double-byte characters are kept whole.
std::string Fold(const std::string& text, bool doubleByte) {
    std::string s = text;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // In a double-byte text, a lead byte of 0x81 or above takes its trail byte with it, so a
        // trail byte that happens to lie in 'A'..'Z' is never lowered; a lead byte in the last
        // position is treated as a single byte.
        if (doubleByte && c >= 0x81 && i + 1 < s.size()) {
            ++i;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            s[i] = static_cast<char>(c - 'A' + 'a');
    }
    // Trimming comes after folding; an empty or all-blank text folds to an empty string, which no
    // word matches.
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// The text is the word, or begins with it: a tempo mark's text leads with its
// word ("Allegro moderato", "rit.", "快板"); a word inside a longer text (快 in
// a title 祝你生日快乐) is no mark.
bool StartsWith(const std::string& text, const std::string& word) {
    // An empty word matches nothing, and a word longer than the text compares unequal, so it fails
    // as well.
    return !word.empty() && text.compare(0, word.size(), word) == 0;
}

// word occurs in text starting at a character boundary.
bool Holds(const std::string& text, const std::string& word, bool doubleByte) {
    if (word.empty() || word.size() > text.size())
        return false;
    // Steps one whole character at a time so a match can never begin on a trail byte: in GBK text
    // the window moves two bytes past each lead byte of 0x81 or above.
    for (size_t i = 0; i + word.size() <= text.size();) {
        if (text.compare(i, word.size(), word) == 0)
            return true;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        i += (doubleByte && c >= 0x81) ? 2 : 1;
    }
    return false;
}

// Every spelling in words yields the same result: a positive tempo, or a negative code for a
// change of tempo.
struct TWordGroup {
    std::vector<std::string> words;
    int result;
};

// Groups are tried in order and the first spelling that begins the text wins. For that reason
// "poco messo" sits before the bare "poco", and the single character 快 comes after every compound
// word that begins with it. The table is built once, on the first call, as a function-local
// static.
const std::vector<TWordGroup>& TempoWords() {
    static const std::vector<TWordGroup> groups = [] {
        // For example, t(135) = trunc(135 × 1.6666666) = 224.
        auto t = [](int bpm) { return static_cast<int>(bpm * static_cast<double>(kBpmFactor)); };
        std::vector<TWordGroup> g = {
            {{"largo", Bytes("极 慢 板"), Bytes("极慢板"), Bytes("极 慢 速"), Bytes("极慢速")}, t(45)},
            {{"adagio", Bytes("慢 板"), Bytes("慢板"), Bytes("慢 速"), Bytes("慢速")}, t(58)},
            {{"larghetto"}, t(65)},
            {{"allegretto", Bytes("小 快 板"), Bytes("小快板"), Bytes("中 快 速"), Bytes("中快速")}, t(110)},
            {{"moderato", Bytes("中 板"), Bytes("中板"), Bytes("中 速"), Bytes("中速")}, t(85)},
            {{"allegro", Bytes("快 板"), Bytes("快板"), Bytes("快 速"), Bytes("快速")}, t(135)},
            {{"presto", Bytes("急板"), Bytes("急 板")}, t(140)},
            {{"prestissim", Bytes("特快"), Bytes("特 快")}, t(200)},
            {{Bytes("稍 快"), Bytes("稍快"), "poco messo"}, -5},
            {{"messo", "piu messo", "piu mosso"}, -4},
            {{"poco"}, -10},
            {{Bytes("加 快"), Bytes("加快")}, -6},
            {{"accel", "accelerando", Bytes("渐 快"), Bytes("渐快")}, -7},
            {{Bytes("快")}, t(160)},
            {{"rit", "rall", Bytes("渐 慢"), Bytes("渐慢")}, -1},
            {{"tempo", "a tempo", Bytes("原 速"), Bytes("原速")}, -2},
            {{Bytes("稍 慢"), Bytes("稍慢")}, -3},
        };
        return g;
    }();
    return groups;
}

// Maps a text symbol's code onto the same scale as the words. The factor is kBpmFactor × 4 /
// timeSigDen, so a denominator of 8 halves it, and t(88) then gives 73. With no denominator (0 or
// less), the factor stays kBpmFactor. Negative codes mirror the word groups' commands, and unknown
// codes give 0.
int TextSymbolTempo(int code, int timeSigDen) {
    double factor = kBpmFactor;
    if (timeSigDen > 0)
        factor *= 4.0 / timeSigDen;
    auto t = [factor](int bpm) { return static_cast<int>(bpm * factor); };
    switch (code) {
    case 19: return -10;
    case 30: case 90: return t(46);
    case 31: case 92: return t(60);
    case 32: case 91: return t(56);
    case 33: case 93: return t(66);
    case 34: case 52: return t(88);
    case 35: case 54: return t(115);
    case 36: case 98: return t(184);
    case 37: case 100: return t(208);
    case 40: case 53: return t(108);
    case 44: case 51: return t(52);
    case 45: case 99: return t(69);
    case 46: case 97: return t(160);
    case 50: case 80: return t(40);
    case 82: case 94: return t(76);
    case 83: case 95: return t(80);
    case 84: case 96: return t(152);
    case 38: case 42: case 57: return -1;
    case 39: case 58: return -2;
    case 48: return -4;
    case 55: case 72: return -7;
    case 56: return -6;
    case 74: return -5;
    case 76: case 101: return -8;
    case 77: case 102: return -9;
    default: return 0;
    }
}

// Whether the cell's text is double-byte depends only on its font's charset.
bool DoubleByte(const TCell& c) { return IsDoubleByteCharset(c.FontCharset); }

} // namespace

// Adds 0.5 and truncates, rounding a positive product half up, then clamps to 5..127: 100 × 1.5 =
// 150 gives 127, and 3 × 1.5 = 4.5 gives 5.
int ScaleVelocity(int volume, double factor) {
    return std::clamp(static_cast<int>(std::trunc(volume * factor + 0.5)), 5, 127);
}

int TPlayState::TempoWordValue(int column, int row, int& numeric, int& poco) const {
    return TempoWordValueOf(CellAtAddress(column, row), numeric, poco);
}

// The result is above 0 for a tempo, below 0 for a command code, and 0 for no mark. numeric is set
// to 0 only for a metronome mark, which lets BuildTempoMap ask for its exact micros; in every
// other case it is 1. poco is only ever raised to 1 here and never cleared, so the caller must
// reset it.
int TPlayState::TempoWordValueOf(const TCell* c, int& numeric, int& poco) const {
    numeric = 1;
    if (!c)
        return 0;
    switch (c->cellType) {
    case ctTempo: {
        numeric = 0;
        const int bpm = c->FontColor;
        // Any note value other than the three accepted kinds falls back to the quarter, and the
        // tempo is bpm × kBpmFactor × 2 / n.
        const int n = (c->Note == kTempoHalf || c->Note == kTempoQuarter || c->Note == kTempoEighth)
                          ? c->Note
                          : kTempoQuarter;
        // A bpm outside 10..500 counts as no mark; numeric has already been set to 0.
        if (bpm < 10 || bpm > 500)
            return 0;
        return static_cast<int>(bpm * static_cast<double>(kBpmFactor) * 2.0 / n);
    }
    case ctText: {
        const bool db = DoubleByte(*c);
        const std::string text = Fold(c->Text(), db);
        // poco is flagged wherever it occurs at a character boundary, even when some other word
        // leads the text and decides the result.
        if (Holds(text, "poco", db))
            poco = 1;
        for (const TWordGroup& g : TempoWords())
            for (const std::string& w : g.words)
                if (StartsWith(text, w))
                    return g.result;
        return 0;
    }
    case ctTextSymbol:
        // The time signature's denominator comes from the play state.
        return TextSymbolTempo(c->Note, TimeSigDen);
    default:
        return 0;
    }
}

// Overwrites every column from column (a negative column counts as 0) to the table's end, so a
// later call for a later column replaces only the tail. ColumnMicros is first resized to
// ColumnTempo's length so the two tables stay in step.
void TPlayState::FillTempoFrom(int column, int value, uint32_t micros) {
    const int16_t v = static_cast<int16_t>(std::clamp(value, 1, kTempoMax));
    ColumnMicros.resize(ColumnTempo.size(), 0);
    for (size_t i = static_cast<size_t>(std::max(column, 0)); i < ColumnTempo.size(); ++i) {
        ColumnTempo[i] = v;
        ColumnMicros[i] = micros;
    }
}

// Spreads a change from the column before s to column e over the note columns in that range. Note
// column k of N gets (1 − k/N)(start − target) + target, so the last note reaches the target: with
// start 200, target 120 and four note columns, the values are 180, 160, 140 and 120.
void TPlayState::RampTempo(int s, int e, int target, bool barLine) {
    if (!frmMainTQ || ColumnTempo.empty())
        return;
    const int last = static_cast<int>(ColumnTempo.size()) - 1;
    e = std::min(e, last);
    // A ramp carried over from the previous line (-2) restarts at column 1; otherwise the ramp
    // begins one column before the mark, so its start tempo is the one in force before it.
    const int s1 = RampStartCol == -2 ? 1 : (s > 0 ? s - 1 : 0);
    if (e - s1 < 1)
        return;
    const int start = ColumnTempo[static_cast<size_t>(std::min(s1, last))];
    const bool carried = RampStartCol == -2;
    // k is 0.7 for a carried ramp, or for a ramp that runs to the last column without a bar line
    // and spans fewer than half the score's columns; otherwise it is 0.6. k is used only when no
    // target is given.
    const double k = (carried || (e == last && !barLine && (e - s1) < frmMainTQ->Cols / 2)) ? 0.7 : 0.6;
    const int rate = std::min(RampRate, 500);
    if (target == 0) {
        // With no target, the rate lowers it further: a rate of 0 or more scales by rate/600, a
        // negative rate by rate × 0.004. With rate 0, start 200 and k 0.6, the target is 120. The
        // rate is capped at 500 first.
        const double rm = rate >= 0 ? rate / 600.0 : rate * 0.004;
        target = static_cast<int>(std::trunc((1 - rm) * start * k));
    }
    target = std::max(target, 1);
    // For kind -7, the target is inverted to start² × 1.2 / target, so the end tempo rises above
    // the start; start 200 and target 120 give 400.
    if (RampKind == -7)
        target = Tempo(static_cast<double>(start) * start * 1.2 / target);
    // note columns of the range
    std::vector<int> noteCols;
    // A column counts as a note column when any staff of the group has a note or rest there.
    for (int c = s1; c <= e; ++c) {
        bool note = false;
        for (const TGroupData& g : GroupRows)
            note = note || IsNoteOrRestAt(c, g.row);
        if (note)
            noteCols.push_back(c);
    }
    if (!noteCols.empty()) {
        const double count = static_cast<double>(noteCols.size());
        for (size_t k1 = 0; k1 < noteCols.size(); ++k1) {
            const double kk = static_cast<double>(k1 + 1);
            FillTempoFrom(noteCols[k1], Tempo((1 - kk / count) * (start - target) + target));
        }
    } else {
        // With no note column in the range nothing is filled, and the ramp state is left as it
        // was, so the ramp stays open.
        return;
    }
    // A ramp that reaches the last column with no bar line is carried: RampStartCol -2 tells the
    // next group's BuildTempoMap to continue it from column 1.
    if (e == last && !barLine) {
        RampStartCol = -2;
        LastTempoCol = last - 1;
    } else {
        // Otherwise the ramp is closed. The tempo recorded before it (when it is 1 or more) is
        // written from e onward, and then cleared.
        RampStartCol = -1;
        LastTempoCol = -1;
        RampRate = 0;
        if (TempoBeforeRamp >= 1) {
            FillTempoFrom(e, TempoBeforeRamp, MicrosBeforeRamp);
            TempoBeforeRamp = 0;
            MicrosBeforeRamp = 0;
        }
    }
}

// Each group's call starts from scratch, but the tempo, micros and ramp state carry over from the
// call for the group above.
void TPlayState::BuildTempoMap() {
    if (IgnoreSpeed || !frmMainTQ || GroupRows.empty())
        return;
    TMainScore& s = *frmMainTQ;
    const int cols = s.Cols;
    if (cols <= 0)
        return;
    // The table starts filled with the previous group's last tempo (or PlayTempo on the first
    // call), so a group without marks keeps playing at the carried tempo.
    const int16_t carry = ColumnTempo.empty() ? static_cast<int16_t>(std::clamp(PlayTempo, 1, kTempoMax))
                                              : ColumnTempo.back();
    const uint32_t carryMicros = ColumnTempo.empty()    ? PlayMicros
                                 : ColumnMicros.empty() ? 0
                                                        : ColumnMicros.back();
    ColumnTempo.assign(static_cast<size_t>(cols), carry);
    ColumnMicros.assign(static_cast<size_t>(cols), carryMicros);
    bool pocoPending = false;
    // A column remembered from a group above is a column of another line: only
    // a ramp carried over from the end of that line keeps its end column.
    if (RampStartCol != -2)
        LastTempoCol = -1;
    const int firstRow = GroupRows.front().row, lastRow = GroupRows.back().row;
    // When the score has a jianpu page, both layers are read in every column and the quick skip
    // below is disabled.
    const bool twin = s.HasJianpuPage();
    const int savedLayer = CurLayer;
    // The rows of the band in both layers, looked up once for every column.
    const int top = std::max(firstRow - HighlightAbove, 0);
    const int bottom = std::min(lastRow + HighlightBelow, s.Rows - 1);
    for (int layer = 0; layer < 2; ++layer) {
        bandRows_[layer].clear();
        for (int r = top; r <= bottom; ++r)
            bandRows_[layer].push_back(RowAtAddress(r, -1, layer));
    }
    const uint32_t tempoKinds = BandKind(ctTempo) | BandKind(ctText) | BandKind(ctTextSymbol);
    // A row of lyrics (two or more texts in a row under the group's first
    // staff) holds no tempo marks: a syllable is no word of tempo.
    std::vector<bool> lyricRow(static_cast<size_t>(bottom - top + 1), false);
    // Rows are checked from one below the first staff, in layer 0 only, and counting stops at two
    // texts.
    for (int r = firstRow + 1; r <= bottom; ++r) {
        const TCellRow* cells = bandRows_[0][static_cast<size_t>(r - top)];
        int texts = 0;
        for (int c = 0; cells && c < cols && c < static_cast<int>(cells->size()) && texts < 2; ++c)
            texts += (*cells)[static_cast<size_t>(c)].cellType == ctText ? 1 : 0;
        lyricRow[static_cast<size_t>(r - top)] = texts >= 2;
    }
    for (int c = 0; c < cols; ++c) {
        // Bar lines are read from the first staff's row only.
        const TCell* head = CellAtAddress(c, firstRow);
        // Every bar line ends a ramp, the typed one (63) too.
        const bool bar = head && IsBarLineCell(*head);
        // Nothing to do in a column without a tempo word or sign, a bar line or a
        // running ramp (the band summary is of layer 0).
        if (!twin && !bar && RampStartCol != -2 && RampStartCol < 0 && bandLayer_ == 0 && !BandMayHold(c, tempoKinds)) {
            CurLayer = 0;
            continue;
        }
        // A metronome mark in this column wins over a word above it.
        for (int r = top; r <= bottom && !MetronomeInForce; ++r)
            for (int layer = 0; layer <= (twin ? 1 : 0); ++layer) {
                int numeric = 1, poco = 0;
                const TCell* cell = CellOfRow(bandRows_[layer][static_cast<size_t>(r - top)], c);
                // Once set, MetronomeInForce stops this search and stays set across columns and
                // groups until a tempo text symbol clears it.
                if (cell && cell->cellType == ctTempo && TempoWordValueOf(cell, numeric, poco) > 0)
                    MetronomeInForce = true;
            }
        // Rows are read from the top down; the first row that yields a positive value ends the
        // column's scan, so the highest mark wins.
        for (int r = top; r <= bottom; ++r) {
            int v = 0;
            for (int layer = 0; layer <= (twin ? 1 : 0); ++layer) {
                CurLayer = layer;
                int numeric = 1, poco = 0;
                const TCell* cell = CellOfRow(bandRows_[layer][static_cast<size_t>(r - top)], c);
                const bool lyric = lyricRow[static_cast<size_t>(r - top)] && cell && cell->cellType == ctText;
                // A text in a lyric row yields 0.
                v = lyric ? 0 : TempoWordValueOf(cell, numeric, poco);
                if (v > 0 && cell && cell->cellType == ctText && MetronomeInForce)
                    v = 0; // an expression under the user's metronome mark
                else if (v > 0 && cell && cell->cellType == ctTextSymbol)
                    MetronomeInForce = false;
                else if (v > 0 && cell && cell->cellType == ctTempo)
                    MetronomeInForce = true;
                if (cell && cell->cellType == ctTextSymbol && cell->Note == kTextSymSimilar)
                    TitleSymbol43 = 1;
                // Positive tempos from 10 to 500 are pushed to TempoHistory, which codes -8 and -9
                // read back later.
                if (v >= 10 && v <= 500)
                    TempoHistory.push_back(static_cast<int16_t>(v));
                // A pending poco (-10) makes the next -4 step 1.3 instead of 1.6 and is cleared by
                // it; -5 always steps 1.3 and -6 always 1.6. For example, PlayTempo 150 with poco
                // pending and then -4 gives 195.
                if (v == -10)
                    pocoPending = true;
                else if (v == -4 || v == -5 || v == -6) {
                    const double f = v == -4 ? (pocoPending ? 1.3 : 1.6) : v == -5 ? 1.3 : 1.6;
                    if (v == -4)
                        pocoPending = false;
                    PlayTempo = Tempo(PlayTempo * f);
                    PlayMicros = 0;
                    FillTempoFrom(c, PlayTempo);
                    TempoHistory.push_back(static_cast<int16_t>(PlayTempo));
                } else if ((v == -8 || v == -9) && !TempoHistory.empty()) {
                    // -8 restores the first remembered tempo; -9 restores the second when there
                    // are two, otherwise the first.
                    PlayTempo = std::max<int>(TempoHistory[v == -9 && TempoHistory.size() >= 2 ? 1 : 0], 1);
                    PlayMicros = 0;
                    FillTempoFrom(c, PlayTempo);
                }
                // A bar line with no word acts as a return (-2), and it marks this column as
                // LastTempoCol.
                if (v == 0 && bar)
                    v = -2;
                if (v == -2)
                    LastTempoCol = c;
                const bool ramp = RampStartCol >= 0 || RampStartCol == -2;
                // A ramp starts on -1 or -7 only when none is open; its rate comes from the cell,
                // or is 100 when there is no cell.
                if ((v == -1 || v == -7) && RampStartCol == -1) {
                    RampRate = cell ? GetRitArpRate(*cell) : 100;
                    RampStartCol = c;
                    RampKind = v;
                } else if (v <= 0 && ramp) {
                    // Inside an open ramp, a non-positive value closes it at a bar line, at
                    // LastTempoCol, or at the last column.
                    if (bar || c == LastTempoCol || c == cols - 1)
                        v = -2;
                    if (v == -2 && RampStartCol != -2) {
                        // The tempo and micros at the ramp's start are saved only once, so closing
                        // the ramp can restore them.
                        if (TempoBeforeRamp == 0) {
                            TempoBeforeRamp = ColumnTempo[static_cast<size_t>(RampStartCol)];
                            MicrosBeforeRamp = ColumnMicros[static_cast<size_t>(RampStartCol)];
                        }
                        RampTempo(RampStartCol, c, 0, bar);
                        // The break leaves only the layer loop; v is -2 here, so the scan goes on
                        // with the next row.
                        break;
                    }
                    // Reaching LastTempoCol during a carried ramp restores the tempo from before
                    // the ramp, unless that column is cols − 2.
                    if (c == LastTempoCol && LastTempoCol != cols - 2) {
                        FillTempoFrom(c, TempoBeforeRamp, MicrosBeforeRamp);
                        LastTempoCol = -1;
                    }
                } else if (v > 0 && !ramp) {
                    // An imported mark plays at the file's exact tempo.
                    const uint32_t micros = numeric == 0 && cell ? TempoMarkMicros(*cell) : 0;
                    FillTempoFrom(c, v, micros);
                    LastTempoCol = c;
                    // This mark becomes the tempo to return to after any later ramp.
                    TempoBeforeRamp = v;
                    MicrosBeforeRamp = micros;
                } else if (v > 0 && ramp) {
                    // A positive mark inside a ramp closes the ramp at this column, with the mark
                    // as its target.
                    RampTempo(RampStartCol, c, v, bar);
                }
            }
            if (v > 0)
                break;
        }
        CurLayer = 0;
    }
    // CurLayer was switched while reading the layers, so the caller's layer is restored here.
    CurLayer = savedLayer;
}

// Returns 2 when a symbol with code 1 or 109 lies at the column in the rows of staff g, and 1
// otherwise. Above the staff, the search reaches halfway to the previous staff (HighlightAbove for
// the first); below it, only when PlayWest, halfway to the next staff (HighlightBelow for the
// last). For staves at rows 10 and 20 with g = 1, above is (20 − 10 + 1)/2 = 5, so rows 15..20 are
// searched.
float TPlayState::FermataFactor(int column, int g) const {
    if (!frmMainTQ || g < 0 || static_cast<size_t>(g) >= GroupRows.size() || !BandMayHold(column, BandKind(ctSymbol)))
        return 1.0f;
    const size_t i = static_cast<size_t>(g);
    const int row = GroupRows[i].row;
    const int above = i == 0 ? HighlightAbove : (row - GroupRows[i - 1].row + 1) / 2;
    int below = 0;
    if (PlayWest)
        below = i + 1 == GroupRows.size() ? HighlightBelow : (GroupRows[i + 1].row - row) / 2;
    for (int r = row - above; r <= row + below; ++r) {
        if (r < 0 || r >= frmMainTQ->Rows)
            continue;
        const TCell* c = CellAtAddress(column, r);
        if (c && c->cellType == ctSymbol && (HasSymbolCode(*c, 1) || HasSymbolCode(*c, 109)))
            return 2.0f;
    }
    return 1.0f;
}

// Row 0 has no row above it, so only its own cell is checked.
bool TPlayState::IsAccentedNote(int column, int row, int layer) const {
    return IsAccentedCell(CellAtAddress(column, row, -1, layer),
                          row >= 1 ? CellAtAddress(column, row - 1, -1, layer) : nullptr);
}

bool TPlayState::IsAccentedCell(const TCell* c, const TCell* up) {
    if (c && c->cellType == ctWestern && (c->option & kOptAccent))
        return true;
    // A note is accented by its western cell's accent option bit, or by an accent symbol in the
    // row directly above, held in either Note or upNote.
    return up && up->cellType == ctSymbol && (up->Note == kSymAccent || up->upNote == kSymAccent);
}

// Raises the last play item's volume by half, within ScaleVelocity's limit of 127: 80 becomes 120
// and 90 becomes 127.
void TPlayState::AccentLastItem(const TCell& cell) {
    if (!PlayList.empty() && HasSymbolCode(cell, kSymAccent))
        PlayList.back().Volume = static_cast<uint8_t>(ScaleVelocity(PlayList.back().Volume, 1.5));
}

// Checks the cell, the one to its left, the one above and the one above-left for an arpeggio mark
// in either direction; positions off the grid are skipped.
bool TPlayState::IsArpRateMarkNear(int column, int row) const {
    for (int c : {column, column - 1})
        for (int r : {row, row - 1}) {
            const TCell* cell = (c >= 0 && r >= 0) ? CellAtAddress(c, r) : nullptr;
            if (cell && (cell->markType == mkArpeggio || cell->markType == mkArpeggioDown))
                return true;
        }
    return false;
}

bool TPlayState::IsTempoRampCell(int column, int row) const {
    const TCell* c = CellAtAddress(column, row);
    if (!c)
        return false;
    // Ramp text symbols are the six listed codes.
    if (c->cellType == ctTextSymbol)
        return c->Note == kTextSymBlankRamp || c->Note == kTextSymRit || c->Note == kTextSymRallent ||
               c->Note == kTextSymAccel || c->Note == kTextSymFaster || c->Note == kTextSymSlower;
    if (c->cellType != ctText)
        return false;
    const bool db = DoubleByte(*c);
    const std::string t = Fold(c->Text(), db);
    // Unlike TempoWordValueOf, these words match anywhere in the text at a character boundary, not
    // only at its start.
    for (const std::string& w : {std::string("rit"), std::string("rall"), Bytes("渐快"), Bytes("渐 快"), Bytes("渐慢"),
                                 Bytes("渐 慢")})
        if (Holds(t, w, db))
            return true;
    return false;
}

bool TPlayState::IsDynamicRampCell(int column, int row) const {
    const TCell* c = CellAtAddress(column, row);
    if (!c)
        return false;
    // The hairpin mark types are taken as the range mkCrescendo..mkOpenDecrescendo, so this test
    // depends on the order of that enum.
    if (c->markType >= mkCrescendo && c->markType <= mkOpenDecrescendo)
        return true;
    if (c->cellType == ctTextSymbol)
        return c->Note == kTextSymDim || c->Note == kTextSymCresc || c->Note == kTextSymDecresc ||
               c->Note == kTextSymSofter || c->Note == kTextSymLouder;
    if (c->cellType != ctText)
        return false;
    const bool db = DoubleByte(*c);
    const std::string t = Fold(c->Text(), db);
    // rfind(word, 0) == 0 is a prefix test, while the Chinese word may stand anywhere in the text.
    return t.rfind("dim", 0) == 0 || t.rfind("cresc", 0) == 0 || t.rfind("decresc", 0) == 0 ||
           Holds(t, Bytes("渐 弱"), db) || Holds(t, Bytes("渐弱"), db);
}
