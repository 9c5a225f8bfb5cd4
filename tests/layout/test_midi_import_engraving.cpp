// Imported Western pages as an engraver reads them: a file written with
// python3-mido is imported onto a page of the default size, and the drawn
// ink is measured on screen and on the printed page (300 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "render/modTQWestStaff.h"
#include "render/modTQSymbolDrawers.h"
#include "render/modTQWestRest.h"
#include "render/modTQCurves.h"
#include "render/modTQWestSlur.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayList.h"
#include "play/modTQPlayState.h"
#include "render/modTQCellOffset.h"
#include "render/modTQDrawMsc.h"
#include "render/modTQDrawWest.h"
#include "tests/render/TQInkProbe.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/render/TQPageImage.h"
#include "tests/render/TQViewFixture.h"
#include "tests/play/TQImportedPage.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQTestSupport.h"
#include "edit/modTQMainControl.h"

namespace {

class ImportedEngraving : public TImportedPage {
protected:
    void ExpectEachDoublingAboutHalf(const std::string& name, int shortest, std::size_t systems,
                                     const std::function<void(const std::map<int, double>&, const std::string&)>& more);
    // The rows between the two staves of the score `script` imports, the
    // drawing's measure of one kind of ink scaled by `scale` through its
    // test hook `hook` for the import.
    int StavesApartWithInkScale(float& hook, float scale, const std::string& script);
    // The two staves of `script` stand three rows apart as the drawing
    // measures its ink, and four with the ink `hook` scales (`what`)
    // reported four times as large.
    void ExpectTheStaffGapFollows(float& hook, const std::string& what, const std::string& script);
};

// Where the first page's header ends: the column of the first staff's time
// signature, of its first note, and of the second staff's first note (the
// first note of a later system); -1 where there is none.
struct THeaderColumns {
    int meter, firstNote, laterFirstNote;
};
THeaderColumns HeaderColumns(TMainControl& v) {
    const std::vector<int> rows = StaffRows(v);
    if (rows.size() < 2)
        return {-1, -1, -1};
    auto first = [&](int row, auto take) {
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        for (int col = 1; col < v.Cols; ++col)
            if (take(cells[static_cast<size_t>(col)]))
                return col;
        return -1;
    };
    auto note = [](const TCell& cell) { return IsWestNoteCell(cell, 1); };
    return {first(rows[0], [](const TCell& cell) { return cell.cellType == ctTimeSig; }), first(rows[0], note),
            first(rows[1], note)};
}
// The first page's header ends where `want` says, on two staves at least.
void ExpectHeaderColumns(TMainControl& v, const THeaderColumns& want) {
    ASSERT_GE(StaffRows(v).size(), 2u);
    const THeaderColumns header = HeaderColumns(v);
    EXPECT_EQ(header.meter, want.meter);
    EXPECT_EQ(header.firstNote, want.firstNote);
    EXPECT_EQ(header.laterFirstNote, want.laterFirstNote);
}

} // namespace

// On the first system the clef, the key signature and the time signature
// stand one after the other, each clear of the next, on both staves, on the
// screen and on the printed page, in every key: the flat of D minor stood in
// the "C", the sharp of G major in the "3" of the bass staff.
TEST_F(ImportedEngraving, ClefKeyAndTimeStandApart) {
    const char* const keys[] = {"C", "G", "D", "A", "E", "B", "F#", "C#", "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};
    const int count[] = {0, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7};
    for (std::size_t k = 0; k < std::size(keys); ++k) {
        const bool triple = k % 2 == 1;
        SCOPED_TRACE(std::string(keys[k]) + (triple ? " in 3/4" : " in 4/4"));
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='") + keys[k] + "'))\n" +
                           "at(0, 0, mido.MetaMessage('time_signature', numerator=" + (triple ? "3" : "4") +
                           ", denominator=4))\n"
                           "for i in range(12):\n"
                           "    note(0, 0, 72 + (i % 3), i, 1)\n"
                           "    note(1, 1, 48 - (i % 3), i, 1)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        for (int kind : {0, 1}) {
            SCOPED_TRACE(kind ? "printed" : "screen");
            ShowAs(v, kind);
            const TInkProbe probe(v);
            const double space = v.GetCellHeight() / 4.0;
            for (int row : rows) {
                auto sign = [](const TInkItem& it) { return it.what == "text \"b\"" || it.what == "text \"#\""; };
                const QRect clef = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == 0 && it.kind == TInkClass::Mark && !sign(it);
                });
                const QRect key = InkBox(probe, [&](const TInkItem& it) { return it.row == row && it.col == 0 && sign(it); });
                int meterCol = -1;
                for (int c = 1; c < v.Cols && meterCol < 0; ++c)
                    if (v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(c)].cellType == ctTimeSig)
                        meterCol = c;
                ASSERT_GT(meterCol, 0);
                const QRect meter = InkBox(probe, [&](const TInkItem& it) { return it.row == row && it.col == meterCol; });
                const QRect music = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col > meterCol && it.kind == TInkClass::Mark;
                });
                ASSERT_FALSE(clef.isEmpty());
                ASSERT_FALSE(meter.isEmpty());
                const QRect before = count[k] ? key : clef;
                if (count[k]) {
                    EXPECT_GE((key.left() - clef.right() - 1) / space, 0.25) << "key into the clef";
                }
                EXPECT_GE((meter.left() - before.right() - 1) / space, count[k] ? 0.75 : 0.4)
                    << "time signature at " << meter.left() << " after the " << (count[k] ? "key" : "clef") << " at "
                    << before.right() << ", row " << row;
                EXPECT_GE((music.left() - meter.right() - 1) / space, 0.75) << "first note into the time signature";
            }
        }
        v.OutputKind = 0;
    }
}

namespace {

// The notes of the first staff of page 0 as written, left to right: letter,
// the accidental drawn before the head (# b n x), octave; "-" for a rest.
std::vector<std::string> WrittenNotes(TMainControl& v) {
    std::vector<std::string> out;
    const std::vector<int> rows = StaffRows(v);
    if (rows.empty())
        return out;
    const TCellRow& row = v.PageSets[0][0][static_cast<size_t>(rows[0])];
    const int clef = row[0].Note;
    for (std::size_t c = 1; c < row.size(); ++c) {
        const TCell& cell = row[c];
        if (IsWestRestCell(cell)) {
            out.push_back("-");
            continue;
        }
        if (!IsWestNoteCell(cell, 1))
            continue;
        const int pos = static_cast<int>(cell.yAdj) + (clef == -2 ? 12 : 0); // steps below B4
        const int l = ((6 - pos) % 7 + 7) % 7;
        const int octave = 4 + (6 - pos >= 0 ? (6 - pos) / 7 : -((pos - 6 + 6) / 7));
        static const char* const signs[] = {"", "#", "b", "n", "", "bb", "x"};
        const uint32_t a = cell.Attr & 0xFu;
        out.push_back(std::string(1, "CDEFGAB"[l]) + (a <= 6 ? signs[a] : "?") + std::to_string(octave));
    }
    return out;
}

} // namespace

// Notes are spelt by the key: the raised sixth and seventh of a minor key
// take the sharp or natural (D minor: C sharp, B natural; A minor without a
// key signature, known by its notes: G sharp even where the line falls), a
// chromatic note follows its line (C major: F sharp rising to G, A flat
// falling to G; a second to the next note is written a letter away, B flat
// between two Cs, not A sharp), the signature's sign only where the line says
// nothing. In D minor every C sharp was written D flat.
TEST_F(ImportedEngraving, NotesAreSpeltByTheKey) {
    struct TCase {
        const char* what;
        std::string key; // the key signature's mido name; empty for none
        std::vector<int> keys;
        std::vector<std::string> written;
    };
    const std::vector<TCase> cases = {
        {"D minor", "Dm", {74, 73, 74, 69, 70, 71, 73, 74},
         {"D5", "C#5", "D5", "A4", "B4", "Bn4", "C#5", "D5"}},
        {"A minor without a signature", "", {69, 72, 76, 68, 69, 71, 72, 76, 68, 64, 69, 69},
         {"A4", "C5", "E5", "G#4", "A4", "B4", "C5", "E5", "G#4", "E4", "A4", "A4"}},
        {"C major", "C", {60, 64, 67, 72, 67, 66, 67, 72, 69, 68, 67, 60},
         {"C4", "E4", "G4", "C5", "G4", "F#4", "G4", "C5", "A4", "Ab4", "G4", "C4"}},
        {"G minor", "Gm", {67, 70, 74, 66, 67, 74, 76, 78, 79, 67},
         {"G4", "B4", "D5", "F#4", "G4", "D5", "En5", "F#5", "G5", "G4", "-"}},
        {"F sharp minor: the raised seventh is E sharp", "F#m", {66, 69, 73, 65, 66, 73, 65, 66},
         {"F4", "A4", "C5", "E#4", "F4", "C5", "E#4", "F4"}},
        {"C major: a step of a second goes to the next letter", "C", {72, 70, 72, 63, 65, 61, 59, 60},
         {"C5", "Bb4", "C5", "Eb4", "F4", "C#4", "B3", "Cn4"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script;
        if (!c.key.empty())
            script += "at(0, 0, mido.MetaMessage('key_signature', key='" + c.key + "'))\n";
        script += "for i, k in enumerate([";
        for (int k : c.keys)
            script += std::to_string(k) + ",";
        script += "]):\n    note(0, 0, k, i, 1)\n";
        ASSERT_TRUE(Import(script));
        EXPECT_EQ(WrittenNotes(fx_->view), c.written);
        EXPECT_EQ(PlayedKeys(), c.keys) << "as written, the notes sound as in the file";
    }
}

// Systems end on their bar lines: each system holds whole bars spread to
// fill the row, its staff ending at the last bar line; a bar half a row wide
// is not cut; the piece ends with a final bar line (thin and thick), where
// the staff of a short last system ends too. Before, the staff ran on empty
// past the last bar line and the piece ended on a thin one.
TEST_F(ImportedEngraving, SystemsEndOnTheirBarLines) {
    struct TCase {
        const char* what;
        int bars, notesPerBar;
        double beats; // of each note
    };
    const TCase cases[] = {{"bars of quarters", 13, 4, 1}, {"bars of 16ths half a row wide", 5, 16, 0.25}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import("for i in range(" + std::to_string(c.bars * c.notesPerBar) + "):\n    note(0, 0, 67 + (i % 5), i * " +
                           std::to_string(c.beats) + ", " + std::to_string(c.beats) + ")\n"));
        TMainControl& v = fx_->view;
        FitPaintBox(v, v.Cols, v.Rows, 1.0);
        const TInkProbe probe(v);
        const std::vector<int> rows = StaffRows(v);
        ASSERT_GE(rows.size(), 2u);
        int barsSeen = 0;
        for (std::size_t s = 0; s < rows.size(); ++s) {
            SCOPED_TRACE("system " + std::to_string(s + 1));
            const TCellRow& row = v.PageSets[0][0][static_cast<size_t>(rows[s])];
            int notes = 0, lastBar = -1;
            for (int col = 1; col < v.Cols; ++col) {
                notes += IsWestNoteCell(row[static_cast<size_t>(col)], 1) ? 1 : 0;
                if (IsBarLineCell(row[static_cast<size_t>(col)]))
                    lastBar = col;
            }
            EXPECT_EQ(notes % c.notesPerBar, 0) << "whole bars only";
            barsSeen += notes / c.notesPerBar;
            const bool last = s + 1 == rows.size();
            ASSERT_GT(lastBar, 0);
            EXPECT_EQ(row[static_cast<size_t>(lastBar)].Note, last ? 61 : 63);
            if (!last) {
                EXPECT_EQ(lastBar, v.Cols - 1) << "the system ends on its bar line";
            }
            // The staff lines end where the last bar line's ink does.
            const QRect lines = InkBox(probe, [&](const TInkItem& it) {
                return it.row == rows[s] && it.col == 0 && it.kind == TInkClass::Under;
            });
            const QRect bar = InkBox(probe, [&](const TInkItem& it) { return it.row == rows[s] && it.col == lastBar; });
            ASSERT_FALSE(bar.isEmpty());
            EXPECT_LE(std::abs(lines.right() - bar.right()), 1) << "staff to " << lines.right() << ", bar line to " << bar.right();
            if (last) {
                EXPECT_GE(bar.width(), 4) << "thin and thick";
            }
        }
        EXPECT_EQ(barsSeen, c.bars);
    }
}

// A rest spans the onsets of the other staff within it, as the whole-bar
// rest does: the upper staff plays a quarter chord, is silent on beat 2 and
// the first half of beat 3 while the lower staff strikes inside that
// silence, then a dotted quarter chord (harp_harmony's bar 15). The silence
// is a quarter rest and an eighth rest, not a rest split at each onset below;
// every note sounds at its time.
TEST_F(ImportedEngraving, RestsSpanTheOtherStaffsOnsets) {
    ASSERT_TRUE(Import(R"(
at(0, 0, mido.MetaMessage('set_tempo', tempo=1000000))
for k in (60, 64, 67):
    note(0, 0, k, 0, 1)
    note(0, 0, k, 2.5, 1.5)
for beat, key, beats in [(0, 48, 0.5), (0.5, 53, 1), (1.5, 53, 0.25), (1.75, 50, 0.25), (2, 48, 2)]:
    note(1, 1, key, beat, beats)
)"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<std::string> upper;
    for (int c = 1; c < v.Cols; ++c) {
        const TCell& cell = v.PageSets[0][0][static_cast<size_t>(rows[0])][static_cast<size_t>(c)];
        if (IsWestNoteCell(cell, 1) || IsWestRestCell(cell))
            upper.push_back(std::to_string(cell.Note) + ((cell.option & 0x8u) ? "." : ""));
    }
    EXPECT_EQ(upper, (std::vector<std::string>{"3", "22", "23", "3."})) << "quarter, quarter rest, eighth rest, dotted quarter";
    std::vector<double> onsets;
    const std::vector<int> keys = PlayedKeys(&onsets);
    std::vector<std::pair<double, int>> heard, want = {{0, 48}, {0, 60}, {0, 64}, {0, 67}, {0.5, 53}, {1.5, 53},
                                                       {1.75, 50}, {2, 48}, {2.5, 60}, {2.5, 64}, {2.5, 67}};
    for (std::size_t k = 0; k < keys.size(); ++k)
        heard.push_back({std::round(onsets[k] / 1280.0 * 8) / 8, keys[k]}); // beats, to a 32nd
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, want);
}

// Every page holds as many systems as fit, the title block included: one
// rule for any number of staves (a D-minor fugue's four staves used to stand
// two systems on page 1, leaving a third of it blank). Systems stand two or
// three empty rows apart, the tempo sign two rows above the first.
TEST_F(ImportedEngraving, EveryPageHoldsTheSystemsItHas) {
    struct TCase {
        int staves;
        int firstPage, secondPage; // systems, counted on a 40-row page by hand
    };
    const TCase cases[] = {{1, 12, 13}, {2, 6, 6}, {4, 3, 3}, {6, 2, 2}};
    const int lowest[] = {72, 60, 53, 45, 38, 67};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.staves) + " staves");
        std::string script;
        for (int k = 0; k < c.staves; ++k)
            script += "at(" + std::to_string(k) + ", 0, mido.Message('program_change', channel=" + std::to_string(k) +
                      ", program=" + std::to_string(10 * k + 1) + "))\n"
                      "for i in range(640):\n    note(" + std::to_string(k) + ", " + std::to_string(k) + ", " +
                      std::to_string(lowest[k]) + " + (i % 4), i, 1)\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        ASSERT_GE(v.PageSets[0].size(), 3u);
        for (int p : {0, 1}) {
            std::vector<int> clefs;
            for (int r = 0; r < v.Rows; ++r)
                if (IsClefCell(v.PageSets[0][static_cast<size_t>(p)][static_cast<size_t>(r)][0]))
                    clefs.push_back(r);
            ASSERT_EQ(clefs.size() % static_cast<size_t>(c.staves), 0u);
            EXPECT_EQ(static_cast<int>(clefs.size()) / c.staves, p == 0 ? c.firstPage : c.secondPage) << "page " << p + 1;
            for (std::size_t k = 1; k < clefs.size(); ++k)
                EXPECT_GE(clefs[k] - clefs[k - 1], 3) << "two empty rows at least, row " << clefs[k];
            EXPECT_LE(clefs.back(), v.Rows - 2) << "a row below the last staff";
            if (p == 0) {
                const TCell& tempo = v.PageSets[0][0][static_cast<size_t>(clefs[0] - 2)][3];
                EXPECT_EQ(tempo.cellType, ctTempo);
                EXPECT_GE(clefs[0] - 2, 3) << "a row between the title and the tempo sign";
            }
        }
    }
}

// The staves of a system stand further apart where the notes of one reach
// towards the next in one column: a bass line down to E1 (five spaces below
// its staff, the head included) over a bass line up to G4 (three and a half
// above) in the same beat left the heads of the two overlapping by half a
// space with the staves three rows (eight spaces between their lines) apart,
// as tttheme2's staves ran their ledger lines and heads into each other. A
// row more (four spaces) leaves a space at least between them; where the
// low and the high notes stand bars apart, or neither reaches so far, the
// staves keep their three rows. A rest of the lower staff counts as reaching
// half a space inside its top line: a note nine ledger lines down (C0, its
// head in the next staff's top space) ran into the quarter rest under it
// (flying_scotsman's long low notes); one six lines down (B0) clears it.
// The first staff, a treble line, stays three rows above the second in
// every case.
TEST_F(ImportedEngraving, StavesStandApartByWhatHangsOutOfThem) {
    struct TCase {
        const char* what;
        std::vector<int> low, high; // the quarters of the middle and the lowest staff (0 a rest)
        int apart;                  // their rows apart
    };
    const TCase cases[] = {
        {"E1 over G4 in one beat", {48, 28, 45, 43, 48, 50, 48, 45}, {53, 67, 55, 52, 53, 55, 53, 52}, 4},
        {"E1 and G4 bars apart", {48, 28, 45, 43, 48, 50, 48, 45}, {53, 52, 55, 52, 53, 55, 53, 67}, 3},
        {"C2 over E4 in one beat", {48, 36, 45, 43, 48, 50, 48, 45}, {53, 64, 55, 52, 53, 55, 53, 52}, 3},
        {"C0 over a rest", {48, 12, 45, 43, 48, 50, 48, 45}, {53, 0, 55, 52, 53, 55, 53, 52}, 4},
        {"B0 over a rest", {48, 23, 45, 43, 48, 50, 48, 45}, {53, 0, 55, 52, 53, 55, 53, 52}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "for i in range(8):\n    note(0, 0, 72 + i % 3, i, 1)\n";
        for (std::size_t i = 0; i < c.low.size(); ++i) {
            script += "note(1, 1, " + std::to_string(c.low[i]) + ", " + std::to_string(i) + ", 1)\n";
            if (c.high[i] > 0)
                script += "note(2, 2, " + std::to_string(c.high[i]) + ", " + std::to_string(i) + ", 1)\n";
        }
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(v.PageSets[0][0][static_cast<size_t>(rows[1])][0].Note, -2);
        EXPECT_EQ(v.PageSets[0][0][static_cast<size_t>(rows[2])][0].Note, -2);
        EXPECT_EQ(rows[1] - rows[0], 3);
        EXPECT_EQ(rows[2] - rows[1], c.apart);
        EXPECT_EQ(v.PageSets[0][0][static_cast<size_t>(rows[0])][0].jEnd, rows[2]) << "the bracket spans the system";
        // The keys of each beat, low to high, beat by beat.
        std::vector<int> keys;
        for (std::size_t i = 0; i < c.low.size(); ++i) {
            std::vector<int> beat{72 + static_cast<int>(i % 3), c.low[i]};
            if (c.high[i] > 0)
                beat.push_back(c.high[i]);
            std::sort(beat.begin(), beat.end());
            keys.insert(keys.end(), beat.begin(), beat.end());
        }
        const std::vector<int> played = PlayedKeysByOnset();
        ASSERT_EQ(played.size(), keys.size());
        EXPECT_EQ(played, keys) << "every note sounds in its beat";
        // On the screen at zoom 1 and 2: nothing of the one staff touches the
        // other, and the notes of one column keep a space between.
        for (int zoom : {1, 2}) {
            FitPaintBox(v, v.Cols, v.Rows, zoom);
            const TInkProbe probe(v);
            for (const TCollision& t : probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(v, a, b); }))
                EXPECT_EQ(t.rowA, t.rowB) << "zoom " << zoom << ": " << TInkProbe::Describe({t});
            const double space = v.GetCellHeight() / 4.0;
            for (int col = 1; col < v.Cols; ++col) {
                if (!IsWestNoteCell(v.PageSets[0][0][static_cast<size_t>(rows[1])][static_cast<size_t>(col)], 1) ||
                    !IsWestNoteCell(v.PageSets[0][0][static_cast<size_t>(rows[2])][static_cast<size_t>(col)], 1))
                    continue;
                EXPECT_GE(Clearance(InkOf(probe, col, col, rows[1]), InkOf(probe, col, col, rows[2])) / space, 1.0)
                    << "zoom " << zoom << ", column " << col;
            }
        }
        FitPaintBox(v, v.Cols, v.Rows, 1.0);
    }
}

// A beam keeps clear of the sign of an inner note near it, on the screen at
// zoom 1 and 2: in a beat of 16ths high on the staff, stems down, an inner
// C sharp a space below the beam's line took its stem's least free length
// (1.2 spaces) and its sharp, reaching 1.4 spaces down, ran into the beam; so
// did the flat of an inner A flat under a beam over stems up (tttheme2's
// inner sharps and flats). A quarter space at least stands between the
// note's head and sign and the beam.
TEST_F(ImportedEngraving, ABeamClearsTheSignsOfItsInnerNotes) {
    struct TCase {
        const char* what;
        std::vector<int> keys; // the 16ths of the first beat, then a quarter rest and a half note
    };
    const TCase cases[] = {
        {"C sharp under a beam below", {84, 73, 84, 84}},
        {"A flat over a beam above", {60, 68, 60, 60}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "for i, k in enumerate([";
        for (int k : c.keys)
            script += std::to_string(k) + ",";
        script += "]):\n    note(0, 0, k, i * 0.25, 0.25)\nnote(0, 0, " + std::to_string(c.keys[0]) + ", 2, 2)\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_EQ(cols.size(), c.keys.size() + 1);
        const TCell& inner = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(cols[1])];
        ASSERT_NE(inner.Attr & 15u, 0u) << "the inner note is written with its sign";
        EXPECT_EQ(PlayedKeys(), (std::vector<int>{c.keys[0], c.keys[1], c.keys[2], c.keys[3], c.keys[0]}));
        for (int zoom : {1, 2}) {
            FitPaintBox(v, v.Cols, v.Rows, zoom);
            const TInkProbe probe(v);
            const double space = v.GetCellHeight() / 4.0;
            const std::vector<QPoint> marks = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == cols[1] && it.kind == TInkClass::Mark;
            });
            const std::vector<QPoint> beam = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == cols[3] && it.what == "Polygon";
            });
            ASSERT_FALSE(marks.empty());
            ASSERT_FALSE(beam.empty());
            EXPECT_GE(Clearance(marks, beam) / space, 0.25) << "zoom " << zoom;
        }
        FitPaintBox(v, v.Cols, v.Rows, 1.0);
    }
}

// A beam that an inner note pushes away from the heads keeps a space from
// the notes of the next staff, on the screen at zoom 1 and 2 and printed. A
// beat of 16ths whose end notes stand on the middle line and an inner one
// three spaces out on the beam's side: the beam is drawn about a space
// further out than its end stems reach, to give the inner stem its length,
// and the staves were set three rows apart as if it ran level with the end
// stems: a bass staff's beam over stems up came within half a space of a D3
// hanging under the treble staff in the same column, and a treble staff's
// beam under stems down as near a B4 standing over the bass staff.
TEST_F(ImportedEngraving, ABeamPushedOutByAnInnerNoteKeepsClearOfTheNextStaff) {
    struct TCase {
        const char* what;
        std::vector<int> upper, lower; // the first beat of each staff (16ths where four), then three quarters
    } const cases[] = {
        {"beam over stems up in the bass", {29, 48, 45, 43}, {50, 38, 60, 50, 50, 50, 50}},
        {"beam under stems down in the treble", {71, 60, 83, 71, 71, 71, 71}, {91, 72, 74, 76}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script;
        for (const auto& [track, keys] : {std::pair{0, &c.upper}, std::pair{1, &c.lower}}) {
            const bool sixteenths = keys->size() == 7u;
            for (std::size_t i = 0; i < keys->size(); ++i) {
                const double at = sixteenths ? (i < 4 ? 0.25 * static_cast<double>(i) : static_cast<double>(i) - 3.0)
                                             : static_cast<double>(i);
                const double length = sixteenths && i < 4 ? 0.25 : 1.0;
                script += "note(" + std::to_string(track) + ", " + std::to_string(track) + ", " +
                          std::to_string((*keys)[i]) + ", " + std::to_string(at) + ", " + std::to_string(length) + ")\n";
            }
        }
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<int> beamed = NoteColumns(v, c.upper.size() == 7u ? rows[0] : rows[1]);
        ASSERT_EQ(beamed.size(), 7u);
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const double white =
                Clearance(InkOf(probe, beamed[0], beamed[3], rows[0]), InkOf(probe, beamed[0], beamed[3], rows[1])) /
                space;
            tqtest::Figures("%s, %s: %.2f spaces between the staves' ink, %d rows apart\n", c.what, look.name, white,
                            rows[1] - rows[0]);
            EXPECT_GE(white, 1.0) << look.name;
        });
    }
}

// A part around middle C takes the clef on whose staff its notes need the
// fewer ledger lines: a viola's line from G3 to E4 (its mean above B flat 3)
// goes on a bass staff, where it needs 7 ledger lines, not on a treble staff
// with 13; a part wholly above middle C keeps the treble clef.
TEST_F(ImportedEngraving, APartTakesTheClefWithFewerLedgerLines) {
    struct TCase {
        std::vector<int> keys;
        int clef;
    };
    const TCase cases[] = {{{55, 57, 59, 60, 62, 64, 60, 59, 57, 55, 60, 62}, -2},
                           {{60, 64, 67, 72, 71, 67, 64, 62, 60, 62, 64, 65}, -1},
                           {{43, 47, 50, 55, 50, 47, 43, 45, 48, 52, 53, 57}, -2}};
    for (const TCase& c : cases) {
        std::string script = "for i, k in enumerate([";
        for (int k : c.keys)
            script += std::to_string(k) + ",";
        script += "]):\n    note(0, 0, k, i, 1)\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(v.PageSets[0][0][static_cast<size_t>(rows[0])][0].Note, c.clef) << ::testing::PrintToString(c.keys);
        EXPECT_EQ(PlayedKeys(), c.keys);
    }
}

