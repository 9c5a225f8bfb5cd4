// The MIDI import's layout, step 4: systems and pages.
//
// Takes the bars and the staves' items; gives the systems (systems_): the
// page and row of each, the bars it holds, or the parts of a bar too wide for
// a row, with the grid columns of their onsets and the columns added to
// spread the system over its row. As an engraver spaces, each doubling of the
// time to the next onset widens its space by about half, not twice: in a
// system that holds 16ths a 16th takes a column and a quarter, each doubling
// half as much again (SpacingShare); in a system of no shorter values than
// eighths an eighth 1.3 columns, each doubling a little less than half as
// much again. A column keeps two where a sign, a dot, a head set aside or a flag would
// crowd the next, and as many as the signs of the next chord reach into where
// they stand in more than one column (the drawing says how far). A system holds
// whole bars while they fit its row; a bar that would leave the row more than
// a third empty fills it and goes on in the next system. A system's staves
// stand three rows apart, further where the notes of two staves reach towards
// each other in one column, two rows where a page would hold one system only
// and nothing hangs out of them far. A page holds as many systems as fit; a
// first page that would hold one system only holds two where two rows less
// above the first system make room.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQMainScore.h"
#include "render/modTQWestStaff.h"
#include "render/modTQWestRest.h"
#include "render/modTQWestSlur.h"
#include "layout/modTQEngraving.h"
#include "layout/modTQMIDISystems.h"
#include "layout/modTQStaffHeader.h"
#include "layout/modTQStaffSkyline.h"
#include "render/modTQCellOffset.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "render/modTQUnits.h"

using namespace midilayout;

namespace {

// The staff header's columns: where a key signature's last sign ends, as the
// drawing sets it, in columns from the clef cell's left edge, after the
// treble or the bass clef, whichever reaches further; 0 without one.
double KeyInkRight(int sharps) { return StaffKeySignatureColumns(KeyCodeOfSharps(sharps)); }

// The columns an onset's share of a row asks for by the time to the next
// onset, in a system whose shortest time between onsets is `shortest`: as an
// engraver spaces, each doubling of the time widens the space by half, not
// twice. Where the system holds 16ths (or shorter values) a 16th takes a
// column and a quarter (two spaces and a half), an eighth 1.9, a quarter 2.8,
// a half 4.2, a whole 6.3; where its shortest value is an eighth or longer,
// that value takes a column more a doubling over the eighth (an eighth 1.3,
// as the grid rounds two eighths of a beat to two and three columns; a
// quarter 2, a half 3, a whole 4), each doubling of a longer value 1.45 times
// that (the grid's whole columns round towards half as much again: in a
// system of eighths a quarter 1.9, a half 2.7, a whole 4). Between these
// (dotted values, triplets), by the logarithm of the time; a 32nd takes one
// column.
double SpacingShare(int64_t gap, int64_t shortest) {
    constexpr int64_t kSixteenth = kUnitsPerWhole / 16;
    constexpr double kPerDoubling = 1.5;
    const bool fine = shortest < 2 * kSixteenth;
    const int64_t first = fine ? kSixteenth : 2 * kSixteenth;
    const double doublings = std::log2(static_cast<double>(std::max<int64_t>(gap, 1)) / static_cast<double>(first));
    if (!fine) {
        constexpr double kEighth = 1.3, kLongerPerDoubling = 1.45;
        const double base = std::max(
            kEighth,
            1.0 + std::min(std::log2(static_cast<double>(shortest) / static_cast<double>(first)), 3.0));
        const double over =
            std::log2(static_cast<double>(std::max<int64_t>(gap, 1)) / static_cast<double>(shortest));
        return std::max(1.0, base * std::pow(kLongerPerDoubling, std::min(over, 4.0)));
    }
    return std::max(1.0, 1.25 * std::pow(kPerDoubling, std::min(doublings, 4.0)));
}

// The shortest time from one onset of a chunk to the next (or to its end).
int64_t ShortestGap(const std::vector<int64_t>& columns, int64_t to) {
    int64_t shortest = 0;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const int64_t gap = (k + 1 < columns.size() ? columns[k + 1] : to) - columns[k];
        shortest = shortest == 0 ? gap : std::min(shortest, gap);
    }
    return shortest;
}

// Whole grid columns for onsets of the given shares of a row, in groups (the
// beats): each group ends on the column nearest the sum of the shares up to
// its end (a half rounded down), a beat of one onset at least as many
// columns as its own share rounds to, so that a quarter is never narrower
// than an eighth (after a pair of eighths rounded up to three columns it
// keeps its two); within it each onset stands on the column nearest
// its part of the group's columns, so that equal values of a beat differ by
// one column at most, the wider last (a pair of eighths of three columns
// takes one and two, the room falling between the beats). No column is
// narrower than its least width; the columns after a wider one come back to
// their places where they can.
std::vector<int> GridWidths(const std::vector<double>& shares, const std::vector<int>& group,
                            const std::vector<int>& least) {
    auto nearest = [](double x) { return static_cast<int>(std::ceil(x - 0.5 - 1e-9)); };
    const std::size_t n = shares.size();
    std::vector<int> widths(n, 0);
    double before = 0; // the shares before the group
    int at = 0;        // the column the next onset may stand on at the least
    int pos = 0;       // the column of the onset before
    int end = 0;       // the column the group before ends on
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        double sum = 0;
        while (j < n && group[j] == group[i])
            sum += shares[j++];
        const int from = std::max(nearest(before), end);
        const int to = std::max(nearest(before + sum), from + (j - i == 1 ? nearest(sum) : 0));
        end = to;
        double inside = 0;
        for (std::size_t k = i; k < j; ++k) {
            const int want = from + (sum > 0 ? nearest(inside * (to - from) / sum) : 0);
            const int place = std::max(want, at);
            if (k > 0)
                widths[k - 1] = place - pos;
            pos = place;
            at = place + least[k];
            inside += shares[k];
        }
        before += sum;
        if (j == n)
            widths[n - 1] = std::max(to, at) - pos;
        i = j;
    }
    return widths;
}

// The rows a gap between two staves `apart` rows apart (three unless told)
// wants beyond them: three rows leave eight spaces between their lines, a
// row being four spaces; what reaches into the gap from above (`down`, by
// grid column) and from below (`up`) in one column or its neighbours keeps a
// space between; so does what reaches over the whole gap where the other
// staff holds nothing out of its lines there (high notes of a lower staff
// under a rest of the staff above).
double GapWant(const std::map<int, double>& down, const std::map<int, double>& up,
               int apart = engraving::kStaffRowsApart) {
    const double kBetween = kSpacesPerRow * (apart - 1);
    double reach = 0;
    for (const auto& [c, d] : down) {
        reach = std::max(reach, d);
        for (int k = -1; k <= 1; ++k)
            if (const auto at = up.find(c + k); at != up.end())
                reach = std::max(reach, d + at->second);
    }
    for (const auto& [c, u] : up)
        reach = std::max(reach, u);
    return std::max(0.0, (reach + engraving::kStaffGapClearSpaces - kBetween) / kSpacesPerRow);
}

// The rows a gap between two systems three rows apart wants beyond them for
// the tempo marks over the lower system's first staff (`marks`: their columns
// and microseconds a beat), as the marks are set (TempoMarkLift): each
// mark's note and figures where the drawing places them (TempoMarkInk), set
// left to end with the staff where it would run past its end (column `end`),
// rise in whole units of the step the page moves a cell by (CellOffsetRows)
// to keep three quarters of a space over what the staff reaches up with under
// each (its neighbours' columns too, where a beam runs on), and half a space
// from what the staff above reaches down with over its columns, a unit more
// for the rounding up. Every mark counts, those a crowded row leaves out of
// the drawing too.
double TempoMarkGapWant(const std::map<int, double>& down, const std::map<int, double>& up,
                        const std::vector<std::pair<int, uint32_t>>& marks, int end) {
    // In spaces: a step is half of one, a row four; the mark's cell's top
    // stands a row over the lower staff's top line, unlifted.
    constexpr double kBetween = kSpacesPerRow * (engraving::kStaffRowsApart - 1),
                     kUnder = engraving::kTempoMarkOverStaffSpaces,
                     kOver = engraving::kTempoMarkUnderStaffAboveSpaces, kStep = 1.0 / kStepsPerSpace;
    const double unit = kSpacesPerRow * CellOffsetRows();
    auto most = [](const std::map<int, double>& reach, int from, int to) {
        double m = 0;
        for (auto at = reach.lower_bound(from); at != reach.end() && at->first <= to; ++at)
            m = std::max(m, at->second);
        return m;
    };
    double want = 0;
    for (const auto& [col, micros] : marks) {
        TCell cell;
        SetTempoMark(cell, micros);
        const TTempoMarkInk ink = TempoMarkInk(cell);
        const double at = col - TempoMarkSetBack(col, ink.width, end);
        // Each part's columns and how far over the staff's top line its foot
        // stands unlifted.
        struct TSpan {
            int from, to;
            double foot, high;
        };
        std::vector<TSpan> spans;
        double lift = 0;
        for (const TTempoMarkInk::TPart& part : {ink.note, ink.figures}) {
            const TSpan span{static_cast<int>(std::floor(at + part.left)),
                             static_cast<int>(std::ceil(at + part.right)) - 1,
                             kSpacesPerRow - part.bottom * kStep, (part.bottom - part.top) * kStep};
            lift = std::max(lift, most(up, span.from - 1, span.to + 1) + kUnder - span.foot);
            spans.push_back(span);
        }
        double need = 0;
        for (const TSpan& span : spans)
            need = std::max(need, most(down, span.from, span.to) + span.foot + lift + span.high + kOver);
        want = std::max(want, (need + unit - kBetween) / kSpacesPerRow);
    }
    return want;
}

