// The MIDI import's layout, step 2: quantise, and triplets.
//
// Takes the notes and each note's staff (and, to drop the triplet groups that
// another staff crosses, the bars); gives each staff's note segments on the
// grid of written values: chords by onset, their keys, onsets and ends in
// layout units, the ties of notes held past the next onset, the staff's
// triplet spans, and the end of the piece. Onsets and ends are rounded to
// 32nds, or to triplet eighths in a beat (triplet 16ths in half a beat) whose
// onsets lie nearer to those, as long as the other staves start their notes on
// that grid too (or straight on the group's middle), or to 64ths in an eighth whose onsets stand on them and
// that the 32nds cannot hold apart; a note the grid would put on the onset of
// the note before it keeps an onset of its own, and a grace it would strike
// with the note it leads to a 32nd before that note; a short gap before the next
// onset of a staff is given to the note before it; the keys of a strummed
// chord are one chord at its first key's onset.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "play/modTQMIDILayoutSteps.h"

using namespace midilayout;

namespace {

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// A time in units on a grid of `grid` units, to the nearest point.
int64_t Snap(double x, int grid) { return static_cast<int64_t>(std::llround(x / grid)) * grid; }

// Whether `span` units from b lie whole in a bar of whole beats of that length,
// by the bars' lengths from their starts (`barLengths`, in units).
bool BeatFitsBars(const std::vector<std::pair<int64_t, int>>& barLengths, int64_t b, int span) {
    int64_t from = 0;
    int length = kUnitsPerWhole;
    for (const auto& [at, len] : barLengths) {
        if (at > b) {
            if (at < b + span)
                return false;
            break;
        }
        from = at;
        length = len;
    }
    return length % span == 0 && (b - from) % span == 0;
}

// Whether `span` units from b, b on a beat of its bar, lie in one bar.
bool BeatsLieInOneBar(const std::vector<std::pair<int64_t, int>>& barLengths, int64_t b, int span) {
    int64_t from = 0;
    int length = kUnitsPerWhole;
    for (const auto& [at, len] : barLengths) {
        if (at > b)
            break;
        from = at;
        length = len;
    }
    const int64_t inBar = (b - from) % length;
    // A later meter's bar line within the span ends the bar.
    const auto after = std::upper_bound(barLengths.begin(), barLengths.end(), b,
                                        [](int64_t t, const std::pair<int64_t, int>& m) { return t < m.first; });
    return inBar % kBeat == 0 && inBar + span <= length && (after == barLengths.end() || after->first >= b + span);
}

} // namespace

bool TMIDIReader::StraightAgainstSpan(const TTripletSpan& span, int64_t t) {
    // Two straight notes of another staff against the three of a triplet
    // group: the play list times each staff's own notes in the bar.
    return 2 * (t - span.start) == span.end - span.start;
}

// A note of a staff in units, as the file times it.
struct TMIDIReader::TRawNote {
    double on, off;
    uint8_t key;
    int strike; // track and channel: who strikes the key
};

void TMIDIReader::QuantiseStaves(const std::vector<TMIDIFileNote>& notes, const std::vector<int>& staffOfNote,
                                 bool findSpans) {
    // Each staff's note segments: chords by onset, each lasting to its longest
    // note or to the staff's next onset, whichever comes first. Onsets and ends
    // fall on 32nds, or on triplet eighths in a beat where three onsets lie
    // nearer to those.
    std::vector<std::vector<TRawNote>> byStaff = RawNotesByStaff(notes, staffOfNote);
    pieceEnd_ = 0;
    if (findSpans) {
        const std::vector<std::pair<int64_t, int>> barLengths = BarLengthsInUnits();
        for (std::size_t s = 0; s < staves_.size(); ++s)
            staves_[s].triplets = TripletSpansOf(byStaff[s], barLengths);
        DropSpansOffOtherGrids(byStaff);
    }
    // Where the last sound of the piece ends on the 32nds (a note a 32nd at
    // least, to the next 16th when the silence before it is the note's
    // articulation): no staff's last note is held past it.
    int64_t soundEnd = 0;
    for (std::size_t s = 0; s < staves_.size(); ++s) {
        staves_[s].asWritten = PlayedAsWritten(byStaff[s]);
        ReadableEnds(byStaff[s], staves_[s].triplets, staves_[s].asWritten);
        for (const TRawNote& r : byStaff[s]) {
            const double sixteenth = kBeat / 4.0;
            const double next = std::ceil(r.off / sixteenth) * sixteenth;
            const int64_t end = (next - r.off) * 4 <= r.off - r.on ? static_cast<int64_t>(next) : Snap(r.off, kStep);
            soundEnd = std::max({soundEnd, end, Snap(r.on, kStep) + kStep});
        }
    }
    for (std::size_t s = 0; s < staves_.size(); ++s) {
        TStaffPlan& st = staves_[s];
        const std::vector<std::vector<int64_t>> ends = ChordSegments(st, byStaff[s]);
        FitSegmentEnds(st, soundEnd);
        HoldOverlappingNotes(st, ends);
        for (const auto& seg : st.segs)
            pieceEnd_ = std::max(pieceEnd_, seg.second);
    }
}

