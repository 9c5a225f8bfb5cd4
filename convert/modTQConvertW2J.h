#pragma once
// Western to Jianpu conversion: staff rows of a page become Jianpu rows in place.
//
// Every cell of a staff row is rewritten as the Jianpu cell that says the same
// thing (degree, octave dots, accidental, underlines, extension dashes, dot cells,
// rests); the clef header disappears and the staff's key is written as a text
// cell "1=" + key name in the row above. One converter object, W2JConverter,
// lives for the whole run; the commands drive it page by page.
//
// Units: modTQConvertW2J.cpp (page driver, row pass, clefs and key texts),
// modTQW2JPitch.cpp (degrees, octaves, accidentals), modTQW2JDuration.cpp
// (dashes, rests, underlines), modTQW2JPage.cpp (page finish, rest alignment, the
// one-cell conversion of the note-name hint), modTQW2JSystemBreak.cpp (bars a
// lone staff's row cannot hold go on to the next system); modTQCvtTime.cpp
// (when the columns of a staff system sound, for both converters).
#include <string>
#include <utility>
#include <vector>

#include "convert/modTQCvtRoot.h"

class TConvertW2J : public TCvtRoot {
  public:
    std::string KeyLabel; // label of the key last written as a key text
    // A quiet command (the staff transposition's round trip, which puts the
    // original layout back itself) keeps every cell in its column: no room is
    // made for dashes and no bar rests are added.
    bool Quiet = false;
    int BeatsPerBar = 4;  // time signature in force
    int BeatUnit = 4;
    int LastFixedKey = -1;   // key code of the last clef seen in fixed-do mode
    TCellRow SourceRow;      // the layer-0 row being converted, as it was
    TCellRow UnconvertedRow; // the row of the current layer, as it was
    int GroupStartRow = -1;
    int GroupLastRow = -1;
    int DoPos = -1; // staff position of degree 1 of the unmarked octave
    TCell ClefCell; // the governing clef cell

    // ---- page driver and row pass ----
    // Mode 0 all staff rows (then the page finish), 1 all but grand-staff pairs,
    // 2 only grand-staff pairs, 3 the selected rows. Rows SelRow0..SelRow1.
    void ConvertW2JPage(int mode);
    void ConvertW2JRow(TCellRow& cells, int row);
    void ConvertClefCell(TCellRow& cells, int col, int row);
    std::string MakeKeyLabel(int key) const;
    int HasKeyTextLeft(int col, int row) const;
    void MarkNearAccidentals(int row);
    void FillGroupEndPlaceholders(int row, int clefCol, int endCol);
    // Before the Western rows firstRow..lastRow of a staff system are
    // converted: a half or whole note (or a half rest) without the empty cells
    // its dashes (or rests) need after it gets them, every row of the system
    // moving right alike into the free columns at the rows' end or, where the
    // rows end full, into empty columns a later cell can spare. False when a
    // note finds no room for all its dashes: the system stays as it is.
    // Spread: a lone staff's long notes take the room of their values where
    // the rows' free columns hold it (a system typed as Jianpu keeps its
    // columns instead).
    bool MakeRoomForLongNotes(int firstRow, int lastRow, bool spread = true);
    // The columns a quarter takes on the lone staff being converted when its
    // long notes were given the room of their values; 0 otherwise (the
    // dashes then take the columns their note finds).
    double QuarterColumns = 0.0;
    // The last such room on the page: a lone staff whose row holds no value
    // short enough to measure its own (a last system of long notes) takes it.
    double PageQuarterColumns = 0.0;
    // The long notes of the lone staff at row can all take the room of their
    // values in the free columns at the end of its system's rows (true too
    // when its row gives no quarter's room to go by).
    bool LongNotesFitTheirValues(int row) const;
    // The music of the lone staff at row laid out by time, with the text rows
    // that move with it: every note or rest where its onset falls, each bar
    // line a column of its own. With a target column the last bar line comes
    // to it (a system that passed bars on fills its row again), else a quarter
    // takes quarterCols columns. Returns the columns of a quarter, 0 when the
    // staff holds what cannot be laid out so (tuplets, chords of small notes,
    // grace notes, symbols) or it would not fit: the row is then unchanged.
    double LayOutByTime(int row, int target, double quarterCols) const;
    // Before the lone staff at row is converted: while its long notes cannot
    // take the room of their values, its last bar goes to the front of the
    // next system of the page (a lone staff of the same clef and key below
    // it, only text rows between), with the text rows that move with it;
    // that system passes its own last bars on when it has no room for them.
    // The page is left as it was when the bars cannot go (a mark reaching
    // over the break, no next system, no room). True when bars moved.
    bool PassBarsOn(int row);
    // Per staff row that passed bars on, the column its last bar line stood
    // in before: where its justified system ends.
    std::vector<std::pair<int, int>> JustifyTargets;
    // Staff rows that took bars from the system above.
    std::vector<int> TookBars;
    // After the staves of a system (GroupRows) were converted: a measure of a
    // staff that holds nothing while another staff sounds in it gets a bar
    // rest, so that the staff keeps its time and stays a music row that plays.
    void FillSilentMeasures();
    // Before a staff system of the Western rows firstRow..lastRow is
    // converted: when each of its columns sounds (OnsetTimes of its rows).
    void RecordSystemTimes(int firstRow, int lastRow);
    // After RecordSystemTimes: each beat of the system where a dash or a
    // further rest is written and no note or rest starts gets a free column
    // of its own (CvtBeatGaps), in time order.
    void AssignBeatColumns(int firstRow, int lastRow);
    // The system being converted has two Western staves or more.
    bool SeveralStaves = false;
    // The column where the row being converted ended before the conversion to
    // Western moved its row-end bar line to the grid's end, when the row's
    // cells still stand before it; -1 otherwise. The dashes of a long note
    // are laid out within it, as they were typed.
    int RowEndLimit = -1;
    // The time at which a note or rest of the row's system starts in the
    // column, as bar x 10^7 + ticks into the bar (QuarterTicks a quarter);
    // -1 when none starts there or the staves disagree.
    long TimeOfColumn(int row, int col) const;
    // The empty column of the row, from `from` on within its bar, where the
    // time falls in its system; -1 when there is none or it is not known.
    int ColumnOfTime(const TCellRow& cells, int row, int from, long time) const;
    // A cell written at a time of its own: its column starts then in every
    // staff of the system being converted (GroupRows).
    void SetTimeOfColumn(int col, long time);
    static long QuarterTicks();
    // Per row of the page, the times of its system's columns (-1 none, -2
    // staves that disagree); rows outside a recorded system have none.
    std::vector<std::vector<long>> OnsetTimes;
    // Rows of the page's systems left Western (no room for a long note's
    // dashes): the page's finish keeps their cells as they are.
    std::vector<int> KeptWestern;
    // After the staves firstRow..lastRow of a system that the conversion to
    // Western had moved right for its header were converted: the rows (and
    // the lyrics that moved with them) move back, the time signature goes back
    // over the staff and the row-end bar line back after the last bar.
    void GiveBackHeaderRoom(int firstRow, int lastRow, int endCol, const THeaderRoom& room);

