// Ties on imported Western pages as the drawing draws them: a file written
// with python3-mido is imported onto a page of the default size through the
// whole import path, and the ties' ink is measured in staff spaces on the
// screen at zoom 1 and 2 and on the printed page (300 dpi).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQPredicates.h"
#include "render/modTQCellOffset.h"
#include "render/modTQDrawWest.h"
#include "render/modTQWestStaff.h"
#include "tests/play/TQImportedPage.h"
#include "tests/render/TQInkProbe.h"
#include "tests/support/TQTestSupport.h"

namespace {

// Which ties of the imported score's first staff a case measures, and which
// of their ink counts as the tie.
enum class TTieAt {
    First,        // the first tie on the staff's row or the row above it, its curves on those rows
    FirstOnRow,   // the first tie on the staff's own row, its curves on that row
    FirstNear,    // the first tie on the staff's row or a row beside it, its curves on those rows
    FirstAtHeads, // as First, but only the curves that start at its heads (not a beam drawn from its column)
    FirstNotes,   // the first note's tie and dots, on its row or the row above, to the next note
    Carried,      // the tie carried into each later system, drawn before the system's first note
};

// What the ties must stand clear of.
enum class TClearOf {
    EndSigns,       // the accidentals before the heads the tie ends on
    EndLedgerLines, // the ledger lines of the chord it ends on
    EndChord,       // the heads, stem and ledger lines of the chord it ends on
    OwnStem,        // the stem of the chord it starts from
    TimeSignature,  // the figures of a time signature it passes
    Beams,          // the beams of its row
};

// What the tie ends on, as the import wrote it (checked before measuring).
enum class TEndsOn { Any, Chord, ChordStemDown };

struct TTieClearance {
    const char* what;
    std::string script; // for Import
    TTieAt tie;
    TClearOf of;
    double spaces; // the white that stands between them at least; 0: some white
    TEndsOn end = TEndsOn::Any;
};

class ImportedTies : public TImportedPage {
protected:
    void ExpectTiesClear(const TTieClearance& c);
};

const char* Name(TClearOf of) {
    switch (of) {
    case TClearOf::EndSigns:
        return "the end note's signs";
    case TClearOf::EndLedgerLines:
        return "the end chord's ledger lines";
    case TClearOf::EndChord:
        return "the end chord";
    case TClearOf::OwnStem:
        return "its own stem";
    case TClearOf::TimeSignature:
        return "the time signature";
    case TClearOf::Beams:
        return "the beams";
    }
    return "?";
}

// A tie measured: the staff's row, the column its note stands in (-1 for
// a tie carried in before the system's first note) and the column it ends on.
struct TTieSpan {
    int row, from, to;
};

// The ties `at` picks on the imported score's page 0.
std::vector<TTieSpan> TiesAt(TMainControl& v, TTieAt at) {
    const std::vector<int> rows = StaffRows(v);
    if (rows.empty())
        return {};
    const int row = rows[0];
    std::pair<int, int> ends{-1, -1};
    switch (at) {
    case TTieAt::First:
    case TTieAt::FirstAtHeads:
        ends = FirstTie(v, {row - 1, row});
        break;
    case TTieAt::FirstOnRow:
        ends = FirstTie(v, {row});
        break;
    case TTieAt::FirstNear:
        ends = FirstTie(v, {row - 1, row, row + 1});
        break;
    case TTieAt::FirstNotes: {
        const std::vector<int> cols = NoteColumns(v, row);
        if (cols.size() >= 2)
            ends = {cols[0], cols[1]};
        break;
    }
    case TTieAt::Carried: {
        std::vector<TTieSpan> carried;
        for (std::size_t k = 1; k < rows.size(); ++k)
            carried.push_back({rows[k], -1, NoteColumns(v, rows[k]).front()});
        return carried;
    }
    }
    if (ends.first < 0)
        return {};
    return {{row, ends.first, ends.second}};
}

// Whether `it` is ink of the tie `at` picks in `span`; `heads` is the box
// of the heads of the tie's note.
bool IsTieInk(const TInkItem& it, TTieAt at, const TTieSpan& span, const QRect& heads, double space) {
    const int row = span.row;
    const bool curve = it.what == "Polygon";
    switch (at) {
    case TTieAt::First:
        return (it.row == row || it.row == row - 1) && it.col == span.from && curve;
    case TTieAt::FirstOnRow:
        return it.row == row && it.col == span.from && curve;
    case TTieAt::FirstNear:
        return std::abs(it.row - row) <= 1 && it.col == span.from && curve;
    case TTieAt::FirstAtHeads:
        return (it.row == row || it.row == row - 1) && it.col == span.from && curve &&
               it.box.left() >= heads.left() - space;
    case TTieAt::FirstNotes:
        return (it.row == row || it.row == row - 1) && it.col == span.from && (curve || it.what == "Ellipse");
    case TTieAt::Carried:
        return (it.row == row || it.row == row - 1) && it.col < span.to && curve;
    }
    return false;
}

// The column of the time signature between the tie's note and its end (after
// the clef and key where it is carried in); -1 where there is none.
int TimeSignatureColumn(TMainControl& v, const TTieSpan& span) {
    int time = -1;
    for (int col = std::max(span.from + 1, 1); col < span.to; ++col)
        if (v.PageSets[0][0][static_cast<size_t>(span.row)][static_cast<size_t>(col)].cellType == ctTimeSig)
            time = col;
    return time;
}

// The ink of what the tie in `span` must stand clear of, as `probe` saw it.
template <class IsTie>
std::vector<QPoint> ClearOfInk(TMainControl& v, const TInkProbe& probe, TClearOf of, const TTieSpan& span,
                               IsTie isTie) {
    const int row = span.row;
    switch (of) {
    case TClearOf::EndSigns:
        return SignInk(probe, row, span.to);
    case TClearOf::EndLedgerLines:
        return InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == span.to && it.what == "FillRect";
        });
    case TClearOf::EndChord:
        return InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == span.to && it.kind != TInkClass::Under && it.what != "Polygon";
        });
    case TClearOf::OwnStem:
        return InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == span.from && it.what == "FillRect";
        });
    case TClearOf::TimeSignature: {
        const int time = TimeSignatureColumn(v, span);
        return InkOf(probe, [&](const TInkItem& it) { return time > 0 && it.row == row && it.col == time; });
    }
    case TClearOf::Beams:
        // Not the tie's own curves.
        return InkOf(probe,
                     [&](const TInkItem& it) { return it.row == row && it.what == "Polygon" && !isTie(it); });
    }
    return {};
}

} // namespace

// Imports the case's score and checks that the white between its ties and
// what they must clear is at least the case's, in every look.
void ImportedTies::ExpectTiesClear(const TTieClearance& c) {
    SCOPED_TRACE(c.what);
    // Each case on a view of its own: the zoom and page size the last case's
    // looks left on the view play no part.
    FreshView();
    ASSERT_TRUE(Import(c.script));
    TMainControl& v = fx_->view;
    const std::vector<TTieSpan> ties = TiesAt(v, c.tie);
    ASSERT_FALSE(ties.empty()) << "no tie";
    for (const TTieSpan& span : ties) {
        const TCell& end = v.PageSets[0][0][static_cast<size_t>(span.row)][static_cast<size_t>(span.to)];
        if (c.end != TEndsOn::Any) {
            ASSERT_TRUE(HasWestChordNotes(end)) << "the tie ends on a chord";
        }
        if (c.end == TEndsOn::ChordStemDown) {
            ASSERT_FALSE(IsStemFlipped(end)) << "the end chord's stem goes down";
        }
        if (c.of == TClearOf::TimeSignature) {
            ASSERT_GE(TimeSignatureColumn(v, span), 0) << "the tie passes no time signature";
        }
    }
    // The pages are written as "ties_clear_" and the case's name, where wanted.
    std::string png = "ties_clear_";
    for (const char* p = c.what; *p; ++p)
        png += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    OnScreenAndPrinted(v, png, [&](const TLook& look, const TInkProbe& probe) {
        const double space = v.GetCellHeight() / 4.0;
        for (const TTieSpan& span : ties) {
            const QRect heads = InkBox(probe, [&](const TInkItem& it) {
                return it.row == span.row && it.col == span.from && it.piece == TNotePiece::Head;
            });
            const auto isTie = [&](const TInkItem& it) { return IsTieInk(it, c.tie, span, heads, space); };
            const std::vector<QPoint> tie = InkOf(probe, isTie);
            const std::vector<QPoint> other = ClearOfInk(v, probe, c.of, span, isTie);
            ASSERT_FALSE(tie.empty() || other.empty())
                << look.name << ": tie from " << span.from << " to " << span.to << " on row " << span.row;
            const double clear = Clearance(tie, other) / space;
            tqtest::Figures("%s, %s, row %d: tie to %s %.2f space\n", c.what, look.name, span.row, Name(c.of),
                            clear);
            if (c.spaces > 0)
                EXPECT_GE(clear, c.spaces) << look.name << ", row " << span.row;
            else
                EXPECT_GT(clear, 0.0) << look.name << ", row " << span.row;
        }
    });
}

