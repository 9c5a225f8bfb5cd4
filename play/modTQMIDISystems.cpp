// The MIDI import's layout, step 4: systems and pages.
//
// Takes the bars and the staves' items; gives the systems (systems_): the
// page and row of each, the bars it holds, or the parts of a bar too wide for
// a row, with the grid columns of their onsets and the columns added to
// spread the system over its row. An onset takes one grid column for a 16th or
// shorter (an eighth too in a bar of no shorter values, where no accidental or
// second crowds it), two up to a half, three for longer values. A system holds
// whole bars while they fit its row; a bar that would leave the row more than
// a third empty fills it and goes on in the next system. A page holds as many
// systems as fit; a first page that would hold one system only holds two where
// two rows less above the first system make room.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "play/modTQMIDILayoutSteps.h"

using namespace midilayout;

namespace {

// The staff header's columns. A key signature's last sign ends, as the printer
// spaces it (wider than the screen), this many columns from the clef cell's
// left edge; the clef alone ends at 1.6.
double KeyInkRight(int sharps) {
    const int n = std::min(std::abs(sharps), 7);
    return n == 0 ? 1.6 : 2.15 + 0.6 * (n - 1);
}

} // namespace

namespace midilayout {

int MeterColumn(int sharps) {
    return sharps == 0 ? 2 : static_cast<int>(std::ceil(KeyInkRight(sharps) + 0.6));
}

int FirstNoteColumnOf(int sharps, bool first) {
    const int usual = static_cast<int>(std::abs(sharps) / 3.0 + (first ? 6 : 4));
    if (first)
        return std::max(usual, MeterColumn(sharps) + 2);
    return std::max(usual, static_cast<int>(std::ceil(KeyInkRight(sharps) + 0.8)));
}

} // namespace midilayout

int64_t TMIDIReader::CutBefore(const TChunkPlan& chunk, int64_t at) const {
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

std::vector<int> TMIDIReader::ColumnWidths(const TChunkPlan& chunk) const {
    // A column takes grid columns by the time to the next: one for a 16th
    // or shorter, two up to a half, three for a half and longer. As an
    // engraver spaces by the shortest value of the bar, a bar whose shortest
    // value is an eighth gives its eighths the one column of a 16th, and a
    // quarter or longer the two; an eighth keeps two where the next column
    // writes an accidental, or where a chord of a second (a head set aside)
    // stands on either of the two, so that no sign runs into a head; so does
    // a 16th (or shorter) where such a sign or head follows, and a note with a
    // flag and its stem up (an eighth or shorter with no other such note of
    // its beat on its staff to share a beam) before a head as high or higher,
    // which the flag would reach.
    const std::size_t n = chunk.columns.size();
    std::vector<int64_t> gaps;
    for (std::size_t k = 0; k < n; ++k)
        gaps.push_back((k + 1 < n ? chunk.columns[k + 1] : chunk.to) - chunk.columns[k]);
    const bool eighths = n > 0 && *std::min_element(gaps.begin(), gaps.end()) >= kBeat / 2;
    // Columns kept two wide: on one staff, a sign or a head set aside that
    // would meet what that staff writes in the neighbouring column.
    std::vector<bool> roomy(n, false);
    {
        for (std::size_t s = 0; s < chunk.items.size() && s < staves_.size(); ++s) {
            std::vector<bool> starts(n + 1, false), accidental(n + 1, false), right(n + 1, false), left(n + 1, false),
                flag(n + 1, false);
            // The top head of each column's note (steps below the middle line; none: far below).
            std::vector<int> top(n + 1, 1000);
            const std::vector<TMIDIStaffItem>& items = chunk.items[s];
            auto flagged = [](const TMIDIStaffItem& it) { return it.seg >= 0 && it.value >= 4; };
            auto beatOf = [&](const TMIDIStaffItem& it) { return (it.start - chunk.barFrom) / std::max(chunk.beat, 1); };
            // The accidentals as the bar writes them: the chunk starts a bar or a system.
            std::vector<int8_t> memory(128, 99);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const TMIDIStaffItem& it = items[i];
                const std::size_t k = static_cast<std::size_t>(
                    std::lower_bound(chunk.columns.begin(), chunk.columns.end(), it.start) - chunk.columns.begin());
                starts[k] = true;
                if (it.seg < 0)
                    continue;
                const std::size_t seg = static_cast<std::size_t>(it.seg);
                const std::vector<THead> heads = SpellChord(staves_[s].keys[seg], SegmentLines(staves_[s].keys, seg),
                                                            {SignatureSharps, minorKey_}, staves_[s].clef, memory);
                int sum = 0;
                bool second = false;
                for (std::size_t h = 0; h < heads.size(); ++h) {
                    accidental[k] = accidental[k] || heads[h].attr != 0;
                    second = second || (h > 0 && heads[h - 1].pos - heads[h].pos == 1);
                    sum += heads[h].pos;
                }
                // A stem up (the chord's centre below the middle line) sets
                // the head of a second aside to the right, towards the next
                // column; a stem down to the left, towards the column before.
                const bool up = sum / static_cast<int>(heads.size()) > 0;
                right[k] = second && up;
                left[k] = second && !up;
                top[k] = heads.back().pos;
                if (up && flagged(it)) {
                    bool alone = true;
                    for (std::size_t j = 0; j < items.size() && alone; ++j)
                        alone = j == i || !flagged(items[j]) || beatOf(items[j]) != beatOf(it);
                    flag[k] = alone;
                }
            }
            for (std::size_t k = 0; k < n; ++k)
                roomy[k] = roomy[k] || (starts[k] && (accidental[k + 1] || left[k + 1])) || (right[k] && starts[k + 1]) ||
                           (flag[k] && top[k + 1] <= top[k]);
        }
    }
    std::vector<int> widths;
    for (std::size_t k = 0; k < n; ++k) {
        const int64_t gap = gaps[k];
        widths.push_back(gap < kTripletStep ? (roomy[k] ? 2 : 1) : eighths && gap < kBeat && !roomy[k] ? 1 : gap < 2 * kBeat ? 2 : 3);
    }
    return widths;
}

