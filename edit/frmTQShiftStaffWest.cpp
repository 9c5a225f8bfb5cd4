// "Transposition" of Western rows: every note of a staff moves by the interval
// in its own cell, so that its onset, length, stem, beam and marks stay where
// they were. The key signature of each clef cell moves by the interval; a note
// moves by the key's letter distance on the staff and takes the accidental its
// new pitch needs under the new key and the accidentals already written in its
// bar (the way the staff is read when it plays).
#include "edit/frmTQShiftStaff.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <map>
#include <vector>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQGroup.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQMainView.h"

namespace {

constexpr int kNone = 10000;

// The key code written for a key a number of half tones above C.
constexpr int kKeyOfSemitone[12] = {kKeyC,     kKeyDFlat, kKeyD,     kKeyEFlat, kKeyE, kKeyF,
                                    kKeyGFlat, kKeyG,     kKeyAFlat, kKeyA,     kKeyBFlat, kKeyB};
// The letter of a key code's tonic, C 0 .. B 6.
constexpr int kTonicLetter[kKeyCodeCount] = {0, 4, 1, 5, 2, 6, 3, 6, 2, 5, 1, 4, 0, 3, 0};
// Pitch classes of the letters C..B.
constexpr int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};

int Mod(int a, int m) { return ((a % m) + m) % m; }

int AccidOf(uint32_t attr) { return attr == kNoAttr ? kAccidNone : int(attr & kAccidMask); }

void SetAccid(uint32_t& attr, int code) {
    if (attr == kNoAttr)
        attr = 0;
    attr = (attr & ~kAccidMask) | uint32_t(code);
}

// Semitones a written accidental gives its own note, and the ones it leaves
// in force on its line for the rest of the bar.
int OwnSemitones(int code) {
    switch (code) {
    case 1: return 1;
    case 2: return -1;
    case 5: return -2;
    case 6: return 2;
    default: return 0;
    }
}
int CarriedSemitones(int code) {
    switch (code) {
    case 1: return 1;
    case 2:
    case 7: return -1;
    case 3: return 0;
    case 4:
    case 6:
    case 8: return 2;
    case 5: return -2;
    default: return kNone;
    }
}
int CodeOfSemitones(int s) {
    switch (s) {
    case 1: return 1;
    case -1: return 2;
    case 2: return 6;
    case -2: return 5;
    default: return 3;
    }
}

// How a staff's lines read: its clef, the clef's shift and its key.
struct TStaffReading {
    int cPos = 0;      // where the clef puts C
    int clefShift = 0; // the clef cell's own shift, in lines
    int key[7] = {};   // sharps (1) and flats (-1) of the key, by letter C..B

    void SetKey(const TCell& clef) {
        std::fill(std::begin(key), std::end(key), 0);
        if (clef.Note == kClefNoKey || !IsKeyCode(int(clef.Attr)))
            return;
        static const int sharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
        static const int flatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
        const int sharps = KeySharpCount(int(clef.Attr)), flats = KeyFlatCount(int(clef.Attr));
        for (int i = 0; i < sharps; ++i)
            key[sharpOrder[i]] = 1;
        for (int i = 0; i < flats; ++i)
            key[flatOrder[i]] = -1;
    }
    // The letter (C 0 .. B 6) and the natural key number of a line.
    int Letter(int line) const { return Mod(70 - (line - 2 * clefShift) + cPos, 7); }
    int NaturalKey(int line) const {
        const int l = line - 2 * clefShift;
        const int steps = 28 - l + cPos;
        return 12 * (steps >= 0 ? steps / 7 : -((6 - steps) / 7)) + kNatural[Letter(line)];
    }
};

// One staff row of one layer moved by `steps` half tones and `letters` lines
// (up when positive).
class TRowTransposer {
public:
    TRowTransposer(const TStaffReading& before, const TStaffReading& after, int steps, int letters)
        : before_(before), after_(after), steps_(steps), letters_(letters) {}