// A tie keeps clear of what stands where it ends or what it passes, on the
// screen at zoom 1 and 2 and printed, each case a score that ran a tie into
// such ink:
// - the signs of its end note: an F sharp held over the bar line is written
//   again with its sharp in the new bar, and the tie ran into that sharp, and
//   the ties of a chord into its signs (slow_neasy's chromatic unisons ran
//   their ties into the flat and natural of each next chord);
// - the signs of the next chord, from the tie and the dots of a chord of a
//   second whose stem goes up and sets its upper head aside to the right:
//   in the two columns kept for a tied or dotted chord the tie from G4 ran
//   over the natural of the F in the next chord (READ_M, IN_CIT: 0.2 space
//   from it at zoom 2), and the dot ran into it (THEDA3: 0.07 space into it);
// - the sign of a chord of a second a tie is carried into over a system
//   break (every bar ends on an A4 held into the next, where B flat joins it,
//   the stem down setting the B aside to the left and its flat further left):
//   the tie ran into the flat (tttheme2, IN_CIT: 0.13 space into it at zoom
//   1); the system's first notes stand a column further right and the tie
//   ends where it ends before any sign (a quarter space before the flat as
//   the drawing places it; the flat's ink reaches a little further left, and
//   0.16 space is left printed);
// - the time signature of a system a tie is carried into (bars of 3/4 and
//   4/4 take turns, each ending on a B4 held into the next): the tie ran from
//   the column before the signature through both of its figures (ULTIMA: the
//   "6" of a 6/4 crossed by a tie on D3 of a bass staff);
// - the time signature a tie over the bar line passes, whose figures fill
//   the staff's four spaces: the tie arches over (or under) them, further
//   than a tie bends elsewhere, aiming at a quarter space (a little less
//   where pixels round it). Quarter chords held into 3/4,
//   each tied over and under: D4 and C5, its stem up (the tie over it on its
//   stem side ran into the 3: ULTIMA, 18 touches at zoom 1 and 2), and F4
//   and D5, its stem down;
// - the ledger lines of the chord it ends on: a chord of a second over ledger
//   lines, its stem down, tied to itself in the middle of a bar of 16ths
//   (boogi_marabi's E5 D6 E6) started its ties where a head set aside to the
//   right would stand, and they ended on the ledger lines under the next
//   chord's aside head; ties between whole notes above and below the staff,
//   held over the bar line, ran into the ledger lines, which reach further
//   left under a whole note than under a black head (freedoom2's D_DDTBL2,
//   one pixel at zoom 1); a note over the staff held into a whole chord that
//   adds a second over it on the ledger lines (a whole C6 into C6, E6 and F6,
//   a whole A5 into A5, C6 and D6, a half C6 into C6, E6 and F6), whose
//   second's ledger line reaches two thirds of a column into the column
//   before: the tie ended a fifth of a column before the chord, on the line
//   (0.13 space into it);
// - the stem and ledger lines of the chord it ends on (the_fast_route holds
//   E over the bar line and adds a higher note to it): the tie bends over
//   the heads and comes in at its own head's height, where the chord's stem
//   going down passes left of the heads, and a head above the staff reaches
//   out its ledger lines: it ran through the stem and over the lines. So
//   where both ends are chords tied by their lower heads, where the tie bends
//   under the heads past the end chord's stem, and a chord held on ledger
//   lines over the staff (the tie under the lower head ended on the lines'
//   ends, 0.16 space off at zoom 1);
// - its own chord's stem and the chord it ends on, where a tied chord stands
//   among 16ths: the tie over the heads started left of the first chord's
//   stem going up and ran through it (0.13 space into it at zoom 1). The
//   beam drawn from the tie's column runs in from the group's first stem and
//   is not the tie;
// - the beam, where a tie stands on the stem side of beamed 16ths going up
//   (modern_motion's bass): a chord's top head held into a chord with a
//   higher head, over the bar's middle or within a triplet, takes its tie
//   above, at the stem ends, which are the beam's edge; it ran into the beam
//   (within a triplet 0.05 space into it printed) and stands a further 0.4
//   space out.
TEST_F(ImportedTies, ATieKeepsClearOfWhatItEndsOnOrPasses) {
    // A quarter, then 16ths to a chord held over the bar's middle, and 16ths on.
    const std::string held = "note(0, 0, 72, 0, 1)\nfor i in (0, 1, 2, 5, 6, 7):\n"
                             "    note(0, 0, 72, 1 + i / 4, 0.25)\nfor k in (64, 67):\n"
                             "    note(0, 0, k, 1.75, 0.5)\n";
    // A chord held over two 16ths of a triplet.
    const std::string triplet = "for i in (0, 1, 4, 5):\n    note(0, 0, 72, i / 6, 1 / 6)\n"
                                "for k in (64, 67):\n    note(0, 0, k, 2 / 6, 2 / 6)\nnote(0, 0, 72, 1, 3)\n";
    // A bar of eighths on C5, then the tie over the bar line into a chord.
    const std::string eighths = "for i in range(7):\n    note(0, 0, 72, i * 0.5, 0.5)\n";
    // Quarters on G4, then a chord held over the bar line into 3/4.
    const std::string intoThreeFour =
        "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n"
        "at(0, 4, mido.MetaMessage('time_signature', numerator=3, denominator=4))\n"
        "for t in range(3):\n    note(0, 0, 67, t, 1)\n"
        "note(0, 0, 67, 5, 2)\n";
    // A whole chord held over the bar line, then a bar of quarters.
    const auto wholeHeld = [](const char* chord) {
        return std::string("for k in ") + chord +
               ":\n    note(0, 0, k, 0, 8)\n"
               "for i in range(4):\n    note(0, 0, 72, 8 + i, 1)\n";
    };
    const std::string quarters = "for i in range(4):\n    note(0, 0, 72, 8 + i, 1)\n";
    using enum TTieAt;
    using enum TClearOf;
    const TTieClearance cases[] = {
        {"a note into a sharp",
         "for i in range(3):\n    note(0, 0, 72, i, 1)\nnote(0, 0, 66, 3, 2)\nnote(0, 0, 72, 5, 3)\n", First,
         EndSigns, 0.25},
        {"a chord into its signs",
         "for i in range(3):\n    note(0, 0, 72, i, 1)\nfor k in (66, 69):\n    note(0, 0, k, 3, 2)\n"
         "note(0, 0, 72, 5, 3)\n",
         First, EndSigns, 0.25},
        {"a second tied, to the next signs",
         "note(0, 0, 67, 0, 2)\nnote(0, 0, 66, 0, 1)\nnote(0, 0, 65, 1, 1)\nnote(0, 0, 72, 2, 2)\n",
         FirstNotes, EndSigns, 0.25},
        {"a second dotted and tied among 32nds, to the next signs",
         "note(0, 0, 67, 0, 0.5)\nnote(0, 0, 66, 0, 0.375)\nnote(0, 0, 65, 0.375, 0.125)\n"
         "for i in range(4):\n    note(0, 0, 72, 0.5 + i / 8, 0.125)\nnote(0, 0, 72, 1, 3)\n",
         FirstNotes, EndSigns, 0.25},
        {"a second dotted among 32nds, to the next signs",
         "for k in (66, 67):\n    note(0, 0, k, 0, 0.375)\nfor k in (65, 67):\n"
         "    note(0, 0, k, 0.375, 0.125)\nfor i in range(4):\n    note(0, 0, 72, 0.5 + i / 8, 0.125)\n"
         "note(0, 0, 72, 1, 3)\n",
         FirstNotes, EndSigns, 0.25},
        {"carried into a flat",
         "for b in range(12):\n    t = 4 * b\n    for i in range(8):\n"
         "        note(0, 0, 72, t + 1 + i / 4, 0.25)\n"
         "    note(0, 0, 69, t + 3, 2)\n    note(0, 0, 70, t + 4, 1)\n",
         Carried, EndSigns, 0.125},
        {"carried into a time signature",
         "t = 0\nfor b in range(24):\n    beats = 3 if b % 2 == 0 else 4\n"
         "    at(0, t, mido.MetaMessage('time_signature', numerator=beats, denominator=4))\n"
         "    note(0, 0, 72, t + 1, beats - 2)\n    note(0, 0, 71, t + beats - 1, 2)\n    t += beats\n",
         Carried, TimeSignature, 0.25},
        {"D4 and C5 over 3/4", intoThreeFour + "note(0, 0, 62, 3, 2)\nnote(0, 0, 72, 3, 2)\n", First,
         TimeSignature, 0},
        {"F4 and D5 over 3/4", intoThreeFour + "note(0, 0, 65, 3, 2)\nnote(0, 0, 74, 3, 2)\n", First,
         TimeSignature, 0},
        {"a second on ledger lines among 16ths",
         "for i, k in enumerate([72, 74, 76, 77, 79, 77]):\n    note(0, 0, k, i * 0.25, 0.25)\n"
         "    note(0, 0, k, 2.5 + i * 0.25, 0.25)\nfor k in (76, 86, 88):\n    note(0, 0, k, 1.5, 1)\n",
         FirstOnRow, EndLedgerLines, 0},
        {"whole B5 and D6", wholeHeld("(83, 86)"), FirstNear, EndLedgerLines, 0},
        {"whole G5, B5 and D6", wholeHeld("(79, 83, 86)"), FirstNear, EndLedgerLines, 0},
        {"whole B4, B5 and D6", wholeHeld("(71, 83, 86)"), FirstNear, EndLedgerLines, 0},
        {"whole A3 and C4", wholeHeld("(57, 60)"), FirstNear, EndLedgerLines, 0},
        {"whole G3 and B3", wholeHeld("(55, 59)"), FirstNear, EndLedgerLines, 0},
        {"whole C6 into C6, E6 and F6",
         "note(0, 0, 84, 0, 8)\nnote(0, 0, 88, 4, 4)\nnote(0, 0, 89, 4, 4)\n" + quarters, FirstNear,
         EndLedgerLines, 0},
        {"whole A5 into A5, C6 and D6",
         "note(0, 0, 81, 0, 8)\nnote(0, 0, 84, 4, 4)\nnote(0, 0, 86, 4, 4)\n" + quarters, FirstNear,
         EndLedgerLines, 0},
        {"half C6 into C6, E6 and F6",
         "note(0, 0, 84, 2, 6)\nnote(0, 0, 88, 4, 4)\nnote(0, 0, 89, 4, 4)\n" + quarters, FirstNear,
         EndLedgerLines, 0},
        {"under the heads, the stem down past them",
         eighths + "note(0, 0, 69, 3.5, 3.5)\nnote(0, 0, 76, 4, 3)\n", FirstOnRow, EndChord, 0.2,
         TEndsOn::ChordStemDown},
        {"a head above on ledger lines", eighths + "note(0, 0, 76, 3.5, 3.5)\nnote(0, 0, 84, 4, 3)\n",
         FirstOnRow, EndChord, 0.2, TEndsOn::ChordStemDown},
        {"a chord into a taller chord",
         eighths + "note(0, 0, 69, 3.5, 3.5)\nnote(0, 0, 72, 3.5, 0.5)\nnote(0, 0, 77, 4, 3)\n", FirstOnRow,
         EndChord, 0.2, TEndsOn::ChordStemDown},
        {"a chord held on ledger lines", eighths + "note(0, 0, 81, 3.5, 3.5)\nnote(0, 0, 84, 3.5, 3.5)\n",
         FirstOnRow, EndChord, 0.2, TEndsOn::Chord},
        {"a chord among 16ths, stems up", held, FirstAtHeads, EndChord, 0, TEndsOn::Chord},
        {"a chord among 16ths, stems up, its stem", held, FirstAtHeads, OwnStem, 0, TEndsOn::Chord},
        {"a chord in triplet 16ths", triplet, FirstAtHeads, EndChord, 0, TEndsOn::Chord},
        {"a chord in triplet 16ths, its stem", triplet, FirstAtHeads, OwnStem, 0, TEndsOn::Chord},
        {"16ths, the top head held under a higher one",
         "note(0, 0, 72, 0, 1)\nfor i in range(3):\n    note(0, 0, 60, 1 + i / 4, 0.25)\n"
         "note(0, 0, 62, 1.75, 0.25)\nnote(0, 0, 69, 1.75, 0.5)\nnote(0, 0, 74, 2, 0.25)\n"
         "for i in range(3):\n    note(0, 0, 60, 2.25 + i / 4, 0.25)\n",
         FirstAtHeads, Beams, 0.25},
        {"triplet 16ths, the top head held under a higher one",
         "for i in (0, 3, 4, 5):\n    note(0, 0, 60, i / 6, 1 / 6)\n"
         "note(0, 0, 62, 1 / 6, 1 / 6)\nnote(0, 0, 69, 1 / 6, 2 / 6)\nnote(0, 0, 74, 2 / 6, 1 / 6)\n"
         "note(0, 0, 72, 1, 3)\n",
         FirstAtHeads, Beams, 0.25},
    };
    for (const TTieClearance& c : cases)
        ExpectTiesClear(c);
}

