// A test of the MIDI import and export on a score of its own: the message
// boxes recorded, the import's and export's hooks cleared and a play state
// bound while it runs; after it the key the last play-list build read is
// cleared, so that it spells no other test's notes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <tuple>
#include <vector>

#include "model/modTQGroup.h"
#include "model/modTQKeys.h"
#include "platform/core/TQMessage.h"
#include "play/Modmidifile.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/support/TQMidoFile.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace tqtest {

class TMidiPathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        SetMessageByIdHandler(nullptr);
        MIDIImportHooks() = {};
        MIDIExportHooks() = {};
        frmPlay = &play_;
        GroupRows.clear();
    }
    void TearDown() override {
        std::fill(std::begin(KeyAccidentals), std::end(KeyAccidentals), int8_t{0});
        frmPlay = nullptr;
        SetMessageBoxes(nullptr);
        GroupRows.clear();
    }

    TScoreFixture fx_{60, 40};
    TPlayState play_;
    TMessageRecorder boxes_;
    TempDir dir_;
};

// The notes of a file as mido reads it: onset in ticks of `ticksPerBeat` a
// quarter, key, length, in order of onset and key.
inline std::vector<std::tuple<long, int, long>> NotesInTicks(const TMidoFile& read, long ticksPerBeat) {
    std::vector<std::tuple<long, int, long>> notes;
    for (const TMidoNote& n : read.notes)
        notes.push_back({n.on * ticksPerBeat / read.ticksPerBeat, n.key, n.length * ticksPerBeat / read.ticksPerBeat});
    std::sort(notes.begin(), notes.end());
    return notes;
}

} // namespace tqtest
