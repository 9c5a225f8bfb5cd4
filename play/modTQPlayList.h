#pragma once
// The play list: the one form between a score and every way of hearing it.
//
// The play state builds it (TPlayState::PlayList), the ornament, dynamics, tempo
// and repeat passes rewrite it in place, the player sounds it, the MIDI file
// export writes it and the dump prints it. Nothing in it points back into the
// score except the source cell's address.
//
// Durations and lengths are in play units: at the player's base tempo of 60 and
// speed 100 %, one unit lasts 60 x 0.01302083 = 0.78125 ms, so 1280 units (a
// quarter note) last one second. Both are 32-bit: a whole note at a slow tempo
// needs more than 16 bits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// One note to sound. Its fields are laid out in 12 bytes: a play list holds
// up to 32 of them an item, for every step of the score.
struct TPNote {
    int8_t Octave = 0;   // relative to the middle octave; -4..4 playable (0 holds middle C)
    int8_t Pitch = -1;   // pitch class 0..11; -1 ends the item's note list; 12 and above are skipped
    uint8_t Volume = 0;  // percent; 100 is normal loudness
    int32_t Length = 0;  // how long it sounds, play units; 0 or less: not started
    int8_t Channel = 0;  // MIDI channel 0..15; anything else plays on channel 0
    int8_t Layer = 0;    // the layer current when the note was read
    uint8_t Tie : 7 = 0; // kTieContinues: tied into a later item, not released at the end of this one
    // A note of a drum staff: it sounds on the General MIDI percussion channel
    // (channel 10) whatever its staff's place.
    bool Percussion : 1 = false;
    // The MIDI velocity of the note's dynamics (1..127), kept beside the percent:
    // a whole percent cannot hold every velocity (40 lies between 31 % and 32 %).
    // 0: the velocity of Volume.
    uint8_t Velocity = 0;
    bool operator==(const TPNote&) const = default;
};
static_assert(sizeof(TPNote) == 12);

inline constexpr uint8_t kTieContinues = 3;
inline constexpr int kPlayNoteSlots = 32;

// The 32 note slots of a play item. Most steps sound a few notes: the first
// slots are held in the item itself, the others in a block of their own that
// is made when one of them is first written (until then they read as free
// slots, Pitch -1). A play list of a long score thus takes a fraction of the
// memory 32 slots an item would, and the first list of a process, which the
// system must hand fresh memory for, is built in little more time than a
// later one. Copies are deep; equality compares all 32 slots.
//
// Four slots are held: of the steps of 120 real songs (MIDI files of three
// sources, imported), 69 % sound at most one note, 92 % at most four and
// 98.4 % at most eight. So their lists take 117 bytes a step, against 141
// with eight slots held (88 bytes an item and more blocks, against 136).
class TNoteSlots {
public:
    static constexpr int kHeld = 4; // slots held in the item itself
    TNoteSlots() = default;
    TNoteSlots(const TNoteSlots& o) : held_(o.held_), more_(o.more_ ? Copy(*o.more_) : nullptr) {}
    TNoteSlots(TNoteSlots&&) noexcept = default;
    TNoteSlots& operator=(const TNoteSlots& o) {
        if (this != &o) {
            held_ = o.held_;
            if (!o.more_)
                more_.reset();
            else if (more_)
                *more_ = *o.more_;
            else
                more_ = Copy(*o.more_);
        }
        return *this;
    }
    TNoteSlots& operator=(TNoteSlots&&) noexcept = default;
    // Slot i (0..31); writing a slot past the held ones makes their block.
    TPNote& operator[](int i) { return i < kHeld ? held_[static_cast<std::size_t>(i)] : More()[Index(i)]; }
    const TPNote& operator[](int i) const {
        if (i < kHeld)
            return held_[static_cast<std::size_t>(i)];
        return more_ ? (*more_)[Index(i)] : kFreeSlot;
    }
    // Writes slot i. A free slot past the held ones reads so while their
    // block is not made: writing one makes no block.
    void Set(int i, const TPNote& note) {
        if (i >= kHeld && !more_ && note == kFreeSlot)
            return;
        (*this)[i] = note;
    }
    // Slot i reads as free (Pitch -1), its other fields kept.
    void MarkFree(int i) {
        if (i < kHeld || more_)
            (*this)[i].Pitch = -1;
    }
    // The bytes held outside the item (the block of the later slots).
    std::size_t BytesApart() const { return more_ ? sizeof(TMore) : 0; }
    // Takes slot k out: the later slots move down one, the last becomes free.
    void Remove(int k) {
        const int last = more_ ? kPlayNoteSlots - 1 : kHeld - 1; // past it every slot is free
        for (int i = k; i < last; ++i)
            (*this)[i] = std::as_const(*this)[i + 1];
        if (k <= last)
            (*this)[last] = TPNote();
    }
    bool operator==(const TNoteSlots& o) const {
        if (held_ != o.held_)
            return false;
        for (int i = kHeld; i < kPlayNoteSlots; ++i)
            if (!((*this)[i] == o[i]))
                return false;
        return true;
    }

private:
    using TMore = std::array<TPNote, kPlayNoteSlots - kHeld>;
    static inline const TPNote kFreeSlot{};
    static std::size_t Index(int i) { return static_cast<std::size_t>(i - kHeld); }
    static std::unique_ptr<TMore> Copy(const TMore& m) { return std::make_unique<TMore>(m); }
    TMore& More() {
        if (!more_)
            more_ = std::make_unique<TMore>();
        return *more_;
    }
    std::array<TPNote, kHeld> held_{};
    std::unique_ptr<TMore> more_;
};

