#pragma once
// Standard MIDI File import: reading a file into tracks of paired events and
// laying their notes out as Western cells on a new score.
//
// The whole file is read into memory, checked and laid out before the score is
// touched: a file that cannot be opened reports 1044; one whose header is not a
// MIDI header (no "MThd", header length below 6, division 0, an SMPTE frame
// rate other than 24, 25, 29.97 or 30), of a format above 2, or whose time is
// beyond any score reports 1045; one without notes 3722; one whose score would
// take more memory than the file may ask for, or more pages than its notes
// fill (a note held or a silence of hours), 3721; and the score stays as it
// was. When the page cannot hold a staff for every track, 3720 says so before
// the score changes, and tracks share staves. A format-2 file is read as its
// tracks one after another, one sequence; SMPTE time (frames a second x ticks
// a frame) is read as seconds. Only when the file is read and its header
// confirmed does the new score replace the current one. A file that is not
// read whole (a chunk cut short, a data byte that cannot be read, fewer track
// chunks than declared) places what was read and says which tracks were not
// read whole (4312); when nothing could be placed it is refused with 1045 and
// the score stays as it was. A track chunk whose length is wrong loses no
// other track: one that says it is longer than it is ends at its end-of-track
// event when a track chunk follows right after; after one that says it is
// shorter, reading goes on at the next track chunk. Track chunks after those
// the header counts are read too (not in format 0). A system
// message (F1..F6, the real-time F8..FE) is skipped with its data bytes and
// told once (4310). Events kept as none (pitch bend, pressure) pass their time
// on to the next event. The percussion of channel 10 is not placed, and the
// user is told (4311). The reader never reads outside the file's bytes or a
// track's chunk.
//
// The layout (modTQMIDILayout and its steps) writes into layer 0 of the current score
// (frmMainTQ) only. The clean-up passes below tidy staves placed note by note
// with the track time in each cell's scratch field; the layout is exact in time
// and the import does not run them.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/modTQCell.h"
#include "play/Modmidifile.h"

namespace midilayout {
struct THead;
struct TSpellKey;
}

// One event of a track.
struct TMIDINote {
    uint8_t status = 0;   // 0x80.. note-off, 0x90.. note-on, 0xB0 controller, 0xC0 program, 0xF0/F7 sysex, 0xFF meta
    int32_t delta = 0;    // ticks since the previous event of the track
    int8_t octave = 0;    // note / 12; controller, program or meta type otherwise
    int8_t pitch = 0;     // note % 12; controller value; a meta's first data item
    uint8_t velocity = 0; // note velocity; a meta's second data item
    uint8_t extra1 = 0;
    uint8_t extra2 = 0;
    int32_t length = 0;   // note-on: ticks to its note-off (0 unpaired); meta list: absolute time
};

// One track.
struct TMIDITruck {
    int16_t clef = -1;    // -1 treble, -2 bass
    uint32_t noteSum = 0; // note numbers counted
    uint32_t noteCount = 0;
    uint32_t lowCount = 0; // counted notes below 58
    std::vector<TMIDINote> events;
    // placement
    int pos = 0;          // next event
    int time = 0;         // running time, ticks
    int lastOnset = 0;
    int firstNote = 0;
    int accid[7] = {};    // by letter A..G: 0 none, 1 sharp, 2 flat, 3 natural written
};

struct TMIDISounding {
    uint8_t on = 0;
    int col = 0, row = 0, page = 0, layer = 0;
};

// A cell location: the cursor of NextPlacedMidiCell and an entry of a rest list.
struct TCellLoc {
    int page = 0;
    int col = 0;
    int row = 0;
};

// A note of the file: its key and velocity, its track and channel, and its
// onset and end in ticks from the start of the file.
struct TMIDIFileNote {
    int64_t on = 0;
    int64_t off = 0;
    uint8_t key = 0;
    uint8_t velocity = 0;
    uint8_t channel = 0;
    uint16_t track = 0;
};