// Neighbouring notes keep a quarter space between their marks (heads, flags,
// accidentals, dots) on the screen and the printed page: an unbeamed eighth
// given one column ran its flag into the next head (1 px), and a sign before
// a head that follows a 16th touched the 16th's head.
TEST_F(ImportedEngraving, NeighbouringNotesKeepAQuarterSpace) {
    struct TCase {
        const char* what;
        std::vector<std::pair<int, double>> notes; // key, beats
    };
    const std::vector<TCase> cases = {
        {"an unbeamed eighth", {{72, 1.5}, {74, 0.5}, {76, 1}, {77, 1}, {79, 1.5}, {77, 0.5}, {76, 2}}},
        {"an unbeamed eighth, stem up", {{64, 1.5}, {65, 0.5}, {67, 1}, {69, 1}, {67, 1.5}, {69, 0.5}, {71, 0.5}, {72, 1.5}}},
        {"an unbeamed eighth, stem up, before a higher head", {{64, 1.5}, {65, 0.5}, {71, 1}, {62, 1}, {64, 1.5}, {64, 0.5}, {72, 2}}},
        {"a sign after a 16th", {{72, 0.25}, {74, 0.25}, {76, 0.25}, {78, 0.25}, {79, 0.25}, {80, 0.25}, {81, 0.5}, {82, 0.25}, {83, 0.25}, {84, 0.5}, {72, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "t = 0\nfor k, b in [";
        for (const auto& [k, b] : c.notes)
            script += "(" + std::to_string(k) + ", " + std::to_string(b) + "),";
        script += "]:\n    note(0, 0, k, t, b)\n    t += b\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_EQ(cols.size(), c.notes.size());
        for (int kind : {0, 1}) {
            ShowAs(v, kind);
            const TInkProbe probe(v);
            const double space = v.GetCellHeight() / 4.0;
            for (std::size_t k = 0; k + 1 < cols.size(); ++k) {
                auto marks = [&](int col) {
                    return InkOf(probe, [&](const TInkItem& it) {
                        return it.row == row && it.col == col && it.kind == TInkClass::Mark && it.what != "Polygon";
                    });
                };
                EXPECT_GE(Clearance(marks(cols[k]), marks(cols[k + 1])) / space, 0.25)
                    << (kind ? "printed" : "screen") << ": columns " << cols[k] << " and " << cols[k + 1];
            }
        }
        v.OutputKind = 0;
    }
}

// The white the dots of a note keep from the signs of the next note is the
// quarter space the drawing keeps before them (a tie ending on that note
// stops as far short of its signs): a dotted G4 before an F sharp 4 takes two
// columns, its dot a quarter space or more from the sharp; with the drawing
// keeping three quarters of a space there (its test hook) it takes three, and
// the dot keeps that white, on the screen at zoom 1 and 2 and printed. The
// import kept its own eighth of a column, and the G its two columns.
TEST_F(ImportedEngraving, TheWhiteBeforeTheNextSignsIsTheDrawings) {
    struct TCase {
        float scale;
        int columns;
    };
    struct TWhite {
        explicit TWhite(float s) { QuarterSpaceScaleForTest() = s; }
        ~TWhite() { QuarterSpaceScaleForTest() = 1.0f; }
    };
    for (const TCase& c : {TCase{1.0f, 2}, TCase{3.0f, 3}}) {
        const double white = 0.25 * c.scale;
        SCOPED_TRACE(std::to_string(white) + " space");
        const TWhite scaled(c.scale);
        ASSERT_TRUE(Import("note(0, 0, 67, 0, 1.5)\nnote(0, 0, 66, 1.5, 0.5)\nnote(0, 0, 72, 2, 2)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_GE(cols.size(), 2u);
        EXPECT_EQ(cols[1] - cols[0], c.columns);
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const std::optional<double> clear = TieClearOfSigns(v, probe, row, cols[0], cols[1], true);
            ASSERT_TRUE(clear) << "columns " << cols[0] << " and " << cols[1];
            tqtest::Figures("white %.2f space, %s: the dot to the sign %.2f space\n", white, look.name, *clear);
            EXPECT_GE(*clear, white) << look.name;
        });
    }
}

// A spread system spaces its notes as an engraver does, each doubling of the
// value widening its space by about half, not twice: three bars of four
// 16ths, two eighths and two quarters spread over a row. Spread in proportion
// to the grid's columns, the spaces were linear in the value (a 16th one
// column, an eighth two) and a quarter no wider than an eighth.
TEST_F(ImportedEngraving, LongerValuesTakeLessThanTheirLengthAsks) {
    ASSERT_TRUE(Import(R"(
t = 0
for bar in range(3):
    for k, b in [(72, 0.25), (74, 0.25), (76, 0.25), (77, 0.25), (79, 0.5), (77, 0.5), (76, 1), (74, 1)]:
        note(0, 0, k, t, b)
        t += b
)"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    std::map<int, std::vector<int>> spaces; // by note value: columns to the next note or bar line
    int last = -1, lastValue = 0;
    for (int c = 1; c < v.Cols; ++c) {
        const TCell& cell = cells[static_cast<size_t>(c)];
        if (IsWestNoteCell(cell, 1) || IsBarLineCell(cell)) {
            if (last >= 0)
                spaces[lastValue].push_back(c - last);
            last = IsBarLineCell(cell) ? -1 : c;
            lastValue = cell.Note;
        }
    }
    auto mean = [&](int value) {
        double sum = 0;
        for (int s : spaces[value])
            sum += s;
        return spaces[value].empty() ? 0.0 : sum / static_cast<double>(spaces[value].size());
    };
    const double sixteenth = mean(5), eighth = mean(4), quarter = mean(3);
    ASSERT_GT(sixteenth, 0.0);
    // Wider for the longer value, never twice as wide (a column is two
    // spaces: the grid cannot come nearer to one and a half).
    EXPECT_GE(eighth / sixteenth, 1.1) << sixteenth << " " << eighth << " " << quarter;
    EXPECT_LE(eighth / sixteenth, 1.75) << sixteenth << " " << eighth << " " << quarter;
    EXPECT_GE(quarter / eighth, 1.1) << sixteenth << " " << eighth << " " << quarter;
    EXPECT_LE(quarter / eighth, 1.75) << sixteenth << " " << eighth << " " << quarter;
}

// The mean distance in staff spaces from a head to the next head of its bar,
// by the note value of the first, on the rows of page 0 given, as the probe
// saw the page: the head is the cell's widest mark between 0.6 and 1.5 spaces
// tall (not a ledger line, a stem, nor a beam), at the middle of its ink.
// Every head-to-head distance on `rows` of the drawn page, in staff spaces,
// by the value of the note it starts at (bar lines start again).
std::map<int, std::vector<double>> HeadSpacingsByValue(TMainControl& v, const TInkProbe& probe,
                                                       const std::vector<int>& rows) {
    const double space = v.GetCellHeight() / 4.0;
    std::map<int, std::vector<double>> spaces;
    for (const int row : rows) {
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        double lastX = -1;
        int lastValue = 0;
        for (int c = 1; c < v.Cols; ++c) {
            const TCell& cell = cells[static_cast<size_t>(c)];
            if (IsBarLineCell(cell)) {
                lastX = -1;
                continue;
            }
            if (!IsWestNoteCell(cell, 1))
                continue;
            const TInkItem* head = nullptr;
            for (const TInkItem& it : probe.Items())
                if (it.row == row && it.col == c && it.kind == TInkClass::Mark && it.what != "Polygon" &&
                    it.box.height() >= 0.6 * space && it.box.height() <= 1.5 * space &&
                    (!head || it.box.width() > head->box.width()))
                    head = &it;
            EXPECT_NE(head, nullptr) << "column " << c;
            if (!head)
                continue;
            if (lastX >= 0)
                spaces[lastValue].push_back((head->centre.x() - lastX) / space);
            lastX = head->centre.x();
            lastValue = cell.Note;
        }
    }
    return spaces;
}

std::map<int, double> HeadSpacings(TMainControl& v, const TInkProbe& probe, const std::vector<int>& rows) {
    std::map<int, double> means;
    for (const auto& [value, ds] : HeadSpacingsByValue(v, probe, rows)) {
        double sum = 0;
        for (double d : ds)
            sum += d;
        means[value] = sum / static_cast<double>(ds.size());
    }
    return means;
}

// "16th 2.8, eighth 4.1, ..." of the means HeadSpacings found.
std::string SpacingFigures(const std::map<int, double>& means) {
    static const std::map<int, const char*> names = {
        {5, "16th"}, {4, "eighth"}, {3, "quarter"}, {2, "half"}, {1, "whole"}};
    std::string text;
    for (auto it = means.rbegin(); it != means.rend(); ++it)
        text += (text.empty() ? "" : ", ") + std::string(names.count(it->first) ? names.at(it->first) : "?") +
                " " + std::to_string(it->second);
    return text;
}

// On the imported score's systems that fill their row (the score at least
// `systems` systems), at zoom 1 and 2 and printed: each value from the
// shortest (`shortest`: 5 a 16th, 4 an eighth) to the half stands 1.4 to 1.6
// times the space of the value half as long; `more` checks the figures further.
void ImportedEngraving::ExpectEachDoublingAboutHalf(
    const std::string& name, int shortest, std::size_t systems,
    const std::function<void(const std::map<int, double>&, const std::string&)>& more) {
    TMainControl& v = fx_->view;
    std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), systems);
    rows.pop_back(); // the systems that fill their row
    OnScreenAndPrinted(v, name, [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        std::map<int, double> means = HeadSpacings(v, probe, rows);
        const std::string figures = SpacingFigures(means);
        for (int value = shortest; value >= 2; --value)
            ASSERT_GT(means[value], 0.0) << figures;
        for (int value = shortest; value > 2; --value) {
            EXPECT_GE(means[value - 1] / means[value], 1.4) << figures;
            EXPECT_LE(means[value - 1] / means[value], 1.6) << figures;
        }
        more(means, figures);
    });
}

int ImportedEngraving::StavesApartWithInkScale(float& hook, float scale, const std::string& script) {
    hook = scale;
    const bool imported = Import(script);
    hook = 1.0f;
    if (!imported) {
        ADD_FAILURE() << "not imported";
        return -1;
    }
    const std::vector<int> rows = StaffRows(fx_->view);
    if (rows.size() != 2u) {
        ADD_FAILURE() << rows.size() << " staves, not two";
        return -1;
    }
    return rows[1] - rows[0];
}

void ImportedEngraving::ExpectTheStaffGapFollows(float& hook, const std::string& what, const std::string& script) {
    struct TCase {
        float scale;
        int apart;
    } const cases[] = {{1.0f, 3}, {4.0f, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(what + " x" + std::to_string(c.scale));
        EXPECT_EQ(StavesApartWithInkScale(hook, c.scale, script), c.apart);
    }
}

// A full row spaces its notes as an engraver does, each doubling of the value
// widening the space by half (a 16th two spaces and a half at least, an
// eighth 1.4 to 1.6 times that, and so on), measured head to head on the
// drawn page at zoom 1 and 2 and printed: bars of 16ths, eighths, quarters
// and halves of a scale, more than a row holds, so that the first system is
// full. A full row gave a 16th one column (two spaces) and an eighth two,
// twice the 16th.
TEST_F(ImportedEngraving, AFullRowWidensEachDoublingByAboutHalf) {
    ASSERT_TRUE(Import(R"(
t = 0
for rep in range(3):
    for beats, count in [(0.25, 16), (0.5, 8), (1, 4), (2, 2), (0.25, 8), (0.5, 4)]:
        for i in range(count):
            note(0, 0, [60, 62, 64, 65, 67, 69, 71, 72][i % 8], t, beats)
            t += beats
)"));
    ExpectEachDoublingAboutHalf("full_row_spacing", 5, 3, [](const std::map<int, double>& means,
                                                             const std::string& figures) {
        EXPECT_GE(means.at(5), 2.5) << figures;
        EXPECT_LE(means.at(5), 3.2) << figures;
    });
}

// A full row whose shortest value is an eighth spaces by the same rule, each
// doubling about half as much again: bars of eighths, quarters and halves of
// a scale, more than a row holds, measured head to head on the drawn page at
// zoom 1 and 2 and printed. Such a row gave an eighth one column, a quarter
// two and a half three, twice the eighth for the first doubling.
TEST_F(ImportedEngraving, AFullRowOfEighthsWidensEachDoublingByAboutHalf) {
    ASSERT_TRUE(Import(R"(
t = 0
for rep in range(4):
    for beats, count in [(0.5, 8), (1, 4), (2, 2), (0.5, 4), (1, 2)]:
        for i in range(count):
            note(0, 0, [60, 62, 64, 65, 67, 69, 71, 72][i % 8], t, beats)
            t += beats
)"));
    ExpectEachDoublingAboutHalf("full_row_eighths", 4, 2, [](const std::map<int, double>& means,
                                                             const std::string& figures) {
        EXPECT_EQ(means.count(5), 0u) << figures;
    });
}

// A quarter never takes less room than an eighth of its system: bars of two
// eighths and three quarters (a hymn tune's bar), measured head to head on
// the drawn page at zoom 1 and 2 and printed. The grid rounded the pair of
// eighths up to three columns and the quarter after them down to one, so
// that the quarter stood two spaces from the next head and the second eighth
// four.
TEST_F(ImportedEngraving, AQuarterAfterAPairOfEighthsKeepsTheRoomOfAQuarter) {
    ASSERT_TRUE(Import(R"(
t = 0
for bar in range(12):
    for k, beats in zip([71, 74, 72, 71, 69], [0.5, 0.5, 1, 1, 1]):
        note(0, 0, k, t, beats)
        t += beats
)"));
    TMainControl& v = fx_->view;
    std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 2u);
    rows.pop_back();
    OnScreenAndPrinted(v, "quarter_after_eighths", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const std::map<int, std::vector<double>> spaces = HeadSpacingsByValue(v, probe, rows);
        ASSERT_TRUE(spaces.count(4) && spaces.count(3));
        const double quarter = *std::min_element(spaces.at(3).begin(), spaces.at(3).end()),
                     eighth = *std::max_element(spaces.at(4).begin(), spaces.at(4).end());
        EXPECT_GE(quarter, eighth - 0.05) << "the narrowest quarter against the widest eighth";
    });
}

// A head stands with the middle of its ink on its staff line, or midway
// between the two lines of its space, as the lines are drawn: within 0.03
// space on the printed page (300 dpi: 18.5 pixels a space; heads printed 0.05
// to 0.14 space off) and on the screen at zoom 2 and 4, within 0.06 at zoom 1
// (where heads are pictures of whole pixels: 0.4 pixel). The middles are the
// ink's own, weighted by darkness, so a fraction of a pixel counts.
// Quarters on and beside ledger lines (C4, B3, A5, B5, C6, A3), whole notes
// of G4 (a line), A4 (a space), E4 (the bottom line), C5, F5 (the top line)
// and D4 (under the staff), quarters and halves of the same keys.
TEST_F(ImportedEngraving, HeadsStandCentredOnTheirLineOrSpace) {
    ASSERT_TRUE(Import(R"(
for i, k in enumerate([60, 59, 81, 83, 84, 57]):
    note(0, 0, k, i, 1)
for i, k in enumerate([67, 69, 64, 72, 77, 62]):
    note(0, 0, k, 8 + 4 * i, 4)
for i, k in enumerate([67, 69, 64, 72, 77, 62, 67, 69]):
    note(0, 0, k, 32 + i, 1)
    note(0, 0, k, 40 + 2 * i, 2)
)"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_FALSE(rows.empty());
    struct Case {
        const char* name;
        double zoom;
        bool printed;
        double within; // staff spaces
    };
    const Case cases[] = {{"screen, zoom 1", 1.0, false, 0.06},
                          {"screen, zoom 2", 2.0, false, 0.03},
                          {"screen, zoom 4", 4.0, false, 0.03},
                          {"printed at 300 dpi", 18.5 / 7.5, true, 0.03},
                          {"printed at 600 dpi", 37.0 / 7.5, true, 0.03}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        v.OutputKind = k.printed ? 1 : 0;
        v.Printing = k.printed;
        FitPaintBox(v, v.Cols, v.Rows, k.zoom);
        v.PrintZoom = static_cast<float>(k.zoom);
        const TInkProbe probe(v);
        int heads = 0;
        for (int row : rows) {
            std::vector<double> lines; // middles of the staff's five lines, top down
            for (const TInkItem& it : probe.Items())
                if (it.row == row && it.col == 0 && it.kind == TInkClass::Under)
                    lines.push_back(it.centre.y());
            ASSERT_EQ(lines.size(), 5u);
            std::sort(lines.begin(), lines.end());
            const double space = (lines[4] - lines[0]) / 4.0;
            for (int c = 1; c < v.Cols; ++c) {
                const TCell& cell = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(c)];
                if (!IsWestNoteCell(cell, 1))
                    continue;
                // The head: the cell's widest mark no taller than a space and a half.
                const TInkItem* head = nullptr;
                for (const TInkItem& it : probe.Items())
                    if (it.row == row && it.col == c && it.kind == TInkClass::Mark && it.box.height() <= 1.5 * space &&
                        (!head || it.box.width() > head->box.width()))
                        head = &it;
                ASSERT_NE(head, nullptr) << "column " << c;
                // Its lines: staff lines, or the cell's own ledger lines (thin
                // marks wider than the head) beyond the staff.
                std::vector<double> own(lines);
                for (const TInkItem& it : probe.Items())
                    if (it.row == row && it.col == c && &it != head && it.box.height() <= std::max(3.0, 0.25 * space) &&
                        it.box.width() > head->box.width())
                        own.push_back(it.centre.y());
                std::sort(own.begin(), own.end());
                const int step = 4 + static_cast<int>(cell.yAdj); // half spaces below the top line
                const int ledgersAbove = static_cast<int>(own.size()) - 5 -
                                         static_cast<int>(std::count_if(own.begin(), own.end(),
                                                                        [&](double y) { return y > lines[4] + 1; }));
                auto line = [&](int n) { // line n (0 the top staff line), one space on where none is drawn
                    const int i = n + ledgersAbove;
                    if (i < 0)
                        return own.front() + (i * space);
                    if (i >= static_cast<int>(own.size()))
                        return own.back() + (i - static_cast<int>(own.size()) + 1) * space;
                    return own[static_cast<size_t>(i)];
                };
                const int n = step >= 0 ? step / 2 : -((1 - step) / 2);
                const double want = step % 2 == 0 ? line(n) : (line(n) + line(n + 1)) / 2.0;
                EXPECT_LE(std::abs(head->centre.y() - want) / space, k.within)
                    << "note " << cell.Note << " at step " << step << ": middle " << head->centre.y() << ", its place " << want;
                ++heads;
            }
        }
        EXPECT_EQ(heads, 28);
    }
    v.OutputKind = 0;
    v.Printing = false;
}

// Tempo changes on every eighth printed their figures over each other ("= 107"
// and "= 106" shared 45 pixels). Every change stays in the score as a tempo
// mark over its note and plays; on the page no mark runs into another, nor
// into another's note or stem, on the screen and on the printed page. A
// ritardando written in steps (as be_sharp_bw and midnight_snow_run write
// theirs) prints where it starts and ends, "rit." between; of a run that sways
// and is too close to print, the tempo reached is shown, marks before it where
// they clear the next one shown, and "rit." where the slowing starts.
TEST_F(ImportedEngraving, CrowdedTempoMarksStandClearOfEachOther) {
    struct TCase {
        const char* name;
        std::vector<int> changes; // one an eighth from beat 4
        std::vector<int> shown;
        std::size_t wordFrom, wordTo; // the marks one of which carries "rit."
    };
    // The changes stand two or three columns apart and a mark is about four
    // wide. The ramp: 107 and 97, "rit." over a step between where it clears
    // both. The sway: from the right, 97 is printed, 99 and 98 would run into
    // it, 102 clears it, 101 would run into 102, 106 clears it, 104 and 107
    // would run into 106: the figures of 120, 106, 102 and 97, "rit." over 107.
    const std::vector<TCase> cases = {
        {"a ritardando in steps", {107, 106, 104, 102, 101, 99, 98, 97}, {120, 107, 97}, 2, 7},
        {"a tempo that sways", {107, 104, 106, 101, 102, 98, 99, 97}, {120, 106, 102, 97}, 1, 1},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        FreshView();
        std::string script = "at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))\n"
                             "for i in range(24):\n    note(0, 0, 72 + (i % 5), i * 0.5, 0.5)\n";
        for (std::size_t k = 0; k < t.changes.size(); ++k)
            script += "at(0, " + std::to_string(4 + 0.5 * static_cast<double>(k)) +
                      ", mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(" + std::to_string(t.changes[k]) + ")))\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        // The marks as written: the opening 120, then the eight changes in order.
        struct TMark {
            int col, row, bpm;
            QRect ink;
        };
        std::vector<TMark> marks;
        for (int r = 0; r < v.Rows; ++r)
            for (int c = 0; c < v.Cols; ++c) {
                const TCell& cell = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(c)];
                if (cell.cellType == ctTempo)
                    marks.push_back({c, r, cell.FontColor, {}});
            }
        std::vector<int> bpm;
        for (const TMark& m : marks)
            bpm.push_back(m.bpm);
        std::vector<int> want = {120};
        want.insert(want.end(), t.changes.begin(), t.changes.end());
        ASSERT_EQ(bpm, want);
        for (int kind : {0, 1}) {
            SCOPED_TRACE(kind ? "printed" : "screen");
            ShowAs(v, kind);
            const TInkProbe probe(v);
            if (kind == 0)
                tqtest::SavePngIfWanted(TPageImage(v).image, "crowded_tempo_marks");
            const double space = v.GetCellHeight() / 4.0;
            std::vector<int> shown;
            std::vector<std::size_t> rit;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                TMark& m = marks[i];
                m.ink = InkBox(probe, [&](const TInkItem& it) { return it.col == m.col && it.row == m.row; });
                if (InkBox(probe, [&](const TInkItem& it) {
                        return it.col == m.col && it.row == m.row && it.what.rfind("text \"= ", 0) == 0;
                    }).isValid())
                    shown.push_back(m.bpm);
                if (InkBox(probe, [&](const TInkItem& it) {
                        return it.col == m.col && it.row == m.row && it.what == "text \"rit.\"";
                    }).isValid())
                    rit.push_back(i);
            }
            EXPECT_EQ(shown, t.shown);
            ASSERT_EQ(rit.size(), 1u) << "one rit. where the slowing starts";
            EXPECT_GE(rit[0], t.wordFrom);
            EXPECT_LE(rit[0], t.wordTo);
            for (std::size_t a = 0; a < marks.size(); ++a)
                for (std::size_t b = a + 1; b < marks.size(); ++b)
                    if (marks[a].ink.isValid() && marks[b].ink.isValid()) {
                        const QRect& left = marks[a].ink.left() <= marks[b].ink.left() ? marks[a].ink : marks[b].ink;
                        const QRect& right = &left == &marks[a].ink ? marks[b].ink : marks[a].ink;
                        if (left.bottom() >= right.top() && right.bottom() >= left.top()) {
                            EXPECT_GE((right.left() - left.right() - 1) / space, 1.0)
                                << "the marks of " << marks[a].bpm << " and " << marks[b].bpm
                                << " less than a space apart";
                        }
                    }
            ExpectNothingTouches(v, probe);
        }
        v.OutputKind = 0;
    }
}

// An accelerando written as a tempo event on every quarter, sixteen small
// steps from 60 a minute up, each an odd number of microseconds (as a
// notation program writes a ramp): each row of marks prints where its part of
// the ramp starts and ends, "accel." between where it fits, not a mark per
// step; the export holds every tempo event at its beat with the file's
// microseconds.
TEST_F(ImportedEngraving, ATempoRampPrintsItsStartAndEnd) {
    std::vector<long> micros;
    for (int k = 0; k < 16; ++k)
        micros.push_back(1000000 - 19993 * k);
    std::string script = "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
                         "for i in range(24):\n    note(0, 0, 67 + (i % 5), i, 1)\n";
    for (std::size_t k = 0; k < micros.size(); ++k)
        script += "at(0, " + std::to_string(k) + ", mido.MetaMessage('set_tempo', tempo=" +
                  std::to_string(micros[k]) + "))\n";
    ASSERT_TRUE(Import(script));
    TMainControl& v = fx_->view;
    // The marks by row, left to right.
    std::map<int, std::vector<std::pair<int, int>>> rows; // row: (column, bpm)
    for (int r = 0; r < v.Rows; ++r)
        for (int c = 0; c < v.Cols; ++c) {
            const TCell& cell = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (cell.cellType == ctTempo)
                rows[r].push_back({c, cell.FontColor});
        }
    std::size_t written = 0;
    for (const auto& [r, marks] : rows)
        written += marks.size();
    ASSERT_EQ(written, micros.size()) << "a mark for every step stays in the score";
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind ? "printed" : "screen");
        ShowAs(v, kind);
        const TInkProbe probe(v);
        int words = 0;
        for (const auto& [r, marks] : rows) {
            std::vector<int> shown, want;
            for (const auto& [c, bpm] : marks) {
                const int col = c, row = r;
                if (InkBox(probe, [&](const TInkItem& it) {
                        return it.col == col && it.row == row && it.what.rfind("text \"= ", 0) == 0;
                    }).isValid())
                    shown.push_back(bpm);
                words += InkBox(probe, [&](const TInkItem& it) {
                             return it.col == col && it.row == row && it.what == "text \"accel.\"";
                         }).isValid();
            }
            want.push_back(marks.front().second);
            if (marks.size() > 1)
                want.push_back(marks.back().second);
            EXPECT_EQ(shown, want) << "row " << r;
        }
        EXPECT_GE(words, 1) << "accel. over the ramp";
        ExpectNothingTouches(v, probe);
    }
    v.OutputKind = 0;
    const std::string out = (dir_ / "out.mid").string();
    ASSERT_TRUE(SaveMIDIFile(out));
    const tqtest::TMidoFile read = tqtest::ReadWithMido(out);
    ASSERT_TRUE(read.ok) << read.text;
    ASSERT_EQ(read.tempi.size(), micros.size());
    for (std::size_t k = 0; k < micros.size(); ++k) {
        EXPECT_EQ(read.tempi[k].first, static_cast<long>(k) * read.ticksPerBeat) << "tempo event " << k;
        EXPECT_EQ(read.tempi[k].second, micros[k]) << "tempo event " << k;
    }
    EXPECT_EQ(read.notes.size(), 24u);
}

// A 16th or shorter alone on its beat, its stem up, then a rest, in a system
// of 16ths (city_blues): kept one column wide, the note ran its flag into the
// rest in the next column (a 16th on E4 0.13 space into it at zoom 1, a 32nd's
// hooks on it). Such a note keeps two columns before a rest: a quarter space
// at least stands between its ink and the rest's, on the screen at zoom 1 and
// 2 and printed, its head low or higher under the flag, with one hook or two.
TEST_F(ImportedEngraving, AFlagClearsTheRestAfterIt) {
    struct TCase {
        const char* what;
        int key;
        const char* length; // in beats
    };
    const TCase cases[] = {
        {"a 16th on E4", 64, "0.25"}, {"a 16th on A4", 69, "0.25"}, {"a 32nd on E4", 64, "0.125"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A beat of 16ths, the note alone on the next beat and rests to its
        // end, a beat of 16ths and a quarter.
        ASSERT_TRUE(Import("for b in (0, 2):\n    for i in range(4):\n"
                           "        note(0, 0, 72, b + i / 4, 0.25)\nnote(0, 0, " +
                           std::to_string(c.key) + ", 1, " + c.length + ")\nnote(0, 0, 72, 3, 1)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_EQ(cols.size(), 10u);
        const int alone = cols[4];
        ASSERT_TRUE(IsStemFlipped(cells[static_cast<size_t>(alone)])) << "its stem goes up";
        int rest = alone + 1;
        while (rest < cols[5] && !IsWestRestCell(cells[static_cast<size_t>(rest)]))
            ++rest;
        ASSERT_LT(rest, cols[5]) << "a rest after the note";
        OnScreenAndPrinted(v, "flag_before_rest_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto note = InkOf(probe, alone, alone, row);
            const auto restInk = InkOf(probe, rest, rest, row);
            ASSERT_FALSE(note.empty() || restInk.empty()) << look.name;
            const double clear = Clearance(note, restInk) / space;
            tqtest::Figures("%s, %s: flag to the rest %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        });
    }
}

// Two staves in the bass, each with a triplet of 16ths (two rests and a note
// tied on) on the second half of every beat, as keep_on_rolling's middle
// staves have them: the upper staff's notes stand high with their stems down,
// its bracket below them; the lower staff's stand low with their stems up, its
// bracket above. The two brackets and their numbers met in the gap between
// the staves. A space at least parts the ink of the two marks, and nothing
// touches, on the screen and on the printed page.
TEST_F(ImportedEngraving, TupletMarksOfNeighbouringStavesStandApart) {
    ASSERT_TRUE(Import("for beat in range(8):\n"
                       "    for n, keys in ((0, (55, 53)), (1, (48, 45))):\n"
                       "        note(n, n, keys[beat % 2], beat, 0.25)\n"
                       "        note(n, n, keys[0], beat + 5 / 6, 1 / 6)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    int marks = 0;
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind ? "printed" : "screen");
        ShowAs(v, kind);
        const TInkProbe probe(v);
        if (kind == 0)
            tqtest::SavePngIfWanted(TPageImage(v).image, "tuplets_of_two_staves");
        const double space = v.GetCellHeight() / 4.0;
        auto cell = [&](int row, int col) -> const TCell& {
            return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
        };
        for (int col = 0; col < v.Cols; ++col) {
            if (cell(rows[0], col).markType != 86 || cell(rows[1], col).markType != 86)
                continue;
            ++marks;
            // The marks' own strokes: the lines of a bracket and its number.
            auto mark = [&](int row) {
                return InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col && (it.what == "LineTo" || it.what.rfind("text", 0) == 0);
                });
            };
            const std::vector<QPoint> upper = mark(rows[0]), lower = mark(rows[1]);
            ASSERT_FALSE(upper.empty());
            ASSERT_FALSE(lower.empty());
            EXPECT_GE(Clearance(upper, lower) / space, 1.0) << "the triplets of column " << col;
        }
        ExpectNothingTouches(v, probe);
    }
    EXPECT_GE(marks, 2 * 4) << "a triplet in both staves on every beat, on the screen and printed";
    v.OutputKind = 0;
}

// Triplets under one beam, stems up, whose last note's own stem goes down
// (moo_redfarn's top staff, boogi_marabi's): the number, on the beam's side,
// was placed from that last note's head instead of the beam's end, and sat on
// the beam or under it between the stems. On every page of the songs no
// tuplet number touches a beam of its own staff, at zoom 1 and 2.
TEST_F(ImportedEngraving, ATupletNumberStandsClearOfItsBeam) {
    for (const char* song : {"moo_redfarn", "boogi_marabi_redfarn"}) {
        SCOPED_TRACE(song);
        std::vector<std::string> found;
        if (!SongCollisions(fx_->view, song,
                            [](const TCollision& c, const TCell& a, const TCell& b) {
                                auto number = [](const std::string& what, const TCell& cell) {
                                    return what.rfind("text", 0) == 0 && cell.markType == 86;
                                };
                                return c.rowA == c.rowB && ((c.whatA == "Polygon" && number(c.whatB, b)) ||
                                                            (c.whatB == "Polygon" && number(c.whatA, a)));
                            },
                            found))
            GTEST_SKIP() << "openttd-openmsx is not installed";
        EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    }
}

// A triplet of 16ths under one beam with a rest in its middle (note, rest,
// note): the import sets the rest off the beam, onto the beam's far side,
// where the number alone stands; the number was placed from the beam and
// drawn on the rest (keep_on_rolling: low notes with their stems up, the
// beam in the staff; high notes with their stems down). The number stands
// past the rest, a quarter space clear of it at least, on the screen and
// printed, and nothing else touches. So too with the number drawn half as
// large again, which grows down from where its text starts: the number over
// the rest was moved by a fixed measure of its ink and hung 0.1 row into the
// rest.
TEST_F(ImportedEngraving, ATupletNumberClearsARestSetOffItsBeam) {
    struct TCase {
        const char* name;
        int key;
        bool up; // the number above the notes
        float size;
    };
    const TCase cases[] = {{"low notes, stems up", 36, true, 1.0f},
                           {"high notes, stems down", 84, false, 1.0f},
                           {"low notes, a larger number", 36, true, 1.5f},
                           {"high notes, a larger number", 84, false, 1.5f}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        // The number of the import and of the drawing alike.
        struct TNumberSize {
            explicit TNumberSize(float s) { TupletNumberSizeScaleForTest() = s; }
            ~TNumberSize() { TupletNumberSizeScaleForTest() = 1.0f; }
        } const size(t.size);
        FreshView();
        const std::string key = std::to_string(t.key);
        ASSERT_TRUE(Import("for beat in range(8):\n"
                           "    note(0, 0, " + key + ", beat, 1 / 6)\n"
                           "    note(0, 0, " + key + ", beat + 1 / 3, 1 / 6)\n"
                           "    note(0, 0, " + key + ", beat + 1 / 2, 1 / 2)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 1u);
        const int row = rows[0];
        auto cell = [&](int col) -> const TCell& {
            return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
        };
        int groups = 0;
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(look.name);
            ShowAs(v, look.kind);
            FitPaintBox(v, v.Cols, v.Rows, look.zoom);
            const TInkProbe probe(v);
            if (look.kind == 0 && look.zoom == 1.0)
                tqtest::SavePngIfWanted(TPageImage(v).image, std::string("tuplet_over_rest_") + (t.up ? "up" : "down") +
                                                                 (t.size != 1.0f ? "_larger" : ""));
            const double space = v.GetCellHeight() / 4.0;
            double least = 1.0e9;
            for (int col = 0; col < v.Cols; ++col) {
                if (cell(col).markType != 86)
                    continue;
                int rest = -1;
                for (int c = col + 1; c < cell(col).iEnd; ++c)
                    if (IsWestRestCell(cell(c)) && cell(c).yAdj * (t.up ? -1.0f : 1.0f) > 0.0f)
                        rest = c;
                if (rest < 0)
                    continue;
                ++groups;
                const std::vector<QPoint> number = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col && it.what == "text \"3\"";
                });
                ASSERT_FALSE(number.empty());
                const double clear = Clearance(number, InkOf(probe, rest, rest, row)) / space;
                least = std::min(least, clear);
                EXPECT_GE(clear, 0.25) << "the triplet of column " << col;
                const QRect box = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == rest && it.kind != TInkClass::Under;
                });
                // Where the number is over the rest or under it, it is past the rest's ink.
                QRect mark;
                for (const QPoint& p : number)
                    mark |= QRect(p, QSize(1, 1));
                if (mark.left() <= box.right() && box.left() <= mark.right()) {
                    if (t.up)
                        EXPECT_LT(mark.bottom(), box.top()) << "the number stands over the rest";
                    else
                        EXPECT_GT(mark.top(), box.bottom()) << "the number stands under the rest";
                }
            }
            tqtest::Figures("%s, %s: the numbers to the rests %.2f space at the least\n", t.name, look.name, least);
            // A larger number beside its rest stands at the beam as the usual
            // one does, and reaches down onto it: only its rest counts there.
            if (t.size == 1.0f)
                ExpectNothingTouches(v, probe);
        }
        EXPECT_GE(groups, 3 * 8) << "a triplet with its rest set off the beam on every beat, in every look";
        v.OutputKind = 0;
    }
}

