// Fuzz target of the MIDI file reader: any bytes must be read or refused
// without a crash or a read outside the input, and whatever is read must be
// laid out on a small score as the import lays out a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "model/modTQMainScore.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"

namespace {

TMainScore& Score() {
    static TMainScore* score = [] {
        auto* s = new TMainScore;
        s->Cols = 40;
        s->Rows = 30;
        return s;
    }();
    return *score;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static TMessageRecorder boxes;
    SetMessageBoxes(&boxes);
    boxes.Clear();

    TMIDIReader reader;
    reader.Data.assign(data, data + size);
    if (!reader.ReadMIDIFile(true))
        return 0;
    for (const TMIDITruck& t : reader.Tracks)
        if (t.events.size() > static_cast<std::size_t>(kMidiMaxEventsPerTrack) || size < 14)
            std::abort();
    // Track chunks after those the header counts are read too; each took 8
    // bytes of the input at least.
    if (reader.Tracks.size() != reader.TrackCount || reader.Tracks.size() * 8 > size)
        std::abort();

    // The whole import onto a fresh page of a small score: planned, written,
    // or refused with the score as it was.
    static const std::string file = [] {
        char name[] = "/tmp/fuzz_midi_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            std::abort();
        close(fd);
        return std::string(name);
    }();
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        const bool whole = std::fwrite(data, 1, size, f) == size;
        if (std::fclose(f) != 0 || !whole)
            std::abort();
    } else {
        std::abort();
    }
    TMainScore& s = Score();
    frmMainTQ = &s;
    CurLayer = 0;
    s.PageSets[1].clear();
    s.PageSets[0].clear();
    s.AllocatePage(0, 0, true, 0, 0);
    s.CurPage = 0;
    s.PageCount = 1;
    TMIDIReader importer;
    importer.ImportMIDIFile(file);
    if (s.PageSets[0].size() > 100000)
        std::abort();
    frmMainTQ = nullptr;
    return 0;
}