std::vector<std::vector<TMIDIReader::TRawNote>> TMIDIReader::RawNotesByStaff(const std::vector<TMIDIFileNote>& notes,
                                                                             const std::vector<int>& staffOfNote) const {
    const double ppq = std::max(TicksPerQuarter(), 1);
    std::vector<std::vector<TRawNote>> byStaff(staves_.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TMIDIFileNote& n = notes[i];
        byStaff[static_cast<std::size_t>(staffOfNote[i])].push_back(
            {static_cast<double>(n.on) * kBeat / ppq, static_cast<double>(n.off) * kBeat / ppq, n.key, n.track * 16 + n.channel});
    }
    for (auto& list : byStaff) {
        std::stable_sort(list.begin(), list.end(), [](const TRawNote& a, const TRawNote& b) { return a.on < b.on; });
        // Two tracks of one channel that share a staff are one instrument: a
        // key the second strikes within a 32nd of the first (a part doubled
        // by hand) is the first's note, held to the later end of the two.
        std::vector<TRawNote> once;
        once.reserve(list.size());
        for (const TRawNote& r : list) {
            auto doubled = std::find_if(once.rbegin(), once.rend(), [&r](const TRawNote& o) {
                return r.on - o.on >= kStep ||
                       (o.key == r.key && o.strike != r.strike && o.strike % 16 == r.strike % 16);
            });
            if (doubled != once.rend() && r.on - doubled->on < kStep)
                doubled->off = std::max(doubled->off, r.off);
            else
                once.push_back(r);
        }
        list = std::move(once);
        JoinStrums(list);
    }
    return byStaff;
}

void TMIDIReader::JoinStrums(std::vector<TRawNote>& list) {
    // A strum lies within a 32nd of the grid point its first key stands on
    // (so each key sounds within 1/8 beat of where the file strikes it), strikes
    // each key once, and holds every key together for at least a 32nd and
    // twice as long as the strum takes: a run or a grace, let go as the next
    // key comes, is no chord.
    auto onStep = [](double on) { return std::abs(on / kStep - std::round(on / kStep)) < 1e-9; };
    for (std::size_t i = 0; i < list.size();) {
        const double first = list[i].on;
        const double base = std::min(first, static_cast<double>(Snap(first, kStep)));
        std::size_t end = i + 1;
        while (end < list.size() && list[end].on - base < kStep &&
               (list[end].on == first || !onStep(list[end].on)) &&
               std::none_of(list.begin() + static_cast<std::ptrdiff_t>(i),
                            list.begin() + static_cast<std::ptrdiff_t>(end),
                            [&](const TRawNote& r) { return r.key == list[end].key; }))
            ++end;
        // The longest run of those keys that sounds together long enough.
        for (; end > i + 1; --end) {
            const double last = list[end - 1].on;
            double together = std::numeric_limits<double>::max();
            for (std::size_t k = i; k < end; ++k)
                together = std::min(together, list[k].off - last);
            if (last > first && together >= std::max<double>(kStep, 2 * (last - first)))
                break;
        }
        for (std::size_t k = i + 1; k < end; ++k)
            list[k].on = first;
        i = end;
    }
}

std::vector<std::pair<int64_t, int>> TMIDIReader::BarLengthsInUnits() const {
    // The meters in units: a triplet beat must lie whole in a bar of whole beats.
    std::vector<std::pair<int64_t, int>> barLengths; // from, bar length
    for (const TMIDIMeterAt& m : Meters)
        if (m.den >= 1 && m.den <= 32 && m.num >= 1)
            barLengths.push_back({UnitsOfTick(m.tick) / kStep * kStep, m.num * (kUnitsPerWhole / m.den)});
    return barLengths;
}

