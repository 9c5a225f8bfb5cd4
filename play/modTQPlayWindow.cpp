// The play window's commands, apart from its widgets.
#include "play/modTQPlayWindow.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "model/modTQCellAccess.h"
#include "model/modTQCellHelpers.h"
#include "model/modTQGroup.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQScan.h"
#include "model/modTQUndo.h"
#include "lang/modTQStringIds.h"
#include "platform/core/TQMessage.h"
#include "platform/core/TQStrings.h"
#include "palettes/modTQSpecial.h"
#include "play/modTQPlayState.h"
#include "render/modTQMainView.h"

namespace {

// The same code is passed to InsertSpecialSymbol and stored in the new cell's Note, so the two
// always agree.
constexpr int kSoundEffectSymbol = kSymSoundEffect;

// Returns null when there is no score, when (col, row) lies outside Cols by Rows, when CurLayer is
// not 0 or 1, when CurPage is out of range, or when the page's rows are shorter than the grid.
// Callers therefore need only a null test.
TCell* CurrentCell(int col, int row) {
    TMainScore* s = frmMainTQ;
    if (!s || col < 0 || row < 0 || col >= s->Cols || row >= s->Rows || CurLayer < 0 || CurLayer > 1)
        return nullptr;
    TLayer& pages = s->PageSets[static_cast<std::size_t>(CurLayer)];
    if (s->CurPage < 0 || s->CurPage >= static_cast<int>(pages.size()))
        return nullptr;
    TPage& page = pages[static_cast<std::size_t>(s->CurPage)];
    if (row >= static_cast<int>(page.size()) || col >= static_cast<int>(page[static_cast<std::size_t>(row)].size()))
        return nullptr;
    return &page[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

// Repaints only when the main score is also a TMainView; otherwise nothing is repainted here.
void Redraw(int col0, int row0, int col1, int row1) {
    if (auto* view = dynamic_cast<TMainView*>(frmMainTQ))
        view->RedrawCells(col0, row0, col1, row1);
}

// Every selected cell of the Western and Jianpu music rows.
template <class F>
void ForSelectedMusicCells(F apply) {
    TMainScore* s = frmMainTQ;
    if (!s)
        return;
    // Rows and columns run from the smaller to the larger selection corner, so a selection made
    // upward or leftward covers the same cells.
    for (int r = std::min(s->SelRow0, s->SelRow1); r <= std::max(s->SelRow0, s->SelRow1); ++r) {
        // Rows that are neither Western nor Jianpu music are skipped whole. The flag is handed to
        // the callback so it need not test the row again.
        const bool west = IsWestRow(r, 0, -1);
        if (!west && !IsJianpuMusicRow(r))
            continue;
        for (int c = std::min(s->SelCol0, s->SelCol1); c <= std::max(s->SelCol0, s->SelCol1); ++c)
            if (TCell* cell = CurrentCell(c, r))
                apply(*cell, west);
    }
}

// Common end of each change: repaint the rectangle, mark the score modified, then run Refresh only
// when that hook is set.
void Finish(int col0, int row0, int col1, int row1) {
    Redraw(col0, row0, col1, row1);
    frmMainTQ->SetModified(true);
    if (PlayWindowHooks().Refresh)
        PlayWindowHooks().Refresh();
}

void FinishSelection() {
    TMainScore* s = frmMainTQ;
    Finish(s->SelCol0, s->SelRow0, s->SelCol1, s->SelRow1);
}

} // namespace

// A single hooks object created on first use. Callers fill its links, and the functions below read
// them at each call, so a link changed later takes effect at once.
TPlayWindowHooks& PlayWindowHooks() {
    static TPlayWindowHooks hooks;
    return hooks;
}

namespace {
// Set when a close was refused during a play. PlayScore reads it after the player returns and
// closes the window then.
bool gCloseAfterPlay = false;
} // namespace

bool MainWindowMayClose(TPlayState* play) {
    if (!play || !play->Playing)
        return true;
    play->StopRequest = 1;
    gCloseAfterPlay = true;
    return false;
}

void ReportLeftOutNotation(const TPlayState& play, bool exporting) {
    // An export reports regardless of the play rule; a play stays silent when the rule picks one
    // staff or the selected notes.
    if (!frmMainTQ || (!exporting && (play.IsRuleCurrentStaff() || play.IsRuleSelectedNotes())))
        return;
    const TMainScore& s = *frmMainTQ;
    // the rows of the notation not played, page by page (layer 0, where the music is)
    std::string rows;
    for (int page = 0; page < static_cast<int>(s.PageSets[0].size()); ++page) {
        std::string list;
        for (int row = 0; row < s.Rows; ++row) {
            // While Western is played, the Jianpu music rows are listed, and the reverse. Rows are
            // numbered from 1, so row indices 2 and 5 give "3, 6".
            const bool other = play.PlayWest ? IsJianpuMusicRow(row, page, 0) : IsWestRow(row, 0, page);
            if (other)
                list += (list.empty() ? "" : ", ") + std::to_string(row + 1);
        }
        if (list.empty())
            continue;
        std::string line = GetStringById(sidLeftOutRowsOfPage);
        // The first %1 in the localized text becomes the page number (from 1) and the first %2 the
        // row list; a mark the text lacks is left unfilled.
        for (const auto& [mark, value] : {std::pair<std::string, std::string>{"%1", std::to_string(page + 1)},
                                          std::pair<std::string, std::string>{"%2", list}})
            if (const auto at = line.find(mark); at != std::string::npos)
                line.replace(at, mark.size(), value);
        rows += "\n" + line;
    }
    if (rows.empty())
        return;
    static std::string told; // what was said last: the same is not said again
    // The key joins mode, file name, notation played and row text. Another file, a switch between
    // play and export, or different rows is reported again.
    const std::string what = (exporting ? "export|" : "play|") + s.FileName + "|" + (play.PlayWest ? "W" : "J") + rows;
    if (what == told)
        return;
    told = what;
    MessageOkById(play.PlayWest ? sidJianpuRowsLeftOut : sidWesternRowsLeftOut, rows, mkInformation);
}

bool PlayScore(TPlayState& play) {
    if (play.Playing)
        return false;
    TPlayWindowHooks& h = PlayWindowHooks();
    if (h.BeforeBuild)
        h.BeforeBuild();
    // The hook replaces the play state's own builder when set. A failed build returns before
    // Playing is set, so nothing needs undoing.
    if (!(h.BuildPlayList ? h.BuildPlayList(true) : play.BuildPlayList(true)))
        return false;
    ReportLeftOutNotation(play, false);
    play.Playing = 1;
    // Playing stays 1 for the whole player call, so a close asked for meanwhile is refused by
    // MainWindowMayClose and handled below.
    if (h.EnableMainControls)
        h.EnableMainControls(false);
    play.StopRequest = 0;
    play.KeyTonic = 0;
    if (h.StartPlayer)
        h.StartPlayer(play.StartIndex, 1);
    if (h.EnableMainControls)
        h.EnableMainControls(true);
    play.Playing = 0;
    if (gCloseAfterPlay) {
        // The flag is cleared before closing so a later play does not close again; Refresh is not
        // run on this path.
        gCloseAfterPlay = false;
        play.StopRequest = 1; // a folder play ends too
        if (h.CloseMainWindow)
            h.CloseMainWindow();
        return true;
    }
    if (h.Refresh)
        h.Refresh();
    return true;
}

std::vector<std::string> ListScoreFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error opening or advancing the folder ends the loop quietly with the names found so far;
    // an unreadable folder gives an empty list.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec))
            continue;
        std::string ext = it->path().extension().string();
        // Lowercasing the extension lets "Song.MUS" match as well as "song.mus".
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == ".mus")
            names.push_back(it->path().filename().string());
    }
    return names;
}