// A triplet of eighths over rests (rest, note, rest) on the last beat of a
// bar, its note's stem up, in the staff under a low note tied over the bar
// (careless_perc: the bracket above over rests stands level a space and a
// half over the staff, and the tie of the staff above hung into its number).
// The tie counts as what hangs out of the staff above, so the staves stand
// apart by it and the bracket keeps to its stems' side, a space clear of the
// tie at least (with the staves three rows apart it went below its notes);
// in the last bar, no tie over it, it keeps to the stems' side too. On the
// screen and printed, nothing touches. (The import reads the bar's second
// half as triplet quarters, A4 a half and G4 a quarter under one 3, so the
// group's notes stand in its first and last columns.)
TEST_F(ImportedEngraving, ATupletBracketClearsTheTieOfTheStaffAbove) {
    ASSERT_TRUE(Import("for bar in range(3):\n"
                       "    b = bar * 4\n"
                       "    note(0, 0, 36, b + 1, 2)\n"
                       "    note(0, 0, 33, b + 3, 2 if bar < 2 else 1)\n"
                       "    note(1, 1, 67, b, 2)\n"
                       "    note(1, 1, 69, b + 2, 1)\n"
                       "    note(1, 1, 67, b + 3 + 1 / 3, 1 / 3)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    auto cell = [&](int row, int col) -> const TCell& {
        return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
    };
    std::vector<int> marks, ties;
    for (int col = 0; col < v.Cols; ++col) {
        if (cell(rows[1], col).markType == 86)
            marks.push_back(col);
        // The ties over a bar line (the half notes from beat 2 are tied on
        // the middle of their bars too).
        if (cell(rows[0], col).markType == 1 && cell(rows[0], col).iEnd > col)
            for (int c = col + 1; c < cell(rows[0], col).iEnd; ++c)
                if (IsBarLineCode(cell(rows[0], c).Note)) {
                    ties.push_back(col);
                    break;
                }
    }
    ASSERT_EQ(marks.size(), 3u) << "a triplet in every bar";
    ASSERT_EQ(ties.size(), 2u) << "a tie over the first two bar lines";
    for (const TLook& look : kLooks) {
        SCOPED_TRACE(look.name);
        ShowAs(v, look.kind);
        FitPaintBox(v, v.Cols, v.Rows, look.zoom);
        const TInkProbe probe(v);
        if (look.kind == 0 && look.zoom == 1.0)
            tqtest::SavePngIfWanted(TPageImage(v).image, "tuplet_under_a_tie");
        const double space = v.GetCellHeight() / 4.0;
        auto markInk = [&](int col) {
            return InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[1] && it.col == col && (it.what == "LineTo" || it.what == "text \"3\"");
            });
        };
        for (std::size_t k = 0; k < marks.size(); ++k) {
            SCOPED_TRACE("the triplet of column " + std::to_string(marks[k]));
            const std::vector<QPoint> mark = markInk(marks[k]);
            ASSERT_FALSE(mark.empty());
            // The group's notes, their heads and stems against the mark's
            // side (the mark's own ink stands in the group's first column).
            const int last = cell(rows[1], marks[k]).iEnd;
            const QRect head = InkBox(probe, [&](const TInkItem& it) {
                const bool mark = it.col == marks[k] && (it.what == "LineTo" || it.what == "text \"3\"");
                return it.row == rows[1] && it.col >= marks[k] && it.col <= last && it.kind != TInkClass::Under &&
                       !mark;
            });
            ASSERT_FALSE(head.isEmpty());
            const int markTop = std::min_element(mark.begin(), mark.end(), [](const QPoint& a, const QPoint& b) {
                                    return a.y() < b.y();
                                })->y();
            EXPECT_LT(markTop, head.top()) << "the bracket stays on its stems' side";
            if (k < ties.size()) {
                const std::vector<QPoint> tie = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == rows[0] && it.col == ties[k] && it.kind == TInkClass::Joining;
                });
                ASSERT_FALSE(tie.empty());
                EXPECT_GE(Clearance(mark, tie) / space, 1.0);
            }
        }
        ExpectNothingTouches(v, probe);
    }
    v.OutputKind = 0;
}

// The first note of a bar stands in the column after the bar line, and its
// sign reaches back into the bar line's column: a sharp before a whole note
// (harp_harmony), a flat before a quarter (ultimate_run) and the sharp of a
// whole chord with a second, its lower head set left (chuggachugga), ran
// into the bar line at zoom 2, the chord's head too. The note's heads and
// signs keep a quarter space clear of the bar line, at zoom 1 and 2 and on
// the printed page.
TEST_F(ImportedEngraving, TheFirstNoteOfABarKeepsClearOfTheBarLine) {
    struct TCase {
        const char* what;
        const char* bar; // the second bar, after a bar of quarters
    };
    const TCase cases[] = {
        {"a sharp before a whole note", "note(0, 0, 66, 4, 4)\n"},
        {"a flat before a quarter", "for i, k in enumerate((70, 72, 74, 76)):\n    note(0, 0, k, 4 + i, 1)\n"},
        {"a whole chord with a second and a sharp", "for k in (66, 67):\n    note(0, 0, k, 4, 4)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(std::string("for i, k in enumerate((72, 74, 76, 77)):\n    note(0, 0, k, i, 1)\n") + c.bar));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        int bar = -1;
        for (int col = 2; col < v.Cols && bar < 0; ++col)
            if (IsBarLineCell(cells[static_cast<size_t>(col)]))
                bar = col;
        ASSERT_GT(bar, 0) << "no bar line";
        ASSERT_TRUE(IsWestNoteCell(cells[static_cast<size_t>(bar + 1)], 1)) << "the bar's first note is not next to its bar line";
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto line = InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.col == bar; });
            const auto note = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == bar + 1 && it.kind == TInkClass::Mark;
            });
            ASSERT_FALSE(line.empty() || note.empty());
            const double clear = Clearance(line, note) / space;
            tqtest::Figures("%s, %s: bar line to the note %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        });
    }
}

// A triplet's bracket below the upper staff (two rests and a chord, its stem
// down) over the beam of the lower staff's triplet, stems up with its number
// on the beam (mosey_along's middle staves): the staff distance counted the
// notes' stems but neither mark, and the bracket and its "3" ran into the
// lower staff's beam. The bracket, its number and the lower triplet's beam
// and number keep a space between them, on the screen at zoom 1 and 2 and on
// the printed page, and every note still sounds in its beat.
TEST_F(ImportedEngraving, ATupletBracketBetweenStavesClearsTheOtherStaff) {
    ASSERT_TRUE(Import("for beat in range(8):\n"
                       "    for k in (71, 76):\n"
                       "        note(0, 0, k, beat + 2 / 3, 1 / 3)\n"
                       "    for k in (53, 58):\n"
                       "        note(1, 1, k, beat, 1 / 3)\n"
                       "    note(1, 1, 41, beat + 2 / 3, 1 / 3)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    auto cell = [&](int row, int col) -> const TCell& {
        return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
    };
    int brackets = 0;
    OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
        if (look.kind == 0 && look.zoom == 1.0)
            tqtest::SavePngIfWanted(TPageImage(v).image, "tuplet_bracket_between_staves");
        const double space = v.GetCellHeight() / 4.0;
        for (int col = 0; col < v.Cols; ++col) {
            if (cell(rows[0], col).markType != 86 || !IsWestRestCell(cell(rows[0], col)))
                continue;
            ++brackets;
            const int end = cell(rows[0], col).iEnd;
            const auto mark = InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[0] && it.col == col && (it.what == "LineTo" || it.what.rfind("text", 0) == 0);
            });
            const auto lower = InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[1] && it.col >= col - 1 && it.col <= end + 1;
            });
            ASSERT_FALSE(mark.empty() || lower.empty());
            const double clear = Clearance(mark, lower) / space;
            EXPECT_GE(clear, 1.0) << look.name << ", the triplet of column " << col;
        }
    });
    EXPECT_GE(brackets, 3 * 4) << "a bracket over rests in every beat of the first system";
    std::vector<int> keys;
    for (int beat = 0; beat < 8; ++beat)
        keys.insert(keys.end(), {53, 58, 71, 76, 41});
    std::vector<int> played = PlayedKeys();
    ASSERT_EQ(played.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); i += 5)
        std::sort(played.begin() + static_cast<long>(i), played.begin() + static_cast<long>(i) + 5);
    for (std::size_t i = 0; i < keys.size(); i += 5)
        std::sort(keys.begin() + static_cast<long>(i), keys.begin() + static_cast<long>(i) + 5);
    EXPECT_EQ(played, keys) << "every note sounds in its beat";
}

// The stems of a beat's notes whose own stems differ are set one way by the
// beam; on a later page the beaming looked up the beams of the page shown
// (the first) at the same row and columns, flipped stems of notes outside the
// beat and split beams (be_sharp_bw's 16ths, train_filled_with_cash). Bars of
// C6 and C4 eighths (their beam down, C6 lying further from the middle line)
// and an A4 quarter (stem up) after a page of 16ths have the same stems on
// every page.
TEST_F(ImportedEngraving, ABeatsStemsDoNotHangOnThePageShown) {
    ASSERT_TRUE(Import("for beat in range(4 * 48):\n"
                       "    for i, k in enumerate((72, 74, 76, 77)):\n"
                       "        note(0, 0, k, beat + i / 4, 1 / 4)\n"
                       "for bar in range(24):\n"
                       "    for half in (0, 2):\n"
                       "        t = 4 * 48 + 4 * bar + half\n"
                       "        note(0, 0, 84, t, 0.5)\n"
                       "        note(0, 0, 60, t + 0.5, 0.5)\n"
                       "        note(0, 0, 69, t + 1, 1)\n"));
    TMainControl& v = fx_->view;
    ASSERT_GE(v.PageSets[0].size(), 2u);
    int pairs = 0, quarters = 0;
    for (std::size_t p = 0; p < v.PageSets[0].size(); ++p)
        for (const TCellRow& row : v.PageSets[0][p])
            for (std::size_t c = 0; c + 1 < row.size(); ++c) {
                const TCell& cell = row[c];
                if (!IsWestNoteCell(cell, 1))
                    continue;
                SCOPED_TRACE("page " + std::to_string(p + 1) + ", column " + std::to_string(c));
                if (cell.Note == 4 && cell.yAdj < -6) { // C6, and the C4 after it
                    ++pairs;
                    EXPECT_FALSE(IsStemFlipped(cell)) << "C6's stem goes down";
                    std::size_t next = c + 1;
                    while (next + 1 < row.size() && IsEmptyCell(row[next]))
                        ++next;
                    ASSERT_TRUE(IsWestNoteCell(row[next], 1));
                    EXPECT_FALSE(IsStemFlipped(row[next])) << "C4's stem goes down with C6's on the beam";
                } else if (cell.Note == 3) {
                    ++quarters;
                    EXPECT_TRUE(IsStemFlipped(cell)) << "A4's stem goes up";
                }
            }
    EXPECT_EQ(pairs, 48);
    EXPECT_EQ(quarters, 48);
}

// Quarters on G4 for a bar, then `group` on the fifth beat under a change
// of tempo, then quarters again: the script for Import.
std::string TempoChangeOverFifthBeat(const char* group) {
    return std::string("for i in range(4):\n    note(0, 0, 67, i, 1)\n") + group +
           "for i in range(5, 8):\n    note(0, 0, 67, i, 1)\n"
           "at(0, 4, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(94)))\n";
}

// The column of the first tempo mark in the row over the staff at `row` of
// page 1 (-1 where there is none).
int TempoMarkColumnOver(TMainControl& v, int row) {
    for (int k = 0; k < v.Cols; ++k)
        if (v.PageSets[0][0][static_cast<size_t>(row) - 1][static_cast<size_t>(k)].cellType == ctTempo)
            return k;
    return -1;
}

// A tempo change over a beam that runs high over the staff (be_sharp_bw's
// 16ths from F up to a chord of B flat and D, stems up; mosey_along's
// eighths rising from G sharp to a chord over the staff): the mark stood at
// one height in the row over the staff and its figures ran into the beam.
// It rises to clear what the notes under it reach up with: a quarter space
// at least parts its ink from the staff's, on the screen and printed.
TEST_F(ImportedEngraving, ATempoMarkStandsClearOfTheBeamUnderIt) {
    struct TCase {
        const char* what;
        const char* group; // the notes of the fifth beat, under the change
    };
    const TCase cases[] = {
        {"16ths up to a chord", "note(0, 0, 65, 4, 0.25)\nfor t in (4.25, 4.5):\n"
                                "    note(0, 0, 70, t, 0.25)\n    note(0, 0, 74, t, 0.25)\n"
                                "note(0, 0, 65, 4.75, 0.25)\n"},
        {"eighths rising over the staff", "note(0, 0, 68, 4, 0.5)\nnote(0, 0, 76, 4.5, 0.5)\n"
                                          "note(0, 0, 81, 4.5, 0.5)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(TempoChangeOverFifthBeat(c.group)));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const int col = TempoMarkColumnOver(v, row);
        ASSERT_GE(col, 0) << "no tempo mark over the staff";
        OnScreenAndPrinted(v, "tempo_over_beam_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto mark = InkOf(probe, [&](const TInkItem& it) { return it.row == row - 1 && it.col == col; });
            const auto staff = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col >= col - 2 && it.col <= col + 8 && it.kind != TInkClass::Under;
            });
            ASSERT_FALSE(mark.empty() || staff.empty()) << look.name;
            const double clear = Clearance(mark, staff) / space;
            tqtest::Figures("%s, %s: tempo mark to the staff's ink %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        });
        EXPECT_EQ(PlayedKeys().size(), c.group == cases[0].group ? 13u : 10u) << "every note sounds";
    }
}

// A tempo change over a high note tied over the bar line: the note's stem
// goes down, its tie curves over the heads, past them as far as the drawing
// bends it, and runs under the mark's figures. The mark rises clear of the
// tie as of the notes: a quarter space at least parts its ink from the
// staff's, on the screen and printed, and the tied note sounds once.
TEST_F(ImportedEngraving, ATempoMarkStandsClearOfATieOverTheStaff) {
    struct TCase {
        const char* what;
        int key;         // the tied note, from the fourth beat to the middle of the fifth
        double held;     // its length in beats
    };
    const TCase cases[] = {
        {"a C6 tied into an eighth", 84, 1.5},
        {"an A5 tied into a quarter", 81, 2.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string held = std::to_string(c.held);
        const std::string after = std::to_string(3.0 + c.held);
        std::string script = "for i in range(3):\n    note(0, 0, 67, i, 1)\n";
        script += "note(0, 0, " + std::to_string(c.key) + ", 3, " + held + ")\n";
        script += "t = " + after + "\nwhile t < 8:\n    note(0, 0, 67, t, 0.5)\n    t += 0.5\n";
        script += "at(0, 4, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(94)))\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const int col = TempoMarkColumnOver(v, row);
        ASSERT_GE(col, 0) << "no tempo mark over the staff";
        OnScreenAndPrinted(v, "tempo_over_tie_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto mark = InkOf(probe, [&](const TInkItem& it) { return it.row == row - 1 && it.col == col; });
            const auto staff = InkOf(probe, [&](const TInkItem& it) {
                return (it.row == row || (it.row == row - 1 && it.col != col)) && it.col >= col - 4 &&
                       it.col <= col + 8 && it.kind != TInkClass::Under;
            });
            ASSERT_FALSE(mark.empty() || staff.empty()) << look.name;
            const double clear = Clearance(mark, staff) / space;
            tqtest::Figures("%s, %s: tempo mark to the staff's ink and tie %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        });
        std::vector<int> keys{67, 67, 67, c.key};
        for (double t = 3.0 + c.held; t < 8.0; t += 0.5)
            keys.push_back(67);
        EXPECT_EQ(PlayedKeysByOnset(), keys) << "the tied note sounds once, every other in its beat";
    }
}

// A tempo change over a beat of beamed notes on A4 or F4, stems up, their
// beams at the top of the staff or over it, quarters on G4 around them: the
// beams' ink lies past the stem ends they join, as thick as the drawing makes
// them. The mark rose to keep three quarters of a space of white over the
// stem ends and stood 0.67 space over the beams of the 16ths on A4 at zoom 2.
// On the screen at zoom 1 and 2 and printed, the mark keeps three quarters of
// a space (less a pixel row) over the beams' ink, also where the drawing's
// beams are three times as thick.
TEST_F(ImportedEngraving, ATempoMarkKeepsItsWhiteOverTheBeamsInk) {
    struct TCase {
        const char* what;
        const char* group; // the notes of the fifth beat, under the change
        float beams;       // the drawing's beams this many times as thick
    };
    const TCase cases[] = {
        {"eighths on A4", "note(0, 0, 69, 4, 0.5)\nnote(0, 0, 69, 4.5, 0.5)\n", 1.0f},
        {"16ths on A4", "for t in (4, 4.25, 4.5, 4.75):\n    note(0, 0, 69, t, 0.25)\n", 1.0f},
        {"16ths on F4", "for t in (4, 4.25, 4.5, 4.75):\n    note(0, 0, 65, t, 0.25)\n", 1.0f},
        {"16ths on A4, heavier beams", "for t in (4, 4.25, 4.5, 4.75):\n    note(0, 0, 69, t, 0.25)\n", 3.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The beams of the import and of the drawing alike, while the page is looked at.
        struct TBeamScale {
            explicit TBeamScale(float s) { BeamInkScaleForTest() = s; }
            ~TBeamScale() { BeamInkScaleForTest() = 1.0f; }
        } const scale(c.beams);
        ASSERT_TRUE(Import(TempoChangeOverFifthBeat(c.group)));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const int col = TempoMarkColumnOver(v, row);
        ASSERT_GE(col, 0) << "no tempo mark over the staff";
        OnScreenAndPrinted(
            v, "tempo_over_beams_ink_" + std::to_string(&c - cases),
            [&](const TLook& look, const TInkProbe& probe) {
                const double space = v.GetCellHeight() / 4.0;
                const auto mark =
                    InkOf(probe, [&](const TInkItem& it) { return it.row == row - 1 && it.col == col; });
                const auto beams =
                    InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.what == "Polygon"; });
                ASSERT_FALSE(mark.empty() || beams.empty()) << look.name;
                const double clear = Clearance(mark, beams) / space;
                tqtest::Figures("%s, %s: tempo mark to the beams' ink %.2f space\n", c.what, look.name, clear);
                EXPECT_GE(clear, 0.75 - 1.0 / space) << look.name;
            });
    }
}

// A chord of a second beamed with a lower note turns its stem up with the
// group's, though alone it would turn it down, and sets its upper head aside
// to the right, towards a rest after it (no_work_song's B flat and C before
// a 32nd rest): its column was kept one wide, as if the head went left, and
// the head ran into the rest. A quarter space at least stands between the
// chord's heads and the rest, on the screen and on the printed page.
TEST_F(ImportedEngraving, AHeadSetAsideInABeamedGroupClearsTheRestAfterIt) {
    ASSERT_TRUE(Import("note(0, 0, 67, 0, 0.5)\nnote(0, 0, 71, 0.5, 0.25)\nnote(0, 0, 72, 0.5, 0.25)\n"
                       "for i in range(1, 4):\n    note(0, 0, 72, i, 1)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    int chord = -1;
    for (int col = 1; col < v.Cols && chord < 0; ++col)
        if (HasWestChordNotes(cells[static_cast<size_t>(col)]))
            chord = col;
    ASSERT_GT(chord, 0) << "no chord";
    ASSERT_TRUE(IsStemFlipped(cells[static_cast<size_t>(chord)]))
        << "the chord's stem goes up with its group's";
    int rest = chord + 1;
    while (rest < v.Cols && !IsWestRestCell(cells[static_cast<size_t>(rest)]))
        ++rest;
    ASSERT_LT(rest, v.Cols) << "no rest after the chord";
    OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
        const double space = v.GetCellHeight() / 4.0;
        const auto heads = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == chord && it.what != "FillRect" && it.what != "Polygon";
        });
        const auto restInk = InkOf(probe, rest, rest, row);
        ASSERT_FALSE(heads.empty() || restInk.empty()) << look.name;
        const double clear = Clearance(heads, restInk) / space;
        tqtest::Figures("%s: heads to the rest %.2f space\n", look.name, clear);
        EXPECT_GE(clear, 0.25) << look.name;
    });
    EXPECT_EQ(PlayedKeys(), (std::vector<int>{67, 71, 72, 72, 72, 72})) << "every note sounds";
}

// A beam under the staff above keeps a quarter space from the sign before
// one of its heads, as it does from the head, and coming down toward its own
// heads keeps them clear of its beams: a beat of 16ths in the bass, from C2
// up to D4 with its stems up, hangs its beam over the bass staff and under a
// G sharp 3 of the treble (two ledger lines down, its stem up) standing over
// the beam's third stem. The beam was kept clear of the head and ran into
// the sharp reaching 0.9 space below it (tttheme2). Brought down as far as
// its stems allow, it then ran the second beam into an inner 16th highest of
// the group (baym_rebin63) and the third into inner 32nds, whose stems
// counted each beam below the first 0.1 row down where it is drawn 0.18 row
// down. A stem keeps 0.3 row (1.2 spaces) free from its head's middle to its
// last beam's line, the beam 0.04 row (0.16 space) thick toward the head, the
// head half a space high: an inner head keeps half a space from the beams.
TEST_F(ImportedEngraving, ABeamUnderTheStaffAboveClearsItsSignsAndItsOwnHeads) {
    struct TCase {
        const char* what;
        int upper;        // the treble's note on the second half of the first beat
        std::vector<std::pair<int, double>> beat; // the bass's first beat: key, beats
        int under;                                // its note under the treble's note
    };
    const TCase cases[] = {
        {"four 16ths under a G sharp", 56, {{36, 0.25}, {40, 0.25}, {43, 0.25}, {62, 0.25}}, 2},
        {"an inner 16th highest, under a G sharp", 56, {{36, 0.25}, {62, 0.25}, {60, 0.25}, {43, 0.25}}, 2},
        {"inner 32nds, under a B", 59, {{36, 0.25}, {62, 0.125}, {64, 0.125}, {60, 0.25}, {43, 0.25}}, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> keys{72, c.upper, 72, 76, 79, 48, 43, 48};
        std::string beat;
        for (const auto& [k, b] : c.beat) {
            beat += "(" + std::to_string(k) + ", " + std::to_string(b) + "),";
            keys.push_back(k);
        }
        ASSERT_TRUE(Import("for k, b, l in [(72, 0, 0.5), (" + std::to_string(c.upper) +
                           ", 0.5, 0.5), (72, 1, 1), (76, 2, 1), (79, 3, 1)]:\n"
                           "    note(0, 0, k, b, l)\n"
                           "t = 0\nfor k, b in [" +
                           beat + "]:\n    note(1, 1, k, t, b)\n    t += b\n"
                                  "for k, b in [(48, 1), (43, 2), (48, 3)]:\n    note(1, 1, k, b, 1)\n"));
        const int notes = static_cast<int>(c.beat.size());
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<int> upper = NoteColumns(v, rows[0]), lower = NoteColumns(v, rows[1]);
        ASSERT_EQ(upper.size(), 5u);
        ASSERT_EQ(lower.size(), c.beat.size() + 3);
        ASSERT_EQ(upper[1], lower[static_cast<size_t>(c.under)]) << "the treble's note stands over the beam";
        const TCell& note = v.PageSets[0][0][static_cast<size_t>(rows[0])][static_cast<size_t>(upper[1])];
        ASSERT_EQ(note.Attr & 15u, c.upper == 56 ? 1u : 0u) << "a sharp before the G sharp, none before the B";
        ASSERT_TRUE(IsStemFlipped(v.PageSets[0][0][static_cast<size_t>(rows[1])][static_cast<size_t>(lower[0])]));
        std::vector<int> played = PlayedKeys();
        std::sort(played.begin(), played.end());
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(played, keys) << "every note sounds";
        const int last = lower[c.beat.size() - 1];
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const std::vector<QPoint> beams = InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[1] && it.col == last && it.what == "Polygon";
            });
            auto marks = [&](int row, int col) {
                return InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col && it.kind == TInkClass::Mark && it.what != "Polygon";
                });
            };
            ASSERT_FALSE(beams.empty());
            EXPECT_GE(Clearance(marks(rows[0], upper[1]), beams) / space, 0.25) << look.name << ": the treble's note";
            for (int k = 1; k + 1 < notes; ++k) {
                const std::vector<QPoint> head = marks(rows[1], lower[static_cast<size_t>(k)]);
                ASSERT_FALSE(head.empty());
                EXPECT_GE(Clearance(head, beams) / space, 0.5) << look.name << ": the bass's note " << k;
            }
        });
    }
}

// A beat of 16ths with a rest among them and heads either side of the middle
// line (G2, rest, G3, G2 in the bass, as train_filled_with_cash's third part
// has them) takes one stem direction and one beam, on every page. The stems
// were turned by groups looked up on the current page: on the second page
// the first page's groups at other columns turned the wrong notes, the beat's
// stems stayed mixed and its 16ths went unbeamed, the flag of one reaching
// into the rest beside it.
TEST_F(ImportedEngraving, BeatsOf16thsAreBeamedOnEveryPage) {
    ASSERT_TRUE(Import("t = 0\n"
                       "for bar in range(24):\n"
                       "    for k, b in [(43, 0.75), (55, 0.25), (43, 0.5), (55, 0.5), (43, 1), (55, 0.5), (43, 0.5)]:\n"
                       "        note(0, 0, k, t, b)\n"
                       "        t += b\n"
                       "for bar in range(24):\n"
                       "    for beat in range(4):\n"
                       "        for k, o in [(43, 0), (55, 0.5), (43, 0.75)] if beat % 2 == 0 else [(55, 0), (43, 0.5), (55, 0.75)]:\n"
                       "            note(0, 0, k, t + o, 0.25)\n"
                       "        t += 1\n"));
    TMainControl& v = fx_->view;
    ASSERT_GE(v.PageSets[0].size(), 2u) << "the 16ths reach the second page";
    EXPECT_EQ(PlayedKeys().size(), 24u * 7 + 24u * 12) << "every note sounds";
    int sixteenths = 0;
    for (std::size_t page = 0; page < v.PageSets[0].size(); ++page)
        for (std::size_t row = 0; row < v.PageSets[0][page].size(); ++row) {
            const TCellRow& cells = v.PageSets[0][page][row];
            int first = -1; // the open group's first note
            for (std::size_t col = 0; col < cells.size(); ++col) {
                const TCell& cell = cells[col];
                if (!IsWestNoteCell(cell, 1))
                    continue;
                if (cell.option & 0x2u)
                    first = static_cast<int>(col);
                if (cell.Note == 5) {
                    ++sixteenths;
                    EXPECT_GE(first, 0) << "page " << page + 1 << ", row " << row << ", column " << col << ": a 16th out of a beam";
                    if (first >= 0) {
                        EXPECT_EQ(IsStemFlipped(cell), IsStemFlipped(cells[static_cast<std::size_t>(first)]))
                            << "page " << page + 1 << ", row " << row << ", column " << col << ": the group's stems turn both ways";
                    }
                }
                if (cell.option & 0x4u)
                    first = -1;
            }
        }
    EXPECT_EQ(sixteenths, 24 + 24 * 12) << "a 16th after each dotted eighth, twelve in each bar of 16ths";
}

// Half notes far below the upper staff, tied over the bar lines (their stems
// up, their ties below), over triplets of eighths beamed above the lower
// staff: the staff distance counted the heads but not the ties hanging a
// space and a half below them, and the ties ran into the lower staff's
// triplet numbers (tttheme2, keep_on_rolling). On a page with rows to spare
// the staves stand apart by the ties too: each tie keeps half a space clear
// of the lower staff's ink under it, on the screen and printed, and nothing
// touches.
TEST_F(ImportedEngraving, TiesBelowAStaffKeepClearOfTheStaffUnderIt) {
    ASSERT_TRUE(Import("note(0, 0, 31, 0, 2)\n"
                       "for bar in range(4):\n"
                       "    b = bar * 4\n"
                       "    note(0, 0, 31, b + 2, 4 if bar < 3 else 2)\n"
                       "    note(1, 1, 67, b, 2)\n"
                       "    for i in range(3):\n"
                       "        note(1, 1, 69, b + 2 + i / 3, 1 / 3)\n"
                       "    note(1, 1, 72, b + 3, 1)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    auto cell = [&](int row, int col) -> const TCell& {
        return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
    };
    std::vector<std::pair<int, int>> ties;
    for (int col = 0; col < v.Cols; ++col)
        if (cell(rows[0], col).markType == 1 && cell(rows[0], col).iEnd > col)
            ties.push_back({col, cell(rows[0], col).iEnd});
    ASSERT_GE(ties.size(), 3u) << "a tie over every bar line of the first system";
    OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        if (look.kind == 0 && look.zoom == 1.0)
            tqtest::SavePngIfWanted(TPageImage(v).image, "ties_over_a_lower_staff");
        const double space = v.GetCellHeight() / 4.0;
        for (const auto& [from, to] : ties) {
            SCOPED_TRACE("the tie of column " + std::to_string(from));
            const std::vector<QPoint> tie = InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[0] && it.col == from && it.kind == TInkClass::Joining;
            });
            const std::vector<QPoint> lower = InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[1] && it.col >= from && it.col <= to;
            });
            ASSERT_FALSE(tie.empty() || lower.empty());
            EXPECT_GE(Clearance(tie, lower) / space, 0.5);
        }
        ExpectNothingTouches(v, probe);
    });
}