// The column of `columns` (their onsets, in order) that starts at `t`.
std::size_t ColumnAt(const std::vector<int64_t>& columns, int64_t t) {
    return static_cast<std::size_t>(std::lower_bound(columns.begin(), columns.end(), t) - columns.begin());
}

// Each column's stem side as the cells of a staff are written (one column
// an onset), and whether its note has a flag on its stem going up (on no
// beam), two or more (`hooks`).
void StemsAsWritten(const TCellRow& written, std::vector<bool>& up, std::vector<bool>& flag,
                    std::vector<bool>& hooks) {
    for (std::size_t k = 0; k < written.size() && k < up.size(); ++k) {
        const TCell& cell = written[k];
        TWestBeamLine beam;
        if (!IsWestNoteCell(cell, 1))
            continue;
        up[k] = IsStemFlipped(cell);
        flag[k] = up[k] && cell.Note >= kWestEighth && !WestBeamLineAt(written, static_cast<int>(k), beam);
        hooks[k] = flag[k] && cell.Note >= kWest16th;
    }
}

// The columns a note takes so that what it draws right of its heads,
// reaching `reach` columns into its cell, keeps the quarter space the
// drawing keeps (WestQuarterSpaceColumns) from the signs of the next note
// `gap` columns on, which start `from` columns into that note's cell; the
// columns between take one each at the least.
int ColumnsClearOfSigns(float reach, std::size_t gap, float from) {
    return static_cast<int>(std::ceil(reach + WestQuarterSpaceColumns() - from - 1e-4f)) - static_cast<int>(gap - 1);
}

} // namespace

namespace midilayout {

int BeatUnits(int num, int den) {
    constexpr int kThirtySecond = kUnitsPerWhole / 32; // the shortest beat
    const int value = kUnitsPerWhole / std::clamp(den, 1, 32);
    return den == 8 && num > 3 && num % 3 == 0 ? 3 * value : std::max(value, kThirtySecond);
}

int BeamGroupOf(int64_t offset, int barUnits, int beat) {
    constexpr int kEighth = kUnitsPerWhole / 8;
    if (beat <= 0)
        return 0;
    const int eighths = barUnits / kEighth;
    if (beat != kEighth || barUnits % kEighth != 0 || eighths < 5 || eighths % 2 == 0)
        return static_cast<int>(offset / beat);
    // An odd count of eighths, five or more: pairs, the last three together
    // (5/8 2+3, 7/8 2+2+3).
    return static_cast<int>(std::min<int64_t>(offset / (2 * kEighth), (eighths - 3) / 2));
}

uint32_t AccidentalCode(int alter) {
    switch (alter) {
    case 1: return 1u;
    case -1: return 2u;
    case 2: return 6u;
    case -2: return 5u;
    default: return 3u;
    }
}

int FirstNoteColumnOf(int sharps, bool first, int num, int den) {
    const int usual = static_cast<int>(std::abs(sharps) / 3.0 + (first ? 6 : 4));
    if (first) {
        const TCell meter = TimeSignatureCell(num, den);
        return std::max(usual, StaffHeaderColumns(headerwhite::kImport, KeyCodeOfSharps(sharps), &meter) + 2);
    }
    // A lone sign before the head, of any kind the spelling writes, keeps a
    // quarter space from the key's last sign where the drawing sets them.
    float signLeft = 1.0f;
    for (int alter = -2; alter <= 2; ++alter)
        for (const bool whole : {false, true})
            signLeft = std::min(signLeft, ChordSignsLeft({TChordSign{0, static_cast<int>(AccidentalCode(alter))}},
                                                         whole, false));
    const double reach = std::max<double>(TrebleOrBassClefInkRight(), KeyInkRight(sharps));
    return std::max(usual, static_cast<int>(std::ceil(reach + WestQuarterSpaceColumns() - signLeft - 1e-4f)));
}

} // namespace midilayout

int64_t TPagePlanner::TTripletSpan::Point(int k) const {
    return start + std::llround(static_cast<double>(k) * static_cast<double>(end - start) / Notes());
}

int64_t TPagePlanner::TTripletSpan::Nearest(double x) const {
    const double k = std::round((x - static_cast<double>(start)) * Notes() / static_cast<double>(end - start));
    return Point(static_cast<int>(std::clamp(k, -1.0e6, 1.0e6)));
}

int64_t TPagePlanner::TTripletSpan::After(int64_t t) const {
    const int n = Notes();
    int k = static_cast<int>(std::clamp(
        std::floor(static_cast<double>(t - start) * n / static_cast<double>(end - start)), -1.0e6, 1.0e6));
    while (Point(k) <= t)
        ++k;
    return Point(k);
}

int TPagePlanner::TTripletSpan::Value() const {
    // The longest plain value shorter than two of its notes: three triplet
    // eighths stand for two eighths, five 16ths for four.
    const double note = static_cast<double>(end - start) / Notes();
    int value = 1;
    for (double units = kUnitsPerWhole; units / 2 > note && value < 6; units /= 2)
        ++value;
    return value;
}

const TPagePlanner::TTripletSpan* TPagePlanner::SpanAt(const std::vector<TTripletSpan>& spans, int64_t t) {
    auto it = std::upper_bound(spans.begin(), spans.end(), t,
                               [](int64_t x, const TTripletSpan& sp) { return x < sp.start; });
    if (it == spans.begin())
        return nullptr;
    --it;
    return t < it->end ? &*it : nullptr;
}

const TPagePlanner::TKeyFrom& TPagePlanner::KeyOfBarAt(int64_t from) const {
    auto after = std::upper_bound(keyPlan_.begin() + 1, keyPlan_.end(), from,
                                  [](int64_t at, const TKeyFrom& k) { return at < k.from; });
    return *(after - 1);
}

int64_t TPagePlanner::CutBefore(const TChunkPlan& chunk, int64_t at) const {
    // A bar is cut at an onset at or before `at` that lies inside no staff's
    // triplet beat: a triplet is written whole on one system, and every staff
    // of the head and of the rest adds up to the same time.
    auto inside = [&](int64_t t) {
        for (const TStaffPlan& st : staves_)
            if (const TTripletSpan* span = SpanAt(st.triplets, t); span && span->start < t)
                return span->start;
        return int64_t{-1};
    };
    for (int64_t t = at; t > chunk.from;) {
        const int64_t start = inside(t);
        if (start < 0)
            return t;
        t = start; // the start of the triplet group, itself checked again
    }
    return at;
}