    void NewBar() {
        carriedBefore_.clear();
        carriedAfter_.clear();
    }
    // A note on `line` with its attribute word; the line moves, the accidental
    // is written as the new pitch needs it.
    void Note(float& line, uint32_t& attr, bool sounds) {
        const int oldLine = int(line);
        const int code = AccidOf(attr);
        int alter = 0;
        if (code != kAccidNone) {
            alter = OwnSemitones(code);
            if (CarriedSemitones(code) != kNone)
                carriedBefore_[oldLine] = CarriedSemitones(code);
        } else if (auto it = carriedBefore_.find(oldLine); it != carriedBefore_.end()) {
            alter = it->second == kNone ? 0 : it->second;
        } else {
            alter = before_.key[before_.Letter(oldLine)];
        }
        const int pitch = before_.NaturalKey(oldLine) + alter + steps_;
        // The line a letter distance away; a pitch that needs more than a
        // double sharp or flat there is written on the neighbouring line.
        int newLine = oldLine - letters_;
        int need = pitch - after_.NaturalKey(newLine);
        for (int k : {1, -1, 2, -2})
            if (std::abs(need) > 2 && std::abs(pitch - after_.NaturalKey(oldLine - letters_ + k)) <= 1) {
                newLine = oldLine - letters_ + k;
                need = pitch - after_.NaturalKey(newLine);
            }
        line += float(newLine - oldLine);
        if (!sounds)
            return;
        const auto carried = carriedAfter_.find(newLine);
        const int implied = carried != carriedAfter_.end() ? carried->second : after_.key[after_.Letter(newLine)];
        if (code != kAccidNone || need != implied) {
            SetAccid(attr, CodeOfSemitones(need));
            carriedAfter_[newLine] = need;
        } else {
            SetAccid(attr, 0);
        }
    }

private:
    TStaffReading before_, after_;
    int steps_, letters_;
    std::map<int, int> carriedBefore_, carriedAfter_;
};

TCellRow* LiveRow(int page, int layer, int row) {
    TMainScore* s = frmMainTQ;
    if (page < 0 || page >= int(s->PageSets[size_t(layer)].size()))
        return nullptr;
    TPage& p = s->PageSets[size_t(layer)][size_t(page)];
    if (row < 0 || row >= std::min<int>(s->Rows, int(p.size())))
        return nullptr;
    return &p[size_t(row)];
}

// Every note of a Western cell: its small notes when it has them (they are
// what sounds), else the main note and its chord notes (each a number of
// lines above the one before). A hidden note moves without being read.
void TransposeCell(TCell& cell, TRowTransposer& t) {
    if (!IsWestNoteCell(cell))
        return;
    const bool sounds = !((cell.option & kOptHideStem) && (cell.option & kOptHideHead));
    if (!cell.CompressNotes().empty()) {
        for (TCompressNote& item : cell.CompressNotes()) {
            if (item.code > kWest256th)
                continue;
            float line = float(item.value);
            t.Note(line, item.attr, true);
            item.value = int32_t(line);
        }
        return;
    }
    int oldLine = int(cell.yAdj);
    float line = cell.yAdj;
    t.Note(line, cell.Attr, sounds);
    cell.yAdj = line;
    int newLine = int(line);
    for (TWestChord& item : cell.westChordArray()) {
        oldLine -= item.interval;
        float moved = float(oldLine);
        t.Note(moved, item.attr, sounds);
        item.interval = newLine - int(moved);
        newLine = int(moved);
    }
}

} // namespace

bool TfrmShiftStaff::TransposeWestern() {
    TMainView* view = MainView();
    const int firstPage = Scope == 0 ? 0 : view->CurPage;
    const int lastPage = Scope == 0 ? int(view->PageSets[0].size()) - 1 : view->CurPage;
    const int r0 = Scope == 0 ? 0 : std::max(view->SelRow0, 0);
    const int r1 = Scope == 1 ? std::min(view->SelRow1, view->Rows - 1) : view->Rows - 1;
    // How many columns each staff's key signature ran into its music before.
    std::map<std::pair<int, int>, int> over;
    for (int p = firstPage; p <= lastPage; ++p)
        for (int r = r0; r <= r1; ++r)
            over[{p, r}] = KeySignatureColumnsOver(p, r);
    for (int p = firstPage; p <= lastPage; ++p)
        for (int r = r0; r <= r1; ++r)
            TransposeRow(p, r);
    for (int p = firstPage; p <= lastPage; ++p)
        for (int r = r0; r <= r1; ++r)
            MakeKeySignatureRoom(p, r, over);
    return true;
}

