// Dynamics to staff velocity: dynamic marks, words and hairpins set or ramp the
// velocity of each staff from their column on; accents and per-note volume
// adjustments change single columns.
#include <algorithm>
#include <cmath>
#include <string>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQMarkTypes.h"
#include "model/modTQPredicates.h"
#include "model/modTQScan.h"
#include "model/modTQUtil.h"
#include "platform/core/TQCodec.h"
#include "play/modTQPlayGrid.h"
#include "play/modTQPlayState.h"

namespace {

// Converts the UTF-8 literal with Utf8ToCharset and code 134. If the conversion fails, the UTF-8
// text is returned unchanged, so the word lists are always filled.
std::string Gbk(const char* utf8) {
    std::string out;
    return Utf8ToCharset(utf8, 134, out) ? out : std::string(utf8);
}

// Strips spaces only, not tabs, from both ends, so "  mf " becomes "mf". Empty or all-space text
// gives an empty string, which no exact word equals.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// True when t starts with w. If t is shorter than w, the compared part differs, so the result is
// false.
bool Begins(const std::string& t, const std::string& w) { return t.compare(0, w.size(), w) == 0; }

// Words of dynamics, in the order they are tried: exact words, beginnings, result.
struct TDynWord {
    std::vector<std::string> exact;
    std::vector<std::string> begins;
    // A positive result is a velocity. Negatives are kinds handled elsewhere: -1 and -2 start
    // ramps (-2 counts as crescendo), and -3 and -4 change single columns in ApplyDynamicRamp.
    int result;
};

// Built once on first use. Entries are tried in order and the first exact or beginning match wins,
// so the bare one-word beginnings listed after longer phrases only catch texts no earlier entry
// claimed.
const std::vector<TDynWord>& DynamicWords() {
    static const std::vector<TDynWord> words = {
        {{"ppp"}, {Gbk("最弱"), Gbk("最 弱")}, 40},
        {{"pp"}, {}, 50},
        {{"p"}, {Gbk("中弱"), Gbk("中 弱")}, 60},
        {{"mp"}, {Gbk("稍弱"), Gbk("稍 弱")}, 75},
        {{"mf"}, {Gbk("稍强"), Gbk("稍 强")}, 90},
        {{}, {"dim", Gbk("渐 弱"), Gbk("渐弱")}, -1},
        {{}, {Gbk("弱")}, 50},
        {{"f"}, {Gbk("中强"), Gbk("中 强")}, 100},
        {{"ff"}, {}, 110},
        {{"fff"}, {Gbk("最强"), Gbk("最 强")}, 124},
        {{}, {"cresc", Gbk("渐 强"), Gbk("渐强")}, -2},
        {{"sf", "fz"}, {Gbk("突强"), Gbk("突 强")}, -3},
        {{"fp", "sfp"}, {Gbk("强弱"), Gbk("强 弱")}, -4},
        {{}, {Gbk("强")}, 100},
    };
    return words;
}

// -2 comes from the word or the code; -5 comes from a crescendo hairpin (see CellDynamicOf).
bool IsCrescendoKind(int kind) { return kind == -2 || kind == -5; }

} // namespace

// Two code sets map to each level, giving the same values as the word table, with the same
// negative kinds. Any other code gives 0, meaning no dynamic.
int DynamicVelocity(int code) {
    switch (code) {
    case 1: case 60: return 40;
    case 2: case 61: return 50;
    case 3: case 63: return 60;
    case 4: case 62: return 75;
    case 8: case 64: return 90;
    case 7: case 65: return 100;
    case 6: case 66: return 110;
    case 5: case 67: return 124;
    case 21: case 25: case 68: return -1;
    case 22: case 69: return -2;
    case 9: case 10: case 70: case 78: return -3;
    case 11: case 12: case 71: return -4;
    default: return 0;
    }
}