std::vector<int> TPagePlanner::ColumnWidths(const TChunkPlan& chunk) const {
    // A column takes grid columns by its share of the row (SpacingShare, by
    // the time to the next onset and the system's shortest), placed on the
    // whole columns of the grid beat by beat (GridWidths): of a pair of
    // eighths in a system of eighths the first takes one column and the second
    // two, the room falling between the beats. A column keeps two where the
    // next column writes an accidental, or where a chord of a second (a head
    // set aside) stands on either of the two, so that no sign runs into a
    // head; so does a dotted value, whose dot stands right of its head, and a
    // note with a flag and its stem up (an eighth or shorter with no other
    // such note of its beat on its staff to share a beam) before a head as
    // high or higher, which the flag would reach, and so does one of two or
    // more flags (a 16th or shorter) before a rest, and a tied note, whose
    // tie needs room between the two heads and stems.
    const int64_t shortest = chunk.shortest > 0 ? chunk.shortest : ShortestGap(chunk.columns, chunk.to);
    if (chunk.widthsFor == shortest)
        return chunk.widths;
    const std::size_t n = chunk.columns.size();
    chunk.firstSignsLeft.assign(chunk.items.size(), 1.0f);
    std::vector<int64_t> gaps;
    for (std::size_t k = 0; k < n; ++k)
        gaps.push_back((k + 1 < n ? chunk.columns[k + 1] : chunk.to) - chunk.columns[k]);
    // Columns kept two wide: on one staff, a sign or a head set aside that
    // would meet what that staff writes in the neighbouring column, or a flag.
    std::vector<bool> roomy(n, false);
    // Where the signs of each column's chord start, set in their columns by
    // the drawing, in columns from its own (the furthest left of any staff;
    // 1 for none), and whether they stand in more than one column.
    std::vector<float> signsLeft(n + 1, 1.0f);
    std::vector<bool> signColumns(n + 1, false);
    // Whether a column's note reaches past its column: its dots, or a head
    // set aside to the right.
    std::vector<bool> past(n + 1, false);
    // The columns each column takes so that its dots and its tie keep clear
    // of the signs of the next column on their staff.
    std::vector<int> clear(n + 1, 0);
    {
        std::map<int64_t, int> onsetColumn;
        for (std::size_t k = 0; k < n; ++k)
            onsetColumn.emplace(chunk.columns[k], static_cast<int>(k));
        for (std::size_t s = 0; s < chunk.items.size() && s < staves_.size(); ++s) {
            std::vector<bool> starts(n + 1, false), accidental(n + 1, false), right(n + 1, false), left(n + 1, false),
                flag(n + 1, false);
            // The top head of each column's note (steps below the middle line; none: far below).
            std::vector<int> top(n + 1, 1000);
            std::vector<bool> dotted(n + 1, false), rest(n + 1, false), hooks(n + 1, false), tied(n + 1, false);
            // The dots of each column's note.
            std::vector<int> dots(n + 1, 0);
            // Each column's chord: whether it has a second, its stem goes up,
            // and the position of its bottom head.
            std::vector<bool> second(n + 1, false), up(n + 1, false);
            std::vector<int> bottom(n + 1, 0);
            std::vector<std::vector<TChordSign>> signs(n + 1);
            std::vector<bool> whole(n + 1, false), chord(n + 1, false);
            // The accidentals as the bar writes them: the chunk starts a bar or a system.
            std::vector<int8_t> memory(128, 99);
            const std::vector<TMIDIStaffItem>& items = chunk.items[s];
            const std::vector<std::vector<THead>> spelled = SpelledHeads(chunk, s, memory);
            auto columnOf = [&](const TMIDIStaffItem& it) { return ColumnAt(chunk.columns, it.start); };
            for (std::size_t i = 0; i < items.size(); ++i) {
                const TMIDIStaffItem& it = items[i];
                const std::size_t k = columnOf(it);
                starts[k] = true;
                dotted[k] = dotted[k] || it.dots > 0;
                if (it.seg < 0) {
                    rest[k] = true;
                    continue;
                }
                dots[k] = std::max(dots[k], it.dots);
                tied[k] = tied[k] || it.tieOn;
                const std::vector<THead>& heads = spelled[i];
                whole[k] = it.value == 1;
                chord[k] = heads.size() > 1;
                for (std::size_t h = 0; h < heads.size(); ++h) {
                    if (heads[h].attr != 0)
                        signs[k].push_back({heads[h].pos, static_cast<int>(heads[h].attr & kAccidMask)});
                    accidental[k] = accidental[k] || heads[h].attr != 0;
                    second[k] = second[k] || (h > 0 && heads[h - 1].pos - heads[h].pos == 1);
                }
                bottom[k] = heads.front().pos;
                top[k] = heads.back().pos;
            }
            // The stems turn, and the notes of a beat share a beam, as the
            // cells are written.
            StemsAsWritten(StaffCellsAsWritten(chunk, s, onsetColumn, spelled), up, flag, hooks);
            // A second sets a head aside to the side the drawing sets it:
            // towards the next column, or towards the column before.
            for (std::size_t k = 0; k < n; ++k) {
                right[k] = second[k] && WestHeadAsideGoesRight(whole[k], up[k]);
                left[k] = second[k] && !right[k];
                const float own = ChordSignsLeft(signs[k], whole[k], left[k]);
                signsLeft[k] = std::min(signsLeft[k], own);
                if (k == 0)
                    chunk.firstSignsLeft[s] = own;
                signColumns[k] = signColumns[k] || ChordSignColumnsReach(signs[k]) > 0.0f;
                past[k] = past[k] || dotted[k] || right[k];
            }
            // The dots of a note, its tie as short as the drawing draws one,
            // and its ledger lines keep clear of the signs of the staff's next
            // note (at j). The first note of the chunk, whose signs reach into
            // the bar line's column, moves right in its cell clear of it, its
            // ledger lines along.
            for (std::size_t k = 0; k + 1 < n; ++k) {
                const bool ledgers = top[k] <= -6 || bottom[k] >= 6;
                const float moved = k == 0 ? WestMovedClearOfBarAtMost(chunk.firstSignsLeft[s]) : 0.0f;
                const float reach = std::max(
                    {tied[k] ? WestTieLeastEnd(whole[k] && chord[k], second[k], up[k] && !whole[k]) : 0.0f,
                     dots[k] > 0 ? WestDotsRight(second[k], up[k], dots[k] > 1) : 0.0f,
                     ledgers ? LedgerLineRight(whole[k], right[k]) + moved : 0.0f});
                std::size_t j = k + 1;
                while (j < n && !starts[j])
                    ++j;
                if (reach > 0.0f && j < n && !signs[j].empty()) {
                    const float from = ChordSignsLeft(signs[j], whole[j], left[j]);
                    clear[k] = std::max(clear[k], ColumnsClearOfSigns(reach, j - k, from));
                }
            }
            for (std::size_t k = 0; k < n; ++k)
                roomy[k] = roomy[k] || (starts[k] && (accidental[k + 1] || left[k + 1])) || (right[k] && starts[k + 1]) ||
                           (flag[k] && top[k + 1] <= top[k]) || (hooks[k] && rest[k + 1]) || (tied[k] && starts[k + 1]) || dotted[k];
        }
    }
    std::vector<double> shares;
    std::vector<int> beats, least;
    for (std::size_t k = 0; k < n; ++k) {
        shares.push_back(SpacingShare(gaps[k], shortest));
        beats.push_back(BeamGroupOf(chunk.columns[k] - chunk.barFrom, chunk.barUnits, chunk.beat));
        least.push_back(std::max(roomy[k] ? 2 : 1, clear[k]));
    }
    // A chord whose signs stand in more than one column takes, before it,
    // the columns its signs reach into besides those of the note there (two
    // where that note reaches past its own); after the bar line that starts
    // the chunk, the chord moves right into its own empty columns (the
    // drawing keeps it clear of the bar line), and takes as many more.
    auto into = [&](std::size_t k) { return static_cast<int>(std::ceil(-signsLeft[k] - 1e-4f)); };
    for (std::size_t k = 0; k + 1 < n; ++k)
        if (signColumns[k + 1])
            least[k] = std::max(least[k], (past[k] ? 2 : 1) + into(k + 1));
    if (n > 0 && signColumns[0])
        least[0] += into(0);
    chunk.widths = GridWidths(shares, beats, least);
    chunk.widthsFor = shortest;
    return chunk.widths;
}

int TPagePlanner::CarriedTieLead(const TChunkPlan& before, const TChunkPlan& first) const {
    // A tie carried over the system break runs on from the left edge of the
    // column before the first notes (after a time signature there), as far
    // as the drawing draws one at the least, and keeps a quarter space from
    // the signs of the note it ends on.
    ColumnWidths(first);
    int lead = 0;
    for (std::size_t s = 0; s < before.items.size() && s < first.firstSignsLeft.size(); ++s) {
        const std::vector<TMIDIStaffItem>& items = before.items[s];
        if (!items.empty() && items.back().seg >= 0 && items.back().tieOn)
            lead = std::max(lead, ColumnsClearOfSigns(WestTieLeastLength(), 1, first.firstSignsLeft[s]) - 1);
    }
    return lead;
}

int TPagePlanner::ChunkWidth(const TChunkPlan& chunk) const {
    int notes = 0;
    for (int w : ColumnWidths(chunk))
        notes += w;
    return (chunk.meterNum > 0 ? 2 : 0) + notes + (chunk.barEnd ? 1 : 0);
}

std::size_t TPagePlanner::MostSystemsOn(std::size_t pages, int rows) const {
    // Staves two rows apart at the closest (StackSystems), three empty rows between systems.
    const int top = std::min(kFirstSystemRow - 1, kLaterSystemRow);
    const std::size_t perPage =
        static_cast<std::size_t>(std::max(0, rows - 2 - top) / (2 * std::max<int>(static_cast<int>(staves_.size()), 1) + 1)) + 1;
    return pages > SIZE_MAX / perPage ? SIZE_MAX : pages * perPage;
}