// A beat whose notes' stems would go both ways has them all turn one way, and
// the staves stand apart by the side they turn to, not each note's own: a G4
// of the bass staff beamed with an E1 turns its stem up, its beam reaching
// some seven spaces over the staff, and ran into the stems of the staff above
// (tttheme2's high chords beamed with low notes); beamed with a G2 the stems
// turn down and the staves keep three rows. On the screen at zoom 1 and 2 a
// space at least stands between the ink of the two staves.
TEST_F(ImportedEngraving, StavesStandApartByTheSideABeatsStemsTurnTo) {
    struct TCase {
        const char* what;
        int low;   // the eighth beamed with the G4 before it
        int apart; // the staves' rows apart
    };
    const TCase cases[] = {
        {"G4 beamed with E1, stems up", 28, 4},
        {"G4 beamed with G2, stems down", 43, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script = "for i in range(8):\n    note(0, 0, 72, i, 1)\n"
                             "for i in (0, 2, 3, 4, 5, 6, 7):\n    note(1, 1, 48, i, 1)\n";
        script += "note(1, 1, " + std::to_string(c.low) + ", 1, 0.5)\nnote(1, 1, 67, 1.5, 0.5)\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(v.PageSets[0][0][static_cast<size_t>(rows[1])][0].Note, -2) << "the lower staff takes the bass clef";
        EXPECT_EQ(rows[1] - rows[0], c.apart);
        std::vector<int> keys{48, 72, c.low, 72, 67};
        for (int beat = 2; beat < 8; ++beat)
            keys.insert(keys.end(), {48, 72});
        EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds in its beat";
        for (int zoom : {1, 2}) {
            FitPaintBox(v, v.Cols, v.Rows, zoom);
            const TInkProbe probe(v);
            const double space = v.GetCellHeight() / 4.0;
            EXPECT_GE(Clearance(InkOf(probe, 1, v.Cols, rows[0]), InkOf(probe, 1, v.Cols, rows[1])) / space, 1.0)
                << "zoom " << zoom;
        }
        FitPaintBox(v, v.Cols, v.Rows, 1.0);
    }
}

// The white between each rest of a staff's row that the import set off its
// beam (its place moved) and the beam's ink across the rest, in staff spaces,
// by the rest's column, on the page the probe saw.
std::map<int, double> RestsClearOfTheirBeams(TMainControl& v, const TInkProbe& probe, int row) {
    std::map<int, double> clear;
    const double space = v.GetCellHeight() / 4.0;
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    for (int col = 0; col < v.Cols; ++col) {
        if (!IsWestRestCell(cells[static_cast<size_t>(col)]) || cells[static_cast<size_t>(col)].yAdj == 0.0f)
            continue;
        const std::vector<QPoint> rest = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == col && it.kind != TInkClass::Under;
        });
        if (rest.empty()) {
            ADD_FAILURE() << "no ink for the rest of column " << col;
            continue;
        }
        int left = rest.front().x(), right = left;
        for (const QPoint& p : rest) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
        }
        // The beam's ink across the rest.
        std::vector<QPoint> beam;
        for (const QPoint& p : InkOf(probe, [&](const TInkItem& it) {
                 return it.row == row && it.col != col && it.what == "Polygon";
             }))
            if (p.x() >= left && p.x() <= right)
                beam.push_back(p);
        if (beam.empty()) {
            ADD_FAILURE() << "no beam runs over the rest of column " << col;
            continue;
        }
        clear[col] = Clearance(rest, beam) / space;
    }
    return clear;
}

// A rest inside a beamed beat of 32nds (two notes, a 16th rest, four notes)
// of high notes, stems down: the import sets the rest off the beam, under it,
// away from the heads, but it kept a whole step to spare past its reckoning
// of the beam and then rounded the place out to a half unit, so the rest
// stood a space from the beam and, under a beam low in the staff, hung below
// the staff into the bracket of the staff under it (boogi_marabi). The rest
// stands between a quarter space and three quarters of a space from its
// beam, on the screen and printed.
TEST_F(ImportedEngraving, ARestSetOffItsBeamStandsCloseToIt) {
    struct TCase {
        const char* name;
        int key;
    };
    const TCase cases[] = {{"C6, stems down", 84}, {"A5, stems down", 81}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        FreshView();
        const std::string key = std::to_string(t.key);
        ASSERT_TRUE(Import("for beat in range(8):\n"
                           "    for i in (0, 1, 4, 5, 6, 7):\n"
                           "        note(0, 0, " + key + ", beat + i / 8, 1 / 8)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_FALSE(rows.empty());
        const int row = rows[0];
        int rests = 0;
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            if (look.kind == 0 && look.zoom == 1.0)
                tqtest::SavePngIfWanted(TPageImage(v).image, std::string("rests_off_a_beam_") + std::to_string(t.key));
            for (const auto& [col, clear] : RestsClearOfTheirBeams(v, probe, row)) {
                ++rests;
                EXPECT_GE(clear, 0.25) << "the rest of column " << col;
                EXPECT_LE(clear, 0.75) << "the rest of column " << col;
            }
        });
        EXPECT_GE(rests, 3 * 4) << "a rest set off the beam in every beat of the first system, in every look";
        std::vector<int> keys(8 * 6, t.key);
        EXPECT_EQ(PlayedKeys(), keys) << "every note sounds";
    }
}

// A beat of 32nds high over the treble staff, stems down, a 16th rest between
// each two and a 32nd rest at its end (A5, rest, C5, rest, B5, rest), as
// freedoom2's DM2INT has it: the inner C5 and its three beams bring the beam
// down past the outer notes' stems. The import reckoned the beam by a rule
// of its own (its inner beams nearer together than drawn) and set the rests
// under a beam it saw a step and a half higher than the drawing puts it:
// they met its ink by two pixel rows at zoom 2. The rests follow the beam
// as the drawing sets it, also where the drawing's stems reach half as far
// again past their heads or its beams are three times as thick: each keeps
// a quarter space of white from the beam at least, on the screen at zoom 1
// and 2 and printed, and every note sounds.
TEST_F(ImportedEngraving, ARestSetOffItsBeamClearsTheBeamAsDrawn) {
    struct TCase {
        const char* name;
        float stems, beams;
    } const cases[] = {{"as drawn", 1.0f, 1.0f}, {"longer stems", 1.5f, 1.0f}, {"heavier beams", 1.0f, 3.0f}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        // The stems and beams of the import and of the drawing alike.
        struct TInkScales {
            explicit TInkScales(const TCase& t) {
                StemInkScaleForTest() = t.stems;
                BeamInkScaleForTest() = t.beams;
            }
            ~TInkScales() {
                StemInkScaleForTest() = 1.0f;
                BeamInkScaleForTest() = 1.0f;
            }
        } const scales(t);
        FreshView();
        ASSERT_TRUE(Import("for beat in range(8):\n"
                           "    for i, key in ((0, 81), (3, 72), (6, 83)):\n"
                           "        note(0, 0, key, beat + i / 8, 1 / 8)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_FALSE(rows.empty());
        const int row = rows[0];
        int rests = 0;
        OnScreenAndPrinted(
            v, std::string("rests_off_the_drawn_beam_") + std::to_string(static_cast<int>(&t - cases)),
            [&](const TLook& look, const TInkProbe& probe) {
                SCOPED_TRACE(look.name);
                for (const auto& [col, clear] : RestsClearOfTheirBeams(v, probe, row)) {
                    ++rests;
                    EXPECT_GE(clear, 0.25) << "the rest of column " << col;
                }
            });
        EXPECT_GE(rests, 3 * 2 * 4)
            << "two rests set off the beam in every beat of the first system, in every look";
        std::vector<int> keys;
        for (int beat = 0; beat < 8; ++beat)
            keys.insert(keys.end(), {81, 72, 83});
        EXPECT_EQ(PlayedKeys(), keys) << "every note sounds";
    }
}

// A ritardando written as a tempo change in every bar over four beamed 16ths
// rising from F4 to E5, stems up, their beam high over the treble staff, in
// systems of two staves whose bass staff reaches down in the same beat (a C2
// on two ledger lines), the systems two empty rows apart as a page of them
// is filled (be_sharp_bw's last page): a mark over a later system rose clear
// of the beam under it only as far as the staff above let it, and its
// figures ran into the beam. The gap between two systems takes the room
// their marks need: every mark stands a quarter space at least clear of the
// staff under it and of the staff above, on the screen and printed, and
// every note sounds in its beat. The steps of the ritardando print where each
// system's part of it starts and ends.
TEST_F(ImportedEngraving, TempoMarksBetweenSystemsClearBothStaves) {
    std::string script = "for bar in range(12):\n"
                         "    b = 4 * bar\n"
                         "    for beat in (0, 1, 3):\n"
                         "        note(0, 0, 67, b + beat, 1)\n"
                         "        note(1, 1, 48, b + beat, 1)\n"
                         "    for i, key in enumerate((65, 69, 72, 76)):\n"
                         "        note(0, 0, key, b + 2 + i / 4, 0.25)\n"
                         "    note(1, 1, 36, b + 2, 1)\n"
                         "    at(0, b + 2, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120 - 3 * bar)))\n";
    ASSERT_TRUE(Import(script));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 4u) << "two systems of two staves at least";
    EXPECT_EQ(v.PageSets[0][0][static_cast<size_t>(rows[1])][0].Note, -2) << "the lower staff takes the bass clef";
    int marks = 0;
    OnScreenAndPrinted(v, "tempo_marks_between_systems", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        for (std::size_t s = 2; s + 1 < rows.size(); s += 2) {
            const int row = rows[s];
            std::vector<int> cols;
            for (int col = 0; col < v.Cols; ++col)
                if (v.PageSets[0][0][static_cast<size_t>(row) - 1][static_cast<size_t>(col)].cellType == ctTempo)
                    cols.push_back(col);
            for (int col : cols) {
                const auto mark = InkOf(probe, [&](const TInkItem& it) { return it.row == row - 1 && it.col == col; });
                if (col == cols.front() || col == cols.back())
                    ASSERT_FALSE(mark.empty()) << "the mark of column " << col << " is drawn";
                else if (mark.empty())
                    continue;
                ++marks;
                const double under = Clearance(mark, InkOf(probe, col - 2, col + 8, row)) / space;
                const double over = Clearance(mark, InkOf(probe, col - 2, col + 8, rows[s - 1])) / space;
                tqtest::Figures("%s, mark of row %d column %d: %.2f space over the staff under it, %.2f under the "
                                "staff above\n",
                                look.name, row - 1, col, under, over);
                EXPECT_GE(under, 0.25) << "the mark of row " << row - 1 << " column " << col << " to the beam under it";
                EXPECT_GE(over, 0.25) << "the mark of row " << row - 1 << " column " << col << " to the staff above";
            }
        }
    });
    EXPECT_GE(marks, 3 * 3) << "marks over the later systems, in every look";
    std::vector<int> keys;
    for (int bar = 0; bar < 12; ++bar) {
        keys.insert(keys.end(), {48, 67, 48, 67});
        keys.insert(keys.end(), {36, 65, 69, 72, 76});
        keys.insert(keys.end(), {48, 67});
    }
    EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds in its beat";
}

// Where the page moves a cell by three tenths of a row a unit (1.2 spaces),
// a tempo mark over a later system rises by as much more for its rounding up
// than where it moves it by a tenth. The ritardando's marks over beamed 16ths
// rising to F5 (or D5), under a system whose bass staff reaches down to C2
// (or A2) in the same beat, kept the half space of white the gap between the
// systems reckons with for each mark only as far as the rounding up of a
// tenth of a row allowed: the systems stood two empty rows apart, and a mark
// rose to 0.24 space under the staff above at zoom 1 (0.27 at zoom 2, 0.23
// printed; over A2 0.24, 0.35, 0.34). The gap takes the page's unit: every
// mark stands half a space (less the 0.15 space its figures' ink is known
// within) clear of the staff above, on the screen and printed; here the
// systems stand three empty rows apart. At the page's own tenth of a row
// nothing moves. Beamed 16ths climbing to E5 under a system whose bass
// staff reaches down to E1 want more than three empty rows between the
// systems for the marks; the gap held three, and a mark stood 0.13 space
// under the staff above at zoom 1 (0.17 at zoom 2, 0.21 printed). The gap
// takes the rows the marks want: every mark keeps its white under the staff
// above and a quarter space over the notes under it too.
TEST_F(ImportedEngraving, TempoMarksBetweenSystemsKeepTheirWhiteByThePagesStep) {
    struct TCase {
        float step; // the page's unit of a cell's offset, in tenths of a row
        int top, low;
    } const cases[] = {{3.0f, 77, 36}, {3.0f, 74, 45}, {1.0f, 77, 36}, {1.0f, 76, 28}};
    for (const TCase& t : cases) {
        SCOPED_TRACE("step x" + std::to_string(t.step) + ", 16ths to " + std::to_string(t.top) + " over " +
                     std::to_string(t.low));
        struct TOffsetStep {
            explicit TOffsetStep(float s) { CellOffsetScaleForTest() = s; }
            ~TOffsetStep() { CellOffsetScaleForTest() = 1.0f; }
        } const step(t.step);
        ASSERT_TRUE(Import("for bar in range(12):\n"
                           "    b = 4 * bar\n"
                           "    for beat in (0, 1, 3):\n"
                           "        note(0, 0, 67, b + beat, 1)\n"
                           "        note(1, 1, 48, b + beat, 1)\n"
                           "    for i, key in enumerate((65, 69, 72, " +
                           std::to_string(t.top) +
                           ")):\n"
                           "        note(0, 0, key, b + 2 + i / 4, 0.25)\n"
                           "    note(1, 1, " +
                           std::to_string(t.low) +
                           ", b + 2, 1)\n"
                           "    at(0, b + 2, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120 - 3 * bar)))\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_GE(rows.size(), 4u) << "two systems of two staves at least";
        int marks = 0;
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            double least = 1e9, under = 1e9;
            for (std::size_t s = 2; s + 1 < rows.size(); s += 2)
                for (int col = 0; col < v.Cols; ++col) {
                    const int row = rows[s];
                    if (v.PageSets[0][0][static_cast<size_t>(row) - 1][static_cast<size_t>(col)].cellType != ctTempo)
                        continue;
                    const auto mark =
                        InkOf(probe, [&](const TInkItem& it) { return it.row == row - 1 && it.col == col; });
                    if (mark.empty())
                        continue;
                    ++marks;
                    least = std::min(least, Clearance(mark, InkOf(probe, col - 2, col + 8, rows[s - 1])) / space);
                    under = std::min(under, Clearance(mark, InkOf(probe, col - 2, col + 8, row)) / space);
                }
            tqtest::Figures("step x%.0f, 16ths to %d over %d, %s: marks %.2f space under the staff above, %.2f over "
                            "their notes at least\n",
                            t.step, t.top, t.low, look.name, least, under);
            EXPECT_GE(least, 0.5 - 0.15) << look.name;
            EXPECT_GE(under, 0.25) << look.name;
        });
        EXPECT_GE(marks, 3 * 3) << "marks over the later systems, in every look";
    }
}

// A D3 four ledger lines under the treble staff, tied over the bar line,
// hangs its tie into the gap over the bass staff's triplet (a rest, a B1, a
// rest): the triplet's bracket runs above its notes, a space and a half over
// the staff, and cannot go below them, where the low head reaches too far.
// The staves' distance counted a tie only where the page had rows to spare;
// on a full page they stood three rows apart and the number ran into the
// tie's curve (careless_perc). The tie keeps half a space from the bracket
// and its number on every system of the page, on the screen and printed, and
// every note sounds in its place.
TEST_F(ImportedEngraving, ATieOverATripletOfTheStaffUnderItKeepsClearOfItsBracket) {
    ASSERT_TRUE(Import("for bar in range(48):\n"
                       "    b = bar * 4\n"
                       "    note(0, 0, 67, b + 1, 1)\n"
                       "    note(0, 0, 64, b + 2, 1)\n"
                       "    note(0, 0, 50, b + 3, 2 if bar < 47 else 1)\n"
                       "    note(1, 1, 48, b, 2)\n"
                       "    note(1, 1, 48, b + 2, 1)\n"
                       "    note(1, 1, 35, b + 3 + 1 / 3, 1 / 3)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 4u);
    auto cell = [&](int row, int col) -> const TCell& {
        return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
    };
    OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        if (look.kind == 0 && look.zoom == 1.0)
            tqtest::SavePngIfWanted(TPageImage(v).image, "tie_over_a_triplet");
        const double space = v.GetCellHeight() / 4.0;
        int faced = 0;
        for (std::size_t k = 0; k + 1 < rows.size(); k += 2) {
            const int upper = rows[k], lower = rows[k + 1];
            for (int col = 1; col < v.Cols; ++col) {
                if (!IsWestNoteCell(cell(upper, col), 1) || cell(upper, col).markType != 1 ||
                    cell(upper, col).iEnd <= col)
                    continue;
                const int from = col, to = cell(upper, col).iEnd;
                const std::vector<QPoint> tie = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == upper && it.col == from && it.what == "Polygon";
                });
                ASSERT_FALSE(tie.empty());
                for (int m = 1; m < v.Cols; ++m) {
                    if (cell(lower, m).markType != 86 || cell(lower, m).iEnd < from || m > to)
                        continue;
                    SCOPED_TRACE("the tie of row " + std::to_string(upper) + ", column " + std::to_string(from));
                    ++faced;
                    const std::vector<QPoint> mark = InkOf(probe, [&](const TInkItem& it) {
                        return it.row == lower && it.col == m && (it.what == "LineTo" || it.what == "text \"3\"");
                    });
                    ASSERT_FALSE(mark.empty());
                    EXPECT_GE(Clearance(tie, mark) / space, 0.5);
                }
            }
        }
        EXPECT_GE(faced, 4) << "a tie over a triplet on every system";
        ExpectNothingTouches(v, probe);
    });
    std::vector<int> keys;
    for (int bar = 0; bar < 48; ++bar)
        keys.insert(keys.end(), {48, 67, 48, 64, 50, 35});
    EXPECT_EQ(PlayedKeysByOnset(), keys);
}

// A beat of two triplets of 16ths under one beam, high notes with their stems
// down and the beam in the staff: the second triplet starts with two rests
// (note, rest, note; rest, rest, note), which the import sets off the beam
// below the staff, across the bracket standing a space and a half under it
// (keep_on_rolling): the rests' stems crossed its line and its number, drawn
// in the middle of the line, met the second rest. And careless_perc's bass
// under its chords, a few bars as they stand in the file: a beat of a low
// C2 32nd, stems up, a 32nd and a 16th rest, then a triplet of 16ths (rest,
// C2, rest) whose note ends the beam: the triplet's first rest, set off the
// beam over it, stood across its bracket's line a space and a half over the
// staff once the beam was taken where the drawing sets it (half a unit
// further up). A triplet's marks (its bracket's lines, its number) keep a
// quarter space from every rest of its group, at zoom 1 and 2 and printed,
// and nothing else touches.
TEST_F(ImportedEngraving, ATripletsMarksClearTheRestsSetOffItsBeam) {
    struct TCase {
        const char* name;
        const char* script;
        std::vector<int> keys; // of every beat, or bar: those struck together in ascending order
    } const cases[] = {
        {"two triplets under one beam",
         "for beat in range(8):\n"
         "    for i, key in ((0, 79), (2, 81), (5, 84)):\n"
         "        note(0, 0, key, beat + i / 6, 1 / 6)\n",
         {79, 81, 84}},
        {"a triplet from a rest past the beam",
         "for bar in range(8):\n"
         "    for tick, length, key in ((0, 437, 52), (0, 445, 55), (682, 86, 55), (682, 86, 57),\n"
         "                              (682, 86, 63), (771, 85, 53), (771, 85, 55), (771, 85, 62),\n"
         "                              (938, 70, 51), (938, 70, 60)):\n"
         "        note(0, 0, key, 4 * bar + 4 + tick / 256, length / 256)\n"
         "    for tick, length, key in ((-5, 42, 36), (168, 42, 36), (260, 42, 40), (425, 36, 36),\n"
         "                              (520, 42, 43), (681, 45, 36), (774, 62, 45), (929, 32, 43)):\n"
         "        note(1, 1, key, 4 * bar + 4 + tick / 256, length / 256)\n",
         {36, 52, 55, 36, 40, 36, 43, 36, 55, 57, 63, 45, 53, 55, 62, 43, 51, 60}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        FreshView();
        ASSERT_TRUE(Import(t.script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_FALSE(rows.empty());
        auto cell = [&](int row, int col) -> const TCell& {
            return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
        };
        int restStarts = 0;
        OnScreenAndPrinted(
            v, std::string("triplet_over_rests_") + std::to_string(&t - cases),
            [&](const TLook& look, const TInkProbe& probe) {
                SCOPED_TRACE(look.name);
                const double space = v.GetCellHeight() / 4.0;
                for (int row : rows)
                    for (int col = 0; col < v.Cols; ++col) {
                        if (cell(row, col).markType != 86)
                            continue;
                        restStarts += IsWestRestCell(cell(row, col));
                        const std::vector<QPoint> marks = InkOf(probe, [&](const TInkItem& it) {
                            return it.row == row && it.col == col &&
                                   (it.what == "LineTo" || it.what == "text \"3\"");
                        });
                        ASSERT_FALSE(marks.empty()) << "the triplet of column " << col;
                        for (int c = col; c <= cell(row, col).iEnd; ++c) {
                            if (!IsWestRestCell(cell(row, c)))
                                continue;
                            const std::vector<QPoint> rest = InkOf(probe, [&](const TInkItem& it) {
                                return it.row == row && it.col == c && it.kind == TInkClass::Mark &&
                                       it.what != "text \"3\"";
                            });
                            EXPECT_GE(Clearance(marks, rest) / space, 0.25)
                                << "the triplet of row " << row << ", column " << col
                                << ", its rest in column " << c;
                        }
                    }
                ExpectNothingTouches(v, probe);
            });
        EXPECT_GE(restStarts, 3 * 4)
            << "a triplet starting on a rest in every beat or bar of the first system, in every look";
        std::vector<int> keys;
        for (int beat = 0; beat < 8; ++beat)
            keys.insert(keys.end(), t.keys.begin(), t.keys.end());
        EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds";
    }
}

// A tempo mark over the last note of a system starts at that note's column;
// set there it ran past the final bar line into the margin (the last page of
// be_sharp_bw_redfarn: "= 81" over the piece's last note ended two pixels
// from the page's edge). The piece slows on the last beat of every bar, so
// that a change stands at the last note of each system and of the piece:
// every mark ends at or before its staff's right end, and clear of other ink,
// on the screen at zoom 1 and 2 and on the printed page.
TEST_F(ImportedEngraving, ATempoMarkAtASystemsEndStaysWithinTheStaff) {
    ASSERT_TRUE(Import(
        "for bar in range(16):\n"
        "    for beat in range(4):\n"
        "        note(0, 0, 67 + (bar + beat) % 5, 4 * bar + beat, 1)\n"
        "    at(0, 4 * bar + 3, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120 - 3 * bar)))\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 2u) << "two systems at least";
    // The rightmost mark over each staff, and whether it stands over the
    // staff's last note.
    struct TEnd {
        int row, col;
    };
    std::vector<TEnd> ends;
    int atLastNote = 0;
    for (int row : rows) {
        int col = -1;
        for (int k = 0; k < v.Cols; ++k)
            if (v.PageSets[0][0][static_cast<size_t>(row) - 1][static_cast<size_t>(k)].cellType == ctTempo)
                col = k;
        if (col < 0)
            continue;
        ends.push_back({row, col});
        const std::vector<int> notes = NoteColumns(v, row);
        if (!notes.empty() && notes.back() == col)
            ++atLastNote;
    }
    ASSERT_EQ(atLastNote, static_cast<int>(rows.size())) << "a change at the last note of every system";
    OnScreenAndPrinted(v, "tempo_mark_at_system_end", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        for (const TEnd& e : ends) {
            const QRect staff = InkBox(probe, [&](const TInkItem& it) { return it.row == e.row; });
            const QRect mark =
                InkBox(probe, [&](const TInkItem& it) { return it.row == e.row - 1 && it.col == e.col; });
            ASSERT_TRUE(staff.isValid() && mark.isValid()) << "row " << e.row;
            tqtest::Figures("%s, mark over row %d column %d: ends at %d, the staff at %d\n", look.name, e.row,
                            e.col, mark.right(), staff.right());
            EXPECT_LE(mark.right(), staff.right()) << "the mark over row " << e.row << " runs past the staff";
        }
        ExpectNothingTouches(v, probe);
    });
    std::vector<int> keys;
    for (int bar = 0; bar < 16; ++bar)
        for (int beat = 0; beat < 4; ++beat)
            keys.push_back(67 + (bar + beat) % 5);
    EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds in its beat";
}

// Triplets of two eighths after a rest, beamed, in two staves: the upper
// staff's notes on its middle line with their stems down, its bracket under
// the beam; the lower staff's low notes with their stems up, its bracket over
// the beam; every other group's last notes are tied on, so that neither mark
// may turn to the other side of its notes. Over a rest the bracket runs level
// a space beyond the beam, its number across the line, nearly three spaces
// past the stem ends: the staves stood apart as if it stood half a space past
// the stems, and the two numbers met between them (keep_on_rolling at zoom
// 2). The marks of the two staves keep a space between them, on the screen
// and printed, and nothing touches.
TEST_F(ImportedEngraving, TripletsAfterARestUnderAndOverTheirBeamsStandApart) {
    ASSERT_TRUE(Import("for beat in range(8):\n"
                       "    for n, chord in ((0, (71,)), (1, (67, 69))):\n"
                       "        for key in chord:\n"
                       "            note(n, n, key, beat + 1 / 3, 1 / 3)\n"
                       "            note(n, n, key, beat + 2 / 3, 2 / 3 if beat % 2 == 0 else 1 / 3)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    auto cell = [&](int row, int col) -> const TCell& {
        return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
    };
    int facing = 0;
    OnScreenAndPrinted(v, "triplets_after_rests", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        for (int col = 0; col < v.Cols; ++col) {
            if (cell(rows[0], col).markType != 86 || cell(rows[1], col).markType != 86 ||
                !IsWestRestCell(cell(rows[0], col)) || !IsWestRestCell(cell(rows[1], col)))
                continue;
            ++facing;
            auto mark = [&](int row) {
                return InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col &&
                           (it.what == "LineTo" || it.what.rfind("text", 0) == 0);
                });
            };
            const std::vector<QPoint> upper = mark(rows[0]), lower = mark(rows[1]);
            ASSERT_FALSE(upper.empty());
            ASSERT_FALSE(lower.empty());
            EXPECT_GE(Clearance(upper, lower) / space, 1.0) << "the triplets of column " << col;
        }
        ExpectNothingTouches(v, probe);
    });
    EXPECT_GE(facing, 3 * 2)
        << "a triplet from a rest in both staves on every other beat of the first system, in every look";
    std::vector<int> keys;
    for (int beat = 0; beat < 8; ++beat)
        keys.insert(keys.end(), {67, 69, 71, 67, 69, 71});
    EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds in its beat";
}

// A beat of a sixteenth, a rest and a triplet of sixteenths from two rests
// to a higher note, all under one beam, stems down: the beam slants down
// toward the first, lower note, and the triplet's bracket below it, set
// level from its one note's stem end, met the beam with the hook at its
// first rest (keep_on_rolling at zoom 2). The bracket keeps clear of the
// beam along its whole length, on the screen and printed.
TEST_F(ImportedEngraving, ATripletBracketFromARestClearsItsSlantedBeam) {
    ASSERT_TRUE(Import("for beat in range(8):\n"
                       "    note(0, 0, 72, beat, 1 / 4)\n"
                       "    note(0, 0, 79, beat + 5 / 6, 1 / 6)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 1u);
    const int row = rows[0];
    auto cell = [&](int col) -> const TCell& {
        return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
    };
    int restStarts = 0;
    OnScreenAndPrinted(v, "triplet_under_slanted_beam", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        const std::vector<QPoint> beams =
            InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.what == "Polygon"; });
        for (int col = 0; col < v.Cols; ++col) {
            if (cell(col).markType != 86 || !IsWestRestCell(cell(col)))
                continue;
            ++restStarts;
            const std::vector<QPoint> bracket = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == col && it.what == "LineTo";
            });
            ASSERT_FALSE(bracket.empty()) << "the triplet of column " << col;
            EXPECT_GE(Clearance(bracket, beams) / space, 0.25) << "the triplet of column " << col;
        }
        ExpectNothingTouches(v, probe);
    });
    EXPECT_GE(restStarts, 3 * 4) << "a triplet from a rest in every beat of the first system, in every look";
    std::vector<int> keys;
    for (int beat = 0; beat < 8; ++beat)
        keys.insert(keys.end(), {72, 79});
    EXPECT_EQ(PlayedKeys(), keys) << "every note sounds";
}

// A triplet of eighths from two rests to a chord of a second, B flat 4, C5
// and E5, its stem down with a flag (boogi_marabi's first bar): the chord
// moves right past its flat, and the bracket under the group ended where
// the chord would have stood unmoved, at its stem, its hook running up along
// the stem to the flag (0.06 space from it at zoom 1): the bracket seemed to
// cover the rests alone and to hook into the flag. It reaches past the
// chord's heads and keeps a quarter space from its stem and flag, on the
// screen at zoom 1 and 2 and printed, and the chord sounds on the third
// eighth of the beat.
TEST_F(ImportedEngraving, ATripletBracketFromRestsReachesOverTheChordItEndsOn) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('time_signature', numerator=3, denominator=4))\n"
                       "for bar in range(4):\n"
                       "    for k in (70, 72, 76):\n"
                       "        note(0, 0, k, 3 * bar + 2 / 3, 1 / 3)\n"
                       "    note(0, 0, 67, 3 * bar + 1, 2)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v).at(0);
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    int mark = -1;
    for (int col = 0; col < v.Cols && mark < 0; ++col)
        if (IsWestRestCell(cells[static_cast<size_t>(col)]) && cells[static_cast<size_t>(col)].markType != 0)
            mark = col;
    ASSERT_GE(mark, 0) << "a triplet starting with a rest";
    const int chord = cells[static_cast<size_t>(mark)].iEnd;
    ASSERT_TRUE(IsWestNoteCell(cells[static_cast<size_t>(chord)], 1));
    ASSERT_FALSE(IsStemFlipped(cells[static_cast<size_t>(chord)])) << "the chord's stem goes down";
    OnScreenAndPrinted(v, "triplet_from_rests_to_a_chord", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        const auto bracket = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == mark && it.what == "LineTo";
        });
        const auto stemAndFlag = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == chord && (it.piece == TNotePiece::Stem || it.piece == TNotePiece::Flag);
        });
        const QRect heads = InkBox(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == chord && it.piece == TNotePiece::Head;
        });
        ASSERT_FALSE(bracket.empty() || stemAndFlag.empty() || heads.isEmpty());
        int bracketRight = 0;
        for (const QPoint& p : bracket)
            bracketRight = std::max(bracketRight, p.x());
        const double clear = Clearance(bracket, stemAndFlag) / space;
        tqtest::Figures("%s: bracket past the heads %.2f spaces, from the stem and flag %.2f\n", look.name,
                    (bracketRight - heads.right()) / space, clear);
        EXPECT_GE(bracketRight, heads.right()) << "the bracket reaches over the chord's heads";
        EXPECT_GE(clear, 0.25) << "spaces between the bracket and the chord's stem and flag";
        ExpectNothingTouches(v, probe);
    });
    std::vector<int> keys;
    for (int bar = 0; bar < 4; ++bar)
        keys.insert(keys.end(), {70, 72, 76, 67});
    EXPECT_EQ(PlayedKeysByOnset(), keys) << "the chord on the third eighth of the beat, the G on the second beat";
}

