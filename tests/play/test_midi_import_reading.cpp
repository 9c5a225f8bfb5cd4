// Imported notes as a musician reads them: a file built here is imported
// onto a new score, and the written staff is read back from the cells
// (letter, accidental and octave; value, dots and ties; rests and bar
// lines). The export is read back with python3-mido: every note the file
// strikes is struck once, where the file strikes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "model/modTQCellAccess.h"
#include "model/modTQKeys.h"
#include "model/modTQPredicates.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQMidiBytes.h"
#include "tests/play/TQMidiPathTest.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

using tqtest::SmfFile;
using tqtest::TSmfTrack;

namespace {

// A note of a test file: onset and length in ticks, key.
struct TFileNote {
    long on, len;
    int key;
};

constexpr int kPpq = 480;

void PutEvent(TSmfTrack& t, uint32_t delta, const std::vector<int>& b) { t.Ev(delta, {b[0], b[1], b[2]}); }

// A format-0 file at 120 of the notes (channel 0), with an optional key
// signature (sharps, negative for flats) and time signature.
std::string FileOf(const std::vector<TFileNote>& notes, int num = 4, int denPower = 2, bool keySig = false,
                   int sharps = 0, bool minor = false) {
    struct TEv {
        long at;
        int order; // note-offs before note-ons at one tick
        std::vector<int> bytes;
    };
    std::vector<TEv> evs;
    for (const TFileNote& n : notes) {
        evs.push_back({n.on, 1, {0x90, n.key, 90}});
        evs.push_back({n.on + n.len, 0, {0x80, n.key, 0}});
    }
    std::stable_sort(evs.begin(), evs.end(),
                     [](const TEv& a, const TEv& b) { return std::tie(a.at, a.order) < std::tie(b.at, b.order); });
    TSmfTrack t;
    t.Ev(0, {0xFF, 0x58, 0x04, num, denPower, 0x18, 0x08});
    if (keySig)
        t.Ev(0, {0xFF, 0x59, 0x02, sharps & 0xFF, minor ? 1 : 0});
    long at = 0;
    for (const TEv& e : evs) {
        PutEvent(t, static_cast<uint32_t>(e.at - at), e.bytes);
        at = e.at;
    }
    t.End();
    return SmfFile(0, kPpq, {t});
}

// A note of a line written with mido: onset and length in beats, key.
struct TBeatNote {
    double beat, beats;
    int key;
};

std::string Join(const std::vector<std::string>& v);

class MidiImportReading : public tqtest::TMidiPathTest {
  protected:
    // A file written by mido from beat notes: the cells the import writes and
    // the notes its export plays.
    struct TWrittenCase {
        const char* what;
        std::vector<TBeatNote> notes;
        std::vector<std::string> written;
        std::vector<std::tuple<long, int, long>> exported; // onset, key, length in ticks
    };
    void CheckWritten(const std::vector<TWrittenCase>& cases) {
        for (const TWrittenCase& c : cases) {
            SCOPED_TRACE(c.what);
            ASSERT_TRUE(ImportWrittenByMido(c.notes));
            EXPECT_EQ(Written(), c.written) << Join(Written());
            EXPECT_EQ(Exported(), c.exported);
        }
    }
    bool Import(const std::string& bytes) {
        path_ = (dir_ / "in.mid").string();
        tqtest::WriteBytesFile(path_, bytes);
        TMIDIReader reader;
        return reader.ImportMIDIFile(path_);
    }
    // A line in 4/4 written by python3-mido (channel 0, 480 ticks a quarter), imported.
    bool ImportWrittenByMido(const std::vector<TBeatNote>& notes) {
        std::string body = "at(0, 0, mido.MetaMessage('time_signature', numerator=4, denominator=4))\n";
        for (const TBeatNote& n : notes)
            body += "note(0, 0, " + std::to_string(n.key) + ", " + std::to_string(n.beat) + ", " +
                    std::to_string(n.beats) + ")\n";
        path_ = (dir_ / "line.mid").string();
        if (!tqtest::WriteWithMido(dir_.path(), path_, body))
            return false;
        TMIDIReader reader;
        return reader.ImportMIDIFile(path_);
    }
    // The key code of the first staff's header.
    int KeyCode() {
        for (const TCellRow& row : fx_.Score().PageSets[0][0])
            if (IsClefCell(row[0]))
                return static_cast<int>(row[0].Attr & 0xFFu);
        return -1;
    }
    // The first staff of every system, as written: "C#4q", "Bb3e.", "A4h~"
    // (letter, the accidental drawn before the head, octave; value w h q e s t
    // for 1..6, a dot each, ~ tied on), "rq" a rest, "|" a bar line. The
    // notes of a chord are joined by "+".
    std::vector<std::string> Written() {
        std::vector<std::string> out;
        for (const TPage& page : fx_.Score().PageSets[0]) {
            for (const TCellRow& row : page) {
                if (!IsClefCell(row[0]))
                    continue;
                const int clef = row[0].Note;
                for (std::size_t c = 1; c < row.size(); ++c) {
                    const TCell& cell = row[c];
                    if (IsBarLineCode(cell.Note)) {
                        out.push_back("|");
                        continue;
                    }
                    if (!IsWestNoteOrRest(cell, 1))
                        continue;
                    std::string value(1, "?whqestx"[std::clamp(IsWestRestCell(cell) ? cell.Note - 19 : cell.Note, 0, 7)]);
                    value += (cell.option & 0x8u) ? "." : (cell.option & 0x40u) ? ".." : "";
                    if (cell.markType == 1 && cell.iEnd > static_cast<int>(c))
                        value += "~";
                    if (IsWestRestCell(cell)) {
                        out.push_back("r" + value);
                        continue;
                    }
                    int pos = static_cast<int>(cell.yAdj);
                    uint32_t attr = cell.Attr;
                    auto head = [&](int p, uint32_t a) {
                        const int steps = 6 - (p + (clef == -2 ? 12 : 0)); // steps above C4
                        const int l = ((steps % 7) + 7) % 7;
                        const int octave = 4 + (steps >= 0 ? steps / 7 : -((-steps + 6) / 7));
                        static const char* const signs[] = {"", "#", "b", "n", "", "bb", "x"};
                        const uint32_t s = a & 0xFu;
                        return std::string(1, "CDEFGAB"[l]) + (s <= 6 ? signs[s] : "?") + std::to_string(octave);
                    };
                    std::string heads = head(pos, attr);
                    for (const TWestChord& w : cell.westChordArray()) {
                        pos -= w.interval;
                        heads += "+" + head(pos, w.attr);
                    }
                    out.push_back(heads + value);
                }
            }
        }
        return out;
    }
    // The export read back: onset, key and length in ticks of the file's
    // quarter.
    std::vector<std::tuple<long, int, long>> Exported() {
        const std::string out = (dir_ / "out.mid").string();
        EXPECT_TRUE(SaveMIDIFile(out));
        const tqtest::TMidoFile read = tqtest::ReadWithMido(out);
        EXPECT_TRUE(read.ok) << read.text;
        return tqtest::NotesInTicks(read, kPpq);
    }