bool TPagePlanner::PlaceSystems(const std::vector<TBarPlan>& bars, int cols, int rows, std::size_t maxSystems) {
    // Systems of whole bars; their pages and rows once they are filled.
    int meterNum = 0, meterDen = 0;
    FirstMeter(meterNum, meterDen);
    auto firstColumn = [&](bool first, int sharps) { return FirstNoteColumnOf(sharps, first, meterNum, meterDen); };
    systems_.emplace_back();
    systems_.back().keySharps = StartKeySharps();
    int col = firstColumn(true, systems_.back().keySharps), start = col;
    // The system's shortest time between onsets, by which all its bars are
    // spaced (0 while it is empty); its columns from `start` when its bars
    // take that spacing.
    int64_t shortest = 0;
    auto spaceBy = [&](int64_t by) {
        int at = start;
        for (TChunkPlan& c : systems_.back().chunks) {
            c.shortest = by;
            at += ChunkWidth(c);
        }
        return at;
    };
    auto newSystem = [&]() {
        SpreadSystem(systems_.back(), cols - col);
        const int sharps = systems_.back().keySharps;
        systems_.emplace_back();
        systems_.back().keySharps = sharps;
        col = start = firstColumn(false, sharps);
        shortest = 0;
    };
    for (std::size_t b = 0; b < bars.size(); ++b) {
        TChunkPlan chunk;
        chunk.from = bars[b].from;
        chunk.to = bars[b].to;
        chunk.barEnd = true;
        chunk.barFrom = bars[b].from;
        chunk.beat = BeatUnits(bars[b].num, bars[b].den);
        chunk.barUnits = static_cast<int>(bars[b].to - bars[b].from);
        if (bars[b].meterShown && b > 0) {
            chunk.meterNum = bars[b].num;
            chunk.meterDen = bars[b].den;
        }
        const TKeyFrom& key = KeyOfBarAt(bars[b].from);
        chunk.keySharps = key.sharps;
        chunk.keyMinor = key.minor;
        BuildChunk(chunk);
        // A new key starts a system, whose staff headers show it.
        if (!systems_.back().chunks.empty() && systems_.back().keySharps != key.sharps)
            newSystem();
        systems_.back().keySharps = key.sharps;
        for (;;) {
            // The first bar of a later system: its first notes stand clear of
            // a tie carried in.
            if (systems_.size() > 1 && systems_.back().chunks.empty()) {
                systems_.back().lead = CarriedTieLead(systems_[systems_.size() - 2].chunks.back(), chunk);
                col = start = firstColumn(false, key.sharps) + systems_.back().lead;
            }
            // A bar of shorter values than the system held so far spaces the
            // bars before it anew.
            const int64_t own = ShortestGap(chunk.columns, chunk.to);
            const int64_t by = shortest == 0 ? own : std::min(shortest, own);
            chunk.shortest = by;
            const int at = by == shortest ? col : spaceBy(by);
            const int width = ChunkWidth(chunk);
            if (at + width <= cols) {
                col = at + width;
                shortest = by;
                systems_.back().chunks.push_back(std::move(chunk));
                break;
            }
            if (by != shortest)
                spaceBy(shortest);
            // A bar that does not fit the rest of the row starts the next
            // system; only a bar wider than a whole row is cut, its first
            // part filling the row.
            if (!systems_.back().chunks.empty()) {
                newSystem();
                continue;
            }
            // The columns that fit the rest of the row.
            int room = 0;
            {
                int left = cols - col - (chunk.meterNum > 0 ? 2 : 0) - 1;
                for (int w : ColumnWidths(chunk)) {
                    if (w > left)
                        break;
                    left -= w;
                    ++room;
                }
            }
            if (room < 1 || chunk.columns.size() < 2) {
                col += width;
                shortest = by;
                systems_.back().chunks.push_back(std::move(chunk));
                break;
            }
            const int64_t cut = CutBefore(chunk, chunk.columns[static_cast<std::size_t>(std::min<std::size_t>(
                                                    static_cast<std::size_t>(room), chunk.columns.size() - 1))]);
            // A piece of the chunk, in its bar and key.
            const auto piece = [&chunk](int64_t from, int64_t to) {
                TChunkPlan p;
                p.from = from;
                p.to = to;
                p.barFrom = chunk.barFrom;
                p.beat = chunk.beat;
                p.barUnits = chunk.barUnits;
                p.keySharps = chunk.keySharps;
                p.keyMinor = chunk.keyMinor;
                return p;
            };
            TChunkPlan head = piece(chunk.from, cut);
            head.meterNum = chunk.meterNum;
            head.meterDen = chunk.meterDen;
            head.shortest = by;
            BuildChunk(head);
            // Values split at the cut may add onsets: the head shrinks until it fits.
            while (col + ChunkWidth(head) > cols && head.columns.size() > 1) {
                const int64_t to = CutBefore(head, head.columns.back());
                if (to >= head.to)
                    break;
                head.to = to;
                BuildChunk(head);
            }
            const int64_t cutAt = head.to;
            // The head fills the row: the system is spread over what it leaves.
            col += ChunkWidth(head);
            systems_.back().chunks.push_back(std::move(head));
            TChunkPlan rest = piece(cutAt, chunk.to);
            rest.barEnd = true;
            BuildChunk(rest);
            chunk = std::move(rest);
            newSystem();
        }
        if (b + 1 < bars.size() && col >= cols - 1)
            newSystem();
        if (systems_.size() > maxSystems)
            return false;
    }
    // The last system is spread like the others when its music fills half
    // the row; else its staves end at its final bar line.
    if (2 * (cols - col) <= cols - firstColumn(systems_.size() == 1, systems_.back().keySharps))
        SpreadSystem(systems_.back(), cols - col);
    else
        systems_.back().endCol = col - 1;
    StackSystems(rows);
    return true;
}

// StaffReaches' walk over a system: each staff's reach so far, the triplet
// group and the tie it is in, and the accidentals its bar has written.
struct TPagePlanner::TReachWalk {
    // A head's ink past its position, and a bracket over rests clear of the
    // staff, as the drawing sets them.
    const double kHead = WestHeadReach();
    const double kRestBracket = WestRestBracketClear();
    // A tie's ink past the heads it joins, as the drawing bends it.
    const double kTie = WestTieReach();
    // A note of a triplet group: its reach on either side to the end of its
    // own stem on that side (its heads where they reach further), its stem
    // side as written, its lowest and highest heads (steps down from the
    // middle line) and its column.
    struct TGroupNote {
        double stemDown, stemUp;
        double endDown, endUp; // the stem's own end, inside the staff too
        bool up;
        int low, high;
        int col;
    };
    struct TGroup {
        bool open = false;
        int from = 0, to = 0;
        std::vector<TGroupNote> notes;
    };
    // A staff's tie waiting for its last note: its side, its reach so far
    // and its first column; none where `from` is negative.
    struct TTie {
        bool below = false;
        double reach = 0;
        int from = -1;
    };
    const TPagePlanner& planner;
    const bool brackets;
    TStaffReach result;
    std::vector<std::vector<int8_t>> memory;
    std::vector<TGroup> group;
    std::vector<TTie> tie;

    TReachWalk(const TPagePlanner& r, bool withBrackets)
        : planner(r), brackets(withBrackets), memory(r.staves_.size(), std::vector<int8_t>(128, 99)),
          group(r.staves_.size()), tie(r.staves_.size()) {
        result.below.resize(r.staves_.size());
        result.above.resize(r.staves_.size());
    }

    static void Reach(std::map<int, double>& out, int from, int to, double reach) {
        for (int k = from; k <= to; ++k)
            out[k] = std::max(out[k], reach);
    }

    void EndTie(std::size_t s, int to) {
        TTie& t = tie[s];
        Reach(t.below ? result.below[s] : result.above[s], t.from, to, t.reach);
        t.from = -1;
    }