std::vector<TMIDIReader::TTripletSpan>
TMIDIReader::TripletSpansOf(const std::vector<TRawNote>& list, const std::vector<std::pair<int64_t, int>>& barLengths) {
    // Tuplet spans of each staff. Two beats are written in triplet quarters
    // when their onsets fall on that grid and one stands on the third of the
    // second beat (no onset on its beat); a beat in triplet eighths, or in
    // five 16ths when four onsets at least fall on its fifths; a half beat in
    // triplet 16ths: each onset on a point of its own and nearer to it than
    // to the 32nds. A window whose three onsets fall on its three triplet
    // points is one in any case.
    constexpr double kTripletSlack = 0.8; // units an onset may stand off the tuplet grid
    constexpr int kQuintuplet = 5;
    std::vector<TTripletSpan> spans;
    // A window's onsets (those that round to it on the 32nds, a quick
    // second strike counted once) on the grid of `span`: whether they fit
    // it, and the points they fall on.
    auto fits = [&](const TTripletSpan& span, std::vector<int64_t>& points) {
        points.clear();
        auto first = std::lower_bound(list.begin(), list.end(), static_cast<double>(span.start) - kStep / 2.0,
                                      [](const TRawNote& r, double x) { return r.on < x; });
        double binary = 0, tuplet = 0, worst = 0;
        double last = -1e18;
        for (auto it = first; it != list.end() && Snap(it->on, kStep) < span.end; ++it) {
            if (Snap(it->on, kStep) < span.start || it->on - last <= 2.0)
                continue;
            last = it->on;
            const int64_t p = span.Nearest(it->on);
            if (p >= span.end || (!points.empty() && p == points.back()))
                return false;
            points.push_back(p);
            binary += std::abs(it->on - static_cast<double>(Snap(it->on, kStep)));
            const double off = std::abs(it->on - static_cast<double>(p));
            tuplet += off;
            worst = std::max(worst, off);
        }
        const bool threeOnTriplet = points.size() == 3 && span.step == kTripletStep && span.end - span.start == kBeat;
        return !points.empty() && tuplet < binary && (threeOnTriplet || worst <= kTripletSlack);
    };
    std::vector<int64_t> points;
    for (std::size_t i = 0; i < list.size();) {
        const int64_t beat = Snap(list[i].on, kStep) / kBeat * kBeat;
        const TTripletSpan quarters{beat, beat + 2 * kBeat, kQuarterTripletStep};
        const TTripletSpan eighths{beat, beat + kBeat, kTripletStep};
        const TTripletSpan fifths{beat, beat + kBeat, 0, kQuintuplet};
        int64_t next = beat + kBeat;
        if (BeatsLieInOneBar(barLengths, beat, 2 * kBeat) && fits(quarters, points) &&
            std::find(points.begin(), points.end(), quarters.Point(2)) != points.end()) {
            spans.push_back(quarters);
            next = quarters.end;
        } else if (BeatFitsBars(barLengths, beat, kBeat) && fits(eighths, points)) {
            spans.push_back(eighths);
        } else if (BeatFitsBars(barLengths, beat, kBeat) && fits(fifths, points) && points.size() + 1 >= kQuintuplet) {
            spans.push_back(fifths);
        } else {
            for (const int64_t half : {beat, beat + kBeat / 2})
                if (BeatFitsBars(barLengths, half, kBeat / 2) &&
                    fits({half, half + kBeat / 2, kSixteenthTripletStep}, points))
                    spans.push_back({half, half + kBeat / 2, kSixteenthTripletStep});
        }
        std::size_t j = i;
        while (j < list.size() && Snap(list[j].on, kStep) < next)
            ++j;
        i = std::max(j, i + 1);
    }
    return spans;
}

