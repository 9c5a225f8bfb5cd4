// The main window's side of score files: open, save, new, dropped files and
// the title of a score.
//
// Never lose a score: an open that fails leaves the score, its name, its
// modified flag and the undo store as they were; a save that fails keeps the
// old file and the modified flag; unsaved changes are dropped only when the
// user says so.
#include "model/modTQBinFile.h"
#include "model/modTQFile.h"
#include "model/modTQPredicates.h"
#include "model/modTQRowQuery.h"
#include "model/modTQUndo.h"
#include <algorithm>

#include "platform/core/TQCodec.h"
#include "platform/core/TQFiles.h"
#include "platform/core/TQMessage.h"
#include "edit/modTQMainControl.h"
#include "lang/modTQStringIds.h"

namespace {

bool IsUntitled(const std::string& name) { return name.empty() || name == "Untitled"; }

void EndTextEntry(const TMainControl& v) {
    if (v.OnEndTextEntry)
        v.OnEndTextEntry();
}

// Whether a row holds music: a clef, a Western note or rest, or a Jianpu sound.
bool HoldsMusic(const TCellRow& row, int cols) {
    for (int c = 0; c < cols && c < static_cast<int>(row.size()); ++c) {
        const TCell& cell = row[static_cast<std::size_t>(c)];
        if (IsClefCell(cell) || IsWestNoteOrRest(cell, 1) || IsJianpuSound(cell))
            return true;
    }
    return false;
}

// Whether row r of a page is a verse: texts under a row of music, with at
// most two more rows of texts (the other verses) between.
bool IsVerseRow(const TPage& page, int r, int cols) {
    for (int k = r - 1; k >= 0 && k >= r - 3; --k) {
        const TCellRow& row = page[static_cast<std::size_t>(k)];
        if (HoldsMusic(row, cols))
            return true;
        for (int c = 0; c < cols && c < static_cast<int>(row.size()); ++c) {
            const TCell& cell = row[static_cast<std::size_t>(c)];
            if (cell.cellType != ctText && !IsEmptyCell(cell))
                return false;
        }
    }
    return false;
}

} // namespace

bool TMainControl::MayDropChanges(int questionId) {
    if (!Modified)
        return true;
    return MessageYesNoById(questionId, "", mkConfirmation) == mrYes;
}

void TMainControl::OpenFromPath(std::string fileName) {
    if (!MayDropChanges(1022))
        return;
    EndTextEntry(*this);
    const std::size_t doubled = fileName.find("\\\\");
    if (doubled != std::string::npos)
        fileName.erase(doubled, 1);
    if (!OpenScoreFile(fileName, false))
        return; // the reader has reported why; nothing changed
    Undo.ClearUndoFiles();
    FileName = fileName;
    StampFile(fileName);
    SetModified(false);
    ForceSaveAs = false;
    DefaultNoteKind = 0;
    if (!FirstPaint) {
        btnHomeClick();
    } else {
        RedrawPage();
        PageCaption();
    }
}

bool TMainControl::OpenScoreFile(const std::string& fileName, bool quiet) {
    const int layer = CurLayer;
    const int layerImage = btnLayerImageIndex;
    CurLayer = 0;
    const bool binary = IsBinaryScoreFile(fileName);
    const bool ok = OpenScore(fileName, this, quiet);
    if (!ok) {
        // The score is as it was; so is the view of it.
        CurLayer = layer;
        btnLayerImageIndex = layerImage;
        return false;
    }
    CurLayer = 0;
    Controls.BarButtonsEnabled = true;
    Highlights.clear();
    const int pages = static_cast<int>(PageSets[0].size());
    const int stored = binary ? BinScoreFile.StoredPage : -1;
    if (FirstPaint && ReopenPage >= 0 && ReopenPage < PageCount && ReopenPage < pages)
        CurPage = ReopenPage;
    else if (stored >= 0 && stored < PageCount && stored < pages)
        CurPage = stored;
    if (CurPage < 0 || CurPage >= pages)
        CurPage = 0;
    RefreshPageCombo();
    SelCol0 = SelRow0 = SelCol1 = SelRow1 = 0;
    if (OnScoreOpened)
        OnScoreOpened();
    return true;
}

bool TMainControl::OpenScore(const std::string& fileName, TMainScore* target, bool quiet) {
    CurLayer = 0;
    btnLayerImageIndex = 60;
    if (IsBinaryScoreFile(fileName))
        return LoadBinaryScore(fileName, target, quiet);
    return LoadTextScore(fileName, target, quiet);
}

bool TMainControl::SaveScore(const std::string& fileName, bool flag, TReplaceGuard* guard) {
    EndTextEntry(*this);
    // Scores are always written in the binary format; the text format is only read.
    return SaveBinaryScore(fileName, this, flag, guard);
}

bool TMainControl::NewScore(bool askFirst) {
    if (askFirst && !MayDropChanges(1022))
        return false;
    if (OnLoadPagePreferences)
        OnLoadPagePreferences();
    Undo.ClearUndoFiles();
    CurClef = -1;
    EndTextEntry(*this);
    CalcPageGrid();
    PageSets[1].clear();
    OwnPictures.clear();
    Highlights.clear();
    PageNumberStart = 0;
    CurLayer = 0;
    btnLayerImageIndex = 60;
    Controls.BarButtonsEnabled = true;
    PageSets[0].resize(1);
    AllocateCurrentLayerPage(0, true, 0, 0);
    PageCount = 1;
    SelCol0 = SelRow0 = SelCol1 = SelRow1 = 0;
    GoToPage(0);
    RedrawPage();
    FileName = "Untitled";
    StampFile(std::string());
    PageCaption();
    SetModified(false);
    ForceSaveAs = false;
    DefaultNoteKind = 0;
    HintMode = 0;
    HintSize = 0.6f;
    TextSymSize = 8;
    return true;
}

