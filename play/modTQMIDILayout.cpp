// Standard MIDI File import: the layout of the notes read.
//
// Every track that holds notes is a part of one staff, or of a grand staff
// when its own range needs one; two adjacent tracks set to one program, one
// treble and one bass, are the hands of one piano on one grand staff. The
// percussion of channel 10 is left out. All staves stand together in every
// system, so the parts sound together when the score is played. Time is
// counted in layout units, 192 to a whole note, from the start of the file:
// onsets and ends are rounded to 32nds, or to triplet eighths in a beat (triplet
// 16ths in half a beat) whose onsets lie nearer to those, each on its own
// point; such a stretch is a triplet group of equal notes under a tuplet
// bracket, a longer note tied within it, as long as the other staves start
// their notes on its grid too, or straight notes on its middle (two against
// three; the staves sound column by column); a note the grid
// would put on the onset of the note before it keeps an onset of its own; a
// short gap before the next onset of a staff is given to the note before it,
// and the silence of a staff (before its first note too) becomes rests. Bars
// follow the file's time signatures (4/4 when it has none); a note that
// crosses a bar line, or lasts no single written value, becomes tied notes.
// Each doubling of the time to the next onset widens its space by about half
// (in a system of 16ths a 16th a grid column and a quarter, an eighth 1.9, a
// quarter 2.8, a half 4.2); eighths and shorter are beamed by the beat (an odd
// count of eighths, five or more, in pairs and a last three: 7/8 2+2+3). A
// system holds whole bars while they fit its row; a bar that would leave the
// row more than a third empty fills it and goes on in the next system. A
// first page that would hold one system only holds two where two rows less
// above the first system make room.
//
// The layout is planned first, without touching the score, so that a file
// whose staves the page cannot hold, or whose score would take more memory
// than the file may ask for, is refused before anything changes.
//
// The planner's steps, each in a file of its own:
//   modTQMIDIStaves.cpp    tracks to staves;
//   modTQMIDIQuantise.cpp  each staff's notes on the grid of written values, triplets;
//   modTQMIDIBars.cpp      bars, and each bar's notes, ties and rests;
//   modTQMIDISystems.cpp   the columns of the bars, systems and pages;
//   modTQMIDIWrite.cpp     the cells of the planned layout.
// The spelling of the notes (modTQMIDISpell.cpp) serves the last two. This file
// reads the notes out of the tracks and runs the steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "model/modTQBinFile.h"
#include "model/modTQMainScore.h"
#include "play/modTQMIDILayoutSteps.h"