namespace {

// Only text symbols, texts and the hairpin marks 7 to 10 carry a dynamic.
bool MayBeDynamic(const TCell* c) {
    return c && (c->cellType == ctTextSymbol || c->cellType == ctText || (c->markType >= mkCrescendo && c->markType <= mkOpenDecrescendo));
}

// Whether no cell among the first `cols` of the row (none: no row) touches
// the volume of its column in BuildStaffVolumes: every one a Jianpu cell
// without a mark (no dynamic, no hairpin, no accent, under a cell or over
// one) at the plain note volume. Most rows of a band are such rows, blank.
bool RowLeavesVolumeAlone(const TCellRow* row, size_t cols) {
    if (!row)
        return true;
    for (size_t c = 0; c < cols && c < row->size(); ++c) {
        const TCell& cell = (*row)[c];
        // (the plain volume, 100, is no adjustment: asked first, it spares the call)
        if (cell.cellType != ctJianpu || cell.markType != kNoMarkType || (cell.AdvPlay[1] != 100 && HasNotesVolAdj(cell)))
            return false;
    }
    return true;
}

} // namespace

// Overwrites from first to the end of the table, so a later call from a later column wins there. A
// negative first starts at 0, and a velocity of 150 is stored as 127.
void TPlayState::FillStaffVolume(int first, int velocity, std::vector<int8_t>& table) const {
    const int8_t v = static_cast<int8_t>(std::clamp(velocity, 0, 127));
    for (size_t i = static_cast<size_t>(std::max(first, 0)); i < table.size(); ++i)
        table[i] = v;
}

// Returns 0 without a score or for a row past the last one; page and layer go straight to
// CellAtAddress.
int TPlayState::CellDynamic(int column, int row, int layer, int page) const {
    if (!frmMainTQ || row >= frmMainTQ->Rows)
        return 0;
    return CellDynamicOf(CellAtAddress(column, row, page, layer));
}

// Returns a velocity (> 0), a kind (< 0) or 0. Text is trimmed and then matched against
// DynamicWords. Hairpins give -5 for crescendo and -6 for decrescendo, which makes the ramp's
// window start at the mark's end.
int TPlayState::CellDynamicOf(const TCell* c) {
    if (!c)
        return 0;
    if (c->cellType == ctTextSymbol)
        return DynamicVelocity(c->Note);
    if (c->cellType == ctText) {
        const std::string t = Trim(c->Text());
        for (const TDynWord& w : DynamicWords()) {
            if (std::find(w.exact.begin(), w.exact.end(), t) != w.exact.end())
                return w.result;
            for (const std::string& b : w.begins)
                if (Begins(t, b))
                    return w.result;
        }
        return 0;
    }
    if (c->markType == mkCrescendo || c->markType == mkOpenCrescendo)
        return -5;
    if (c->markType == mkDecrescendo || c->markType == mkOpenDecrescendo)
        return -6;
    return 0;
}

