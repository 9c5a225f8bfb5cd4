#pragma once
// The string ids from 4000 on: captions, hints and texts of the interface that
// the first ranges of the string tables (200 to 3681) have no id for. This is
// the one list of them; both tables, TQ_CH and TQ_EN, hold every id here and
// no other id from 4000 on (the string-table test checks it).
//
//   4000-4099  main window: menus, tool bars, status texts, the left tool bar's hints
//   4100-4199  forms of the language layer: font dialog, about box, preferences
//   4200-4299  symbol palettes and the small property dialogs
//   4300-4399  play window, play list and MIDI files
//   4400-4499  editing tools, books, printing and image export
//   4500-4599  the user's guide
#define TQ_EXTRA_STRING_IDS(X) \
    X(sidNormalView, 4000) /* View: switch between page and normal view */ \
    X(sidFullView, 4001) /* View: full page view */ \
    X(sidRefresh, 4002) /* View: refresh */ \
    X(sidMainToolBar, 4003) /* name of the top tool bar */ \
    X(sidNoteToolBar, 4004) /* name of the left tool bar */ \
    X(sidUseChinese, 4005) /* Help: the language switch */ \
    X(sidPasteDynamicMarks, 4006) /* Paste Special: dynamic marks only */ \
    X(sidPasteOffsets, 4007) /* Paste Special: offsets only */ \
    X(sidCellProperties, 4008) /* pop-up: the cell's fields */ \
    X(sidScanConvert, 4009) /* Tool: scan convert (not shown) */ \
    X(sidToGrandStaffSelected, 4010) \
    X(sidToGrandStaffAll, 4011) \
    X(sidDecoupleSelected, 4012) \
    X(sidDecoupleAll, 4013) \
    X(sidCombineGrandStaff, 4014) \
    X(sidSpecifyCompression, 4015) /* compression pop-up: enter a rate */ \
    X(sidClearSideImage, 4016) /* Image: close the side picture */ \
    X(sidImportMIDI, 4017) /* File > MIDI: import a MIDI file */ \
    X(sidMIDIMenu, 4018) /* File: the MIDI sub-menu */ \
    X(sidEnableShortcutKeys, 4019) /* palettes' quick keys on or off */ \
    X(sidPreferences, 4022) /* Tool: preferences */ \
    X(sidPreviousPicture, 4023) /* side picture panel */ \
    X(sidNextPicture, 4024) \
    X(sidHintNoUnderline, 4030) \
    X(sidHintUnderline1, 4031) \
    X(sidHintUnderline2, 4032) \
    X(sidHintUnderline3, 4033) \
    X(sidHintSwapUnderline, 4034) \
    X(sidHintNoDots, 4035) \
    X(sidHintDot1Up, 4036) \
    X(sidHintDot2Up, 4037) \
    X(sidHintDot1Down, 4038) \
    X(sidHintDot2Down, 4039) \
    X(sidHintSingleBar, 4040) \
    X(sidHintBeginBar, 4041) \
    X(sidHintEndBar, 4042) \
    X(sidHintRepeatBegin, 4043) \
    X(sidHintRepeatEnd, 4044) \
    X(sidHintDoubleBar, 4045) \
    X(sidHintTwoDots, 4046) \
    X(sidHintAttr112, 4047) \
    X(sidHintAttr96, 4048) \
    X(sidHintCircle, 4049) \
    X(sidHintAttr32, 4050) \
    X(sidHintAttr48, 4051) \
    X(sidHintAttr64, 4052) \
    X(sidHintAttr80, 4053) \
    X(sidHintDotted, 4054) \
    X(sidHintAddBracket, 4055) /* left tool bar: brackets round the note */ \
    X(sidSpecialSymbolKeys, 4080) /* Tool: the Special Symbols palette's quick keys on or off */ \
    X(sidDynamicMarkKeys, 4081) /* Tool: the Dynamic Marks palette's quick keys on or off */ \
    X(sidOneMeasureWrong, 4082) /* beat check: the rest of "In all, 1 measure may be wrong" */ \
    X(sidSaveBeforeQuit, 4090) /* the score changed since it was saved: save it before quitting? */ \
    X(sidDontSave, 4091) /* button: quit without saving */ \
    X(sidPdfFilesFilter, 4092) /* file dialog filter: PDF files */ \
    X(sidJpegFilesFilter, 4093) /* file dialog filter: JPEG pictures */ \
    X(sidBmpFilesFilter, 4094) /* file dialog filter: BMP pictures */ \
    X(sidChooseNumberedPictures, 4095) /* picture dialog title: the first of the numbered pictures */ \
    X(sidChooseBackgroundImage, 4096) /* picture dialog title: the page's background */ \
    X(sidPictureFilesFilter, 4097) /* picture dialog filter */ \
    X(sidFontDefaultButton, 4101) /* font dialog: back to the default font */ \
    X(sidAboutFontLicence, 4102) /* about box: the music font and its licence */ \
    X(sidPaperSizeInvalid, 4103) /* preferences: a paper size that cannot be used (its field follows) */ \
    X(sidFolderType, 4110) /* file dialogs: the type of a folder */ \
    X(sidMathTitle, 4200) /* arithmetic sheet window: title */ \
    X(sidMathFirstPage, 4201) /* arithmetic sheet: first page number */ \
    X(sidMathPageCount, 4202) /* arithmetic sheet: pages to print */ \
    X(sidMathWithAnswers, 4203) /* arithmetic sheet: with answer pages */ \
    X(sidMathNewSheet, 4204) /* arithmetic sheet: a new sheet */ \
    X(sidMathPrint, 4205) /* arithmetic sheet: print */ \
    X(sidHintSpecialSymbol, 4210) /* palette button hint: a special symbol */ \
    X(sidHintFermata, 4211) /* palette button hint: fermata */ \
    X(sidHintAccent, 4212) /* palette button hint: accent */ \
    X(sidHintSharp, 4213) /* palette button hint: sharp */ \
    X(sidHintFlat, 4214) /* palette button hint: flat */ \
    X(sidHintNatural, 4215) /* palette button hint: natural */ \
    X(sidHintDoubleFlat, 4216) /* palette button hint: double flat */ \
    X(sidHintDoubleSharp, 4217) /* palette button hint: double sharp */ \
    X(sidHintCoda, 4218) /* palette button hint: coda sign */ \
    X(sidHintSegno, 4219) /* palette button hint: segno sign */ \
    X(sidHintTurn, 4220) /* palette button hint: turn */ \
    X(sidHintUpBow, 4221) /* palette button hint: up bow */ \
    X(sidHintDownBow, 4222) /* palette button hint: down bow */ \
    X(sidHintFingering, 4223) /* palette button hint: finger number */ \
    X(sidHintPercussionSyllable, 4224) /* palette button hint: gong-and-drum syllable */ \
    X(sidHintMoveAccidental, 4225) /* palette button hint: the move-accidental button */ \
    X(sidHintMark, 4226) /* palette button hint: a dynamic mark */ \
    X(sidHintSlur, 4227) /* palette button hint: slur or tie */ \
    X(sidHintSlurToRowEnd, 4228) /* palette button hint: slur to the row's end */ \
    X(sidHintSlurFromRowStart, 4229) /* palette button hint: slur from the row's start */ \
    X(sidHintCrescendo, 4230) /* palette button hint: crescendo */ \
    X(sidHintDecrescendo, 4231) /* palette button hint: decrescendo */ \
    X(sidHintTuplet, 4232) /* palette button hint: tuplet */ \
    X(sidHintMultiMeasureRest, 4233) /* palette button hint: multi-measure rest */ \
    X(sidHintChord4, 4234) /* palette button hint: chord button 32 */ \
    X(sidHintChord4Rolled, 4235) /* palette button hint: chord button 33 */ \
    X(sidHintChord3, 4236) /* palette button hint: chord button 34 */ \
    X(sidHintChord3Rolled, 4237) /* palette button hint: chord button 35 */ \
    X(sidHintChord7, 4238) /* palette button hint: chord button 36 */ \
    X(sidHintChord7Rolled, 4239) /* palette button hint: chord button 37 */ \
    X(sidCaptionChord4, 4240) /* palette: caption of chord button 32 */ \
    X(sidCaptionChord4Rolled, 4241) /* palette: caption of chord button 33 */ \
    X(sidCaptionChord3, 4242) /* palette: caption of chord button 34 */ \
    X(sidCaptionChord3Rolled, 4243) /* palette: caption of chord button 35 */ \
    X(sidCaptionChord7, 4244) /* palette: caption of chord button 36 */ \
    X(sidCaptionChord7Rolled, 4245) /* palette: caption of chord button 37 */ \
    X(sidHintGongcheChar, 4246) /* palette button hint: a Gongche character */ \
    X(sidHintGongcheMark, 4247) /* palette button hint: a Gongche mark */ \
    X(sidHintTextSymbol, 4248) /* palette button hint: a text symbol */ \
    X(sidMIDIInfoTitle, 4300) /* MIDI header dialog: title */ \
    X(sidMIDIFileName, 4301) /* MIDI header dialog: file name */ \
    X(sidMIDIFormat, 4302) /* MIDI header dialog: format */ \
    X(sidMIDITrackCount, 4303) /* MIDI header dialog: track count */ \
    X(sidMIDIDivision, 4304) /* MIDI header dialog: time division */ \
    X(sidMIDITicksPerQuarter, 4305) /* %1: ticks per quarter note */ \
    X(sidMIDISmpteDivision, 4306) /* %1: frames per second, %2: ticks per frame */ \
    X(sidContinueButton, 4307) /* Continue button */ \
    X(sidMIDISystemSkipped, 4310) /* MIDI import: system messages inside a track were skipped */ \
    X(sidMIDIPercussionLeftOut, 4311) /* MIDI import: the percussion of channel 10 was left out */ \
    X(sidMIDIPartRead, 4312) /* MIDI import: a damaged file; what was read before the damage was placed */ \
    X(sidBookContents, 4313) /* Print Book: heading of the table of contents */ \
    X(sidJianpuRowsLeftOut, 4330) /* a Western play or export left out the score's Jianpu rows (listed after it) */ \
    X(sidWesternRowsLeftOut, 4331) /* a Jianpu play or export left out the score's Western rows (listed after it) */ \
    X(sidLeftOutRowsOfPage, 4332) /* %1: a page number, %2: its rows left out */ \
    X(sidGongcheNotPlayed, 4340) /* play or MIDI export found only Gongche lines to sound, which are not played */ \
    X(sidChooseFolder, 4400) /* score browser: choose another folder */ \
    X(sidPrefsUnreadable, 4401) /* TQ.ini cannot be read; followed by its path */ \
    X(sidPrefsUnwritable, 4402) /* TQ.ini cannot be written; followed by its path */ \
    X(sidFileChangedOnDisk, 4410) /* Save: the file changed on disk since it was opened or saved; Yes/No/Cancel */ \
    X(sidNoPdfViewer, 4411) /* Help: no program shows PDF files; followed by the guide's path */ \
    X(sidNoPageImageWritten, 4412) /* image export failed: no page written; followed by the page count */ \
    X(sidImageWidthReduced, 4420) /* Save as Image: the width came down to the format's most; followed by it */ \
    X(sidTextOverNote, 4430) /* text entry: the cursor cell holds a note, the text is not written over it */ \
    X(sidTimeSigOverClef, 4435) /* Time Signature: the cursor is on a staff's clef cell, which it would wipe */ \
    X(sidTimeSigNoHeaderRoom, 4450) /* Time Signature: inside a staff's header, and the rows have no free cells at their end to move the music right */ \
    X(sidRecoveredScore, 4460) /* start: a score kept when an earlier run was ended from outside; Yes opens it, No deletes it; its name follows */ \
    X(sidUndoHistoryCut, 4461) /* status bar: Undo reached the oldest step kept; older ones were dropped for room */ \
    X(sidChangeToneKeepsSound, 4470) /* Change Tone dialog: the notes are rewritten in the new key and sound as before */ \
    X(sidTranspositionMovesSound, 4471) /* Transposition dialog: the music moves by the interval */ \
    X(sidFileWrittenTo, 4472) /* status bar after a MIDI export or a print to a PDF file; followed by the path */ \
    X(sidGongcheEntryColumns, 4480) /* status bar: Gongche entry is on, each character takes two columns */ \
    X(sidMidiFileNameStatus, 4491) /* status bar after a MIDI import; followed by the file's name */ \

enum TExtraStringId : int {
#define TQ_EXTRA_STRING_ID_ENUM(name, id) name = id,
    TQ_EXTRA_STRING_IDS(TQ_EXTRA_STRING_ID_ENUM)
#undef TQ_EXTRA_STRING_ID_ENUM
};

// Every id of the list, in order.
inline constexpr int kExtraStringIds[] = {
#define TQ_EXTRA_STRING_ID_VALUE(name, id) id,
    TQ_EXTRA_STRING_IDS(TQ_EXTRA_STRING_ID_VALUE)
#undef TQ_EXTRA_STRING_ID_VALUE
};
