// The MIDI import's layout, step 1: tracks to staves.
//
// Takes the file's notes and the rows of a page; gives the staves (staves_,
// top to bottom: clef, part, the halves of a grand staff), whether a brace
// joins the two staves of one piano, and each note's staff. A part is a
// channel of a track; it takes a grand staff when its own range needs one,
// and two adjacent parts set to one program, one treble and one bass, are the
// hands of one piano on one grand staff. Parts share staves when the page
// cannot hold one for each, parts that play unisons apart; every note is kept.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>

#include "model/modTQClefRange.h"
#include "play/modTQMIDILayoutSteps.h"
#include "play/modTQPlayState.h"

using namespace midilayout;

namespace {

constexpr int kMsgStavesTooMany = 3720;
constexpr int kTrebleLowest = 53; // F3: three ledger lines below a treble staff
constexpr int kBassHighest = 67;  // G4: three ledger lines above a bass staff

// A part of the file: the notes of one track, as the staves are chosen for them.
struct TPart {
    int channel = 0;
    TClefRange range; // its notes, for the clef of its staff
    uint32_t low = 0, high = 0;
    bool grand = false;
    int mergedInto = -1;
    int program = -1;     // the track's first program change; -1 none
    int hands = -1;       // the other hand's part of one piano; -1 none
    bool Bass() const { return range.Bass(); }
    void Add(const TPart& o) { range.Add(o.range); }
};

// Who plays a note: its track and channel.
int PlayerOf(const TMIDIFileNote& n) { return n.track * 16 + n.channel; }

// The parts of the notes, their sums and counts of keys, ranges and programs;
// `partOfTrack` takes each player's part.
std::vector<TPart> PartsOf(const std::vector<TMIDIFileNote>& notes, const std::vector<TMIDITruck>& tracks,
                           std::map<int, int>& partOfTrack) {
    // Parts: the players with notes, a channel of a track each, in track order
    // and then channel order. Two instruments of one track (a doubled bass on
    // two channels) are two parts, so their unisons keep both notes.
    std::vector<TPart> parts;
    for (const TMIDIFileNote& n : notes) {
        auto [it, made] = partOfTrack.try_emplace(PlayerOf(n), static_cast<int>(parts.size()));
        if (made) {
            parts.emplace_back();
            parts.back().channel = n.channel;
        }
    }
    // Parts in track order.
    {
        int k = 0;
        for (auto& [track, part] : partOfTrack)
            part = k++;
    }
    for (const TMIDIFileNote& n : notes) {
        TPart& p = parts[static_cast<std::size_t>(partOfTrack[PlayerOf(n)])];
        p.range.Add(n.key);
        p.low += n.key < kTrebleLowest ? 1 : 0;
        p.high += n.key > kBassHighest ? 1 : 0;
    }
    // A part takes a grand staff when its own range needs it: a tenth of its
    // notes lie below what a treble staff holds with three ledger lines, and a
    // tenth above what a bass staff holds. A left hand that crosses middle C
    // stays on its bass staff.
    for (auto& [key, part] : partOfTrack) {
        TPart& p = parts[static_cast<std::size_t>(part)];
        p.grand = p.low * 10 >= p.range.count && p.high * 10 >= p.range.count;
        for (const TMIDINote& e : tracks[static_cast<std::size_t>(key / 16)].events)
            if ((e.status & 0xF0) == 0xC0 && (e.status & 0x0F) == key % 16) {
                p.program = e.octave;
                break;
            }
    }
    // Channel of each part: that of its first note.
    {
        std::vector<bool> seen(parts.size(), false);
        for (const TMIDIFileNote& n : notes) {
            const int k = partOfTrack[PlayerOf(n)];
            if (!seen[static_cast<std::size_t>(k)]) {
                seen[static_cast<std::size_t>(k)] = true;
                parts[static_cast<std::size_t>(k)].channel = n.channel;
            }
        }
    }
    return parts;
}

// The staves the parts take.
int StaffCount(const std::vector<TPart>& parts) {
    int n = 0;
    for (const TPart& p : parts)
        if (p.mergedInto < 0)
            n += p.grand ? 2 : 1;
    return n;
}

// Rows run short: one staff a part, then parts of one channel together.
void OneStaffAPart(std::vector<TPart>& parts, int maxStaves) {
    for (TPart& p : parts)
        p.grand = false;
    for (std::size_t a = 0; a < parts.size() && StaffCount(parts) > maxStaves; ++a) {
        if (parts[a].mergedInto >= 0)
            continue;
        for (std::size_t b = a + 1; b < parts.size(); ++b)
            if (parts[b].mergedInto < 0 && parts[b].channel == parts[a].channel) {
                parts[b].mergedInto = static_cast<int>(a);
                parts[a].Add(parts[b]);
            }
    }
}

// The strikes of each part, as (onset in 32nds) x 128 + key, in order: a
// staff writes a key once at an onset, so two parts that strike a key there
// together (a unison) would sound it once on a shared staff.
std::vector<std::vector<int64_t>> StrikesOfParts(const std::vector<TMIDIFileNote>& notes,
                                                 const std::map<int, int>& partOfTrack, std::size_t parts, int ppq) {
    std::vector<std::vector<int64_t>> strikes(parts);
    for (const TMIDIFileNote& n : notes) {
        const int64_t at = std::llround(static_cast<double>(n.on) * 8.0 / std::max(ppq, 1));
        strikes[static_cast<std::size_t>(partOfTrack.at(PlayerOf(n)))].push_back(at * 128 + n.key);
    }
    for (auto& list : strikes) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return strikes;
}

// How many strikes two sorted lists have in common.
std::size_t Unisons(const std::vector<int64_t>& a, const std::vector<int64_t>& b) {
    std::size_t n = 0;
    for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end();) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++n, ++i, ++j;
        }
    }
    return n;
}