// Looks in the staff's rows for the next dynamic after column, within winStart + length. For a
// hairpin at column 10 with iEnd 14 that is columns 11 to 18. The ramp ends one column before the
// dynamic found, and target becomes that dynamic if it is positive, otherwise 0.
int TPlayState::FindDynamicRampEnd(int column, int row, int staffRow, int above, int below, int kind, int start,
                                   int& target) const {
    (void)row;
    target = 0;
    const TMainScore& s = *frmMainTQ;
    const int last = s.Cols - 1;
    int winStart = column, length = 20;
    if (kind == -5 || kind == -6) {
        const TCell* mark = CellAtAddress(column, row);
        winStart = mark ? mark->iEnd : column;
        length = 4;
    }
    const bool twin = s.HasJianpuPage();
    int end = -1;
    // c < last keeps the last column out of the search. A dotted line moves the window to 4
    // columns past its end, so a dotted-line continuation can stretch the ramp.
    for (int c = column + 1; c <= winStart + length && c < last && end < 0; ++c) {
        for (int r = std::max(staffRow - above, 0); r <= std::min(staffRow + below, s.Rows - 1) && end < 0; ++r) {
            const TCell* cell = CellAtAddress(c, r, -1, 0);
            if (cell && cell->markType == mkDottedLine) {
                winStart = cell->iEnd;
                length = 4;
                continue;
            }
            int d = CellDynamic(c, r, 0, -1);
            if (d == 0 && twin)
                d = CellDynamic(c, r, 1, -1);
            if (d != 0) {
                end = c - 1;
                target = d > 0 ? d : 0;
            }
        }
    }
    // If nothing is found, the ramp runs 15 columns, but never past last - 1.
    if (end < 0)
        end = std::min(column + 15, last - 1);
    // A level that would reverse the ramp's direction is dropped, and the target is then computed
    // from the rate below.
    if ((kind == -6 && target >= start) || (kind == -5 && target <= start))
        target = 0;
    if (target == 0 && end >= last - 5 && !GroupRows.empty()) {
        // The ramp runs to the end of the row: the next music row may close it.
        TMainScore& sc = *frmMainTQ;
        // CurPage is moved so FindMusicRowForward and CellDynamic read the next page. It must be
        // restored at the end, or later reads would use the wrong page.
        const int savedPage = sc.CurPage;
        int next = FindMusicRowForward(GroupRows.back().row + 1);
        if (next < 0 && sc.CurPage + 1 < static_cast<int>(sc.PageSets[0].size())) {
            ++sc.CurPage;
            next = FindMusicRowForward(HighlightBelow + 1);
        }
        int found = 0;
        // Takes the first positive dynamic of the next music row's band, scanning columns from 0.
        for (int c = 0; next >= 0 && c < last - 5 && found == 0; ++c) {
            for (int r = std::max(next - HighlightAbove, 0); r <= next && found == 0; ++r) {
                int d = CellDynamic(c, r, 0, -1);
                if (d == 0 && sc.HasJianpuPage())
                    d = CellDynamic(c, r, 1, -1);
                if (d > 0)
                    found = d;
            }
        }
        sc.CurPage = savedPage;
        // A level on the wrong side of the ramp closes nothing.
        if (found > 0 && !((kind == -6 && found >= start) || (kind == -5 && found <= start))) {
            target = found;
            // The ramp then runs to the last column of this row.
            end = last;
        }
    }
    return end;
}

void TPlayState::ApplyDynamicRamp(int column, int row, int staffRow, int above, int below, int kind,
                                  std::vector<int8_t>& table) {
    // Kind -7 and marks on the last row are ignored; an out-of-range column leaves the table
    // untouched.
    if (!frmMainTQ || kind == -7 || row >= frmMainTQ->Rows - 1 || column < 0 ||
        static_cast<size_t>(column) >= table.size())
        return;
    const int start = table[static_cast<size_t>(column)];
    const TCell* mark = CellAtAddress(column, row);
    // f = rate/100 + 0.5, at least 1. A rate of 100, or a missing mark, gives 1.5.
    double f = std::max((mark ? GetCrescRate(*mark) : 100) / 100.0 + 0.5, 1.0);
    // Accent kinds touch only this column: start 80 with f 1.5 gives 120. Kind -4 then drops the
    // following columns to half of that, at least 20, so 60.
    if (kind == -3 || kind == -4) {
        const int v = std::min(RoundToInt(start * f), 127);
        table[static_cast<size_t>(column)] = static_cast<int8_t>(v);
        if (kind == -4)
            FillStaffVolume(column + 1, std::max(RoundToInt(v * 0.5), 20), table);
        return;
    }
    int target = 0;
    const int end = std::min(FindDynamicRampEnd(column, row, staffRow, above, below, kind, start, target),
                             static_cast<int>(table.size()) - 1);
    // A ramp ending at or before its own column does nothing.
    const int span = end - column;
    if (span < 1)
        return;
    // With no closing level, a crescendo aims at start*f, capped at 127, and a decrescendo at (1 -
    // (f - 0.5) * 0.25) * start, at least 25. For start 80 and f 1.5 that gives 120 or 60. A ramp
    // shorter than 4 columns first scales f to 1.35, giving 108 or 63.
    if (target == 0) {
        if (span < 4)
            f *= 0.9;
        target = static_cast<int>(IsCrescendoKind(kind) ? std::min(start * f, 127.0)
                                                        : std::max((1 - (f - 0.5) * 0.25) * start, 25.0));
    }
    target = std::max(target, 15);
    const double step = static_cast<double>(target - start) / span;
    // v moves only at columns where some staff of the group has a note; other columns repeat the
    // last value, which is 80 before the first note. For start 80, target 120 over 8 columns, a
    // note 4 columns in gets 100.
    int v = 80;
    for (int c = column; c <= end; ++c) {
        bool note = false;
        for (const TGroupData& g : GroupRows)
            if (const TCell* cell = CellAtAddress(c, g.row))
                note = note || IsNoteCell(*cell);
        if (note)
            v = std::min(RoundToInt((c - column) * step) + start, 127);
        table[static_cast<size_t>(c)] = static_cast<int8_t>(std::clamp(v, 15, 127));
    }
    // Columns after the ramp keep its final level.
    FillStaffVolume(end + 1, table[static_cast<size_t>(end)], table);
}