// The score's tempo mark stands two rows above the first system, left where
// it was written while the marks of later changes rose clear of the notes
// under them: a first note high on ledger lines (a C7, or the top of a chord)
// reached up into its figures. The first mark keeps a quarter space from
// every other ink, on the screen at zoom 1 and 2 and printed, nothing
// touches, and every note sounds in its beat.
TEST_F(ImportedEngraving, TheFirstTempoMarkClearsAHighFirstNote) {
    struct TCase {
        const char* what;
        std::vector<int> first; // the keys struck on the first beat
    };
    const TCase cases[] = {
        {"a C7 first", {96}},
        {"a low first note", {60}},
        {"a chord reaching high", {72, 79, 93}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string script;
        for (int key : c.first)
            script += "note(0, 0, " + std::to_string(key) + ", 0, 1)\n";
        script += "for i in range(1, 8):\n    note(0, 0, 72, i, 1)\n";
        ASSERT_TRUE(Import(script));
        TMainControl& v = fx_->view;
        const int staff = StaffRows(v).at(0);
        int row = -1, col = -1;
        for (int r = 0; r < staff && row < 0; ++r)
            for (int k = 0; k < v.Cols && row < 0; ++k)
                if (v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(k)].cellType == ctTempo) {
                    row = r;
                    col = k;
                }
        ASSERT_GE(row, 0) << "no tempo mark above the first system";
        OnScreenAndPrinted(v, "first_tempo_mark_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const double space = v.GetCellHeight() / 4.0;
            auto isMark = [&](const TInkItem& it) { return it.row == row && it.col == col; };
            const auto mark = InkOf(probe, isMark);
            // Every other item within two spaces of the mark (none: two spaces
            // clear).
            const int near = static_cast<int>(std::ceil(2.0 * space));
            const QRect around = InkBox(probe, isMark).adjusted(-near, -near, near, near);
            const auto rest =
                InkOf(probe, [&](const TInkItem& it) { return !isMark(it) && it.box.intersects(around); });
            ASSERT_FALSE(mark.empty()) << "the mark is drawn";
            const double clear = rest.empty() ? 2.0 : Clearance(mark, rest) / space;
            tqtest::Figures("%s, %s: the first tempo mark to the other ink %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25);
            ExpectNothingTouches(v, probe);
        });
        std::vector<int> keys = c.first;
        keys.insert(keys.end(), 7, 72);
        EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds in its beat";
    }
}

// A chord with a second sets one head aside to the left (a whole chord, or one
// whose stem goes down); the signs of its other heads stood in their own column
// and ran through the head set aside, and the chord's signs met the bar line
// before it (freedoom1's E2M5, its last pages). Every sign stands left of every
// head of its chord, a tenth of a space clear, and the chord keeps a quarter
// space from the bar line, on the screen at zoom 1 and 2 and on the printed
// page.
TEST_F(ImportedEngraving, AChordsSignsStandLeftOfTheHeadSetAside) {
    struct TCase {
        const char* what;
        const char* bar; // the second bar, after a bar of quarters
    };
    const TCase cases[] = {
        {"a half chord, its stem down: D, E flat, E", "for k in (74, 75, 76):\n    note(0, 0, k, 4, 2)\n"},
        {"B flat, C, D flat", "for k in (70, 72, 73):\n    note(0, 0, k, 4, 4)\n"},
        {"D, E flat, E", "for k in (62, 63, 64):\n    note(0, 0, k, 4, 4)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // In C, so that every flat of the chord is written as a sign.
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                                       "for i, k in enumerate((70, 74, 75, 77)):\n    note(0, 0, k, i, 1)\n") +
                           c.bar));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        int bar = -1;
        for (int col = 2; col < v.Cols && bar < 0; ++col)
            if (IsBarLineCell(cells[static_cast<size_t>(col)]))
                bar = col;
        ASSERT_GT(bar, 0) << "no bar line";
        ASSERT_TRUE(IsWestNoteCell(cells[static_cast<size_t>(bar + 1)], 1));
        OnScreenAndPrinted(
            v, std::string("chord_signs_") + std::to_string(&c - cases),
            [&](const TLook& look, const TInkProbe& probe) {
                const double space = v.GetCellHeight() / 4.0;
                auto sign = [](const std::string& what) {
                    return what == "text \"#\"" || what == "text \"b\"" || what == "text \"n\"";
                };
                const auto signs = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == bar + 1 && sign(it.what);
                });
                const auto heads = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == bar + 1 && it.kind == TInkClass::Mark && !sign(it.what);
                });
                const auto line =
                    InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.col == bar; });
                ASSERT_FALSE(signs.empty() || heads.empty() || line.empty());
                const double clearHeads = Clearance(signs, heads) / space,
                             clearBar = Clearance(line, signs) / space;
                tqtest::Figures("%s, %s: signs to heads %.2f space, bar line to signs %.2f\n", c.what, look.name,
                                clearHeads, clearBar);
                EXPECT_GE(clearHeads, 0.1) << look.name;
                EXPECT_GE(clearBar, 0.25) << look.name;
            });
    }
}

// A whole chord of a second sets its head aside to the left, whether its
// notes lie under the middle line (stem flag up) or over it: it has no stem
// to stand right of. Set in bars of 3/2 straight after eight 16ths, the
// head set aside reaches into the last 16th's column; the room before the
// chord counted it only for the high chord, and the low chord's heads stood
// 0.13 space from the 16th before them at zoom 2 (0.16 printed), room kept
// right of them instead. Both chords' heads keep a quarter space from the
// 16th, on the screen at zoom 1 and 2 and printed, and nothing touches.
TEST_F(ImportedEngraving, AWholeChordOfASecondSetsItsHeadLeftEitherWay) {
    struct TCase {
        const char* what;
        int low, high; // the chord's keys, a second apart
    };
    const TCase cases[] = {{"E, F under the middle line", 64, 65}, {"E, F over it", 76, 77}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // More bars than a row holds, so that the first row is full.
        ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                           "at(0, 0, mido.MetaMessage('time_signature', numerator=3, denominator=2))\n"
                           "for bar in range(12):\n"
                           "    t = 6 * bar\n"
                           "    for i in range(8):\n        note(0, 0, 72, t + i / 4, 0.25)\n"
                           "    for k in (" + std::to_string(c.low) + ", " + std::to_string(c.high) +
                           "):\n        note(0, 0, k, t + 2, 4)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        int chord = -1;
        for (int col = 1; col < v.Cols && chord < 0; ++col)
            if (IsWestNoteCell(cells[static_cast<size_t>(col)], 1) && cells[static_cast<size_t>(col)].Note == 1)
                chord = col;
        ASSERT_GT(chord, 0) << "no whole chord";
        int before = chord - 1;
        while (before > 0 && !IsWestNoteCell(cells[static_cast<size_t>(before)], 1))
            --before;
        OnScreenAndPrinted(v, std::string("whole_second_") + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
                               SCOPED_TRACE(look.name);
                               const double space = v.GetCellHeight() / 4.0;
                               const auto heads = InkOf(probe, [&](const TInkItem& it) {
                                   return it.row == row && it.col == chord && it.kind == TInkClass::Mark;
                               });
                               const auto sixteenth = InkOf(probe, [&](const TInkItem& it) {
                                   return it.row == row && it.col == before && it.kind != TInkClass::Under;
                               });
                               ASSERT_FALSE(heads.empty() || sixteenth.empty());
                               const double clear = Clearance(sixteenth, heads) / space;
                               tqtest::Figures("%s, %s: the 16th to the chord's heads %.2f space\n", c.what, look.name,
                                               clear);
                               EXPECT_GE(clear, 0.25);
                               ExpectNothingTouches(v, probe);
                           });
    }
}

// The signs of one chord a second, a third or a fourth apart stand in columns
// as an engraver sets them, each clear of the others, of the heads and of
// what stands before the chord: once straight after a bar line, once in the
// middle of a bar after a 16th. Two such signs were drawn in one column, one
// through the other (the bulk of what the song pages still had).
TEST_F(ImportedEngraving, AChordsSignsStandInColumnsClearOfEachOther) {
    struct TCase {
        const char* what;
        const char* keys; // of the chord, in C so that every black key is written with a sign
        std::size_t signs;
    };
    const TCase cases[] = {
        {"two signs a second apart", "66, 68", 2},
        {"two signs a third apart", "63, 66", 2},
        {"two signs a fourth apart", "61, 66", 2},
        {"three signs, a fourth and a third apart", "61, 66, 70", 3},
        {"three signs a second and a third apart, a head set aside", "66, 68, 70", 3},
        {"four signs, three columns further left", "61, 63, 66, 68", 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A bar of quarters; the chord after the bar line and three
        // quarters; four 16ths, the chord again and a half note.
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                                       "for i in (0, 1, 2, 3, 5, 6, 7):\n    note(0, 0, 72, i, 1)\n"
                                       "for b in (4, 9):\n    for k in (") +
                           c.keys +
                           "):\n        note(0, 0, k, b, 1)\n"
                           "for i in range(4):\n    note(0, 0, 72, 8 + i / 4, 0.25)\n"
                           "note(0, 0, 72, 10, 2)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        std::vector<int> chords;
        for (int col = 1; col < v.Cols; ++col)
            if (IsWestNoteCell(cells[static_cast<size_t>(col)], 1) && !cells[static_cast<size_t>(col)].westChordArray().empty())
                chords.push_back(col);
        ASSERT_EQ(chords.size(), 2u);
        ASSERT_TRUE(IsBarLineCell(cells[static_cast<size_t>(chords[0] - 1)])) << "the first chord follows its bar line";
        OnScreenAndPrinted(v, std::string("chord_sign_columns_") + std::to_string(&c - cases), [&](const TLook& look,
                                                                                                   const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const double space = v.GetCellHeight() / 4.0;
            auto sign = [](const TInkItem& it) {
                return it.what == "text \"#\"" || it.what == "text \"b\"" || it.what == "text \"n\"";
            };
            for (int col : chords) {
                std::vector<const TInkItem*> signs;
                for (const TInkItem& it : probe.Items())
                    if (it.row == row && it.col == col && sign(it))
                        signs.push_back(&it);
                ASSERT_EQ(signs.size(), c.signs) << "column " << col;
                const auto heads = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col && it.kind == TInkClass::Mark && !sign(it);
                });
                const auto all = InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.col == col && sign(it); });
                // What stands before the chord: the bar line, or the 16th with its beam.
                int last = col - 1;
                while (last > 0 && IsEmptyCell(cells[static_cast<size_t>(last)]))
                    --last;
                const auto before = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col < col && it.col >= last && it.kind != TInkClass::Under;
                });
                ASSERT_FALSE(heads.empty() || before.empty());
                double between = 1e9;
                for (std::size_t a = 0; a < signs.size(); ++a)
                    for (std::size_t b = a + 1; b < signs.size(); ++b)
                        between = std::min(between, Clearance(InkOf(probe, [&](const TInkItem& it) { return &it == signs[a]; }),
                                                              InkOf(probe, [&](const TInkItem& it) { return &it == signs[b]; })));
                const double toHeads = Clearance(all, heads) / space, toBefore = Clearance(before, all) / space;
                tqtest::Figures("%s, %s, %s: between signs %.2f space, signs to heads %.2f, to what stands before %.2f\n",
                                c.what, look.name, col == chords[0] ? "after the bar line" : "mid-bar", between / space,
                                toHeads, toBefore);
                EXPECT_GE(between / space, 0.1) << "column " << col;
                EXPECT_GE(toHeads, 0.1) << "column " << col;
                EXPECT_GE(toBefore, 0.25) << "column " << col;
            }
        });
    }
}

// A chord whose signs stand in two columns keeps them clear of the ledger
// lines of the chord before it. A whole chord above a bass staff (C3, E flat
// 4, G4) held a 16th into the next bar, then B flat 2, D flat 4 and G flat 4:
// the flats a fourth apart stand in two columns. The 16th, its flat reaching
// into the bar line's column, moves right clear of the bar line with its
// ledger lines, which the room the import gave it did not count: the lower
// flat, in the second column, stood in their right end (0.07 space into them
// at zoom 2, no white at zoom 1). The room asks the drawing where the lines
// end: drawn 1.6 times as long either way (as a wider head would have them),
// they stay clear too.
TEST_F(ImportedEngraving, AChordsSecondSignColumnClearsTheLedgerLinesBeforeIt) {
    for (const float scale : {1.0f, 1.6f}) {
        SCOPED_TRACE("ledger lines " + std::to_string(scale) + " times as long");
        struct TLedgers {
            explicit TLedgers(float s) { LedgerReachScaleForTest() = s; }
            ~TLedgers() { LedgerReachScaleForTest() = 1.0f; }
        } const ledgerScale(scale);
        ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                           "for k in (48, 63, 67):\n    note(0, 0, k, 0, 4.125)\n"
                           "for k in (46, 61, 66):\n    note(0, 0, k, 4.25, 3.75)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v).back();
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        // The chord with a sign on each head, and the 16th before it.
        int chord = -1;
        for (int col : NoteColumns(v, row)) {
            const TCell& note = cells[static_cast<size_t>(col)];
            bool everyHead = HeadSignKind(note.Attr, note.option) != 0 && note.westChordArray().size() == 2;
            for (const TWestChord& item : note.westChordArray())
                everyHead = everyHead && HeadSignKind(item.attr, item.option) != 0;
            if (chord < 0 && everyHead)
                chord = col;
        }
        ASSERT_GT(chord, 0);
        int before = chord - 1;
        while (before > 0 && !IsWestNoteCell(cells[static_cast<size_t>(before)], 1))
            --before;
        ASSERT_TRUE(IsBarLineCell(cells[static_cast<size_t>(before - 1)])) << "the 16th follows its bar line";
        OnScreenAndPrinted(v, scale > 1.0f ? "" : "second_sign_column", [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            std::vector<int> lefts;
            for (const TInkItem& it : probe.Items())
                if (it.row == row && it.col == chord && it.what == "text \"b\"")
                    lefts.push_back(it.box.left());
            ASSERT_EQ(lefts.size(), 3u) << look.name;
            EXPECT_GT(*std::max_element(lefts.begin(), lefts.end()) - *std::min_element(lefts.begin(), lefts.end()),
                      0.5 * space)
                << look.name << ": the signs stand in two columns";
            const auto ledgers = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == before && it.what == "FillRect" && it.piece != TNotePiece::Stem;
            });
            ASSERT_FALSE(ledgers.empty()) << look.name;
            const double clear = Clearance(SignInk(probe, row, chord), ledgers) / space;
            tqtest::Figures("ledger lines %.1f times as long, %s: flats to the ledger lines before %.2f space\n", scale,
                            look.name, clear);
            EXPECT_GE(clear, 0.25) << look.name;
        });
    }
}

// A chord moved right in its cell, clear of the bar line before it, takes its
// dots with it: the dots of a dotted chord of a second with two signs after a
// bar line stood where the unmoved chord would have put them, under the head
// set aside to the right.
TEST_F(ImportedEngraving, AChordMovedClearOfItsBarLineTakesItsDotsAlong) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                       "for i in range(4):\n    note(0, 0, 72, i, 1)\n"
                       "for k in (64, 66, 68):\n    note(0, 0, k, 4, 1.5)\n"
                       "note(0, 0, 72, 5.5, 0.5)\nnote(0, 0, 72, 6, 2)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    int chord = -1;
    for (int col = 1; col < v.Cols && chord < 0; ++col)
        if (IsWestNoteCell(cells[static_cast<size_t>(col)], 1) && !cells[static_cast<size_t>(col)].westChordArray().empty())
            chord = col;
    ASSERT_GT(chord, 0);
    ASSERT_TRUE(IsBarLineCell(cells[static_cast<size_t>(chord - 1)]));
    OnScreenAndPrinted(v, "dotted_chord_after_bar", [&](const TLook& look, const TInkProbe& probe) {
        const double space = v.GetCellHeight() / 4.0;
        std::vector<const TInkItem*> dots;
        for (const TInkItem& it : probe.Items())
            if (it.row == row && it.col == chord && it.what == "Ellipse")
                dots.push_back(&it);
        EXPECT_EQ(dots.size(), 3u) << look.name << ": a dot for each head, each in its own space";
        const auto heads = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == chord && it.kind == TInkClass::Mark && it.what != "Ellipse";
        });
        const auto dotInk = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == chord && it.what == "Ellipse";
        });
        ASSERT_FALSE(heads.empty() || dotInk.empty());
        const double clear = Clearance(dotInk, heads) / space;
        tqtest::Figures("%s: dots to heads %.2f space\n", look.name, clear);
        EXPECT_GE(clear, 0.1) << look.name;
    });
}

// A score of seven staves fills its pages as far as it can: at three rows a
// staff two systems never fit a page, so every page, the first included,
// held one system over 15 to 18 empty rows (60 to 72 spaces, a first page
// 109 mm blank when printed). Where the staves' notes stay near their lines
// they stand two rows apart (four spaces of white) and the page holds two
// systems, the rows left over going back between the staves: two systems on
// the first page and on the next, under two rows blank under the last, and no
// ink of one staff running into another's, on the screen and printed.
TEST_F(ImportedEngraving, ThePagesOfSevenStavesHoldTwoSystems) {
    std::string script;
    const int lowest[] = {72, 64, 60, 55, 50, 45, 38};
    for (int k = 0; k < 7; ++k)
        script += "at(" + std::to_string(k) + ", 0, mido.Message('program_change', channel=" + std::to_string(k) +
                  ", program=" + std::to_string(10 * k + 1) + "))\n"
                  "for i in range(160):\n    note(" + std::to_string(k) + ", " + std::to_string(k) + ", " +
                  std::to_string(lowest[k]) + " + (i % 5), i, 1)\n";
    ASSERT_TRUE(Import(script));
    TMainControl& v = fx_->view;
    ASSERT_GE(v.PageSets[0].size(), 3u);
    for (std::size_t p : {0u, 1u}) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        std::vector<int> clefs;
        for (int r = 0; r < v.Rows; ++r)
            if (IsClefCell(v.PageSets[0][p][static_cast<size_t>(r)][0]))
                clefs.push_back(r);
        ASSERT_EQ(clefs.size(), 14u) << "two systems of seven staves";
        for (std::size_t k = 1; k < clefs.size(); ++k)
            EXPECT_GE(clefs[k] - clefs[k - 1], 2) << "row " << clefs[k];
        v.CurPage = static_cast<int>(p);
        OnScreenAndPrinted(v, "seven_staves_page" + std::to_string(p + 1), [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const double space = v.GetCellHeight() / 4.0;
            const double foot = (v.TopMargin + v.CellHeight * v.Rows) * v.Zoom;
            int lowestInk = 0;
            for (const TInkItem& it : probe.Items())
                lowestInk = std::max(lowestInk, it.box.bottom());
            const double blank = (foot - lowestInk) / space;
            tqtest::Figures("page %zu, %s: %.2f spaces blank under the last system\n", p + 1, look.name, blank);
            EXPECT_GT(blank, 0.0);
            EXPECT_LE(blank, 8.0) << "spaces blank under the last system";
            for (const TCollision& t :
                 probe.Collisions([&](const TInkItem& a, const TInkItem& b) { return IntendedTouch(v, a, b); }))
                EXPECT_EQ(t.rowA, t.rowB) << TInkProbe::Describe({t});
        });
    }
    v.CurPage = 0;
}

// The staves of a system stand apart by all that hangs out of them, the ties
// too: under a treble staff a low F held over the bar line on two ledger
// lines, its tie under it, over a bass staff whose E4 stands on two ledger
// lines above it. Ties counted only where a page had rows to spare, a full
// page (six such systems) kept the staves three rows apart: the tie hung
// 0.93 space over the E4s (the drawing's tie reaches past its heads a little
// further than the space and a half the layout took for it). Every system of
// the page keeps a space between the ink of its two staves, and between the
// treble staff's ink and the bass staff's top line, at zoom 1 and 2 and
// printed (now 4.9 and 6.9 spaces).
TEST_F(ImportedEngraving, ATieUnderLedgerNotesKeepsASpaceFromTheStaffBelow) {
    ASSERT_TRUE(Import(
        "for b in range(0, 192, 16):\n"
        "    for i, k in enumerate([72, 74, 76, 77, 72, 74]):\n        note(0, 0, k, b + i, 1)\n"
        "    note(0, 0, 53, b + 6, 4)\n"
        "    for i, k in enumerate([74, 72, 72, 74, 76, 77]):\n        note(0, 0, k, b + 10 + i, 1)\n"
        "    for i, k in enumerate([48, 50, 52, 53, 64, 62, 64, 62, 64, 62, 62, 64, 48, 50, 52, 53]):\n"
        "        note(1, 1, k, b + i, 1)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 8u);
    ASSERT_EQ(rows.size() % 2, 0u);
    // Each system's tie: its row, first and last column.
    std::vector<std::pair<int, std::pair<int, int>>> ties;
    for (std::size_t k = 0; k + 1 < rows.size(); k += 2)
        for (int col = 1; col < v.Cols; ++col) {
            const TCell& cell = v.PageSets[0][0][static_cast<size_t>(rows[k])][static_cast<size_t>(col)];
            if (cell.markType == 1 && cell.iEnd > col && IsWestNoteCell(cell, 1)) {
                ties.push_back({static_cast<int>(k), {col, cell.iEnd}});
                break;
            }
        }
    ASSERT_EQ(ties.size(), rows.size() / 2) << "the held F tied in every system";
    OnScreenAndPrinted(v, "tie_under_ledger_notes", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        double least = 1e9, toLine = 1e9;
        for (const auto& [k, span] : ties) {
            // The ink of a staff's cells from column a to b.
            auto staffInk = [&](int row, int a, int b) {
                return InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.col >= a && it.col <= b; });
            };
            int top = 1 << 30;
            for (const TInkItem& it : probe.Items())
                if (it.row == rows[static_cast<size_t>(k) + 1] && it.kind == TInkClass::Under &&
                    it.box.width() > 3 * v.GetCellWidth())
                    top = std::min(top, it.box.top());
            const std::vector<QPoint> upper = staffInk(rows[static_cast<size_t>(k)], span.first, span.second);
            ASSERT_FALSE(upper.empty());
            least = std::min(least, Clearance(upper, staffInk(rows[static_cast<size_t>(k) + 1], span.first - 1,
                                                              span.second + 1)) / space);
            for (const QPoint& p : upper)
                toLine = std::min(toLine, (top - p.y()) / space);
        }
        tqtest::Figures("%s: the staves' ink %.2f spaces apart, the treble's ink %.2f over the bass staff\n", look.name,
                        least, toLine);
        EXPECT_GE(least, 1.0);
        EXPECT_GE(toLine, 1.0);
    });
}

// A lower staff's high passage under a rest of the staff above: a bass staff
// of C3 quarters over a treble staff of E5 quarters; in every third bar,
// where the bass rests, the treble's second and last beats are eighths on G7,
// eight spaces over its top line on seven ledger lines. A page full of such
// systems: the gap counted only what reached into it from both staves in one
// column or its neighbours; with nothing of the bass staff's there (its rest
// stands in the bar's first column) the staves stood three rows (eight
// spaces) apart and the G7s' heads and ledger lines ran into the bass staff
// (E2M4 of freedoom1 has such passages). Now they keep a space of white under the bass staff's lines, at
// zoom 1 and 2 and printed.
TEST_F(ImportedEngraving, AHighPassageOfTheLowerStaffUnderARestKeepsClearOfTheStaffAbove) {
    ASSERT_TRUE(Import("for bar in range(48):\n"
                       "    if bar % 3 == 2:\n"
                       "        for b in (1, 1.5, 3, 3.5):\n            note(1, 1, 103, 4 * bar + b, 0.5)\n"
                       "        for b in (0, 2):\n            note(1, 1, 76, 4 * bar + b, 1)\n"
                       "        continue\n"
                       "    for b in range(4):\n"
                       "        note(0, 0, 48, 4 * bar + b, 1)\n"
                       "        note(1, 1, 76, 4 * bar + b, 1)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 4u) << "a page of systems";
    ASSERT_EQ(rows.size() % 2, 0u);
    // Each system's G7s: its treble staff's highest heads (their cells lift
    // the most), from the first to the last.
    std::vector<std::pair<int, int>> highs;
    for (std::size_t k = 0; k + 1 < rows.size(); k += 2) {
        const TCellRow& treble = v.PageSets[0][0][static_cast<size_t>(rows[k + 1])];
        int lift = 0;
        std::vector<int> high;
        for (int col = 1; col < v.Cols; ++col)
            if (IsWestNoteCell(treble[static_cast<size_t>(col)], 1))
                lift = std::min(lift, static_cast<int>(treble[static_cast<size_t>(col)].yAdj));
        for (int col = 1; col < v.Cols; ++col)
            if (IsWestNoteCell(treble[static_cast<size_t>(col)], 1) && treble[static_cast<size_t>(col)].yAdj == lift)
                high.push_back(col);
        ASSERT_GE(high.size(), 2u) << "G7s in the system of row " << rows[k];
        highs.push_back({high.front(), high.back()});
    }
    OnScreenAndPrinted(v, "high_passage_under_a_rest", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        double least = 1e9;
        for (std::size_t k = 0; k + 1 < rows.size(); k += 2) {
            int linesBottom = -1;
            for (const TInkItem& it : probe.Items())
                if (it.row == rows[k] && it.kind == TInkClass::Under && it.box.width() > 3 * v.GetCellWidth())
                    linesBottom = std::max(linesBottom, it.box.bottom());
            ASSERT_GE(linesBottom, 0) << "the bass staff's lines";
            const auto [from, to] = highs[k / 2];
            int top = 1 << 30;
            for (const QPoint& p : InkOf(probe, [&](const TInkItem& it) {
                     return it.row == rows[k + 1] && it.col >= from && it.col <= to;
                 }))
                top = std::min(top, p.y());
            least = std::min(least, (top - linesBottom - 1) / space);
        }
        tqtest::Figures("%s: the G7s' ink at least %.2f spaces under the bass staff's lines\n", look.name, least);
        EXPECT_GE(least, 0.85);
    });
}

// A staff's beats of 16ths on A5, stems down, their beams high in the staff,
// a rest second in each: the rest is set under the beams, two spaces and a
// half below the staff. Under it the staff below has an E7 (seven spaces
// over its lines) that sounds with the rest. The gap between the staves took
// the rest for ink half a space inside the lines, and the rests were drawn
// on the E7s' heads. On the screen at zoom 1 and 2 and printed, each rest
// keeps the space of white the gap wants from the E7 under it (less a pixel
// row), and every note sounds in its place.
TEST_F(ImportedEngraving, ARestSetUnderItsBeamKeepsClearOfTheStaffBelow) {
    ASSERT_TRUE(Import("for t in range(16):\n"
                       "    for i in (0, 2, 3):\n"
                       "        note(0, 0, 81, t + i / 4, 1 / 4)\n"
                       "    note(1, 1, 76, t, 1 / 4)\n"
                       "    note(1, 1, 100, t + 1 / 4, 1 / 4)\n"
                       "    note(1, 1, 76, t + 1 / 2, 1 / 2)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 2u);
    const TCellRow& upper = v.PageSets[0][0][static_cast<size_t>(rows[0])];
    const TCellRow& lower = v.PageSets[0][0][static_cast<size_t>(rows[1])];
    std::vector<int> rests;
    for (int col = 1; col < v.Cols; ++col)
        if (IsWestRestCell(upper[static_cast<size_t>(col)]) &&
            IsWestNoteCell(lower[static_cast<size_t>(col)], 1))
            rests.push_back(col);
    ASSERT_GE(rests.size(), 4u) << "a rest over an E7 in every beat of the first system";
    OnScreenAndPrinted(v, "rest_under_its_beam_over_a_staff", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        double least = 1e9;
        for (int col : rests)
            least = std::min(
                least, Clearance(InkOf(probe, col, col, rows[0]), InkOf(probe, col, col, rows[1])) / space);
        tqtest::Figures("%s: the rests at least %.2f spaces over the E7s\n", look.name, least);
        EXPECT_GE(least, 0.85);
    });
    std::vector<int> keys;
    for (int t = 0; t < 16; ++t)
        keys.insert(keys.end(), {76, 81, 100, 76, 81, 81});
    EXPECT_EQ(PlayedKeysByOnset(), keys) << "every note sounds in its place";
}

// How far the ink of each rest of a staff's row beamed inside a group
// reaches past the staff's outer lines, in staff spaces (0 within them), and
// the white between it and the beams' ink over or under it, by the rest's
// column, on the page the probe saw.
struct TRestInStaff {
    double out, beamClear;
};
std::map<int, TRestInStaff> BeamedRestsInTheirStaff(TMainControl& v, const TInkProbe& probe, int row) {
    std::map<int, TRestInStaff> found;
    std::vector<double> lines;
    for (const TInkItem& it : probe.Items())
        if (it.row == row && it.col == 0 && it.kind == TInkClass::Under)
            lines.push_back(it.centre.y());
    if (lines.size() != 5u) {
        ADD_FAILURE() << "the staff of row " << row << " has " << lines.size() << " lines";
        return found;
    }
    std::sort(lines.begin(), lines.end());
    const double space = (lines[4] - lines[0]) / 4.0;
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    for (int col = 1; col < v.Cols; ++col) {
        TWestBeamLine beams;
        if (!IsWestRestCell(cells[static_cast<size_t>(col)]) || !WestBeamLineAt(cells, col, beams))
            continue;
        const QRect rest = InkBox(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == col && it.kind != TInkClass::Under;
        });
        const std::vector<QPoint> restInk = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == col && it.kind != TInkClass::Under;
        });
        std::vector<QPoint> beam;
        for (const QPoint& p : InkOf(probe, [&](const TInkItem& it) {
                 return it.row == row && it.col != col && it.what == "Polygon";
             }))
            if (p.x() >= rest.left() && p.x() <= rest.right())
                beam.push_back(p);
        if (rest.isEmpty() || beam.empty()) {
            ADD_FAILURE() << "no rest or no beam over it in column " << col;
            continue;
        }
        const double out = std::max({0.0, lines[0] - rest.top(), rest.bottom() - lines[4]}) / space;
        found[col] = {out, Clearance(restInk, beam) / space};
    }
    return found;
}

