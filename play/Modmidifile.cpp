// Standard MIDI File bytes: the shared base and the writer.
#include "play/Modmidifile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "platform/core/TQFiles.h"
#include "play/modTQPlayList.h"

TMIDIComm::~TMIDIComm() {
    if (Handle) {
        FlushPending();
        std::fclose(Handle);
    }
}

namespace {

// The variable-length quantity of value (at most 0x0FFFFFFF) into out, most
// significant group first; the bytes it took (1..4).
int PutVarLen(uint8_t* out, uint32_t value) {
    value = std::min<uint32_t>(value, 0x0FFFFFFFu);
    int n = 1;
    for (uint32_t rest = value >> 7; rest != 0; rest >>= 7)
        ++n;
    for (int i = n - 1; i >= 0; --i, value >>= 7)
        out[i] = static_cast<uint8_t>((value & 0x7F) | (i == n - 1 ? 0 : 0x80));
    return n;
}

} // namespace

int TMIDIComm::WriteVarLen(uint32_t value) {
    uint8_t out[4];
    const int n = PutVarLen(out, value);
    WriteBytes(out, static_cast<std::size_t>(n));
    return n;
}

void TMIDIComm::WriteBigEndian(uint32_t value, int n) {
    uint8_t out[4];
    n = std::clamp(n, 1, 4);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * (n - 1 - i)));
    WriteBytes(out, static_cast<std::size_t>(n));
}

void TMIDIComm::WriteBytes(const void* data, std::size_t n) {
    if (!Handle || n == 0)
        return;
    if (Pending.size() < kPendingRoom)
        Pending.resize(kPendingRoom);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const std::size_t take = std::min(n, kPendingLimit - PendingBytes);
        std::memcpy(Pending.data() + PendingBytes, bytes, take);
        PendingBytes += take;
        bytes += take;
        n -= take;
        if (PendingBytes == kPendingLimit)
            FlushPending();
    }
}

void TMIDIComm::WriteEvent(uint32_t delta, const uint8_t* event, std::size_t n) {
    if (!Handle)
        return;
    if (Pending.size() < kPendingRoom)
        Pending.resize(kPendingRoom);
    // Less than kPendingLimit bytes wait: the event fits in the room past them.
    uint8_t* to = Pending.data() + PendingBytes;
    const std::size_t k = static_cast<std::size_t>(PutVarLen(to, delta));
    n = std::min(n, kShortEvent);
    for (std::size_t i = 0; i < n; ++i)
        to[k + i] = event[i];
    PendingBytes += k + n;
    if (PendingBytes >= kPendingLimit)
        FlushPending();
}

void TMIDIComm::FlushPending() {
    if (Handle && PendingBytes > 0 && std::fwrite(Pending.data(), 1, PendingBytes, Handle) != PendingBytes)
        WriteFailed = true;
    PendingBytes = 0;
}

uint8_t TMIDIComm::ReadByte() {
    if (Pos >= Limit || Pos >= Data.size()) {
        ShortRead = true;
        return 0;
    }
    return Data[Pos++];
}

uint32_t TMIDIComm::ReadVarLen() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t b = ReadByte();
        if (ShortRead)
            return value;
        value = (value << 7) | (b & 0x7Fu);
        if ((b & 0x80) == 0)
            return value;
    }
    LongVarLen = true;
    return value;
}

uint32_t TMIDIComm::ReadBigEndian(int n) {
    uint32_t value = 0;
    for (int i = 0; i < std::clamp(n, 1, 4); ++i)
        value = (value << 8) | ReadByte();
    return value;
}

void TMIDIComm::Skip(uint32_t n) {
    const std::size_t end = std::min(Limit, Data.size());
    if (Pos > end || n > end - Pos) {
        Pos = std::max(Pos, end);
        ShortRead = true;
        return;
    }
    Pos += n;
}

// ---- the writer ----

bool WriteMIDIFileSafely(const std::string& fileName, const std::function<void(TWriteMIDIFile&)>& write) {
    TAtomicFileWriter file(fileName);
    if (!file.Open())
        return false;
    TWriteMIDIFile out;
    out.Handle = file.Stream();
    write(out);
    out.FlushPending();
    const bool written = !out.WriteFailed;
    out.Handle = nullptr; // closed by the commit or the abort, not by the writer
    if (!written) {
        file.Abort();
        return false;
    }
    return file.Commit();
}

void TWriteMIDIFile::WriteHeader(uint8_t divisionHigh, uint8_t divisionLow) {
    const uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, divisionHigh, divisionLow};
    WriteBytes(header, sizeof header);
}