void PlayFolder(TPlayState& play, const std::string& folder, const std::vector<std::string>& files, int cycles) {
    TPlayWindowHooks& h = PlayWindowHooks();
    play.StopRequest = 0;
    const std::filesystem::path base(folder);
    // cycles is held to 1..100, so 0 plays once and 250 plays a hundred times; StopRequest 1 ends
    // both loops.
    for (int cycle = 1; cycle <= std::clamp(cycles, 1, 100) && play.StopRequest != 1; ++cycle) {
        for (const std::string& name : files) {
            // A file that cannot be opened is passed over: the score shown
            // before it is not played again in its place.
            if (!h.OpenScore || !h.OpenScore((base / name).string()))
                continue;
            if (TMainScore* s = frmMainTQ) {
                s->CurPage = 0;
                // Page and selection are reset before each piece, so every piece starts from the
                // same place.
                s->SelCol0 = s->SelRow0 = s->SelCol1 = s->SelRow1 = 0;
            }
            PlayScore(play);
            if (play.StopRequest == 1)
                break;
            // Any other stop value, such as 2, ends only the piece just played; clearing it lets
            // the next file play.
            play.StopRequest = 0;
        }
    }
}

TCellAdjEnabled LoadCellAdj(TPlayState& play, int col, int row) {
    TCellAdjEnabled on;
    // Every value starts neutral (index 0, no dots, 100 percent), so a missing cell leaves these
    // values with all flags off.
    play.PlayDurIndex = 0;
    play.PlayDot = 0;
    play.RitArpAdj = play.CredAdj = play.NotesVolAdj = 100;
    const TCell* cell = CurrentCell(col, row);
    if (!cell)
        return on;
    if (play.IsArpRateMarkNear(col, row) || play.IsTempoRampCell(col, row)) {
        play.RitArpAdj = GetRitArpRate(*cell);
        on.RitArp = true;
    }
    if (play.IsDynamicRampCell(col, row)) {
        play.CredAdj = GetCrescRate(*cell);
        on.Cred = true;
    }
    if (IsNoteOrRestCell(*cell) && (IsWestNoteOrRest(*cell, 1) || IsJianpuSound(*cell))) {
        play.NotesVolAdj = GetNotesVolAdj(*cell);
        // The stored value splits as index + 10 × dots: 23 gives index 3 and 2 dots, 35 gives 5
        // with dots held to 2, and -3 gives index 7 with 0 dots.
        play.PlayDurIndex = ((cell->playDur % 10) + 10) % 10;
        play.PlayDot = std::clamp(cell->playDur / 10, 0, 2);
        on.Notes = true;
    }
    return on;
}