// A tie's end keeps clear of its end chord's ledger lines where the drawing
// draws them. With the lines drawn 1.6 times as long either way (as a wider
// head would have them), ties between whole notes and between quarters over
// and under the staff still end short of them, on the screen and printed: the
// tie clearance asks the drawing where the lines start. Its own copy of their
// reach (0.15 column left of the heads) let the ties run into the longer lines.
TEST_F(ImportedTies, ATieEndsShortOfTheLedgerLinesAsDrawn) {
    struct TLongerLedgers {
        TLongerLedgers() { LedgerReachScaleForTest() = 1.6f; }
        ~TLongerLedgers() { LedgerReachScaleForTest() = 1.0f; }
    } const longer;
    // The chord held over the bar line, then a bar of quarters.
    const auto heldChord = [](const char* chord, double at, int beats) {
        return std::string("for k in ") + chord + ":\n    note(0, 0, k, " + std::to_string(at) + ", " +
               std::to_string(beats) + ")\nfor i in range(4):\n    note(0, 0, 72, 11 + i, 1)\n";
    };
    using enum TTieAt;
    using enum TClearOf;
    const TTieClearance cases[] = {
        {"whole B5 and D6, longer ledger lines", heldChord("(83, 86)", 0, 8), FirstNear, EndLedgerLines, 0},
        {"whole A3 and C4, longer ledger lines", heldChord("(57, 60)", 0, 8), FirstNear, EndLedgerLines, 0},
        {"quarter C6 and E6, longer ledger lines", heldChord("(84, 88)", 3, 2), FirstNear, EndLedgerLines, 0},
        {"quarter G3 and B3, longer ledger lines", heldChord("(55, 59)", 3, 2), FirstNear, EndLedgerLines, 0},
    };
    for (const TTieClearance& c : cases)
        ExpectTiesClear(c);
}

// Bars of 16ths on C5, each ending on a chord held into the next bar: the
// held notes `keys`, two to a staff (a treble staff's, then a bass staff's).
std::string HeldChordBars(int bars, const std::vector<int>& keys) {
    std::string script = "for b in range(" + std::to_string(bars) + "):\n    t = 4 * b\n"
                         "    for i in range(8):\n        note(0, 0, 72, t + 1 + i / 4, 0.25)\n";
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string staff = std::to_string(k / 2);
        script += "    note(" + staff + ", " + staff + ", " + std::to_string(keys[k]) + ", t + 3, 2)\n";
    }
    return script;
}

// The ties that leave the last note of a staff's row of the page the probe
// saw (the current page).
long TiesLeavingTheRow(TMainControl& v, const TInkProbe& probe, int row) {
    const int last = NoteColumns(v, row, v.CurPage).back();
    return std::count_if(probe.Items().begin(), probe.Items().end(), [&](const TInkItem& it) {
        return std::abs(it.row - row) <= 1 && it.col == last && it.what == "Polygon";
    });
}

// Two ties come into a staff's row of the page the probe saw (the current
// page) before its first chord, held from the system before: each a quarter
// space or more from the heads and the other tie, no taller than a space,
// the upper one's ink over the upper head's middle, the lower one's under the
// lower head's middle. `what` names the row in the figures printed.
void ExpectTwoHeldTiesComingIn(TMainControl& v, const TInkProbe& probe, int row, const std::string& what) {
    const double space = v.GetCellHeight() / 4.0;
    const int first = NoteColumns(v, row, v.CurPage).front();
    std::vector<const TInkItem*> ties, heads;
    for (const TInkItem& it : probe.Items()) {
        if (std::abs(it.row - row) <= 1 && it.col < first && it.what == "Polygon")
            ties.push_back(&it);
        if (it.row == row && it.col == first && it.piece == TNotePiece::Head)
            heads.push_back(&it);
    }
    ASSERT_EQ(ties.size(), 2u);
    ASSERT_EQ(heads.size(), 2u);
    const auto byTop = [](const TInkItem* a, const TInkItem* b) { return a->box.top() < b->box.top(); };
    std::sort(ties.begin(), ties.end(), byTop);
    std::sort(heads.begin(), heads.end(), byTop);
    const auto ink = [&](const TInkItem* one) {
        return InkOf(probe, [&](const TInkItem& it) { return &it == one; });
    };
    const auto allHeads =
        InkOf(probe, [&](const TInkItem& it) { return &it == heads[0] || &it == heads[1]; });
    const double apart = Clearance(ink(ties[0]), ink(ties[1])) / space;
    const double over = (heads[0]->box.center().y() - ties[0]->box.bottom()) / space;
    const double under = (ties[1]->box.top() - heads[1]->box.center().y()) / space;
    tqtest::Figures("%s: ties %.2f space apart, %.2f and %.2f space to the heads, upper %.2f space over its "
                    "head's middle, lower %.2f under its\n",
                    what.c_str(), apart, Clearance(ink(ties[0]), allHeads) / space,
                    Clearance(ink(ties[1]), allHeads) / space, over, under);
    EXPECT_GE(apart, 0.25);
    EXPECT_GT(over, 0.0);
    EXPECT_GT(under, 0.0);
    for (const TInkItem* tie : ties) {
        EXPECT_LE(tie->box.height() / space, 1.0);
        EXPECT_GE(Clearance(ink(tie), allHeads) / space, 0.25);
    }
}

// A chord held over the bar line into a bar that writes its signs again
// (no_work_song: F sharp 3 and B natural 3 in E flat major, under a treble
// staff) keeps its ties a quarter space clear of those signs, on the screen
// at zoom 1 and 2 and printed. The sharp stands in a second column left of
// the natural, further left than the bar line, below the staff where no bar
// line is: the chord stayed where it was, and its ties ended short of the
// bar line, or, as short as the drawing draws them, ran into the sharp (0.07
// space into it at zoom 2). Now the chord stands clear of the bar line with
// all its signs where a tie comes in over it, and the ties follow it: they
// run on past the bar line to a quarter space before the sharp.
TEST_F(ImportedTies, TiesOverTheBarLineClearTheSignsWrittenAgain) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('key_signature', key='Eb'))\n"
                       "for b in range(4):\n"
                       "    t = 4 * b\n"
                       "    for k in (55, 60):\n"
                       "        note(0, 0, k, t + 0.5, 0.5)\n"
                       "    note(0, 0, 72, t + 1, 1)\n"
                       "    note(0, 0, 75, t + 2, 1)\n"
                       "    note(0, 0, 77, t + 3, 0.5)\n"
                       "    for k in (54, 59):\n"
                       "        note(0, 0, k, t + 3.5, 1)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    // The chords tied over a bar line into the same chord, each with its
    // bar line's column.
    std::vector<std::pair<int, int>> held;
    for (int col = 1; col < v.Cols; ++col) {
        const TCell& c = cells[static_cast<size_t>(col)];
        if (c.markType != 1 || c.iEnd <= col || c.westChordArray().empty())
            continue;
        for (int b = col + 1; b < c.iEnd; ++b)
            if (IsBarLineCell(cells[static_cast<size_t>(b)]))
                held.push_back({col, b});
    }
    ASSERT_GE(held.size(), 2u) << "the chords held over the bar lines";
    OnScreenAndPrinted(v, "ties_over_bar_signs", [&](const TLook& look, const TInkProbe& probe) {
        const double space = v.GetCellHeight() / 4.0;
        for (const auto& [from, bar] : held) {
            const int to = cells[static_cast<size_t>(from)].iEnd;
            ASSERT_FALSE(SignInk(probe, row, to).empty()) << "the end chord at " << to << " writes its signs";
            const std::optional<double> clear = TieClearOfSigns(v, probe, row, from, to, false);
            ASSERT_TRUE(clear) << "ties from " << from << " to " << to;
            // How far the ties run past the bar line's ink.
            const auto ties = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == from && it.what == "Polygon";
            });
            const auto line = InkOf(probe, [&](const TInkItem& it) { return it.row == row && it.col == bar; });
            ASSERT_FALSE(ties.empty() || line.empty());
            const auto right = [](const std::vector<QPoint>& ink) {
                return std::max_element(ink.begin(), ink.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); })->x();
            };
            const double past = (right(ties) - right(line)) / space;
            tqtest::Figures("%s, ties from column %d: %.2f space to the signs, %.2f past the bar line\n", look.name, from,
                            *clear, past);
            EXPECT_GE(*clear, 0.25) << look.name << ", ties from " << from;
            EXPECT_GT(past, 0.0) << look.name << ", ties from " << from;
        }
    });
}

// A chord is tied on only the notes it holds on: F sharp 4 and G4 before F4
// and G4, the G held, draw one tie, the G's above the chord, and none from
// the F sharp to the F natural (a musician held the F sharp; the drawing tied
// every head to the same step of the next chord), also where the sharp was
// written on a note before in the bar. A chord held whole across the bar
// line keeps a tie on each note, also where its sharp was written earlier in
// the bar. On the screen at zoom 1 and 2 and printed.
TEST_F(ImportedTies, AChordIsTiedOnlyOnTheNotesItHolds) {
    struct TCase {
        const char* what;
        const char* script;
        std::size_t ties;
    };
    const TCase cases[] = {
        {"G held, F sharp to F natural",
         "note(0, 0, 67, 0, 2)\nnote(0, 0, 66, 0, 1)\nnote(0, 0, 65, 1, 1)\nnote(0, 0, 72, 2, 2)\n", 1},
        {"both held over the bar line", "note(0, 0, 67, 3, 2)\nnote(0, 0, 66, 3, 2)\nnote(0, 0, 72, 5, 2)\n", 2},
        // The F sharp's sign stands on the note before: the chord's own F has
        // none, and the F natural after it has one.
        {"G held, a sharp earlier in the bar, to F natural",
         "note(0, 0, 66, 0, 1)\nnote(0, 0, 67, 1, 2)\nnote(0, 0, 66, 1, 1)\nnote(0, 0, 65, 2, 1)\n"
         "note(0, 0, 72, 3, 1)\n",
         1},
        // Over the bar line the held F sharp is written with its sharp again.
        {"both held over the bar line, the sharp earlier in the bar",
         "note(0, 0, 66, 0, 1)\nnote(0, 0, 67, 3, 2)\nnote(0, 0, 66, 3, 2)\nnote(0, 0, 72, 5, 2)\n", 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(c.script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const auto tied = FirstTie(v, {row});
        ASSERT_GE(tied.first, 0) << "no tie";
        const int col = tied.first;
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            std::vector<const TInkItem*> ties;
            double topHead = 1e9;
            for (const TInkItem& it : probe.Items()) {
                if ((it.row == row || it.row == row - 1) && it.col == col && it.what == "Polygon")
                    ties.push_back(&it);
                if (it.row == row && it.col == col && it.piece == TNotePiece::Head)
                    topHead = std::min(topHead, it.centre.y());
            }
            ASSERT_EQ(ties.size(), c.ties) << look.name;
            // The upper note's tie bends up, above its head.
            double topTie = 1e9;
            for (const TInkItem* it : ties)
                topTie = std::min(topTie, it->centre.y());
            EXPECT_LT(topTie, topHead) << look.name;
        });
    }
}