    std::string path_;
};

// The heads of the written notes alone: letter, accidental drawn, octave.
std::vector<std::string> HeadsOf(const std::vector<std::string>& written) {
    std::vector<std::string> heads;
    for (const std::string& w : written)
        if (w[0] != 'r' && w[0] != '|')
            heads.push_back(w.substr(0, w.find_first_of("whqestx")));
    return heads;
}

// The notes, then a whole-note chord of the keys in the bar after them.
std::vector<TFileNote> ChordAfter(std::vector<TFileNote> notes, std::initializer_list<int> keys) {
    long end = 0;
    for (const TFileNote& n : notes)
        end = std::max(end, n.on + n.len);
    const long bar = 4 * kPpq;
    const long at = (end + bar - 1) / bar * bar;
    for (int k : keys)
        notes.push_back({at, bar, k});
    return notes;
}

// Quarters of the keys, one after the other (0 a quarter's silence).
std::vector<TFileNote> Quarters(std::initializer_list<int> keys, long length = kPpq) {
    std::vector<TFileNote> out;
    long at = 0;
    for (int k : keys) {
        if (k > 0)
            out.push_back({at, length, k});
        at += length;
    }
    return out;
}

std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v)
        s += x + " ";
    return s;
}

// The notes of a file given in eighths of a beat from a start: (onset, key,
// length) in ticks.
std::vector<TFileNote> InEighthsOfABeat(std::initializer_list<std::tuple<double, int, double>> notes) {
    std::vector<TFileNote> out;
    for (const auto& [on, key, len] : notes)
        out.push_back({std::lround(on * kPpq / 8), std::lround(len * kPpq / 8), key});
    return out;
}