void TWriteMIDIFile::StartTrack() {
    if (!Handle)
        return;
    FlushPending();
    std::fseek(Handle, 0, SEEK_END);
    WriteBytes("MTrk", 4);
    FlushPending();
    TrackLengthPos = std::ftell(Handle);
    WriteBigEndian(0, 4);
    ++TrackCount;
    if (TrackCount == 2) {
        FlushPending();
        std::fseek(Handle, kFormatPos, SEEK_SET);
        WriteBigEndian(1, 1);
    }
    FlushPending();
    std::fseek(Handle, kTrackCountPos, SEEK_SET);
    WriteBigEndian(TrackCount, 1);
    FlushPending();
    std::fseek(Handle, 0, SEEK_END);
}

void TWriteMIDIFile::EndTrack(uint32_t delta) {
    if (!Handle)
        return;
    WriteVarLen(delta);
    const uint8_t end[3] = {0xFF, 0x2F, 0x00};
    WriteBytes(end, 3);
    FlushPending();
    const long endPos = std::ftell(Handle);
    std::fseek(Handle, TrackLengthPos, SEEK_SET);
    WriteBigEndian(static_cast<uint32_t>(endPos - TrackLengthPos - 4), 4);
    FlushPending();
    std::fseek(Handle, 0, SEEK_END);
}

void TWriteMIDIFile::WriteText(int type, const std::string& text, uint32_t delta) {
    WriteVarLen(delta);
    const uint8_t head[2] = {0xFF, static_cast<uint8_t>(type)};
    WriteBytes(head, 2);
    WriteVarLen(static_cast<uint32_t>(text.size()));
    WriteBytes(text.data(), text.size());
}

void TWriteMIDIFile::WriteTrackName(const std::string& text, uint32_t delta) { WriteText(0x03, text, delta); }
void TWriteMIDIFile::WriteNotice(const std::string& text, uint32_t delta) { WriteText(0x02, text, delta); }
void TWriteMIDIFile::WriteInstrumentName(const std::string& text, uint32_t delta) { WriteText(0x04, text, delta); }

namespace {

// FF 51 03 and the three low bytes of micros.
void PutTempo(TWriteMIDIFile& out, uint32_t micros, uint32_t delta) {
    const uint8_t ev[6] = {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                           static_cast<uint8_t>(micros)};
    out.WriteEvent(delta, ev, sizeof ev);
}

} // namespace

void TWriteMIDIFile::WriteTempo(int bpm, uint32_t delta) {
    PutTempo(*this, static_cast<uint32_t>(60000000 / std::max(bpm, 1)), delta);
}

void TWriteMIDIFile::WriteTempoMicros(uint32_t micros, uint32_t delta) {
    PutTempo(*this, std::clamp<uint32_t>(micros, 1, 0xFFFFFF), delta);
}

void TWriteMIDIFile::WriteKeySignature(int sharps, bool minor, uint32_t delta) {
    const uint8_t ev[5] = {0xFF, 0x59, 0x02, static_cast<uint8_t>(static_cast<int8_t>(std::clamp(sharps, -7, 7))),
                           static_cast<uint8_t>(minor ? 1 : 0)};
    WriteEvent(delta, ev, sizeof ev);
}

void TWriteMIDIFile::WriteTimeSignature(int numerator, int denominator, uint32_t delta) {
    int power = 0;
    while ((1 << power) < denominator && power < 6)
        ++power;
    const uint8_t ev[7] = {0xFF, 0x58, 0x04, static_cast<uint8_t>(numerator & 0x7F), static_cast<uint8_t>(power),
                           24, 8};
    WriteEvent(delta, ev, sizeof ev);
}

int TWriteMIDIFile::Channel(int channel) {
    if (channel != -1)
        LastChannel = channel & 0x0F;
    return LastChannel;
}

void TWriteMIDIFile::NoteOn(uint32_t delta, int key, int velocity, int channel) {
    const uint8_t ev[3] = {static_cast<uint8_t>(0x90 + Channel(channel)), static_cast<uint8_t>(key & 0x7F),
                           static_cast<uint8_t>(std::clamp(velocity, 0, 127))};
    WriteEvent(delta, ev, 3);
}

void TWriteMIDIFile::NoteOff(uint32_t delta, int key, int channel) {
    const uint8_t ev[3] = {static_cast<uint8_t>(0x80 + Channel(channel)), static_cast<uint8_t>(key & 0x7F), 0};
    WriteEvent(delta, ev, 3);
}

// ---- the track ----

