// Standard MIDI File import: reading the file into tracks of paired events.
#include "play/modTQMIDIReader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "model/modTQMainScore.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"

namespace {

constexpr int kMsgCannotOpen = 1044;
constexpr int kMsgBadFormat = 1045;

} // namespace

TMIDIImportHooks& MIDIImportHooks() {
    static TMIDIImportHooks hooks;
    return hooks;
}

bool TMIDIReader::LoadFile(const std::string& fileName, bool quiet) {
    FileName = fileName;
    Data.clear();
    FILE* f = OpenRegularFileStream(fileName);
    bool ok = f != nullptr;
    if (ok) {
        uint8_t buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
            if (Data.size() + n > kMidiMaxFileBytes) {
                ok = false;
                break;
            }
            Data.insert(Data.end(), buf, buf + n);
        }
        if (std::ferror(f))
            ok = false;
        std::fclose(f);
    }
    if (!ok) {
        Data.clear();
        if (!quiet)
            MessageOkById(kMsgCannotOpen, "\n" + fileName, mkError);
        return false;
    }
    return true;
}

bool TMIDIReader::ReadHeader(bool quiet) {
    Pos = 0;
    Limit = Data.size();
    bool ok = Data.size() >= 14 && std::memcmp(Data.data(), "MThd", 4) == 0;
    uint32_t length = 0;
    if (ok) {
        Pos = 4;
        length = ReadBigEndian(4);
        Format = static_cast<uint16_t>(ReadBigEndian(2));
        DeclaredTracks = static_cast<uint16_t>(ReadBigEndian(2));
        DivisionHigh = ReadByte();
        DivisionLow = ReadByte();
        // SMPTE time: the negative frame rate in the high byte (24, 25, 29
        // for 29.97 and 30 are the rates there are), ticks a frame in the low one.
        const int frames = -static_cast<int>(static_cast<int8_t>(DivisionHigh));
        ok = length >= 6 && TicksPerQuarter() != 0 &&
             ((DivisionHigh & 0x80) == 0 || frames == 24 || frames == 25 || frames == 29 || frames == 30);
    }
    if (!ok) {
        if (!quiet)
            MessageOkById(kMsgBadFormat, "\n" + FileName, mkError);
        return false;
    }
    // A longer header chunk: its further bytes are passed over.
    Pos = 8;
    Skip(length);
    if (ShortRead)
        Damaged = true;
    ShortRead = false;
    return true;
}

int TMIDIReader::TicksPerQuarter() const {
    if ((DivisionHigh & 0x80) == 0)
        return DivisionHigh * 256 + DivisionLow;
    const int frames = -static_cast<int>(static_cast<int8_t>(DivisionHigh));
    const int perSecond = (frames == 29 ? 30 : frames) * DivisionLow;
    return perSecond % 2 == 0 ? perSecond / 2 : perSecond;
}

uint32_t TMIDIReader::SmpteMicrosPerQuarter() const {
    if ((DivisionHigh & 0x80) == 0 || DivisionLow == 0)
        return 0;
    const int frames = -static_cast<int>(static_cast<int8_t>(DivisionHigh));
    const int nominal = frames == 29 ? 30 : frames;
    const uint64_t micros = uint64_t(1000000) * static_cast<uint64_t>(TicksPerQuarter()) /
                            (static_cast<uint64_t>(nominal) * DivisionLow);
    // 29.97 frames a second: every frame lasts 1001/1000 of a frame of 30.
    return static_cast<uint32_t>(frames == 29 ? micros * 1001 / 1000 : micros);
}

bool TMIDIReader::ReadMIDIFile(bool quiet) {
    if (!ReadHeader(quiet))
        return false;
    if (MIDIImportHooks().ConfirmHeader &&
        !MIDIImportHooks().ConfirmHeader(FileName, Format, DeclaredTracks, DivisionHigh, DivisionLow))
        return false;
    ReadBody();
    return true;
}

