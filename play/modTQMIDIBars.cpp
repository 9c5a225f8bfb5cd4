// The MIDI import's layout, step 3: bars, ties and rests.
//
// Takes the staves' note segments and the file's time signatures; gives the
// bars (4/4 where the file has none) and, for a stretch of a bar (a chunk of
// a system), each staff's items: a note that crosses the stretch's end, or
// lasts no single written value, becomes tied notes of written values; a note
// inside a triplet span becomes notes of the group's value under its bracket;
// the silence of a staff becomes rests as an engraver writes them, and a
// staff silent for a whole bar takes the whole-bar rest.
// The chunk's columns are the onsets of all its items.
#include <algorithm>

#include "play/modTQMIDILayoutSteps.h"

using namespace midilayout;

namespace {

constexpr int kMaxBars = 200000;

// Written values by length in units, longest first: value (1 whole .. 7
// 64th) and dots.
struct TValueOf {
    int units, value, dots;
};
constexpr TValueOf kValues[] = {{336, 1, 2}, {288, 1, 1}, {192, 1, 0}, {168, 2, 2}, {144, 2, 1}, {96, 2, 0},
                                {84, 3, 2},  {72, 3, 1},  {48, 3, 0},  {42, 4, 2},  {36, 4, 1},  {24, 4, 0},
                                {18, 5, 1},  {12, 5, 0},  {9, 6, 1},   {6, 6, 0},   {3, 7, 0}};
static_assert(kValues[0].units == kUnitsPerWhole * 7 / 4 && kValues[std::size(kValues) - 1].units == kFineStep);

// The written values that make up a note's length, longest first.
std::vector<TValueOf> Decompose(int64_t units) {
    std::vector<TValueOf> out;
    while (units >= kFineStep) {
        for (const TValueOf& v : kValues) {
            if (v.units <= units) {
                out.push_back(v);
                units -= v.units;
                break;
            }
        }
    }
    return out;
}

// The written value of a rest of `units` (no dot, or one with `dotted`); null
// when there is none. Timed rests take no whole value: a whole rest is the
// bar rest, timed by the bar counter.
const TValueOf* RestValueOf(int64_t units, bool dotted) {
    for (const TValueOf& v : kValues)
        if (v.units == units && v.value > 1 && (v.dots == 0 || (dotted && v.dots == 1)))
            return &v;
    return nullptr;
}

// The timed rests that fill [a, b) of a bar that starts at barFrom, lasts
// barUnits and is counted in beats of `beat` units, as an engraver writes them:
// a rest never hides a beat. Whole beats take a rest a beat long; in a simple
// metre two beats from the first or third beat share one rest (a half rest
// starts on beat 1 or 3 of 4/4), and three beats fill a bar of three with a
// dotted rest. A part of a beat takes the values that its start is on the grid
// of, longest first, one dot on the beat itself; in a simple metre a value
// that fills the silence up to the next note may start half its length off its
// grid (16th, eighth rest, 16th), while the last two eighths of a compound
// beat take an eighth rest each. No rest is double-dotted.
std::vector<TMIDIStaffItem> BarRests(int64_t a, int64_t b, int64_t barFrom, int barUnits, int beat) {
    std::vector<TMIDIStaffItem> out;
    const bool simple = RestValueOf(beat, false) != nullptr;
    const int64_t beats = beat > 0 ? barUnits / beat : 0;
    while (b - a >= kFineStep) {
        const int64_t off = a - barFrom;
        const TValueOf* v = nullptr;
        if (beat > 0 && off >= 0 && off % beat == 0 && b - a >= beat) {
            const int64_t k = off / beat, whole = std::min((b - a) / beat, beats - k);
            if (simple && k == 0 && beats == 3 && whole == 3)
                v = RestValueOf(3 * beat, true);
            if (!v && simple && k % 2 == 0 && whole >= 2)
                v = RestValueOf(2 * beat, false);
            if (!v)
                v = RestValueOf(beat, !simple);
        }
        if (!v) {
            // Within a beat: up to the next beat, on the grid of the value.
            const int64_t inBeat = beat > 0 ? ((off % beat) + beat) % beat : 0;
            const int64_t end = beat > 0 ? std::min(b, a - inBeat + beat) : b;
            for (const TValueOf& w : kValues) {
                if (w.value == 1 || w.dots == 2 || w.units > end - a)
                    continue;
                const bool onGrid = w.dots == 1 ? inBeat == 0
                                                : inBeat % w.units == 0 ||
                                                      (simple && w.units == end - a && inBeat % (w.units / 2) == 0);
                if (onGrid) {
                    v = &w;
                    break;
                }
            }
        }
        if (!v) {
            // Off every grid (a bar of no whole beats): the longest value that fits.
            for (const TValueOf& w : kValues)
                if (w.value > 1 && w.dots < 2 && w.units <= b - a) {
                    v = &w;
                    break;
                }
        }
        if (!v)
            break;
        TMIDIStaffItem rest;
        rest.start = a;
        rest.units = v->units;
        rest.value = v->value;
        rest.dots = v->dots;
        out.push_back(rest);
        a += v->units;
    }
    return out;
}

// Where a note of [a, b) in a bar that starts at barFrom is tied so that the
// bar's beats show: one that starts after the first beat of a 4/4 bar and
// crosses its middle is tied there; in a compound metre (6/8, 9/8, 12/8) one
// that crosses a dotted-quarter beat is tied on it, unless it starts on a
// beat and lasts whole beats.
std::vector<int64_t> BeatTies(int64_t a, int64_t b, int64_t barFrom, int barUnits, int beat) {
    std::vector<int64_t> ties;
    if (beat == kBeat && barUnits == 4 * kBeat) {
        const int64_t middle = barFrom + 2 * kBeat;
        if (a > barFrom && a < middle && b > middle)
            ties.push_back(middle);
    } else if (beat > 0 && RestValueOf(beat, false) == nullptr && beat % 3 == 0) {
        if ((a - barFrom) % beat == 0 && (b - a) % beat == 0)
            return ties;
        for (int64_t q = barFrom + ((a - barFrom) / beat + 1) * beat; q < b; q += beat)
            ties.push_back(q);
    }
    return ties;
}

// Gives a tempo change at `t` a column of its own: where no staff starts a
// note or rest there, the note or rest of the first staff that sounds over t
// and can be parted there (on the 64ths, outside a triplet group) is parted,
// a note into tied notes, a rest into the rests of its two parts.
void PartItemsAt(std::vector<std::vector<TMIDIStaffItem>>& staves, int64_t t, int64_t barFrom, int barUnits,
                 int beat) {
    for (const std::vector<TMIDIStaffItem>& items : staves)
        for (const TMIDIStaffItem& it : items)
            if (it.start == t)
                return;
    for (std::vector<TMIDIStaffItem>& items : staves) {
        auto over = std::find_if(items.begin(), items.end(), [t](const TMIDIStaffItem& it) {
            return it.start < t && t < it.start + it.units && !it.triplet && (t - it.start) % kFineStep == 0;
        });
        if (over == items.end())
            continue;
        const TMIDIStaffItem whole = *over;
        const int64_t end = whole.start + whole.units;
        std::vector<TMIDIStaffItem> parts;
        if (whole.seg < 0) {
            parts = BarRests(whole.start, t, barFrom, barUnits, beat);
            const std::vector<TMIDIStaffItem> after = BarRests(t, end, barFrom, barUnits, beat);
            parts.insert(parts.end(), after.begin(), after.end());
        } else {
            for (const auto& [a, b] : {std::pair<int64_t, int64_t>{whole.start, t}, {t, end}}) {
                int64_t at = a;
                for (const TValueOf& v : Decompose(b - a)) {
                    TMIDIStaffItem piece = whole;
                    piece.start = at;
                    piece.units = v.units;
                    piece.value = v.value;
                    piece.dots = v.dots;
                    piece.tieOn = true;
                    parts.push_back(piece);
                    at += v.units;
                }
            }
            parts.back().tieOn = whole.tieOn;
        }
        const auto at = items.erase(over);
        items.insert(at, parts.begin(), parts.end());
        return;
    }
}

} // namespace

