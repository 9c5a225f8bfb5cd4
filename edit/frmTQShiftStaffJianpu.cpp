// "Change Tone": Jianpu rows rewritten into a new key that sounds the same.
//
// The key text above the music moves by the chosen interval and every degree
// moves the other way. Accidentals carried through a bar are first written into
// the notes they apply to (pass 1), the degrees are moved, and the accidentals
// that the bar makes redundant are taken out again (pass 0).
#include "edit/frmTQShiftStaff.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "render/modTQWestStaff.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQMainView.h"
#include "render/modTQUnits.h"

namespace {

constexpr int kNatural = 3;
constexpr int kSharp = 1;
constexpr int kFlat = 2;

int AccidOf(uint32_t attr) { return attr == kNoAttr ? 0 : int(attr & kAccidMask); }

void SetAccid(uint32_t& attr, int a) {
    if (attr == kNoAttr)
        attr = 0;
    attr = (attr & ~kAccidMask) | uint32_t(a);
}

TCell* PageCell(int page, int layer, int row, int col) {
    TMainScore* s = frmMainTQ;
    if (page < 0 || page >= int(s->PageSets[size_t(layer)].size()))
        return nullptr;
    TPage& p = s->PageSets[size_t(layer)][size_t(page)];
    if (row < 0 || row >= std::min<int>(s->Rows, int(p.size())))
        return nullptr;
    TCellRow& cells = p[size_t(row)];
    if (col < 0 || col >= std::min<int>(s->Cols, int(cells.size())))
        return nullptr;
    return &cells[size_t(col)];
}

bool IsKeyPlace(const TCell& c) { return IsEmptyCell(c) || IsJianpuKeyTextCell(c); }

// A cell of a staff whose ink hangs under the staff into the row below: the
// clef (its tail), a head on or under the bottom line, a stem down that ends
// under it where the drawing ends it (staff steps below the middle line: the
// bottom line is 4).
bool HangsBelowStaff(const TCell& c) {
    constexpr int kBottomLine = kOuterLineSteps;
    if (IsClefCell(c))
        return true;
    if (!IsWestNoteCell(c, 1))
        return false;
    int low = static_cast<int>(c.yAdj), high = low;
    for (int k = 0; k < GetChordNoteCount(c); ++k) {
        low = std::max(low, GetChordNotePos(c, k));
        high = std::min(high, GetChordNotePos(c, k));
    }
    return low >= kBottomLine || (c.Note > kWestWhole && !IsStemFlipped(c) &&
                                  WestStemEndSteps(c, high, low, false) > static_cast<float>(kBottomLine));
}

// A key text as Change Tone writes it: "1 = D", larger than plain text.
void MakeKeyText(TCell& cell, const std::string& name) {
    ResetCell(cell);
    cell.cellType = ctText;
    cell.fontSizeR = 1.4f;
    cell.FontName() = "EN";
    cell.Text() = "1 = " + name;
}

// The columns a written key text covers after its own, where the drawing
// ends its ink.
int KeyTextReach(const std::string& name) {
    TCell key;
    MakeKeyText(key, name);
    return std::max(0, static_cast<int>(std::ceil(KeyTextInkRight(key))) - 1);
}

// The key name a Jianpu key text ends in ("D", "bE"; a Western "Eb" reads as
// "bE"), as the current key is read; empty when the text is too short.
std::string KeyNameOfText(std::string t) {
    const size_t b = t.find_first_not_of(' ');
    const size_t e = t.find_last_not_of(' ');
    t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
    if (t.size() < 2)
        return {};
    const char prev = t[t.size() - 2];
    std::string name = (prev == 'b' || prev == '#') ? t.substr(t.size() - 2) : t.substr(t.size() - 1);
    if (name.size() == 1 && t.size() >= 3 && (name == "b" || name == "#"))
        name = name + t.substr(t.size() - 2, 1);
    return name;
}

// A key text rewritten where it stands for another key, as Change Tone
// writes a key: "1 = D", larger than plain text; the rest of the cell stays.
void RenameKeyText(TCell& key, const std::string& newName) {
    key.cellType = ctText;
    key.fontSizeR = 1.4f;
    key.FontName() = "EN";
    key.Text() = "1 = " + newName;
}

// Whether the rows between a music row and the music row above it hold a
// key text over its first measure.
bool KeyLineHasKey(int page, int row) {
    const int firstMeasureEnd = TfrmShiftStaff::StartKeyLastCol(page, row, 0);
    for (int r = row - 1; r >= 0 && !IsJianpuMusicRow(r, page, 0) && !IsWestRow(r, 0, page); --r)
        for (int c = 0; c <= firstMeasureEnd; ++c)
            if (const TCell* cell = PageCell(page, 0, r, c); cell && IsJianpuKeyTextCell(*cell))
                return true;
    return false;
}

} // namespace