    // How far a triplet group's number stands out, and on which side, and
    // its bracket's line (none where the number stands alone, as the drawing
    // shows it over the written cells `written`).
    double MarkReach(const TGroup& g, const TCellRow& written, bool& markBelow, std::optional<double>& line) const {
        markBelow = !g.notes.empty() && !g.notes.front().up;
        // The mark stands past the stem ends on its side, and past the outer
        // head of a note whose stem goes the other way, by the drawing's
        // answer for each side: a bracket over rests a space past the beam
        // where the drawing stands it there, on the first note's stem side.
        const bool beamOver = brackets && WestTupletBracketBeamFrom(written, g.from, g.to) >= 0;
        const TTupletMarkInk ink = WestTupletMarkInk(markBelow, beamOver),
                             atHeads = WestTupletMarkInk(markBelow, false, true);
        // The ends of a line between the group's first and last notes (in
        // spaces past the staff's outer line on the mark's side) where the
        // drawing moves the lower end of a slanted one; a row is four spaces.
        auto slanted = [markBelow](double& a, double& b) {
            const float side = markBelow ? 1.0f : -1.0f;
            float y1 = side * static_cast<float>(a), y2 = side * static_cast<float>(b);
            WestTupletSlantMove(y1, y2, kSpacesPerRow);
            a = side * y1;
            b = side * y2;
        };
        const bool alone = WestTupletNumberAlone(written, g.from, g.to);
        TWestBeamLine beam;
        if (alone && WestBeamLineAt(written, g.from, beam)) {
            // The number alone stands past the beam, over the middle of its
            // line between the group's first and last stems.
            auto past = [&](int c) {
                const double at = beam.At(static_cast<float>(c));
                return SpacesPastOuterLine(markBelow ? at : -at);
            };
            double first = past(g.from), last = past(g.to);
            slanted(first, last);
            return (first + last) / 2.0 + ink.numberAlone;
        }
        // Over a rest at either end the line runs level, clear of the staff,
        // from the outer of its slanted ends; between its notes a rest moves
        // it nowhere. Over a beam its notes' stems end on the beam's line.
        const TTupletRestEnds rests = WestTupletRestEnds(written, g.from, g.to);
        const bool onBeam =
            beamOver && WestBeamLineAt(written, WestTupletBracketBeamFrom(written, g.from, g.to), beam);
        double stems = 0.0, middle = rests.Any() ? kRestBracket : 0.0, first = 0.0, last = 0.0;
        for (const TGroupNote& note : g.notes) {
            const bool onStem = note.up != markBelow;
            const bool toBeam = onStem && onBeam && note.col >= beam.col0 && note.col <= beam.col1;
            const double from =
                toBeam   ? BeamPast(beam, static_cast<float>(note.col), markBelow)
                : onStem ? (markBelow ? note.stemDown : note.stemUp)
                         : SpacesPastOuterLine(static_cast<double>(markBelow ? note.low : -note.high));
            stems = std::max(stems, from);
            const double end = from + (onStem ? ink.line : atHeads.line);
            middle = std::max(middle, end);
            (&note == &g.notes.front() ? first : last) = end;
        }
        if (alone)
            return stems + ink.numberAlone;
        if (g.notes.size() > 1)
            slanted(first, last);
        const double gain = onBeam && WestTupletBracketBeamTo(written, g.from, g.to) >= 0
                                ? BeamGainAtHooks(g, written, rests, beam, markBelow)
                                : 0.0;
        middle = std::max({middle, first + gain, last + gain});
        // The line from its first note's stem end to its last one's, where
        // those stand (inside the staff too), or over a rest level at the
        // furthest of those, moves out past the stems between them; the
        // number stands over its middle (WestTupletBracketReach).
        if (rests.Any()) {
            first = last = middle;
        } else {
            auto end = [&](const TGroupNote& note) {
                return note.up != markBelow
                           ? StemEnd(note, written, markBelow) + ink.line
                           : SpacesPastOuterLine(static_cast<double>(markBelow ? note.low : -note.high)) +
                                 atHeads.line;
            };
            first = end(g.notes.front());
            last = end(g.notes.back());
            if (g.notes.size() > 1)
                slanted(first, last);
        }
        const TTupletBracketReach reach = BracketReach(g, written, markBelow, first, last, ink);
        line = reach.line;
        return reach.number;
    }

    // Where the stem of a note on the mark's side (below the notes where
    // `below`) ends, in spaces past the staff's outer line there (less than
    // none inside the staff): on its beam's line where it has one.
    static double StemEnd(const TGroupNote& note, const TCellRow& written, bool below) {
        TWestBeamLine beam;
        if (WestBeamLineAt(written, note.col, beam) && beam.up != below)
            return BeamPast(beam, static_cast<float>(note.col), below);
        return below ? note.endDown : note.endUp;
    }

    // How far a group's bracket line and its number reach as the drawing
    // sets them (WestTupletBracketReach), its line's middle from `first` to
    // `last` past the staff's outer line on the mark's side (in spaces, over
    // its first and last notes), moved out to stand past the stem ends of the
    // notes between them as far as it keeps the line from them
    // (WestTupletLinePastInnerStem; the number stands over the group's middle
    // columns); its whole line moves, its end over a note further from those
    // stems too.
    static TTupletBracketReach BracketReach(const TGroup& g, const TCellRow& written, bool below, double first,
                                            double last, const TTupletMarkInk& ink) {
        std::vector<TTupletInnerStem> stems;
        for (std::size_t k = 1; k + 1 < g.notes.size(); ++k)
            if (g.notes[k].up != below)
                stems.push_back({static_cast<double>(g.notes[k].col), StemEnd(g.notes[k], written, below),
                                 WestTupletStemUnderNumber(g.notes[k].col, g.from, g.to)});
        const double x1 = g.notes.empty() ? 0.0 : g.notes.front().col, x2 = g.notes.empty() ? 0.0 : g.notes.back().col;
        return WestTupletBracketReach(below, x1, first, x2, last, stems, ink);
    }

    // How far past the staff's outer line on the mark's side (below it where
    // `below`) a beam's line stands at column `col`, in spaces.
    static double BeamPast(const TWestBeamLine& beam, float col, bool below) {
        const double at = beam.At(std::clamp(col, beam.col0, beam.col1));
        return SpacesPastOuterLine(below ? at : -at);
    }

    // How much further out a slanted beam stands at the hooks of a bracket
    // over rests than at the group's first and last notes, in spaces: the
    // drawing moves the bracket out by it. A hook over a rest at the start
    // stands at the mark's point, one over a rest at the end past the rest
    // (WestTupletRestEndColumns); the beam's line runs through its stems,
    // which stand in their columns as the drawing sets them.
    static double BeamGainAtHooks(const TGroup& g, const TCellRow& written, TTupletRestEnds rests,
                                  const TWestBeamLine& beam, bool below) {
        if (g.notes.empty())
            return 0.0;
        const TCell& note = written[static_cast<std::size_t>(g.notes.front().col)];
        const float stem =
            below ? WestStemDownLeft(note) : WestStemUpRight(note) - WestStemWidthColumns(note.fontSizeR);
        const float c = static_cast<float>(g.notes.front().col), e = static_cast<float>(g.notes.back().col);
        const float from = rests.start ? static_cast<float>(g.from) - stem : c;
        const float to = rests.end ? static_cast<float>(g.to) + WestTupletRestEndColumns(0) - stem : e;
        const double atNotes = std::max(BeamPast(beam, c, below), BeamPast(beam, e, below));
        const double atHooks = std::max(BeamPast(beam, from, below), BeamPast(beam, to, below));
        return std::max(0.0, atHooks - atNotes);
    }

    // How far a group's number reaches where the drawing moves it out past
    // the rests under it (those of the group's middle columns, set off the
    // beam to the number's side): past each rest's ink in the staff's
    // skyline (WestTupletMarkInk); nothing where none is.
    static double NumberPastRests(const TGroup& g, const TStaffSkyline& sky, bool below) {
        const double past = WestTupletMarkInk(below, false).pastRest;
        double reach = 0.0;
        for (int c = (g.from + g.to) / 2; c <= (g.from + g.to + 1) / 2; ++c)
            if (const std::optional<float> rest = sky.At(below ? TSkySide::kBelow : TSkySide::kAbove, c, kSkyRests))
                reach = std::max(reach, SpacesPastOuterLine(*rest) + past);
        return reach;
    }

    // Each note's heads as spelt (none for a rest).
    std::vector<std::vector<THead>> Spell(const TChunkPlan& chunk, std::size_t s) {
        return planner.SpelledHeads(chunk, s, memory[s]);
    }