// Beamed 16ths far over the treble staff with rests among them, stems down,
// as boogi_marabi's ninth page has them (G7, B6, a 16th rest, E6; on the
// page also a 32nd rest after the 16th rest): the stems were carried down to
// the middle line, the beams hung low in the staff, and the rests set under
// them fell out of it, a 16th rest a space below the bottom line, a 32nd
// rest two. An engraver keeps the rests in the staff and takes the beams up:
// the stems come in toward their heads (never shorter than three spaces, nor
// onto their ledger lines), a 16th rest stands within the lines and a 32nd
// rest, nearly as tall as the staff, at most a space past them; each keeps a
// quarter space of white from the beams, nothing touches them (nor
// anything else on the beats written here), on the screen at zoom 1 and 2
// and printed, and every note of the beats sounds.
TEST_F(ImportedEngraving, RestsInsideABeamOverHighNotesStayInTheStaff) {
    struct TCase {
        const char* name;
        const char* song; // an openmsx song, or the beats written here
        int page;
    } const cases[] = {{"beats of 16ths", nullptr, 0}, {"boogi_marabi's ninth page", "boogi_marabi_redfarn", 8}};
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        FreshView();
        TMainControl& v = fx_->view;
        if (t.song) {
            std::filesystem::path song;
            for (const std::filesystem::path& p : tqtest::OpenmsxSongs())
                if (p.stem() == t.song)
                    song = p;
            if (song.empty())
                continue; // openttd-openmsx is not installed
            SetDefaultPageGeometry(v);
            TMIDIReader reader;
            ASSERT_TRUE(reader.ImportMIDIFile(song.string()));
            ASSERT_GT(v.PageSets[0].size(), static_cast<size_t>(t.page));
            v.PageSets[0][0] = v.PageSets[0][static_cast<size_t>(t.page)];
        } else {
            ASSERT_TRUE(Import("for beat in range(8):\n"
                               "    for i, key in ((0, 103), (1, 95), (3, 88)):\n"
                               "        note(0, 0, key, beat + i / 4, 1 / 4)\n"));
        }
        std::vector<int> rows;
        for (int row : StaffRows(v)) {
            const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
            for (int col = 1; col < v.Cols; ++col) {
                TWestBeamLine beams;
                if (IsWestRestCell(cells[static_cast<size_t>(col)]) && WestBeamLineAt(cells, col, beams) &&
                    !beams.up) {
                    rows.push_back(row);
                    break;
                }
            }
        }
        ASSERT_FALSE(rows.empty()) << "rests under beams of stems going down";
        OnScreenAndPrinted(v, std::string("rests_inside_a_beam_over_high_notes_") + std::to_string(&t - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            int sixteenths = 0;
            for (int row : rows) {
                const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
                for (const auto& [col, rest] : BeamedRestsInTheirStaff(v, probe, row)) {
                    const int code = cells[static_cast<size_t>(col)].Note;
                    const bool sixteenth = code == ValueToRestCode(5);
                    sixteenths += sixteenth ? 1 : 0;
                    tqtest::Figures("%s, %s: the rest (%d) of row %d, column %d %.2f spaces out of the staff, %.2f "
                                    "from the beams\n",
                                    t.name, look.name, code, row, col, rest.out, rest.beamClear);
                    EXPECT_LE(rest.out, sixteenth ? 0.05 : 1.05) << "the rest of row " << row << ", column " << col;
                    EXPECT_GE(rest.beamClear, 0.25) << "the rest of row " << row << ", column " << col;
                }
            }
            EXPECT_GE(sixteenths, 1);
            if (!t.song) {
                ExpectNothingTouches(v, probe);
                return;
            }
            // On the song's page, nothing touches a rest under a beam.
            const std::vector<TCollision> touching = probe.Collisions([&](const TInkItem& a, const TInkItem& b) {
                auto beamedRest = [&](const TInkItem& it) {
                    const TCell& cell = v.PageSets[0][0][static_cast<size_t>(it.row)][static_cast<size_t>(it.col)];
                    TWestBeamLine beams;
                    return IsWestRestCell(cell) &&
                           WestBeamLineAt(v.PageSets[0][0][static_cast<size_t>(it.row)], it.col, beams);
                };
                return IntendedTouch(v, a, b) || (!beamedRest(a) && !beamedRest(b));
            });
            EXPECT_TRUE(touching.empty()) << TInkProbe::Describe(touching);
        });
        if (!t.song) {
            std::vector<int> keys;
            for (int beat = 0; beat < 8; ++beat)
                keys.insert(keys.end(), {103, 95, 88});
            EXPECT_EQ(PlayedKeys(), keys) << "every note sounds";
        }
    }
}

// Where the drawing says a key signature's ink ends (KeySignatureReach, the
// answer the import and the conversion reserve room by) is where the signs'
// ink ends on the page, within 0.15 space, for every key of one to seven
// sharps or flats after the treble and the bass clef, on the screen at zoom 1
// and 2 and printed, on rows of the page's own height and stretched half as
// high again (where the signs grow with the spaces, left of their right
// edges). The import's own copy put the seventh sign 2.4 spaces further
// right than the drawing does.
TEST_F(ImportedEngraving, AKeySignaturesReachIsWhereItsInkEnds) {
    const char* const keys[] = {"G", "D", "A", "E", "B", "F#", "C#", "F", "Bb", "Eb", "Ab", "Db", "Gb", "Cb"};
    const int count[] = {1, 2, 3, 4, 5, 6, 7, -1, -2, -3, -4, -5, -6, -7};
    for (const float rate : {1.0f, 1.5f})
        for (std::size_t k = 0; k < std::size(keys); ++k) {
            SCOPED_TRACE(std::string(keys[k]) + ", rate " + std::to_string(rate));
            ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='") + keys[k] +
                               "'))\n" +
                               "for i in range(8):\n"
                               "    note(0, 0, 72 + (i % 3), i, 1)\n"
                               "    note(1, 1, 48 - (i % 3), i, 1)\n"));
            TMainControl& v = fx_->view;
            v.VerticalRate = rate;
            const std::vector<int> rows = StaffRows(v);
            ASSERT_EQ(rows.size(), 2u);
            OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
                const double space = v.GetCellHeight() / 4.0;
                for (int row : rows) {
                    const int clef = v.PageSets[0][0][static_cast<size_t>(row)][0].Note;
                    int right = -1;
                    for (const TInkItem& it : probe.Items())
                        if (it.row == row && it.col == 0 &&
                            (it.what == "text \"b\"" || it.what == "text \"#\""))
                            right = std::max(right, it.box.right() + 1);
                    ASSERT_GT(right, 0) << look.name << ": no signs";
                    const double drawn = (right - v.GetLeftMargin()) / space;
                    EXPECT_NEAR(drawn, KeySignatureReach(count[k], clef), 0.15)
                        << look.name << ", clef " << clef;
                }
            });
            v.VerticalRate = 1.0f;
        }
}

// The first system's time signature stands where its own ink, as the drawing
// sets it, keeps 0.8 space from where the key signature reaches
// (KeySignatureReach, the room the header takes), and less than a column
// more; its ink stands 0.7 space clear of the signs' ink at least: on the
// screen at zoom 1 and 2 and printed. Taken to start a fifth of a column left
// of its cell whatever it showed, the figures of 12/8 (wider, from 0.3 column
// left of the cell) came within 0.5 to 0.7 space of E major's four sharps'
// reach, and 3/4 (from 0.07 column left) stood 2.9 to 3 spaces after A flat
// major's four flats, a column further right than needed.
TEST_F(ImportedEngraving, TheTimeSignatureStandsClearOfTheKeyByItsOwnInk) {
    struct TCase {
        const char* key;
        int num, den, sharps;
    } const cases[] = {{"E", 12, 8, 4}, {"Ab", 3, 4, -4}, {"C#", 4, 4, 7}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.num) + "/" + std::to_string(c.den));
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='") + c.key + "'))\n" +
                           "at(0, 0, mido.MetaMessage('time_signature', numerator=" + std::to_string(c.num) +
                           ", denominator=" + std::to_string(c.den) + "))\n" +
                           "for i in range(12):\n"
                           "    note(0, 0, 64 + (i % 3), i, 1)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v).front();
        int time = -1;
        for (int col = 1; col < v.Cols && time < 0; ++col)
            if (v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)].cellType == ctTimeSig)
                time = col;
        ASSERT_GT(time, 0);
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            int keyRight = -1, timeLeft = 1 << 30;
            for (const TInkItem& it : probe.Items()) {
                if (it.row == row && it.col == 0 && (it.what == "text \"b\"" || it.what == "text \"#\""))
                    keyRight = std::max(keyRight, it.box.right() + 1);
                if (it.row == row && it.col == time)
                    timeLeft = std::min(timeLeft, it.box.left());
            }
            ASSERT_GT(keyRight, 0) << look.name << ": no signs";
            const double white = (timeLeft - keyRight) / space;
            const double fromReach = (timeLeft - v.GetLeftMargin()) / space -
                                     std::max(KeySignatureReach(c.sharps, -1), KeySignatureReach(c.sharps, -2));
            tqtest::Figures("%s %d/%d, %s: key to time signature %.2f space (%.2f from the key's reach)\n", c.key, c.num,
                            c.den, look.name, white, fromReach);
            EXPECT_GE(white, 0.7) << look.name;
            EXPECT_GE(fromReach, 0.75) << look.name;
            EXPECT_LT(fromReach, 2.8) << look.name;
        });
    }
}

// The room an imported staff header takes is the drawing's own measure of its
// key signature. The seven sharps of C sharp major end 4.6 columns from the
// clef cell's left edge after the bass clef (the first sharp's glyph 3.7
// spaces in, one every 0.8 space, the last 0.7 space wide): the time
// signature's figures, which start a fifth of a column left of their cell,
// stand in column 6, 0.8 space clear, and the first note of a later system in
// column 6 too. With the sharp's box reported four times as wide (2.8 spaces,
// as a font of wider signs would draw it) the signs end at 5.65 columns and
// both move to column 7, and the first note of the first system, two columns
// after the time signature, from 8 to 9. The import's own copy (a sign every
// 0.6 column) moved with nothing the drawing did. So does the common-time
// sign's box: three times as wide about its right edge, its ink starts 1.9
// columns left of its cell, and it moves to column 7, the first note to 9,
// where the import's fifth of a column left it in column 6, on the sharps.
TEST_F(ImportedEngraving, TheHeaderRoomFollowsTheKeySignaturesGlyphBox) {
    struct TCase {
        float scale, meterScale;
        int meter, firstNote, laterFirstNote;
    } const cases[] = {{1.0f, 1.0f, 6, 8, 6}, {4.0f, 1.0f, 7, 9, 7}, {1.0f, 3.0f, 7, 9, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("sharp box x" + std::to_string(c.scale) + ", common time box x" + std::to_string(c.meterScale));
        KeySignWidthScaleForTest() = c.scale;
        CommonTimeWidthScaleForTest() = c.meterScale;
        const bool imported =
            Import("at(0, 0, mido.MetaMessage('key_signature', key='C#'))\n"
                   "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
                   "for i in range(64):\n"
                   "    note(0, 0, 73 + (i % 3), i, 1)\n");
        KeySignWidthScaleForTest() = 1.0f;
        CommonTimeWidthScaleForTest() = 1.0f;
        ASSERT_TRUE(imported);
        ExpectHeaderColumns(fx_->view, {c.meter, c.firstNote, c.laterFirstNote});
    }
}

// Where the drawing says a bare clef's ink lies across (ClefInkColumns, the
// answer the import and the conversion reserve its room by) is where the
// treble and the bass clef ink the page, within 0.15 space; and the first
// system's time signature after the bare clef of a piece in C keeps half a
// space from that ink (less the pixel a screen rounds it by): on the screen
// at zoom 1 and 2 and printed. The import stood it in column 2 whatever its
// figures: 12/8, whose figures start 0.3 column left of their cell, kept 0.27
// to 0.33 space from the treble clef and now stands in column 3; common time
// (0.4 to 0.6 space) and 2/4 (0.67 to 0.8) keep column 2.
TEST_F(ImportedEngraving, TheTimeSignatureKeepsHalfASpaceFromTheBareClef) {
    struct TCase {
        int num, den, column;
    } const cases[] = {{12, 8, 3}, {4, 4, 2}, {2, 4, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('time_signature', numerator=" + std::to_string(c.num) +
                           ", denominator=" + std::to_string(c.den) + "))\n" +
                           "for i in range(12):\n"
                           "    note(0, 0, 72 + (i % 3), i, 1)\n"
                           "    note(1, 1, 48 - (i % 3), i, 1)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        int time = -1;
        for (int col = 1; col < v.Cols && time < 0; ++col)
            if (v.PageSets[0][0][static_cast<size_t>(rows[0])][static_cast<size_t>(col)].cellType == ctTimeSig)
                time = col;
        EXPECT_EQ(time, c.column);
        OnScreenAndPrinted(v, "bare_clef_" + std::to_string(c.num) + "_" + std::to_string(c.den),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            for (int row : rows) {
                const int clef = v.PageSets[0][0][static_cast<size_t>(row)][0].Note;
                int clefLeft = 1 << 30, clefRight = -1, timeLeft = 1 << 30;
                for (const TInkItem& it : probe.Items()) {
                    if (it.row == row && it.col == 0 && (it.what == "text \"&\"" || it.what == "text \"?\"")) {
                        clefLeft = std::min(clefLeft, it.box.left());
                        clefRight = std::max(clefRight, it.box.right() + 1);
                    }
                    if (it.row == row && it.col == time)
                        timeLeft = std::min(timeLeft, it.box.left());
                }
                ASSERT_GT(clefRight, 0) << look.name << ": no clef in row " << row;
                float left = 0.0f, right = 0.0f;
                ASSERT_TRUE(ClefInkColumns(clef, left, right));
                const double column = v.GetCellWidth();
                EXPECT_NEAR((clefLeft - v.GetLeftMargin()) / space, left * column / space, 0.15)
                    << look.name << ", clef " << clef;
                EXPECT_NEAR((clefRight - v.GetLeftMargin()) / space, right * column / space, 0.15)
                    << look.name << ", clef " << clef;
                const double white = (timeLeft - clefRight) / space;
                tqtest::Figures("%d/%d, clef %d, %s: clef to time signature %.2f space\n", c.num, c.den, clef, look.name,
                                white);
                EXPECT_GE(white, 0.35) << look.name << ", clef " << clef;
            }
        });
    }
}

// The room an imported staff header takes after a bare clef is the drawing's
// measure of the clef. The treble clef's ink ends 1.54 columns from its
// cell's left edge (the bass clef's 1.53): 2/4, its figures from 0.06 column
// left of their cell, stands in column 2 half a space clear, the first note
// of the first system in column 6 and of a later system in column 4. With
// the clef's box reported twice as wide (to 2.9 columns) the time signature
// moves to column 4; three times as wide (to 4.28) to column 5, the first note
// after it to column 7 and the first note of a later system, a quarter space
// clear of the clef with a sign before its head, to column 6.
TEST_F(ImportedEngraving, TheHeaderRoomFollowsTheClefsGlyphBox) {
    struct TCase {
        float scale;
        int meter, firstNote, laterFirstNote;
    } const cases[] = {{1.0f, 2, 6, 4}, {2.0f, 4, 6, 4}, {3.0f, 5, 7, 6}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("clef box x" + std::to_string(c.scale));
        ClefWidthScaleForTest() = c.scale;
        const bool imported = Import("at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=4))\n"
                                     "for i in range(64):\n"
                                     "    note(0, 0, 72 + (i % 3), i, 1)\n");
        ClefWidthScaleForTest() = 1.0f;
        ASSERT_TRUE(imported);
        ExpectHeaderColumns(fx_->view, {c.meter, c.firstNote, c.laterFirstNote});
    }
}

// An accidental's ink reaches up and down from the middle of its head as far
// as the drawing says (WestSignReach, the answer the import keeps the staves
// apart by), within 0.15 space, for the sharp, the flat and the natural, on
// the screen at zoom 1 and 2 and printed: in D major A flat falling to F
// natural, in F major G sharp rising to B natural, on the staff and on ledger
// lines above and below it. The import's own copy had every sign reach a space and a half
// either way: a flat's ink ends little more than half a space below its head,
// a sharp's and a natural's about a space either way.
TEST_F(ImportedEngraving, AnAccidentalsReachIsWhereItsInkEnds) {
    struct TCase {
        const char* key;
        const char* notes;
        int sharps, flats, naturals;
    } const cases[] = {{"D", "[80, 77, 92, 89, 56, 53]", 0, 3, 3},
                       {"F", "[68, 71, 80, 83, 56, 59]", 3, 0, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " major");
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='") + c.key + "'))\n" +
                           "for i, k in enumerate(" + c.notes + "):\n    note(0, 0, k, i, 1)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const std::map<std::string, int> kinds = {
                {"text \"#\"", 1}, {"text \"b\"", 2}, {"text \"n\"", 3}};
            std::map<int, int> seen;
            for (const TInkItem& sign : probe.Items()) {
                const auto kind = kinds.find(sign.what);
                if (sign.row != row || sign.col == 0 || kind == kinds.end())
                    continue;
                // The head: the widest mark of the cell no taller than a space.
                const TInkItem* head = nullptr;
                for (const TInkItem& it : probe.Items())
                    if (it.row == row && it.col == sign.col && it.kind == TInkClass::Mark &&
                        !kinds.count(it.what) && it.box.height() <= 1.2 * space &&
                        (!head || it.box.width() > head->box.width()))
                        head = &it;
                ASSERT_NE(head, nullptr) << "column " << sign.col;
                const double middle = head->box.top() + 0.5 * head->box.height();
                const double above = (middle - sign.box.top()) / space;
                const double below = (sign.box.bottom() + 1 - middle) / space;
                tqtest::Figures("%s: %s in column %d reaches %.2f up and %.2f down\n", look.name,
                                sign.what.c_str(), sign.col, above, below);
                EXPECT_NEAR(above, WestSignReach(kind->second, true), 0.15)
                    << look.name << ", column " << sign.col;
                EXPECT_NEAR(below, WestSignReach(kind->second, false), 0.15)
                    << look.name << ", column " << sign.col;
                ++seen[kind->second];
            }
            EXPECT_EQ(seen[1], c.sharps) << look.name;
            EXPECT_EQ(seen[2], c.flats) << look.name;
            EXPECT_EQ(seen[3], c.naturals) << look.name;
        });
    }
}

// The sign of head `head` (0 the main one, k the chord's k-th) of the note
// (col, row), and that head, as the probe saw them; nullptr for either it did
// not see.
std::pair<const TInkItem*, const TInkItem*> SignAndHead(const TInkProbe& probe, int row, int col, int head) {
    const TInkItem* sign = nullptr;
    const TInkItem* ink = nullptr;
    for (const TInkItem& it : probe.Items())
        if (it.row == row && it.col == col && it.pieceHead == head) {
            if (it.piece == TNotePiece::Sign)
                sign = &it;
            else if (it.piece == TNotePiece::Head)
                ink = &it;
        }
    return {sign, ink};
}

// Every sign a head carries reaches up and down from the middle of its head
// as far as the drawing says (WestSignReach, what chord signs are stacked and
// staves kept apart by), within 0.15 space at zoom 2 and printed, a quarter
// at zoom 1, and starts left of it where the drawing says (ChordSignLeft),
// within 0.15 space: the signs typed onto imported quarters, the sharp, flat
// and natural, the double flat and double sharp, the quarter-tone signs and
// the three-quarter flat, drawn from the music fonts' glyphs, with the first
// music font off, and with both off (the pictures and drawn sharps in their
// place). The old copy of the signs' heights had the three-quarter sharp
// reach a space either way; its ink ends 0.8 space under its head. The
// quarter-tone sharp, drawn where its text's top put it, stood 0.07 space
// lower at zoom 2 than the size asked for sets it. The three-quarter flat,
// always a picture, was said to reach 0.57 space down; its ink ends 0.15
// under its head's middle. With the first music font off the old copy had
// the reversed flat's picture reach 1.45 spaces up (its ink 1.77) and the
// natural's a space down (its ink 1.4 to 1.5 at zoom 2 and printed). The
// natural's picture, set from its top and cut to a whole number of pixels
// wide, came out shorter by as much on the screen: its ink ended 1.07 space
// under its head at zoom 1 and 1.37 at zoom 2, where 1.58 is due.
TEST_F(ImportedEngraving, EverySignsReachIsWhereItsInkEnds) {
    struct TFonts {
        const char* name;
        bool musical, toccata;
    } const fontCases[] = {
        {"both music fonts", true, true}, {"the first music font off", false, true}, {"no music font", false, false}};
    const char* const names[] = {"sharp",       "flat",         "natural",       "quarter-tone sharp",
                                 "double flat", "double sharp", "reversed flat", "three-quarter sharp",
                                 "three-quarter flat"};
    for (const TFonts& fonts : fontCases) {
        SCOPED_TRACE(fonts.name);
        const TMusicFonts on(fonts.musical, fonts.toccata);
        ASSERT_TRUE(Import("for i in range(9):\n    note(0, 0, 72, i, 1)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_GE(cols.size(), 9u);
        for (int kind = 1; kind <= 9; ++kind)
            v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(cols[static_cast<size_t>(kind - 1)])]
                .Attr = static_cast<uint32_t>(kind);
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            // At zoom 1 a glyph set in whole points and pixels comes out up to a
            // fifth of a space smaller than asked.
            const double near = look.kind == 0 && look.zoom == 1.0 ? 0.25 : 0.15;
            for (int kind = 1; kind <= 9; ++kind) {
                SCOPED_TRACE(std::string(look.name) + ", " + names[kind - 1]);
                const int col = cols[static_cast<size_t>(kind - 1)];
                const TInkItem* head = SignAndHead(probe, row, col, 0).second;
                ASSERT_TRUE(head);
                // The sign, of one call or of several (a drawn sharp's bars and strokes).
                const QRect sign = InkBox(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col && it.piece == TNotePiece::Sign && it.pieceHead == 0;
                });
                ASSERT_FALSE(sign.isNull());
                const double middle = head->box.top() + 0.5 * head->box.height();
                const double above = (middle - sign.top()) / space;
                const double below = (sign.bottom() + 1 - middle) / space;
                // Where the drawing says the sign starts from where its head's
                // box starts in the cell (the head's ink), the note moved right
                // in its cell as far as the sign needs.
                const TCell& cell = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
                const double headInCell = kWestCellPoint + WestLoneNoteInk(4, 0.0f, 1.0f).left;
                const double left =
                    head->box.left() - (headInCell - ChordSignLeft(col, row, cell)) * v.GetCellWidth();
                tqtest::Figures("%s, %s: the %s reaches %.2f up and %.2f down, the drawing says %.2f and %.2f; "
                                "it starts %.2f space from where it says\n",
                                fonts.name, look.name, names[kind - 1], above, below, WestSignReach(kind, true),
                                WestSignReach(kind, false), (sign.left() - left) / space);
                EXPECT_NEAR(above, WestSignReach(kind, true), near);
                EXPECT_NEAR(below, WestSignReach(kind, false), near);
                EXPECT_NEAR(sign.left(), left, 0.15 * space);
            }
        });
    }
}