std::vector<TMIDIStaffItem> TMIDIReader::StaffItems(const TStaffPlan& st, int64_t from, int64_t to, int64_t barFrom,
                                                    int barUnits, int beat) const {
    std::vector<TMIDIStaffItem> items;
    auto putBinary = [&](int64_t a, int64_t b, int seg, bool tieAtEnd) {
        if (seg < 0) {
            const std::vector<TMIDIStaffItem> rests = BarRests(a, b, barFrom, barUnits, beat);
            items.insert(items.end(), rests.begin(), rests.end());
            return;
        }
        const std::vector<int64_t> ties = BeatTies(a, b, barFrom, barUnits, beat);
        for (std::size_t piece = 0; piece <= ties.size(); ++piece) {
            const int64_t pieceEnd = piece < ties.size() ? ties[piece] : b;
            const std::vector<TValueOf> parts = Decompose(pieceEnd - a);
            for (std::size_t k = 0; k < parts.size(); ++k) {
                TMIDIStaffItem it;
                it.start = a;
                it.units = parts[k].units;
                it.value = parts[k].value;
                it.dots = parts[k].dots;
                it.seg = seg;
                it.tieOn = k + 1 < parts.size() || piece < ties.size() || tieAtEnd;
                items.push_back(it);
                a += parts[k].units;
            }
        }
    };
    // Inside a tuplet span of the staff every note and rest is one head of
    // the value it lasts in the group: the group's value, or among triplet
    // eighths, 16ths or quarters the next longer value where it lasts two
    // of their steps (a swung pair is a quarter and an eighth under one 3, a
    // 16th triplet's long-short pair an eighth and a 16th, among triplet
    // quarters a half); a longer one is tied. Quintuplets stay one head a
    // step. A group counts three or six of its value in the time of two, or
    // five in the time of four.
    auto put = [&](int64_t a, int64_t b, int seg, bool tieAtEnd) {
        while (a < b) {
            if (const TTripletSpan* span = SpanAt(st.triplets, a)) {
                const int64_t e = std::min(b, span->end);
                const bool pairs = span->step == kTripletStep || span->step == kSixteenthTripletStep ||
                                   span->step == kQuarterTripletStep;
                for (int64_t after = span->After(a); after <= e; a = after, after = span->After(a)) {
                    const bool pair = pairs && span->After(after) <= e;
                    if (pair)
                        after = span->After(after);
                    TMIDIStaffItem it;
                    it.start = a;
                    it.units = static_cast<int>(after - a);
                    it.value = pair ? span->Value() - 1 : span->Value();
                    it.seg = seg;
                    it.triplet = true;
                    it.tupletStart = a == span->start;
                    it.tupletEnd = after == span->end;
                    it.tieOn = seg >= 0 && (after < b || tieAtEnd);
                    items.push_back(it);
                }
                a = std::max(a, e);
            } else {
                auto next = std::upper_bound(st.triplets.begin(), st.triplets.end(), a,
                                             [](int64_t t, const TTripletSpan& sp) { return t < sp.start; });
                const int64_t e = next == st.triplets.end() ? b : std::min(b, next->start);
                putBinary(a, e, seg, e < b || tieAtEnd);
                a = e;
            }
        }
    };
    // The first segment that ends after `from`.
    auto first = std::upper_bound(st.segs.begin(), st.segs.end(), from,
                                  [](int64_t t, const std::pair<int64_t, int64_t>& s) { return t < s.second; });
    int64_t at = from;
    for (auto it = first; it != st.segs.end() && it->first < to; ++it) {
        const int64_t a = std::max(it->first, from), b = std::min(it->second, to);
        if (a > at)
            put(at, a, -1, false);
        const std::size_t seg = static_cast<std::size_t>(it - st.segs.begin());
        put(a, b, static_cast<int>(seg), it->second > to || (seg < st.tied.size() && st.tied[seg]));
        at = b;
    }
    if (at < to)
        put(at, to, -1, false);
    return items;
}