namespace {

// The first clef cell of a row and the first cell after it that is not
// empty; -1 each when there is none.
std::pair<int, int> HeaderAndFirstAfter(const TCellRow& cells, int cols) {
    int header = -1;
    for (int c = 0; c < cols; ++c) {
        const TCell& cell = cells[size_t(c)];
        if (header < 0 && IsClefCell(cell)) {
            if (cell.Note == kClefNoKey || cell.Note == kClefPercussion || cell.Note == kClefTablature)
                return {-1, -1};
            header = c;
        } else if (header >= 0 && !IsEmptyCell(cell)) {
            return {header, c};
        }
    }
    return {header, -1};
}

// Moves the cells at..free-1 of a row one column right into the empty
// column `free`; marks ending among them (or in that column) keep their
// ends on the cells they ended on.
void OpenColumn(TCellRow& cells, int at, int free) {
    for (int c = 0; c < free; ++c) {
        TCell& cell = cells[size_t(c)];
        if (cell.markType != kNoMarkType && !IsClefCell(cell) && cell.iEnd >= std::max(at, c) && cell.iEnd <= free)
            ++cell.iEnd;
    }
    for (int c = free; c > at; --c)
        cells[size_t(c)] = std::move(cells[size_t(c - 1)]);
    ResetCell(cells[size_t(at)]);
}

// A row of syllables under a staff: text cells only (a blank that keeps a
// mark counts as none), one of them under a note of the staff at least.
bool IsVerseRowUnder(const TCellRow& row, const TCellRow& staff, int cols) {
    bool under = false;
    const int n = std::min({cols, int(row.size()), int(staff.size())});
    for (int c = 0; c < n; ++c) {
        TCell bare = row[size_t(c)];
        bare.markType = kNoMarkType;
        if (IsEmptyCell(bare))
            continue;
        if (bare.cellType != ctText)
            return false;
        under = under || IsWestNoteCell(staff[size_t(c)], 1);
    }
    return under;
}

// The rows of the current page that stand with a system of staves: its staves
// and the rows between them, the verses under its last staff, and the text row
// over its first staff unless that row holds the verse of a staff above.
std::vector<int> RowsWithSystem(int page, const std::vector<int>& staves) {
    const int cols = frmMainTQ->Cols, rows = frmMainTQ->Rows;
    int first = staves.front(), last = staves.back();
    const TCellRow* lastStaff = LiveRow(page, 0, last);
    while (lastStaff && last + 1 < rows && last < staves.back() + 4 && !IsMusicRow(last + 1)) {
        const TCellRow* under = LiveRow(page, 0, last + 1);
        if (!under || !IsVerseRowUnder(*under, *lastStaff, cols))
            break;
        ++last;
    }
    if (first >= 1 && !IsMusicRow(first - 1)) {
        bool verse = false;
        for (int r = first - 2; r >= 0 && r >= first - 5 && !verse; --r)
            if (IsMusicRow(r)) {
                const TCellRow* staff = LiveRow(page, 0, r);
                const TCellRow* above = LiveRow(page, 0, first - 1);
                verse = staff && above && IsVerseRowUnder(*above, *staff, cols);
                break;
            }
        if (!verse)
            --first;
    }
    std::vector<int> out;
    for (int r = first; r <= last; ++r)
        out.push_back(r);
    return out;
}

} // namespace

int TfrmShiftStaff::KeySignatureColumnsOver(int page, int row) {
    TMainScore* s = frmMainTQ;
    TMainView* view = MainView();
    const TCellRow* cells = LiveRow(page, 0, row);
    if (!cells || int(cells->size()) < s->Cols)
        return 0;
    const int first = HeaderAndFirstAfter(*cells, s->Cols).second;
    if (first < 0)
        return 0;
    const int savedPage = s->CurPage;
    s->CurPage = page;
    const float over = KeySignatureOverrunPx(&view->DrawEngine, first, row);
    s->CurPage = savedPage;
    return int(std::ceil(over / float(std::max(view->GetCellWidth(), 1))));
}

void TfrmShiftStaff::MakeKeySignatureRoom(int page, int row, const std::map<std::pair<int, int>, int>& before) {
    TMainScore* s = frmMainTQ;
    const int cols = s->Cols;
    const int savedPage = s->CurPage;
    const std::vector<TGroupData> savedGroups = GroupRows;
    s->CurPage = page;
    std::vector<int> staves{row};
    if (GetRowGroup(row, 0) >= 0 && !GroupRows.empty()) {
        staves.clear();
        for (const TGroupData& g : GroupRows)
            staves.push_back(g.row);
    }
    GroupRows = savedGroups;
    // The system is handled from its first staff; each staff asks the drawing
    // how much further its new key signature reaches into the music after it
    // than the old one did.
    int at = cols, need = 0, end = cols - 1;
    if (staves.front() == row) {
        for (int st : staves) {
            const TCellRow* cells = LiveRow(page, 0, st);
            if (!cells || int(cells->size()) < cols)
                continue;
            const auto [header, first] = HeaderAndFirstAfter(*cells, cols);
            if (header < 0 || first < 0)
                continue;
            at = std::min(at, first);
            if (const int reach = (*cells)[size_t(header)].iEnd; reach > header)
                end = std::min(end, reach);
            const auto was = before.find({page, st});
            need = std::max(need, KeySignatureColumnsOver(page, st) - (was != before.end() ? was->second : 0));
        }
    }
    const std::vector<int> moving = need > 0 && at < cols ? RowsWithSystem(page, staves) : std::vector<int>();
    s->CurPage = savedPage;
    if (moving.empty())
        return;
    std::vector<TCellRow*> rows;
    for (int r : moving)
        for (int layer : {0, 1})
            if (layer == 0 || s->HasJianpuPageAt(page))
                if (TCellRow* cells = LiveRow(page, layer, r); cells && int(cells->size()) >= cols)
                    rows.push_back(cells);
    // The whole system moves right where its rows have the room at their
    // ends, within the staves; else the room is taken from the first columns
    // after the header's music that are empty in every row that moves. None
    // is taken when too few are.
    auto empty = [&rows](int c) {
        return std::all_of(rows.begin(), rows.end(), [c](const TCellRow* r) { return IsEmptyCell((*r)[size_t(c)]); });
    };
    int last = at;
    for (const TCellRow* cells : rows)
        for (int c = cols - 1; c > last; --c)
            if (!IsEmptyCell((*cells)[size_t(c)])) {
                last = c;
                break;
            }
    std::vector<int> free;
    for (int c = last + need <= end ? last + 1 : at + 1; c <= end && int(free.size()) < need; ++c)
        if (empty(c))
            free.push_back(c);
    if (int(free.size()) < need)
        return;
    for (const int c : free)
        for (TCellRow* cells : rows)
            OpenColumn(*cells, at, c);
}