// Two signs of a chord share a column where their ink keeps its white, as
// their glyphs reach: a three-quarter sharp a fifth over a natural stands over
// it, a fifth of a space or more between them, on the screen at zoom 1 and 2 and
// printed, where the old copy of the signs' heights had the three-quarter
// sharp reach a space down and set the natural a column further left. Two
// sharps a sixth apart share a column too, and go into two when their glyph
// is a quarter taller: the stacking follows the glyph's box. The
// three-quarter flat, a picture, stacks as its ink reaches: a fourth over a
// natural and a fifth over another it stands in their column, where the old
// copy of its height had it reach 0.57 space under its head (its ink ends
// 0.15 under it) and set the lower sign a column further left.
TEST_F(ImportedEngraving, AChordsSignsShareAColumnAsTheirGlyphsAllow) {
    struct TCase {
        const char* what;
        int low, high; // keys of the chord
        uint32_t lowSign, highSign;
        float taller; // the sign glyphs' height, as the test hook sets it
        bool oneColumn;
    } const cases[] = {
        {"a three-quarter sharp a fifth over a natural", 67, 74, 3, 8, 1.0f, true},
        {"two sharps a sixth apart", 67, 76, 1, 1, 1.0f, true},
        {"two sharps a sixth apart, their glyph a quarter taller", 67, 76, 1, 1, 1.25f, false},
        {"a three-quarter flat a fourth over a natural", 67, 72, 3, 9, 1.0f, true},
        {"two three-quarter flats a fifth apart", 67, 74, 9, 9, 1.0f, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        struct TTaller {
            explicit TTaller(float s) { SignInkScaleForTest() = s; }
            ~TTaller() { SignInkScaleForTest() = 1.0f; }
        } const taller(c.taller);
        ASSERT_TRUE(Import("note(0, 0, 72, 0, 1)\nfor k in (" + std::to_string(c.low) + ", " +
                           std::to_string(c.high) + "):\n    note(0, 0, k, 1, 1)\nnote(0, 0, 72, 2, 2)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        int col = -1;
        for (int k : NoteColumns(v, row))
            if (v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(k)].westChordArray().size() ==
                1u)
                col = k;
        ASSERT_GT(col, 0);
        // The signs typed onto the chord's heads, the main (lower) head first.
        TCell& chord = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
        chord.Attr = c.lowSign;
        chord.westChordArray()[0].attr = c.highSign;
        OnScreenAndPrinted(
            v, c.taller == 1.0f ? std::string("chord_sign_share_") + std::to_string(&c - cases) : "",
            [&](const TLook& look, const TInkProbe& probe) {
                SCOPED_TRACE(look.name);
                const double space = v.GetCellHeight() / 4.0;
                const auto low = SignAndHead(probe, row, col, 0).first,
                           high = SignAndHead(probe, row, col, 1).first;
                ASSERT_TRUE(low && high);
                // Signs of one column overlap across; the lower one in a column
                // further left ends before the upper one starts.
                const double apart = (high->box.left() - low->box.right() - 1) / space;
                const double white =
                    Clearance(InkOf(probe, [&](const TInkItem& it) { return &it == low; }),
                              InkOf(probe, [&](const TInkItem& it) { return &it == high; })) /
                    space;
                tqtest::Figures(
                    "%s, %s: the lower sign ends %.2f space left of where the upper starts, %.2f space of "
                    "white between them\n",
                    c.what, look.name, apart, white);
                if (c.oneColumn)
                    EXPECT_LT(apart, 0.0) << "the signs stand in one column";
                else
                    EXPECT_GT(apart, 0.0) << "the lower sign stands a column further left";
                EXPECT_GE(white, 0.1);
            });
    }
}

// A stem's ink reaches past the middle of its head as far as the drawing
// says (WestStemReach, the answer the import keeps the staves apart by), and
// a beam's past its stems' ends (WestBeamReach), within 0.15 space, on the
// screen at zoom 1 and 2 and printed: quarters with their stems up and down,
// on the staff and far out of it (where the stem reaches toward the middle
// line), single 32nds with their longer stems, and level beams of
// 16ths over stems up and under stems down. The import's own copy had every
// stem three and a half spaces long and a beam half a space past it: a stem
// going up ends about 3.75 spaces past its head, one going down about 3.55,
// and a beam stands a third of a space past stems going up, a sixth past
// stems going down.
TEST_F(ImportedEngraving, AStemsAndABeamsReachIsWhereTheirInkEnds) {
    ASSERT_TRUE(Import("for i, k in enumerate([67, 74, 60, 84, 53, 88]):\n"
                       "    note(0, 0, k, i, 1)\n"
                       "for i, k in enumerate([67, 74, 67, 74]):\n"
                       "    note(0, 0, k, 6 + i, 1 / 8)\n"
                       "for i, k in enumerate([64] * 4 + [76] * 4):\n"
                       "    note(0, 0, k, 10 + i / 4, 1 / 4)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    std::map<int, int> seen; // stems by note value
    int beams = 0;
    OnScreenAndPrinted(v, "stems_and_beams", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        for (int col = 1; col < v.Cols; ++col) {
            const TCell& cell = cells[static_cast<size_t>(col)];
            if (!IsWestNoteCell(cell, 1) || cell.Note < 2)
                continue;
            // The head: the widest mark of the cell no taller than a space
            // and a half, not a beam; the stem: its bar taller than two spaces.
            const TInkItem* head = nullptr;
            const TInkItem* stem = nullptr;
            for (const TInkItem& it : probe.Items()) {
                if (it.row != row || it.col != col)
                    continue;
                if (it.what == "FillRect" && it.box.height() > 2 * space)
                    stem = &it;
                else if (it.kind == TInkClass::Mark && it.what != "Polygon" &&
                         it.box.height() <= 1.5 * space && (!head || it.box.width() > head->box.width()))
                    head = &it;
            }
            ASSERT_TRUE(head && stem) << "column " << col;
            const bool up = stem->box.top() < head->box.top();
            const double middle = head->box.top() + 0.5 * head->box.height();
            const double reach =
                up ? (middle - stem->box.top()) / space : (stem->box.bottom() + 1 - middle) / space;
            const int pos = static_cast<int>(cell.yAdj);
            tqtest::Figures("%s: column %d, value %d at step %d: stem %s %.2f\n", look.name, col, cell.Note, pos,
                            up ? "up" : "down", reach);
            EXPECT_NEAR(reach, WestStemReach(cell.Note, pos, up), 0.15) << "column " << col;
            ++seen[cell.Note];
            // The level beams across the stem: the edge of the outer one.
            std::optional<double> past;
            for (const TInkItem& it : probe.Items())
                if (it.row == row && it.what == "Polygon" && it.box.left() <= stem->box.left() &&
                    it.box.right() >= stem->box.right() && it.box.height() < space)
                    past = std::max(past.value_or(-1e9), up ? (stem->box.top() - it.box.top()) / space
                                                            : (it.box.bottom() - stem->box.bottom()) / space);
            if (past) {
                tqtest::Figures("%s: column %d, beam past the stem %.2f\n", look.name, col, *past);
                EXPECT_NEAR(*past, WestBeamReach(up), 0.15) << "column " << col;
                ++beams;
            }
        }
    });
    EXPECT_EQ(seen[3], 3 * 6) << "the quarters, in every look";
    EXPECT_EQ(seen[6], 3 * 4) << "the 32nds, in every look";
    EXPECT_EQ(seen[5], 3 * 8) << "the 16ths, in every look";
    EXPECT_EQ(beams, 3 * 8) << "a beam over every 16th, in every look";
}

// The rows between the staves of a system follow the drawing's stems and
// beams. A treble staff's D5s, their stems down, over a bass staff's G2s,
// their stems up, all in beamed 16ths: the stems reach 0.6 space below the
// upper staff and end inside the lower one, and the staves stand three rows
// apart. With the stems drawn half as long again past their heads, or the
// beams many times as thick, the ink between the staves outgrows that, and
// the staves stand further apart. The import's own copies (three and a half
// spaces a stem, half a space a beam) moved with nothing the drawing did.
TEST_F(ImportedEngraving, TheStaffGapFollowsTheStemsAndBeamsInk) {
    struct TCase {
        const char* name;
        float stems, beams;
        int apart;
    } const cases[] = {
        {"as drawn", 1.0f, 1.0f, 3}, {"longer stems", 2.5f, 1.0f, 4}, {"heavier beams", 1.0f, 16.0f, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        StemInkScaleForTest() = c.stems;
        BeamInkScaleForTest() = c.beams;
        const bool imported = Import("for i in range(16):\n"
                                     "    note(0, 0, 74, i / 4, 1 / 4)\n"
                                     "    note(1, 1, 43, i / 4, 1 / 4)\n");
        StemInkScaleForTest() = 1.0f;
        BeamInkScaleForTest() = 1.0f;
        ASSERT_TRUE(imported);
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1] - rows[0], c.apart);
    }
}

// An inner note of a beam draws its stem to the beam, not its own length
// past its head. A treble staff's beat of 16ths E5 G4 G4 E5, stems down, its
// beam set just under the staff by the G4s, over a treble staff's high note
// struck with that beat. Under an A6 the staves stand three rows apart, 1.9
// spaces of white between their inks; counted with their own stems (2.5
// spaces below the staff, a beam's thickness more) the G4s set them four rows
// apart, 5.9 spaces of white. Under a D7 the drawn ink needs the fourth row.
// On the screen at zoom 1 and 2 and printed, no ink of one staff touches the
// other's, and the white between them is about the space the gap keeps.
TEST_F(ImportedEngraving, AnInnerBeamedNotesStemCountsToItsBeam) {
    struct TCase {
        int high;  // the lower staff's note under the beat of 16ths
        int apart; // the staves' rows apart
    } const cases[] = {{93, 3}, {98, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("under key " + std::to_string(c.high));
        ASSERT_TRUE(Import("for i in range(8):\n"
                           "    if i == 2:\n"
                           "        for k, key in enumerate([76, 67, 67, 76]):\n"
                           "            note(0, 0, key, i + k / 4, 1 / 4)\n"
                           "    else:\n"
                           "        note(0, 0, 72, i, 1)\n"
                           "    note(1, 1, " + std::to_string(c.high) + " if i == 2 else 76, i, 1)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1] - rows[0], c.apart);
        OnScreenAndPrinted(v, "inner_beamed_stem_" + std::to_string(c.high),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const double white =
                Clearance(InkOf(probe, 1, v.Cols, rows[0]), InkOf(probe, 1, v.Cols, rows[1])) / space;
            tqtest::Figures("%s: %d rows apart, white between the staves %.2f space\n", look.name,
                            rows[1] - rows[0], white);
            EXPECT_GE(white, 0.9) << look.name;
            ExpectNothingTouches(v, probe);
        });
    }
}

// A triplet's number moved out past the rests under it is ink between the
// staves. A treble staff's beats of two triplets of 16ths under one beam
// (G5, rest, A5; rest, rest, C6), stems up, their rests set off the beam
// below the staff and each number under its middle rest, 1.6 spaces past
// the rest's ink, over a treble staff's high quarters struck with the beats.
// Under C6s the staves stand three rows apart, 1.6 spaces of white between
// them; under E6s the numbers stood 0.8 space from the heads at three rows,
// less than the space the gap keeps, and now take a fourth. On the screen at
// zoom 1 and 2 and printed, nothing touches.
TEST_F(ImportedEngraving, ATripletsNumberPastItsRestsCountsInTheStaffGap) {
    struct TCase {
        int high;  // the lower staff's quarters
        int apart; // the staves' rows apart
    } const cases[] = {{84, 3}, {88, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("under key " + std::to_string(c.high));
        FreshView();
        ASSERT_TRUE(Import("for beat in range(8):\n"
                           "    for i, key in ((0, 79), (2, 81), (5, 84)):\n"
                           "        note(0, 0, key, beat + i / 6, 1 / 6)\n"
                           "    note(1, 1, " + std::to_string(c.high) + ", beat, 1)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1] - rows[0], c.apart);
        OnScreenAndPrinted(v, "triplet_number_gap_" + std::to_string(c.high),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const std::vector<QPoint> numbers = InkOf(probe, [&](const TInkItem& it) {
                return it.row == rows[0] && it.what == "text \"3\"";
            });
            ASSERT_FALSE(numbers.empty()) << look.name;
            const double white = Clearance(numbers, InkOf(probe, 1, v.Cols, rows[1])) / space;
            tqtest::Figures("%s: %d rows apart, the numbers %.2f space from the staff below\n", look.name,
                            rows[1] - rows[0], white);
            EXPECT_GE(white, 1.0) << look.name;
            ExpectNothingTouches(v, probe);
        });
    }
}

// The rows between the staves of a system follow the drawing's measure of
// each kind of ink: as drawn the two staves stand three rows apart, and with
// the ink the drawing's test hook scales reported four times as large, four.
// The import's own copies of these measures moved with nothing the drawing
// did.
// - An accidental's: in E flat major a treble staff's A natural on two ledger
//   lines below it (its natural reaching a space below the head, 3 spaces
//   under the staff) stands over a bass staff's E flat on two ledger lines
//   above it (its head half a space over them, 2.5 spaces over the staff):
//   5.5 of the 8 spaces between the staves three rows apart, clear of the
//   space they keep. With the signs four times as tall (the natural 4 spaces
//   below its head) the two reach 8.5 spaces. The import's copy was a space
//   and a half for every sign.
// - A rest's: a treble staff's dotted eighths on C5, each with a 16th rest
//   after it (its ink down to the bottom line), over a treble staff's E6s
//   (3.5 spaces over its lines) struck with the rests: 3.5 of the 8 spaces.
//   With the rests four times as tall (the 16th's ink four spaces below the
//   staff) the two reach 7.6 spaces. The import's copy had every rest half a
//   space inside the lines.
// - A flag's: a treble staff's lone eighths on B4, each with an eighth rest
//   after it, their stems down 1.5 spaces under the staff and their flags a
//   hair further, over a treble staff's E6s struck with them. With the flags'
//   glyph four times as tall the flags hang well down past their stems' ends.
//   The import took every lone stem to end in a beam's thickness.
// - A tuplet number's: eighth triplets of D5, beamed with their stems down,
//   over eighth triplets of G2, beamed with their stems up: the numbers alone
//   stand under the upper staff's beams and over the lower staff's. With the
//   number drawn four times as large its ink outgrows the three rows. The
//   import's copy was half a space past the stems.
TEST_F(ImportedEngraving, TheStaffGapFollowsEachInkAsTheDrawingMeasuresIt) {
    struct TCase {
        const char* what;
        float& (*hook)(); // the drawing's measure of the ink, scaled for the test
        const char* script;
    } const cases[] = {
        {"signs", SignInkScaleForTest,
         "at(0, 0, mido.MetaMessage('key_signature', key='Eb'))\n"
         "for i in range(8):\n"
         "    note(0, 0, 57 if i == 4 else 72 + (i % 3), i, 1)\n"
         "    note(1, 1, 63 if i == 4 else 48 - (i % 3), i, 1)\n"},
        {"rests", RestInkScaleForTest,
         "for i in range(8):\n"
         "    note(0, 0, 72, i, 3 / 4)\n"
         "    note(1, 1, 88, i + 3 / 4, 1 / 4)\n"},
        {"flags", FlagInkScaleForTest,
         "for i in range(8):\n"
         "    note(0, 0, 71, i, 1 / 2)\n"
         "    note(1, 1, 88, i, 1)\n"},
        {"number size", TupletNumberSizeScaleForTest,
         "for i in range(24):\n"
         "    note(0, 0, 74, i / 3, 1 / 3)\n"
         "    note(1, 1, 43, i / 3, 1 / 3)\n"},
    };
    for (const TCase& c : cases)
        ExpectTheStaffGapFollows(c.hook(), c.what, c.script);
}

// A tuplet mark's ink lies past its notes' stem ends as far as the drawing
// says (WestTupletMarkInk, the answer the import keeps the staves apart by),
// within 0.15 space, on the screen at zoom 1 and 2 and printed: the number
// alone over eighth triplets beamed with their stems up and under ones with
// their stems down, and the bracket with its number over a rest and two
// beamed eighths, its line a space past their beam above them, a space and a
// half clear of the staff below them. The import's own copy had every mark
// half a space past the stems' beam (a bracket over a beam 2.3): the number
// alone stands 2 spaces past stems going up and 1.4 past stems going down,
// the bracket's number over the beam above 3.4, the one below 2.9.
TEST_F(ImportedEngraving, ATupletMarksReachIsWhereItsInkEnds) {
    ASSERT_TRUE(Import("for i in range(3):\n"
                       "    note(0, 0, 67, i / 3, 1 / 3)\n"
                       "    note(0, 0, 77, 1 + i / 3, 1 / 3)\n"
                       "for i in (1, 2):\n"
                       "    note(0, 0, 67, 2 + i / 3, 1 / 3)\n"
                       "    note(0, 0, 77, 3 + i / 3, 1 / 3)\n"
                       "note(0, 0, 67, 4, 4)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    int marks = 0;
    OnScreenAndPrinted(v, "tuplet_marks", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        for (int col = 1; col < v.Cols; ++col) {
            const TCell& cell = cells[static_cast<size_t>(col)];
            if (cell.markType != 86)
                continue;
            const bool rest = IsWestRestCell(cell), below = (cell.option & 0x80000u) != 0;
            // The outer edge of the mark's figure, the middle of its line,
            // and the end of the stems furthest out on its side.
            std::optional<double> figure, line, stems;
            auto further = [&](std::optional<double>& at, double y) {
                at = at ? (below ? std::max(*at, y) : std::min(*at, y)) : y;
            };
            for (const TInkItem& it : probe.Items()) {
                if (it.row != row || it.col < col || it.col > cell.iEnd)
                    continue;
                const double outer = below ? it.box.bottom() + 1 : it.box.top();
                if (it.col == col && it.what == "text \"3\"")
                    further(figure, outer);
                else if (it.col == col && it.what == "LineTo" && it.box.height() < 0.2 * space)
                    further(line, it.box.top() + 0.5 * (it.box.height()));
                else if (it.what == "FillRect" && it.box.height() > 2 * space)
                    further(stems, outer);
            }
            ASSERT_TRUE(figure && stems) << "column " << col;
            ASSERT_EQ(line.has_value(), rest) << "column " << col;
            auto past = [&](double y) { return (below ? y - *stems : *stems - y) / space; };
            // Over rests the line keeps clear of the staff as far as the drawing says.
            const double edge = v.GetTopMargin() + (row + (below ? 1 : 0)) * v.GetCellHeight();
            TTupletMarkInk ink = WestTupletMarkInk(below, rest);
            if (rest)
                ink.line = std::max(static_cast<double>(ink.line), past(edge) + WestRestBracketClear());
            const double reach = past(*figure);
            tqtest::Figures("%s: column %d, %s %s: reach %.2f%s\n", look.name, col, rest ? "bracket" : "number",
                            below ? "below" : "above", reach,
                            line ? (", line " + std::to_string(past(*line))).c_str() : "");
            EXPECT_NEAR(reach, rest ? ink.line + ink.number : ink.numberAlone, 0.15) << "column " << col;
            if (line) {
                EXPECT_NEAR(past(*line), ink.line, 0.15) << "column " << col;
            }
            ++marks;
        }
    });
    EXPECT_EQ(marks, 3 * 4) << "four marks in every look";
}

namespace {

// The least white, in staff spaces, between the tuplet brackets and numbers
// of the upper staff's marks at columns `marks` and the ink of the staff
// under it, as `probe` saw the page.
double WhiteUnderBrackets(const TMainControl& v, const TInkProbe& probe, const std::vector<int>& rows,
                          const std::vector<int>& marks) {
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(rows[0])];
    const double space = v.GetCellHeight() / 4.0;
    double least = 1e9;
    for (int col : marks) {
        const int end = cells[static_cast<size_t>(col)].iEnd;
        const std::vector<QPoint> bracket = InkOf(probe, [&](const TInkItem& it) {
            return it.row == rows[0] && it.col == col && (it.what == "LineTo" || it.what == "text \"3\"");
        });
        const std::vector<QPoint> below = InkOf(probe, [&](const TInkItem& it) {
            return it.row > rows[0] + 1 && it.row < rows[1] + 2 && it.col >= col - 1 && it.col <= end + 1 &&
                   it.kind != TInkClass::Under;
        });
        EXPECT_FALSE(bracket.empty() || below.empty()) << "the bracket of column " << col;
        if (!bracket.empty() && !below.empty())
            least = std::min(least, Clearance(bracket, below) / space);
    }
    return least;
}

} // namespace

// A bracket over rests whose first note is beamed on past the group stands a
// space past the beam, and the staves keep room for it there. Every beat of
// the upper staff starts with a triplet of 16ths, rest, rest and B4, beamed
// on to two 16ths of B4 with their stems down; the lower staff plays triplets
// of 16ths on E6, three ledger lines over it. The brackets under the upper
// staff keep a space from the lower staff's heads and ledger lines, as the
// import keeps a space between what reaches into a gap from either side,
// on the screen at zoom 1 and 2 and printed. The import took the bracket to
// stand past the beam only where the group held two flagged notes: with its
// number 0.35 space from the heads at zoom 1 (0.29 at zoom 2, 0.30 printed),
// the staves stood three rows apart.
TEST_F(ImportedEngraving, ABracketOverRestsPastItsBeamKeepsClearOfTheStaffBelow) {
    ASSERT_TRUE(Import("for beat in range(8):\n"
                       "    note(0, 0, 71, beat + 2 / 6, 1 / 6)\n"
                       "    note(0, 0, 71, beat + 1 / 2, 1 / 4)\n"
                       "    note(0, 0, 71, beat + 3 / 4, 1 / 4)\n"
                       "    for k in range(6):\n"
                       "        note(1, 1, 88, beat + k / 6, 1 / 6)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_GE(rows.size(), 2u);
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(rows[0])];
    std::vector<int> marks;
    for (int col = 0; col < v.Cols; ++col)
        if (cells[static_cast<size_t>(col)].markType == 86)
            marks.push_back(col);
    ASSERT_GE(marks.size(), 4u) << "a triplet in every beat of the first system";
    for (int col : marks) {
        const TCell& mark = cells[static_cast<size_t>(col)];
        ASSERT_TRUE(IsWestRestCell(mark) && (mark.option & 0x80000u)) << "a bracket under rests at column " << col;
    }
    OnScreenAndPrinted(v, "bracket_past_beam", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double least = WhiteUnderBrackets(v, probe, rows, marks);
        tqtest::Figures("%s: the brackets %.2f space off the staff below at least\n", look.name, least);
        EXPECT_GE(least, 0.85) << "a bracket comes near the lower staff";
        ExpectNothingTouches(v, probe);
    });
}

// A bracket under the upper staff keeps a space of white from the lower
// staff's ink and the staves stand no row further apart than that asks (less
// than a row more white), on the screen at zoom 1 and 2 and printed. A rest
// between a bracket's notes moves the bracket nowhere: in 2/8 the eighths of
// each half of an eighth triplet are beamed apart, so a triplet of E5, a rest
// and E5 shows its bracket under stems that end at the staff's lower line,
// over A6 (four ledger lines) in the lower staff, three rows apart. A rest at
// the end (E5, E5 beamed, a rest) sets the bracket level past their beam, and
// the staves four rows apart. A bracket past a slanted beam: each beat two
// 16ths of B4 and a triplet of 16ths, a rest, E5 and G5, all beamed with
// their stems down; the beam rises toward the triplet's notes, so the
// bracket's hook at the rest stands over it lower, and the drawing moves the
// bracket out by that; the lower staff plays triplets of 16ths on F6. The
// import gave a bracket over a rest anywhere in its group the room of one
// over a rest at an end (the first: the staves four rows apart, 5.35 spaces
// of white at zoom 1, 5.41 at zoom 2, 5.39 printed), and counted a bracket
// past a beam from its notes' own stem lengths, not the beam's line, and
// without the beam's slant (the third: three rows apart, 0.62 space of white
// at zoom 1, 0.47 at zoom 2, 0.44 printed). A bracket moved out past a middle
// stem: in 2/8 each triplet of eighths is D5 and B4 beamed with their stems
// down and C6 alone, its stem ending on the middle line; the line from D5's
// stem end up to C6's runs into B4's stem under the number, and the drawing
// moves the whole line out by 1.6 spaces, its end at D5 furthest; the lower
// staff plays E flat 6 (three ledger lines). The import took the line no
// further out than the notes' own stem ends ask (three rows apart, 0.29
// space of white at zoom 1, 0.17 at zoom 2, 0.23 printed).
// A slanted bracket: in 2/8 each triplet of eighths falls, B5 and A5
// beamed with their stems down and B4 alone, over E6 in the lower staff
// (three ledger lines) under each group's first note. The line runs from
// the beam's end by the staff's middle line down to past B4's stem end a
// space and a half under the staff, its number over its middle. The import
// counted the number at the line's lower end: the staves four rows apart,
// 6.88 spaces of white at zoom 1, 6.84 at zoom 2, 6.87 printed.
TEST_F(ImportedEngraving, ABracketKeepsClearOfTheStaffBelowWithNoRowToSpare) {
    struct TCase {
        const char* what;
        const char* script;
        bool restEnd; // the group ends with a rest, else it begins with a note
        int apart;    // the rows between the staves
    } const cases[] = {
        {"a rest between the notes",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=8))\n"
         "for q in range(8):\n"
         "    note(0, 0, 76, q, 1 / 3)\n"
         "    note(0, 0, 76, q + 2 / 3, 1 / 3)\n"
         "    note(1, 1, 93, q, 1)\n",
         false, 3},
        {"a rest at the end",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=8))\n"
         "for q in range(8):\n"
         "    note(0, 0, 76, q, 1 / 3)\n"
         "    note(0, 0, 76, q + 1 / 3, 1 / 3)\n"
         "    note(1, 1, 93, q, 1)\n",
         true, 4},
        {"a bracket past a slanted beam",
         "for beat in range(8):\n"
         "    note(0, 0, 71, beat, 1 / 4)\n"
         "    note(0, 0, 71, beat + 1 / 4, 1 / 4)\n"
         "    note(0, 0, 76, beat + 1 / 2 + 1 / 6, 1 / 6)\n"
         "    note(0, 0, 79, beat + 1 / 2 + 2 / 6, 1 / 6)\n"
         "    for k in range(6):\n"
         "        note(1, 1, 89, beat + k / 6, 1 / 6)\n",
         false, 4},
        {"a bracket moved out past a middle stem",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=8))\n"
         "for q in range(8):\n"
         "    for i, k in enumerate((74, 71, 84)):\n"
         "        note(0, 0, k, q + i / 3, 1 / 3)\n"
         "    note(1, 1, 87, q, 1)\n",
         false, 4},
        {"a slanted bracket's number over its line's middle",
         "at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=8))\n"
         "for q in range(8):\n"
         "    for i, k in enumerate((83, 81, 71)):\n"
         "        note(0, 0, k, q + i / 3, 1 / 3)\n"
         "    note(1, 1, 88, q, 1)\n",
         false, 3},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(c.script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_GE(rows.size(), 2u);
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(rows[0])];
        std::vector<int> marks;
        for (int col = 0; col < v.Cols; ++col) {
            const TCell& mark = cells[static_cast<size_t>(col)];
            if (mark.markType != 86)
                continue;
            marks.push_back(col);
            ASSERT_TRUE(mark.option & 0x80000u) << "a bracket under the notes at " << col;
            ASSERT_FALSE(WestTupletNumberAlone(cells, col, mark.iEnd)) << "the bracket at " << col;
            ASSERT_EQ(IsWestRestCell(cells[static_cast<size_t>(mark.iEnd)]), c.restEnd) << "column " << col;
        }
        ASSERT_GE(marks.size(), 4u) << "a triplet in every beat of the first system";
        OnScreenAndPrinted(v, std::string("bracket_clear_below_") + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
                               SCOPED_TRACE(look.name);
                               const double least = WhiteUnderBrackets(v, probe, rows, marks);
                               tqtest::Figures("%s, %s: staves %d rows apart, %.2f space of white under the brackets\n",
                                               c.what, look.name, rows[1] - rows[0], least);
                               EXPECT_GE(least, 0.85) << "a bracket comes near the lower staff";
                               EXPECT_LT(least, 5.0) << "a row more than the brackets' ink asks";
                           });
        EXPECT_EQ(rows[1] - rows[0], c.apart);
    }
}

// Whether the import turns the facing tuplet marks of two staves apart
// follows the drawing's measure of their ink. Quarter triplets of D5 with
// their stems down over quarter triplets of B2 with their stems up: the
// brackets face each other between the staves, which stand three rows apart.
// With the figure's box as it is, the two numbers keep more than two spaces
// between them and each bracket stays on its stems' side; with the number
// drawn twice as large (its figures growing out from its line), they come
// within two spaces (the staves still three rows apart), and the lower
// staff's brackets go under its heads. The
// import's own copy (a bracket's number a space and a half past the stems
// whatever the figure) never turned them.
TEST_F(ImportedEngraving, FacingTupletMarksTurnApartByTheNumbersInk) {
    struct TCase {
        float scale;
        bool turned;
    } const cases[] = {{1.0f, false}, {2.0f, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("number size x" + std::to_string(c.scale));
        EXPECT_EQ(StavesApartWithInkScale(TupletNumberSizeScaleForTest(), c.scale,
                                          "for i in range(12):\n"
                                          "    note(0, 0, 74, i / 3, 1 / 3)\n"
                                          "    note(1, 1, 47, i / 3, 1 / 3)\n"),
                  3);
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 2u);
        int upper = 0, lower = 0, below = 0;
        for (int col = 0; col < v.Cols; ++col) {
            const TCell& up = v.PageSets[0][0][static_cast<size_t>(rows[0])][static_cast<size_t>(col)];
            const TCell& low = v.PageSets[0][0][static_cast<size_t>(rows[1])][static_cast<size_t>(col)];
            if (up.markType == 86) {
                ++upper;
                EXPECT_TRUE(up.option & 0x80000u) << "the upper staff's bracket at column " << col
                                                  << " stays under its stems";
            }
            if (low.markType == 86) {
                ++lower;
                below += (low.option & 0x80000u) ? 1 : 0;
            }
        }
        ASSERT_GE(upper, 4) << "a bracket over every triplet of the upper staff";
        ASSERT_EQ(lower, upper) << "a bracket over every triplet of the lower staff";
        EXPECT_EQ(below, c.turned ? lower : 0) << "the lower staff's brackets under its heads";
    }
}

// A tuplet mark turned to its notes' head side lies where the drawing says
// (WestTupletMarkInk at the heads, the answer the import turns it by), within
// 0.15 space, on the screen at zoom 1 and 2 and printed. Eighth triplets of
// B4 with their stems down over eighth triplets of C3 with their stems up:
// their numbers would face each other within two spaces, and the lower
// staff's go under its heads, their ink ending 2.2 spaces under the middle
// of the heads. The import's own copy had a number there two spaces and a
// quarter past the heads' ink: 2.75 spaces under their middle.
TEST_F(ImportedEngraving, ATupletMarkAtItsHeadsReachesWhereItsInkEnds) {
    ASSERT_TRUE(Import("for i in range(12):\n"
                       "    note(0, 0, 71, i / 3, 1 / 3)\n"
                       "    note(1, 1, 48, i / 3, 1 / 3)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    const int row = rows[1];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    int marks = 0;
    OnScreenAndPrinted(v, "tuplet_marks_at_heads", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        for (int col = 1; col < v.Cols; ++col) {
            const TCell& cell = cells[static_cast<size_t>(col)];
            if (cell.markType != 86 || !IsWestNoteCell(cell, 1))
                continue;
            ASSERT_TRUE(IsStemFlipped(cell) && (cell.option & 0x80000u) != 0)
                << "column " << col << ": the number under heads whose stems go up";
            // The lower edge of the number's ink.
            std::optional<double> figure;
            for (const TInkItem& it : probe.Items())
                if (it.row == row && it.col == col && it.what == "text \"3\"")
                    figure = std::max(figure.value_or(-1e9), static_cast<double>(it.box.bottom() + 1));
            ASSERT_TRUE(figure) << "column " << col;
            const double heads =
                v.GetTopMargin() + (row + 0.5) * v.GetCellHeight() + cell.yAdj * v.GetCellHeight() / 8.0;
            const double reach = (*figure - heads) / space;
            tqtest::Figures("%s: column %d, the number under the heads: %.2f\n", look.name, col, reach);
            EXPECT_NEAR(reach, WestTupletMarkInk(true, false, true).numberAlone, 0.15) << "column " << col;
            ++marks;
        }
    });
    EXPECT_GE(marks, 3 * 4) << "four marks in every look";
}

// A tempo mark's ink lies where the drawing says (TempoMarkInk, the answer
// the import lifts the marks and parts the systems by), within 0.15 space,
// on the screen at zoom 1 and 2 and printed: its note's head, stem and flag
// and its figures, for a half, a quarter and an eighth, two and three
// figures, sizes 1 and 1.2, the score's first mark two rows over the first system, marks
// lifted over a rising line, and one over a system's last note, set left to
// end with its staff. The import's own copy had the figures end 2.2 steps
// over the staff's top line, four high, over four columns (five at a
// staff's end), whatever the note, the figures and the font.
TEST_F(ImportedEngraving, ATempoMarksInkIsWhereTheDrawingSays) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))\n"
                       "for bar in range(16):\n"
                       "    for beat in range(4):\n"
                       "        note(0, 0, 64 + (3 * bar + beat) % 14, 4 * bar + beat, 1)\n"
                       "    at(0, 4 * bar + 3, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo("
                       "(96, 132, 80, 116)[bar % 4])))\n"));
    TMainControl& v = fx_->view;
    // Every mark; a half, a quarter and an eighth by turns, every fourth
    // mark a fifth larger.
    struct TMark {
        int col, row;
    };
    std::vector<TMark> marks;
    const int kinds[] = {1, 2, 4};
    for (int r = 0; r < v.Rows; ++r)
        for (int c = 0; c < v.Cols; ++c) {
            TCell& cell = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (cell.cellType == ctTempo) {
                cell.Note = kinds[marks.size() % 3];
                cell.fontSizeR = marks.size() % 4 == 3 ? 1.2f : 1.0f;
                marks.push_back({c, r});
            }
        }
    ASSERT_GE(marks.size(), 4u);
    int measured = 0, setLeft = 0;
    OnScreenAndPrinted(v, "tempo_mark_ink", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0, column = v.GetCellWidth();
        for (const TMark& m : marks) {
            const TCell& cell = v.PageSets[0][0][static_cast<size_t>(m.row)][static_cast<size_t>(m.col)];
            const QRect figures = InkBox(probe, [&](const TInkItem& it) {
                return it.row == m.row && it.col == m.col && it.what.rfind("text \"= ", 0) == 0;
            });
            const QRect note = InkBox(probe, [&](const TInkItem& it) {
                return it.row == m.row && it.col == m.col && it.piece != TNotePiece::None;
            });
            if (!figures.isValid())
                continue; // left out of a crowded row
            ASSERT_TRUE(note.isValid()) << "column " << m.col << " row " << m.row;
            // The staff under the mark ends where its clef cell says.
            const TCell& clef = v.PageSets[0][0][static_cast<size_t>(m.row) + 1][0];
            const int end = IsClefCell(clef) && clef.iEnd > 0 && clef.iEnd < v.Cols ? clef.iEnd + 1 : v.Cols;
            const TTempoMarkInk ink = TempoMarkInk(cell);
            const float back = TempoMarkSetBack(m.col, ink.width, end);
            setLeft += back > 0.0f;
            const double a = 0.1 * v.GetCellHeight();
            const double x = v.GetLeftMargin() + (m.col - back) * column + a * cell.xAdj;
            const double y = v.GetTopMargin() + m.row * v.GetCellHeight() + a * cell.yAdj;
            auto expect = [&](const char* what, const QRect& drawn, const TTempoMarkInk::TPart& said) {
                const double left = (drawn.left() - x) / space, right = (drawn.right() + 1 - x) / space;
                const double top = (drawn.top() - y) / space, bottom = (drawn.bottom() + 1 - y) / space;
                tqtest::Figures("%s: kind %d size %.1f = %d at column %d row %d, %s: left %.2f/%.2f right "
                                "%.2f/%.2f top %.2f/%.2f bottom %.2f/%.2f\n",
                                look.name, cell.Note, cell.fontSizeR, cell.FontColor, m.col, m.row, what, left,
                                2 * said.left, right, 2 * said.right, top, said.top / 2, bottom, said.bottom / 2);
                EXPECT_NEAR(left, 2 * said.left, 0.15) << what << ", column " << m.col << " row " << m.row;
                EXPECT_NEAR(right, 2 * said.right, 0.15) << what << ", column " << m.col << " row " << m.row;
                EXPECT_NEAR(top, said.top / 2, 0.15) << what << ", column " << m.col << " row " << m.row;
                EXPECT_NEAR(bottom, said.bottom / 2, 0.15)
                    << what << ", column " << m.col << " row " << m.row;
            };
            expect("note", note, ink.note);
            expect("figures", figures, ink.figures);
            ++measured;
        }
    });
    EXPECT_GE(measured, 3 * 4) << "four marks drawn at least, in every look";
    EXPECT_GE(setLeft, 3) << "a mark set left at a staff's end, in every look";
}

// A tempo mark rises by the drawing's measure of its figures' ink. Quarters
// on G4, their stems up, reach 5.5 steps over the treble staff's middle line
// (a stem 3.75 spaces past its head's middle); a change over them, its ink's
// foot 6.1 steps under its cell's top, 5.9 steps over the middle line
// unlifted, rises 1.1 steps to keep 1.5 from the stems: two tenths of a row.
// With the figures' box reported twice as tall about its middle (its foot
// 1.9 steps lower) it rises 3 steps: four tenths. The import's own copy (the
// figures' foot 2.2 steps over the top line whatever the drawing did) rose
// one tenth either way.
TEST_F(ImportedEngraving, ATempoMarksLiftFollowsItsFiguresInk) {
    struct TCase {
        float scale;
        float lift; // tenths of a row
    } const cases[] = {{1.0f, 2.0f}, {2.0f, 4.0f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("figures' box x" + std::to_string(c.scale));
        TempoFigureInkScaleForTest() = c.scale;
        const bool imported = Import("for i in range(8):\n    note(0, 0, 67, i, 1)\n"
                                     "at(0, 4, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(94)))\n");
        TempoFigureInkScaleForTest() = 1.0f;
        ASSERT_TRUE(imported);
        TMainControl& v = fx_->view;
        const int row = StaffRows(v).at(0) - 1;
        const TCellRow& marks = v.PageSets[0][0][static_cast<size_t>(row)];
        const auto mark = std::find_if(marks.begin(), marks.end(), [](const TCell& cell) {
            return cell.cellType == ctTempo && cell.FontColor == 94;
        });
        ASSERT_NE(mark, marks.end()) << "the change stands over the staff";
        EXPECT_EQ(-mark->yAdj, c.lift);
    }
}

// A tempo mark the import lifts over quarters on G4 (their stems reach 5.5
// steps over the middle line) rises in whole units of its offset, as the
// page moves it, to keep 1.5 steps (0.75 space) of white over the stems:
// no less, and less than a unit more (the drawn white runs up to 0.15 space
// over what the mark reckons with: 1.06..1.14 space for the 1.0 it
// reckons). So it does where the drawing moves its cells by a quarter or
// twice its tenth of a row a unit: a unit of a fortieth of a row wants six
// units, one of a fifth one unit (reckoned in tenths, it rose two units
// either way, to 0.4 space over the stems and to 1.8 spaces). On the screen
// at zoom 1 and 2 and printed, a pixel less for the rounding.
TEST_F(ImportedEngraving, ATempoMarkRisesByTheStepThePageMovesItBy) {
    for (float scale : {1.0f, 0.25f, 2.0f}) {
        SCOPED_TRACE("offset step x" + std::to_string(scale));
        struct TOffsetStep {
            explicit TOffsetStep(float s) { CellOffsetScaleForTest() = s; }
            ~TOffsetStep() { CellOffsetScaleForTest() = 1.0f; }
        } const step(scale);
        ASSERT_TRUE(Import("for i in range(8):\n    note(0, 0, 67, i, 1)\n"
                           "at(0, 4, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(94)))\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v).at(0);
        const int col = TempoMarkColumnOver(v, row);
        ASSERT_GE(col, 0) << "no tempo mark over the staff";
        ASSERT_LT(v.PageSets[0][0][static_cast<size_t>(row) - 1][static_cast<size_t>(col)].yAdj, 0.0f)
            << "the mark rises";
        const double unit = 4.0 * CellOffsetRows(); // spaces, four a row
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0, pixel = 1.0 / space;
            const auto mark =
                InkOf(probe, [&](const TInkItem& it) { return it.row == row - 1 && it.col == col; });
            const auto stems = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col >= col - 2 && it.col <= col + 8 && it.kind != TInkClass::Under;
            });
            ASSERT_FALSE(mark.empty() || stems.empty()) << look.name;
            const double clear = Clearance(mark, stems) / space;
            tqtest::Figures("offset step x%.2f, %s: tempo mark to the stems' ink %.2f space\n", scale, look.name,
                            clear);
            EXPECT_GE(clear, 0.75 - pixel) << look.name;
            EXPECT_LE(clear, 0.75 + unit + 0.15) << look.name;
        });
    }
}