// Lengths as a musician reads them. A note held 0.85 of a beat and struck a
// little early was written as a dotted eighth and a 16th rest; quarters
// played legato, each held a tenth of a beat into the next, were written as
// chains of tied chords (a 32nd of both keys between each two); an eighth
// and a quarter crossing beat 3 of 4/4, and a quarter crossing the second
// beat of 6/8, were written untied, and a half note from the start of a 6/8
// bar as a half. Now a silence shorter than a 16th and than a quarter of the
// note joins the note, an overlap as short ends it at the next onset, and a
// note is tied on the middle of a 4/4 bar (one from the bar's start keeps its
// value) and on a dotted-quarter beat of 6/8 (one on a beat lasting whole
// beats keeps its value). The export strikes every note where the file
// strikes it, once; a joined note sounds to the next onset, a cut one to it.
TEST_F(MidiImportReading, LengthsAreWrittenAsAMusicianReadsThem) {
    struct TCase {
        const char* what;
        std::vector<TFileNote> notes;
        int num, denPower;
        std::vector<std::string> written;
        std::vector<std::tuple<long, int, long>> exported; // onset, key, length in ticks
    };
    const std::vector<TCase> cases = {
        {"0.85 of a beat, struck 25 ticks early",
         {{0, 408, 60}, {455, 408, 62}, {935, 408, 64}, {1415, 505, 65}},
         4, 2,
         {"C4q", "D4q", "E4q", "F4q", "|"},
         {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 65, 480}}},
        {"a silence of a 16th stays a rest",
         {{0, 360, 60}, {480, 360, 62}, {960, 960, 64}},
         4, 2,
         {"C4e.", "rs", "D4e.", "rs", "E4h", "|"},
         {{0, 60, 360}, {480, 62, 360}, {960, 64, 960}}},
        {"legato quarters held a tenth of a beat over",
         {{0, 528, 60}, {480, 528, 62}, {960, 528, 64}, {1440, 480, 65}},
         4, 2,
         {"C4q", "D4q", "E4q", "F4q", "|"},
         {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 65, 480}}},
        {"4/4: an eighth and a quarter across beat 3 are tied there",
         InEighthsOfABeat({{0, 60, 12}, {12, 62, 2}, {14, 64, 4}, {18, 65, 2}, {20, 67, 4}, {24, 69, 8},
                           {32, 60, 12}, {44, 62, 8}, {52, 64, 12}}),
         4, 2,
         {"C4q.", "D4s", "E4s~", "E4s", "F4s", "G4e", "A4q", "|", "C4q.", "D4e~", "D4e", "E4q.", "|"},
         {{0, 60, 720}, {720, 62, 120}, {840, 64, 240}, {1080, 65, 120}, {1200, 67, 240}, {1440, 69, 480},
          {1920, 60, 720}, {2640, 62, 480}, {3120, 64, 720}}},
        {"4/4: notes from the bar's start keep their values",
         InEighthsOfABeat({{0, 60, 24}, {24, 62, 8}, {32, 64, 32}}),
         4, 2,
         {"C4h.", "D4q", "|", "E4w", "|"},
         {{0, 60, 1440}, {1440, 62, 480}, {1920, 64, 1920}}},
        {"6/8: a beat crossed is tied, whole beats from a beat keep their value",
         InEighthsOfABeat({{0, 60, 8}, {8, 62, 8}, {16, 64, 8}, {24, 67, 16}, {40, 69, 8}, {48, 71, 24}}),
         6, 3,
         {"C4q", "D4e~", "D4e", "E4q", "|", "G4q.~", "G4e", "A4q", "|", "B4h.", "|"},
         {{0, 60, 480}, {480, 62, 480}, {960, 64, 480}, {1440, 67, 960}, {2400, 69, 480}, {2880, 71, 1440}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(FileOf(c.notes, c.num, c.denPower)));
        EXPECT_EQ(Written(), c.written) << Join(Written());
        EXPECT_EQ(Exported(), c.exported);
    }
}