void TMIDIReader::ReadBody() {
    for (TMIDISounding& s : Sounding)
        s = {};
    ScoreTempo = 0;
    TimeNumerator = -1;
    TimeDenominator = 4;
    TooLong = false;
    SystemSkipped = 0;
    StartSharps = 0;
    StartKeyRead = false;
    StartMinor = false;
    Tempos.clear();
    Meters.clear();
    Keys.clear();
    ReadTracks();
    // Tempi and time signatures of every track in order of time; a tempo that
    // stands at the start of the file holds from there, else the standard 120.
    auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(Tempos.begin(), Tempos.end(), byTick);
    std::stable_sort(Meters.begin(), Meters.end(), byTick);
    std::stable_sort(Keys.begin(), Keys.end(), byTick);
    // Tempi at one tick take effect in the order of the file (abc2midi writes
    // 120 and then the tune's own at tick 0): the last one stands.
    std::vector<TMIDITempoAt> tempi;
    for (const TMIDITempoAt& t : Tempos) {
        if (!tempi.empty() && tempi.back().tick == t.tick)
            tempi.back() = t;
        else
            tempi.push_back(t);
    }
    Tempos = std::move(tempi);
    ScoreTempo = 0;
    ScoreMicros = 0;
    if (!Tempos.empty() && Tempos.front().tick == 0) {
        const uint32_t micros = Tempos.front().micros;
        const int bpm = static_cast<int>((60000000u + micros / 2) / micros); // to the nearest
        if (bpm >= 1 && bpm <= 999) {
            ScoreTempo = bpm;
            ScoreMicros = micros;
        }
    }
    if (const uint32_t micros = SmpteMicrosPerQuarter()) {
        // SMPTE time runs in seconds: the file's tempo events time nothing.
        Tempos.assign(1, {0, micros});
        ScoreTempo = static_cast<int>((60000000u + micros / 2) / micros);
        ScoreMicros = micros;
    }
    if (ScoreTempo == 0)
        ScoreTempo = 120;
}

bool TMIDIReader::ChunkTagAt(std::size_t at) const {
    if (at > Data.size() || Data.size() - at < 8)
        return false;
    for (std::size_t k = 0; k < 4; ++k)
        if (Data[at + k] < 0x20 || Data[at + k] > 0x7E)
            return false;
    return true;
}

bool TMIDIReader::TrackTagAt(std::size_t at) const {
    return ChunkTagAt(at) && std::memcmp(Data.data() + at, "MTrk", 4) == 0;
}