void TfrmShiftStaff::TransposeRow(int page, int row) {
    TMainScore* s = frmMainTQ;
    TCellRow* cells = LiveRow(page, 0, row);
    if (!cells)
        return;
    const int cols = std::min<int>(s->Cols, int(cells->size()));
    int header = -1;
    for (int c = 0; c < cols && header < 0; ++c)
        if (IsClefCell((*cells)[size_t(c)]))
            header = c;
    if (header < 0)
        return;
    TCell& clef = (*cells)[size_t(header)];
    if (clef.Note == kClefPercussion || clef.Note == kClefTablature || clef.Note == kClefNoKey)
        return;
    // The key of the header moves by the interval, its tonic by the letters
    // between the two keys' names.
    const int oldKey = IsKeyCode(int(clef.Attr)) ? int(clef.Attr) : kKeyC;
    const int newKey = kKeyOfSemitone[Mod(KeyCodeSemitone(oldKey) + Steps, 12)];
    int letters = Mod(kTonicLetter[newKey] - kTonicLetter[oldKey], 7);
    if (Steps < 0 && letters > 0)
        letters -= 7;
    TStaffReading before;
    before.cPos = GetClefCPos(clef.Note);
    before.clefShift = int(std::lround(clef.yAdj));
    before.SetKey(clef);
    for (int c = header; c < cols; ++c) {
        TCell& cell = (*cells)[size_t(c)];
        if (IsClefCell(cell) && IsKeyCode(int(cell.Attr)))
            cell.Attr = uint32_t(kKeyOfSemitone[Mod(KeyCodeSemitone(int(cell.Attr)) + Steps, 12)]);
    }
    TStaffReading after = before;
    after.SetKey(clef);

    // The bars of the staff's system end where its first row has a bar line.
    const int savedPage = s->CurPage;
    const std::vector<TGroupData> savedGroups = GroupRows;
    s->CurPage = page;
    const int top = GetRowGroup(row, 0) >= 0 && !GroupRows.empty() ? GroupRows.front().row : row;
    GroupRows = savedGroups;
    s->CurPage = savedPage;
    const TCellRow* first = LiveRow(page, 0, top);
    TCellRow* other = s->HasJianpuPageAt(page) ? LiveRow(page, 1, row) : nullptr;
    TRowTransposer mine(before, after, Steps, letters), behind(before, after, Steps, letters);
    for (int c = header + 1; c < cols; ++c) {
        TCell& cell = (*cells)[size_t(c)];
        if (IsBarLineCell(cell) || (first && c < int(first->size()) && IsBarLineCell((*first)[size_t(c)]))) {
            mine.NewBar();
            behind.NewBar();
        }
        TransposeCell(cell, mine);
        if (other && c < int(other->size()))
            TransposeCell((*other)[size_t(c)], behind);
    }
    // Slurs and tuplet brackets over the staff follow its notes.
    for (int r : {row, row - 1}) {
        if (r != row && (r < 0 || IsWestRow(r, 0, page)))
            continue;
        if (TCellRow* marks = LiveRow(page, 0, r))
            for (int c = 0; c < std::min<int>(s->Cols, int(marks->size())); ++c) {
                TCell& m = (*marks)[size_t(c)];
                if (!IsWestNoteCell(m) && IsSlurOrTupletMarkCell(m))
                    m.MarkY = int(double(m.MarkY) - 1.5 * Steps);
            }
    }
}