    // A note's heads and stem at column c of staff s, its tie and its place
    // in the triplet group it is in. The stem of a note on a beam runs to the
    // beam, whose ink Beams counts; the others end where their own length
    // takes them, a flag on the stem of an eighth or shorter.
    void Note(std::size_t s, int c, const TMIDIStaffItem& it, const std::vector<THead>& heads, bool upward,
              bool onBeam, bool inGroup) {
        double down = 0, up = 0;
        for (const THead& h : heads) {
            const int sign = static_cast<int>(h.attr);
            down = std::max(down, SpacesPastOuterLine(static_cast<double>(h.pos)) +
                                      std::max(kHead, sign ? WestSignReach(sign, false) : 0.0));
            up = std::max(up, SpacesPastOuterLine(static_cast<double>(-h.pos)) +
                                  std::max(kHead, sign ? WestSignReach(sign, true) : 0.0));
        }
        const int top = heads.back().pos, bottom = heads.front().pos;
        const double endUp =
            SpacesPastOuterLine(static_cast<double>(-top)) + WestStemReach(it.value, top, true);
        const double endDown =
            SpacesPastOuterLine(static_cast<double>(bottom)) + WestStemReach(it.value, bottom, false);
        // A lone stem's end carries the note's flags, as far past it as
        // the drawing sets their glyphs.
        const double stemUp = std::max(up, endUp + WestFlagReach(it.value, true)),
                     stemDown = std::max(down, endDown + WestFlagReach(it.value, false));
        if (inGroup)
            group[s].notes.push_back(
                {std::max(down, endDown), std::max(up, endUp), endDown, endUp, upward, bottom, top, c});
        if (tie[s].from >= 0) {
            tie[s].reach = std::max(tie[s].reach, (tie[s].below ? down : up) + kTie);
            EndTie(s, c);
        }
        if (it.tieOn)
            tie[s] = {upward, (upward ? down : up) + kTie, c};
        if (it.value >= 2 && !onBeam)
            (upward ? up : down) = upward ? stemUp : stemDown;
        result.below[s][c] = std::max(result.below[s][c], down);
        result.above[s][c] = std::max(result.above[s][c], up);
    }

    // A beam's ink, over the columns from its first note to its last, as the
    // staff's skyline holds it.
    void Beams(std::size_t s, const TStaffSkyline& sky, int columns) {
        for (int k = 0; k < columns; ++k) {
            if (const std::optional<float> up = sky.At(TSkySide::kAbove, k, kSkyBeams))
                Reach(result.above[s], k, k, SpacesPastOuterLine(*up));
            if (const std::optional<float> down = sky.At(TSkySide::kBelow, k, kSkyBeams))
                Reach(result.below[s], k, k, SpacesPastOuterLine(*down));
        }
    }

    // A rest's ink past the outer lines, as the staff's skyline holds it; the
    // longest rests, which the drawing sets between the lines, reach nowhere
    // past them.
    void Rest(std::size_t s, int c, const TStaffSkyline& sky) {
        const std::optional<float> top = sky.At(TSkySide::kAbove, c, kSkyRests),
                                   bottom = sky.At(TSkySide::kBelow, c, kSkyRests);
        if (!top || !bottom)
            return;
        auto atLeast = [c](std::map<int, double>& out, double reach) {
            const auto [at, fresh] = out.emplace(c, reach);
            if (!fresh)
                at->second = std::max(at->second, reach);
        };
        atLeast(result.below[s], SpacesPastOuterLine(*bottom));
        atLeast(result.above[s], SpacesPastOuterLine(*top));
    }

    // Staff s of the chunk whose onsets stand at the columns `colOf`.
    void Staff(const TChunkPlan& chunk, std::size_t s, const std::map<int64_t, int>& colOf) {
        const std::vector<TMIDIStaffItem>& items = chunk.items[s];
        const std::vector<std::vector<THead>> spelled = Spell(chunk, s);
        const TCellRow written = planner.StaffCellsAsWritten(chunk, s, colOf, spelled);
        const TStaffSkyline sky(written, nullptr, kSkyRests | kSkyBeams);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const TMIDIStaffItem& it = items[i];
            const int c = colOf.at(it.start);
            TGroup& g = group[s];
            if (it.triplet && it.tupletStart)
                g = {true, c, c, {}};
            const bool inGroup = g.open && it.triplet;
            if (inGroup)
                g.to = c;
            if (it.seg < 0) {
                Rest(s, c, sky);
            } else {
                TWestBeamLine line;
                if (!spelled[i].empty())
                    Note(s, c, it, spelled[i], IsStemFlipped(written[static_cast<std::size_t>(c)]),
                         WestBeamLineAt(written, c, line), inGroup);
            }
            if (inGroup && it.tupletEnd) {
                g.open = false;
                // The line runs over every column of the group, the number
                // stands over its middle.
                bool markBelow = false;
                std::optional<double> line;
                const double reach = MarkReach(g, written, markBelow, line);
                std::map<int, double>& side = markBelow ? result.below[s] : result.above[s];
                if (line)
                    Reach(side, g.from, g.to, *line);
                Reach(side, (g.from + g.to) / 2, (g.from + g.to + 1) / 2,
                      std::max(reach, NumberPastRests(g, sky, markBelow)));
            }
        }
        Beams(s, sky, static_cast<int>(written.size()));
    }

    // A tie over the system's end (column x) runs to the end of the row.
    void Finish(int x) {
        for (std::size_t s = 0; s < tie.size(); ++s)
            if (tie[s].from >= 0)
                EndTie(s, x);
    }
};

TPagePlanner::TStaffReach TPagePlanner::StaffReaches(const TSystemPlan& system, bool first, bool brackets) const {
    // Each staff's ink beyond its outer lines by grid column, in spaces: a
    // head half a space past its position, its accidental as far as the
    // drawing's sign reaches up and down (WestSignReach); a stem as far past
    // the furthest head from its start as the drawing makes it (WestStemReach:
    // toward the middle line from far out, longer for a 32nd), and the flags
    // of a lone eighth or shorter past it, as the drawing sets their glyphs
    // (WestFlagReach). The
    // stem goes up where the chord's centre lies below the middle line. A
    // rest reaches as far as the drawing's rest does where it is written,
    // set off its beam where the beam would cross it (a 16th set under the
    // beams of high notes hangs below the staff; counted half a space inside
    // the lines, it was drawn on a high note of the staff under it).
    // The stems of a beat's notes take the side the written cells turn them
    // to (StaffCellsAsWritten), and a beam stands over every column between its first
    // and last notes where the drawing sets it in the written cells; the
    // stems of its notes run to it, not their own length past their heads.
    //
    // A triplet group's bracket, or its number alone over notes beamed
    // together, stands on the side its first note's stem takes, its line
    // over every column of the group and its number over the middle one,
    // as far as the drawing places them (WestTupletMarkInk): the line from
    // its first note's stem end or head on that side to its last one's,
    // moved out past the stems between them, the number over the line's
    // middle (WestTupletBracketReach), and past the ink of the rests under
    // the number where the drawing moves it out past them; over a rest at
    // either end of the group (WestTupletRestEnds: one between its notes
    // moves it nowhere) a space and a half clear of the staff at least,
    // running level; over such a rest with its
    // notes beamed, the bracket runs level a space beyond the beam (its line
    // through their stems' ends, and further out by what a slanted one gains
    // at a hook over the rest where the drawing moves it by that:
    // WestTupletBracketBeamTo) and its
    // hooks reach in from there: counted only with `brackets`, as rows a page
    // has to spare (counted always, it cost pages). Whether the number stands
    // alone, and each note's stem side, are the written cells' own.
    //
    // A tie stands on the other side of its note's heads from the stem, as
    // far past the head it leaves or reaches there as the drawing bends it
    // (WestTieReach), over every column from its first note to its last: it
    // is ink between the staves as much as a note is (counted only where a
    // page had rows to spare, a tie under ledger notes ran within 0.8 space
    // of the staff below).
    const std::size_t n = staves_.size();
    TReachWalk walk(*this, brackets);
    // The tempo marks stand at the column of the onset at or before their
    // time, as they are written.
    const std::vector<std::pair<int64_t, uint32_t>> tempi = TempoChanges();
    int meterNum = 0, meterDen = 0;
    FirstMeter(meterNum, meterDen);
    int x = FirstNoteColumnOf(system.keySharps, first, meterNum, meterDen);
    for (const TChunkPlan& chunk : system.chunks) {
        if (chunk.meterNum > 0)
            x += 2;
        if (&chunk == &system.chunks.front())
            x += system.lead;
        int width = 0;
        const std::map<int64_t, int> colOf = ChunkColumnsAt(chunk, x, width);
        for (const std::pair<int64_t, uint32_t>& t : tempi)
            if (t.first >= chunk.from && t.first < chunk.to) {
                const auto onset = colOf.upper_bound(t.first);
                walk.result.tempo.push_back(
                    {onset == colOf.begin() ? x : std::prev(onset)->second, t.second});
            }
        for (std::size_t s = 0; s < n && s < chunk.items.size(); ++s)
            walk.Staff(chunk, s, colOf);
        x += width;
        if (chunk.barEnd) {
            x += 1;
            for (std::vector<int8_t>& m : walk.memory)
                std::fill(m.begin(), m.end(), int8_t{99});
        }
    }
    walk.Finish(x);
    return std::move(walk.result);
}