void TMIDIReader::ReadTracks() {
    Tracks.clear();
    MetaList.clear();
    Channels.clear();
    CutTracks.clear();
    TrackCount = 0;
    auto cut = [this](int first, int last) {
        Damaged = true;
        if (!CutTracks.empty() && CutTracks.back().second + 1 >= first)
            CutTracks.back().second = std::max(CutTracks.back().second, last);
        else
            CutTracks.emplace_back(first, last);
    };
    // The tracks of a format-2 file are sequences that follow one another.
    int64_t start = 0;
    // The last track read ran to its chunk's end without an end-of-track event.
    bool unended = false;
    // Track chunks the header does not count (a damaged count) are read as well.
    while (TrackCount < DeclaredTracks || (Format != 0 && TrackCount < UINT16_MAX && TrackTagAt(Pos))) {
        Limit = Data.size();
        if (!ChunkTagAt(Pos)) {
            // No chunk starts here: the file ends, or the chunk before says it
            // is shorter than it is, and what follows is the rest of its track.
            if (unended && Left() > 0)
                cut(TrackCount, TrackCount);
            unended = false;
            std::size_t next = Pos + 1;
            while (next < Data.size() && !TrackTagAt(next))
                ++next;
            if (next >= Data.size()) {
                cut(TrackCount + 1, DeclaredTracks);
                break;
            }
            Pos = next; // the next track chunk
            continue;
        }
        const std::size_t tagPos = Pos;
        Pos += 4;
        const uint32_t length = ReadBigEndian(4);
        const bool isTrack = std::memcmp(Data.data() + tagPos, "MTrk", 4) == 0;
        std::size_t end = Pos + length;
        bool cutShort = length > Data.size() - Pos;
        if (cutShort)
            end = Data.size();
        if (!isTrack) {
            Damaged = Damaged || cutShort;
            Pos = end; // a chunk of another kind
            continue;
        }
        Limit = end;
        Tracks.emplace_back();
        ++TrackCount;
        const bool damagedBefore = Damaged;
        Damaged = false;
        const int64_t trackEnd = ReadTrack(Tracks.back(), start);
        // The track ends before its chunk does and the next track starts right
        // after it: the chunk's length is wrong, its track was read whole.
        if (EndOfTrack && !Damaged && Pos < end && TrackTagAt(Pos)) {
            end = Pos;
            cutShort = false;
        }
        unended = !EndOfTrack && !Damaged && !cutShort;
        if (Damaged || cutShort)
            cut(TrackCount, TrackCount);
        Damaged = Damaged || damagedBefore;
        if (Format == 2)
            start = trackEnd;
        Pos = end;
    }
    Limit = Data.size();
    // Bytes that are no chunk after a track without its end-of-track event
    // are that track's lost end.
    if (unended && Left() > 0 && !ChunkTagAt(Pos))
        cut(TrackCount, TrackCount);
}

std::string TMIDIReader::CutTracksText() const {
    std::string text;
    for (const auto& [first, last] : CutTracks) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(first);
        if (last > first)
            text += "-" + std::to_string(last);
    }
    return text;
}

int64_t TMIDIReader::ReadTrack(TMIDITruck& track, int64_t start) {
    track = TMIDITruck{};
    // A note left sounding by an earlier track does not hold back the rests of this one.
    for (TMIDISounding& s : Sounding)
        s = {};
    open_.assign(16 * 128, {});
    absTimes_.clear();
    runningStatus_ = 0;
    Scratch[0] = 0;
    EndOfTrack = 0;
    ShortRead = false;
    LongVarLen = false;
    int64_t absTime = start;
    int64_t pendingDelta = start; // time of skipped events, carried to the next event
    for (int i = 0; i < kMidiMaxEventsPerTrack && !EndOfTrack; ++i) {
        if (Left() == 0)
            break; // the chunk ends without an end-of-track event: the track ends here
        const uint32_t delta = ReadVarLen();
        if (ShortRead || LongVarLen) {
            Damaged = true;
            break;
        }
        absTime += delta;
        pendingDelta += delta;
        if (absTime > kMidiMaxTicks || pendingDelta > INT32_MAX) {
            TooLong = true;
            break;
        }
        CurrentDelta = static_cast<int32_t>(pendingDelta);
        pendingDelta = 0;
        const uint8_t b = ReadByte();
        if (ShortRead) {
            Damaged = true;
            break;
        }
        uint8_t status = b;
        uint8_t first = 0;
        if (b < 0x80) {
            // A data byte under running status.
            status = runningStatus_;
            first = b;
            if (status < 0x80 || status >= 0xF0) {
                Damaged = true;
                break;
            }
        } else if (b < 0xF0) {
            runningStatus_ = b;
            Scratch[0] = b;
            first = ReadByte();
        }
        if (ShortRead) {
            Damaged = true;
            break;
        }
        if (status < 0xF0 && first > 0x7F) {
            // A status byte where a data byte must stand: the rest cannot be read.
            Damaged = true;
            break;
        }
        switch (status & 0xF0) {
        case 0x80:
            MidiNoteOff(track, status, first);
            break;
        case 0x90:
            MidiNoteOn(track, status, first);
            break;
        case 0xB0:
            MidiController(track, status, first);
            break;
        case 0xC0:
            MidiProgramChange(track, status, first);
            break;
        case 0xA0: // key pressure and pitch bend: one more data byte, not used
        case 0xE0:
            ReadByte();
            break;
        case 0xD0: // channel pressure: no further byte
            break;
        default:
            if (status == 0xFF) {
                ParseMetaEvent(track, absTime);
            } else if (status == 0xF0 || status == 0xF7) {
                const uint32_t n = ReadVarLen();
                if (!ShortRead && !LongVarLen)
                    Skip(n);
                if (!ShortRead && !LongVarLen)
                    AppendMidiEvent(track, status, 0, 0, 0);
            } else {
                // A system message that has no place in a file (time code
                // quarter frame, song position, song select, tune request, the
                // real-time messages and the undefined F4, F5, F9, FD): skipped
                // with its data bytes, its time passed on to the next event,
                // and told once.
                const int data = b == 0xF2 ? 2 : (b == 0xF1 || b == 0xF3) ? 1 : 0;
                for (int k = data; k > 0 && Left() > 0 && Data[Pos] < 0x80; --k)
                    ++Pos;
                ++SystemSkipped;
                pendingDelta = CurrentDelta;
                CurrentDelta = 0;
            }
            break;
        }
        if (ShortRead || LongVarLen) {
            Damaged = true;
            break;
        }
        // An event that is kept as none (pitch bend, pressure, a meta without
        // a usable value) passes its time on to the next event, so the notes
        // after it keep their time.
        if (CurrentDelta != 0) {
            pendingDelta = CurrentDelta;
            CurrentDelta = 0;
        }
    }
    CloseOpenNotes(track);
    if (track.noteCount > 0 && static_cast<double>(track.noteSum) / track.noteCount <= 58.0)
        track.clef = -2;
    open_.clear();
    absTimes_.clear();
    return absTime;
}

