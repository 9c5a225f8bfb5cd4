/*
 * Answers the flag, tempo and play-adjustment questions of modTQCellHelpers.h about one cell, and
 * makes its two changes: reversing an old chord's order and clamping a file's values. SetTempoMark
 * and TempoMarkMicros work as a pair: the first writes a rounded beats-a-minute value and keeps
 * the exact micros in breakPoint; the second gives those micros back only while the shown number
 * still matches them.
 */
#include "model/modTQCellHelpers.h"
#include "model/modTQClefCodes.h"
#include "model/modTQOptionBits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

bool IsCombineTailStart(const TCell& cell) { return (cell.option & kOptBeamStart) != 0; }
bool IsCombineTailEnd(const TCell& cell) { return (cell.option & kOptBeamEnd) != 0; }
bool IsBeamStartMark(const TCell& cell) { return (cell.option & kOptCrossBeamStart) != 0; }
bool IsBeamEndMark(const TCell& cell) { return (cell.option & kOptCrossBeamEnd) != 0; }

bool IsWholeNoteValue(int code) { return code == kWestWhole || code == kWestBreve; }
bool IsWholeNoteValue(const TCell& cell) { return IsWholeNoteValue(cell.Note); }

uint32_t TempoMarkMicros(const TCell& cell) {
    if (cell.cellType != ctTempo || cell.breakPoint <= 0)
        return 0;
    // Only micros the mark shows to the nearest beat (or beyond the mark's
    // bounds) are its own: a mark whose number was changed plays as it reads.
    const double bpm = 60000000.0 / cell.breakPoint;
    // Example: breakPoint 624155 gives 96.13 a minute, within 0.5 of a FontColor of 96, so it is
    // the mark's own. A mark changed to 120 gives 0. The 500 and 10 cases cover micros whose tempo
    // SetTempoMark clamped.
    const bool own = std::abs(bpm - cell.FontColor) <= 0.5 || (cell.FontColor == 500 && bpm > 500) ||
                     (cell.FontColor == 10 && bpm < 10);
    return own ? static_cast<uint32_t>(cell.breakPoint) : 0;
}

void SetTempoMark(TCell& cell, uint32_t micros) {
    // The lower bound keeps the divisions below from dividing by zero; the upper bound keeps
    // micros within 24 bits.
    micros = std::clamp<uint32_t>(micros, 1, 0xFFFFFF);
    // Rounds to the nearest whole beat: 500000 micros gives (60000000 + 250000) / 500000 = 120.
    const int bpm = std::clamp(static_cast<int>((60000000u + micros / 2) / micros), 10, 500);
    cell.cellType = ctTempo;
    cell.Note = kTempoQuarter;
    cell.FontColor = bpm;
    // breakPoint stays 0 only when the bpm gives the micros back exactly: 120 gives 500000. For
    // 624155 micros the bpm is 96, which gives 625000, so breakPoint keeps 624155.
    cell.breakPoint =
        60000000u % static_cast<uint32_t>(bpm) == 0 && 60000000u / static_cast<uint32_t>(bpm) == micros
            ? 0
            : static_cast<int32_t>(micros);
}

int GetCrescRate(const TCell& cell) { return cell.AdvPlay[0]; }
int GetNotesVolAdj(const TCell& cell) { return cell.AdvPlay[1]; }
int GetRitArpRate(const TCell& cell) { return cell.AdvPlay[2]; }

bool HasNotesVolAdj(const TCell& cell) {
    const int v = GetNotesVolAdj(cell);
    return v != 100 && v >= 50;
}

bool HasCrescRateAdj(const TCell& cell) {
    const int v = GetCrescRate(cell);
    return v != 100 && v >= 50;
}

bool HasRitArpRateAdj(const TCell& cell) {
    const int v = GetRitArpRate(cell);
    return v != 100 && v >= 20;
}