namespace {

// The pages a file may fill: this many, and one more for each of its notes.
constexpr std::size_t kPagesOfFewNotes = 20;
constexpr int kPercussionChannel = 9; // channel 10 of General MIDI

// How well the pitch classes of the notes, weighted by length, fit the keys'
// tonal profiles (Krumhansl and Kessler's probe-tone ratings).
class TKeyProfile {
  public:
    explicit TKeyProfile(const std::vector<TMIDIFileNote>& notes) {
        for (const TMIDIFileNote& n : notes)
            weight_[n.key % 12] += static_cast<double>(std::max<int64_t>(n.off - n.on, 1));
    }
    // The correlation with the major or minor key of a signature.
    double Fit(int sharps, bool minor) const {
        static const double kMajor[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
        static const double kMinor[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
        const double* profile = minor ? kMinor : kMajor;
        const int major = ((7 * sharps) % 12 + 12) % 12;
        const int tonic = minor ? (major + 9) % 12 : major;
        double mx = 0, my = 0;
        for (int i = 0; i < 12; ++i) {
            mx += weight_[(tonic + i) % 12] / 12;
            my += profile[i] / 12;
        }
        double sxy = 0, sxx = 0, syy = 0;
        for (int i = 0; i < 12; ++i) {
            const double x = weight_[(tonic + i) % 12] - mx, y = profile[i] - my;
            sxy += x * y;
            sxx += x * x;
            syy += y * y;
        }
        return sxx > 0 && syy > 0 ? sxy / std::sqrt(sxx * syy) : 0.0;
    }

  private:
    double weight_[12] = {};
};

// Whether the notes sound in the minor key of the signature rather than in
// its major.
bool SoundsMinor(const TKeyProfile& profile, int sharps) { return profile.Fit(sharps, true) > profile.Fit(sharps, false); }

// The key of a file without a key signature: the one of the 24 (F sharp
// major and D sharp minor written with sharps) that its notes fit best; of
// keys that fit alike the one of fewer accidentals, major first. Notes that
// fit no key clearly (a chromatic run), or another key hardly better than C
// major or A minor (a few notes), stay without a signature.
void KeyOfTheNotes(const TKeyProfile& profile, int& sharps, bool& minor) {
    constexpr double kClearFit = 0.5, kClearlyBetter = 0.05;
    sharps = 0;
    minor = false;
    double best = std::max(std::max(profile.Fit(0, false), profile.Fit(0, true)) + kClearlyBetter, kClearFit);
    for (int n = 1; n <= 6; ++n)
        for (const int sf : {n, -n})
            for (const bool m : {false, true}) {
                if (sf < 0 && n == 6)
                    continue; // G flat is written as F sharp
                if (const double fit = profile.Fit(sf, m); fit > best) {
                    best = fit;
                    sharps = sf;
                    minor = m;
                }
            }
}

} // namespace

using namespace midilayout;

int midilayout::KeyCodeOfSharps(int sf) {
    static const int sharps[8] = {0, 1, 2, 3, 4, 5, 13, 14};
    static const int flats[8] = {0, 6, 7, 8, 9, 10, 11, 12};
    sf = std::clamp(sf, -7, 7);
    return sf >= 0 ? sharps[sf] : flats[-sf];
}

void TMIDIReader::PlanKeys() {
    keyPlan_.assign(1, {0, SignatureSharps, minorKey_});
    for (const TMIDIKeyAt& k : Keys) {
        const int sharps = std::clamp(k.sharps, -7, 7);
        if (k.tick <= 0 || sharps == keyPlan_.back().sharps)
            continue;
        const int64_t from = UnitsOfTick(k.tick);
        if (from <= keyPlan_.back().from)
            keyPlan_.back() = {keyPlan_.back().from, sharps, k.minor};
        else
            keyPlan_.push_back({from, sharps, k.minor});
    }
}

const TMIDIReader::TKeyFrom& TMIDIReader::KeyOfBarAt(int64_t from) const {
    auto after = std::upper_bound(keyPlan_.begin() + 1, keyPlan_.end(), from,
                                  [](int64_t at, const TKeyFrom& k) { return at < k.from; });
    return *(after - 1);
}

TSpellKey TMIDIReader::SpellKeyOf(const TChunkPlan& chunk, const TStaffPlan& st) const {
    const bool startKey = chunk.keySharps == SignatureSharps;
    return {chunk.keySharps, startKey ? minorKey_ : chunk.keyMinor, startKey ? &st.passage : nullptr};
}

const TMIDIReader::TTripletSpan* TMIDIReader::SpanAt(const std::vector<TTripletSpan>& spans, int64_t t) {
    auto it = std::upper_bound(spans.begin(), spans.end(), t,
                               [](int64_t x, const TTripletSpan& sp) { return x < sp.start; });
    if (it == spans.begin())
        return nullptr;
    --it;
    return t < it->end ? &*it : nullptr;
}

int64_t TMIDIReader::TTripletSpan::Point(int k) const {
    return start + std::llround(static_cast<double>(k) * static_cast<double>(end - start) / Notes());
}

int64_t TMIDIReader::TTripletSpan::Nearest(double x) const {
    const double k = std::round((x - static_cast<double>(start)) * Notes() / static_cast<double>(end - start));
    return Point(static_cast<int>(std::clamp(k, -1.0e6, 1.0e6)));
}

int64_t TMIDIReader::TTripletSpan::After(int64_t t) const {
    const int n = Notes();
    int k = static_cast<int>(std::clamp(
        std::floor(static_cast<double>(t - start) * n / static_cast<double>(end - start)), -1.0e6, 1.0e6));
    while (Point(k) <= t)
        ++k;
    return Point(k);
}

int TMIDIReader::TTripletSpan::Value() const {
    // The longest plain value shorter than two of its notes: three triplet
    // eighths stand for two eighths, five 16ths for four.
    const double note = static_cast<double>(end - start) / Notes();
    int value = 1;
    for (double units = kUnitsPerWhole; units / 2 > note && value < 6; units /= 2)
        ++value;
    return value;
}

int64_t TMIDIReader::UnitsOfTick(int64_t tick) const {
    const int64_t ppq = std::max(TicksPerQuarter(), 1);
    return (tick * kBeat + ppq / 2) / ppq;
}

std::vector<std::pair<int64_t, uint32_t>> TMIDIReader::TempoChanges() const {
    // A tempo event that repeats the tempo in force changes nothing: it gets
    // no mark of its own.
    std::vector<std::pair<int64_t, uint32_t>> tempi;
    uint32_t inForce = 500000;
    for (const TMIDITempoAt& t : Tempos) {
        if (t.micros == 0)
            continue;
        if (t.tick > 0 && t.micros != inForce)
            tempi.push_back({UnitsOfTick(t.tick), t.micros});
        inForce = t.micros;
    }
    return tempi;
}

std::vector<TMIDIFileNote> TMIDIReader::CollectFileNotes() const {
    std::vector<TMIDIFileNote> notes;
    for (std::size_t t = 0; t < Tracks.size(); ++t) {
        int64_t at = 0;
        for (const TMIDINote& e : Tracks[t].events) {
            at += e.delta;
            const bool on = (e.status & 0xF0) == 0x90 && e.velocity != 0;
            const bool restMarker = on && e.octave == 0 && e.pitch == 0 && e.velocity == 1;
            if (!on || restMarker)
                continue;
            const int key = e.octave * 12 + e.pitch;
            if (key < 0 || key > 127)
                continue;
            if ((e.status & 0x0F) == kPercussionChannel)
                continue; // its keys name drums, not pitches
            TMIDIFileNote n;
            n.on = at;
            n.off = at + std::max<int32_t>(e.length, 0);
            n.key = static_cast<uint8_t>(key);
            n.velocity = e.velocity;
            n.channel = e.status & 0x0F;
            n.track = static_cast<uint16_t>(Format == 2 ? 0 : t); // format 2: one sequence
            notes.push_back(n);
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TMIDIFileNote& a, const TMIDIFileNote& b) { return a.on < b.on; });
    // A player (a channel of a track) that strikes a key twice at one tick
    // sounds it once: one note, as long as the longer of the two. The same key
    // of two players is two notes.
    std::vector<TMIDIFileNote> once;
    once.reserve(notes.size());
    std::size_t tickStart = 0; // the first note of `once` at the current tick
    for (const TMIDIFileNote& n : notes) {
        if (once.empty() || once.back().on != n.on)
            tickStart = once.size();
        auto same = std::find_if(once.begin() + static_cast<std::ptrdiff_t>(tickStart), once.end(),
                                 [&n](const TMIDIFileNote& o) {
                                     return o.key == n.key && o.channel == n.channel && o.track == n.track;
                                 });
        if (same == once.end())
            once.push_back(n);
        else
            same->off = std::max(same->off, n.off);
    }
    return once;
}

bool TMIDIReader::PlanMidiLayout(int cols, int rows) {
    staves_.clear();
    systems_.clear();
    planPages_ = 0;
    grandBrace_ = false;
    Message.clear();
    const std::vector<TMIDIFileNote> notes = CollectFileNotes();
    PercussionLeftOut = 0;
    for (const TMIDITruck& t : Tracks)
        for (const TMIDINote& e : t.events)
            PercussionLeftOut += (e.status & 0xF0) == 0x90 && (e.status & 0x0F) == kPercussionChannel &&
                                 e.velocity != 0 && !(e.octave == 0 && e.pitch == 0 && e.velocity == 1);
    if (notes.empty())
        return false;
    // A file that names no key at its start takes the key its notes sound in.
    const TKeyProfile profile(notes);
    int sharps = StartSharps;
    bool minor = StartMinor;
    if (!StartKeyRead)
        KeyOfTheNotes(profile, sharps, minor);
    SignatureSharps = static_cast<int16_t>(std::clamp(sharps, -7, 7));
    Key = static_cast<int8_t>(KeyCodeOfSharps(SignatureSharps));
    minorKey_ = minor || SoundsMinor(profile, SignatureSharps);
    PlanKeys();

    // The steps: staves for the parts, each staff's notes on the grid of
    // written values, bars from the time signatures, bars into systems.
    std::vector<int> staffOfNote;
    if (!AssignStaves(notes, rows, staffOfNote))
        return false;
    QuantiseStaves(notes, staffOfNote, true);
    // Nor may a few notes held or silent for hours ask for pages without
    // end: a bar takes at least a column of a system. The memory a score of
    // this file may take bounds the pages too, from the start: a damaged file
    // is refused before its bars are laid out, not after.
    TMainScore probe;
    probe.Cols = cols;
    probe.Rows = rows;
    probe.PageSets[0].clear();
    probe.PageSets[1].clear();
    const std::size_t maxPages = std::min(kPagesOfFewNotes + notes.size(), MostPagesAllowed(probe, Data.size()));
    const std::size_t maxSystems = MostSystemsOn(maxPages, rows);
    const std::size_t maxBars =
        maxSystems > SIZE_MAX / static_cast<std::size_t>(std::max(cols, 1)) ? SIZE_MAX : maxSystems * std::max(cols, 1);
    tempoTimes_.clear();
    for (const auto& [at, micros] : TempoChanges())
        tempoTimes_.push_back(at);
    std::sort(tempoTimes_.begin(), tempoTimes_.end());
    tempoTimes_.erase(std::unique(tempoTimes_.begin(), tempoTimes_.end()), tempoTimes_.end());
    std::vector<TBarPlan> bars;
    if (!PlanBars(bars, maxBars))
        return false;
    // A triplet group sounds in time only where every other staff starts its
    // notes and rests on the group's grid, or on its middle: the groups that
    // meet another grid are written on the 32nds instead, until none is left.
    for (int pass = 0; DropClashingTriplets(bars, pass >= 8); ++pass) {
        QuantiseStaves(notes, staffOfNote, false);
        if (!PlanBars(bars, maxBars))
            return false;
    }
    for (TStaffPlan& st : staves_)
        st.passage = PassageSpellings(st.keys, SignatureSharps, minorKey_);
    if (!PlaceSystems(bars, cols, rows, maxSystems)) {
        MessageId = kMsgTooLarge;
        return false;
    }
    planPages_ = systems_.back().page + 1;
    // The memory the score may take, as for a score file of the same size.
    if (!MorePagesAllowed(probe, static_cast<std::size_t>(planPages_), Data.size()) ||
        static_cast<std::size_t>(planPages_) > maxPages) {
        MessageId = kMsgTooLarge;
        return false;
    }
    return true;
}