bool TfrmShiftStaff::ChangeToneJianpu() {
    Steps = -Steps;
    ShiftInnerKeyTexts();
    if (!WriteKeyTexts())
        return false;
    NormaliseAccidentals(1);
    ShiftJianpuDegrees();
    NormaliseAccidentals(0);
    return true;
}

void TfrmShiftStaff::ShiftInnerKeyTexts() {
    TMainScore* s = frmMainTQ;
    const int firstPage = s->CurPage;
    const int lastPage = Scope == 0 ? int(s->PageSets[0].size()) - 1 : s->CurPage;
    bool firstRow = true;
    for (int p = firstPage; p <= lastPage; ++p) {
        const int r0 = p == firstPage ? std::max(s->SelRow0, 0) : 0;
        const int r1 = Scope == 1 ? std::min(s->SelRow1, s->Rows - 1) : s->Rows - 1;
        for (int r = std::max(r0, 1); r <= r1; ++r) {
            if (!IsJianpuMusicRow(r, p, 0))
                continue;
            int from = 0, startEnd = -1;
            if (firstRow) {
                // Over the first row of the range, the key texts of its first
                // measure give its starting key, which WriteKeyTexts writes
                // anew at the range's start: they go. Left of the range they stay.
                from = std::max(s->SelCol0, 0);
                startEnd = StartKeyLastCol(p, r, from);
                firstRow = false;
            }
            // The row's key line: the rows up to the music row above it.
            for (int k = r - 1; k >= 0 && !IsJianpuMusicRow(k, p, 0) && !IsWestRow(k, 0, p); --k)
                for (int c = from; c < s->Cols; ++c) {
                    TCell* key = PageCell(p, 0, k, c);
                    if (!key || !IsJianpuKeyTextCell(*key) || AttrHasNibble(key->Attr, kStyleKeyText) ||
                        key->Text().str().find("Fixed") != std::string::npos)
                        continue;
                    if (c <= startEnd) {
                        // The key text the range's start reads is rewritten where
                        // it stands (WriteKeyTexts); without one, at SelCol0.
                        const bool kept = startKey_.own
                                              ? (p == startKey_.page && k == startKey_.row && c == startKey_.col)
                                              : (c == s->SelCol0 && k >= r - 2);
                        if (!kept)
                            ResetCell(*key);
                        continue;
                    }
                    const int semitone = JianpuKeySemitone(KeyNameOfText(key->Text()));
                    if (semitone >= 0)
                        key->Text() = "1 = " + std::string(LabelName(semitone - Steps));
                }
        }
    }
}

bool TfrmShiftStaff::WriteKeyTextAt(int page, int row, int col, const std::string& name, TKeyTextPlace* at) {
    TMainScore* s = frmMainTQ;
    TCell* target = PageCell(page, 0, row, col);
    if (!target)
        return false;
    // Never over a title or a lyric, nor under what a staff right above lets
    // hang into this row (its clef, low heads, stems down): the first free
    // cell to the right instead.
    const bool underStaff = row >= 1 && IsWestRow(row - 1, 0, page);
    const int reach = underStaff ? KeyTextReach(name) : 0;
    auto clearOfStaff = [&](int c) {
        if (!underStaff)
            return true;
        for (int k = c - 1; k <= c + reach; ++k)
            if (const TCell* above = PageCell(page, 0, row - 1, k); above && HangsBelowStaff(*above))
                return false;
        return true;
    };
    int c = col;
    for (; !IsKeyPlace(*target) || !clearOfStaff(c); ++c) {
        target = PageCell(page, 0, row, c + 1);
        if (!target || c + 1 >= s->Cols)
            return false;
    }
    MakeKeyText(*target, name);
    if (at)
        *at = {page, row, c, false};
    return true;
}