// A chord's ties into the next chord keep clear of its heads, on the screen
// at zoom 1 and 2 and printed. Whole notes F4 and A4, the F held into F4 and
// C5 over the bar line: one tie over the chords ran level from above the A
// into the C's head (IN_CIT); the F's own tie bends under it. Whole chords
// of a second over ledger lines, G6 and A6, held over the bar line: the
// lower tie ended in the G set aside to the left, a whole head being wider
// than the black one the tie made room for (ROMERO). Beamed 16ths, stems down, E5 held under B5
// to C6: the E's tie bends down toward the beam no further than the room
// left above it. Whole chords E4 and G4, and quarter chords, held on, their
// notes written half as large again (size 1.5): the ties ended inside the
// end chord's heads, where a head of size 1 starts, while the larger head
// starts further left.
TEST_F(ImportedTies, AChordsTiesClearTheHeadsOfTheChordTheyEndOn) {
    struct TCase {
        const char* what;
        const char* script;
        std::size_t ties; // the tie polygons its first chord draws (0: beams among them)
        float size;       // the size the staff's notes are written at
    };
    const char* wholeThird = "note(0, 0, 64, 0, 8)\nnote(0, 0, 67, 0, 8)\n";
    const char* quarterThird = "note(0, 0, 64, 3, 2)\nnote(0, 0, 67, 3, 2)\n";
    const TCase cases[] = {
        {"F held under A to C", "note(0, 0, 65, 0, 8)\nnote(0, 0, 69, 0, 4)\nnote(0, 0, 72, 4, 4)\n", 1, 1.0f},
        {"whole second held", "note(0, 0, 91, 0, 8)\nnote(0, 0, 93, 0, 8)\n", 2, 1.0f},
        {"beamed E held under B to C",
         "for t, k in ((0, 84), (0, 86), (0.25, 83), (0.5, 84), (0.75, 83), (0.75, 84)):\n"
         "    note(0, 0, k, t, 0.25)\n"
         "note(0, 0, 76, 0.25, 0.5)\nnote(0, 0, 72, 1, 3)\n",
         0, 1.0f},
        {"whole E and G held", wholeThird, 2, 1.0f},
        {"whole E and G held, size 1.5", wholeThird, 2, 1.5f},
        {"quarter E and G held", quarterThird, 2, 1.0f},
        {"quarter E and G held, size 1.5", quarterThird, 2, 1.5f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(c.script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        SetNotesSize({row}, c.size);
        const auto tied = FirstTie(v, {row});
        ASSERT_GE(tied.first, 0) << "no tie";
        const int from = tied.first, to = tied.second;
        OnScreenAndPrinted(v, std::string("chord_ties_") + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            // In spaces as this look shows them.
            const double space = v.GetCellHeight() / 4.0;
            std::size_t ties = 0;
            for (const TInkItem& it : probe.Items())
                ties += (it.row == row || it.row == row - 1) && it.col == from && it.what == "Polygon";
            if (c.ties) {
                EXPECT_EQ(ties, c.ties) << look.name;
            }
            const auto tieInk = InkOf(probe, [&](const TInkItem& it) {
                return (it.row == row || it.row == row - 1) && it.col == from && it.what == "Polygon";
            });
            const auto heads = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == to && it.piece == TNotePiece::Head;
            });
            ASSERT_FALSE(tieInk.empty() || heads.empty()) << look.name;
            const double clear = Clearance(tieInk, heads) / space;
            tqtest::Figures("%s, %s: ties to the end chord's heads %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.1) << look.name;
            // Beamed chords: the held head's tie stays clear of the beams.
            const auto beams = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col != from && it.what == "Polygon";
            });
            if (!beams.empty()) {
                const double beam = Clearance(tieInk, beams) / space;
                tqtest::Figures("%s, %s: ties to the beams %.2f space\n", c.what, look.name, beam);
                EXPECT_GE(beam, 0.25) << look.name;
            }
        });
    }
}

// A chord's ties start just right of its heads, and of a stem going up
// there, as the drawing draws them at the chord's size: quarter chords E4
// and G4 (stems up), E4 and F4 (stems up, the F set aside right of the
// stem) and G5 and C6 (stems down) held over the bar line, and whole chords
// E4 and G4 held on, their notes written at size 1, half as large again
// (1.5) and smaller (0.7). The ties started where the heads of size 1 end:
// 0.26 to 1 space inside the right edge of the larger heads' ink (printed),
// running into it, and up to half a space right of the smaller ones. On the
// screen at zoom 1 and 2 and printed, each tie's ink starts right of the
// chord's heads and stem, no more than 0.15 space (a pixel at zoom 1) into
// their edge where a round head falls away from it, and no more than 0.3
// space and a pixel right of them.
TEST_F(ImportedTies, AChordsTiesStartBesideItsHeadsAtTheirSize) {
    struct TCase {
        const char* what;
        const char* script;
        float size; // the size the staff's notes are written at
    };
    const char* stemsUp = "note(0, 0, 64, 3, 2)\nnote(0, 0, 67, 3, 2)\n";
    const char* second = "note(0, 0, 64, 3, 2)\nnote(0, 0, 65, 3, 2)\n";
    const char* stemsDown = "note(0, 0, 79, 3, 2)\nnote(0, 0, 84, 3, 2)\n";
    const char* whole = "note(0, 0, 64, 0, 8)\nnote(0, 0, 67, 0, 8)\n";
    const TCase cases[] = {
        {"quarter E and G, stems up", stemsUp, 1.0f},
        {"quarter E and G, stems up, size 1.5", stemsUp, 1.5f},
        {"quarter E and G, stems up, size 0.7", stemsUp, 0.7f},
        {"quarter E and F, stems up, size 1.5", second, 1.5f},
        {"quarter G and C, stems down", stemsDown, 1.0f},
        {"quarter G and C, stems down, size 1.5", stemsDown, 1.5f},
        {"quarter G and C, stems down, size 0.7", stemsDown, 0.7f},
        {"whole E and G", whole, 1.0f},
        {"whole E and G, size 1.5", whole, 1.5f},
        {"whole E and G, size 0.7", whole, 0.7f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(c.script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        SetNotesSize({row}, c.size);
        const int from = FirstTie(v, {row}).first;
        ASSERT_GE(from, 0) << "no tie";
        OnScreenAndPrinted(v, std::string("chord_tie_start_") + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const QRect chord = InkBox(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == from &&
                       (it.piece == TNotePiece::Head || it.piece == TNotePiece::Stem);
            });
            std::size_t ties = 0;
            for (const TInkItem& it : probe.Items()) {
                if ((it.row != row && it.row != row - 1) || it.col != from || it.what != "Polygon")
                    continue;
                ++ties;
                const double gap = (it.box.left() - chord.right() - 1) / space;
                tqtest::Figures("%s, %s: tie starts %.2f space right of the chord\n", c.what, look.name, gap);
                EXPECT_GE(gap, -0.15) << look.name;
                EXPECT_LE(gap, 0.3 + 1.0 / space) << look.name;
            }
            EXPECT_EQ(ties, 2u) << look.name;
        });
    }
}

// A chord's lower head held under beamed 16ths, stems down: its tie bends
// down toward the beams, on the stem side, no further than the room the
// beams leave along it, as the drawing draws them: along the line through
// the stem ends of a beam rising steeply (E5 held under A5 and F6), and as
// thick as the drawing makes them. The room was reckoned half way between
// the stems from beams of the usual thickness: where the drawing's beams are
// twice as thick, the tie came within 0.13 space of them at zoom 2 under the
// level beam, and within 0.05 to 0.07 space under the rising one, whose
// inner edge comes nearer the tie's middle than it does half way between
// the stems. On the screen at zoom 1 and 2 and printed, a quarter space of
// white (less a pixel row) stands between the tie and the beams, and every
// note sounds.
TEST_F(ImportedTies, AStemSideTieKeepsClearOfTheBeamsAsDrawn) {
    struct TCase {
        const char* what;
        const char* script;
        float beams;      // the drawing's beams this many times as thick
        std::size_t keys; // the notes that sound (the held head once)
    };
    const char* level = "for t, k in ((0, 84), (0, 86), (0.25, 83), (0.5, 84), (0.75, 83), (0.75, 84)):\n"
                        "    note(0, 0, k, t, 0.25)\n"
                        "note(0, 0, 76, 0.25, 0.5)\nnote(0, 0, 72, 1, 3)\n";
    const char* rising = "for t, k in ((0, 79), (0.25, 81), (0.5, 89), (0.75, 91)):\n"
                         "    note(0, 0, k, t, 0.25)\n"
                         "note(0, 0, 76, 0.25, 0.5)\nnote(0, 0, 72, 1, 3)\n";
    const TCase cases[] = {
        {"level beam", level, 1.0f, 8},
        {"level beam, heavier beams", level, 2.0f, 8},
        {"rising beam", rising, 1.0f, 6},
        {"rising beam, heavier beams", rising, 2.0f, 6},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The beams of the import and of the drawing alike.
        struct TBeamScale {
            explicit TBeamScale(float s) { BeamInkScaleForTest() = s; }
            ~TBeamScale() { BeamInkScaleForTest() = 1.0f; }
        } const scale(c.beams);
        ASSERT_TRUE(Import(c.script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const auto tied = FirstTie(v, {row});
        ASSERT_GE(tied.first, 0) << "no tie";
        const TCell& from = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(tied.first)];
        ASSERT_TRUE(HasWestChordNotes(from) && !IsStemFlipped(from)) << "a chord, its stem down";
        OnScreenAndPrinted(v, "stem_side_tie_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto tie = InkOf(probe, [&](const TInkItem& it) {
                return (it.row == row || it.row == row - 1) && it.col == tied.first && it.what == "Polygon";
            });
            const auto beams = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col != tied.first && it.what == "Polygon";
            });
            ASSERT_FALSE(tie.empty() || beams.empty()) << look.name;
            const double clear = Clearance(tie, beams) / space;
            tqtest::Figures("%s, %s: tie to the beams %.2f space\n", c.what, look.name, clear);
            EXPECT_GE(clear, 0.25 - 1.0 / space) << look.name;
        });
        EXPECT_EQ(PlayedKeys().size(), c.keys) << "every note sounds";
    }
}