void TMIDIReader::ParseMetaEvent(TMIDITruck& track, int64_t absTime) {
    MetaType = static_cast<int8_t>(ReadByte());
    const uint8_t type = static_cast<uint8_t>(MetaType);
    const uint32_t length = ReadVarLen();
    if (ShortRead || LongVarLen)
        return;
    if (length > Left()) {
        ShortRead = true;
        return;
    }
    const std::size_t start = Pos;
    auto at = [&](uint32_t i) -> uint8_t { return i < length ? Data[start + i] : 0; };
    const bool track0 = Format == 1 && &track == &Tracks.front();
    switch (type) {
    case 0x00:
        AppendMidiEvent(track, 0xFF, 0x00, at(0), at(1));
        break;
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: {
        const uint32_t n = std::min<uint32_t>(length, kMidiMaxTextBytes);
        std::memcpy(Scratch + 1, Data.data() + start, n);
        Scratch[1 + n] = 0;
        if (type == 0x06) {
            // Some writers pad the text with zero bytes, or write a marker of
            // nothing but a zero byte: the title ends at the first one.
            const char* text = reinterpret_cast<const char*>(Data.data() + start);
            Title.assign(text, std::find(text, text + n, '\0'));
            std::string utf8;
            TitleCharset = 0;
            const bool ascii = std::all_of(Title.begin(), Title.end(), [](char c) { return (c & 0x80) == 0; });
            if (!ascii && CharsetToUtf8(Title, csGB2312, utf8))
                TitleCharset = csGB2312;
            else
                Title = CutToBytes(Title, csAnsi, n);
        }
        AppendMidiEvent(track, 0xFF, type, static_cast<int>(length % 256));
        break;
    }
    case 0x20:
        AppendMidiEvent(track, 0xFF, 0x20, at(0));
        break;
    case 0x21:
        AppendMidiEvent(track, 0xFF, 0x21, length ? at(length - 1) : 0);
        break;
    case 0x2F:
        Message = "type=0xFF(\?\?) subType=0x2F(\?\?\?\?)";
        AppendMidiEvent(track, 0xFF, 0x2F, 0);
        CloseOpenNotes(track);
        EndOfTrack = 1;
        break;
    case 0x51: {
        const uint32_t value = length >= 3 ? (uint32_t(at(0)) << 16) | (uint32_t(at(1)) << 8) | at(2) : 0;
        if (value == 0)
            break; // no tempo can be made of it
        const int bpm = static_cast<int>((60000000u + value / 2) / value); // to the nearest
        AppendMidiEvent(track, 0xFF, 0x51, std::min(bpm, 127), 0, 0, 0);
        track.events.back().length = bpm;
        Tempos.push_back({absTime, value});
        if (track0)
            AddMetaToList(absTime, 0x51, bpm);
        break;
    }
    case 0x54:
        AppendMidiEvent(track, 0xFF, 0x54, at(0), at(1), at(2), at(3));
        break;
    case 0x58: {
        const int nn = at(0), dd = at(1);
        if (length < 2 || dd > 6 || nn == 0 || nn > 127)
            break;
        AppendMidiEvent(track, 0xFF, 0x58, nn, dd, at(2), at(3));
        Meters.push_back({absTime, nn, 1 << dd});
        if (TimeNumerator == -1) {
            TimeNumerator = static_cast<int8_t>(nn);
            TimeDenominator = static_cast<uint8_t>(1 << dd);
        }
        if (track0)
            AddMetaToList(absTime, 0x58, nn, dd, at(2), at(3));
        break;
    }
    case 0x59: {
        if (length < 1)
            break;
        const int sf = std::clamp<int>(static_cast<int8_t>(at(0)), -7, 7);
        Key = static_cast<int8_t>(sf);
        KeyMode = at(1);
        if (absTime == 0 && !StartKeyRead) {
            StartSharps = sf;
            StartMinor = at(1) == 1;
            StartKeyRead = true;
        }
        Keys.push_back({absTime, sf, at(1) == 1});
        AppendMidiEvent(track, 0xFF, 0x59, sf, at(1));
        if (track0)
            AddMetaToList(absTime, 0x59, sf, at(1));
        break;
    }
    default:
        AppendMidiEvent(track, 0xFF, type, length ? at(length - 1) : 0);
        break;
    }
    Pos = start + length;
}

