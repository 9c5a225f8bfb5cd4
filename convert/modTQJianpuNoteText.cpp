// The note-name panel's text of a cell.
#include "convert/modTQJianpuNoteText.h"

#include "convert/modTQConvertW2J.h"
#include "edit/modTQEditContext.h"
#include "model/modTQAttrStyles.h"
#include "model/modTQCellAccess.h"
#include "model/modTQMainScore.h"
#include "model/modTQPredicates.h"
#include "render/modTQNoteHint.h"

namespace {

// The accidental field of attr (kAccidMask) picks a letter string from the table; 0 and values
// above 9 give none.
std::string AccidentalLetters(uint32_t attr) {
    static const char* const kLetters[] = {"", "k", "l", "n", "p", "op", "m", "q", "r", "s"};
    const uint32_t a = attr & kAccidMask;
    return a <= 9 ? kLetters[a] : "";
}

// Empty for a code that is not a Jianpu digit; otherwise the accidental letters come before the
// digit character.
std::string NoteText(int code, uint32_t attr) {
    if (!IsJianpuDigit(code))
        return "";
    return AccidentalLetters(attr) + static_cast<char>(code);
}

} // namespace

// ReadClefKeyBefore first sets the clef and key in force. Each layer (two with a Jianpu page) that
// holds a plain Western note, once converted to Jianpu, adds its text, with layer 1's text
// prefixed by u.
std::string JianpuNoteText(int col, int row) {
    if (!frmMainTQ)
        return "";
    ReadClefKeyBefore(col, row);
    std::string text;
    const int layers = frmMainTQ->HasJianpuPage() ? 2 : 1;
    for (int layer = 0; layer < layers; ++layer) {
        TCell cell;
        if (!GetCell(cell, col, row, layer) || !IsWestNoteCell(cell, 1) || !cell.CompressNotes().empty())
            continue;
        if (!W2JConverter.ConvertW2JCell(cell, col, row))
            continue;
        std::string notes;
        const int count = GetCompressNoteCount(cell);
        if (count == 0) {
            notes = NoteText(cell.Note, cell.Attr);
        } else {
            // Chord notes go from the last record to the first, joined by t.
            for (int i = count - 1; i >= 0; --i) {
                const TCompressNote& n = cell.CompressNotes()[static_cast<size_t>(i)];
                notes += NoteText(n.code, n.attr);
                if (i > 0)
                    notes += "t";
            }
        }
        if (notes.empty())
            continue;
        if (layer == 1)
            text += "u";
        text += notes;
    }
    return text;
}

// Gives Jianpu text when the hint setting asks for it, else Western note names; mode 1 passes
// true.
std::string GetNoteHintText(int col, int row, int mode) {
    if (EditSettings().ShowHintinJianpuChecked)
        return JianpuNoteText(col, row);
    return GetWestNoteNames(col, row, mode == 1);
}
