#pragma once
// Two songs typed in Jianpu with two verses each, as a user types them on a
// page: the key and the time over the first row, each row of notes from the
// first column with its verses in the rows under it, one syllable under the
// note it is sung on.
//
// 送别 (1=C, 4/4), its first eight bars with the turns a user writes into
// it: a triplet of eighths, a tie over a bar line, a dotted eighth and its
// sixteenth, four sixteenths (C5 A4 F4 D4), a slur between two neighbouring
// notes and a crescendo hairpin; a Chinese verse and a second Chinese verse.
//
// 祝你生日快乐 (1=C, 3/4): Happy Birthday from G3 with its dotted eighths and
// sixteenths (low ones under two lines), a Chinese verse and an English verse.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/modTQCell.h"
#include "model/modTQPredicates.h"
#include "tests/render/TQFolkSongPage.h"
#include "tests/support/TQScoreFixture.h"

// The augmentation dot's cell: it lengthens the note before, it is no sound.
constexpr int kJianpuDotCell = -73;

// One row of notes and the verses sung on it: syllable k under the k-th
// sound of the row ("" leaves a sound without a syllable: a held or tied note).
struct TTypedLine {
    int row;
    std::string notes;
    std::vector<std::vector<std::string_view>> verses; // rows row + 1, row + 2
    // Marks of notes that carry one already (a tie beside a hairpin), kept in
    // the row above: column, end column.
    std::vector<std::pair<int, int>> tiesAbove = {};
};

struct TTypedSong {
    std::string key;  // the key text over the first row
    std::string time; // the time signature's picture token
    int timeCol;      // its column
    std::vector<TTypedLine> lines;
};

// 送别: bars 1-4 on row 2, bars 5-8 on row 6.
inline const TTypedSong& SongBie() {
    static const TTypedSong song = {
        "1=C", "T:4/4", 3,
        {{2,
          // | 5 35 1' - | 6 1' 5 - | 5 12 (321)3 2 | 2 - - 5 |
          "5 3_ 5_ 1' - | 6 1' 5 - | 5 1_ 2_ 3_{mark=56,iEnd=16} 2_ 1_ 2 | 2 - - 5 |",
          {{"长", "亭", "", "外", "古", "道", "边", "芳", "草", "", "碧", "", "", "连", "天", "晚"},
           {"天", "之", "", "涯", "地", "之", "角", "知", "交", "", "半", "", "", "零", "落", "一"}}},
         {6,
          // | 5 35 1'.7 6 | 1'642 3 (56) 5~< | 5 23 4. 7, | 1 - - 0 ||: the tie of
          // the note that starts the hairpin stands in the row above
          "5 3_ 5_ 1'_ . 7__ 6 | 1'__ 6__ 4__ 2__ 3 5_{mark=1,iEnd=14} 6_ 5{mark=7,iEnd=22} | "
          "5 2_ 3_ 4 . 7,_ | 1 - - 0 ||",
          {{"风", "拂", "", "柳", "笛", "声", "残", "夕", "阳", "山", "外", "山", "", "今", "", "宵", "别", "梦", "寒", "愁"},
           {"壶", "浊", "", "酒", "尽", "余", "欢", "今", "宵", "别", "梦", "寒", "", "人", "", "生", "难", "得", "是", "来"}},
          {{15, 17}}}}};
    return song;
}

// 祝你生日快乐: the pick-up and bars 1-4 on row 2, bars 5-8 on row 6.
inline const TTypedSong& HappyBirthday() {
    static const TTypedSong song = {
        "1=C", "T:3/4", 2,
        {{2,
          "5,_ . 5,__ | 6, 5, 1 | 7, - 5,_ . 5,__ | 6, 5, 2 | 1 - 5,_ . 5,__ |",
          {{"祝", "你", "生", "日", "快", "乐", "祝", "你", "生", "日", "快", "乐", "祝", "你"},
           {"Hap-", "py", "birth-", "day", "to", "you,", "Hap-", "py", "birth-", "day", "to", "you,", "Hap-", "py"}}},
         {6,
          "5 3 1 | 7, 6, 4_ . 4__ | 3 1 2 | 1 - - ||",
          {{"生", "日", "快", "乐", "", "祝", "你", "生", "日", "快", "乐"},
           {"birth-", "day", "dear", "friend,", "", "Hap-", "py", "birth-", "day", "to", "you!"}}}}};
    return song;
}

// 友谊地久天长 (1=F, 4/4): Auld Lang Syne from its pick-up C4, eight bars of
// dotted quarters and their eighths, on rows 2 and 7 with three rows of
// verses under each: Chinese, English and pinyin.
inline const TTypedSong& AuldLangSyne() {
    static const TTypedSong song = {
        "1=F", "T:4/4", 3,
        {{2,
          "5, | 1 . 1_ 1 3 | 2 . 1_ 2 3 | 1 . 1_ 3 5 | 6 - - 6 |",
          {{"怎", "能", "忘", "记", "旧", "日", "朋", "友", "心", "中", "能", "不", "怀", "想", "旧"},
           {"Should", "auld", "ac-", "quain-", "tance", "be", "for-", "got,", "and", "nev-", "er", "brought", "to",
            "mind?", "Should"},
           {"zěn", "néng", "wàng", "jì", "jiù", "rì", "péng", "yǒu", "xīn", "zhōng", "néng", "bù", "huái", "xiǎng",
            "jiù"}}},
         {7,
          "5 . 3_ 3 1 | 2 . 1_ 2 3 | 1 . 6,_ 6, 5, | 1 - - ||",
          {{"日", "朋", "友", "岂", "能", "相", "忘", "友", "谊", "地", "久", "天", "长"},
           {"auld", "ac-", "quain-", "tance", "be", "for-", "got,", "and", "days", "of", "auld", "lang", "syne"},
           {"rì", "péng", "yǒu", "qǐ", "néng", "xiāng", "wàng", "yǒu", "yì", "dì", "jiǔ", "tiān", "cháng"}}}}};
    return song;
}