bool TfrmShiftStaff::WriteKeyTexts() {
    TMainScore* s = frmMainTQ;
    const int page = s->CurPage;
    int start = s->SelRow0;
    if (Scope == 0) {
        start = -1;
        for (int r = 0; r < s->Rows && start < 0; ++r)
            if (IsJianpuMusicRow(r, page, 0))
                start = r;
        if (start <= 0)
            return false;
    }
    if (Scope == 2)
        s->SelRow1 = s->Rows - 1;
    const int oldKey = JianpuKeySemitone(KeyName);
    const std::string newKey = oldKey >= 0 ? LabelName(oldKey - Steps) : KeyName;
    const int col = s->SelCol0;
    newKey_ = {};
    if (startKey_.own) {
        // The key line of the start row holds the key: rewritten there.
        TCell* key = PageCell(startKey_.page, 0, startKey_.row, startKey_.col);
        if (!key)
            return false;
        // Under a staff the new key finds a place clear of what hangs from it.
        if (startKey_.row >= 1 && IsWestRow(startKey_.row - 1, 0, startKey_.page)) {
            ResetCell(*key);
            if (!WriteKeyTextAt(startKey_.page, startKey_.row, startKey_.col, newKey, &newKey_))
                return false;
        } else {
            RenameKeyText(*key, newKey);
            newKey_ = startKey_;
        }
    } else {
        for (int r : {start - 1, start - 2})
            if (TCell* c = PageCell(page, 0, r, col); c && IsJianpuKeyTextCell(*c))
                ResetCell(*c);
        int keyRow = start - 1;
        const TCell* above = PageCell(page, 0, start - 1, col);
        const TCell* twoAbove = PageCell(page, 0, start - 2, col);
        if (above && !IsEmptyCell(*above) && start - 1 > 0 && twoAbove && IsEmptyCell(*twoAbove))
            keyRow = start - 2;
        if (!WriteKeyTextAt(page, keyRow, col, newKey, &newKey_))
            return false;
    }
    // The new key's 1 stands where the old key's stood, shifted by the
    // interval (SettleNewKeyOctave may move it an octave later).
    if (TCell* key = PageCell(newKey_.page, 0, newKey_.row, newKey_.col))
        SetJianpuKeyOctaveShift(*key, keyShift_);
    // The old key, standing again after the range, keeps its octave.
    auto writeOldKey = [&](int p, int r, int c) {
        TKeyTextPlace at;
        if (WriteKeyTextAt(p, r, c, KeyName, &at))
            if (TCell* key = PageCell(at.page, 0, at.row, at.col))
                SetJianpuKeyOctaveShift(*key, keyShift_);
    };
    // The old key stands again after the range, unless the next row's key
    // line names its own key.
    const bool nextPageHasMusic =
        page + 1 < int(s->PageSets[0].size()) && !IsPageEmpty(page + 1, 0);
    if (Scope == 1) {
        int next = -1;
        for (int r = s->SelRow1 + 1; r < s->Rows && next < 0; ++r)
            if (IsJianpuMusicRow(r, page, 0))
                next = r;
        if (next > 0) {
            if (!KeyLineHasKey(page, next))
                writeOldKey(page, next - 1, 0);
        } else if (nextPageHasMusic) {
            writeOldKey(page + 1, 0, 0);
        }
    } else if (Scope == 2 && nextPageHasMusic) {
        writeOldKey(page + 1, 0, 0);
    }
    return true;
}

void TfrmShiftStaff::VisitCells(const std::function<void(TCell&)>& visit, bool barsReset) {
    TMainScore* s = frmMainTQ;
    const int firstPage = s->CurPage;
    const int lastPage = Scope == 0 ? int(s->PageSets[0].size()) - 1 : s->CurPage;
    bool firstRow = true;
    for (int p = firstPage; p <= lastPage; ++p) {
        const bool twin = s->HasJianpuPageAt(p);
        const int r0 = std::max(s->SelRow0, 0);
        const int r1 = std::min(s->SelRow1, s->Rows - 1);
        for (int r = r0; r <= r1; ++r) {
            if (!IsJianpuMusicRow(r, p, 0))
                continue;
            BarAccidental.fill(kNatural);
            BarOctave.fill(0);
            barCarry_.clear();
            const int c0 = std::max(s->SelCol0, 0);
            const int c1 = std::min(s->SelCol1, s->Cols - 1);
            visitPage_ = p;
            visitRow_ = r;
            for (int c = c0; c <= c1; ++c) {
                visitCol_ = c;
                if (TCell* cell = PageCell(p, 0, r, c)) {
                    if (IsBarLineCell(*cell)) {
                        if (barsReset) {
                            BarAccidental.fill(kNatural);
                            BarOctave.fill(0);
                            barCarry_.clear();
                        }
                    } else {
                        visit(*cell);
                    }
                }
                if (twin)
                    if (TCell* cell = PageCell(p, 1, r - 1, c))
                        visit(*cell);
            }
            // After the first row the rest of the range is taken whole.
            if (firstRow && (Scope == 0 || Scope == 2)) {
                s->SelCol0 = 0;
                s->SelRow0 = 0;
                s->SelCol1 = s->Cols - 1;
            }
            firstRow = false;
        }
    }
    CurLayer = 0;
}