// Rests a score writes. Two lines of a piece in two voices (a 16th rest after
// a quarter, an eighth rest after a half), written by mido with every note
// held to its written end: before, the note before each rest was lengthened
// and tied over it (C5 a quarter tied to a 16th, A5 a half tied to an
// eighth) and exported sounding over the rest. A line played detached, each
// note held 0.85 of its value (a silence of 0.15 beat after a quarter, more
// than a 32nd), still reads as its values: its silences are articulation,
// not rests.
TEST_F(MidiImportReading, WrittenRestsStayRests) {
    const std::vector<TWrittenCase> cases = {
        {"upper voice: c''4 r16 d''16 e'' f'' g''4 r8 g''8 | a''2 r8 g''8 f''4",
         {{0, 1, 72}, {1.25, .25, 74}, {1.5, .25, 76}, {1.75, .25, 77}, {2, 1, 79}, {3.5, .5, 79},
          {4, 2, 81}, {6.5, .5, 79}, {7, 1, 77}},
         {"C5q", "rs", "D5s", "E5s", "F5s", "G5q", "re", "G5e", "|", "A5h", "re", "G5e", "F5q", "|"},
         {{0, 72, 480}, {600, 74, 120}, {720, 76, 120}, {840, 77, 120}, {960, 79, 480}, {1680, 79, 240},
          {1920, 81, 960}, {3120, 79, 240}, {3360, 77, 480}}},
        {"lower voice: c4 e g r16 g a b | c'2 r8 b a4",
         {{0, 1, 48}, {1, 1, 52}, {2, 1, 55}, {3.25, .25, 55}, {3.5, .25, 57}, {3.75, .25, 59},
          {4, 2, 60}, {6.5, .5, 59}, {7, 1, 57}},
         {"C3q", "E3q", "G3q", "rs", "G3s", "A3s", "B3s", "|", "C4h", "re", "B3e", "A3q", "|"},
         {{0, 48, 480}, {480, 52, 480}, {960, 55, 480}, {1560, 55, 120}, {1680, 57, 120}, {1800, 59, 120},
          {1920, 60, 960}, {3120, 59, 240}, {3360, 57, 480}}},
        {"played detached: quarters and eighths held 0.85 of their value",
         {{0, .85, 72}, {1, .425, 74}, {1.5, .425, 76}, {2, .85, 77}, {3, .85, 79}, {4, 4, 72}},
         {"C5q", "D5e", "E5e", "F5q", "G5q", "|", "C5w", "|"},
         {{0, 72, 480}, {480, 74, 240}, {720, 76, 240}, {960, 77, 480}, {1440, 79, 480}, {1920, 72, 1920}}},
    };
    CheckWritten(cases);
}

