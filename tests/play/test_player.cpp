// The player loop against the recording MIDI stand-in on a fake clock: what is
// sent, on which channel, at what velocity, and when.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "model/modTQMainScore.h"
#include "platform/core/TQMessage.h"
#include "play/modTQMIDI.h"
#include "play/modTQPlayState.h"
#include "tests/play/TQMidiFake.h"

using tqtest::gFakeNowMs;
using tqtest::gMidiCalls;

namespace {

// Builds an instrument item: Duration carries the program number and the first note's Channel
// carries the target channel. In the cases, channel -1 yields a program change on all 16 channels,
// and a program above 255 is cut to its low byte.
TPlayItem Instrument(int program, int channel) {
    TPlayItem it;
    it.Kind = pkInstrument;
    it.Duration = program;
    it.Notes[0].Channel = static_cast<int8_t>(channel);
    return it;
}

// Fills only the first note slot, in the order octave, pitch, volume, length, channel, then two
// zeroed fields. Length is how long the note sounds and Duration is the step to the next item. At
// speed 100, 1280 of either comes to 1000 ms.
TPlayItem Note(int octave, int pitch, int volume, int length, int duration, int channel = 0, int hold = 0) {
    TPlayItem it;
    it.Kind = pkNotes;
    it.Notes[0] = {static_cast<int8_t>(octave), static_cast<int8_t>(pitch), static_cast<uint8_t>(volume), length,
                   static_cast<int8_t>(channel), 0, 0};
    it.Duration = duration;
    it.Hold = static_cast<uint8_t>(hold);
    return it;
}

// A rest sends nothing and only advances the clock by its Duration.
TPlayItem Rest(int duration) {
    TPlayItem it;
    it.Kind = pkRest;
    it.Duration = duration;
    return it;
}

// The calls as text, "on(o,p,v,c)@ms"; the closing all-notes-off (9 x 12 x
// channels note-offs in octave, pitch, channel order) becomes "alloff(n)@ms".
std::vector<std::string> Transcript() {
    // Walks the recorded calls once, folding each complete all-notes-off run into a single entry
    // and formatting every other call on its own.
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = gMidiCalls.size();
    // Times are rounded to whole milliseconds, so a wait of 166.67 ms prints as "@167".
    auto at = [](double ms) { return "@" + std::to_string(std::lround(ms)); };
    while (i < n) {
        const auto& c = gMidiCalls[i];
        // An all-notes-off run starts with a note-off at octave -4, pitch 0, channel 0.
        if (c.name == "Ext_NoteOff" && c.a == -4 && c.b == 0 && c.c == 0) {
            // a run of all-notes-off?
            size_t j = i;
            int channels = 0;
            // The first entries of the run differ only in channel, 0, 1, 2 and so on, so counting
            // them gives the number of channels the player releases.
            while (j < n && gMidiCalls[j].name == "Ext_NoteOff" && gMidiCalls[j].a == -4 && gMidiCalls[j].b == 0 &&
                   gMidiCalls[j].c == channels)
                ++j, ++channels;
            // One channel gives 108 note-offs, three channels 324, and sixteen 1728.
            const size_t total = 9 * 12 * channels;
            bool whole = i + total <= n;
            // Channel varies fastest, then pitch class, then octave from -4 to 4, all at the first
            // call's time. With 3 channels, k = 40 gives channel 1, pitch 1, octave -3.
            for (size_t k = 0; whole && k < total; ++k) {
                const auto& o = gMidiCalls[i + k];
                const int ch = static_cast<int>(k % channels), pc = static_cast<int>(k / channels % 12),
                          oct = static_cast<int>(k / channels / 12) - 4;
                whole = o.name == "Ext_NoteOff" && o.a == oct && o.b == pc && o.c == ch && o.ms == c.ms;
            }
            // A truncated or out-of-order run falls through, and its first call is printed as an
            // ordinary note-off.
            if (whole) {
                out.push_back("alloff(" + std::to_string(total) + ")" + at(c.ms));
                i += total;
                continue;
            }
        }
        std::ostringstream s;
        if (c.name == "Ext_NoteOn")
            s << "on(" << c.a << "," << c.b << "," << c.c << "," << c.d << ")";
        else if (c.name == "Ext_NoteOff")
            s << "off(" << c.a << "," << c.b << "," << c.c << ")";
        else if (c.name == "Ext_ChangeIns")
            s << "ins(" << c.a << "," << c.b << ")";
        else
            s << c.name;
        out.push_back(s.str() + at(c.ms));
        ++i;
    }
    return out;
}

// Expected entries for an item sent to every channel: 16 entries, channels 0 to 15, all at time 0.
std::vector<std::string> AllChannels(const std::string& prefix, int program) {
    std::vector<std::string> v;
    for (int k = 0; k < 16; ++k)
        v.push_back(prefix + "(" + std::to_string(program) + "," + std::to_string(k) + ")@0");
    return v;
}

// Takes the first vector by value and returns it with the second appended.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class PlayerTest : public ::testing::Test {
  protected:
    // The player reaches the MIDI form, play state and score through the globals frmMIDI, frmPlay
    // and frmMainTQ, so they are pointed at the fixture's objects before any test runs.
    void SetUp() override {
        SetMessageBoxes(&boxes_);
        // An assertion failing here ends the test before its body runs.
        ASSERT_TRUE(tqtest::HookFakeMidi("rec")) << "fake MIDI library missing";
        midi_ = std::make_unique<TfrmMIDI>(tqtest::FakeMidiFolder("rec"));
        ASSERT_TRUE(midi_->Ready());
        frmMIDI = midi_.get();
        frmPlay = &play_;
        frmMainTQ = &score_;
        gMidiCalls.clear();
        gFakeNowMs = 0;
        TPlayerHooks& h = PlayerHooks();
        // The fake clock only moves when the player sleeps. Every wait therefore advances time
        // exactly, and the transcripts' times are deterministic.
        h.NowMs = [] { return gFakeNowMs; };
        h.SleepMs = [](double ms) { gFakeNowMs += ms; };
        // Event processing is forwarded to onEvents_, so a test can act, for example press Stop,
        // in the middle of a wait.
        h.ProcessEvents = [this] {
            if (onEvents_)
                onEvents_();
        };
    }
    // Hooks and globals are reset so that no later test sees this fixture's objects.
    void TearDown() override {
        ResetPlayerHooks();
        frmMIDI = nullptr;
        frmPlay = nullptr;
        frmMainTQ = nullptr;
        SetMessageBoxes(nullptr);
    }
    // Clears the recording and restarts the clock, so each transcript begins at 0 ms.
    void Play(const std::vector<TPlayItem>& list, int start = 0, int rows = 1) {
        gMidiCalls.clear();
        gFakeNowMs = 0;
        midi_->MidiPlayList(list, start, rows);
    }