void TMIDIReader::BuildChunk(TChunkPlan& chunk) const {
    chunk.items.clear();
    chunk.widths.clear();
    chunk.widthsFor = -1;
    for (const TStaffPlan& st : staves_)
        chunk.items.push_back(StaffItems(st, chunk.from, chunk.to, chunk.barFrom, chunk.barUnits, chunk.beat));
    // A staff silent for a whole bar takes the whole-bar rest; where every
    // staff is silent the player times the bar by the top staff's rest.
    if (chunk.from == chunk.barFrom && chunk.to == chunk.barFrom + chunk.barUnits) {
        for (std::vector<TMIDIStaffItem>& items : chunk.items) {
            if (!std::all_of(items.begin(), items.end(),
                             [](const TMIDIStaffItem& it) { return it.seg < 0 && !it.triplet; }))
                continue;
            TMIDIStaffItem whole;
            whole.start = chunk.barFrom;
            whole.units = chunk.barUnits;
            whole.value = 1;
            whole.barRest = true;
            items = {whole};
        }
    }
    // Every tempo change inside the chunk stands at a column of its time.
    for (auto t = std::upper_bound(tempoTimes_.begin(), tempoTimes_.end(), chunk.from);
         t != tempoTimes_.end() && *t < chunk.to; ++t)
        PartItemsAt(chunk.items, *t, chunk.barFrom, chunk.barUnits, chunk.beat);
    // The columns: every onset of a note or rest. A rest spans the onsets of
    // the other staves within it, as the whole-bar rest does: the bar counter
    // times each column to the next onset of any staff.
    std::vector<int64_t> cols;
    for (const auto& items : chunk.items)
        for (const TMIDIStaffItem& it : items)
            cols.push_back(it.start);
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    chunk.columns = cols;
}