namespace {

// Play units per tick (a quarter at play tempo 100).
constexpr double kUnitsPerTick = double{kPlayUnitsPerQuarter} / kTicksPerQuarter;

// MIDI key of a note; -1 when it is not a playable key.
int NoteKey(const TPNote& n) {
    if (n.Pitch < 0 || n.Pitch > 11)
        return -1; // the player neither starts nor releases such a note
    const int key = n.Octave * 12 + n.Pitch + 60;
    return key >= 0 && key <= 127 ? key : -1;
}

// Velocity of a note slot as the player sends it.
int SlotVelocity(const TPlayItem& item, const TPNote& n) {
    if (n.Velocity > 0 && n.Volume > 0)
        return std::min(RoundToInt(item.Volume * n.Velocity / 127.0), 127);
    return std::min(RoundToInt(item.Volume * n.Volume * 0.01), 127);
}

bool IsPowerOfTwoUpTo64(int d) { return d >= 1 && d <= 64 && (d & (d - 1)) == 0; }

// Items that take time in the file.
bool IsTimedItem(const TPlayItem& item) {
    return item.Kind != pkHighlight && item.Kind != pkInstrument && item.Kind != pkSilent && item.Kind != pkTimeSig &&
           item.Duration >= 1 && item.Duration < 1000000;
}

// The first item that takes time in the file and knows the tempo of its
// length; null when none does.
const TPlayItem* FirstItemWithTempo(const std::vector<TPlayItem>& list) {
    for (const TPlayItem& item : list)
        if (IsTimedItem(item) && item.Tempo > 0)
            return &item;
    return nullptr;
}

// ItemQuarterMicros, with the answer for the last tempo asked kept: a list
// runs step after step at one tempo.
struct TQuarterMicros {
    int tempo = -1;
    uint32_t micros = 0;
    uint32_t operator()(const TPlayItem& item) {
        if (item.Micros > 0)
            return item.Micros;
        if (item.Tempo != tempo) {
            tempo = item.Tempo;
            micros = MicrosOfPlayTempo(item.Tempo);
        }
        return micros;
    }
};

// A piece that begins with a pick-up (a first bar shorter than its time
// signature's) starts with the rest of that bar as silence, so that every
// written bar line falls on a bar line of the file: the ticks of that
// silence; 0 when the first bar is whole or no time signature times it. Only
// lists whose items carry their tempo are measured.
uint32_t PickupLeadTicks(const std::vector<TPlayItem>& list) {
    long bar = 0, ticks = 0;
    int tempo = 0;
    for (const TPlayItem& item : list) {
        if (item.Kind == pkTimeSig) {
            if (ticks == 0 && item.Volume > 0 && IsPowerOfTwoUpTo64(item.Duration))
                bar = static_cast<long>(item.Volume) * kTicksPerQuarter * 4 / item.Duration;
            continue;
        }
        if (item.Kind == pkKeyboard && ticks > 0 && IsBarLineCode(item.Hold))
            return bar > 0 && ticks < bar ? static_cast<uint32_t>(bar - ticks) : 0;
        if (!IsTimedItem(item))
            continue;
        if (item.Tempo <= 0 && tempo <= 0)
            return 0;
        if (item.Tempo > 0)
            tempo = item.Tempo;
        ticks += StepTicks(item.Duration, tempo);
        if (bar > 0 && ticks >= bar)
            return 0;
    }
    return 0;
}

} // namespace