int TMIDIReader::ChunkWidth(const TChunkPlan& chunk) const {
    int notes = 0;
    for (int w : ColumnWidths(chunk))
        notes += w;
    return (chunk.meterNum > 0 ? 2 : 0) + notes + (chunk.barEnd ? 1 : 0);
}

void TMIDIReader::PlaceSystems(const std::vector<TBarPlan>& bars, int cols, int rows) {
    // Systems of whole bars.
    const int staffRows = 3 * (static_cast<int>(staves_.size()) - 1);
    TPageRows rowsOfPage = PageRows(true, staffRows, rows);
    int page = 0, row = rowsOfPage.top, onPage = 1;
    auto firstColumn = [&](bool first) { return FirstNoteColumnOf(SignatureSharps, first); };
    systems_.push_back({page, row, {}});
    int col = firstColumn(true);
    auto newSystem = [&]() {
        SpreadSystem(systems_.back(), cols - col);
        row += rowsOfPage.step;
        if (++onPage > rowsOfPage.count) {
            ++page;
            rowsOfPage = PageRows(false, staffRows, rows);
            row = rowsOfPage.top;
            onPage = 1;
        }
        systems_.push_back({page, row, {}});
        col = firstColumn(false);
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
        BuildChunk(chunk);
        for (;;) {
            const int width = ChunkWidth(chunk);
            if (col + width <= cols) {
                col += width;
                systems_.back().chunks.push_back(std::move(chunk));
                break;
            }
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
                systems_.back().chunks.push_back(std::move(chunk));
                break;
            }
            const int64_t cut = CutBefore(chunk, chunk.columns[static_cast<std::size_t>(std::min<std::size_t>(
                                                    static_cast<std::size_t>(room), chunk.columns.size() - 1))]);
            TChunkPlan head;
            head.from = chunk.from;
            head.barFrom = chunk.barFrom;
            head.beat = chunk.beat;
            head.barUnits = chunk.barUnits;
            head.to = cut;
            head.meterNum = chunk.meterNum;
            head.meterDen = chunk.meterDen;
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
            systems_.back().chunks.push_back(std::move(head));
            TChunkPlan rest;
            rest.from = cutAt;
            rest.barFrom = chunk.barFrom;
            rest.beat = chunk.beat;
            rest.barUnits = chunk.barUnits;
            rest.to = chunk.to;
            rest.barEnd = true;
            BuildChunk(rest);
            chunk = std::move(rest);
            newSystem();
        }
        if (b + 1 < bars.size() && col >= cols - 1)
            newSystem();
    }
    // The last system is spread like the others when its music fills half
    // the row; else its staves end at its final bar line.
    if (2 * (cols - col) <= cols - firstColumn(systems_.size() == 1))
        SpreadSystem(systems_.back(), cols - col);
    else
        systems_.back().endCol = col - 1;
}

