#pragma once
// Room for the verses under a converted system.

// Where two syllables of a verse under the system of rows firstRow..lastRow
// (current page, layer 0) would stand closer than they need at their full
// size, empty columns go in after the first one's note (and its dots and
// dashes), in
// every row of the system and of its verses, and into the marks kept in the
// row above it, as far as those rows have empty columns left at their ends
// (shared out in proportion when they have too few).
void SpreadSystemForVerses(int firstRow, int lastRow);

// The system whose verses a text typed at row would belong to: the music row
// over it (through text and empty rows, up to four) and its system's first
// staff. False when there is none.
bool FindVerseSystem(int row, int& firstRow, int& lastRow);