namespace {

// How many systems a page holds from system `next` on, with the empty rows
// between them (three, or two where that fits one more; `gapAfter` turns a
// gap to three where the staves reach too far, more where the tempo marks
// between them want it) and the row of the first: on
// the first page row 6, or row 5 where that fits one more. Systems past the
// last count as `plain` rows high.
struct TPageFit {
    std::size_t count = 0;
    int gap = 3, top = 0;
};
template <class Height, class GapAfter>
TPageFit FitPage(bool first, std::size_t next, Height height, GapAfter gapAfter, int plain, int rows,
                 std::size_t systems) {
    TPageFit best{0, 3, first ? kFirstSystemRow : kLaterSystemRow};
    for (int gap : {3, 2})
        for (int top : first ? std::vector<int>{kFirstSystemRow, kFirstSystemRow - 1}
                             : std::vector<int>{kLaterSystemRow}) {
            std::size_t fit = 0;
            for (int row = top;; ++fit) {
                const int h = next + fit < systems ? height(next + fit) : plain;
                if (row + h > rows - 2)
                    break;
                row += h + 1 + (next + fit < systems ? gapAfter(next + fit, gap) : gap);
            }
            if (fit > best.count)
                best = {fit, gap, top};
        }
    return best;
}

// Gives the `spare` rows of a page, one by one, to the gaps between staves of
// its systems (`count` from `next`) that stand closer than `wanted` has
// them, the furthest from it first; the rows left.
template <class RowsOf>
int GiveBackRows(RowsOf rowsOf, std::size_t next, std::size_t count, const std::vector<std::vector<int>>& wanted,
                 int spare) {
    // Of gaps as far short, the one of the system given fewest rows yet, so
    // that the systems of the page look alike.
    std::vector<int> given(count, 0);
    for (; spare > 0; --spare) {
        std::size_t bestK = 0, bestS = 0;
        int most = 0;
        for (std::size_t k = next; k < next + count; ++k) {
            const std::vector<int>& at = rowsOf(k);
            for (std::size_t s = 0; s + 1 < at.size(); ++s) {
                const int shortBy = (wanted[k][s + 1] - wanted[k][s]) - (at[s + 1] - at[s]);
                if (shortBy > most || (shortBy == most && most > 0 && given[k - next] < given[bestK - next])) {
                    most = shortBy;
                    bestK = k;
                    bestS = s;
                }
            }
        }
        if (most == 0)
            break;
        ++given[bestK - next];
        std::vector<int>& at = rowsOf(bestK);
        for (std::size_t s = bestS + 1; s < at.size(); ++s)
            ++at[s];
    }
    return spare;
}

// A page before the last is filled to its foot as an engraver fills it: the
// `spare` rows under its last system go, a row at a time to every gap
// between the staves of its systems and between its systems alike, as long
// as a whole round fits (two rounds at the most: a staff stays near its
// neighbours); the rows a round no longer takes go to the gaps between
// systems, two at the most each, and the rows then left to staff gaps spread
// evenly over the page, one each.
template <class RowsOf>
int SpreadPageRows(RowsOf rowsOf, std::size_t next, std::size_t count, std::vector<int>& gaps, int spare) {
    int round = static_cast<int>(count) - 1;
    for (std::size_t k = next; k < next + count; ++k)
        round += static_cast<int>(rowsOf(k).size()) - 1;
    for (int r = 0; r < engraving::kPageFillMostRounds && round > 0 && spare >= round; ++r, spare -= round) {
        for (std::size_t k = next; k < next + count; ++k) {
            std::vector<int>& at = rowsOf(k);
            for (std::size_t s = 1; s < at.size(); ++s)
                at[s] += static_cast<int>(s);
        }
        for (std::size_t k = 0; k + 1 < count; ++k)
            ++gaps[k];
    }
    for (int more = 0; more < engraving::kPageFillMostMoreBetweenSystems; ++more)
        for (std::size_t k = 0; k + 1 < count && spare > 0; ++k, --spare)
            ++gaps[k];
    // Fewer rows than the staff gaps: a row to gaps spread evenly over the page.
    std::vector<std::pair<std::size_t, std::size_t>> staffGaps;
    for (std::size_t k = next; k < next + count; ++k)
        for (std::size_t s = 1; s < rowsOf(k).size(); ++s)
            staffGaps.emplace_back(k, s);
    const std::size_t n = staffGaps.size(), given = static_cast<std::size_t>(std::max(0, spare));
    if (given == 0 || given >= n)
        return spare;
    for (std::size_t i = 0; i < given; ++i) {
        const auto [k, s] = staffGaps[(2 * i + 1) * n / (2 * given)];
        std::vector<int>& at = rowsOf(k);
        for (std::size_t t = s; t < at.size(); ++t)
            ++at[t];
    }
    return 0;
}

} // namespace

std::vector<double> TPagePlanner::StaffGapWants(const TStaffReach& reach) const {
    std::vector<double> wants;
    for (std::size_t s = 0; s + 1 < reach.below.size(); ++s)
        wants.push_back(GapWant(reach.below[s], reach.above[s + 1]));
    return wants;
}