// Item kinds.
enum TPlayKind : int8_t {
    pkNotes = 0,      // start the notes, wait Duration, release the notes that end here;
                      // Duration <= 0: release the listed notes at once, no wait
    pkRest = 1,       // wait Duration
    pkHighlight = 2,  // from here on the follow-the-music highlight covers Duration rows
    pkInstrument = 4, // program = low byte of Duration on channel Notes[0].Channel (-1 or > 15: all 16)
    pkSilent = 5,     // played like pkNotes; left out of MIDI files
    pkTimeSig = 6,    // Volume = numerator, Duration = denominator; no sound, no wait
    pkKeyboard = 7,   // the player repaints the on-screen keyboard
};

// One step of the play list.
struct TPlayItem {
    TNoteSlots Notes; // in slot order, ended by the first Pitch -1
    int32_t Page = 0;
    int32_t Col = 0;              // negative: an item with no cell of its own
    int32_t Row = 0;              // source row, or the row to highlight
    int32_t Duration = 0;         // wait after the start, play units (kinds 2, 4, 6: see above)
    uint8_t Volume = 0;           // item velocity 0..127 for the MIDI file export
    uint8_t Hold = 0;             // sustain: notes of pedalled instruments ring on after the step
    int8_t Kind = pkNotes;
    int16_t Tempo = 0;            // the play tempo its Duration was reckoned at; 0 unknown (the MIDI export)
    // The exact microseconds a quarter of that tempo, kept from an imported tempo
    // mark (96.125 a minute is a tempo value of 160, that is 96); 0: Tempo's own.
    uint32_t Micros = 0;
    bool operator==(const TPlayItem&) const = default;
};
static_assert(sizeof(void*) != 8 || sizeof(TPlayItem) == 88, "a play item is 88 bytes: keep it small");

// Notes before the first Pitch -1 (at most 32).
int NoteCount(const TPlayItem& item);

// --- time of items that carry their Tempo ---
// The player and the MIDI export keep one time line: a step lasts its play units
// at its Tempo counted in ticks of 144 a quarter note (the export's division),
// and a quarter lasts ItemQuarterMicros. The ticks of each step are whole, so
// rounding a step to play units never adds up over a piece.
inline constexpr int kTicksPerQuarter = 144;
// Play units a quarter note lasts at play tempo 100 (60 a minute); at play
// tempo t, kQuarterUnitsAtTempoOne / t.
inline constexpr int kPlayUnitsPerQuarter = 1280;
inline constexpr int kQuarterUnitsAtTempoOne = kPlayUnitsPerQuarter * 100;
// The microseconds a quarter of a play tempo: the whole beats a minute of the
// tempo mark that gives the value (a mark of b plays at trunc(b x 5 / 3), 120
// at 199), else the value's own (100 = 60 a minute).
uint32_t MicrosOfPlayTempo(int tempo);
// The item's Micros, else those of its Tempo.
uint32_t ItemQuarterMicros(const TPlayItem& item);
// Ticks of `duration` play units at play tempo `tempo` (to the nearest, at least 0).
int64_t StepTicks(int duration, int tempo);