// Still too many: the part with the fewest notes shares the staff of the
// part nearest to it in pitch that it plays no unison with (each player's
// note of a unison is a note of its own; one staff would write it once), or
// of the one it plays the fewest with, until the staves fit. `strikes` holds
// each part's strikes (those of the parts sharing its staff joined in).
void ShareNearestStaff(std::vector<TPart>& parts, int maxStaves, std::vector<std::vector<int64_t>> strikes) {
    while (StaffCount(parts) > maxStaves) {
        int fewest = -1;
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (parts[k].mergedInto < 0 &&
                (fewest < 0 || parts[k].range.count < parts[static_cast<std::size_t>(fewest)].range.count))
                fewest = static_cast<int>(k);
        TPart& a = parts[static_cast<std::size_t>(fewest)];
        std::vector<int64_t>& own = strikes[static_cast<std::size_t>(fewest)];
        const double pitch = static_cast<double>(a.range.sum) / a.range.count;
        int nearest = -1;
        std::pair<std::size_t, double> best{0, 0}; // unisons, distance in pitch
        for (std::size_t k = 0; k < parts.size(); ++k) {
            if (parts[k].mergedInto >= 0 || static_cast<int>(k) == fewest)
                continue;
            const std::pair<std::size_t, double> d{
                Unisons(own, strikes[k]),
                std::abs(static_cast<double>(parts[k].range.sum) / parts[k].range.count - pitch)};
            if (nearest < 0 || d < best) {
                nearest = static_cast<int>(k);
                best = d;
            }
        }
        a.mergedInto = nearest;
        parts[static_cast<std::size_t>(nearest)].Add(a);
        std::vector<int64_t>& into = strikes[static_cast<std::size_t>(nearest)];
        std::vector<int64_t> joined;
        std::set_union(into.begin(), into.end(), own.begin(), own.end(), std::back_inserter(joined));
        into = std::move(joined);
    }
}

// The order of the staves' parts, top to bottom. The two hands of one piano:
// adjacent parts set to one program, one on a treble staff and one on a bass
// staff, make one grand staff with the right hand above, each hand's notes on
// its own staff.
std::vector<int> StaffOrder(std::vector<TPart>& parts) {
    std::vector<int> order;
    for (std::size_t k = 0; k < parts.size(); ++k)
        if (parts[k].mergedInto < 0)
            order.push_back(static_cast<int>(k));
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        TPart& a = parts[static_cast<std::size_t>(order[i])];
        TPart& b = parts[static_cast<std::size_t>(order[i + 1])];
        if (a.grand || b.grand || a.hands >= 0 || a.program < 0 || a.program != b.program || a.Bass() == b.Bass())
            continue;
        a.hands = order[i + 1];
        b.hands = order[i];
        if (a.Bass())
            std::swap(order[i], order[i + 1]);
        ++i;
    }
    return order;
}

} // namespace

bool TMIDIReader::AssignStaves(const std::vector<TMIDIFileNote>& notes, int rows, std::vector<int>& staffOfNote) {
    std::map<int, int> partOfTrack; // by track x 16 + channel
    std::vector<TPart> parts = PartsOf(notes, Tracks, partOfTrack);
    const int maxStaves = std::min(kPlayStaves, (rows - 2 - kFirstSystemRow) / 3 + 1);
    if (StaffCount(parts) > maxStaves)
        OneStaffAPart(parts, maxStaves);
    StavesWanted = StaffCount(parts);
    if (maxStaves < 1) {
        Message = std::to_string(StavesWanted);
        MessageId = kMsgStavesTooMany;
        return false;
    }
    ShareNearestStaff(parts, maxStaves, StrikesOfParts(notes, partOfTrack, parts.size(), TicksPerQuarter()));
    const std::vector<int> order = StaffOrder(parts);
    // Staves of the parts, top to bottom.
    std::vector<int> upperStaff(parts.size(), -1);
    for (int k : order) {
        const TPart& p = parts[static_cast<std::size_t>(k)];
        upperStaff[static_cast<std::size_t>(k)] = static_cast<int>(staves_.size());
        TStaffPlan st;
        st.part = k;
        if (p.grand) {
            st.clef = -1;
            st.splitBelow = 60;
            staves_.push_back(st);
            st.clef = -2;
            st.lower = true;
            staves_.push_back(st);
        } else {
            st.clef = p.Bass() ? -2 : -1;
            staves_.push_back(st);
        }
    }
    grandBrace_ = staves_.size() == 2 && (staves_[0].part == staves_[1].part ||
                                          parts[static_cast<std::size_t>(staves_[0].part)].hands == staves_[1].part);
    staffOfNote.clear();
    for (const TMIDIFileNote& n : notes) {
        int k = partOfTrack[PlayerOf(n)];
        while (parts[static_cast<std::size_t>(k)].mergedInto >= 0)
            k = parts[static_cast<std::size_t>(k)].mergedInto;
        const int s = upperStaff[static_cast<std::size_t>(k)];
        staffOfNote.push_back(parts[static_cast<std::size_t>(k)].grand && n.key < 60 ? s + 1 : s);
    }
    return true;
}
