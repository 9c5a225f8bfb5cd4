#include "play/modTQPlayList.h"

#include <algorithm>
#include <cmath>
#include <utility>

int NoteCount(const TPlayItem& item) {
    int n = 0;
    while (n < kPlayNoteSlots && item.Notes[n].Pitch != -1)
        ++n;
    return n;
}

namespace {

// The beats a minute of a play tempo (see MicrosOfPlayTempo).
double BpmOfPlayTempo(int tempo) {
    const double exact = tempo * 0.6;
    const double whole = std::ceil(exact - 1e-9);
    if (static_cast<int>(whole * static_cast<double>(1.6666666f)) == tempo)
        return whole;
    return exact;
}

} // namespace

uint32_t MicrosOfPlayTempo(int tempo) {
    return static_cast<uint32_t>(std::lround(60000000.0 / BpmOfPlayTempo(std::max(tempo, 1))));
}

uint32_t ItemQuarterMicros(const TPlayItem& item) {
    return item.Micros > 0 ? item.Micros : MicrosOfPlayTempo(item.Tempo);
}

int64_t StepTicks(int duration, int tempo) {
    // A quarter at play tempo t lasts 128000 / t units and 144 ticks.
    const int64_t ticks = std::llround(static_cast<double>(duration) * std::max(tempo, 1) * kTicksPerQuarter /
                                       double{kQuarterUnitsAtTempoOne});
    return std::max<int64_t>(ticks, 0);
}

namespace {

// Grid points a quarter: 256ths (4 a quarter x 16), their dots and triplets.
constexpr int kPlaceGridPerQuarter = 192;
// Play units a quarter at play tempo t: 128000 / t.
constexpr double kQuarterUnitsAtTempo = kQuarterUnitsAtTempoOne;
// How far a step's units may lie from the value they were reckoned from: a
// rounding, a dot added to a rounded value, a tuplet's value rounded up.
constexpr double kRoundingReach = 1.6;
// At a fast tempo the grid's points lie closer: a length is taken for a point
// only within this share of a grid step, less than half, so that one point at
// most is near.
constexpr double kGridReachShare = 0.45;
constexpr int kLongestStep = 1000000;

// The exact units of a length written `units` at play tempo `tempo`. At a
// tempo whose quarter is a whole number of units (100, 60 a minute, a typed
// score's own) every value to a 256th is whole and the steps are taken as
// they stand: the lengths the builder gives a part of a value there (a
// staccato's third, an ornament's notes) stay as they are.
double ExactUnits(int units, int tempo) {
    if (static_cast<int>(kQuarterUnitsAtTempo) % tempo == 0)
        return units;
    const double grid = kQuarterUnitsAtTempo / tempo / kPlaceGridPerQuarter;
    const double reach = std::min(kRoundingReach, kGridReachShare * grid);
    const double steps = std::round(units / grid);
    const double exact = steps * grid;
    return steps >= 1 && std::abs(exact - units) <= reach ? exact : units;
}

bool IsStep(const TPlayItem& item) {
    return (item.Kind == pkNotes || item.Kind == pkRest || item.Kind == pkSilent) && item.Duration >= 1 &&
           item.Duration < kLongestStep;
}

} // namespace

void TimeStepsFromTheirPlaces(std::vector<TPlayItem>& list) {
    double place = 0;  // exact units from the start of the list
    int64_t start = 0; // the units the list has given its steps so far
    int tempo = 0;
    for (TPlayItem& item : list) {
        if (item.Tempo > 0)
            tempo = item.Tempo;
        if (!IsStep(item) || tempo <= 0)
            continue;
        const int written = item.Duration;
        const double exact = ExactUnits(written, tempo);
        const double end = place + exact;
        const int64_t units = std::llround(end) - start;
        if (exact == written && units == written) {
            start += written; // on the grid already (a typed score's tempo): nothing to carry
            place = end;
            continue;
        }
        if (units >= 1 && units < kLongestStep && StepTicks(static_cast<int>(units), tempo) == StepTicks(written, tempo)) {
            item.Duration = static_cast<int32_t>(units);
            for (int k = 0; k < NoteCount(item); ++k) {
                TPNote& n = item.Notes[k];
                if (n.Length == written)
                    n.Length = item.Duration;
                else if (n.Length > 0 && n.Length < kLongestStep)
                    n.Length = static_cast<int32_t>(
                        std::max<int64_t>(std::llround(place + ExactUnits(n.Length, tempo)) - start, 1));
            }
        }
        start += item.Duration;
        place = end;
    }
}