void TMIDIReader::DropSpansOffOtherGrids(const std::vector<std::vector<TRawNote>>& byStaff) {
    // The staves sound column by column: a span stands only where the
    // onsets of every other staff, on their own grid, fall on its grid too.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t s = 0; s < staves_.size(); ++s) {
            std::vector<TTripletSpan>& spans = staves_[s].triplets;
            for (std::size_t k = 0; k < spans.size();) {
                const TTripletSpan span = spans[k];
                bool clash = false;
                for (std::size_t o = 0; o < staves_.size() && !clash; ++o) {
                    if (o == s)
                        continue;
                    const auto& list = byStaff[o];
                    auto it = std::lower_bound(list.begin(), list.end(), static_cast<double>(span.start) - kStep,
                                               [](const TRawNote& r, double x) { return r.on < x; });
                    for (; it != list.end() && it->on < static_cast<double>(span.end) + kStep && !clash; ++it) {
                        const TTripletSpan* own = SpanAt(staves_[o].triplets, Snap(it->on, kStep));
                        const int64_t p = own ? own->Nearest(it->on) : Snap(it->on, kStep);
                        clash = p > span.start && p < span.end && !span.OnPoint(p) &&
                                !(own == nullptr && StraightAgainstSpan(span, p));
                    }
                }
                if (clash) {
                    spans.erase(spans.begin() + static_cast<std::ptrdiff_t>(k));
                    changed = true;
                } else {
                    ++k;
                }
            }
        }
    }
}

std::vector<TMIDIReader::TTripletSpan> TMIDIReader::FineSpansOf(const std::vector<TRawNote>& list,
                                                                 const std::vector<TTripletSpan>& triplets) {
    constexpr int kEighth = kBeat / 2;
    constexpr double kSlack = kFineStep / 6.0; // units an onset may stand off its 64th
    std::vector<TTripletSpan> spans;
    for (std::size_t i = 0; i < list.size();) {
        const int64_t from = static_cast<int64_t>(std::floor(list[i].on / kEighth)) * kEighth;
        std::size_t j = i;
        while (j < list.size() && list[j].on < static_cast<double>(from + kEighth))
            ++j;
        // The eighth's onsets, a key struck with others at one time counted once.
        std::vector<double> onsets;
        for (std::size_t k = i; k < j; ++k)
            if (onsets.empty() || list[k].on - onsets.back() > kSlack)
                onsets.push_back(list[k].on);
        // A figure of three strokes at least (a roll, a run): two quick
        // notes (a grace, a flam) keep the 32nds, the later a step on.
        bool crowded = false, fine = onsets.size() > 2;
        for (std::size_t k = 0; k < onsets.size() && fine; ++k) {
            fine = std::abs(onsets[k] - static_cast<double>(Snap(onsets[k], kFineStep))) <= kSlack &&
                   (k == 0 || Snap(onsets[k], kFineStep) > Snap(onsets[k - 1], kFineStep));
            crowded = crowded || (k > 0 && Snap(onsets[k], kStep) <= Snap(onsets[k - 1], kStep));
        }
        if (fine && crowded && !SpanAt(triplets, from) && !SpanAt(triplets, from + kEighth - 1))
            spans.push_back({from, from + kEighth, kFineStep});
        i = std::max(j, i + 1);
    }
    return spans;
}

bool TMIDIReader::IsGraceBefore(const std::vector<TRawNote>& list, std::size_t i, const std::vector<int64_t>& gridOf) {
    // A note shorter than a 32nd, struck alone just before a grid point and
    // let go as the next note (another key) is struck on that point.
    constexpr double kSlack = kStep / 4.0; // units apart that strike at one time
    if (i + 1 >= list.size())
        return false;
    const TRawNote& grace = list[i];
    const TRawNote& main = list[i + 1];
    const double point = static_cast<double>(gridOf[i]);
    return grace.off - grace.on < kStep && grace.on < point - kSlack && std::abs(main.on - point) <= kSlack &&
           (i == 0 || grace.on - list[i - 1].on > kSlack) && main.key != grace.key && grace.off <= main.on + kSlack &&
           gridOf[i + 1] == gridOf[i];
}