bool TMIDIReader::PlanBars(std::vector<TBarPlan>& bars, std::size_t maxBars) {
    // Bars from the time signatures.
    bars.clear();
    {
        std::vector<std::pair<int64_t, std::pair<int, int>>> meters;
        for (const TMIDIMeterAt& m : Meters)
            if (m.den >= 1 && m.den <= 32 && m.num >= 1)
                meters.push_back({UnitsOfTick(m.tick) / kStep * kStep, {m.num, m.den}});
        int num = 4, den = 4;
        std::size_t mi = 0;
        int shownNum = 0, shownDen = 0;
        for (int64_t t = 0; t < pieceEnd_;) {
            while (mi < meters.size() && meters[mi].first <= t) {
                num = meters[mi].second.first;
                den = meters[mi].second.second;
                ++mi;
            }
            int64_t end = t + static_cast<int64_t>(num) * (kUnitsPerWhole / den);
            if (mi < meters.size() && meters[mi].first < end)
                end = meters[mi].first;
            const bool shown = num != shownNum || den != shownDen;
            bars.push_back({t, end, num, den, shown});
            shownNum = num;
            shownDen = den;
            t = end;
            if (bars.size() > std::min<std::size_t>(kMaxBars, maxBars)) {
                Message.clear();
                MessageId = kMsgTooLarge;
                return false;
            }
        }
        if (!bars.empty()) {
            TimeNumerator = static_cast<int8_t>(std::clamp(bars.front().num, 1, 127));
            TimeDenominator = static_cast<uint8_t>(bars.front().den);
        }
    }
    return true;
}