uint32_t WriteMIDITrack(TWriteMIDIFile& out, const std::vector<TPlayItem>& list, const std::string& title,
                        const std::string& instrument, int keySharps,
                        const std::function<int(const TPlayItem&)>& keyAt) {
    // Items that know the tempo their length was reckoned at are written in
    // exact ticks under tempo events of the score's tempi, on the time line the
    // player keeps; a list without (made by hand) keeps the fixed tempo of 60
    // and its length in the spacing.
    const TPlayItem* first = FirstItemWithTempo(list);
    out.WriteTrackName(title.empty() ? std::string(kUntitledTrackName) : title, 0);
    TQuarterMicros quarterMicros;
    uint32_t micros = first ? quarterMicros(*first) : 0;
    if (first)
        out.WriteTempoMicros(micros, 0);
    else
        out.WriteTempo(60, 0);
    if (keySharps != 0)
        out.WriteKeySignature(keySharps, false, 0);
    out.WriteInstrumentName(instrument, 0);
    int tempo = first ? first->Tempo : 0;

    // Each staff of a group is written on its own channel, as the player sounds
    // it, so a unison of two staves stays two notes. On one channel a key has
    // one sound however many notes of the staff play it: notes of one step on
    // the same key are struck once, a key struck again while it sounds is
    // released first, and it is released for good when the last of the notes
    // that hold it ends.
    struct TKeySound {
        int notes = 0;    // notes holding the key
        long struck = -1; // play units at its note-on; -1 silent
        long until = 0;   // end of the longest of those notes
    };
    std::vector<TKeySound> keys(16 * 128);
    auto sound = [&](int channel, int key) -> TKeySound& {
        return keys[static_cast<std::size_t>(channel * 128 + key)];
    };
    long now = 0; // play units from the start
    uint32_t delta = 0;
    uint32_t lead = first ? PickupLeadTicks(list) : 0;
    int prev = 1000;
    int carry = 0;
    auto release = [&](int channel, int key) {
        out.NoteOff(delta, key, channel);
        sound(channel, key) = {};
        delta = 0;
    };
    auto noteOff = [&](int channel, int key) {
        if (key < 0)
            return;
        TKeySound& k = sound(channel, key);
        if (k.struck < 0)
            return;
        if (--k.notes <= 0 || now >= k.until)
            release(channel, key);
    };
    auto noteOn = [&](int channel, int key, int velocity, int length) {
        TKeySound& k = sound(channel, key);
        if (k.struck == now) { // the same key twice in one step of a staff: one sound
            ++k.notes;
            k.until = std::max(k.until, now + length);
            return;
        }
        const bool held = k.struck >= 0 && now < k.until;
        const int notes = held ? k.notes + 1 : 1;
        const long until = held ? std::max(k.until, now + length) : now + length;
        if (k.struck >= 0)
            release(channel, key);
        out.NoteOn(delta, key, velocity, channel);
        sound(channel, key) = {notes, now, until};
        delta = 0;
    };
    for (const TPlayItem& item : list) {
        if (item.Kind == pkHighlight || item.Kind == pkInstrument || item.Kind == pkSilent)
            continue;
        if (item.Kind == pkTimeSig) {
            // At the time of the step that follows: the bar the signature heads.
            if (item.Volume > 0 && IsPowerOfTwoUpTo64(item.Duration)) {
                out.WriteTimeSignature(item.Volume, item.Duration, delta);
                delta = 0;
            }
            continue;
        }
        if (lead > 0 && IsTimedItem(item)) {
            delta += lead; // the silence before the pick-up
            lead = 0;
        }
        int d = item.Duration;
        const int count = NoteCount(item);
        const bool exact = first && IsTimedItem(item);
        // The key changes at the first step of the page's music in it (the
        // keyboard's repaint items name no place on the page).
        if (keyAt && (item.Kind == pkNotes || item.Kind == pkRest)) {
            if (const int sharps = keyAt(item); sharps != kUnknownKey && sharps != keySharps) {
                keySharps = sharps;
                out.WriteKeySignature(sharps, false, delta);
                delta = 0;
            }
        }
        if (exact && item.Tempo > 0) {
            tempo = item.Tempo;
            if (quarterMicros(item) != micros) {
                micros = quarterMicros(item);
                out.WriteTempoMicros(micros, delta);
                delta = 0;
            }
        }
        if (item.Kind != pkRest) {
            // Each slot's key and channel, worked out once for the step.
            int slotKeys[kPlayNoteSlots], slotChannels[kPlayNoteSlots];
            for (int i = 0; i < count; ++i) {
                slotKeys[i] = NoteKey(item.Notes[i]);
                slotChannels[i] = MidiChannelOf(item.Notes[i]);
            }
            for (int i = 0; i < count; ++i) {
                const TPNote& n = item.Notes[i];
                const int key = slotKeys[i];
                if (key < 0)
                    continue;
                const int channel = slotChannels[i];
                if (d <= 0) {
                    noteOff(channel, key);
                    continue;
                }
                if (n.Length <= 0 || SlotVelocity(item, n) <= 0)
                    continue;
                // The loudest of the step's notes on this key of the staff strikes it.
                int velocity = 0;
                for (int j = 0; j < count; ++j)
                    if (slotKeys[j] == key && slotChannels[j] == channel && item.Notes[j].Length > 0)
                        velocity = std::max(velocity, SlotVelocity(item, item.Notes[j]));
                noteOn(channel, key, velocity, n.Length);
            }
        }
        if (d >= 1 && d < 1000000)
            now += d;
        if (exact) {
            delta += static_cast<uint32_t>(StepTicks(d, tempo));
        } else if (d >= 1 && d < 1000000) {
            if (d - 13 < prev && prev < d + 13 && prev < 260)
                d += carry;
            const int ticks = std::max(0, RoundToInt(d / kUnitsPerTick));
            delta += static_cast<uint32_t>(ticks);
            prev = d;
            carry = RoundToInt(d - ticks * kUnitsPerTick);
        }
        if (item.Kind != pkRest && item.Hold == 0 && item.Duration > 0) {
            // A note that ends with its step is released there; the carry that
            // evens out the ticks of short steps does not make it longer.
            for (int i = 0; i < count; ++i) {
                const TPNote& n = item.Notes[i];
                if (EndsWithStep(item, n))
                    noteOff(MidiChannelOf(n), NoteKey(n));
            }
        }
    }
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128; ++key)
            if (sound(channel, key).struck >= 0)
                release(channel, key);
    out.NoteOff(delta, 0, -1);
    return 0;
}