std::vector<std::vector<int64_t>> TMIDIReader::ChordSegments(TStaffPlan& st, const std::vector<TRawNote>& list) {
    st.segs.clear();
    st.keys.clear();
    st.fine = FineSpansOf(list, st.triplets);
    auto snapTime = [&](double x) {
        if (SpanAt(st.fine, Snap(x, kFineStep)))
            return Snap(x, kFineStep);
        const TTripletSpan* span = SpanAt(st.triplets, Snap(x, kStep));
        return span ? span->Nearest(x) : Snap(x, kStep);
    };
    auto stepAt = [&](int64_t t) {
        if (SpanAt(st.fine, t))
            return int64_t{kFineStep};
        const TTripletSpan* span = SpanAt(st.triplets, t);
        return span ? span->After(t) - t : int64_t{kStep};
    };
    std::vector<bool> placed(list.size(), false);
    std::vector<std::vector<int64_t>> ends; // per segment, where the file ends each key
    std::vector<int64_t> gridOf(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        gridOf[i] = snapTime(list[i].on);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (placed[i])
            continue;
        // A grace the grid would strike with the note it leads to keeps its
        // own time, a 32nd before that note, where the 32nds run and the
        // chord before it leaves room; the keys of that chord that the grid
        // ended on the note's onset (let go as the grace came) end where the
        // grace now starts.
        if (IsGraceBefore(list, i, gridOf) && gridOf[i] >= kStep && stepAt(gridOf[i]) == kStep &&
            stepAt(gridOf[i] - kStep) == kStep &&
            (st.segs.empty() || st.segs.back().first < gridOf[i] - kStep)) {
            gridOf[i] -= kStep;
            if (!ends.empty())
                for (int64_t& e : ends.back())
                    if (e > gridOf[i] && e <= gridOf[i] + kStep)
                        e = gridOf[i];
        }
        // The notes that fall on one onset of the grid are a chord; a
        // channel of a track that strikes a key again there (a quick repeat, a
        // grace) gives the strike an onset of its own. A note the grid
        // puts on the onset before it keeps its own, a step later: no
        // note is lost to the grid.
        const int64_t gridOn = gridOf[i];
        int64_t on = gridOn;
        bool join = false; // too far from its time a step later: the chord before takes it
        if (!st.segs.empty() && on <= st.segs.back().first) {
            on = st.segs.back().first + stepAt(st.segs.back().first);
            join = static_cast<double>(on) - list[i].on > kStep;
            // unless that chord has the key a strike here strikes again
            for (std::size_t j = i; join && j < list.size() && gridOf[j] == gridOn; ++j) {
                const auto& before = st.keys.back();
                join = placed[j] || std::find(before.begin(), before.end(), list[j].key) == before.end();
            }
        }
        int64_t end = on;
        std::vector<uint8_t> keys;
        std::vector<int64_t> keyEnds;
        if (join) {
            on = st.segs.back().first;
            end = st.segs.back().second;
            keys = st.keys.back();
            keyEnds = ends.back();
            st.segs.pop_back();
            st.keys.pop_back();
            ends.pop_back();
        }
        std::vector<std::pair<uint8_t, int>> struck;
        for (std::size_t j = i; j < list.size() && gridOf[j] == gridOn; ++j) {
            if (placed[j])
                continue;
            const std::pair<uint8_t, int> strike{list[j].key, list[j].strike};
            if (std::find(struck.begin(), struck.end(), strike) != struck.end())
                continue;
            struck.push_back(strike);
            placed[j] = true;
            const int64_t off = snapTime(list[j].off);
            end = std::max(end, off);
            const auto at = std::find(keys.begin(), keys.end(), list[j].key);
            if (at == keys.end()) {
                keys.push_back(list[j].key);
                keyEnds.push_back(off);
            } else {
                int64_t& e = keyEnds[static_cast<std::size_t>(at - keys.begin())];
                e = std::max(e, off);
            }
        }
        end = std::max(end, on + stepAt(on));
        st.segs.push_back({on, end});
        st.keys.push_back(keys);
        ends.push_back(keyEnds);
    }
    return ends;
}

