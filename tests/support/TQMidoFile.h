// A Standard MIDI File as python3-mido, a reader independent of ours, reads
// it: every note with its onset and length in ticks, the tempo changes and
// the key signatures.
#pragma once

#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tqtest {

struct TMidoNote {
    long on = 0;     // ticks from the start
    long length = 0; // ticks; -1 when no note-off ends it within its track
    int key = 0;
    int channel = 0;
    int velocity = 0;
};

struct TMidoFile {
    bool ok = false; // mido read the file
    int ticksPerBeat = 0;
    std::vector<TMidoNote> notes;             // in the order of their note-ons, track by track
    std::vector<std::pair<long, long>> tempi; // tick, microseconds a quarter
    std::vector<int> keys;                    // key signatures met, as sharps (99: a key mido names otherwise)
    std::vector<long> keyTicks;               // the tick of each
    std::vector<std::tuple<long, int, int>> meters; // time signatures: tick, numerator, denominator
    std::string text;                         // what the reader printed, for failure messages
};

// A note-off, or a note-on of velocity 0, ends the oldest sounding note of its
// channel and key.
TMidoFile ReadWithMido(const std::string& path);
// Many files read by one run of the reader, in the order given.
std::vector<TMidoFile> ReadAllWithMido(const std::vector<std::string>& paths);

// Writes a file with python3-mido from the body of a script that fills the
// MidiFile `m` (480 ticks a quarter; `at(track, beat, message)` adds a
// message, `note(track, channel, key, beat, beats)` a note); true when the
// script ran.
bool WriteWithMido(const std::filesystem::path& dir, const std::string& out, const std::string& body);

} // namespace tqtest