namespace {

// Where the first tempo mark of the page stands (column, row).
std::optional<std::pair<int, int>> FirstTempoMark(const TMainControl& v) {
    for (int r = 0; r < v.Rows; ++r)
        for (int c = 0; c < v.Cols; ++c)
            if (v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(c)].cellType == ctTempo)
                return std::pair<int, int>{c, r};
    return std::nullopt;
}

} // namespace

// An eighth's tempo mark says where its flag's ink lies by the flag glyph's
// own box, as the flag drawer places it: with the box reported twice as large
// about its middle, the mark's note reaches higher and further right by half
// the drawn flag's height and width (within 0.15 space). The import's own
// copy (the flag 0.7 space right of its stem and 0.08 space over its end,
// whatever the glyph) moved with nothing the drawing did.
TEST_F(ImportedEngraving, AnEighthTempoMarksInkFollowsItsFlagsBox) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))\n"
                       "for i in range(8):\n    note(0, 0, 67, i, 1)\n"));
    TMainControl& v = fx_->view;
    const std::optional<std::pair<int, int>> at = FirstTempoMark(v);
    ASSERT_TRUE(at) << "no tempo mark";
    TCell& mark = v.PageSets[0][0][static_cast<size_t>(at->second)][static_cast<size_t>(at->first)];
    mark.Note = 4;
    ShowAs(v, 0);
    FitPaintBox(v, v.Cols, v.Rows, 2.0);
    const TInkProbe probe(v);
    const QRect flag = InkBox(probe, [&](const TInkItem& it) {
        return it.row == at->second && it.col == at->first && it.piece == TNotePiece::Flag;
    });
    ASSERT_TRUE(flag.isValid()) << "the eighth's flag is drawn";
    const double space = v.GetCellHeight() / 4.0;
    const double high = flag.height() / space, wide = flag.width() / space;
    const TTempoMarkInk drawn = TempoMarkInk(mark);
    FlagInkScaleForTest() = 2.0f;
    const TTempoMarkInk larger = TempoMarkInk(mark);
    FlagInkScaleForTest() = 1.0f;
    // The note's part: columns (two spaces) across, steps (half a space) down.
    const double rises = (drawn.note.top - larger.note.top) / 2;
    const double widens = 2 * (larger.note.right - drawn.note.right);
    tqtest::Figures("flag %.2f by %.2f spaces; the note's ink rises %.2f and widens %.2f\n", wide, high, rises,
                    widens);
    EXPECT_NEAR(rises, 0.5 * high, 0.15);
    EXPECT_NEAR(widens, 0.5 * wide, 0.15);
}

// A tempo mark's note reaches as high as its stem is drawn long: a quarter's
// mark, written at size 1 and 1.2, with the drawing's stems half as long
// again past their heads, rises on the page as far as the ink the layout
// reckons for it (TempoMarkInk, from the stem drawer's own end), within 0.15
// space, at zoom 2.
TEST_F(ImportedEngraving, AQuarterTempoMarksInkFollowsItsStemsLength) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(120)))\n"
                       "for i in range(8):\n    note(0, 0, 67, i, 1)\n"));
    TMainControl& v = fx_->view;
    const std::optional<std::pair<int, int>> at = FirstTempoMark(v);
    ASSERT_TRUE(at) << "no tempo mark";
    TCell& mark = v.PageSets[0][0][static_cast<size_t>(at->second)][static_cast<size_t>(at->first)];
    mark.Note = 2;
    struct TStemScale {
        explicit TStemScale(float s) { StemInkScaleForTest() = s; }
        ~TStemScale() { StemInkScaleForTest() = 1.0f; }
    };
    for (const float size : {1.0f, 1.2f}) {
        SCOPED_TRACE("size " + std::to_string(size));
        mark.fontSizeR = size;
        double top[2] = {};
        float said[2] = {};
        for (int k = 0; k < 2; ++k) {
            const TStemScale scale(k == 0 ? 1.0f : 1.5f);
            ShowAs(v, 0);
            FitPaintBox(v, v.Cols, v.Rows, 2.0);
            const TInkProbe probe(v);
            const QRect stem = InkBox(probe, [&](const TInkItem& it) {
                return it.row == at->second && it.col == at->first && it.piece == TNotePiece::Stem;
            });
            ASSERT_TRUE(stem.isValid()) << "the quarter's stem is drawn";
            top[k] = stem.top();
            said[k] = TempoMarkInk(mark).note.top;
        }
        const double space = v.GetCellHeight() / 4.0;
        const double drawn = (top[0] - top[1]) / space;
        // Steps are half spaces.
        const double reckoned = (said[0] - said[1]) / 2.0;
        tqtest::Figures("size %.1f: the stem's end rises %.2f spaces, reckoned %.2f\n", size, drawn, reckoned);
        EXPECT_GT(drawn, 0.5) << "the longer stems are drawn";
        EXPECT_NEAR(reckoned, drawn, 0.15);
    }
}

// An accidental's reach across is where its glyph's box puts its ink, and
// the layout takes it from there: the sharp, flat and natural each end left
// of their head as far as the drawing's answer says (within 0.15 space), on
// the screen at zoom 1 and 2 and printed; with the signs' box reported 1.5
// times as wide (as wider glyphs would have them), a tie into a note with a
// sign still ends a quarter space short of it, and the tie and dots of a
// chord of a second a quarter space short of the next chord's sign. The
// sign table had a sharp 0.5 column left of its head, its ink about 0.6.
TEST_F(ImportedEngraving, AnAccidentalsWidthIsWhereItsGlyphsBoxEnds) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('key_signature', key='D'))\n"
                       "for i, k in enumerate([77, 72, 70, 80]):\n    note(0, 0, k, i, 1)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
        const double space = v.GetCellHeight() / 4.0, column = v.GetCellWidth();
        const std::map<std::string, int> kinds = {{"text \"#\"", 1}, {"text \"b\"", 2}, {"text \"n\"", 3}};
        int seen = 0;
        for (const TInkItem& sign : probe.Items()) {
            const auto kind = kinds.find(sign.what);
            if (sign.row != row || sign.col == 0 || kind == kinds.end())
                continue;
            const QRect head = InkBox(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == sign.col && it.piece == TNotePiece::Head;
            });
            ASSERT_FALSE(head.isNull()) << "column " << sign.col;
            float left = 0.0f, right = 0.0f;
            ASSERT_TRUE(WestSignInkColumns(kind->second, left, right));
            // The sign stands a twentieth of a row further left after the blank column.
            const double shift = 0.05 * v.GetCellHeight();
            const double boxLeft = v.DrawEngine.GetLeftMarginPx() + (sign.col + 0.2) * column;
            const double wantLeft = boxLeft + left * column - shift;
            const double wantRight = boxLeft + right * column - shift;
            tqtest::Figures("%s: %s in column %d from %.2f to %.2f space left of its head's box "
                            "(said %.2f, %.2f)\n",
                            look.name, sign.what.c_str(), sign.col, (boxLeft - sign.box.left()) / space,
                            (boxLeft - sign.box.right() - 1) / space, (boxLeft - wantLeft) / space,
                            (boxLeft - wantRight) / space);
            EXPECT_NEAR(sign.box.left(), wantLeft, 0.15 * space) << look.name << ", column " << sign.col;
            EXPECT_NEAR(sign.box.right() + 1, wantRight, 0.15 * space)
                << look.name << ", column " << sign.col;
            ++seen;
        }
        EXPECT_EQ(seen, 4) << look.name;
    });

    struct TWider {
        explicit TWider(float scale) { SignWidthScaleForTest() = scale; }
        ~TWider() { SignWidthScaleForTest() = 1.0f; }
    };
    struct TCase {
        const char* what;
        const char* script;
        bool dots;
    } const cases[] = {
        {"a tie into a sharp",
         "for i in range(3):\n    note(0, 0, 72, i, 1)\nnote(0, 0, 66, 3, 2)\nnote(0, 0, 72, 5, 3)\n", false},
        {"a second's tie and dots",
         "note(0, 0, 67, 0, 0.5)\nnote(0, 0, 66, 0, 0.375)\nnote(0, 0, 65, 0.375, 0.125)\n"
         "for i in range(4):\n    note(0, 0, 72, 0.5 + i / 8, 0.125)\nnote(0, 0, 72, 1, 3)\n", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, double> white[2];
        for (const float scale : {1.0f, 1.5f}) {
            const TWider wider(scale);
            ASSERT_TRUE(Import(c.script));
            const int staff = StaffRows(v)[0];
            const std::pair<int, int> ends = FirstTie(v, {staff - 1, staff});
            ASSERT_GE(ends.first, 0) << "no tie";
            OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
                const std::optional<double> clear =
                    TieClearOfSigns(v, probe, staff, ends.first, ends.second, c.dots);
                ASSERT_TRUE(clear) << look.name;
                tqtest::Figures("signs x%.1f wide, %s, %s: %.2f space to the sign\n", scale, c.what, look.name,
                                *clear);
                EXPECT_GE(*clear, 0.25) << look.name;
                white[scale > 1.0f ? 1 : 0][look.name] = *clear;
            });
        }
        // The wider signs keep the ties further from the signs' ink.
        for (const TLook& look : kLooks)
            EXPECT_GT(white[1][look.name], white[0][look.name] + 0.05) << look.name;
    }
}

// A sign drawn without a glyph (with the music fonts off the pictures and the
// drawn sharps, and the three-quarter flat's picture always) is as large as
// its note: on a note of size 0.7 or 1.5, and on a staff whose clef sets it
// at size 0.7, its ink is as tall and as wide as on a note of size 1 on a
// staff of size 1 times the note's and the staff's sizes, within 0.15 space
// (0.2 at zoom 1, where a pixel is 0.13), as the music font's glyphs grow
// (measured printed, where the glyph is set at the size asked). On a staff of
// size 1 each sign also starts and reaches up and down from its head where
// the drawing tells the layout it does at the note's size (WestSignPictureInk),
// and on the smaller staff at the staff's size too, within as much of its
// spaces. There the layout had had the signs at their full size and as far
// from their heads: the drawn sharps and the double flat's pictures started
// 0.16 to 0.25 of the staff's spaces right of where it had them.
// On the smaller staff the drawn sharp came out half as tall as on a staff of
// size 1, 1.00 space on a note of size 1 at zoom 2 (its rows already smaller,
// and it made smaller again), and the reversed flat's and the three-quarter
// flat's pictures as large as there, 2.20 and 1.80 spaces where 1.53 and 1.27
// are due. The natural's picture, cut to a whole number of pixels wide, came
// out shorter by as much on the screen: 2.13 spaces tall at zoom 1 on a note
// of size 1 where it is 2.65 printed, and its ink ended 1.07 space under its
// head where the layout had it end 1.58 under. The screen shrank the
// three-quarter flat's picture at zoom 1 stepping over its thin stems: on a
// note of size 0.7 and on the staff of size 0.7 only its bowls were left,
// 0.67 space tall where 1.27 is due.
TEST_F(ImportedEngraving, ASignWithoutItsGlyphIsAsLargeAsItsNote) {
    struct TSize {
        float note, staff;
    } const sizes[] = {{1.0f, 1.0f}, {0.7f, 1.0f}, {1.5f, 1.0f}, {1.0f, 0.7f}, {1.5f, 0.7f}};
    const char* const names[] = {"sharp",
                                 "flat",
                                 "natural",
                                 "quarter-tone sharp",
                                 "double flat",
                                 "double sharp",
                                 "reversed flat",
                                 "three-quarter sharp",
                                 "three-quarter flat"};
    // The ink of each sign in spaces: with the fonts on or off, at each size
    // (its index in `sizes`), in each look.
    struct TInk {
        double height = 0.0, width = 0.0;
    };
    std::map<std::tuple<bool, std::size_t, std::string, int>, TInk> ink;
    for (const bool fonts : {false, true}) {
        const TMusicFonts on(fonts, fonts);
        for (std::size_t s = 0; s < std::size(sizes); ++s) {
            const TSize& size = sizes[s];
            SCOPED_TRACE(std::string(fonts ? "music fonts on" : "no music font") + ", note of size " +
                         std::to_string(size.note) + " on a staff of size " + std::to_string(size.staff));
            ASSERT_TRUE(Import("for i in range(9):\n    note(0, 0, 72, i, 1)\n"));
            TMainControl& v = fx_->view;
            const int row = StaffRows(v)[0];
            TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
            SetNotesSize({row}, size.note);
            if (size.staff < 1.0f) {
                // The clef sets the staff smaller up to the row's end.
                cells[0].playDur |= 0x20;
                cells[0].iEnd = v.Cols;
            }
            const std::vector<int> cols = NoteColumns(v, row);
            ASSERT_GE(cols.size(), 9u);
            for (int kind = 1; kind <= 9; ++kind)
                cells[static_cast<size_t>(cols[static_cast<size_t>(kind - 1)])].Attr =
                    static_cast<uint32_t>(kind);
            OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
                const double space = v.GetCellHeight() / 4.0;
                for (int kind = 1; kind <= 9; ++kind) {
                    SCOPED_TRACE(std::string(look.name) + ", " + names[kind - 1]);
                    const int col = cols[static_cast<size_t>(kind - 1)];
                    const TInkItem* head = SignAndHead(probe, row, col, 0).second;
                    ASSERT_TRUE(head);
                    const QRect sign = InkBox(probe, [&](const TInkItem& it) {
                        return it.row == row && it.col == col && it.piece == TNotePiece::Sign &&
                               it.pieceHead == 0;
                    });
                    ASSERT_FALSE(sign.isNull());
                    ink[{fonts, s, look.name, kind}] = {sign.height() / space, sign.width() / space};
                    // The layout is asked as the staff is drawn, at its size.
                    const float drawnAt = v.DrawSizeFactor;
                    v.DrawSizeFactor = size.staff;
                    TWestSignInk drawn;
                    const bool picture = WestSignPictureInk(kind, drawn, size.note);
                    const TCell& cell = cells[static_cast<size_t>(col)];
                    const double headInCell = kWestCellPoint + WestLoneNoteInk(4, 0.0f, size.note).left;
                    const double signInCell = ChordSignLeft(col, row, cell);
                    v.DrawSizeFactor = drawnAt;
                    if (!picture)
                        continue;
                    // Where the layout has the sign: its reach from the head's
                    // middle in rows (four of the staff's spaces each), its
                    // left edge from the head's box as the note moved right in
                    // its cell for it.
                    const double staffSpace = size.staff * space;
                    const double middle = head->box.top() + 0.5 * head->box.height();
                    const double near = look.zoom == 1.0 ? 0.2 : 0.15;
                    EXPECT_NEAR((middle - sign.top()) / staffSpace, -4.0 * drawn.top, near);
                    EXPECT_NEAR((sign.bottom() + 1 - middle) / staffSpace, 4.0 * drawn.bottom, near);
                    const double left = head->box.left() - (headInCell - signInCell) * v.GetCellWidth();
                    EXPECT_NEAR(sign.left(), left, near * staffSpace);
                }
            });
        }
    }
    // Each size against size 1 as printed, where the drawing comes nearest the
    // size asked.
    for (std::size_t s = 1; s < std::size(sizes); ++s) {
        const double grown = static_cast<double>(sizes[s].note * sizes[s].staff);
        for (const TLook& look : kLooks)
            for (int kind = 1; kind <= 9; ++kind) {
                const TInk glyph = ink[{true, s, "printed", kind}],
                           glyphAtOne = ink[{true, 0, "printed", kind}];
                const TInk picture = ink[{false, s, look.name, kind}],
                           atOne = ink[{false, 0, "printed", kind}];
                tqtest::Figures(
                    "note %.1f on staff %.1f, %s, %s: %.2f x %.2f spaces (%.2f x %.2f printed on size 1); "
                    "its glyph %.2f x %.2f (%.2f x %.2f) printed\n",
                    sizes[s].note, sizes[s].staff, look.name, names[kind - 1], picture.height, picture.width,
                    atOne.height, atOne.width, glyph.height, glyph.width, glyphAtOne.height,
                    glyphAtOne.width);
                SCOPED_TRACE(std::string(look.name) + ", " + names[kind - 1] + ", size " +
                             std::to_string(sizes[s].note) + " on " + std::to_string(sizes[s].staff));
                const double near = look.zoom == 1.0 ? 0.2 : 0.15;
                EXPECT_NEAR(glyph.height, grown * glyphAtOne.height, 0.15);
                EXPECT_NEAR(glyph.width, grown * glyphAtOne.width, 0.15);
                EXPECT_NEAR(picture.height, grown * atOne.height, near);
                EXPECT_NEAR(picture.width, grown * atOne.width, near);
            }
    }
}

// The signs of a chord of size 1.5 after a half note keep their white as
// large as they are drawn, with the music fonts on and off, on the screen at
// zoom 1 and 2 and printed: a tenth of a space or more between the two signs,
// in one column or in two, and nothing they touch. The columns were chosen from how far signs on notes of size 1
// reach, and the signs half as large again ran into each other: two sharps a
// sixth apart and a three-quarter flat a fourth over a natural with the fonts
// on and off, two naturals a seventh apart with them off, overlapping by 0.05
// to 0.13 space; a three-quarter sharp a fifth over a natural with them on
// touched, 0.07 space of overlap to 0.05 of white.
TEST_F(ImportedEngraving, TheSignsOfALargerChordKeepTheirWhite) {
    struct TCase {
        const char* what;
        int low, high; // keys of the chord
        uint32_t lowSign, highSign;
    } const cases[] = {{"two sharps a sixth apart", 67, 76, 1, 1},
                       {"two naturals a seventh apart", 67, 77, 3, 3},
                       {"a three-quarter sharp a fifth over a natural", 67, 74, 3, 8},
                       {"a three-quarter flat a fourth over a natural", 67, 72, 3, 9}};
    for (const bool fonts : {true, false}) {
        const TMusicFonts on(fonts, fonts);
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fonts ? ", music fonts on" : ", no music font"));
            ASSERT_TRUE(Import("note(0, 0, 72, 0, 2)\nfor k in (" + std::to_string(c.low) + ", " +
                               std::to_string(c.high) +
                               "):\n    note(0, 0, k, 2, 1)\nnote(0, 0, 72, 3, 1)\n"));
            TMainControl& v = fx_->view;
            const int row = StaffRows(v)[0];
            SetNotesSize({row}, 1.5f);
            int col = -1;
            for (int k : NoteColumns(v, row))
                if (v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(k)]
                        .westChordArray()
                        .size() == 1u)
                    col = k;
            ASSERT_GT(col, 0);
            // The signs typed onto the chord's heads, the main (lower) head first.
            TCell& chord = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
            chord.Attr = c.lowSign;
            chord.westChordArray()[0].attr = c.highSign;
            OnScreenAndPrinted(v,
                               std::string("larger_chord_signs_") + (fonts ? "fonts_" : "no_font_") +
                                   std::to_string(&c - cases),
                               [&](const TLook& look, const TInkProbe& probe) {
                                   SCOPED_TRACE(look.name);
                                   const double space = v.GetCellHeight() / 4.0;
                                   const auto low = SignAndHead(probe, row, col, 0).first,
                                              high = SignAndHead(probe, row, col, 1).first;
                                   ASSERT_TRUE(low && high);
                                   const double white =
                                       Clearance(
                                           InkOf(probe, [&](const TInkItem& it) { return &it == low; }),
                                           InkOf(probe, [&](const TInkItem& it) { return &it == high; })) /
                                       space;
                                   tqtest::Figures("%s, %s, %s: %.2f space of white between the signs\n", c.what,
                                                   fonts ? "music fonts on" : "no music font", look.name, white);
                                   EXPECT_GE(white, 0.1);
                ExpectNothingTouches(v, probe);
                               });
        }
    }
}

// The white under the last ink of page `page` as the look shows it, in
// staff spaces, and the height of its first system's ink from the top line
// of its first staff to the bottom line of its last.
std::pair<double, double> WhiteUnderThePage(TMainControl& v, int page, int staves) {
    v.CurPage = page;
    const QImage image = TPageImage(v).image;
    int last = -1;
    for (int y = image.height() - 1; y >= 0 && last < 0; --y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                last = y;
                break;
            }
    const double space = v.GetCellHeight() / 4.0;
    const std::vector<int> rows = StaffRows(v, page);
    const double system = (rows.at(static_cast<std::size_t>(staves - 1)) - rows.front()) * v.GetCellHeight() + 4 * space;
    v.CurPage = 0;
    return {(image.height() - 1 - last) / space, system / space};
}

// A score of many staves fills its first page as it fills the others: the
// title and the tempo sign above, as many systems as the next page holds,
// and no more white under the last than that page leaves, less than one
// system more would take; measured on the drawn pages at zoom 1 and 2 and
// printed. Seven staves held one system on the first page and left it half
// empty.
TEST_F(ImportedEngraving, TheFirstPageIsFilledAsTheNextOne) {
    for (int staves : {6, 7}) {
        SCOPED_TRACE(std::to_string(staves) + " staves");
        ASSERT_TRUE(Import("lows = [76, 67, 60, 55, 48, 43, 36]\nfor s in range(" + std::to_string(staves) +
                           "):\n    for i in range(160):\n        note(s, s, lows[s] + (i % 4) * 2, i, 1)\n"));
        TMainControl& v = fx_->view;
        ASSERT_GE(v.PageSets[0].size(), 3u);
        EXPECT_EQ(StaffRows(v, 0).size(), StaffRows(v, 1).size());
        EXPECT_EQ(StaffRows(v, 0).size(), static_cast<std::size_t>(2 * staves));
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(look.name);
            v.OutputKind = look.kind;
            FitPaintBox(v, v.Cols, v.Rows, look.zoom);
            const auto first = WhiteUnderThePage(v, 0, staves), second = WhiteUnderThePage(v, 1, staves);
            tqtest::Figures("%d staves, %s: white under the first page %.1f spaces, the second %.1f, a system %.1f\n",
                            staves, look.name, first.first, second.first, first.second);
            EXPECT_LE(first.first, second.first + 0.05);
            EXPECT_LT(first.first, first.second);
        }
        v.OutputKind = 0;
    }
}

// Facing tuplet brackets turn apart only where their ink comes within two
// spaces. In 2/8 each triplet of eighths of the upper staff falls, B5 and
// A5 beamed with their stems down and B4 alone, and each one of the lower
// staff rises, E4 and F sharp 4 beamed with their stems up and G sharp 4
// alone: both brackets slant, their numbers over their lines' middles. They
// keep more than two spaces of white between them (2.9 at zoom 1, 3.0 at
// zoom 2 and printed), and the lower staff's brackets stay over its stems.
// The import counted each number at its line's outer end, the two within two
// spaces, and turned the lower staff's brackets under its heads.
TEST_F(ImportedEngraving, FacingSlantedBracketsTurnApartByTheirDrawnLines) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('time_signature', numerator=2, denominator=8))\n"
                       "for q in range(8):\n"
                       "    for i, k in enumerate((83, 81, 71)):\n"
                       "        note(0, 0, k, q + i / 3, 1 / 3)\n"
                       "        note(1, 1, 64 + 2 * i, q + i / 3, 1 / 3)\n"));
    TMainControl& v = fx_->view;
    const std::vector<int> rows = StaffRows(v);
    ASSERT_EQ(rows.size(), 2u);
    std::vector<int> marks;
    int lower = 0;
    for (int col = 0; col < v.Cols; ++col) {
        const TCell& up = v.PageSets[0][0][static_cast<size_t>(rows[0])][static_cast<size_t>(col)];
        const TCell& low = v.PageSets[0][0][static_cast<size_t>(rows[1])][static_cast<size_t>(col)];
        if (up.markType == 86) {
            marks.push_back(col);
            EXPECT_TRUE(up.option & 0x80000u) << "the upper staff's bracket at column " << col << " under its stems";
        }
        if (low.markType == 86) {
            ++lower;
            EXPECT_FALSE(low.option & 0x80000u) << "the lower staff's bracket at column " << col << " over its stems";
        }
    }
    ASSERT_GE(marks.size(), 4u) << "a triplet in every bar of the first system";
    ASSERT_EQ(lower, static_cast<int>(marks.size()));
    OnScreenAndPrinted(v, "facing_slanted_brackets", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double least = WhiteUnderBrackets(v, probe, rows, marks);
        tqtest::Figures("%s: staves %d rows apart, %.2f space of white under the upper brackets\n", look.name,
                        rows[1] - rows[0], least);
        EXPECT_GE(least, 2.0) << "the brackets within two spaces";
    });
}

namespace {

// Bars of eighths in 7/8, beamed 2+2+3, stand as eighths of 4/4 bars do: on
// the drawn page (at zoom 1 and 2 and printed) a 7/8 eighth takes on average
// the space a 4/4 eighth takes, each at most two columns (four spaces). Left
// one to a beat, each 7/8 eighth took the two columns of a flagged note.
TEST_F(ImportedEngraving, EighthsOfSevenEightStandAsThoseOfFourFour) {
    std::map<std::string, double> fourFour; // by look: the mean eighth
    for (const int num : {4, 7}) {
        SCOPED_TRACE(num);
        FreshView();
        ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('time_signature', numerator=" + std::to_string(num) +
                           ", denominator=" + (num == 4 ? "4" : "8") + R"())
for i in range(56):
    note(0, 0, [67, 69, 71, 72][i % 4], i / 2, 1 / 2)
)"));
        TMainControl& v = fx_->view;
        std::vector<int> rows = StaffRows(v);
        ASSERT_GE(rows.size(), 2u);
        rows.pop_back(); // the systems that fill their row
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const std::vector<double> eighths = HeadSpacingsByValue(v, probe, rows)[4];
            ASSERT_FALSE(eighths.empty());
            double sum = 0;
            for (const double d : eighths) {
                EXPECT_GE(d, 1.9);
                EXPECT_LE(d, 4.1);
                sum += d;
            }
            const double mean = sum / static_cast<double>(eighths.size());
            if (num == 4)
                fourFour[look.name] = mean;
            else
                EXPECT_NEAR(mean, fourFour[look.name], 0.1 * fourFour[look.name]);
        });
    }
}

} // namespace

// A triplet of 16ths that begins with a rest and ends with one, its note on
// the beam of the notes after it, its bracket below them over the rests.
// Where the import sets the last rest off a low beam, under it and past the
// staff (freedoom2's D_DM2INT: a rest, A5 with its stem down, a rest, then C5
// and D5 beamed with A5), the bracket ran across that rest; where the beam
// slants down past the last rest to a later note, the bracket's hook after
// the rest ran up into the beam (the bracket kept its room from a beam that
// begins at the group's note by no slant). The bracket keeps a quarter space
// from a rest set off the beam and from the beam, and nothing touches, on the
// screen at zoom 1 and 2 and printed.
TEST_F(ImportedEngraving, ATupletBracketOverRestsClearsThemAndTheBeam) {
    struct TCase {
        const char* name;
        const char* script;
        bool restOffTheBeam; // the import sets a rest of some group under the beam
    };
    const TCase cases[] = {
        {"the last rest under a low beam",
         "for beat in range(8):\n"
         "    note(0, 0, 81, beat + 1 / 6, 1 / 6)\n"
         "    note(0, 0, 72, beat + 1 / 2, 3 / 8)\n"
         "    note(0, 0, 74, beat + 7 / 8, 1 / 8)\n",
         true},
        {"the beam slanting down past the last rest",
         "for beat in range(8):\n"
         "    note(0, 0, 81, beat + 1 / 6, 1 / 6)\n"
         "    note(0, 0, 64, beat + 1 / 2, 1 / 4)\n",
         false},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.name);
        FreshView();
        ASSERT_TRUE(Import(t.script));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_EQ(rows.size(), 1u);
        const int row = rows[0];
        auto cell = [&](int col) -> const TCell& {
            return v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(col)];
        };
        int brackets = 0, restsOff = 0;
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const double space = v.GetCellHeight() / 4.0;
            double toRests = 1e9, toBeam = 1e9;
            for (int col = 0; col < v.Cols; ++col) {
                if (cell(col).markType != mkTupletBracket || !IsWestRestCell(cell(col)))
                    continue;
                ++brackets;
                const int end = cell(col).iEnd;
                const auto line = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col == col && it.what == "LineTo";
                });
                // The beam of the group's note, drawn by its last note's cell.
                const auto beam = InkOf(probe, [&](const TInkItem& it) {
                    return it.row == row && it.col > col && it.col <= end + 3 && it.what == "Polygon";
                });
                ASSERT_FALSE(line.empty() || beam.empty()) << "column " << col;
                const double clearBeam = Clearance(line, beam) / space;
                toBeam = std::min(toBeam, clearBeam);
                EXPECT_GE(clearBeam, 0.25) << "the bracket of column " << col << " to the beam";
                for (int c = col; c <= end; ++c) {
                    if (!IsWestRestCell(cell(c)) || cell(c).yAdj == 0.0f)
                        continue;
                    ++restsOff;
                    const double clearRest = Clearance(line, InkOf(probe, c, c, row)) / space;
                    toRests = std::min(toRests, clearRest);
                    EXPECT_GE(clearRest, 0.25) << "the bracket of column " << col << " to its rest in column " << c;
                }
            }
            tqtest::Figures("%s, %s: the bracket to the beam %.2f space at the least\n", t.name, look.name, toBeam);
            if (toRests < 1e9)
                tqtest::Figures("%s, %s: the bracket to a rest set off the beam %.2f space at the least\n", t.name,
                                look.name, toRests);
            ExpectNothingTouches(v, probe);
        });
        EXPECT_GE(brackets, 3 * 4) << "a bracket over rests in every beat of the first system";
        if (t.restOffTheBeam) {
            EXPECT_GE(restsOff, 3 * 2) << "a rest set off the beam under it in every other beat";
        }
    }
}