    TMessageRecorder boxes_;
    std::unique_ptr<TfrmMIDI> midi_;
    TPlayState play_;
    TMainScore score_;
    // Empty unless a test sets it; when empty, event processing does nothing.
    std::function<void()> onEvents_;
};

TEST_F(PlayerTest, SendsWhatTheListSaysWhenItSaysIt) {
    // setup, when given, adjusts the fresh play state before playing; start is the index playback
    // begins from.
    struct Case {
        const char* what;
        std::vector<TPlayItem> list;
        std::function<void(TPlayState&)> setup;
        int start;
        std::vector<std::string> expected;
    };
    // A quarter note whose length and step are both 1280, which is 1000 ms at speed 100.
    const TPlayItem quarter = Note(0, 0, 100, 1280, 1280);
    // In every case the closing all-notes-off comes 200 ms after the last wait ends. Velocity is
    // volume scaled to 127: 30 gives 38. Staff channels 9 and up move up by one, so 9 plays on 10
    // and 14 on 15.
    const std::vector<Case> cases = {
        {"quarter at speed 100", {Instrument(0, -1), quarter}, nullptr, 0,
         Join(AllChannels("ins", 0), {"on(0,0,127,0)@0", "off(0,0,0)@1000", "alloff(108)@1200"})},
        {"speed 200 %", {Instrument(0, -1), quarter}, [](TPlayState& p) { p.SpeedAdj = 200, p.SpeedAdjChange(); }, 0,
         Join(AllChannels("ins", 0), {"on(0,0,127,0)@0", "off(0,0,0)@500", "alloff(108)@700"})},
        {"hold on a piano rings on", {Instrument(0, -1), Note(0, 0, 100, 1280, 1280, 0, 1)}, nullptr, 0,
         Join(AllChannels("ins", 0), {"on(0,0,127,0)@0", "alloff(108)@1200"})},
        {"hold on strings is released", {Instrument(48, -1), Note(0, 0, 100, 1280, 1280, 0, 1)}, nullptr, 0,
         Join(AllChannels("ins", 48), {"on(0,0,127,0)@0", "off(0,0,0)@1000", "alloff(108)@1200"})},
        {"hold with no program sent counts as piano", {Note(0, 0, 100, 1280, 1280, 0, 1)}, nullptr, 0,
         {"on(0,0,127,0)@0", "alloff(108)@1200"}},
        {"ignore dynamics: volume 30 plays at 127, volume 0 stays silent",
         {Note(0, 0, 30, 1280, 1280), Note(0, 2, 0, 1280, 1280)}, [](TPlayState& p) { p.IgnoreDyn = true; }, 0,
         {"on(0,0,127,0)@0", "off(0,0,0)@1000", "off(0,2,0)@2000", "alloff(108)@2200"}},
        {"volume scales velocity", {Note(0, 0, 30, 1280, 1280)}, nullptr, 0,
         {"on(0,0,38,0)@0", "off(0,0,0)@1000", "alloff(108)@1200"}},
        {"start index beyond the list plays from item 0", {quarter, Note(0, 4, 100, 640, 640)}, nullptr, 99,
         {"on(0,0,127,0)@0", "off(0,0,0)@1000", "on(0,4,127,0)@1000", "off(0,4,0)@1500", "alloff(108)@1700"}},
        {"negative start index plays from item 0", {quarter}, nullptr, -3,
         {"on(0,0,127,0)@0", "off(0,0,0)@1000", "alloff(108)@1200"}},
        {"items before the start: instruments apply, notes are skipped",
         {Instrument(5, 2), quarter, Note(0, 4, 100, 640, 640, 2)}, nullptr, 2,
         {"ins(5,2)@0", "on(0,4,127,2)@0", "off(0,4,2)@500", "alloff(324)@700"}},
        {"a pitch above key 127 or below key 0 neither starts nor stops",
         {Note(5, 8, 100, 1280, 1280), Note(-6, 11, 100, 1280, 0)}, nullptr, 0, {"alloff(108)@1200"}},
        {"keys 127 and 0, at the ends of the keys, sound", {Note(5, 7, 100, 1280, 1280), Note(-5, 0, 100, 640, 640)},
         nullptr, 0, {"on(5,7,127,0)@0", "off(5,7,0)@1000", "on(-5,0,127,0)@1000", "off(-5,0,0)@1500", "alloff(108)@1700"}},
        {"channel 16 and -3 play on channel 0", {Note(0, 0, 100, 1280, 1280, 16), Note(0, 1, 100, 640, 640, -3)},
         nullptr, 0, {"on(0,0,127,0)@0", "off(0,0,0)@1000", "on(0,1,127,0)@1000", "off(0,1,0)@1500", "alloff(108)@1700"}},
        {"the tenth staff and those after it leave channel 10 to percussion",
         {Note(0, 0, 100, 1280, 1280, 9), Note(0, 1, 100, 640, 640, 14)}, nullptr, 0,
         {"on(0,0,127,10)@0", "off(0,0,10)@1000", "on(0,1,127,15)@1000", "off(0,1,15)@1500", "alloff(1728)@1700"}},
        {"duration 0 releases the listed notes at once", {Note(0, 0, 100, 2560, 1280), Note(0, 0, 100, 0, 0), Rest(640)},
         nullptr, 0, {"on(0,0,127,0)@0", "off(0,0,0)@1000", "alloff(108)@1700"}},
        {"a longer note sounds on to the end", {Note(0, 0, 100, 2560, 1280), Rest(1280)}, nullptr, 0,
         {"on(0,0,127,0)@0", "alloff(108)@2200"}},
        {"a triplet note the rounding made a unit longer than its step ends with it",
         {Note(0, 0, 100, 215, 214), Rest(1280)}, nullptr, 0,
         {"on(0,0,127,0)@0", "off(0,0,0)@167", "alloff(108)@1367"}},
        {"length 0 is never started, pitch 12 skipped", {Note(0, 0, 100, 0, 1280), Note(0, 12, 100, 1280, 1280)},
         nullptr, 0, {"off(0,0,0)@1000", "alloff(108)@2200"}},
        {"ignore sound effects: program 0 everywhere, kind 4 changes nothing", {Instrument(40, -1), quarter},
         [](TPlayState& p) { p.SoundEffect = kSoundIgnore; }, 0,
         Join(AllChannels("ins", 0), {"on(0,0,127,0)@0", "off(0,0,0)@1000", "alloff(108)@1200"})},
        {"program from the low byte", {Instrument(256 + 48, 3)}, nullptr, 0, {"ins(48,3)@0", "alloff(108)@200"}},
        {"a whole note at tempo 8 waits 50 s", {Note(0, 0, 100, 64000, 64000)}, nullptr, 0,
         {"on(0,0,127,0)@0", "off(0,0,0)@50000", "alloff(108)@50200"}},
        {"empty item of kind 0 still waits", {Note(0, -1, 100, 1280, 1280), quarter}, nullptr, 0,
         {"on(0,0,127,0)@1000", "off(0,0,0)@2000", "alloff(108)@2200"}},
    };
    // Each case gets its own play state and SpeedScale 1.0, so no setup leaks into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TPlayState state;
        frmPlay = &state;
        midi_->SpeedScale = 1.0f;
        if (c.setup)
            c.setup(state);
        Play(c.list, c.start);
        EXPECT_EQ(Transcript(), c.expected);
    }
    // No case may have shown a message box.
    EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(PlayerTest, StopDuringAWaitEndsAfterThatItem) {
    // Request 1 presses Stop and request 2 presses Next.
    for (int request : {1, 2}) {
        SCOPED_TRACE(request);
        // The play state is shared by both iterations, so its stop request is cleared first.
        play_.StopRequest = 0;
        onEvents_ = [&] {
            // Acts at the first event call at or after 400 ms while no stop is requested.
            if (gFakeNowMs >= 400 && play_.StopRequest == 0) {
                if (request == 1)
                    play_.StopClick(); // all notes off at once, as the Stop button does
                else
                    play_.NextClick();
            }
        };
        // In the expected transcript the first note still ends at 1000 ms, and the two later notes
        // never start.
        Play({Note(0, 0, 100, 1280, 1280), Note(0, 2, 100, 1280, 1280), Note(0, 4, 100, 1280, 1280)});
        std::vector<std::string> expected = {"on(0,0,127,0)@0"};
        if (request == 1)
            expected.push_back("alloff(108)@600"); // from the button, in the middle of the wait
        expected.push_back("off(0,0,0)@1000");
        expected.push_back("alloff(108)@1200"); // the player's own, before it returns
        EXPECT_EQ(Transcript(), expected);
    }
}