// A grace note struck just before the beat (26 ticks of 480, about 27 ms at
// 100 a quarter, the time the note before gives up for it), let go as its
// note is struck. Before, the grid put it on the beat with its note: G4 was
// written as the chord A4+G4 and both keys sounded together for the quarter.
// Now it is a 32nd of its own just before the beat, the note before it a
// 32nd shorter; the note it leads to stands alone on the beat. A grace
// struck on the beat, its note a 32nd later (as abc2midi plays one), keeps
// its time as before.
TEST_F(MidiImportReading, AGraceJustBeforeTheBeatKeepsItsOwnTime) {
    const std::vector<TWrittenCase> cases = {
        {"b'4 \\grace { a'16 } g'4 e'2",
         {{0, 454.0 / 480, 71}, {454.0 / 480, 26.0 / 480, 69}, {1, 1, 67}, {2, 2, 64}},
         {"B4e..", "A4t", "G4q", "E4h", "|"},
         {{0, 71, 420}, {420, 69, 60}, {480, 67, 480}, {960, 64, 960}}},
        {"a grace on the beat: b'4 {a'} g'4 e'2",
         {{0, 1, 71}, {1, .125, 69}, {1.125, .875, 67}, {2, 2, 64}},
         {"B4q", "A4t", "G4e..", "E4h", "|"},
         {{0, 71, 480}, {480, 69, 60}, {540, 67, 420}, {960, 64, 960}}},
    };
    CheckWritten(cases);
}