// A tempo or a time signature of the file at its tick.
struct TMIDITempoAt {
    int64_t tick = 0;
    uint32_t micros = 500000; // per quarter note
};
struct TMIDIMeterAt {
    int64_t tick = 0;
    int num = 4;
    int den = 4;
};
// A key signature of the file at its tick: sharps (negative for flats), and
// whether it names the minor key.
struct TMIDIKeyAt {
    int64_t tick = 0;
    int sharps = 0;
    bool minor = false;
};

// One item of a staff as placed: a note (chord) or a rest of one written value.
struct TMIDIStaffItem {
    int64_t start = 0;      // in layout units (192 a whole note)
    int units = 0;          // its length
    int value = 0;          // note value 1 (whole) .. 6 (32nd)
    int dots = 0;
    int seg = -1;           // the note segment it belongs to; -1 a rest
    bool tieOn = false;     // tied to the next item of its staff
    bool triplet = false;   // a note of a triplet group (eighths in a beat, 16ths in a beat or half a beat)
    bool tupletStart = false; // the first item of its triplet group
    bool tupletEnd = false;   // the last item of its triplet group
    bool barRest = false;     // the whole-bar rest of a staff silent in a bar another staff times
};

// The cell of the current score at a page, row and column of a layer;
// nullptr outside the score's grid or its allocated pages.
TCell* GridCell(int layer, int page, int row, int col);

// Links to the windows; unset links take the defaults noted.
class TWorkProgress;

struct TMIDIImportHooks {
    // The header dialog: true to go on. Unset: go on.
    std::function<bool(const std::string& file, int format, int tracks, uint8_t divHigh, uint8_t divLow)> ConfirmHeader;
    // After the import: the play window plays Western, all staffs; the status bar
    // shows the file name.
    std::function<void(const std::string& file)> Finished;
};
TMIDIImportHooks& MIDIImportHooks();

inline constexpr int kMidiMaxEventsPerTrack = 5000000;
inline constexpr std::size_t kMidiMaxFileBytes = 64u << 20;
inline constexpr int kMidiMaxTextBytes = 255;
// Ticks of a file beyond this are refused: its time does not fit a score.
inline constexpr int64_t kMidiMaxTicks = int64_t(1) << 40;

class TMIDIReader : public TMIDIComm {
public:
    int8_t MetaType = 0;
    uint16_t TrackCount = 0;      // track chunks read (the header's count, or more after it)
    uint16_t DeclaredTracks = 0;  // the header's count
    uint8_t EndOfTrack = 0;
    std::vector<TMIDITruck> Tracks;
    std::vector<TMIDINote> MetaList;
    std::vector<uint8_t> Channels;
    std::string Title;            // bytes of the last FF 06 text up to a zero byte, cut at 255
    int TitleCharset = 0;         // 134 when the bytes are valid GBK, else 0 (CP1252)
    int ScoreTempo = 0;           // beats a minute of the tempo at the start, to the nearest (the tempo mark)
    uint32_t ScoreMicros = 0;     // that tempo's microseconds a quarter as the file gives them; 0 none
    uint16_t Format = 0;
    int32_t CurrentDelta = 0;
    int16_t SignatureSharps = 0;
    uint8_t DivisionHigh = 0, DivisionLow = 0;
    int8_t Key = 0;
    uint8_t KeyMode = 0;
    int8_t TimeNumerator = -1;
    uint8_t TimeDenominator = 4;
    std::string Message;
    int MessageId = 0;            // the string of a refusal of the layout (0 none)
    int StavesWanted = 0;         // staves the tracks would take, one a track (two for a wide one)
    TMIDINote Staging;
    uint8_t TwoStaves = 0;
    TMIDISounding Sounding[144];
    std::string FileName;
    bool Damaged = false;         // the file was not read whole
    // Tracks (numbered from 1 in the file's order) not read whole: broken off,
    // unreadable from some event on, or missing; runs of numbers, first and last.
    std::vector<std::pair<int, int>> CutTracks;
    bool TooLong = false;         // the file's time is beyond what a score can hold
    int SystemSkipped = 0;        // system messages (F1..FE but F7) skipped with their data
    int PercussionLeftOut = 0;    // notes of channel 10 not placed
    int StartSharps = 0;          // key signature at the start of the file: sharps, negative for flats
    bool StartKeyRead = false;
    bool StartMinor = false;      // that key signature names the minor key
    // Every tempo of every track in order of time, one a tick: of tempi at one
    // tick the last in the file stands.
    std::vector<TMIDITempoAt> Tempos;
    std::vector<TMIDIMeterAt> Meters;  // every time signature of every track, in order of time
    std::vector<TMIDIKeyAt> Keys;      // every key signature of every track, in order of time