// Each tie of a chord of a second held over the bar line reaches the chord
// it ties into (a tie that stops well short of its head reads as a struck
// note): it ends 0.1 to 0.4 space from the end chord's ink (its heads, stem
// and ledger lines), on the screen at zoom 1 and 2 and printed. Half E4 and
// F4, the stem up setting the F aside right of it: the ties ended 1.3 to 1.5
// spaces short of the heads, shortened as if a head stood aside on their
// side. C5 and D5, and G5 and A5 on a ledger line, the stems down setting the
// lower head aside left: the ties stopped 0.5 to 0.8 space before that head,
// and the upper tie into G5 and A5 a space before its ledger line, the
// shortening not counting how far the chord moved right clear of the bar
// line.
TEST_F(ImportedTies, TiesIntoAChordOfASecondReachItsHeads) {
    struct TCase {
        const char* what;
        const char* keys;
    } const cases[] = {{"E4 and F4, the stem up", "(64, 65)"},
                       {"C5 and D5, the stem down", "(72, 74)"},
                       {"G5 and A5 on a ledger line", "(79, 81)"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(std::string("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                                       "note(0, 0, 67, 0, 2)\nfor k in ") + c.keys +
                           ":\n    note(0, 0, k, 2, 4)\nnote(0, 0, 67, 6, 2)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::pair<int, int> ends = FirstTie(v, {row});
        const int from = ends.first, to = ends.second;
        ASSERT_GE(from, 0) << "no tie";
        ASSERT_TRUE(HasWestChordNotes(v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(to)]))
            << "the tie ends on a chord";
        OnScreenAndPrinted(v, "second_ties_in_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto chord = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == to && it.kind != TInkClass::Under && it.what != "Polygon";
            });
            // Where the heads and ledger lines start, which the ties end
            // before (or pass over a head set aside, to their own).
            int left = 1 << 30;
            for (const QPoint& p : InkOf(probe, [&](const TInkItem& it) {
                     return it.row == row && it.col == to && it.piece != TNotePiece::Stem &&
                            (it.piece == TNotePiece::Head || it.what == "FillRect");
                 }))
                left = std::min(left, p.x());
            int ties = 0;
            for (const TInkItem& tie : probe.Items()) {
                if (tie.row != row || tie.col != from || tie.what != "Polygon")
                    continue;
                ++ties;
                const auto ink = InkOf(probe, [&](const TInkItem& it) { return &it == &tie; });
                int right = ink.front().x();
                for (const QPoint& p : ink)
                    right = std::max(right, p.x());
                const double clear = Clearance(ink, chord) / space;
                const double reach = (left - right - 1) / space;
                tqtest::Figures("%s, %s: tie %d to the end chord %.2f space, its end to the heads' left %.2f\n",
                                c.what, look.name, ties, clear, reach);
                EXPECT_GE(clear, 0.1) << look.name << ", tie " << ties;
                // A pixel more where the tie's thin end falls between pixels.
                EXPECT_LE(reach, 0.4 + 1.0 / space + 1e-6) << look.name << ", tie " << ties;
            }
            EXPECT_EQ(ties, 2) << look.name;
        });
    }
}

// Long ties between two staves, as 5432gone's page 1 has them: in 5/4 both
// hands rest a dotted eighth, hold a chord for three and three quarter beats
// (a double-dotted half tied to a 16th) and strike an eighth; 16ths follow in
// the next bar, so that the system's spacing by its shortest value gives the
// ties most of the row. A tie bends about a space and a half at most however
// long it runs (there the top staff's tie under its chord dipped four spaces,
// into the tie over the bass staff's note: 138 pixels shared), on the screen
// and on the printed page.
TEST_F(ImportedTies, LongTiesStayFlatAndClearOfTheOtherStaff) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('time_signature', numerator=5, denominator=4))\n"
                       "for bar in range(0, 20, 10):\n"
                       "    for key in (62, 67, 71):\n"
                       "        note(0, 0, key, bar + 0.75, 3.75)\n"
                       "    note(0, 0, 74, bar + 4.5, 0.5)\n"
                       "    note(1, 1, 77, bar + 0.75, 3.75)\n"
                       "    note(1, 1, 74, bar + 4.5, 0.5)\n"
                       "    for i in range(40):\n"
                       "        note(0, 0, 72 + i % 3, bar + 5 + i * 0.125, 0.125)\n"));
    TMainControl& v = fx_->view;
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind ? "printed" : "screen");
        ShowAs(v, kind);
        const TInkProbe probe(v);
        if (kind == 0)
            tqtest::SavePngIfWanted(TPageImage(v).image, "long_ties");
        // The ties run level (each joins a head to the same head): the height
        // of the ink is the bend (a space and a half at most) and the stroke
        // (0.3 space at most).
        const double space = v.GetCellHeight() / 4.0;
        int ties = 0;
        for (const TInkItem& it : probe.Items())
            if (it.what == "Polygon" && it.box.width() > 20 * space &&
                v.PageSets[0][0][static_cast<size_t>(it.row)][static_cast<size_t>(it.col)].markType == 1) {
                ++ties;
                EXPECT_LE(it.box.height() / space, 1.8) << "a tie of cell (" << it.col << "," << it.row << ")";
            }
        EXPECT_EQ(ties, 8) << "three ties of each chord and one of each bass note, in two bars";
        ExpectNothingTouches(v, probe);
    }
    v.OutputKind = 0;
}

// A tie carried over a system break goes on from a mark before the first note
// of the next system: drawn from no note, it came down from the middle line
// through the heads it ends on (careless_perc), or ran level on the middle
// line far from them. Every bar ends on a chord or note held into the next,
// high over the staff or low under it: on every later system the carried tie
// comes in level with its head (its ink no taller than its bend and stroke, a
// space; it was near four spaces tall) and stops short of the heads, a
// quarter space from them at least and a space and a half at most (it stood
// 0.13 space from them, and 3.5 spaces from the low note), on the screen at
// zoom 1 and 2 and printed; its ink ends a fifth of a space or more before
// the heads' ink. So too where the notes are written half as large again
// (size 1.5), whose heads start further left in their cells: the tie ended
// where a head of size 1 starts, under the note under the staff 0.05 to
// 0.13 space before its head's ink.
TEST_F(ImportedTies, ATieCarriedOverTheSystemBreakComesInLevel) {
    struct TCase {
        const char* what;
        const char* keys;
        float size; // the size the notes are written at
    };
    const TCase cases[] = {{"a chord over the staff", "(79, 84)", 1.0f},
                           {"a note under the staff", "(60,)", 1.0f},
                           {"a chord over the staff, size 1.5", "(79, 84)", 1.5f},
                           {"a note under the staff, size 1.5", "(60,)", 1.5f}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(std::string("for b in range(12):\n    t = 4 * b\n    for i in range(8):\n"
                                       "        note(0, 0, 72, t + 1 + i / 4, 0.25)\n    for k in ") +
                           c.keys + ":\n        note(0, 0, k, t + 3, 2)\n"));
        TMainControl& v = fx_->view;
        const std::vector<int> rows = StaffRows(v);
        ASSERT_GE(rows.size(), 2u);
        SetNotesSize(rows, c.size);
        OnScreenAndPrinted(v, "carried_tie_level_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            for (std::size_t k = 1; k < rows.size(); ++k) {
                const int row = rows[k];
                const int first = NoteColumns(v, row).front();
                std::vector<const TInkItem*> ties;
                for (const TInkItem& it : probe.Items())
                    if (std::abs(it.row - row) <= 1 && it.col < first && it.what == "Polygon")
                        ties.push_back(&it);
                const auto isHead = [&](const TInkItem& it) {
                    return it.row == row && it.col == first && it.piece == TNotePiece::Head;
                };
                const auto heads = InkOf(probe, isHead);
                const QRect headBox = InkBox(probe, isHead);
                ASSERT_FALSE(ties.empty() || heads.empty()) << look.name << ", system " << k;
                for (const TInkItem* tie : ties) {
                    const double tall = tie->box.height() / space;
                    const auto ink = InkOf(probe, [&](const TInkItem& it) { return &it == tie; });
                    const double clear = Clearance(ink, heads) / space;
                    const double before = (headBox.left() - tie->box.right() - 1) / space;
                    tqtest::Figures("%s, system %zu, %s: carried tie %.2f space tall, %.2f space to the heads, "
                                    "ending %.2f space before them\n",
                                    c.what, k, look.name, tall, clear, before);
                    EXPECT_LE(tall, 1.0) << look.name << ", system " << k;
                    EXPECT_GE(clear, 0.25) << look.name << ", system " << k;
                    EXPECT_LE(clear, 1.5) << look.name << ", system " << k;
                    EXPECT_GE(before, 0.2) << look.name << ", system " << k;
                }
            }
        });
    }
}

// A chord held over the system break keeps a tie on each of its held notes
// on both sides of the break, each shaped as the chord's ties within a
// system: the upper note's above its head, the lower note's below. Bars of
// 16ths on C5, each ending on a held chord of two notes (over the staff, stems
// down; in the staff, stems up; on a grand staff, with a held chord in the
// bass staff too, whose ties keep to their own staff). Only the upper note's
// tie was drawn, out of the system and into the next, and a player read the
// lower note as struck again. The chord sounds once for each bar it is
// written in, held over the break. On the screen at zoom 1 and 2 and printed, two ties leave each
// system's last chord and two come in before each later system's first
// chord: each of these a quarter space or more from the heads and the other
// tie, the upper one's ink over the upper head's middle, the lower one's
// under the lower head's middle.
TEST_F(ImportedTies, EachHeldNoteOfAChordKeepsItsTieOverTheSystemBreak) {
    struct TCase {
        const char* what;
        std::vector<int> keys; // held pairs, low and high: one staff's, or a treble and a bass staff's
    };
    const TCase cases[] = {{"G5 and C6, stems down", {79, 84}},
                           {"E4 and A4, stems up", {64, 69}},
                           {"G5 and C6 over C3 and G3 on a grand staff", {79, 84, 48, 55}}};
    constexpr int kBars = 6;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t staves = c.keys.size() / 2;
        ASSERT_TRUE(Import(HeldChordBars(kBars, c.keys)));
        const std::vector<int> keys = PlayedKeys();
        for (int key : c.keys)
            EXPECT_EQ(std::count(keys.begin(), keys.end(), key), kBars) << "key " << key;
        TMainControl& v = fx_->view;
        const std::vector<int> staffRows = StaffRows(v);
        ASSERT_GE(staffRows.size(), 2 * staves);
        OnScreenAndPrinted(v, "chord_tie_carried_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            for (std::size_t s = 0; s < staves; ++s) {
                // The staff's rows, a system after another.
                std::vector<int> rows;
                for (std::size_t k = s; k < staffRows.size(); k += staves)
                    rows.push_back(staffRows[k]);
                for (std::size_t k = 1; k < rows.size(); ++k) {
                    const std::string where = std::string(look.name) + ", staff " + std::to_string(s) +
                                              ", system " + std::to_string(k);
                    SCOPED_TRACE(where);
                    // The chord ending the system before leaves it with a tie on each note too.
                    EXPECT_EQ(TiesLeavingTheRow(v, probe, rows[k - 1]), 2);
                    ExpectTwoHeldTiesComingIn(v, probe, rows[k], std::string(c.what) + ", " + where);
                }
            }
        });
    }
}