void ApplyPlayDuration(int index, int dots) {
    if (!frmMainTQ)
        return;
    // Index 4 with 1 dot stores 14, which LoadCellAdj reads back as 4 and 1.
    const int value = index + 10 * dots;
    Undo.SaveUndo();
    ForSelectedMusicCells([value](TCell& cell, bool west) {
        // Only Western notes or rests, or Jianpu sounds, take the value; other cells keep theirs.
        if (west ? IsWestNoteOrRest(cell, 1) : IsJianpuSound(cell))
            cell.playDur = value;
    });
    FinishSelection();
}

void ApplyAdvVolume(int percent) {
    if (!frmMainTQ)
        return;
    Undo.SaveUndo();
    // Unlike the duration, volume is set on every cell of the selected music rows, with no test of
    // the cell's kind.
    ForSelectedMusicCells([percent](TCell& cell, bool) { SetCellVolAdj(cell, percent); });
    FinishSelection();
}

void ApplyRitArpAdj(int percent) {
    TMainScore* s = frmMainTQ;
    // Only the anchor corner (SelCol0, SelRow0) changes, though the whole selection is redrawn.
    TCell* cell = s ? CurrentCell(s->SelCol0, s->SelRow0) : nullptr;
    if (!cell)
        return;
    Undo.SaveUndo();
    SetCellRitArpAdj(*cell, percent);
    FinishSelection();
}

void ApplyCredAdj(int percent) {
    TMainScore* s = frmMainTQ;
    TCell* cell = s ? CurrentCell(s->SelCol0, s->SelRow0) : nullptr;
    if (!cell)
        return;
    Undo.SaveUndo();
    SetCellCredAdj(*cell, percent);
    FinishSelection();
}

void PutSoundEffectCell(int soundIndex) {
    TMainScore* s = frmMainTQ;
    TCell* cell = s ? CurrentCell(s->SelCol0, s->SelRow0) : nullptr;
    if (!cell)
        return;
    // The selection is collapsed to this one cell, so the selection and the redrawn rectangle are
    // just that cell.
    const int col = s->SelCol0, row = s->SelRow0;
    s->SelCol1 = col;
    s->SelRow1 = row;
    Undo.SaveUndo();
    ResetCell(*cell);
    InsertSpecialSymbol(kSoundEffectSymbol);
    // The cell is looked up again after the insertion, not reused from before, and then takes the
    // sound-effect type, symbol and soundIndex.
    if (TCell* c = CurrentCell(col, row)) {
        c->cellType = ctSoundEffect;
        c->Note = kSoundEffectSymbol;
        c->upNote = soundIndex;
    }
    Undo.SetUndoGroup(2);
    Finish(col, row, col, row);
}

void SetDefaultPlayOptions(TPlayState& play) {
    if (!frmMainTQ)
        return;
    const int saved = CurLayer;
    // CurLayer is switched to 0 only for the clef search and row grouping, and the caller's layer
    // is restored before the play rule is set.
    CurLayer = 0;
    TPoint pt{};
    play.PlayWest = FindNextClefCell(0, pt, false);
    GetRowGroup(0, -1);
    CurLayer = saved;
    play.PlayRule = prAllStaffs;
}

std::string MIDIDivisionText(unsigned char high, unsigned char low) {
    // Each byte is read as signed, so bytes 231 and 40 give "-25/40".
    return std::to_string(static_cast<signed char>(high)) + "/" + std::to_string(static_cast<signed char>(low));
}