void TMIDIReader::MidiController(TMIDITruck& track, uint8_t status, uint8_t controller) {
    const uint8_t value = ReadByte();
    if (ShortRead)
        return;
    AppendMidiEvent(track, status, controller, value & 0x7F);
}

void TMIDIReader::MidiProgramChange(TMIDITruck& track, uint8_t status, uint8_t program) {
    AppendMidiEvent(track, status, program, 0);
}

bool TMIDIReader::AllNotesReleased() const {
    for (const TMIDISounding& s : Sounding)
        if (s.on)
            return false;
    return true;
}

void TMIDIReader::MidiNoteOn(TMIDITruck& track, uint8_t status, uint8_t note) {
    const uint8_t velocity = ReadByte();
    if (ShortRead || velocity > 0x7F) {
        ShortRead = true;
        return;
    }
    if (velocity != 0 && CurrentDelta != 0 && AllNotesReleased() &&
        static_cast<double>(TicksPerQuarter()) / CurrentDelta < 18.0) {
        const int32_t d = CurrentDelta;
        CurrentDelta = 0;
        AppendMidiEvent(track, status, 0, 0, 1);
        CurrentDelta = d;
        AppendMidiEvent(track, status, 0, 0, 0);
        CurrentDelta = 0;
    }
    AppendMidiEvent(track, status, note / 12, note % 12, velocity);
    Sounding[note].on = velocity != 0;
    const uint8_t channel = status & 0x0F;
    if (std::find(Channels.begin(), Channels.end(), channel) == Channels.end())
        Channels.push_back(channel);
}

void TMIDIReader::MidiNoteOff(TMIDITruck& track, uint8_t status, uint8_t note) {
    const uint8_t velocity = ReadByte();
    if (ShortRead || velocity > 0x7F) {
        ShortRead = true;
        return;
    }
    AppendMidiEvent(track, status, note / 12, note % 12, velocity);
    Sounding[note].on = 0;
}