// One 1000 ms wait must come in slices of at most 10 ms, which means at least 99 event calls.
TEST_F(PlayerTest, WaitingKeepsEventsFlowingInShortSlices) {
    std::vector<double> eventTimes;
    onEvents_ = [&] { eventTimes.push_back(gFakeNowMs); };
    Play({Note(0, 0, 100, 1280, 1280)});
    ASSERT_GE(eventTimes.size(), 99u);
    for (size_t i = 1; i < eventTimes.size(); ++i)
        EXPECT_LE(eventTimes[i] - eventTimes[i - 1], 10.0 + 1e-9) << i;
    // The final event call comes at 1000 ms, the same moment as the release.
    EXPECT_NEAR(eventTimes.back(), 1000.0, 1e-3); // once more after the release
}

// Each follow-the-music step adds 5 ms, yet the onsets must stay on their schedule. The cost has
// to be absorbed by the following wait rather than piling up over 1000 notes.
TEST_F(PlayerTest, OnsetsKeepTheirDeadlinesWhateverFollowingCosts) {
    // Each follow-the-music step costs 5 ms; a thousand quarters at speed 100 %.
    PlayerHooks().SelectAndShowCell = [](int, int, int, bool, int) { gFakeNowMs += 5; };
    std::vector<TPlayItem> list(1000, Note(0, 0, 100, 1280, 1280));
    Play(list);
    std::vector<double> onsets;
    for (const auto& c : gMidiCalls)
        if (c.name == "Ext_NoteOn")
            onsets.push_back(c.ms);
    ASSERT_EQ(onsets.size(), 1000u);
    // 60 × 1280 × 0.01302083 ≈ 999.9997 ms per quarter. By onset 999 that drifts about 0.26 ms
    // from whole seconds, inside the 1 ms tolerance.
    const double wait = 60 * 1280 * 0.01302083;
    for (size_t i = 0; i < onsets.size(); ++i)
        ASSERT_NEAR(onsets[i], i * wait, 1.0) << "onset " << i;
}