// A 3/4 song in 1=G as a singer writes it, on rows 2 and 6: the pick-up 5,
// (D4) that the last bar completes, a dotted quarter, a triplet of eighths,
// the A4 at the end of bar 6 tied over the bar line into bar 7, and the last
// bar 1 - (G4, two beats), over which the singer sets a fermata. In beats
// from the pick-up: D4 0; G4 1 A4 2.5 B4 3; D5 4 B4 6; B4 A4 G4 7 7⅓ 7⅔,
// A4 8 G4 9; E4 10 D4 12; G4 13 B4 15; A4 16 G4 17.5 A4 18 (held to 22);
// G4 22.
inline const TTypedSong& PickupWaltz() {
    static const TTypedSong song = {
        "1=G", "T:3/4", 2,
        {{2, "5, | 1 . 2_ 3 | 5 - 3 | 3_{mark=56,iEnd=13} 2_ 1_ 2 1 | 6, - 5, |", {}},
         {6, "1 - 3 | 2 . 1_ 2{mark=1,iEnd=9} | 2 - - | 1 - ||", {}}}};
    return song;
}
// Where the singer's marks of PickupWaltz stand: the fermata over the last
// note, the expression text over the first note of bar 2.
constexpr int kWaltzLastNoteCol = 13, kWaltzLastNoteRow = 6;
constexpr int kWaltzBar2Col = 7;

// How a singer lays a song out on the page around its notes: rows left blank
// between the key line and the first notes, the row right above the notes
// used for a slur, a fermata over the last note, a tempo mark and a words of
// expression in the key line.
struct TSongLayout {
    const char* name = "key line right above the notes";
    int gap = 0;             // blank rows between the key line and the notes
    bool slurRow = false;    // a slur over two notes of the first row, in the row above them
    bool fermata = false;    // a fermata over the last note
    bool tempoText = false;  // "♩ = 84" and "中速 深情" beside the time signature
};

// The layouts a singer writes: the key line right above the notes, one and
// two rows left between them, the row between them holding a slur, a
// fermata on the last note, a tempo mark with words of expression.
inline const std::vector<TSongLayout>& SongLayouts() {
    static const std::vector<TSongLayout> layouts = {
        {},
        {"one blank row under the key line", 1},
        {"two blank rows under the key line", 2},
        {"a slur row under the key line", 1, true},
        {"a fermata on the last note", 0, false, true},
        {"a tempo mark with words of expression", 0, false, false, true},
    };
    return layouts;
}

// Types a song onto a page through `at` (the cell at column, row): the key
// text and the time signature over the first row of notes, the notes and the
// syllables under them; laid out as `layout` says.
inline void TypeSong(const TTypedSong& song, const std::function<TCell&(int, int)>& at, const TSongLayout& layout = {}) {
    const int top = song.lines.front().row - 1;
    at(0, top) = TScoreFixture::Cell("\"" + song.key + "\"");
    at(song.timeCol, top) = TScoreFixture::Cell(song.time);
    if (layout.tempoText) {
        at(song.timeCol + 2, top) = TScoreFixture::Cell("~{type=4,note=4,fc=84}");
        at(song.timeCol + 4, top) = LyricCell("中速 深情");
    }
    int lastSound = -1, lastRow = -1;
    for (const TTypedLine& typed : song.lines) {
        TTypedLine line = typed;
        line.row += layout.gap;
        std::istringstream in(line.notes);
        std::string token;
        std::vector<int> sounds;
        for (int col = 0; in >> token; ++col) {
            at(col, line.row) = TScoreFixture::Cell(token);
            if (IsJianpuSound(at(col, line.row)) && at(col, line.row).Note != kJianpuDotCell)
                sounds.push_back(col);
        }
        for (const auto& [from, to] : line.tiesAbove) {
            TCell& above = at(from, line.row - 1);
            above.markType = 1;
            above.iEnd = to;
        }
        for (size_t v = 0; v < line.verses.size(); ++v)
            for (size_t k = 0; k < line.verses[v].size() && k < sounds.size(); ++k)
                if (!line.verses[v][k].empty())
                    at(sounds[k], line.row + 1 + static_cast<int>(v)) = LyricCell(line.verses[v][k]);
        // the slur over the first two neighbouring notes of other pitches
        if (layout.slurRow && &typed == &song.lines.front())
            for (size_t k = 0; k + 1 < sounds.size(); ++k) {
                const TCell& a = at(sounds[k], line.row);
                const TCell& b = at(sounds[k + 1], line.row);
                if (IsJianpuNoteDigit(a.Note) && IsJianpuNoteDigit(b.Note) && (a.Note != b.Note || a.dot != b.dot)) {
                    TCell& above = at(sounds[k], line.row - 1);
                    above.markType = 1;
                    above.iEnd = sounds[k + 1];
                    break;
                }
            }
        for (int col : sounds)
            if (IsJianpuNoteDigit(at(col, line.row).Note)) {
                lastSound = col;
                lastRow = line.row;
            }
    }
    if (layout.fermata && lastSound >= 0)
        at(lastSound, lastRow - 1) = TScoreFixture::Cell("S:1");
}