void TMIDIReader::FitSegmentEnds(TStaffPlan& st, int64_t soundEnd) {
    for (std::size_t i = 0; i < st.segs.size(); ++i) {
        auto& seg = st.segs[i];
        const TTripletSpan* span = SpanAt(st.triplets, seg.first);
        // After the staff's last note the next 16th stands for the next onset,
        // unless the piece's last sound ends before it: the piece ends there.
        const int64_t sixteenth = kBeat / 4;
        const int64_t next = i + 1 < st.segs.size()
                                 ? st.segs[i + 1].first
                                 : std::min((seg.second + sixteenth - 1) / sixteenth * sixteenth,
                                            std::max(seg.second, soundEnd));
        seg.second = std::min(seg.second, next);
        const int64_t gap = next - seg.second;
        if (span) {
            // A tuplet note ending in its group lasts whole steps of it,
            // one at least, its end rounded up to the group's grid;
            // silence of whole steps before the next note or the group's
            // end stays a rest.
            if (seg.second < span->end) {
                const int64_t limit = i + 1 < st.segs.size() ? std::min(next, span->end) : span->end;
                seg.second = std::min(limit, std::max(span->After(seg.first), span->After(seg.second - 1)));
            }
        } else if (gap > 0 && (gap < kStep || ((!st.asWritten || i + 1 == st.segs.size()) &&
                                               (gap == kStep || gap * 4 <= seg.second - seg.first)))) {
            // A gap shorter than any written rest joins the note. In a staff
            // played detached, a short gap before the next onset is the
            // note's articulation; in one held as written it is a rest. The
            // staff's last note ends as the piece's last sound does.
            seg.second = next;
        }
        pieceEnd_ = std::max(pieceEnd_, seg.second);
    }
}

bool TMIDIReader::PlayedAsWritten(const std::vector<TRawNote>& list) {
    constexpr double kSlack = kStep / 4.0; // units a note may end before the next onset and reach it
    std::size_t followed = 0, reaching = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto next = std::find_if(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(),
                                 [&](const TRawNote& r) { return r.on - list[i].on > kSlack; });
        if (next == list.end())
            continue;
        ++followed;
        reaching += list[i].off >= next->on - kSlack ? 1 : 0;
    }
    return followed > 0 && 5 * reaching >= 3 * followed;
}

void TMIDIReader::ReadableEnds(std::vector<TRawNote>& list, const std::vector<TTripletSpan>& triplets, bool asWritten) {
    constexpr double kSixteenth = kBeat / 4.0;
    auto snapTime = [&](double x) {
        const TTripletSpan* span = SpanAt(triplets, Snap(x, kStep));
        return span ? span->Nearest(x) : Snap(x, kStep);
    };
    // The staff's onsets, each with the grid point it falls on (the list is
    // in order of onset).
    std::vector<std::pair<double, int64_t>> onsets;
    for (const TRawNote& n : list)
        onsets.push_back({n.on, snapTime(n.on)});
    for (TRawNote& n : list) {
        const double length = n.off - n.on;
        const int64_t own = snapTime(n.on);
        // The onsets of later grid points on either side of the end.
        auto it = std::lower_bound(onsets.begin(), onsets.end(), n.off,
                                   [](const std::pair<double, int64_t>& o, double x) { return o.first < x; });
        double best = -1, bestDistance = kSixteenth;
        if (it != onsets.end() && it->second > own)
            best = it->first, bestDistance = it->first - n.off;
        for (auto back = it; back != onsets.begin();) {
            --back;
            if (back->second <= own || n.off - back->first >= bestDistance)
                break;
            best = back->first;
            bestDistance = n.off - back->first;
        }
        // A silence of a 32nd is a rest in a staff held as written; an
        // overlap is a legato in any staff.
        const bool silence = best > n.off;
        if (best >= 0 && bestDistance > 0 && bestDistance < kSixteenth && bestDistance * 4 < length &&
            (!silence || !asWritten || bestDistance < kStep))
            n.off = best;
    }
}