TMIDIReader::TPageRows TMIDIReader::PageRows(bool first, int staffRows, int rows) {
    // One rule for every page: as many systems as the page holds, the last
    // staff two rows above the grid's foot. Between systems three empty rows,
    // or two (as between the staves of a system) where that fits one more; on
    // the first page the title and the tempo sign stand above the first
    // system, at row 6, or at row 5 where that fits one more (the tempo sign
    // two rows above it, a row below the title).
    TPageRows best{first ? kFirstSystemRow : kLaterSystemRow, staffRows + 4, 1};
    int most = 0;
    for (int gap : {3, 2})
        for (int top : first ? std::vector<int>{kFirstSystemRow, kFirstSystemRow - 1} : std::vector<int>{kLaterSystemRow}) {
            const int step = staffRows + 1 + gap;
            const int count = top + staffRows > rows - 2 ? 0 : (rows - 2 - staffRows - top) / step + 1;
            if (count > most) {
                most = count;
                best = {top, step, count};
            }
        }
    return best;
}

void TMIDIReader::SpreadSystem(TSystemPlan& system, int room) {
    // The columns left at the end of a system go, one by one, to the column
    // furthest below its share of the row, so that its last bar line ends the
    // row. As an engraver spaces, a column's share grows by half for each
    // doubling of the time to the next onset (a 16th 1, an eighth 1.5, a
    // quarter 2), not in proportion to it.
    struct TColumn {
        std::size_t chunk, index;
        int width;
        double weight;
    };
    std::vector<TColumn> all;
    int64_t shortest = 0;
    int total = room;
    for (std::size_t c = 0; c < system.chunks.size(); ++c) {
        TChunkPlan& chunk = system.chunks[c];
        const std::vector<int> w = ColumnWidths(chunk);
        chunk.extra.assign(w.size(), 0);
        for (std::size_t k = 0; k < w.size(); ++k) {
            const int64_t gap = (k + 1 < chunk.columns.size() ? chunk.columns[k + 1] : chunk.to) - chunk.columns[k];
            shortest = shortest == 0 ? gap : std::min(shortest, gap);
            all.push_back({c, k, w[k], static_cast<double>(std::max<int64_t>(gap, 1))});
            total += w[k];
        }
    }
    if (room <= 0 || all.empty())
        return;
    double sum = 0;
    for (TColumn& col : all) {
        col.weight = 1.0 + 0.5 * std::log2(std::max(col.weight / static_cast<double>(std::max<int64_t>(shortest, 1)), 1.0));
        sum += col.weight;
    }
    for (int given = 0; given < room; ++given) {
        std::size_t best = 0;
        double deficit = -1e18;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const double d = total * all[i].weight / sum - all[i].width;
            if (d > deficit) {
                deficit = d;
                best = i;
            }
        }
        ++all[best].width;
        ++system.chunks[all[best].chunk].extra[all[best].index];
    }
}

std::map<int64_t, int> TMIDIReader::ChunkColumnsAt(const TChunkPlan& chunk, int x, int& width) const {
    std::map<int64_t, int> colOf;
    const std::vector<int> widths = ColumnWidths(chunk);
    width = 0;
    for (std::size_t k = 0; k < chunk.columns.size(); ++k) {
        colOf[chunk.columns[k]] = x + width;
        width += widths[k] + (k < chunk.extra.size() ? chunk.extra[k] : 0);
    }
    return colOf;
}