    // ---- pitch ----
    int DoPosition(const TCell& clef) const;
    int MovableDoPosition(int key) const;
    int FixedDoPosition(int key) const;
    static void StepsToDegree(int steps, TCompressNote& item);
    void ConvertNoteCell(TCell& cell, int col, int row, int clef);
    // Movable-do re-expression of a degree ('1'..'7') and accidental under
    // CurKey; returns the octave change.
    static int KeyRewriteDegree(int& accid, int& degree);
    void ConvertSmallNotesCell(TCellRow& cells, int col, int row, int clef);
    static void ClearToJianpuNote(TCell& cell);
    static void RespellEnharmonics(TCellRow& cells);
    // Fixed-do accidentals of a converted cell from its Western original `west`.
    void AddFixedDoAccidentals(TCell& cell, const TCell& west, const TCellRow& cells, const TCellRow& source,
                               int col, int row);
    void ConvertNoteCellForHint(TCell& cell, int clef);

    // ---- durations ----
    static void GetLongNoteInfo(const TCell& cell, bool& isLong, int& dots);
    int LongNoteToDashes(int dots, TCellRow& cells, int col, int row);
    int ConvertRestCell(TCellRow& cells, int col, int row);
    int EmptyRunAround(const TCellRow& cells, int start, int row, int& first) const;
    int CountEmptyRight(const TCellRow& cells, int col, int row) const;
    int CountEmptyLeft(const TCellRow& cells, int col, int row) const;
    void FinishConvertedRow(TCellRow& cells, int row, int numerator);
    bool OtherStaffPlays(int row, int a, int b) const;
    // rowEnd: the column the row's end bar line goes back to (no dash moves
    // into it), or -1.
    static void ShiftDashesRight(TCellRow& cells, int rowEnd = -1);
    static void DotsToDotCells(TCellRow& cells);

    // ---- commands ----
    // Every page from the first in the mode of ConvertW2JPage (0, 1 or 2). Quiet:
    // no undo item, no modified flag, no redraw, no message.
    void ConvertW2JAllPages(int mode, bool quiet);
    // The selected rows of the current page (and the row above them).
    void ConvertW2JSelected(bool quiet);

    // ---- page finish and hint ----
    void FinishConvertedPage(int clefCol);
    int AlignRestInGroup(int col, int row, int firstRow, int lastRow);
    bool ConvertW2JCell(TCell& cell, int col, int row);

  private:
    // The first staff r of a system: the room its long notes need (false, the
    // system kept Western, when there is none) and the times of its columns.
    // Typed: the system was typed as Jianpu (its header keeps the room the
    // way to Western made), and its long notes keep the columns typed.
    bool StartSystem(int r, const TCellRow& row0, int& endCol, bool typed);
    // The layer-1 twin of staff row r, converted into the row above it.
    void ConvertTwinRow(int r, const TCellRow& row0);
    void StartCommand();
    void TakeFirstTimeSignature();
    void ConvertNote(TCell& cell, int clef, bool hint);
    bool EndsRun(int col, int row) const;
    // The last bar of the lone staff at row moves to the front of the staff
    // of the next system at next (see PassBarsOn); depth bounds the systems
    // that pass bars on in turn to make room. False when it cannot.
    bool MoveLastBarDown(int row, int next, int depth);
};

// The program-wide converter, made at start-up.
extern TConvertW2J W2JConverter;

// Codes of converted cells.
inline constexpr int kRowEndCode = kBarSingle;
inline constexpr int kFinalBarCode = kBarFinal;