void TMIDIReader::HoldOverlappingNotes(TStaffPlan& st, const std::vector<std::vector<int64_t>>& ends) {
    // A note that sounds on past the next onset of its staff (a legato overlap,
    // a note held under moving ones) goes on, tied, in the chords after it up
    // to where the file ends it; a chord it ends inside of is split there, its
    // other notes tied over. A chord ties on only when it runs up to the next
    // one and none of its keys is struck again there, so that no strike is
    // merged into a tie: a key struck again ends the note before it.
    const std::vector<std::pair<int64_t, int64_t>> segs = std::move(st.segs);
    const std::vector<std::vector<uint8_t>> keys = std::move(st.keys);
    st.segs.clear();
    st.keys.clear();
    st.tied.clear();
    std::vector<uint8_t> heldKeys; // sounding on from the chord before
    std::vector<int64_t> heldEnds;
    for (std::size_t j = 0; j < segs.size(); ++j) {
        int64_t first = segs[j].first, second = segs[j].second;
        std::vector<uint8_t> k = keys[j];
        std::vector<int64_t> e = ends[j];
        std::size_t own = k.size(); // keys struck here; those after them are held
        const int64_t after = j + 1 < segs.size() ? segs[j + 1].first : kNever;
        for (std::size_t h = 0; h < heldKeys.size(); ++h) {
            k.push_back(heldKeys[h]);
            e.push_back(heldEnds[h]);
            second = std::max(second, std::min(heldEnds[h], after));
        }
        heldKeys.clear();
        heldEnds.clear();
        for (;;) {
            // A held note that ends inside the chord while another sounds on.
            int64_t cut = kNever;
            for (std::size_t x = own; x < k.size(); ++x)
                if (e[x] > first && e[x] < second)
                    cut = std::min(cut, e[x]);
            if (cut == kNever || std::none_of(e.begin(), e.end(), [cut](int64_t end) { return end > cut; }))
                break;
            st.segs.push_back({first, cut});
            st.tied.push_back(true);
            std::vector<uint8_t> onKeys;
            std::vector<int64_t> onEnds;
            for (std::size_t x = 0; x < k.size(); ++x)
                if (e[x] > cut) {
                    onKeys.push_back(k[x]);
                    onEnds.push_back(e[x]);
                }
            st.keys.push_back(std::move(k));
            k = std::move(onKeys);
            e = std::move(onEnds);
            own = 0;
            first = cut;
        }
        st.segs.push_back({first, second});
        st.tied.push_back(false);
        if (j + 1 < segs.size() && second == segs[j + 1].first) {
            const std::vector<uint8_t>& next = keys[j + 1];
            bool held = false, struckAgain = false;
            for (std::size_t x = 0; x < k.size(); ++x) {
                held = held || e[x] > second;
                struckAgain = struckAgain || std::find(next.begin(), next.end(), k[x]) != next.end();
            }
            if (held && !struckAgain) {
                for (std::size_t x = 0; x < k.size(); ++x)
                    if (e[x] > second) {
                        heldKeys.push_back(k[x]);
                        heldEnds.push_back(e[x]);
                    }
                st.tied.back() = true;
            }
        }
        st.keys.push_back(std::move(k));
    }
}

bool TMIDIReader::DropClashingTriplets(const std::vector<TBarPlan>& bars, bool all) {
    bool dropped = false;
    std::vector<std::vector<bool>> drop(staves_.size());
    for (std::size_t s = 0; s < staves_.size(); ++s)
        drop[s].assign(staves_[s].triplets.size(), all);
    if (!all) {
        std::vector<std::size_t> next(staves_.size(), 0); // each staff's first span not yet passed
        for (const TBarPlan& bar : bars) {
            bool any = false;
            for (std::size_t s = 0; s < staves_.size(); ++s) {
                const auto& spans = staves_[s].triplets;
                while (next[s] < spans.size() && spans[next[s]].start < bar.from)
                    ++next[s];
                any = any || (next[s] < spans.size() && spans[next[s]].start < bar.to);
            }
            if (!any)
                continue;
            std::vector<std::vector<TMIDIStaffItem>> items;
            for (const TStaffPlan& st : staves_)
                items.push_back(StaffItems(st, bar.from, bar.to, bar.from, static_cast<int>(bar.to - bar.from),
                                           BeatUnits(bar.num, bar.den)));
            for (std::size_t s = 0; s < staves_.size(); ++s) {
                const auto& spans = staves_[s].triplets;
                for (std::size_t k = next[s]; k < spans.size() && spans[k].start < bar.to; ++k)
                    for (std::size_t o = 0; o < staves_.size() && !drop[s][k]; ++o)
                        for (const TMIDIStaffItem& it : items[o])
                            if (o != s && it.start > spans[k].start && it.start < spans[k].end &&
                                !spans[k].OnPoint(it.start) &&
                                !(!it.triplet && StraightAgainstSpan(spans[k], it.start))) {
                                drop[s][k] = true;
                                break;
                            }
            }
        }
    }
    for (std::size_t s = 0; s < staves_.size(); ++s) {
        auto& spans = staves_[s].triplets;
        std::vector<TTripletSpan> kept;
        for (std::size_t k = 0; k < spans.size(); ++k)
            if (!drop[s][k])
                kept.push_back(spans[k]);
        dropped = dropped || kept.size() != spans.size();
        spans = std::move(kept);
    }
    return dropped;
}