    // --- reading ---
    // The whole import; false when nothing was placed.
    bool ImportMIDIFile(const std::string& fileName);
    // Reads the file's bytes (1044 when it cannot be read).
    bool LoadFile(const std::string& fileName, bool quiet = false);
    // Header checks (1045 with the file name unless quiet) and the header's values.
    bool ReadHeader(bool quiet = false);
    // Header, dialog and tracks of the bytes in Data; false when the header is
    // refused or the dialog is cancelled.
    bool ReadMIDIFile(bool quiet = false);
    // Tracks after a header read: every track chunk, then tempi and time
    // signatures in order of time.
    void ReadBody();
    // Every track chunk after the header.
    void ReadTracks();
    // A chunk's type (four printable characters) and length stand at `at`; a track chunk's.
    bool ChunkTagAt(std::size_t at) const;
    bool TrackTagAt(std::size_t at) const;
    // The tracks not read whole, for the user: "2, 5-7".
    std::string CutTracksText() const;
    // Ticks of a quarter note. A file in SMPTE time counts frames a second
    // times ticks a frame; its quarter is taken as half a second (120 a
    // minute), or a whole second when half a second is no whole number of ticks.
    int TicksPerQuarter() const;
    // SMPTE time: the microseconds of that quarter (code 29 runs 29.97 frames a
    // second, 1000/1001 of 30); 0 for a file timed in quarter notes.
    uint32_t SmpteMicrosPerQuarter() const;

    // One track chunk whose first event follows `start` ticks; the time of its end.
    int64_t ReadTrack(TMIDITruck& track, int64_t start = 0);
    void ParseMetaEvent(TMIDITruck& track, int64_t absTime);
    void MidiNoteOn(TMIDITruck& track, uint8_t status, uint8_t note);
    void MidiNoteOff(TMIDITruck& track, uint8_t status, uint8_t note);
    void MidiController(TMIDITruck& track, uint8_t status, uint8_t controller);
    void MidiProgramChange(TMIDITruck& track, uint8_t status, uint8_t program);
    void AppendMidiEvent(TMIDITruck& track, uint8_t status, int octave, int pitch, int velocity = 0, int extra1 = 0,
                         int extra2 = 0);
    void AddMetaToList(int64_t absTime, uint8_t type, int a, int b = 0, int c = 0, int d = 0);
    bool PairNoteOff(TMIDITruck& track);
    void CloseOpenNotes(TMIDITruck& track);
    bool AllNotesReleased() const;

    // --- placement ---
    // Places the tracks read; the number of notes and rests placed.
    int PlaceMidi();
    // Plans the layout of the notes read (staves, bars, systems) without
    // touching the score; false with MessageId set when the page has no room for
    // a staff or the score would take more memory than the file may ask for.
    // Tracks share staves when the page cannot hold one for each.
    bool PlanMidiLayout(int cols, int rows);
    // Every note of every track but the percussion of channel 10, in order of
    // onset; a key a channel of a track strikes twice at one tick is one note.
    std::vector<TMIDIFileNote> CollectFileNotes() const;
    int QuantizeNoteValue(int ticks, int& dots) const;
    int NoteValueTicks(int value, uint32_t option) const;
    int RestValueTicks(int code, uint32_t option) const;
    int Gap = 2;       // rows between systems
    int ExtraRows = 0; // rows a system needs below its first staff
    int Placed = 0;    // notes and rests written