void TfrmShiftStaff::TreatNote(int32_t note, int32_t octave, uint32_t& attr, int pass) {
    if (!IsJianpuNoteDigit(note))
        return;
    const int d = note - '0';
    const int a = AccidOf(attr);
    // An accidental holds for its degree at its own octave to the end of the
    // bar, as the bar is played: one at another octave leaves it alone.
    const auto key = std::make_pair(d, int(octave));
    const auto found = barCarry_.find(key);
    const int carried = found == barCarry_.end() ? kNatural : found->second;
    BarAccidental[size_t(d)] = carried;
    BarOctave[size_t(d)] = octave;
    if (pass == 1) {
        if (a != 0)
            barCarry_[key] = a;
        else
            SetAccid(attr, carried);
        return;
    }
    if (a == 0)
        return;
    if (a == carried)
        SetAccid(attr, 0);
    else
        barCarry_[key] = a;
}

void TfrmShiftStaff::NormaliseAccidentals(int pass) {
    TMainScore* s = frmMainTQ;
    const int page = s->CurPage, col = s->SelCol0, row = s->SelRow0;
    VisitCells(
        [&](TCell& cell) {
            if (!cell.CompressNotes().empty()) {
                for (TCompressNote& item : cell.CompressNotes())
                    TreatNote(item.code, item.octave, item.attr, pass);
                return;
            }
            TreatNote(cell.Note, cell.dot, cell.Attr, pass);
        },
        true);
    s->CurPage = page;
    s->SelCol0 = col;
    s->SelRow0 = row;
    CurLayer = 0;
}

int TfrmShiftStaff::KeyEdgeOctaves(int newKey) const {
    if (newKey < 0)
        return 0;
    // The old and the new key text move their 1 by the same octaves.
    const int oldKey = ((newKey + Steps) % 12 + 12) % 12;
    return (JianpuTonicPitch(oldKey) - Steps - JianpuTonicPitch(newKey)) / 12;
}

std::vector<TfrmShiftStaff::TKeyAt> TfrmShiftStaff::RowKeys(int page, int row, TKeyAt& carried) const {
    const TMainScore* s = frmMainTQ;
    std::vector<std::pair<int, TKeyAt>> texts; // column, key
    for (int r = row - 1; r >= 0 && !IsJianpuMusicRow(r, page, 0); --r)
        for (int c = 0; c < s->Cols; ++c) {
            const TCell* key = PageCell(page, 0, r, c);
            if (!key || !IsJianpuKeyTextCell(*key))
                continue;
            const bool fixed = AttrHasNibble(key->Attr, kStyleKeyText) || key->Text().find("Fixed") != std::string::npos;
            const bool start = page == newKey_.page && r == newKey_.row && c == newKey_.col;
            texts.push_back({c, {fixed ? -1 : JianpuKeySemitone(KeyNameOfText(key->Text())), start}});
        }
    std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int startEnd = StartKeyLastCol(page, row, 0);
    std::vector<TKeyAt> keys(size_t(std::max(s->Cols, 0)), carried);
    for (const auto& [col, key] : texts) {
        const int from = col <= startEnd ? 0 : col;
        std::fill(keys.begin() + std::min<std::ptrdiff_t>(from, std::ptrdiff_t(keys.size())), keys.end(), key);
    }
    if (!keys.empty())
        carried = keys.back();
    return keys;
}

void TfrmShiftStaff::ShiftJianpuDegrees() {
    TMainScore* s = frmMainTQ;
    // The new key over each visited note, for the notes whose key crossed the
    // edge of the tonic's octave.
    const int startKey = JianpuKeySemitone(KeyName);
    TKeyAt carried{startKey >= 0 ? ((startKey - Steps) % 12 + 12) % 12 : -1, true};
    int keysPage = -1, keysRow = -1;
    std::vector<TKeyAt> rowKeys;
    auto keyAt = [&]() {
        if (visitPage_ != keysPage || visitRow_ != keysRow) {
            keysPage = visitPage_;
            keysRow = visitRow_;
            rowKeys = RowKeys(visitPage_, visitRow_, carried);
        }
        return visitCol_ >= 0 && visitCol_ < int(rowKeys.size()) ? rowKeys[size_t(visitCol_)] : TKeyAt{};
    };
    // The notes under the new starting key.
    std::vector<TCell*> startCells;
    std::vector<TCompressNote*> startItems;
    bool otherKeys = false; // a note of the range under another key text
    if (Scope == 0) {
        s->SelCol0 = 0;
        s->SelRow0 = 0;
        s->SelCol1 = s->Cols - 1;
        s->SelRow1 = s->Rows - 1;
    } else if (Scope == 2) {
        s->SelRow1 = s->Rows - 1;
    }
    const int page = s->CurPage;
    VisitCells(
        [&](TCell& cell) {
            const TKeyAt key = keyAt();
            const int octaves = key.key >= 0 ? KeyEdgeOctaves(key.key) : 0;
            otherKeys = otherKeys || !key.start;
            if (!cell.CompressNotes().empty()) {
                for (TCompressNote& item : cell.CompressNotes()) {
                    const bool note = IsJianpuNoteDigit(item.code);
                    ShiftJianpuNote(item.code, item.octave, item.attr);
                    if (note) {
                        item.octave += octaves;
                        if (key.start)
                            startItems.push_back(&item);
                    }
                }
                return;
            }
            const bool note = IsJianpuNoteDigit(cell.Note);
            ShiftJianpuNote(cell);
            if (note) {
                cell.dot += octaves;
                if (key.start)
                    startCells.push_back(&cell);
            }
        },
        false);
    // Only where the new key is the range's one key (a single staff, no key
    // change): the other staves of a system keep key texts of their own.
    if (!otherKeys)
        SettleNewKeyOctave(startCells, startItems);
    s->CurPage = page;
    CurLayer = 0;
}