// Each staff's table is resized to the columns and filled with its previous last value (80 when
// new), so a level carries into the next group. Columns are then walked left to right, so each
// dynamic holds until a later one overwrites it.
void TPlayState::BuildStaffVolumes() {
    if (!frmMainTQ)
        return;
    TMainScore& sc = *frmMainTQ;
    const bool both = sc.HasJianpuPage();
    const size_t cols = static_cast<size_t>(std::max(sc.Cols, 0));
    for (auto& table : StaffVolume) {
        const int8_t carry = table.empty() ? 80 : table.back();
        table.assign(cols, carry);
    }
    const size_t n = std::min(GroupRows.size(), static_cast<size_t>(kPlayStaves));
    const int savedLayer = CurLayer;
    for (size_t s = 0; s < n; ++s) {
        const TGroupData& g = GroupRows[s];
        // A staff paired with the next one counts as unpaired when it is the last.
        const bool paired = g.hasSystemMark && s + 1 < n;
        // An above of -1 puts the band's top one row below the staff row.
        const int above = (s == 0 || paired) ? HighlightAbove : -1;
        int below;
        if (paired)
            below = GroupRows[s + 1].row - g.row + 2;
        else if (s + 1 >= n)
            below = HighlightBelow;
        else
            below = GroupRows[s + 1].row - g.row - 1;
        auto& table = StaffVolume[s];
        const int top = std::max(g.row - above, 0);
        const int bottom = std::min(g.row + below, sc.Rows - 1);
        // The rows of the band in both layers, and the row above it for the
        // accent marks, looked up once for every column.
        bandRows_[0].clear();
        bandRows_[1].clear();
        bandVolumeRows_.clear();
        bool aloneAbove = true;
        // Starting at top - 1 stores the row above the band at index 0. A row is skipped only when
        // it and the row above it both leave the volume alone, because accents read the cell over
        // them.
        for (int r = top - 1; r <= bottom; ++r) {
            bool alone = true;
            for (int layer = 0; layer < 2; ++layer) {
                bandRows_[layer].push_back(r >= 0 ? RowAtAddress(r, -1, layer) : nullptr);
                // Layer 1 counts where the score has a Jianpu page (below).
                alone = alone && ((layer == 1 && !both) || RowLeavesVolumeAlone(bandRows_[layer].back(), cols));
            }
            // A row whose cells and those over them leave the volume alone is passed over.
            if (r >= top && !(alone && aloneAbove))
                bandVolumeRows_.push_back(r);
            aloneAbove = alone;
        }
        // Maps a band row to its stored row; r - 1 at the top row reads index 0.
        auto at = [&](int layer, int c, int r) { return CellOfRow(bandRows_[layer][static_cast<size_t>(r - top + 1)], c); };
        for (int c = 0; c < static_cast<int>(cols); ++c) {
            // CurLayer is forced to 0 while reading the cells; it is restored to savedLayer after
            // all staves.
            CurLayer = 0;
            for (const int r : bandVolumeRows_) {
                const TCell* cell = at(0, c, r);
                int d = MayBeDynamic(cell) ? CellDynamicOf(cell) : 0;
                if (d == 0 && both)
                    d = CellDynamicOf(at(1, c, r));
                if (d > 0)
                    FillStaffVolume(c, d, table);
                else if (d < 0)
                    ApplyDynamicRamp(c, r, g.row, above, below, d, table);
                const bool accented = IsAccentedCell(cell, at(0, c, r - 1)) ||
                                      (both && IsAccentedCell(at(1, c, r), at(1, c, r - 1)));
                int8_t& v = table[static_cast<size_t>(c)];
                // An accent multiplies by 1.5 with a cap: 80 becomes 120, and 90 becomes 127.
                if (accented)
                    v = static_cast<int8_t>(std::min(v * 3 / 2, 127));
                // The adjustment is a percentage of the current level, so 80 at 50 becomes 40,
                // capped at 127. Only the layer-0 cell is read here.
                if (cell && HasNotesVolAdj(*cell) && IsNoteOrRestCell(*cell))
                    v = static_cast<int8_t>(std::min(127.0, 0.01 * v * GetNotesVolAdj(*cell)));
            }
        }
    }
    CurLayer = savedLayer;
}

