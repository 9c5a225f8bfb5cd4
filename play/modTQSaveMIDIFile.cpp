// The score as a Standard MIDI File: the play list written as one track.

#include <tuple>

#include "model/modTQClefCodes.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "platform/core/TQStrings.h"
#include "play/Modmidifile.h"
#include "play/modTQPlayState.h"
#include "edit/modTQMainControl.h"

namespace {

constexpr int kMsgWriteError = 1043;
constexpr int kSoundEffectNames = 3501;

bool BuildList(bool showMessages) {
    if (MIDIExportHooks().BuildPlayList)
        return MIDIExportHooks().BuildPlayList(showMessages);
    return frmPlay && frmPlay->BuildPlayList(showMessages);
}

// A staff header's clef cell (a Western clef, not a key reset).
bool IsClefHeader(const TCell& c) { return c.cellType == ctWestern && c.Note >= kClefLastCode && c.Note <= kClefTreble; }

// Sharps (negative: flats) of a clef cell's key.
int KeySharpsOfClef(const TCell& c) {
    const int code = static_cast<int>(c.Attr & kKeyCodeMask);
    return KeySharpCount(code) - KeyFlatCount(code);
}

// Sharps of the key of the score's first clef.
int FirstKeySharps(const TMainScore& s) {
    if (s.PageSets[0].empty())
        return 0;
    for (const TCellRow& row : s.PageSets[0][0])
        for (const TCell& c : row)
            if (IsClefHeader(c))
                return KeySharpsOfClef(c);
    return 0;
}

// Sharps (negative: flats) of the major key whose tonic is the pitch class "1"
// of a Jianpu key text stands for (1=D: two sharps; 1=bB: two flats).
int JianpuKeySharps(int tonic) {
    static constexpr int kSharps[12] = {0, -5, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
    return tonic >= 0 && tonic <= 11 ? kSharps[tonic] : 0;
}

// The key in force at a play item: on a staff, its header's (the first clef
// cell of the item's row); in Jianpu, that of the last key change the player
// reaches at or before the item's cell. kUnknownKey for an item of no cell.
int KeySharpsAt(const TMainScore& s, const TPlayState& play, const TPlayItem& item) {
    if (item.Col < 0)
        return kUnknownKey;
    if (play.PlayWest) {
        if (item.Page < 0 || item.Page >= static_cast<int>(s.PageSets[0].size()))
            return kUnknownKey;
        const TPage& page = s.PageSets[0][static_cast<std::size_t>(item.Page)];
        if (item.Row < 0 || item.Row >= static_cast<int>(page.size()))
            return kUnknownKey;
        const TCellRow& cells = page[static_cast<std::size_t>(item.Row)];
        int col = -1;
        GetFirstClefInRow(cells, col, 0);
        return col >= 0 && IsClefHeader(cells[static_cast<std::size_t>(col)])
                   ? KeySharpsOfClef(cells[static_cast<std::size_t>(col)])
                   : kUnknownKey;
    }
    const auto place = [](const auto& x) { return std::make_tuple(x.Page, x.Row, x.Col); };
    const TKeyRec* at = nullptr;
    for (const TKeyRec& k : play.KeyRecs)
        if (place(k) <= place(item) && (!at || place(*at) <= place(k)))
            at = &k;
    return at ? JianpuKeySharps(at->Tonic) : kUnknownKey;
}

} // namespace

TMIDIExportHooks& MIDIExportHooks() {
    static TMIDIExportHooks hooks;
    return hooks;
}

bool SaveMIDIFile(const std::string& fileName) {
    TMainScore* s = frmMainTQ;
    if (!s || !frmPlay)
        return false;
    auto* view = dynamic_cast<TMainControl*>(s);
    if (view)
        view->GoToPage(0);
    else
        s->CurPage = 0;
    s->SelCol0 = s->SelRow0 = s->SelCol1 = s->SelRow1 = 0;
    if (!BuildList(false)) {
        frmPlay->PlayWest = !frmPlay->PlayWest;
        if (!BuildList(false)) {
            MessageOkById(NothingToPlayMessage(*s, 0, 0), "", mkWarning);
            return false;
        }
    }
    TMusic entry;
    GetMusicTitle(*s, entry);
    std::string instrument;
    if (!Utf8ToCharset(GetStringById(kSoundEffectNames + frmPlay->SoundEffect), csGB2312, instrument))
        instrument.clear();

    // Through the safe replacement of files: a failed write never leaves a
    // half-written file in place of a good one.
    const bool ok = WriteMIDIFileSafely(fileName, [&](TWriteMIDIFile& out) {
        out.WriteHeader(0x00, 0x90);
        out.StartTrack();
        // The key of the score's start: the first clef's key signature, or the
        // first key text of a Jianpu score ("1=D").
        int sharps = 0;
        if (frmPlay->PlayWest)
            sharps = FirstKeySharps(*s);
        else if (!frmPlay->KeyRecs.empty())
            sharps = JianpuKeySharps(frmPlay->KeyRecs.front().Tonic);
        out.EndTrack(WriteMIDITrack(out, frmPlay->PlayList, entry.Title, instrument, sharps,
                                    [&](const TPlayItem& item) { return KeySharpsAt(*s, *frmPlay, item); }));
    });
    if (!ok)
        MessageById(mbOK, kMsgWriteError, "\n" + fileName, mkError);
    if (view) {
        view->GoToPage(0);
        view->RedrawPage();
    } else {
        s->CurPage = 0;
    }
    return ok;
}
