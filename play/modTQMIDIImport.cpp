// Standard MIDI File import as a whole: read, planned, written onto a new
// score, or refused with the score as it was.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQOptionBits.h"
#include "model/modTQPredicates.h"
#include "model/modTQUtil.h"
#include "model/modTQWorkProgress.h"
#include "platform/core/TQMessage.h"
#include "lang/modTQLanguage.h"
#include "lang/modTQStringIds.h"
#include "play/modTQMIDILayoutSteps.h"
#include "play/modTQMIDIReader.h"
#include "play/modTQPlayState.h"
#include "edit/modTQMainControl.h"

namespace {

constexpr int kMsgBadFormat = 1045;
constexpr int kMsgStavesTooMany = 3720;
constexpr int kMsgNoNotes = 3722;
constexpr int kMsgSystemSkipped = 4310;
constexpr int kMsgPercussionLeftOut = 4311;
constexpr int kMsgPartRead = 4312;

int PageCount0() { return frmMainTQ ? static_cast<int>(frmMainTQ->PageSets[0].size()) : 0; }
} // namespace

TCell* GridCell(int layer, int page, int row, int col) {
    TMainScore* s = frmMainTQ;
    if (!s || layer < 0 || layer > 1 || page < 0 || row < 0 || col < 0 || row >= s->Rows || col >= s->Cols)
        return nullptr;
    TLayer& pages = s->PageSets[static_cast<std::size_t>(layer)];
    if (page >= static_cast<int>(pages.size()))
        return nullptr;
    TPage& p = pages[static_cast<std::size_t>(page)];
    if (row >= static_cast<int>(p.size()) || col >= static_cast<int>(p[static_cast<std::size_t>(row)].size()))
        return nullptr;
    return &p[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// ---- the import ----

bool TMIDIReader::ImportMIDIFile(const std::string& fileName) {
    Damaged = false;
    Title.clear();
    TMainScore* s = frmMainTQ;
    if (!s)
        return false;
    if (!LoadFile(fileName))
        return false;
    if (!ReadHeader())
        return false;
    // The whole file is read and laid out before the score is touched: a file
    // that cannot be placed is refused with the score as it was.
    ReadBody();
    auto refuse = [&](int id, const std::string& extra) {
        MessageOkById(id, extra, mkError);
        Data.clear();
        Tracks.clear();
        return false;
    };
    // Formats 0, 1 and 2 are read; a format above them is none the reader knows.
    if (TooLong || Format > 2)
        return refuse(kMsgBadFormat, "\n" + fileName);
    // The import becomes a new score, with the page grid a new score gets: it
    // is laid out for that grid before anything changes, so that a file that
    // does not fit it is refused with the open score as it was.
    auto* view = dynamic_cast<TMainControl*>(s);
    int plannedCols = s->Cols, plannedRows = s->Rows;
    if (view)
        view->NewScoreGrid(plannedCols, plannedRows);
    auto plan = [&]() {
        MessageId = 0;
        if (PlanMidiLayout(plannedCols, plannedRows))
            return true;
        if (MessageId == kMsgStavesTooMany)
            refuse(MessageId, Message);
        else if (MessageId != 0)
            refuse(MessageId, "\n" + fileName);
        else
            refuse(Damaged ? kMsgBadFormat : kMsgNoNotes, "\n" + fileName);
        return false;
    };
    if (!plan())
        return false;
    auto tellShared = [&]() {
        if (StavesWanted > static_cast<int>(staves_.size()))
            MessageOkById(kMsgStavesTooMany, std::to_string(StavesWanted), mkInformation);
    };
    tellShared();
    // The current score stays until the user has agreed to drop its changes
    // and confirmed the file's header: a No or a Cancel leaves it as it was.
    if (view && !view->MayDropChanges(1022))
        return false;
    if (MIDIImportHooks().ConfirmHeader &&
        !MIDIImportHooks().ConfirmHeader(FileName, Format, DeclaredTracks, DivisionHigh, DivisionLow))
        return false;
    // From here the score is rewritten: the window shows how far it has come.
    std::optional<TWorkProgress> work;
    work.emplace();
    if (view) {
        view->NewScore(false);
    } else {
        s->PageSets[1].clear();
        s->PageSets[0].resize(1);
        s->AllocatePage(0, 0, true, 0, 0);
        s->PageCount = 1;
        s->CurPage = 0;
        CurLayer = 0;
    }
    // The new score came with another page grid than it was known to have
    // (the stored settings changed meanwhile): it is laid out again.
    if (s->Cols != plannedCols || s->Rows != plannedRows) {
        const int before = static_cast<int>(staves_.size());
        plannedCols = s->Cols;
        plannedRows = s->Rows;
        if (!plan())
            return false;
        if (static_cast<int>(staves_.size()) < before)
            tellShared();
    }
    WritePlannedLayout(&*work);
    // A whole note has no stem side: the score as a file gives it back holds none.
    for (TPage& page : s->PageSets[0])
        for (TCellRow& row : page)
            for (TCell& cell : row)
                if (cell.cellType == ctWestern && IsWholeNoteValue(cell))
                    cell.option &= ~kOptStemUp;
    Data.clear();
    Tracks.clear();

    s->CurPage = 0;
    s->SelCol0 = s->SelRow0 = s->SelCol1 = s->SelRow1 = 0;
    CurLayer = 0;
    if (!Title.empty()) {
        if (TCell* c = GridCell(0, 0, 1, 3)) {
            ResetCell(*c);
            c->cellType = ctText;
            c->Text() = Title;
            c->FontCharset = TitleCharset;
            // the preference font of its language, as typed text and a score read back have it
            c->FontName() = TitleCharset == 0 ? "EN" : "CN";
            c->fontSizeR = 1.5f;
        }
    }
    if (ScoreTempo > 0) {
        // The tempo sign: a quarter note (note code 2) = the beats per minute,
        // two rows above the first system, clear of the notes under it as the
        // marks of later changes are.
        const int top = systems_.empty() ? 6 : systems_.front().row;
        if (TCell* c = GridCell(0, 0, top - 2, 3)) {
            ResetCell(*c);
            SetTempoMark(*c, ScoreMicros > 0 ? ScoreMicros : 60000000u / static_cast<uint32_t>(ScoreTempo));
            if (!systems_.empty() && systems_.front().page == 0)
                LiftTempoMark(*c, 0, top, 3, 2);
        }
    }
    s->PageCount = std::max(s->PageCount, PageCount0());
    if (view) {
        view->RefreshPageCombo();
        view->GoToPage(0);
        view->PageCaption(); // the page count of the imported score
        view->Controls.StatusFile = (Language ? Language->GetString(sidMidiFileNameStatus) : std::string()) + fileName;
        view->RedrawPage();
    }
    s->SetModified(true);
    work.reset();
    if (frmPlay) {
        // The placed staves play as Western, all staffs.
        frmPlay->PlayWest = true;
        frmPlay->PlayRule = prAllStaffs;
    }
    if (SystemSkipped > 0)
        MessageOkById(kMsgSystemSkipped, "\n" + fileName, mkWarning);
    if (PercussionLeftOut > 0)
        MessageOkById(kMsgPercussionLeftOut, "\n" + fileName, mkInformation);
    if (Damaged) {
        // What was read before the damage is placed: the user is told which
        // tracks were not read whole, not that nothing was read.
        const std::string tracks = CutTracksText();
        MessageOkById(kMsgPartRead, (tracks.empty() ? "" : " " + tracks) + "\n" + fileName, mkWarning);
    }
    if (MIDIImportHooks().Finished)
        MIDIImportHooks().Finished(fileName);
    return Placed > 0;
}
