/*
 * Runs the on-screen piano and turns its keys into sound and, optionally, into notes in the score.
 * A click goes from MouseDown through HitTest to PressKey. PressKey paints the key, queues a
 * TPressedKey in Pressed and hands the key to Sound, which calls the NoteOn hook and, with
 * keyboard-to-staff on, EnterNote. MouseUp and ReleaseAll drain Pressed, repainting each key and
 * sending NoteOff; PressAuditionKey adds entries to the same queue. EnterNote spells a Western
 * note when a clef lies left of the cursor and a Jianpu degree otherwise, and with the chord
 * modifier it adds to the cursor cell instead of replacing it.
 */
#include "edit/modTQKeyboard.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "edit/modTQWestChord.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQClefCodes.h"
#include "model/modTQKeyCodes.h"
#include "model/modTQKeys.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "model/modTQUndo.h"
#include "edit/modTQMainControl.h"

namespace {

// Rounds halves upward through floor: 2.5 gives 3, -2.5 gives -2.
int Round(double x) { return static_cast<int>(std::floor(x + 0.5)); }
// The remainder is never negative, even for negative a: Mod(-1, 7) is 6.
int Mod(int a, int m) { return ((a % m) + m) % m; }

// Pitch class of each letter step C D E F G A B.
constexpr int kStepPitch[7] = {0, 2, 4, 5, 7, 9, 11};
// Semitones above the tonic of each major-scale degree; ScaleDegree looks offsets up here.
constexpr int kMajorScale[7] = {0, 2, 4, 5, 7, 9, 11};

// Letter steps, in the order key signatures add sharps and flats.
constexpr int kSharpOrder[7] = {3, 0, 4, 1, 5, 2, 6}; // F C G D A E B
constexpr int kFlatOrder[7] = {6, 2, 5, 1, 4, 0, 3};  // B E A D G C F
// Black keys a flat key spells as the next letter's flat, by the letter below them.
constexpr int kFlatBlackOrder[5] = {5, 1, 4, 0, 3};   // A# D# G# C# F#


// True when step is among the first n entries of order. With two sharps, only steps 3 (F) and 0
// (C) match.
bool InFirst(const int* order, int n, int step) {
    for (int i = 0; i < n; ++i)
        if (order[i] == step)
            return true;
    return false;
}

// Letter step of the tonic of a Jianpu key (pitch class t).
int TonicLetter(int t) {
    // Black pitch classes take the letter above them, as flats: 1 gives step 1 (D) and 6 gives
    // step 4 (G). Values outside 0..11 give C.
    static constexpr int kLetter[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    return t >= 0 && t < 12 ? kLetter[t] : 0;
}

// Degree index 0..6 of a semitone offset above the tonic; -1 when it is no degree.
int ScaleDegree(int offset) {
    // Offset 7 gives degree 4 (the '5'); offset 6 is no major degree and gives -1.
    for (int d = 0; d < 7; ++d)
        if (kMajorScale[d] == offset)
            return d;
    return -1;
}

// An unset hook counts as false, so the piano works with no hooks set.
bool ChordModifierHeld(const TKeyboardHooks& h) { return h.ChordModifier && h.ChordModifier(); }
bool KeyboardToStaff(const TKeyboardHooks& h) { return h.KeyboardToStaff && h.KeyboardToStaff(); }

// Indexes the current layer and page at the selection's first corner. EnterNote checks SelCol0 and
// SelRow0 against Cols and Rows before it takes this reference.
TCell& CursorCellRef() {
    TMainScore& s = *frmMainTQ;
    return s.PageSets[static_cast<size_t>(CurLayer)][static_cast<size_t>(s.CurPage)][static_cast<size_t>(s.SelRow0)]
                     [static_cast<size_t>(s.SelCol0)];
}

// A Western note cell as the keys write it.
TCell MakeWestKeyNote(int white, int black, int clef, const TCell& clefCell) {
    // The clef cell's Attr is passed as the key code, so the key signature comes from that cell.
    // The note kind is the view's DefaultNoteKind offset by 3.
    TCell cell;
    ResetCell(cell);
    cell.cellType = ctWestern;
    cell.Note = MainControl()->DefaultNoteKind + 3;
    int position = 0;
    int accidental = 0;
    WestNoteFromKey(white, black, static_cast<int>(clefCell.Attr), clef, position, accidental);
    // The clef cell's own vertical offset moves the note with it. For example, a clef yAdj of 1.5
    // adds 3 positions.
    position += static_cast<int>(clefCell.yAdj * 2.0f);
    cell.yAdj = static_cast<float>(position);
    cell.Attr = static_cast<uint32_t>(accidental);
    return cell;
}

// The new note joins the Western cell at the cursor: all notes sorted from the
// lowest (largest position) up, the lowest the main note.
void AddWestChordNote(TCell& cell, const TCell& note) {
    std::vector<TCell> notes;
    // The loop runs count + 1 times, once for the main note and once for each chord entry.
    for (int k = 0; k <= GetChordNoteCount(cell); ++k) {
        TCell one;
        ExtractChordNote(cell, k, one);
        // Chord entries are stored in reverse order, so note k takes its option from entry count -
        // k - 1. The last note keeps the option that ExtractChordNote gave it.
        if (k < GetChordNoteCount(cell))
            one.option = cell.westChordArray()[static_cast<size_t>(GetChordNoteCount(cell) - k - 1)].option;
        notes.push_back(one);
    }
    notes.push_back(note);
    // The sort is descending by position, so the lowest note comes first. Ties keep their order,
    // which puts the new note after an equal one.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const TCell& a, const TCell& b) { return a.yAdj > b.yAdj; });
    TCell result = cell;
    result.westChordArray().clear();
    result.yAdj = notes.front().yAdj;
    result.Attr = notes.front().Attr;
    float previous = notes.front().yAdj;
    for (size_t i = 1; i < notes.size(); ++i) {
        TWestChord item;
        // Intervals are gaps between neighbouring positions and are never negative after the sort.
        // Positions 6, 4 and 2 give a main yAdj of 6 and intervals 2 and 2.
        item.interval = static_cast<int32_t>(previous - notes[i].yAdj);
        item.attr = notes[i].Attr;
        item.option = notes[i].option;
        result.westChordArray().push_back(item);
        previous = notes[i].yAdj;
    }
    cell = std::move(result);
}

} // namespace

// ---------------------------------------------------------------- spelling

void WestNoteFromKey(int white, int black, int keyCode, int clef, int& position, int& accidental) {
    // White index 0 is A0: (0 + 5) mod 7 is step 5 (A), in octave -4. Index 23 gives step 0 in
    // octave 0, which is middle C.
    int step = Mod(white + 5, 7);
    int octave = (white + 5) / 7 - 4;
    // With no key signature a black key is written as the sharp of the white key below it.
    int a = black ? 1 : 0;
    const int sharps = KeySharpCount(keyCode);
    const int flats = KeyFlatCount(keyCode);
    // The signature already sharpens this letter. A black key needs no accidental, and a white key
    // needs a natural (3).
    if (sharps > 0 && InFirst(kSharpOrder, sharps, step)) {
        a = black ? 0 : 3;
        if (!black && sharps >= 6 && step == 3) { // F natural is E sharp
            step = 2;
            a = 1;
        } else if (!black && sharps == 7 && step == 0) { // C natural is B sharp
            step = 6;
            octave -= 1;
            a = 1;
        }
    } else if (flats > 0) {
        // A black key that the flat key spells as the flat of the next letter moves up one step,
        // and the signature supplies the flat. With one flat, A# becomes B and gets no accidental.
        if (black) {
            if (InFirst(kFlatBlackOrder, std::min(flats, 5), step)) {
                step += 1;
                a = 0;
            }
        } else if (InFirst(kFlatOrder, flats, step)) {
            a = 3;
            if (flats >= 6 && step == 6) { // B is C flat of the next octave
                step = 0;
                octave += 1;
                a = 0;
            } else if (flats == 7 && step == 2) { // E is F flat
                step = 3;
                a = 0;
            }
        }
    }
    // Position falls by 1 for each step up and by 7 for each octave up. Middle C gives 6 under the
    // default clef, 6 - 12 = -6 under kClefBass and 0 under kClefAlto.
    position = 6 - 7 * octave - step;
    if (clef == kClefBass)
        position -= 12;
    else if (clef == kClefAlto)
        position -= 6;
    else if (clef == kClefTenor)
        position -= 8;
    accidental = a;
}

void JianpuNoteFromKey(int white, int black, int tonic, int& degree, int& octave, int& accidental, int shift) {
    const int step = Mod(white + 5, 7);
    octave = (white + 5) / 7 - 4;
    const int semitone = kStepPitch[step] + (black ? 1 : 0);
    // Both tonic 0 and -100 use the letter as the degree, but only tonic 0 moves the octave by
    // JianpuTonicOctave.
    if (tonic <= 0 || tonic >= 12) { // no key text, or C: the letter is the degree
        degree = step;
        accidental = black ? 1 : 0;
        if (tonic == 0)
            octave -= JianpuTonicOctave(0, shift);
        return;
    }
    // Dots count from the key's 1, in the octave the key text gives it.
    octave += (semitone >= tonic ? 0 : -1) - JianpuTonicOctave(tonic, shift);
    // In G, F# has semitone 6 and offset 11, which gives degree 6 (the '7').
    const int offset = Mod(semitone - tonic, 12);
    const int d = ScaleDegree(offset);
    if (d >= 0) {
        degree = d;
        accidental = 0;
        return;
    }
    // The sharp keys are D, E, G and A.
    const bool sharpKey = tonic == 2 || tonic == 4 || tonic == 7 || tonic == 9;
    // In D (tonic 2), white F has offset 3. That is no degree, so offset 4 gives degree 2, written
    // as a flat '3'.
    if (sharpKey && !black) { // a letter the key sharpens: the degree above, flattened
        degree = ScaleDegree(Mod(offset + 1, 12));
        accidental = 2;
    } else { // the degree below, sharpened
        // In F (tonic 5), white B has offset 6, so offset 5 gives degree 3, written as a sharp
        // '4'.
        degree = ScaleDegree(Mod(offset - 1, 12));
        accidental = 1;
    }
    if (degree < 0) { // cannot happen in a major scale; keep the letter
        degree = Mod(step - TonicLetter(tonic), 7);
        accidental = black ? 1 : 0;
    }
}

int FindGoverningJianpuKey(int col, int row, int* shift) {
    const TMainScore* s = frmMainTQ;
    if (!s)
        return -100;
    // The scan runs backwards from the cell left of (col, row) on the current page. Earlier pages
    // start from their last row and column. The first text cell that GetJianpuKeyFromText reads as
    // a key wins, and shift is written only then.
    for (int page = s->CurPage; page >= 0; --page) {
        const int lastRow = page == s->CurPage ? row : s->Rows - 1;
        for (int r = lastRow; r >= 0; --r) {
            const int first = (page == s->CurPage && r == row) ? col - 1 : s->Cols - 1;
            for (int c = first; c >= 0; --c) {
                const TCell* cell = CellAtAddress(c, r, page);
                if (!cell || cell->cellType != ctText)
                    continue;
                const int t = GetJianpuKeyFromText(cell->Text(), c, r);
                if (t != -100) {
                    if (shift)
                        *shift = JianpuKeyOctaveShift(*cell);
                    return t;
                }
            }
        }
    }
    return -100;
}

// ---------------------------------------------------------------- the piano

TKeyboard::TKeyboard(TCanvas* canvas, int width, int height) : Canvas(canvas), Width(width), Height(height) {
    if (Canvas)
        Canvas->Font.Name = "Arial";
}

int TKeyboard::WhiteKeyKind(int white) {
    // A0 has no black key on its left here and counts as kind 1. C8, the last key, counts as kind
    // 3.
    if (white == 0 || white >= 51)
        return white == 0 ? 1 : 3;
    switch (Mod(white + 5, 7)) {
    case 0:
    case 3:
        return 1; // C, F
    case 2:
    case 6:
        return 2; // E, B
    default:
        return 3;
    }
}

// Key 24 (D) gives n = 29, octave 0 and pitch 2. Callers pass a black key as its boundary minus 1.
void TKeyboard::KeyToPitch(int white, int black, int& octave, int& pitch) {
    const int n = white + 5;
    octave = n / 7 - 4;
    pitch = kStepPitch[n % 7] + (black ? 1 : 0);
}

void TKeyboard::HitTest(double x, double y, int& key, int& black) const {
    const double w = KeyWidth();
    if (w <= 0) {
        key = 0;
        black = 0;
        return;
    }
    const int iw = std::clamp(static_cast<int>(x / w), 0, kWhiteKeys - 1);
    // Boundary ib + 1 is the one nearest x. At x = 3.7w it is boundary 4, but 0.3w is more than
    // kBlackHalfWidth, so the white key 3 is hit. An E or B left of the boundary has no black key
    // to its right, which the kind-2 test excludes.
    const int ib = static_cast<int>((x - 0.5 * w) / w);
    if (y < kBlackHeight * Height && ib >= 0 && ib + 1 < kWhiteKeys && WhiteKeyKind(ib) != 2 &&
        std::fabs(x - (ib + 1) * w) <= kBlackHalfWidth * w) {
        key = ib + 1;
        black = 1;
        return;
    }
    key = iw;
    black = 0;
}

void TKeyboard::Paint() {
    if (!Canvas || Width <= 0 || Height <= 0)
        return;
    const double w = KeyWidth();
    TCanvas& c = *Canvas;
    c.Brush.Style = bsSolid;
    c.Brush.Color = clWhite;
    c.FillRect(TRect{0, 0, Width, Height});
    c.Pen.Color = clBlack;
    c.Pen.Mode = pmCopy;
    c.Pen.Style = psSolid;
    for (int i = 1; i < kWhiteKeys; ++i) {
        c.MoveTo(Round(i * w), 0);
        c.LineTo(Round(i * w), Height);
    }
    c.Brush.Color = clBlack;
    // Black keys are drawn in runs that alternate 3 and 2, skipping one boundary between runs.
    // Starting at count 2 draws boundary 1 (A#0), skips 2 (B0-C1), draws 3 and 4, skips 5, and so
    // on.
    int count = 2;
    int group = 3;
    for (int i = 1; i < kWhiteKeys; ++i) {
        if (count < group) {
            c.Rectangle(Round((i - kBlackHalfWidth) * w), 0, Round((i + kBlackHalfWidth) * w),
                        Round(kBlackHeight * Height));
            ++count;
        } else {
            count = 0;
            group = group == 3 ? 2 : 3;
        }
    }
    c.Brush.Style = bsClear;
    c.Font.Name = "Arial";
    c.Font.Size = Round(0.6 * w);
    c.Font.Color = clBlack;
    c.TextOut(Round(23.23 * w), static_cast<int>(0.7 * Height), "C");
    if (Hooks.Update)
        Hooks.Update();
}

// Fills with the caller's brush colour and leaves the upper corners that black keys cover
// unfilled, which keeps those keys visible.
void TKeyboard::DrawWhiteKey(int i) {
    if (!Canvas || i < 0 || i >= kWhiteKeys)
        return;
    const double w = KeyWidth();
    const double top = kBlackHeight * Height;
    TCanvas& c = *Canvas;
    const TBrushStyle saved = c.Brush.Style;
    c.Brush.Style = bsSolid;
    // The last key has no black key beside it and fills to the top.
    if (i == kWhiteKeys - 1) {
        c.FillRect(TRect{Round(i * w) + 1, 0, Round((i + 1) * w) + 1, Height});
    } else {
        c.FillRect(TRect{Round(i * w) + 1, Round(top), Round((i + 1) * w), Height});
        // Kind 1 is cut on the right, kind 2 on the left and kind 3 on both sides, matching the
        // black keys drawn by Paint.
        switch (WhiteKeyKind(i)) {
        case 1:
            c.FillRect(TRect{Round(i * w) + 1, 0, Round((i + 0.75) * w), Round(top)});
            break;
        case 2:
            c.FillRect(TRect{Round((i + 0.24) * w) + 1, 0, Round((i + 1) * w), Round(top)});
            break;
        default:
            c.FillRect(TRect{Round((i + 0.24) * w) + 1, 0, Round((i + 0.75) * w), Round(top)});
            break;
        }
    }
    c.Brush.Style = saved;
    // The fill erased middle C's label, so it is written again with a clear brush.
    if (i == kMiddleC) {
        const TBrush brush = c.Brush;
        c.Brush.Style = bsClear;
        c.Font.Size = Round(0.6 * w);
        c.Font.Color = clBlack;
        c.TextOut(Round(23.21 * w), static_cast<int>(0.7 * Height), "C");
        c.Brush = brush;
    }
    if (Hooks.Update)
        Hooks.Update();
}

void TKeyboard::DrawBlackKey(int b) {
    if (!Canvas || b < 1 || b >= kWhiteKeys)
        return;
    const double w = KeyWidth();
    TCanvas& c = *Canvas;
    const TBrushStyle saved = c.Brush.Style;
    c.Brush.Style = bsSolid;
    c.Pen.Color = clBlack;
    // Uses whatever brush colour the caller set: pressed, released or playback.
    c.Rectangle(Round((b - kBlackHalfWidth) * w), 0, Round((b + kBlackHalfWidth) * w), Round(kBlackHeight * Height));
    c.Brush.Style = saved;
    if (Hooks.Update)
        Hooks.Update();
}

void TKeyboard::MouseDown(int x, int y) {
    int key = 0;
    int black = 0;
    HitTest(x, y, key, black);
    PressKey(key, black);
}

void TKeyboard::PressKey(int key, int black) {
    TPressedKey entry;
    entry.Kind = 0;
    entry.Key = key;
    entry.Black = black;
    // A black key sounds the white key left of its boundary plus a semitone. MidiNote is 60 at
    // middle C.
    KeyToPitch(black ? key - 1 : key, black, entry.Octave, entry.Pitch);
    entry.MidiNote = 60 + 12 * entry.Octave + entry.Pitch;
    if (Canvas) {
        Canvas->Brush.Style = bsSolid;
        Canvas->Brush.Color = black ? kBlackDownColor : KeyDownColor;
        if (black)
            DrawBlackKey(key);
        else
            DrawWhiteKey(key);
        Canvas->Brush.Style = bsClear;
    }
    Pressed.push_back(entry);
    Sound(black ? key - 1 : key, black);
}

void TKeyboard::Sound(int white, int black) {
    // Nothing sounds or is written unless the PanelVisible hook is set and returns true. Volume
    // defaults to 127 when unset.
    if (!Hooks.PanelVisible || !Hooks.PanelVisible())
        return;
    int octave = 0;
    int pitch = 0;
    KeyToPitch(white, black, octave, pitch);
    if (Hooks.NoteOn)
        Hooks.NoteOn(octave, pitch, Hooks.Volume ? Hooks.Volume() : 127);
    if (KeyboardToStaff(Hooks))
        EnterNote(white, black);
}

void TKeyboard::ReleaseEntry(const TPressedKey& entry) {
    // Piano clicks repaint their own key. Audition entries store a pitch class, so they are
    // released through HighlightKey with mode 1.
    if (entry.Kind == 0) {
        if (Canvas) {
            Canvas->Brush.Style = bsSolid;
            Canvas->Brush.Color = entry.Black ? clBlack : clWhite;
            if (entry.Black)
                DrawBlackKey(entry.Key);
            else
                DrawWhiteKey(entry.Key);
        }
    } else {
        HighlightKey(entry.Pitch, entry.Octave, 1);
    }
    if (Hooks.NoteOff)
        Hooks.NoteOff(entry.Octave, entry.Pitch);
}

void TKeyboard::MouseUp() {
    // n is taken before draining. The cursor moves on only when more than one entry was released
    // while keyboard-to-staff is on.
    const size_t n = Pressed.size();
    while (!Pressed.empty()) {
        const TPressedKey entry = Pressed.front();
        Pressed.pop_front();
        ReleaseEntry(entry);
    }
    if (Canvas)
        Canvas->Brush.Style = bsClear;
    if (n > 1 && KeyboardToStaff(Hooks) && frmMainTQ) {
        MainControl()->AdvanceCursor();
        MainControl()->RedrawSelection();
    }
}

void TKeyboard::HighlightKey(int pitch, int octave, int mode) {
    if (pitch < 0 || pitch >= 12 || !Canvas)
        return;
    static constexpr int kOffset[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr bool kBlack[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    // Black pitch classes map to the white key below and are drawn at the next boundary: pitch 1
    // at octave 0 lights boundary 24. Draw calls ignore indices outside the piano.
    const int white = kOffset[pitch] + 7 * octave + kMiddleC;
    const bool black = kBlack[pitch];
    TColor colour = kPlayingColor;
    if (mode == 1)
        colour = black ? clBlack : clWhite;
    else if (mode == 0)
        colour = black ? kBlackDownColor : KeyDownColor;
    const TBrush saved = Canvas->Brush;
    Canvas->Brush.Style = bsSolid;
    Canvas->Brush.Color = colour;
    if (black)
        DrawBlackKey(white + 1);
    else
        DrawWhiteKey(white);
    Canvas->Brush = saved;
}

void TKeyboard::PressAuditionKey(int pitch, int octave) {
    TPressedKey entry;
    entry.Kind = 1;
    // Key holds the pitch class, not a key index, for Kind 1.
    entry.Key = pitch;
    entry.Octave = octave;
    entry.Pitch = pitch;
    entry.MidiNote = 60 + 12 * octave + pitch;
    Pressed.push_back(entry);
    HighlightKey(pitch, octave, 0);
}

void TKeyboard::ReleaseAll() {
    while (!Pressed.empty()) {
        const TPressedKey entry = Pressed.front();
        Pressed.pop_front();
        ReleaseEntry(entry);
        // Unlike MouseUp, this lets events run after each release and never moves the cursor.
        if (Hooks.ProcessEvents)
            Hooks.ProcessEvents();
    }
}

void TKeyboard::EnterNote(int white, int black) {
    TMainScore* s = frmMainTQ;
    if (!s || s->SelCol0 < 0 || s->SelRow0 < 0 || s->SelCol0 >= s->Cols || s->SelRow0 >= s->Rows)
        return;
    TMainControl* view = MainControl();
    // The undo snapshot is saved before the selection or cell changes.
    Undo.SaveUndo();
    // The selection is collapsed to the single cursor cell.
    s->SelCol1 = s->SelCol0;
    s->SelRow1 = s->SelRow0;
    const bool chord = ChordModifierHeld(Hooks) && KeyboardToStaff(Hooks);
    const int col = s->SelCol0;
    const int row = s->SelRow0;
    int clefCol = col;
    // A negative clefCol means no clef lies left of the cursor, so the note is written as Jianpu.
    const int clef = FindClefLeft(clefCol, row);
    TCell& cell = CursorCellRef();
    bool flip = false;
    if (clefCol >= 0) {
        TCell clefCell;
        GetCell(clefCell, clefCol, row, 0);
        const TCell note = MakeWestKeyNote(white, black, clef, clefCell);
        // A chord merges only into a cell that already holds a Western note. Any other cell is
        // replaced.
        if (chord && IsWestNoteCell(cell)) {
            AddWestChordNote(cell, note);
            flip = cell.yAdj > 0;
        } else {
            cell = note;
            flip = cell.yAdj > 0;
        }
    } else {
        int degree = 0;
        int octave = 0;
        int accidental = 0;
        int shift = 0;
        const int tonic = FindGoverningJianpuKey(col, row, &shift);
        JianpuNoteFromKey(white, black, tonic, degree, octave, accidental, shift);
        if (chord && !IsEmptyCell(cell)) {
            // A plain Jianpu note becomes the first stacked note, so it stays in the chord.
            if (IsJianpuNoteCell(cell) && cell.CompressNotes().empty()) {
                TCompressNote own;
                own.code = cell.Note;
                own.value = cell.UL;
                own.octave = cell.dot;
                own.attr = cell.Attr;
                own.option = cell.option;
                cell.CompressNotes().push_back(own);
            }
            TCompressNote added;
            added.code = '1' + degree;
            added.value = cell.UL;
            added.octave = octave;
            added.attr = static_cast<uint32_t>(accidental);
            added.option = cell.option;
            cell.CompressNotes().push_back(added);
            std::vector<TCompressNote> notes(cell.CompressNotes().begin(), cell.CompressNotes().end());
            // Notes are ordered by octave dots and then by degree, lowest first.
            std::stable_sort(notes.begin(), notes.end(), [](const TCompressNote& a, const TCompressNote& b) {
                return a.octave != b.octave ? a.octave < b.octave : a.code < b.code;
            });
            cell.CompressNotes().clear();
            for (const TCompressNote& n : notes)
                cell.CompressNotes().push_back(n);
            // The vertical style replaces only the style bits of Attr.
            cell.Attr = (cell.Attr & ~kStyleMask) | kStyleVertical;
        } else {
            ResetCell(cell);
            cell.cellType = ctJianpu;
            cell.Note = '1' + degree;
            cell.dot = octave;
            cell.Attr = static_cast<uint32_t>(accidental);
            cell.UL = view->DefaultNoteKind;
        }
    }
    // The Jianpu path leaves flip false. Stems flip only for a chord or a Western cell without
    // chord entries.
    if (flip && (chord || cell.westChordArray().empty()))
        FlipStems(CurLayer, col, row, false);
    s->SetModified(true);
    // Holding the chord modifier keeps the cursor in place, so further keys stack in the same
    // cell.
    if (!chord)
        view->AdvanceCursor();
    view->RedrawSelection();
}