void TPagePlanner::StackSystems(int rows) {
    // A system's staves stand three rows apart, a gap between two staves a row
    // further for each four spaces that their notes and ties reach into it too
    // far (StaffGapWants), as far as a page holds the system alone: the rows go one
    // by one to the gap that wants most. One rule for every page: as many
    // systems as the page holds, the last staff two rows above the grid's
    // foot. Between systems three empty rows, or two (as between the staves of
    // a system) where that fits one more, a gap whose staves reach towards
    // each other too far for two, or too far for the tempo marks over the
    // lower system to stand clear of both (TempoMarkGapWant), counted as
    // three, and a row more for each four spaces the marks want beyond three;
    // the rows the page leaves below its last system then go to the gaps its
    // systems' brackets over rests want between their staves, and to the gaps
    // between systems whose staves (those brackets counted) reach towards each
    // other too far for two, the furthest first, and on every page but the
    // last what is still left spreads the page's gaps (SpreadPageRows), so
    // that it is not left blank under the music. On the first page the title
    // and the tempo sign stand above the first system, at row 6, or at row 5
    // where that fits one more (the tempo sign two rows above it, a row below
    // the title).
    const int plain = 3 * (static_cast<int>(staves_.size()) - 1);
    auto grant = [&](TSystemPlan& system, const std::vector<double>& wants, int room) {
        std::vector<int> more(wants.size(), 0);
        for (int r = 0; r < room; ++r) {
            std::size_t most = wants.size();
            for (std::size_t k = 0; k < wants.size(); ++k)
                if (wants[k] - more[k] > 0 && (most == wants.size() || wants[k] - more[k] > wants[most] - more[most]))
                    most = k;
            if (most == wants.size())
                break;
            ++more[most];
        }
        system.staffRows.assign(1, 0);
        for (int m : more)
            system.staffRows.push_back(system.staffRows.back() + 3 + m);
    };
    // The staff rows of each system by its notes and ties (`staffRows`), and
    // with the brackets over rests and their beams (`fullRows`), which a page
    // takes where they cost it no system.
    std::vector<std::vector<double>> wants;
    std::vector<TStaffReach> plainReaches, reaches;
    std::vector<std::vector<int>> fullRows;
    for (std::size_t k = 0; k < systems_.size(); ++k) {
        plainReaches.push_back(StaffReaches(systems_[k], k == 0, false));
        wants.push_back(StaffGapWants(plainReaches.back()));
        reaches.push_back(StaffReaches(systems_[k], k == 0, true));
        grant(systems_[k], StaffGapWants(reaches.back()), rows - 2 - kLaterSystemRow - plain);
        fullRows.push_back(systems_[k].staffRows);
        grant(systems_[k], wants.back(), rows - 2 - kLaterSystemRow - plain);
    }
    // How far the tempo marks over system k+1 want the staves of system k and
    // the next apart beyond two empty rows between them, in rows, by what
    // their notes and ties (`plainReaches`), or the brackets too, hang out
    // under and over the marks.
    auto marksBeyond = [&](const std::vector<TStaffReach>& r, std::size_t k) {
        if (k + 1 >= systems_.size() || r[k].below.empty())
            return 0.0;
        // The staff under the marks ends with the row, or the piece's final bar line.
        const TSystemPlan& next = systems_[k + 1];
        const int end = &next == &systems_.back() && next.endCol > 0 ? next.endCol + 1 : frmMainTQ->Cols;
        return TempoMarkGapWant(r[k].below.back(), r[k + 1].above.front(), r[k + 1].tempo, end);
    };
    // How far the staves of system k and the next reach towards each other
    // beyond what two empty rows between them hold, in rows, the marks between
    // them counted.
    auto beyond = [&](const std::vector<TStaffReach>& r, std::size_t k) {
        return k + 1 < systems_.size() && !r[k].below.empty()
                   ? std::max(GapWant(r[k].below.back(), r[k + 1].above.front()), marksBeyond(r, k))
                   : 0.0;
    };
    auto between = [&](std::size_t k) { return beyond(reaches, k); };
    // The empty rows between system k and the next as a page is filled: three
    // where their notes reach too far for two, and a row more for each four
    // spaces the tempo marks between them want beyond three.
    auto gapAfter = [&](std::size_t k, int gap) {
        if (beyond(plainReaches, k) <= 0)
            return gap;
        return std::max({gap, 3, 2 + static_cast<int>(std::ceil(marksBeyond(plainReaches, k)))});
    };
    // A page that holds one system only: its staves stand two rows apart
    // where what hangs out of them, ties counted, keeps a space clear in
    // four (`tightRows`), when that puts more systems on the page; the rows
    // the page then leaves go back to the gaps, the most wanted first.
    std::vector<std::vector<int>> tightRows;
    for (std::size_t k = 0; k < systems_.size(); ++k) {
        const std::vector<int>& rowsOf = systems_[k].staffRows;
        tightRows.push_back({0});
        for (std::size_t s = 0; s + 1 < rowsOf.size(); ++s) {
            const bool close = GapWant(reaches[k].below[s], reaches[k].above[s + 1], 2) <= 0;
            tightRows.back().push_back(tightRows.back().back() + (close ? 2 : rowsOf[s + 1] - rowsOf[s]));
        }
    }
    for (std::size_t next = 0, page = 0; next < systems_.size(); ++page) {
        auto heightOf = [&](std::size_t k) { return systems_[k].Height(); };
        TPageFit fit = FitPage(page == 0, next, heightOf, gapAfter, plain, rows, systems_.size());
        const TPageFit closer =
            FitPage(page == 0, next, [&](std::size_t k) { return tightRows[k].back(); }, gapAfter, plain, rows,
                    systems_.size());
        const bool tight = fit.count <= 1 && closer.count > fit.count;
        if (tight) {
            fit = closer;
            for (std::size_t k = next; k < next + fit.count && k < systems_.size(); ++k)
                systems_[k].staffRows = tightRows[k];
        }
        std::size_t count = fit.count;
        const int bestGap = fit.gap, bestTop = fit.top;
        // A system taller than the page keeps the rows the page holds.
        if (count == 0) {
            grant(systems_[next], wants[next], rows - 2 - bestTop - plain);
            count = 1;
        }
        count = std::min(count, systems_.size() - next);
        // The rows of the page's systems and the empty rows after each, for
        // `held` systems from `next`; the rows still left under the last.
        std::vector<int> gaps;
        auto settle = [&](std::size_t held) {
            // The rows the page leaves below its last system go first to the
            // gaps its systems' brackets want between their staves, one system after
            // the other, then to the gaps between systems whose staves reach
            // towards each other too far for two empty rows, the furthest first.
            gaps.assign(held, bestGap);
            for (std::size_t k = 0; k + 1 < held; ++k)
                gaps[k] = gapAfter(next + k, bestGap);
            int spare = rows - 2 - bestTop + 1 + bestGap;
            for (std::size_t k = next; k < next + held; ++k)
                spare -= systems_[k].Height() + 1 + gaps[k - next];
            if (tight)
                spare = GiveBackRows([&](std::size_t k) -> std::vector<int>& { return systems_[k].staffRows; }, next,
                                     held, fullRows, spare);
            for (std::size_t k = next; k < next + held; ++k) {
                const int more = fullRows[k].back() - systems_[k].Height();
                if (more > 0 && more <= spare) {
                    systems_[k].staffRows = fullRows[k];
                    spare -= more;
                }
            }
            if (bestGap < 3)
                for (; spare > 0; --spare) {
                    std::size_t most = held;
                    for (std::size_t k = 0; k + 1 < held; ++k)
                        if (gaps[k] == bestGap && between(next + k) > 0 &&
                            (most == held || between(next + k) > between(next + most)))
                            most = k;
                    if (most == held)
                        break;
                    gaps[most] = 3;
                }
            if (next + held < systems_.size())
                spare = SpreadPageRows([&](std::size_t k) -> std::vector<int>& { return systems_[k].staffRows; }, next,
                                       held, gaps, spare);
            return spare;
        };
        // A last page of one system takes the last system of a page of three
        // or more where it holds both and the page is still filled as far:
        // the piece then ends on a page of two, and no page is added.
        if (count >= 3 && next + count + 1 == systems_.size() &&
            FitPage(false, next + count - 1, heightOf, gapAfter, plain, rows, systems_.size()).count >= 2) {
            std::vector<std::vector<int>> kept;
            for (std::size_t k = next; k < next + count; ++k)
                kept.push_back(systems_[k].staffRows);
            auto restore = [&] {
                for (std::size_t k = next; k < next + count; ++k)
                    systems_[k].staffRows = kept[k - next];
            };
            const int left = settle(count);
            restore();
            if (settle(count - 1) <= left) {
                --count;
            } else {
                restore();
                settle(count);
            }
        } else {
            settle(count);
        }
        for (std::size_t k = 0, row = static_cast<std::size_t>(bestTop); k < count; ++k, ++next) {
            systems_[next].page = static_cast<int>(page);
            systems_[next].row = static_cast<int>(row);
            row += static_cast<std::size_t>(systems_[next].Height() + 1 + gaps[k]);
        }
    }
}

void TPagePlanner::SpreadSystem(TSystemPlan& system, int room) {
    // The columns left at the end of a system widen its bars so that its last
    // bar line ends the row, each onset's share of the row kept as the bars
    // have it (a 16th 1.25, an eighth 1.9, a quarter 2.8 ...): all shares grow by
    // one factor, the largest for which the bars, each onset on the column
    // nearest its grown share and no column narrower than before, still fit
    // the row; the columns then left go, one by one, to the column furthest
    // below its share.
    struct TColumn {
        std::size_t chunk, index;
        int width;
        double share;
    };
    std::vector<TColumn> all;
    double shares = 0;
    int used = 0;
    for (std::size_t c = 0; c < system.chunks.size(); ++c) {
        TChunkPlan& chunk = system.chunks[c];
        const std::vector<int> w = ColumnWidths(chunk);
        chunk.extra.assign(w.size(), 0);
        const int64_t shortest = chunk.shortest > 0 ? chunk.shortest : ShortestGap(chunk.columns, chunk.to);
        for (std::size_t k = 0; k < w.size(); ++k) {
            const int64_t gap = (k + 1 < chunk.columns.size() ? chunk.columns[k + 1] : chunk.to) - chunk.columns[k];
            all.push_back({c, k, w[k], SpacingShare(gap, shortest)});
            shares += all.back().share;
            used += w[k];
        }
    }
    if (room <= 0 || all.empty())
        return;
    const int target = used + room;
    // The beats of the system, numbered from its start, for GridWidths.
    std::vector<int> beats, least;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TChunkPlan& chunk = system.chunks[all[i].chunk];
        beats.push_back(static_cast<int>(all[i].chunk) * 100000 +
                        BeamGroupOf(chunk.columns[all[i].index] - chunk.barFrom, chunk.barUnits, chunk.beat));
        least.push_back(all[i].width);
    }
    std::vector<int> widths;
    auto widthsAt = [&](double factor) {
        std::vector<double> grown;
        for (const TColumn& col : all)
            grown.push_back(factor * col.share);
        widths = GridWidths(grown, beats, least);
        int sum = 0;
        for (int w : widths)
            sum += w;
        return sum;
    };
    double fits = 0, over = 2.0 * target / shares + 1.0;
    for (int step = 0; step < 40; ++step) {
        const double mid = (fits + over) / 2;
        (widthsAt(mid) <= target ? fits : over) = mid;
    }
    int sum = widthsAt(fits);
    for (std::size_t i = 0; i < all.size(); ++i) {
        system.chunks[all[i].chunk].extra[all[i].index] = widths[i] - all[i].width;
        all[i].width = widths[i];
    }
    for (; sum < target; ++sum) {
        std::size_t best = 0;
        double deficit = -1e18;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const double d = target * all[i].share / shares - all[i].width;
            if (d > deficit) {
                deficit = d;
                best = i;
            }
        }
        ++all[best].width;
        ++system.chunks[all[best].chunk].extra[all[best].index];
    }
}

std::map<int64_t, int> TPagePlanner::ChunkColumnsAt(const TChunkPlan& chunk, int x, int& width) const {
    std::map<int64_t, int> colOf;
    const std::vector<int> widths = ColumnWidths(chunk);
    width = 0;
    for (std::size_t k = 0; k < chunk.columns.size(); ++k) {
        colOf[chunk.columns[k]] = x + width;
        width += widths[k] + (k < chunk.extra.size() ? chunk.extra[k] : 0);
    }
    return colOf;
}
