#pragma once
// Text symbols, text cells, images, the page background, time signatures,
// tempo marks, instrument marks and Gongche cells.
#include <algorithm>
#include <optional>
#include <string>

#include "model/modTQCell.h"
#include "render/modTQDrawWest.h"

class TDrawEngine;

// The cell is a copy; its size factor may be changed in it.
void DrawTextSymbol(TDrawEngine* d, float x, float y, TCell cell);
// (col, row) place the cell on the current page: a syllable under a Jianpu note
// (a lyric) is centred under it and set to fit its room; -1 draws any text cell
// where it stands.
void DrawTextCell(TDrawEngine* d, float x, float y, const TCell& cell, int col = -1, int row = -1);
// Where the ink of a text cell that names a key ("1 = D", "1=bB") ends as
// DrawTextCell draws it, in columns from its cell's left edge: the parts of
// the text measured on the output canvas as the screen shows it at zoom 1
// (the same at any zoom of the window), or the font's box of the text
// without one.
float KeyTextInkRight(const TCell& cell);
// Where the ink of a key text cell that names a key ends as DrawTextCell
// draws it, in pixels right of where its text starts (TextStartX), at the
// present zoom: its letter, and its sign typeset at the letter, as measured
// and kept; nothing for a key text it does not set so, or where nothing can
// be measured.
std::optional<float> KeyTextInkRightPx(const TCell& cell);
// Selects the font a key text cell is set in: the digits' face, bold, a
// little smaller than the digits.
void SelectKeyTextFont(const TCell& cell);
// Where the text of a text cell drawn from x (its cell's left edge moved by
// its offset) starts, in page pixels: a fifth of a column in.
float TextStartX(float x);
// Test hook: a factor on the size key texts are set in (1 normally), as a
// larger face would have them.
float& KeyTextSizeScaleForTest();
// How far apart (page pixels at the present zoom) the notes of two syllables
// of a verse stand at least for the syllables to keep apart at their full
// size: a hyphen between the parts of a word, a space between words; 0 when
// either is no plain text or nothing can be measured.
float LyricPairSpan(const TCell& left, const TCell& right);
// While one lives (a pass that draws a page and changes no cell), each verse's
// size and line are worked out once.
class TLyricLayoutScope {
public:
    TLyricLayoutScope();
    ~TLyricLayoutScope();
    TLyricLayoutScope(const TLyricLayoutScope&) = delete;
    TLyricLayoutScope& operator=(const TLyricLayoutScope&) = delete;
};
void DrawTempoMark(TDrawEngine* d, float x, float y, int col, int row);
void DrawInsertedImage(TDrawEngine* d, float x, float y, const TCell& cell);
// Draws the page's background image; true when the page has one.
bool DrawPageBackground(TDrawEngine* d);
// On a Jianpu row the fraction's bar stands this share of the row height
// below the row's top, level with the middle of the digits of a note row;
// key texts stand level with it.
constexpr float kTimeSignatureBar = 0.45f;
// col and row (when given) place it clear of a key text typed before it.
void DrawTimeSignature(TDrawEngine* d, float x, float y, const TCell& cell, bool westRow, int col = -1, int row = -1);
// Where the ink of the time signature a cell holds lies across as a staff
// draws it: in columns from the cell's left edge (before its offsets), from
// the common-time sign's glyph box or the figures' text boxes as
// DrawTimeSignature sets them. False where nothing can be measured.
bool StaffTimeSignatureInkColumns(const TCell& cell, float& left, float& right);
// How many pixels the key signature of the staff header right before the
// cell at (col, row) of the current page (nothing but empty cells between
// them) reaches past where the cell's ink may start, half a staff space of
// white included; 0 when it stays clear or there is no such header.
float KeySignatureOverrunPx(TDrawEngine* d, int col, int row);
// The key signature's ink (KeySignatureInk) of the staff header the cell at
// (col, row) of the current page follows with nothing between them but empty
// cells or cells that hold a mark alone (the mark of a tie carried in over
// the system break); empty where there is none (or while ink is being
// measured).
TKeySignatureInk KeySignatureInkBefore(TDrawEngine* d, int col, int row);
// Where the ink of the time signature cell at (col, row) of the current page
// lies as the page draws it on a staff, in page pixels; false where the cell
// holds none (or while ink is being measured).
bool StaffTimeSignatureInkAt(TDrawEngine* d, int col, int row, float& left, float& top, float& right,
                             float& bottom);
void DrawInstrumentMark(TDrawEngine* d, float x, float y, const TCell& cell);
void DrawGongcheCell(TDrawEngine* d, float x, float y, const TCell& cell);

// The picture file an image cell names: the stored path (either separator),
// else a file of its base name in the saved-image folder, the score's folder or
// the program folder. "" when there is none.
std::string FindPictureFile(const std::string& stored);
// Instrument picture (0..8) of an instrument number 0..128; -1 for others.
int InstrumentImageIndex(int instrument);
// Where the ink of a tempo mark lies as the page draws it, from the corner of
// its cell (moved by its offsets): of its note and of its figures, each the
// left and right edges in columns right of the cell's left edge and the top
// and bottom in steps (half spaces) below its top edge; and how far right of
// the cell's left edge the mark takes room, to the end of its figures'
// advance, in columns. From the cell's note kind, tempo and size, the score's
// note font and the drawing's own offsets.
struct TTempoMarkInk {
    struct TPart {
        float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    };
    TPart note, figures;
    float width = 0.0f;
    float Top() const { return std::min(note.top, figures.top); }
    float Bottom() const { return std::max(note.bottom, figures.bottom); }
    float Left() const { return std::min(note.left, figures.left); }
    float Right() const { return std::max(note.right, figures.right); }
};
TTempoMarkInk TempoMarkInk(const TCell& tempo);
// How many columns left of its own a mark `width` columns wide at column
// `col` is drawn, so that it ends with the staff under it, which ends where
// column `end` starts (no further left than the row's start): 0 where it ends
// before.
float TempoMarkSetBack(int col, float width, int end);
// Test hook: a factor on the height of the box the figures' ink is reported
// in (1 normally), as taller figures would have it, about its middle.
float& TempoFigureInkScaleForTest();
// The note a tempo cell draws: note kind 1, 2, 4 (anything else 2) as a half,
// quarter or eighth note with its stem up; shift is 0.4 for the eighth, else 0.
TCell TempoNoteCell(const TCell& tempo, float& shift);