// A chord held over a page break keeps a tie on each held note as over a
// system break: the chord the ties come from ends the same staff of the last
// system of the page before. Bars of 16ths each ending on a held chord, as
// many as fill a page and run onto the next (a page holds twelve systems of
// one staff, six of a grand staff); a chord crosses every bar line, so one
// is held over the page's end. The chord before was looked for on the new
// page only: one tie came in, at its top note's height, and a player read the
// other note as struck again (the play list holds it). The keys sound once
// for each bar they are written in. On the screen at zoom 1 and 2 and
// printed, two ties leave the last system of page 1 on each staff and two
// come in before the first chord of page 2, each a quarter space or more from
// the heads and the other tie, the upper one over the upper head's middle,
// the lower one under the lower head's middle.
TEST_F(ImportedTies, EachHeldNoteOfAChordKeepsItsTieOverThePageBreak) {
    struct TCase {
        const char* what;
        std::vector<int> keys; // held pairs, low and high: one staff's, or a treble and a bass staff's
        int bars;
    };
    const TCase cases[] = {{"G5 and C6, stems down", {79, 84}, 40},
                           {"E4 and A4, stems up", {64, 69}, 40},
                           {"G5 and C6 over C3 and G3 on a grand staff", {79, 84, 48, 55}, 24}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t staves = c.keys.size() / 2;
        ASSERT_TRUE(Import(HeldChordBars(c.bars, c.keys)));
        const std::vector<int> keys = PlayedKeys();
        for (int key : c.keys)
            EXPECT_EQ(std::count(keys.begin(), keys.end(), key), c.bars) << "key " << key;
        TMainControl& v = fx_->view;
        ASSERT_GE(v.PageSets[0].size(), 2u);
        const std::vector<int> onPage1 = StaffRows(v, 0), onPage2 = StaffRows(v, 1);
        ASSERT_GE(onPage1.size(), 2 * staves);
        ASSERT_GE(onPage2.size(), staves);
        for (std::size_t s = 0; s < staves; ++s) {
            // The held chord crosses the page's end: the last note of page 1's
            // staff is a chord tied on to the row's end, and page 2's staff
            // starts on a chord.
            const int row = onPage1[onPage1.size() - staves + s];
            const TCell& last =
                v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(NoteColumns(v, row).back())];
            EXPECT_EQ(GetChordNoteCount(last), 1) << "staff " << s;
            EXPECT_EQ(last.markType, 1) << "staff " << s;
            EXPECT_GE(last.iEnd, v.Cols - 1) << "staff " << s;
            const int next = onPage2[s];
            const int at = NoteColumns(v, next, 1).front();
            const TCell& first = v.PageSets[0][1][static_cast<size_t>(next)][static_cast<size_t>(at)];
            EXPECT_EQ(GetChordNoteCount(first), 1) << "staff " << s;
        }
        const std::string png = "chord_tie_over_page_" + std::to_string(&c - cases);
        v.CurPage = 0;
        OnScreenAndPrinted(v, png + "_p1", [&](const TLook& look, const TInkProbe& probe) {
            for (std::size_t s = 0; s < staves; ++s)
                EXPECT_EQ(TiesLeavingTheRow(v, probe, onPage1[onPage1.size() - staves + s]), 2)
                    << look.name << ", staff " << s;
        });
        v.CurPage = 1;
        OnScreenAndPrinted(v, png + "_p2", [&](const TLook& look, const TInkProbe& probe) {
            for (std::size_t s = 0; s < staves; ++s) {
                const std::string where =
                    std::string(look.name) + ", staff " + std::to_string(s) + ", page 2";
                SCOPED_TRACE(where);
                ExpectTwoHeldTiesComingIn(v, probe, onPage2[s], std::string(c.what) + ", " + where);
            }
        });
        v.CurPage = 0;
    }
}

// A tie into a whole note with a sign ends short of the sign where it is
// drawn: a B flat held from the last beat of a bar into a whole note of the
// next writes its flat again in the new bar, bar after bar over a bass of
// eighths, three bars to a system, so that some ties run within a system and
// some are carried over a system break (chemistry_lab's page 5). The sign was
// placed as if the whole note's wider head started where a black one does,
// 0.09 column right of where it starts, and the tie, ending short of that
// place, ran into the flat (the carried one; the others kept 0.13 space at
// zoom 1). On the screen at zoom 1 and 2 and printed, a quarter space stands
// between a tie and the flat; a tie carried in ends where it ends before any
// sign, and keeps an eighth of a space from the flat's ink at least.
TEST_F(ImportedTies, ATieEndsShortOfAWholeNotesSign) {
    ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('key_signature', key='C'))\n"
                       "for b in range(0, 24, 2):\n"
                       "    note(0, 0, 72, 4 * b, 3)\n"
                       "    note(0, 0, 70, 4 * b + 3, 5)\n"
                       "    for i in range(16):\n"
                       "        note(1, 1, 48, 4 * b + i / 2, 0.5)\n"));
    TMainControl& v = fx_->view;
    // The ties into a whole note with a sign: the staff's row, the tie's
    // column (before the first note where it is carried in) and its end.
    struct TTie {
        int row, from, to;
        bool carried;
    };
    std::vector<TTie> ties;
    for (int row : StaffRows(v)) {
        const std::vector<int> notes = NoteColumns(v, row);
        for (int r : {row - 1, row})
            for (int col = 1; col < v.Cols; ++col) {
                const TCell& c = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(col)];
                if (c.markType != 1 || c.iEnd <= col || c.iEnd >= v.Cols)
                    continue;
                const TCell& end = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(c.iEnd)];
                if (IsWestNoteCell(end, 1) && IsWholeNoteValue(end) && HeadSignLeft(end) < 1.0f)
                    ties.push_back({row, col, c.iEnd, !notes.empty() && col < notes.front()});
            }
    }
    const auto carried = std::count_if(ties.begin(), ties.end(), [](const TTie& t) { return t.carried; });
    ASSERT_GE(carried, 1) << "a tie carried over a system break";
    ASSERT_GE(ties.size() - static_cast<std::size_t>(carried), 1u) << "a tie within a system";
    OnScreenAndPrinted(v, "tie_whole_sign", [&](const TLook& look, const TInkProbe& probe) {
        for (const TTie& t : ties) {
            const std::optional<double> clear = TieClearOfSigns(v, probe, t.row, t.from, t.to, false);
            ASSERT_TRUE(clear) << "tie from " << t.from << " to " << t.to;
            tqtest::Figures("%s, %s tie to column %d: tie to the flat %.2f space\n", look.name,
                            t.carried ? "carried" : "held", t.to, *clear);
            EXPECT_GE(*clear, t.carried ? 0.125 : 0.25) << look.name << ", tie to column " << t.to;
        }
    });
}

// A note tied on and on, its ties under the heads (its stem up): the tie
// coming in ended under the head where the tie going on starts, and the two
// met (moo_redfarn's bass holds G from a long note into a triplet eighth
// tied on again; the triplet's note keeps its tie in the row above, its own
// row holding the triplet's mark). A G held from a quarter over the bar line,
// and a half note tied into a triplet eighth tied on: wherever a note is tied
// in and tied on, a quarter space of white at least parts the tie coming in
// from the one going on, on the screen at zoom 1 and 2 and printed (they
// touched, or stood 0.13 space into each other at zoom 1). The triplet's G
// stands under its moving notes, so that it is tied in and on as one head.
TEST_F(ImportedTies, TiesOfANoteTiedOnAndOnDoNotMeet) {
    struct TCase {
        const char* what;
        const char* script;
    };
    const TCase cases[] = {
        {"a note held over the bar line", "note(0, 0, 67, 1, 6)\nnote(0, 0, 72, 7, 1)\n"},
        {"a long note into a triplet",
         "note(0, 0, 67, 0, 2 + 2 / 3)\nnote(0, 0, 72, 2, 1 / 3)\nnote(0, 0, 76, 2 + 1 / 3, 1 / 3)\n"
         "note(0, 0, 74, 2 + 2 / 3, 1 / 3)\nnote(0, 0, 67, 3, 1)\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(c.script));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        // The ties of the staff (a triplet's note keeps its tie in the row
        // above): the column each starts on and the one it ends on.
        std::map<int, int> ties;
        for (int r : {row - 1, row})
            for (int col = 1; col < v.Cols; ++col) {
                const TCell& cell = v.PageSets[0][0][static_cast<size_t>(r)][static_cast<size_t>(col)];
                if (cell.markType == 1 && cell.iEnd > col)
                    ties[col] = cell.iEnd;
            }
        int chains = 0;
        OnScreenAndPrinted(v, std::string("tied_on_and_on_") + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            // The tie a column starts, drawn with its note.
            auto tie = [&](int col) {
                return InkOf(probe, [&](const TInkItem& it) {
                    return (it.row == row || it.row == row - 1) && it.col == col && it.what == "Polygon";
                });
            };
            for (const auto& [col, to] : ties) {
                if (!ties.count(to))
                    continue;
                ++chains;
                const auto in = tie(col), out = tie(to);
                ASSERT_FALSE(in.empty() || out.empty()) << "ties from " << col << " and " << to;
                const double clear = Clearance(in, out) / space;
                tqtest::Figures("%s, %s: tie into column %d to the tie going on %.2f space\n", c.what, look.name, to,
                                clear);
                EXPECT_GE(clear, 0.25) << look.name << ", ties from " << col << " and " << to;
            }
        });
        EXPECT_GE(chains, 3) << "a note tied in and tied on, in every look";
    }
}

// A note tied into the top head of a chord that is tied on again
// (no_work_song holds a note into a chord over the beat and the chord on to a
// higher one): both ties bend over the heads, and the one coming in ended
// where the chord's own tie starts, on its top head, so that the two met at
// a point. On every page of the song no tie touches a tie of its row that a
// chord starts, at zoom 1 and 2.
TEST_F(ImportedTies, ATieIntoAChordTiedOnStopsShortOfTheChordsTie) {
    std::vector<std::string> found;
    if (!SongCollisions(fx_->view, "no_work_song_redfarn",
                        [](const TCollision& c, const TCell& a, const TCell& b) {
                            return c.whatA == "Polygon" && c.whatB == "Polygon" && c.rowA == c.rowB && a.markType == 1 &&
                                   b.markType == 1 && (HasWestChordNotes(a) || HasWestChordNotes(b));
                        },
                        found))
        GTEST_SKIP() << "openttd-openmsx is not installed";
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// A chord's tie on the side of its stems going up, two beamed eighths holding
// their top C over the beat (no_work_song's bass chords): the tie ran from
// the stem end, along the beam and over it, out among the notes of the staff
// above. It bends over the top heads, under the beam, clear of both, on the
// screen and on the printed page.
TEST_F(ImportedTies, AChordsTieOnTheStemSideStaysAtTheHeads) {
    ASSERT_TRUE(Import("note(0, 0, 62, 0, 0.5)\nnote(0, 0, 69, 0, 0.5)\n"
                       "note(0, 0, 64, 0.5, 0.5)\nnote(0, 0, 72, 0.5, 1)\n"
                       "note(0, 0, 65, 1, 0.5)\nnote(0, 0, 67, 1.5, 0.5)\nnote(0, 0, 69, 2, 2)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const std::pair<int, int> ends = FirstTie(v, {row});
    const int from = ends.first, to = ends.second;
    ASSERT_GE(from, 0) << "no tie";
    const TCell& start = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(from)];
    ASSERT_TRUE(HasWestChordNotes(start) && IsStemFlipped(start)) << "the tie starts on a chord, its stem up";
    OnScreenAndPrinted(v, "stem_side_tie", [&](const TLook& look, const TInkProbe& probe) {
        const double space = v.GetCellHeight() / 4.0;
        // The start chord's stem; the tie starts right of it, where the beam
        // drawn from the same column ends.
        const QRect stem = InkBox(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == from && it.what == "FillRect";
        });
        const auto tie = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col == from && it.what == "Polygon" && it.box.left() > stem.right();
        });
        const auto beams = InkOf(probe, [&](const TInkItem& it) {
            return it.row == row && it.col <= to + 1 && it.what == "Polygon" &&
                   !(it.col == from && it.box.left() > stem.right());
        });
        const QRect heads = InkBox(probe, [&](const TInkItem& it) {
            return it.row == row && (it.col == from || it.col == to) && it.what != "FillRect" &&
                   it.what != "Polygon";
        });
        ASSERT_FALSE(tie.empty() || beams.empty() || heads.isEmpty()) << look.name;
        int tieBottom = tie.front().y();
        for (const QPoint& p : tie)
            tieBottom = std::max(tieBottom, p.y());
        const double toBeam = Clearance(tie, beams) / space;
        const double overHeads = (heads.top() - tieBottom) / space;
        tqtest::Figures("%s: tie to the beams %.2f space, its lowest ink %.2f space over the top heads\n",
                        look.name, toBeam, overHeads);
        EXPECT_GE(toBeam, 0.25) << look.name;
        EXPECT_LE(std::fabs(overHeads), 1.0) << look.name;
    });
}