bool TMainControl::NewScoreGrid(int& cols, int& rows) const {
    if (!OnReadPagePreferencesInto)
        return false;
    TMainScore fresh;
    OnReadPagePreferencesInto(fresh);
    if (!fresh.CalcPageGrid())
        return false;
    cols = fresh.Cols;
    rows = fresh.Rows;
    return true;
}

void TMainControl::mitNewClick() {
    EndTextEntry(*this);
    NewScore();
}

void TMainControl::mitOpenClick() {
    EndTextEntry(*this);
    if (!OnAskOpenFileName)
        return;
    const std::string name = OnAskOpenFileName(IsUntitled(FileName) ? std::string() : FileName);
    if (!name.empty())
        OpenFromPath(name);
}

void TMainControl::mitSaveClick() {
    EndTextEntry(*this);
    if (IsUntitled(FileName) || ForceSaveAs) {
        mitSaveAsClick();
        return;
    }
    if (IsFileReadOnly(FileName)) {
        MessageOkById(3312, "", mkError);
        return;
    }
    // Another program or window wrote the file since this score read or
    // wrote it: its work is not thrown away unasked. The save itself checks
    // again at the moment it replaces the file, so that a save of another
    // window just before this one is asked about too.
    const bool stamped = StampedFileName == FileName;
    TReplaceGuard guard;
    guard.stamped = FileStamp;
    for (bool ask = stamped && ChangedOnDisk(FileStamp, FileName);; ask = true) {
        if (ask) {
            const int answer = MessageById(mbYesNoAndCancel, sidFileChangedOnDisk, "\n" + FileName, mkWarning);
            if (answer == mrNo)
                mitSaveAsClick();
            if (answer != mrYes)
                return;
            guard.stamped = FileStampOf(FileName); // the file as the user agreed to replace it
        }
        if (SaveScore(FileName, true, stamped ? &guard : nullptr))
            break;
        if (!guard.changed)
            return; // the failure has been reported
    }
    StampFile(FileName);
    ForceSaveAs = false;
    PageCaption();
    SetModified(false);
}

void TMainControl::mitSaveAsClick() {
    if (!OnAskSaveFileName)
        return;
    const std::string name = OnAskSaveFileName(IsUntitled(FileName) ? std::string() : FileName);
    if (name.empty())
        return;
    if (IsFileReadOnly(name)) {
        MessageOkById(3312, "", mkError);
        return;
    }
    if (SaveScore(name, true)) {
        SetModified(false);
        FileName = name;
        StampFile(name);
        ForceSaveAs = false;
        PageCaption();
    }
}

void TMainControl::HandleDroppedFiles(const std::vector<std::string>& files) {
    if (files.size() != 1)
        return;
    const std::string& name = files.front();
    if (SameText(ExtractFileExt(name), ".mbk")) {
        if (OnOpenBook)
            OnOpenBook(name);
        return;
    }
    OpenFromPath(name);
}

void GetMusicTitle(const TMainScore& main, TMusic& entry) {
    const int layer = CurLayer == 1 ? 1 : 0;
    const TLayer& pages = main.PageSets[static_cast<std::size_t>(layer)];
    if (!pages.empty()) {
        const TPage& page = pages.front();
        for (int r = 0; r < main.Rows && r < static_cast<int>(page.size()); ++r) {
            const TCellRow& row = page[static_cast<std::size_t>(r)];
            for (int c = 0; c < main.Cols && c < static_cast<int>(row.size()); ++c) {
                const TCell& cell = row[static_cast<std::size_t>(c)];
                if (cell.cellType != ctText || cell.Text().find("1=") != std::string::npos)
                    continue;
                // A syllable sung under the notes is no title.
                if (IsVerseRow(page, r, main.Cols))
                    break;
                const bool chineseMarker = cell.FontName() == "CN";
                if (cell.FontCharset == 134 || chineseMarker || cell.Text().size() > 5) {
                    entry.Title = cell.Text();
                    // "CN" is the Chinese text font: its text is Chinese
                    // whatever charset that font was last stored with.
                    const int chinese = main.ChineseFontCharset != 0 ? main.ChineseFontCharset : 134;
                    entry.TitleCharset = chineseMarker ? chinese : cell.FontCharset;
                    return;
                }
            }
        }
    }
    if (entry.FileName == "Untitled") {
        // Score texts are bytes of their code page: the word goes in GBK.
        std::string bytes;
        const std::string word = ShownFileName("Untitled");
        const bool ascii = std::all_of(word.begin(), word.end(), [](char ch) { return (ch & 0x80) == 0; });
        if (ascii || Utf8ToCharset(word, 134, bytes)) {
            entry.Title = ascii ? word : bytes;
            entry.TitleCharset = ascii ? 0 : 134;
            return;
        }
    }
    entry.Title = ChangeFileExt(ExtractFileName(entry.FileName), "");
}