void RenumberClefKeyCode(TCell& cell) {
    if (cell.Note == kClefAlto && cell.Attr == 15)
        cell.Attr = 12;
    else if (cell.Note == kClefTenor && cell.Attr == 16)
        cell.Attr = 13;
    else if (cell.Note == kClefTenor && cell.Attr == 17)
        cell.Attr = 14;
    else if (cell.Note == kClefTenor && cell.Attr == 18)
        cell.Attr = 12;
}

void ReverseWestChordOrder(TCell& cell) {
    const std::size_t n = cell.westChordArray().size();
    if (n == 0)
        return;
    // Notes from the top down as stored: the main note, then items 0..n-1.
    long long sum = 0;
    for (const TWestChord& item : cell.westChordArray())
        sum += item.interval;
    std::vector<TWestChord> items(n);
    for (std::size_t j = 0; j < n; ++j) {
        // New item j is the note just above the previous one: old item n-2-j, and
        // for the last one the old main note.
        items[j].interval = cell.westChordArray()[n - 1 - j].interval;
        if (j + 1 < n) {
            items[j].attr = cell.westChordArray()[n - 2 - j].attr;
            items[j].option = cell.westChordArray()[n - 2 - j].option;
        } else {
            items[j].attr = cell.Attr;
            // The last new item is the old main note, and it takes the option word of old item
            // n-1, the note that becomes the main note.
            items[j].option = cell.westChordArray()[n - 1].option;
        }
    }
    cell.Attr = cell.westChordArray()[n - 1].attr;
    // Example: yAdj 10 with intervals 2 and 3 becomes yAdj 15, with the intervals in the order 3,
    // 2.
    cell.yAdj = static_cast<float>(static_cast<double>(cell.yAdj) + static_cast<double>(sum));
    cell.westChordArray() = std::move(items);
}

void ClampCellFileValues(TCell& cell) {
    cell.fontSizeR = ClampFileFloat(cell.fontSizeR, 0.0f, kMaxFileSizeFactor, 1.0f);
    cell.xAdj = ClampFileFloat(cell.xAdj, -kMaxFileCellOffset, kMaxFileCellOffset, 0.0f);
    cell.yAdj = ClampFileFloat(cell.yAdj, -kMaxFileCellOffset, kMaxFileCellOffset, 0.0f);
    cell.stemAdj = ClampFileFloat(cell.stemAdj, -kMaxFileCellOffset, kMaxFileCellOffset, 0.0f);
    // Most cells have no lists: a look at the values first costs less than
    // the lists' writable views (a reader calls this for every cell).
    const TCell& values = cell;
    if (!values.westChordArray().empty())
        for (TWestChord& w : cell.westChordArray())
            w.interval = std::clamp(w.interval, -kMaxFileStaffSteps, kMaxFileStaffSteps);
    // The values go through int so that std::clamp gets a single type, whatever the width of each
    // field.
    cell.UL = std::clamp(int(cell.UL), -kMaxFileUnderlines, kMaxFileUnderlines);
    cell.dot = std::clamp(int(cell.dot), -kMaxFileDots, kMaxFileDots);
    cell.markHAdj = std::clamp(int(cell.markHAdj), -kMaxFileMarkAdjust, kMaxFileMarkAdjust);
    cell.markWAdj = std::clamp(int(cell.markWAdj), -kMaxFileMarkAdjust, kMaxFileMarkAdjust);
    cell.MarkY = std::clamp(int(cell.MarkY), -kMaxFileMarkAdjust, kMaxFileMarkAdjust);
    cell.EndYAdj = std::clamp(int(cell.EndYAdj), -kMaxFileMarkAdjust, kMaxFileMarkAdjust);
    if (!values.CompressNotes().empty())
        for (TCompressNote& n : cell.CompressNotes()) {
            n.value = std::clamp(n.value, -kMaxFileStaffSteps, kMaxFileStaffSteps);
            n.octave = std::clamp(n.octave, -kMaxFileStaffSteps, kMaxFileStaffSteps);
        }
}