    // --- clean-up ---
    void CleanUpMidiStaves();
    void MergeMidiNoteAndRest(int s);
    void TrimLongMidiNotes(int s);
    void FillMidiStaffRests(int s, int o);
    void ShortenMidiRests(int s, int o);
    void MergeMidiRests(int s, int o);
    bool NextPlacedMidiCell(TCellLoc& loc, int s) const;
    void SetMidiCellValue(int layer, int page, int row, int col, int code, int dots, bool reset);
    int FirstNoteColumn() const;

private:
    // Per channel x 128 keys: indexes of the note-ons of one track in order,
    // those from head on not yet paired.
    struct TOpenNotes {
        std::vector<int> at;
        std::size_t head = 0;
    };
    std::vector<TOpenNotes> open_;
    std::vector<int64_t> absTimes_;      // absolute time of each event of the track being read
    uint8_t runningStatus_ = 0;
    template <class F>
    void Walk(int s, F visit) const;

    // The planned layout.
    // A stretch of a staff written as a tuplet group: a beat of triplet eighths
    // or 16ths, half a beat of triplet 16ths, two beats of triplet quarters, or
    // a beat of five 16ths (a quintuplet, whose fifths of a beat fall between
    // units: each note's onset is rounded to a unit, the cells say the time).
    struct TTripletSpan {
        int64_t start = 0, end = 0; // units
        int step = 16;              // units of each note of the group (0: see notes)
        int notes = 0;              // notes of a group whose step is no whole unit
        // The group's notes; the onset of note k, rounded to a unit.
        int Notes() const { return notes > 0 ? notes : step > 0 ? static_cast<int>((end - start) / step) : 1; }
        int64_t Point(int k) const;
        // The group's point nearest to x; the first point after t; whether t is a point.
        int64_t Nearest(double x) const;
        int64_t After(int64_t t) const;
        bool OnPoint(int64_t t) const { return Nearest(static_cast<double>(t)) == t; }
        // The value its notes are written in (4 eighth, 5 16th, 3 quarter).
        int Value() const;
    };
    // The span of a staff's triplets that holds a time; nullptr when none does.
    static const TTripletSpan* SpanAt(const std::vector<TTripletSpan>& spans, int64_t t);
    // Whether a straight onset at t of another staff may stand against the
    // triplet group of `span`: on its middle (two against three).
    static bool StraightAgainstSpan(const TTripletSpan& span, int64_t t);
    struct TStaffPlan {
        // Stretches of the staff written in 64ths (FineSpansOf), in order of time.
        std::vector<TTripletSpan> fine;
        int part = 0;
        int clef = -1;           // -1 treble, -2 bass
        int splitBelow = -1;     // grand staff: notes below this key (upper staff: at or above)
        bool lower = false;      // the lower staff of a grand staff
        std::vector<std::pair<int64_t, int64_t>> segs; // note segments [start, end) in units
        std::vector<std::vector<uint8_t>> keys;         // their keys
        std::vector<bool> tied;                         // a note of the segment sounds on, tied, in the next
        std::vector<TTripletSpan> triplets;             // in order of time
        std::vector<int8_t> passage; // the letter of each pitch class the key leaves open (PassageSpellings)
        // The staff's notes last to the next onset as written (PlayedAsWritten):
        // a silence of a 32nd or longer between them is a written rest.
        bool asWritten = false;
    };
    struct TChunkPlan {
        int64_t from = 0, to = 0; // units
        bool barEnd = false;      // a bar line follows
        int meterNum = 0, meterDen = 0; // a time signature stands before it (0 none)
        int64_t barFrom = 0;      // the start of its bar (a bar may run over two systems)
        int beat = 48;            // the beat of its bar's time signature, units
        int barUnits = 0;         // the length of its bar, units
        std::vector<int64_t> columns; // onsets of the chunk
        std::vector<int> extra;       // grid columns added after each, to spread the system
        int64_t shortest = 0;         // the shortest time between onsets in its system (0: its own)
        std::vector<std::vector<TMIDIStaffItem>> items; // per staff
        int keySharps = 0;        // the key its notes are spelt in: sharps, negative for flats
        bool keyMinor = false;    // that key's minor
        // ColumnWidths' last answer and the shortest time it was for (none
        // while negative); BuildChunk, which alone changes what it is made
        // of, forgets it.
        mutable std::vector<int> widths;
        mutable int64_t widthsFor = -1;
        // By staff, where the signs of the note in its first column start,
        // in columns from that column's left edge (1: none), as ColumnWidths
        // last found.
        mutable std::vector<float> firstSignsLeft;
    };
    struct TSystemPlan {
        int page = 0, row = 0;
        std::vector<TChunkPlan> chunks;
        // The columns its first notes stand further right than the staff
        // header (and a time signature after it) leaves them, for a tie
        // carried in over the system break.
        int lead = 0;
        int endCol = -1; // the staves' last column: its final bar line (-1: the row's end)
        int keySharps = 0; // the key of its staff headers (a key change starts a system)
        // Each staff's row below the first staff's: three apart, more where
        // the notes of two staves reach towards each other, two where a page
        // holds more systems so and nothing hangs out far (StackSystems).
        std::vector<int> staffRows;
        int Height() const { return staffRows.empty() ? 0 : staffRows.back(); }
        int StaffRow(std::size_t staff) const {
            return row + (staff < staffRows.size() ? staffRows[staff] : 3 * static_cast<int>(staff));
        }
    };
    struct TBarPlan {
        int64_t from, to;   // units
        int num, den;       // its time signature
        bool meterShown;    // the signature changes here
    };
    std::vector<TStaffPlan> staves_;
    std::vector<TSystemPlan> systems_;
    // The key in force from each unit on (the first from the start), each
    // different from the one before: the file's key signatures, where they
    // change the key.
    struct TKeyFrom {
        int64_t from = 0;
        int sharps = 0;
        bool minor = false;
    };
    std::vector<TKeyFrom> keyPlan_;
    // The key of the bar that starts at unit `from`: a key signature within a
    // bar holds from the next bar on.
    const TKeyFrom& KeyOfBarAt(int64_t from) const;
    // keyPlan_ from the key at the start and the file's key signatures.
    void PlanKeys();
    // How the notes of a chunk of a staff are spelt: in the chunk's key, with
    // the staff's passage spellings where that is the key they were found for.
    midilayout::TSpellKey SpellKeyOf(const TChunkPlan& chunk, const TStaffPlan& st) const;
    int64_t pieceEnd_ = 0;
    std::vector<int64_t> tempoTimes_; // where the tempo changes, in units, in order (TempoChanges)
    int planPages_ = 0;
    bool grandBrace_ = false;
    bool minorKey_ = false; // the notes are spelt in the minor key of the signature
    // The steps of PlanMidiLayout: the parts' staves (false when the page holds
    // none; each note's staff), each staff's segments on the grid of written
    // values, the bars (false when too many), the bars into systems.
    bool AssignStaves(const std::vector<TMIDIFileNote>& notes, int rows, std::vector<int>& staffOfNote);
    // With findSpans the staves' triplet spans are found first; without, the
    // spans they have are kept.
    void QuantiseStaves(const std::vector<TMIDIFileNote>& notes, const std::vector<int>& staffOfNote, bool findSpans);
    // The parts of QuantiseStaves (modTQMIDIQuantise.cpp): each staff's notes in
    // units, in order of onset; the bars' lengths from their starts, in units;
    // a staff's triplet spans; the spans dropped where another staff's onsets
    // fall off their grid; a staff's chords on the grid (where the file ends
    // each key of each); their ends fitted to the next onset and to the triplets.
    struct TRawNote;
    std::vector<std::vector<TRawNote>> RawNotesByStaff(const std::vector<TMIDIFileNote>& notes,
                                                       const std::vector<int>& staffOfNote) const;
    std::vector<std::pair<int64_t, int>> BarLengthsInUnits() const;
    static std::vector<TTripletSpan> TripletSpansOf(const std::vector<TRawNote>& list,
                                                    const std::vector<std::pair<int64_t, int>>& barLengths);
    void DropSpansOffOtherGrids(const std::vector<std::vector<TRawNote>>& byStaff);
    // The eighths of a staff (outside its triplets) whose three or more
    // onsets the 32nds would put two on one point while each stands on a 64th
    // of its own (a roll of 64ths): those eighths are written in 64ths.
    static std::vector<TTripletSpan> FineSpansOf(const std::vector<TRawNote>& list,
                                                 const std::vector<TTripletSpan>& triplets);
    static std::vector<std::vector<int64_t>> ChordSegments(TStaffPlan& st, const std::vector<TRawNote>& list);
    // Whether note i of a staff is a grace the grid (`gridOf`, each note's
    // grid point) would strike with the note it leads to.
    static bool IsGraceBefore(const std::vector<TRawNote>& list, std::size_t i, const std::vector<int64_t>& gridOf);
    void FitSegmentEnds(TStaffPlan& st, int64_t soundEnd);
    // Ends a note where a musician reads it ending: at the staff's next onset
    // when the file ends it a little before (a silence shorter than a 32nd;
    // in a staff played detached, shorter than a 16th and than a quarter of
    // the note) or a little after (a legato overlap as short). The onsets stay.
    static void ReadableEnds(std::vector<TRawNote>& list, const std::vector<TTripletSpan>& triplets, bool asWritten);
    // Whether a staff's notes are held as written: three in five at least of
    // those followed by a later onset sound up to it (a score's file, where each
    // silence is a rest), not each a little shorter (a performance played
    // detached, where a silence after a note is mostly its articulation).
    static bool PlayedAsWritten(const std::vector<TRawNote>& list);
    // Moves the later keys of a strummed chord (keys struck one after another
    // within a 32nd of where the first stands on the grid, and held together)
    // to the first key's onset: the chord is written once, where its first key
    // is struck. A key standing on a 32nd of the beat keeps its onset.
    static void JoinStrums(std::vector<TRawNote>& list);
    // Drops the triplet spans that another staff's items cross off their grid
    // (every span with `all`); true when any was dropped.
    bool DropClashingTriplets(const std::vector<TBarPlan>& bars, bool all);
    // Notes that sound on past the next onset of their staff, tied into the
    // segments after it; `ends` holds where the file ends each key of each segment.
    static void HoldOverlappingNotes(TStaffPlan& st, const std::vector<std::vector<int64_t>>& ends);
    // The bars of the time signatures; false past `maxBars`.
    bool PlanBars(std::vector<TBarPlan>& bars, std::size_t maxBars);
    // The most systems that `pages` pages of the grid could hold: a system
    // takes at least two rows a staff and three more (StackSystems).
    std::size_t MostSystemsOn(std::size_t pages, int rows) const;
    // Bars into systems and systems onto pages; false, with nothing more
    // laid out, once the systems are more than `maxSystems`.
    bool PlaceSystems(const std::vector<TBarPlan>& bars, int cols, int rows, std::size_t maxSystems);
    // A staff's notes and rests from `from` to `to`, inside the bar that starts at
    // barFrom, lasts barUnits and is counted in beats of `beat` units.
    std::vector<TMIDIStaffItem> StaffItems(const TStaffPlan& st, int64_t from, int64_t to, int64_t barFrom,
                                           int barUnits, int beat) const;
    void BuildChunk(TChunkPlan& chunk) const;
    std::vector<int> ColumnWidths(const TChunkPlan& chunk) const;
    int ChunkWidth(const TChunkPlan& chunk) const;
    int CarriedTieLead(const TChunkPlan& before, const TChunkPlan& first) const;
    // Each staff's ink beyond its lower and its upper line, in spaces, by
    // grid column, the ties' included; with `brackets`, the triplet brackets
    // over rests and a beam too. `tempo`: the columns of the
    // tempo marks over the system's first staff and their microseconds a beat.
    struct TStaffReach {
        std::vector<std::map<int, double>> below, above;
        std::vector<std::pair<int, uint32_t>> tempo;
    };
    TStaffReach StaffReaches(const TSystemPlan& system, bool first, bool brackets) const;
    struct TReachWalk;
    // The rows each gap between two staves of the system wants beyond the
    // two empty rows between staves, by the notes' reach towards each other.
    std::vector<double> StaffGapWants(const TStaffReach& reach) const;
    // The systems' staff rows, pages and rows (PlaceSystems' last step).
    void StackSystems(int rows);
    // Spreads `room` more columns over the columns of the system.
    void SpreadSystem(TSystemPlan& system, int room);
    // The column of each onset of the chunk when it starts at column x, and its width.
    std::map<int64_t, int> ChunkColumnsAt(const TChunkPlan& chunk, int x, int& width) const;
    int64_t CutBefore(const TChunkPlan& chunk, int64_t at) const;
    // progress: told of each system written (nothing when null).
    void WritePlannedLayout(const TWorkProgress* progress = nullptr);
    struct TPlanWriter;
    void BeamByBeat(const TChunkPlan& chunk, const std::map<int64_t, int>& colOf, int page, int row, int staff);
    // The eighths and shorter notes of each beat of the chunk's staff in
    // `cells` (the staff's row `row`) beamed together, the rests between
    // them set clear of the beams.
    // A row of scratch cells (`marksScore` false) leaves the window's score
    // unmarked, as a reckoning before the import must.
    static void BeamBeats(TCellRow& cells, const TChunkPlan& chunk, std::size_t staff,
                          const std::map<int64_t, int>& colOf, int row, bool marksScore = true);
    // The cells of staff `staff` of the chunk as the import writes them, a
    // reckoning's own scratch row: its items at the columns `colOf` of their
    // onsets with their heads as spelt (`spelled`, one an item), each beat
    // beamed and its stems turned as BeamBeats sets them.
    static TCellRow WrittenStaffCells(const TChunkPlan& chunk, std::size_t staff, const std::map<int64_t, int>& colOf,
                                      const std::vector<std::vector<midilayout::THead>>& spelled);
    // `above` and `under`: the rows to the system's staff above and under the
    // staff (0: none).
    void PutCurvesOnStemSides(int page, int staffRow, int above, int under);
    // Raises the tempo mark at column `col`, `over` rows above the staff at
    // `staffRow`, clear of what that staff's notes reach up with under it.
    void LiftTempoMark(TCell& mark, int page, int staffRow, int col, int over);
    void WriteStaffHeader(const TSystemPlan& system, int row, int staff, bool first);
    void WriteChordCell(TCell& cell, const TMIDIStaffItem& item, const TChunkPlan& chunk, const TStaffPlan& st,
                        std::vector<int8_t>& memory);
    int64_t UnitsOfTick(int64_t tick) const;
    // The file's tempo changes after its start: unit and microseconds a quarter.
    std::vector<std::pair<int64_t, uint32_t>> TempoChanges() const;
};