void TPlayState::PrepareGroupDynamics() {
    BuildStaffVolumes();
    BuildTempoMap();
}

void TPlayState::ScanHeaderSettings(int& volume, int& tempo, uint32_t* micros) {
    // Defaults are used when there is no score or group: volume 80, tempo 100 and micros 0.
    volume = 80;
    tempo = 100;
    if (micros)
        *micros = 0;
    if (!frmMainTQ || GroupRows.empty())
        return;
    // FirstGroup is clamped into GroupRows; only rows above that group's row are scanned, with
    // columns as the outer loop.
    const size_t g = std::min(static_cast<size_t>(std::max(FirstGroup, 0)), GroupRows.size() - 1);
    const int firstRow = GroupRows[g].row;
    bool instrument = false, volumeFound = false, tempoSettled = false;
    for (int c = 0; c < frmMainTQ->Cols; ++c) {
        for (int r = 0; r < firstRow; ++r) {
            const TCell* cell = CellAtAddress(c, r);
            if (!cell)
                continue;
            if (cell->cellType == ctTextSymbol && cell->Note == kTextSymSimilar)
                TitleSymbol43 = 1;
            const int program = cell->upNote;
            // Only the first sound-effect program from 0 to 127 is used, and never from the row
            // just above the staff. It becomes an instrument item whose Duration carries the
            // program.
            if (!instrument && r < firstRow - 1 && cell->cellType == ctSoundEffect &&
                cell->Note == kSymSoundEffect && program >= 0 && program <= 127) {
                TPlayItem change;
                change.Kind = pkInstrument;
                change.Duration = program;
                change.Notes[0].Channel = -1;
                AddPlayItem(change, true);
                instrument = true;
            }
            if (!volumeFound) {
                const int d = CellDynamic(c, r, CurLayer, -1);
                if (d > 0) {
                    volume = d;
                    volumeFound = true;
                }
                if (!tempoSettled) {
                    int numeric = 1, poco = 0;
                    const int t = TempoWordValue(c, r, numeric, poco);
                    if (t >= 1) {
                        tempo = t;
                        tempoSettled = true;
                        // Micros are read from the mark only when TempoWordValue reports the tempo
                        // as not numeric.
                        if (micros && numeric == 0)
                            *micros = TempoMarkMicros(*cell);
                    }
                }
            }
            // The scan stops once all three settings are found; TitleSymbol43 is set only by cells
            // seen before that.
            if (instrument && volumeFound && tempoSettled)
                return;
        }
    }
}