// A chord tied by one outer head into a single note (no_work_song holds the
// low C of a chord, its stem up, on into the next beat): the tie stands at
// the tied head, below the chord where its lowest head goes on, above where
// its highest does, whichever way the stem goes. The tie of a chord kept the
// side it was written with, above, and bent over the chord from its top head
// into the low C, out among the beams and notes of the staff above. Measured
// on the screen and printed: the tie's ink stands below the middle of the
// lowest head or above the middle of the highest, clear of the heads, and
// clear of the held note's tie into the chord, which ended where the
// chord's tie under the heads starts and met it there.
TEST_F(ImportedTies, AChordsTieStandsAtTheHeadItTies) {
    struct TCase {
        const char* what;
        const char* script;
        bool below;
    };
    // A note held from the first beat to the third, where another struck
    // under or over it on the second sounds on to the fourth: the chord of
    // the two on the second beat ties its new note on alone.
    const TCase cases[] = {
        {"the lowest head tied, the stem up", "note(0, 0, 67, 0, 2)\nnote(0, 0, 60, 1, 2)\n", true},
        {"the lowest head tied, the stem down", "note(0, 0, 79, 0, 2)\nnote(0, 0, 72, 1, 2)\n", true},
        {"the highest head tied, the stem up", "note(0, 0, 60, 0, 2)\nnote(0, 0, 67, 1, 2)\n", false},
        {"the highest head tied, the stem down", "note(0, 0, 72, 0, 2)\nnote(0, 0, 79, 1, 2)\n", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(std::string(c.script) + "note(0, 0, 65, 3, 1)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        // The chord's tie, and the single note it ends on.
        int from = -1;
        for (int col = 1; col < v.Cols && from < 0; ++col)
            if (cells[static_cast<size_t>(col)].markType == 1 && HasWestChordNotes(cells[static_cast<size_t>(col)]))
                from = col;
        ASSERT_GT(from, 0) << "no chord ties on";
        const int to = cells[static_cast<size_t>(from)].iEnd;
        ASSERT_TRUE(to > from && to < v.Cols && IsWestNoteCell(cells[static_cast<size_t>(to)], 1) &&
                    !HasWestChordNotes(cells[static_cast<size_t>(to)]))
            << "the chord's tie ends on a single note";
        // The held note's tie into the chord.
        const std::vector<int> notes = NoteColumns(v, row);
        ASSERT_FALSE(notes.empty());
        const int held = notes.front();
        ASSERT_EQ(cells[static_cast<size_t>(held)].iEnd, from) << "the held note ties into the chord";
        OnScreenAndPrinted(v, "chord_tie_" + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto tie = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == from && it.what == "Polygon";
            });
            const auto heads = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == from && it.what != "FillRect" && it.what != "Polygon";
            });
            const QRect headBox = InkBox(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == from && it.what != "FillRect" && it.what != "Polygon";
            });
            ASSERT_FALSE(tie.empty() || heads.empty()) << look.name;
            int top = tie.front().y(), bottom = top;
            for (const QPoint& p : tie) {
                top = std::min(top, p.y());
                bottom = std::max(bottom, p.y());
            }
            // The middle of the lowest head and of the highest.
            const double lowMiddle = headBox.bottom() - 0.5 * space, highMiddle = headBox.top() + 0.5 * space;
            tqtest::Figures("%s, %s: tie %.2f..%.2f space from the chord's top, the chord %.2f high\n", c.what,
                            look.name, (top - headBox.top()) / space, (bottom - headBox.top()) / space,
                            headBox.height() / space);
            if (c.below)
                EXPECT_GE(top, lowMiddle) << look.name << ": the tie is not below the chord";
            else
                EXPECT_LE(bottom, highMiddle) << look.name << ": the tie is not above the chord";
            EXPECT_GT(Clearance(tie, heads), 0.0) << look.name;
            // Where the tie coming in ends at the head the chord's tie starts
            // from, it stops short of it: the two met at a point.
            const auto in = InkOf(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == held && it.what == "Polygon";
            });
            ASSERT_FALSE(in.empty()) << look.name;
            EXPECT_GT(Clearance(tie, in), 0.0) << look.name << ": the tie into the chord meets the chord's tie";
        });
    }
}

// Four-note chords held over the bar line (in 4/4 from beats 2, 6 and 10):
// each head is tied to its own in the next bar, the ties of a chord stacked a
// space apart. The inner tie of the chord from the bottom line ran along the
// top line, the inner one under it along the bottom line, each filling with
// its line into one black lens. Printed and on the screen at zoom 1 and 2,
// white stands between any two ties of a chord, and at its middle each tie
// keeps clear of the staff lines: inside the staff it bends into a space,
// outside it keeps a fifth of a space off the outer line.
TEST_F(ImportedTies, StackedTiesOfAChordKeepWhiteBetweenThemAndOffTheLines) {
    ASSERT_TRUE(Import("for key in (64, 67, 71, 74):\n"
                       "    note(0, 0, key, 2, 4)\n"
                       "for key in (60, 64, 67, 72):\n"
                       "    note(0, 0, key, 6, 4)\n"
                       "for key in (65, 69, 72, 76):\n"
                       "    note(0, 0, key, 10, 4)\n"));
    TMainControl& v = fx_->view;
    const int row = StaffRows(v)[0];
    const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
    std::vector<int> chords;
    for (int col = 1; col < v.Cols; ++col) {
        const TCell& c = cells[static_cast<size_t>(col)];
        if (c.markType == 1 && c.iEnd > col && c.westChordArray().size() == 3 &&
            cells[static_cast<size_t>(c.iEnd)].westChordArray().size() == 3)
            chords.push_back(col);
    }
    ASSERT_EQ(chords.size(), 3u) << "each chord tied over its bar line to the same chord";
    OnScreenAndPrinted(v, "stacked_chord_ties", [&](const TLook& look, const TInkProbe& probe) {
        SCOPED_TRACE(look.name);
        const double space = v.GetCellHeight() / 4.0;
        // The staff's lines, each as the row of its middle (the staff is one
        // system wide on this page: its lines are the long rules of the row).
        std::vector<std::vector<QPoint>> lines;
        for (const TInkItem& it : probe.Items())
            if (it.row == row && it.kind == TInkClass::Under && it.box.width() > 3 * v.GetCellWidth())
                lines.push_back(InkOf(probe, [&](const TInkItem& o) { return &o == &it; }));
        ASSERT_FALSE(lines.empty());
        for (int from : chords) {
            SCOPED_TRACE("the chord of column " + std::to_string(from));
            std::vector<std::vector<QPoint>> ties;
            std::vector<QRect> boxes;
            for (const TInkItem& it : probe.Items())
                if (it.row == row && it.col == from && it.what == "Polygon") {
                    ties.push_back(InkOf(probe, [&](const TInkItem& o) { return &o == &it; }));
                    boxes.push_back(it.box);
                }
            ASSERT_EQ(ties.size(), 4u) << "a tie for each head";
            double least = 1e9, offLine = 1e9;
            for (size_t a = 0; a < ties.size(); ++a) {
                for (size_t b = a + 1; b < ties.size(); ++b)
                    least = std::min(least, Clearance(ties[a], ties[b]) / space);
                // The tie's middle: its ink within half a space of its box's
                // middle column, and the lines' ink over those columns.
                const int mid = boxes[a].center().x();
                auto middleOf = [&](const std::vector<QPoint>& ink) {
                    std::vector<QPoint> out;
                    for (const QPoint& p : ink)
                        if (std::abs(p.x() - mid) <= 0.5 * space)
                            out.push_back(p);
                    return out;
                };
                const std::vector<QPoint> apex = middleOf(ties[a]);
                ASSERT_FALSE(apex.empty());
                for (const std::vector<QPoint>& line : lines)
                    offLine = std::min(offLine, Clearance(apex, middleOf(line)) / space);
            }
            tqtest::Figures("%s, the chord of column %d: ties %.2f spaces apart at least, their middles %.2f off "
                            "the lines\n",
                            look.name, from, least, offLine);
            EXPECT_GE(least, 0.4) << "stacked ties run into one";
            // A pixel of white at zoom 1 at least.
            EXPECT_GE(offLine, look.kind == 1 ? 0.15 : 0.1) << "a tie runs along a staff line";
        }
    });
}