void TfrmShiftStaff::SettleNewKeyOctave(const std::vector<TCell*>& cells, const std::vector<TCompressNote*>& items) {
    TCell* key = PageCell(newKey_.page, 0, newKey_.row, newKey_.col);
    if (!key || !IsJianpuKeyTextCell(*key) || (cells.empty() && items.empty()))
        return;
    auto dotsWith = [&](int move) {
        long n = 0;
        for (const TCell* c : cells)
            n += std::abs(int(c->dot) - move);
        for (const TCompressNote* item : items)
            n += std::abs(int(item->octave) - move);
        return n;
    };
    int best = 0;
    for (int move : {-1, 1})
        if (std::abs(keyShift_ + move) <= 1 && dotsWith(move) < dotsWith(best))
            best = move;
    if (best == 0)
        return;
    for (TCell* c : cells)
        c->dot = int(c->dot) - best;
    for (TCompressNote* item : items)
        item->octave -= best;
    SetJianpuKeyOctaveShift(*key, keyShift_ + best);
}

void TfrmShiftStaff::ShiftJianpuNote(TCell& cell) {
    int32_t octave = cell.dot;
    ShiftJianpuNote(cell.Note, octave, cell.Attr);
    cell.dot = octave;
}

void TfrmShiftStaff::ShiftJianpuNote(int32_t& note, int32_t& octave, uint32_t& attr) const {
    if (!IsJianpuNoteDigit(note))
        return;
    int d = note - '0';
    int a = AccidOf(attr);
    for (int i = 0; i < std::abs(Steps); ++i) {
        if (Steps > 0) {
            if (a == kFlat) {
                a = 0;
            } else if (a == kSharp) {
                const int was = d;
                ++d;
                if (was != 3 && was != 7)
                    a = 0;
            } else if (d == 3 || d == 7) {
                ++d;
                a = 0;
            } else {
                a = kSharp;
            }
            if (d > 7) {
                d -= 7;
                ++octave;
            }
        } else {
            if (a == kSharp) {
                a = 0;
            } else if (a == kFlat) {
                const int was = d;
                --d;
                if (was != 4 && was != 1)
                    a = 0;
            } else if (d == 4 || d == 1) {
                --d;
                a = 0;
            } else {
                a = kFlat;
            }
            if (d < 1) {
                d = 7;
                --octave;
            }
        }
    }
    // Spelt as a singer reads the key: the plain degree where there is one,
    // else #1, b3, #4, #5 or b7 (not #2 or #6, nor #3 for 4).
    if (a == 0 || a == kSharp || a == kFlat) {
        static constexpr int kMajor[8] = {0, 0, 2, 4, 5, 7, 9, 11};
        static constexpr int kDegreeOf[12] = {1, 1, 2, 3, 3, 4, 4, 5, 5, 6, 7, 7};
        static constexpr int kAccidentalOf[12] = {0, kSharp, 0, kFlat, 0, 0, kSharp, 0, kSharp, 0, kFlat, 0};
        int semitone = kMajor[d] + (a == kSharp ? 1 : a == kFlat ? -1 : 0);
        if (semitone < 0) {
            semitone += 12;
            --octave;
        } else if (semitone >= 12) {
            semitone -= 12;
            ++octave;
        }
        d = kDegreeOf[semitone];
        a = kAccidentalOf[semitone];
    }
    SetAccid(attr, a == 0 ? kNatural : a);
    note = '0' + d;
}