void TMIDIReader::AppendMidiEvent(TMIDITruck& track, uint8_t status, int octave, int pitch, int velocity, int extra1,
                                  int extra2) {
    Staging = TMIDINote{};
    Staging.status = status;
    Staging.delta = CurrentDelta;
    Staging.octave = static_cast<int8_t>(octave);
    Staging.pitch = static_cast<int8_t>(pitch);
    Staging.velocity = static_cast<uint8_t>(velocity);
    Staging.extra1 = static_cast<uint8_t>(extra1);
    Staging.extra2 = static_cast<uint8_t>(extra2);
    track.events.push_back(Staging);
    const int64_t prevTime = absTimes_.empty() ? 0 : absTimes_.back();
    absTimes_.push_back(prevTime + CurrentDelta);
    CurrentDelta = 0; // later events of the same read step follow at once
    const int kind = status & 0xF0;
    if (kind == 0x90 && velocity != 0) {
        const int index = static_cast<int>(track.events.size()) - 1;
        if (!(octave == 0 && pitch == 0)) {
            const int number = octave * 12 + pitch;
            track.noteSum += static_cast<uint32_t>(number);
            ++track.noteCount;
            if (number < 58)
                ++track.lowCount;
        }
        if (!open_.empty())
            open_[static_cast<std::size_t>((status & 0x0F) * 128 + octave * 12 + pitch)].at.push_back(index);
    } else if (kind == 0x80 || kind == 0x90) {
        PairNoteOff(track);
    }
}

void TMIDIReader::AddMetaToList(int64_t absTime, uint8_t type, int a, int b, int c, int d) {
    TMIDINote n;
    n.status = 0xFF;
    n.octave = static_cast<int8_t>(type);
    n.pitch = static_cast<int8_t>(a);
    n.velocity = static_cast<uint8_t>(b);
    n.extra1 = static_cast<uint8_t>(c);
    n.extra2 = static_cast<uint8_t>(d);
    n.length = static_cast<int32_t>(absTime);
    MetaList.push_back(n);
}

bool TMIDIReader::PairNoteOff(TMIDITruck& track) {
    if (track.events.size() < 2 || open_.empty())
        return true;
    const TMIDINote& last = track.events.back();
    const int key = last.octave * 12 + last.pitch;
    if (key < 0 || key > 127)
        return false;
    TOpenNotes& open = open_[static_cast<std::size_t>((last.status & 0x0F) * 128 + key)];
    // The oldest unpaired note-on of the channel and key takes the time since
    // it: notes of one key that overlap end in the order they began, as the
    // file's writer wrote them (a second strike before the first note's end).
    while (open.head < open.at.size() && track.events[static_cast<std::size_t>(open.at[open.head])].length != 0)
        ++open.head;
    if (open.head == open.at.size()) {
        open = {};
        return false;
    }
    const int i = open.at[open.head++];
    const int64_t length = absTimes_.back() - absTimes_[static_cast<std::size_t>(i)];
    track.events[static_cast<std::size_t>(i)].length = static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX));
    if (open.head == open.at.size())
        open = {};
    return true;
}

void TMIDIReader::CloseOpenNotes(TMIDITruck& track) {
    // Notes still sounding when the track ends last to its end.
    if (open_.empty() || absTimes_.empty())
        return;
    const int64_t end = absTimes_.back();
    for (TOpenNotes& open : open_) {
        for (std::size_t k = open.head; k < open.at.size(); ++k) {
            TMIDINote& n = track.events[static_cast<std::size_t>(open.at[k])];
            if (n.length == 0)
                n.length = static_cast<int32_t>(
                    std::min<int64_t>(end - absTimes_[static_cast<std::size_t>(open.at[k])], INT32_MAX));
        }
        open = {};
    }
}