// The marker item's Duration, 4, becomes the rows value for the cells that follow it. Item b sits
// on page 1, so the page is shown with a redraw before b's cell. The zero-length item is not
// followed at all.
TEST_F(PlayerTest, FollowsTheMusicOnTheScore) {
    std::vector<std::string> seen;
    TPlayerHooks& h = PlayerHooks();
    h.ShowPage = [&](int page, bool redraw) {
        seen.push_back("page " + std::to_string(page) + (redraw ? " redraw" : ""));
        // CurPage is updated so the player sees that the page change took effect.
        score_.CurPage = page;
    };
    h.SelectAndShowCell = [&](int col, int row, int rows, bool redraw, int flags) {
        seen.push_back("cell " + std::to_string(col) + "," + std::to_string(row) + " rows " + std::to_string(rows) +
                       (redraw ? " redraw" : "") + " flags " + std::to_string(flags));
    };
    h.SetScrollAheadRows = [&](int rows) { seen.push_back("ahead " + std::to_string(rows)); };
    TPlayItem a = Note(0, 0, 100, 640, 640);
    a.Page = 0, a.Col = 3, a.Row = 5;
    TPlayItem marker;
    marker.Kind = pkHighlight;
    marker.Duration = 4;
    TPlayItem b = Note(0, 2, 100, 640, 640);
    b.Page = 1, b.Col = 7, b.Row = 2;
    TPlayItem zero = Note(0, 2, 100, 0, 0); // no wait: not followed
    zero.Page = 2;
    Play({a, marker, b, zero}, 0, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"ahead 10", "cell 3,5 rows 3 flags 0", "page 1 redraw",
                                              "cell 7,2 rows 4 flags 0", "ahead 2"}));

    seen.clear();
    // With ShowPlay off, only the scroll-ahead settings are made at the start and the end.
    play_.ShowPlay = false;
    Play({a, b});
    EXPECT_EQ(seen, (std::vector<std::string>{"ahead 10", "ahead 2"}));
}

