#pragma once
#include <utility>
#include <vector>

// Room for the verses under a converted system.

// Where two syllables of a verse under the system of rows firstRow..lastRow
// (current page, layer 0) would stand closer than they need at their full
// size, empty columns go in after the first one's note (and its dots and
// dashes), in every row of the system and of its verses, and into the marks
// kept in the row above it (a fermata there stays over its note), as far as
// those rows have empty columns left at their ends (shared out in proportion
// when they have too few). With markRoom, the
// empty cells put in carry a mark (in their scratch word, which no file
// keeps) that GiveBackVerseRoom looks for. A Jianpu system keeps free at its
// rows' ends the columns the conversion to Western staves needs for their
// clef, key and time. inserted, when given, receives the columns put in:
// (column, count) pairs, left to right.
void SpreadSystemForVerses(int firstRow, int lastRow, bool markRoom = false,
                           std::vector<std::pair<int, int>>* inserted = nullptr);

// The way back: the columns SpreadSystemForVerses(.., true) put into the
// system of rows firstRow..lastRow that are still empty in every row of it and
// of its verses go out again (the marks kept in the row above follow), when
// all those rows are in the selected range.
void GiveBackVerseRoom(int firstRow, int lastRow);

// The system whose verses a text typed at row would belong to: the music row
// over it (through text and empty rows, up to four) and its system's first
// staff. False when there is none.
bool FindVerseSystem(int row, int& firstRow, int& lastRow);

// Whether row is a music row of a system other than the one whose staff is at
// staffRow (the next system, not the lower staff of staffRow's own group).
bool StartsOtherSystem(int staffRow, int row);