// Each step's play units are rounded from its length at its tempo, and a sum
// of rounded steps drifts from the music: at 100 a minute a quarter lasts
// 771.08 units and is written 771, so by the 94th beat every note would come
// a hundredth of a beat early. Retimes a built list so that every step (notes,
// rests, silent steps) starts at its exact place rounded to the unit, and
// every note lasts from there to its exact end. A step's exact length is the
// value of the music's grid (a 192nd of a quarter: every value to a 256th,
// dotted, in triplets) its units were rounded from; a length on no such value
// (a quintuplet, a tenuto) is taken as it stands. A step whose ticks
// (StepTicks) the new units would change keeps its units and passes its
// remainder on: the player's and the export's time line stays as it was.
void TimeStepsFromTheirPlaces(std::vector<TPlayItem>& list);

// The MIDI channel of a note's Channel (its staff's place in its group): the
// first nine staves take channels 1 to 9, later ones the channels after channel
// 10, which is left to percussion (a sixteenth staff shares channel 16); a
// Channel outside 0..15 plays on channel 1. Numbered from 0.
int MidiChannelOf(int channel);
// The MIDI channel a note sounds on: channel 10 (9 from 0) for percussion,
// else that of its staff's place.
inline constexpr int kPercussionMidiChannel = 9;
int MidiChannelOf(const TPNote& note);
// Play units a note may outlast its step (the rounding of tuplet values) and
// still end with it: the list adds no release of its own for such a note.
inline constexpr int kHeldSlack = 5;
// The note is switched off at the end of its step: it is not tied on and its
// length reaches at most the slack past the step.
bool EndsWithStep(const TPlayItem& item, const TPNote& note);
// Sets Tie to kTieContinues on the first slot holding (octave, pitch); false
// when no listed note matches.
bool MarkTie(TPlayItem& item, int octave, int pitch);

// --- note slots (a slot list ends at the first Pitch -1 or after 32 slots) ---

// Equal Pitch, Octave and Channel.
bool SameNote(const TPNote& a, const TPNote& b);
// Some listed note of the item is SameNote.
bool ItemHasNote(const TPlayItem& item, const TPNote& note);
// First of all 32 slots that is SameNote; -1 when none.
int FindNoteIndex(const TPlayItem& item, const TPNote& note);
// Each note of src sets Length of its match in dest.
void SetNotesLength(TPlayItem& dest, const TPlayItem& src, int length);
// Every listed note of the channel (-1: all) gets Length = the item's Duration.
void SetLengthsToStep(TPlayItem& item, int channel);
// Into the first free slot; the next slot, when one remains, is marked free. A full item is unchanged.
void AppendNote(TPlayItem& item, const TPNote& note);
// Copies src's notes, end mark included, from dest's first free slot among 0..30, up to slot 31.
void MergeNotes(TPlayItem& dest, const TPlayItem& src);
// MergeNotes(list[i], item) for every i from `from` to the end.
void MergeNotesFrom(std::vector<TPlayItem>& list, int from, const TPlayItem& item);
// Merges src[i] into dest[start + i x stride] while that index lies inside dest;
// the src items not merged are appended to dest in order.
void MergeListStrided(std::vector<TPlayItem>& dest, int start, const std::vector<TPlayItem>& src, int stride);
// Appends a copy of the item.
void AppendPlayItem(std::vector<TPlayItem>& list, const TPlayItem& item);
// Duration = the smallest of Duration and every listed note's Length above 5.
void ClampStepToShortestNote(TPlayItem& item);
