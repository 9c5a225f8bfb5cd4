// What every import test sets around the import: the music fonts loaded, the
// message boxes recorded, no import hooks, and a play state for the imported
// score; taken down again after the test, with the key's accidentals.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "model/modTQKeys.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "tests/render/TQMusicFonts.h"
#include "tests/support/TQTestSupport.h"

class TImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fonts_.loaded());
        SetMessageBoxes(&boxes_);
        MIDIImportHooks() = {};
        frmPlay = &play_;
    }
    void TearDown() override {
        std::fill(std::begin(KeyAccidentals), std::end(KeyAccidentals), int8_t{0});
        frmPlay = nullptr;
        MIDIImportHooks() = {};
        SetMessageBoxes(nullptr);
    }

    TMusicFonts fonts_{true, true};
    TMessageRecorder boxes_;
    TPlayState play_;
};