// Velocity comes from the keyboard's main volume, 90: volume 50 gives 45 and volume 100 gives 90.
TEST_F(PlayerTest, ShownKeyboardTakesTheMainVolumeAndLightsKeys) {
    std::vector<std::string> keys;
    TPlayerHooks& h = PlayerHooks();
    h.KeyboardExists = [] { return true; };
    h.KeyboardVisible = [] { return true; };
    h.StaffToKeyboard = [] { return true; };
    h.MainVolume = [] { return 90; };
    // Each shown note repaints the keyboard and lights its key in mode 2 on press and mode 1 on
    // release. The keyboard item adds a repaint of its own.
    h.RepaintKeyboard = [&] { keys.push_back("repaint"); };
    h.HighlightKey = [&](int pc, int oct, int mode) {
        keys.push_back(std::to_string(pc) + "/" + std::to_string(oct) + " mode " + std::to_string(mode));
    };
    TPlayItem refresh;
    refresh.Kind = pkKeyboard;
    // 50 % of 90 -> 45; a held piano note is let go on the piano all the same.
    Play({Note(1, 9, 50, 640, 640), refresh, Note(0, 4, 100, 640, 640, 0, 1)});
    const auto t = Transcript();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "on(1,9,45,0)@0");
    // t[1] must be the release of the first note at 500 ms. The later note is sent despite its
    // hold flag.
    EXPECT_EQ(t[2], "on(0,4,90,0)@500");
    EXPECT_EQ(keys, (std::vector<std::string>{"repaint", "9/1 mode 2", "9/1 mode 1", "repaint", "repaint",
                                              "4/0 mode 2", "4/0 mode 1", "repaint"}));
}

// Single notes go to channel 0 at the current time, and a volume of 300 comes out as velocity 127.
TEST_F(PlayerTest, SingleNotesGoToChannelZero) {
    midi_->MidiNoteOn(-1, 11, 300);
    midi_->MidiNoteOff(-1, 11);
    EXPECT_EQ(Transcript(), (std::vector<std::string>{"on(-1,11,127,0)@0", "off(-1,11,0)@0"}));
}

} // namespace