// A file without a key signature takes the key its notes sound in, minor
// or major: its signature stands at the staff's start and its notes are
// spelt in it (before, every such file was written in C major, or A minor,
// with a sign before each note the key holds). Notes that fit no key clearly
// stay in C.
TEST_F(MidiImportReading, AFileWithoutAKeySignatureTakesTheKeyOfItsNotes) {
    struct TCase {
        const char* what;
        std::vector<TFileNote> notes;
        int keyCode;
        std::vector<std::string> heads;
    };
    const std::vector<TCase> cases = {
        {"D minor", Quarters({62, 65, 69, 74, 73, 74, 70, 69, 67, 65, 64, 61, 62, 57, 62}), 6,
         {"D4", "F4", "A4", "D5", "C#5", "D5", "B4", "A4", "G4", "F4", "E4", "C#4", "D4", "A3", "D4"}},
        {"E major", Quarters({64, 68, 71, 76, 75, 73, 71, 69, 68, 66, 64, 71, 64}), 4,
         {"E4", "G4", "B4", "E5", "D5", "C5", "B4", "A4", "G4", "F4", "E4", "B4", "E4"}},
        {"B flat major", Quarters({70, 74, 77, 82, 81, 79, 77, 75, 74, 72, 70, 77, 70}), 7,
         {"B4", "D5", "F5", "B5", "A5", "G5", "F5", "E5", "D5", "C5", "B4", "F5", "B4"}},
        {"a chromatic run fits no key", Quarters({60, 61, 62, 63, 64, 65, 66, 67}), 0,
         {"C4", "C#4", "D4", "D#4", "E4", "F4", "F#4", "G4"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(FileOf(c.notes)));
        EXPECT_EQ(KeyCode(), c.keyCode);
        EXPECT_EQ(HeadsOf(Written()), c.heads) << Join(Written());
        std::vector<std::tuple<long, int, long>> want;
        for (const TFileNote& n : c.notes)
            want.push_back({n.on, n.key, n.len});
        EXPECT_EQ(Exported(), want) << "the notes sound as in the file";
    }
}

// A pitch the key leaves open is spelt one way in a bar and in a passage,
// unless the line moves through it: chromatic steps up take the sharp, down
// the flat. In D minor a part wrote G sharp where the next note rose to A
// and A flat where it fell to G: G sharp 3 in bars 1 and 3, A flat 3 in bars 2
// and 4 (a neighbour of A, then of G), and in one bar G sharp on beat 2 and A
// flat on beat 4.
TEST_F(MidiImportReading, APitchIsSpeltOneWayUnlessTheLineMovesThroughIt) {
    struct TCase {
        const char* what;
        std::vector<TFileNote> notes;
        int sharps;
        std::vector<std::string> heads;
    };
    const std::vector<TCase> cases = {
        {"D minor: bars of neighbours", Quarters({57, 56, 57, 0, 55, 56, 55, 0, 57, 56, 57, 0, 55, 56, 55, 0}), -1,
         {"A3", "G#3", "A3", "G3", "G#3", "Gn3", "A3", "G#3", "A3", "G3", "G#3", "Gn3"}},
        {"D minor: one bar", Quarters({62, 65, 56, 57, 64, 62, 56, 55, 62}, kPpq / 2), -1,
         {"D4", "F4", "G#3", "A3", "E4", "D4", "G3", "Gn3", "D4"}},
        {"C major: chromatic lines", Quarters({62, 63, 64, 0, 64, 63, 62, 0}), 0,
         {"D4", "D#4", "E4", "E4", "Eb4", "D4"}},
        // The passage spells G sharp, but a chord of G and G sharp writes
        // its two heads on two steps.
        {"D minor: a chord of a semitone", ChordAfter(Quarters({57, 56, 57, 0, 57, 56, 57, 0}), {55, 56}), -1,
         {"A3", "G#3", "A3", "A3", "G#3", "A3", "G3+Ab3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(FileOf(c.notes, 4, 2, true, c.sharps, c.sharps < 0)));
        EXPECT_EQ(HeadsOf(Written()), c.heads) << Join(Written());
    }
}

} // namespace

// Strummed chords: the keys of one chord struck a few ticks apart (a guitar's
// strum, a rolled piano chord) and held together. Before, the onset grid cut
// each strum into a 32nd chord tied on to the rest of its keys. Now each is
// one chord at its first key's onset, of the value the keys are held; the
// export strikes every key once there, within 1/8 beat of where the file
// strikes it. A key let go as the next is struck (a grace) is no chord: it
// keeps its own onset, as before.
TEST_F(MidiImportReading, AStrummedChordIsOneChordAtItsFirstKey) {
    struct TCase {
        const char* what;
        std::vector<TFileNote> notes;
        std::vector<std::string> written;
        std::vector<std::tuple<long, int, long>> exported; // onset, key, length in ticks
    };
    const std::vector<TCase> cases = {
        {"a half and a quarter strummed up the keys, a quarter down them from a little late",
         {{0, 960, 60}, {18, 942, 64}, {36, 924, 67}, {54, 906, 72},
          {960, 480, 59}, {980, 460, 62}, {1000, 440, 67},
          {1445, 475, 71}, {1465, 455, 67}, {1485, 435, 62}},
         {"C4+E4+G4+C5h", "B3+D4+G4q", "D4+G4+B4q", "|"},
         {{0, 60, 960}, {0, 64, 960}, {0, 67, 960}, {0, 72, 960},
          {960, 59, 480}, {960, 62, 480}, {960, 67, 480},
          {1440, 62, 480}, {1440, 67, 480}, {1440, 71, 480}}},
        {"two keys struck either side of the middle of a 32nd",
         {{25, 935, 60}, {35, 925, 67}, {960, 960, 64}},
         {"C4+G4h", "E4h", "|"},
         {{0, 60, 960}, {0, 67, 960}, {960, 64, 960}}},
        {"a quick note let go as the next is struck is no chord",
         {{0, 40, 62}, {40, 440, 60}, {480, 1440, 64}},
         {"D4t", "C4e..", "E4q~", "E4h", "|"},
         {{0, 62, 60}, {60, 60, 420}, {480, 64, 1440}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Import(FileOf(c.notes)));
        EXPECT_EQ(Written(), c.written) << Join(Written());
        EXPECT_EQ(Exported(), c.exported);
    }
}