int MidiChannelOf(int channel) {
    if (channel < 0 || channel > 15)
        return 0;
    return channel < 9 ? channel : std::min(channel + 1, 15);
}

int MidiChannelOf(const TPNote& note) {
    return note.Percussion ? kPercussionMidiChannel : MidiChannelOf(note.Channel);
}

bool MarkTie(TPlayItem& item, int octave, int pitch) {
    const int n = NoteCount(item);
    for (int i = 0; i < n; ++i) {
        TPNote& note = item.Notes[i];
        if (note.Octave == octave && note.Pitch == pitch) {
            note.Tie = kTieContinues;
            return true;
        }
    }
    return false;
}

bool SameNote(const TPNote& a, const TPNote& b) {
    return a.Pitch == b.Pitch && a.Octave == b.Octave && a.Channel == b.Channel;
}

bool EndsWithStep(const TPlayItem& item, const TPNote& note) {
    return note.Length <= item.Duration + kHeldSlack && note.Tie != kTieContinues;
}

bool ItemHasNote(const TPlayItem& item, const TPNote& note) {
    const int n = NoteCount(item);
    for (int i = 0; i < n; ++i)
        if (SameNote(item.Notes[i], note))
            return true;
    return false;
}

int FindNoteIndex(const TPlayItem& item, const TPNote& note) {
    for (int i = 0; i < kPlayNoteSlots; ++i)
        if (SameNote(item.Notes[i], note))
            return i;
    return -1;
}

void SetNotesLength(TPlayItem& dest, const TPlayItem& src, int length) {
    const int n = NoteCount(src);
    for (int i = 0; i < n; ++i) {
        const int k = FindNoteIndex(dest, src.Notes[i]);
        if (k >= 0)
            dest.Notes[k].Length = length;
    }
}

void SetLengthsToStep(TPlayItem& item, int channel) {
    const int n = NoteCount(item);
    for (int i = 0; i < n; ++i)
        if (channel == -1 || item.Notes[i].Channel == channel)
            item.Notes[i].Length = item.Duration;
}

void AppendNote(TPlayItem& item, const TPNote& note) {
    const int n = NoteCount(item);
    if (n >= kPlayNoteSlots)
        return;
    item.Notes[n] = note;
    if (n + 1 < kPlayNoteSlots)
        item.Notes.MarkFree(n + 1);
}

void MergeNotes(TPlayItem& dest, const TPlayItem& src) {
    int f = 0;
    while (f < kPlayNoteSlots - 1 && std::as_const(dest.Notes)[f].Pitch != -1)
        ++f;
    if (f == kPlayNoteSlots - 1)
        return; // no free slot among 0..30
    for (int j = 0; f + j < kPlayNoteSlots && j < kPlayNoteSlots; ++j) {
        dest.Notes.Set(f + j, src.Notes[j]);
        if (src.Notes[j].Pitch == -1)
            break;
    }
}

void MergeNotesFrom(std::vector<TPlayItem>& list, int from, const TPlayItem& item) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < list.size(); ++i)
        MergeNotes(list[i], item);
}

void MergeListStrided(std::vector<TPlayItem>& dest, int start, const std::vector<TPlayItem>& src, int stride) {
    const long long dn = static_cast<long long>(dest.size());
    const long long n = std::max(0LL, std::min(static_cast<long long>(src.size()), dn - start));
    size_t merged = 0;
    for (long long i = 0; i < n; ++i) {
        const long long idx = start + i * stride;
        if (idx < 0 || idx >= dn)
            break;
        MergeNotes(dest[static_cast<size_t>(idx)], src[static_cast<size_t>(i)]);
        ++merged;
    }
    for (size_t i = merged; i < src.size(); ++i)
        dest.push_back(src[i]);
}

void AppendPlayItem(std::vector<TPlayItem>& list, const TPlayItem& item) { list.push_back(item); }

void ClampStepToShortestNote(TPlayItem& item) {
    const int n = NoteCount(item);
    for (int i = 0; i < n; ++i)
        if (item.Notes[i].Length > 5)
            item.Duration = std::min(item.Duration, item.Notes[i].Length);
}