// Dotted notes held over the bar line, each tied to its own in the next bar:
// chords of three and four notes high and low on the staff (stems down and
// up, ties above and below), with a second among them or not, in 2/4, 3/8,
// 6/8 and 12/8, and a dotted note alone. A chord's ties started beside its
// heads, where its dots stand: the tie of its top note ran through the dot
// moved up into the space above it. On the screen at zoom 1 and 2 and
// printed, white stands between each tie and every dot of the note it starts
// from.
TEST_F(ImportedTies, TiesFromDottedNotesKeepClearOfTheirDots) {
    struct TCase {
        const char* name;
        int num, den;
        double start, beats; // in quarters
        std::vector<int> keys;
    };
    const TCase cases[] = {
        {"a high triad in 2/4", 2, 4, 0.5, 3.0, {72, 76, 79}},
        {"a low triad in 2/4", 2, 4, 0.5, 3.0, {60, 64, 67}},
        {"a high chord with a second in 2/4", 2, 4, 0.5, 3.0, {74, 77, 79}},
        {"a high four-note chord in 3/8", 3, 8, 0.0, 3.0, {71, 74, 77, 81}},
        {"a low chord with a second in 6/8", 6, 8, 1.5, 3.0, {57, 60, 62}},
        {"a high chord in 6/8", 6, 8, 1.5, 3.0, {76, 79, 84}},
        {"a middle chord in 12/8", 12, 8, 4.5, 3.0, {65, 69, 72}},
        {"a dotted note alone in 6/8", 6, 8, 1.5, 3.0, {77}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string keys;
        for (int k : c.keys)
            keys += (keys.empty() ? "" : ", ") + std::to_string(k);
        ASSERT_TRUE(Import("at(0, 0, mido.MetaMessage('time_signature', numerator=" + std::to_string(c.num) +
                           ", denominator=" + std::to_string(c.den) + "))\n"
                           "for key in (" + keys + ",):\n"
                           "    note(0, 0, key, " + std::to_string(c.start) + ", " + std::to_string(c.beats) +
                           ")\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const TCellRow& cells = v.PageSets[0][0][static_cast<size_t>(row)];
        int from = -1;
        for (int col = 1; col < v.Cols && from < 0; ++col) {
            const TCell& cell = cells[static_cast<size_t>(col)];
            if (cell.markType == 1 && cell.iEnd > col && (cell.option & 0x8u) &&
                cell.westChordArray().size() + 1 == c.keys.size())
                from = col;
        }
        ASSERT_GT(from, 0) << "a dotted note tied on";
        const std::string png = "tie_from_dots_" + std::to_string(&c - cases);
        OnScreenAndPrinted(v, png, [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const double space = v.GetCellHeight() / 4.0;
            std::vector<std::vector<QPoint>> dots, ties;
            for (const TInkItem& it : probe.Items()) {
                if (it.row != row || it.col != from)
                    continue;
                if (it.piece == TNotePiece::Dot)
                    dots.push_back(InkOf(probe, [&](const TInkItem& o) { return &o == &it; }));
                else if (it.what == "Polygon")
                    ties.push_back(InkOf(probe, [&](const TInkItem& o) { return &o == &it; }));
            }
            ASSERT_EQ(dots.size(), c.keys.size()) << "a dot for each head";
            ASSERT_EQ(ties.size(), c.keys.size()) << "a tie for each head";
            double least = 1e9;
            for (const auto& tie : ties)
                for (const auto& dot : dots)
                    least = std::min(least, Clearance(tie, dot) / space);
            tqtest::Figures("%s, %s: the ties %.2f spaces off the dots at least\n", c.name, look.name, least);
            // A pixel of white at zoom 1 at least.
            EXPECT_GE(least, look.kind == 1 ? 0.15 : 0.12) << "a tie touches a dot";
        });
    }
}

// A chord's ties start right of its heads where the drawing places them, and
// the import keeps the room such a tie takes before the next signs: with the
// heads' box drawn 1.4 times as wide (as a wider head glyph would have it),
// the ties of a chord of a second (F sharp 4 and G4, the stem up setting the
// G aside right of it) start as much further right, clear of the heads, and
// end a quarter space short of the next chord's natural, on the screen and
// printed. The tie's start was its own copy of the heads' reach.
TEST_F(ImportedTies, AChordsTieStartFollowsTheHeadsBox) {
    struct TWider {
        explicit TWider(float s) { HeadWidthScaleForTest() = s; }
        ~TWider() { HeadWidthScaleForTest() = 1.0f; }
    };
    std::map<std::string, double> starts[2];
    for (const float scale : {1.0f, 1.4f}) {
        SCOPED_TRACE(scale);
        const TWider wider(scale);
        ASSERT_TRUE(Import("note(0, 0, 67, 0, 2)\nnote(0, 0, 66, 0, 1)\nnote(0, 0, 65, 1, 1)\n"
                           "note(0, 0, 72, 2, 2)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_GE(cols.size(), 2u);
        OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
            const double space = v.GetCellHeight() / 4.0;
            const auto tie = InkOf(probe, [&](const TInkItem& it) {
                return (it.row == row || it.row == row - 1) && it.col == cols[0] && it.what == "Polygon";
            });
            const QRect heads = InkBox(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == cols[0] && it.piece == TNotePiece::Head;
            });
            ASSERT_FALSE(tie.empty() || heads.isNull()) << look.name;
            int tieLeft = tie.front().x();
            for (const QPoint& p : tie)
                tieLeft = std::min(tieLeft, p.x());
            // From the left edge of the heads' ink, which the wider box leaves.
            starts[scale > 1.0f ? 1 : 0][look.name] = (tieLeft - heads.left()) / space;
            const std::optional<double> clear = TieClearOfSigns(v, probe, row, cols[0], cols[1], true);
            ASSERT_TRUE(clear) << look.name;
            tqtest::Figures("heads box x%.1f, %s: tie starts %.2f space right of the heads' left, "
                            "%.2f from the sign\n",
                            scale, look.name, starts[scale > 1.0f ? 1 : 0][look.name], *clear);
            EXPECT_GE(*clear, 0.25) << look.name;
        });
    }
    // The box is 0.4 of a head (1.18 spaces) wider.
    for (const TLook& look : kLooks)
        EXPECT_NEAR(starts[1][look.name] - starts[0][look.name], 0.4 * 1.18, 0.15) << look.name;
}

// A whole chord's ties start and end where the head glyph's box puts the
// heads' ink: with the box reported 1.4 times as wide about its middle (as a
// wider head glyph would have it), the ties of C5 with E5, and of C5 with D5
// (a second: the D set aside left, the C's tie ending a quarter space short
// of it) held over the bar line start further right of the first chord's
// heads and end further left of the second's, each by a fifth of the heads'
// drawn width (within 0.15 space), on the screen at zoom 1 and 2 and
// printed. The tie short of the set-aside head had ended where a copy of the
// head's left edge said, whatever the glyph.
TEST_F(ImportedTies, AWholeChordsTiesFollowTheHeadGlyphsBox) {
    struct TWider {
        explicit TWider(float s) { HeadInkScaleForTest() = s; }
        ~TWider() { HeadInkScaleForTest() = 1.0f; }
    };
    struct TCase {
        const char* what;
        int high; // over C5
    } const cases[] = {{"a third", 76}, {"a second", 74}};
    for (const TCase& c : cases) {
        std::map<std::string, std::pair<double, double>> ends[2];
        std::map<std::string, double> width;
        for (const float scale : {1.0f, 1.4f}) {
            SCOPED_TRACE(std::string(c.what) + ", head glyph's box x" + std::to_string(scale));
            const TWider wider(scale);
            ASSERT_TRUE(Import("for k in (72, " + std::to_string(c.high) +
                               "):\n    note(0, 0, k, 0, 8)\nnote(0, 0, 72, 8, 4)\n"));
            TMainControl& v = fx_->view;
            const int row = StaffRows(v)[0];
            const std::vector<int> cols = NoteColumns(v, row);
            ASSERT_GE(cols.size(), 2u);
            OnScreenAndPrinted(v, [&](const TLook& look, const TInkProbe& probe) {
                const double space = v.GetCellHeight() / 4.0;
                auto heads = [&](int col) {
                    return InkBox(probe, [&](const TInkItem& it) {
                        return it.row == row && it.col == col && it.piece == TNotePiece::Head;
                    });
                };
                const QRect from = heads(cols[0]), to = heads(cols[1]);
                // The ties start together; the one that ends first is the one
                // a head set aside is in the way of.
                std::optional<int> left, right;
                for (const TInkItem& it : probe.Items())
                    if ((it.row == row || it.row == row - 1) && it.col == cols[0] && it.what == "Polygon") {
                        left = std::min(left.value_or(it.box.left()), it.box.left());
                        right = std::min(right.value_or(it.box.right()), it.box.right());
                    }
                ASSERT_FALSE(!left || from.isNull() || to.isNull()) << look.name;
                const double start = (*left - (from.right() + 1)) / space;
                const double end = (to.left() - (*right + 1)) / space;
                ends[scale > 1.0f ? 1 : 0][look.name] = {start, end};
                for (const TInkItem& it : probe.Items())
                    if (it.row == row && it.col == cols[0] && it.piece == TNotePiece::Head)
                        width[look.name] = std::max(width[look.name], it.box.width() / space);
                tqtest::Figures("%s, head glyph's box x%.1f, %s: the ties start %.2f space right of the heads, "
                                "one ends %.2f space left of the next ones\n",
                                c.what, scale, look.name, start, end);
            });
        }
        for (const TLook& look : kLooks) {
            SCOPED_TRACE(std::string(c.what) + ", " + look.name);
            // A head's width, as drawn at either scale (the glyph is the same).
            const double by = 0.2 * width[look.name];
            EXPECT_NEAR(ends[1][look.name].first - ends[0][look.name].first, by, 0.15);
            EXPECT_NEAR(ends[1][look.name].second - ends[0][look.name].second, by, 0.15);
        }
    }
}

// The ties out of a whole chord start just right of its heads, where the
// drawing stands them: a whole chord's heads are wider than black ones, and
// it sets a second's head aside to the left. C5 with D5 (a second) and C5
// with E5 (a third) held for two bars, tied over the bar line into the same
// chord: the ties start clear of the heads' ink and within a quarter space
// of it, on the screen at zoom 1 and 2 and printed. The tie's start had
// taken the second's head as set aside to the right, past a black head's
// reach (0.8 to 1 space right of the heads), and a third's heads as black
// ones (their ties started 0.2 to 0.3 space inside the heads' ink).
TEST_F(ImportedTies, TiesOutOfAWholeChordStartAtItsHeads) {
    struct TCase {
        const char* what;
        int high; // over C5
    } const cases[] = {{"a second", 74}, {"a third", 76}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import("for k in (72, " + std::to_string(c.high) +
                           "):\n    note(0, 0, k, 0, 8)\nnote(0, 0, 72, 8, 4)\n"));
        TMainControl& v = fx_->view;
        const int row = StaffRows(v)[0];
        const std::vector<int> cols = NoteColumns(v, row);
        ASSERT_GE(cols.size(), 2u);
        const TCell& chord = v.PageSets[0][0][static_cast<size_t>(row)][static_cast<size_t>(cols[0])];
        ASSERT_EQ(chord.Note, 1) << "a whole chord";
        ASSERT_EQ(chord.westChordArray().size(), 1u) << "of two heads";
        OnScreenAndPrinted(v, std::string("whole_chord_tied_") + std::to_string(&c - cases),
                           [&](const TLook& look, const TInkProbe& probe) {
            SCOPED_TRACE(look.name);
            const double space = v.GetCellHeight() / 4.0;
            const auto ties = InkOf(probe, [&](const TInkItem& it) {
                return (it.row == row || it.row == row - 1) && it.col == cols[0] && it.what == "Polygon";
            });
            const QRect heads = InkBox(probe, [&](const TInkItem& it) {
                return it.row == row && it.col == cols[0] && it.piece == TNotePiece::Head;
            });
            ASSERT_FALSE(ties.empty() || heads.isNull());
            int tieLeft = ties.front().x();
            for (const QPoint& p : ties)
                tieLeft = std::min(tieLeft, p.x());
            const double start = (tieLeft - (heads.right() + 1)) / space;
            tqtest::Figures("%s, %s: the ties start %.2f space right of the whole chord's heads\n", c.what,
                            look.name, start);
            EXPECT_GE(start, 0.0);
            EXPECT_LE(start, 0.25);
            ExpectNothingTouches(v, probe);
        });
    }
}
