// The out-of-line text and lists of a cell behave as the std::string and
// std::vector they stand for: deep copies, empty equals never set, edits in
// the middle keep the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "model/modTQCell.h"

TEST(CompactCell, TextReadsAndWritesLikeAString) {
    TCell a;
    EXPECT_TRUE(a.Text().empty());
    EXPECT_EQ(a.Text(), "");
    EXPECT_EQ(a.Text()[0], '\0');
    a.Text() = std::string("1=bE");
    a.Text() += "x";
    a.Text().push_back('y');
    EXPECT_EQ(a.Text(), "1=bExy");
    EXPECT_EQ(a.Text().size(), 6u);
    EXPECT_EQ(a.Text().find('='), 1u);
    EXPECT_EQ("<" + a.Text() + ">", "<1=bExy>");
    const std::string& asString = a.Text();
    EXPECT_EQ(asString, "1=bExy");

    TCell b = a; // a deep copy
    b.Text()[0] = '2';
    EXPECT_EQ(a.Text(), "1=bExy");
    EXPECT_EQ(b.Text(), "2=bExy");
    EXPECT_FALSE(a == b);
    b.Text() = a.Text();
    EXPECT_TRUE(a == b);

    // Cleared, assigned empty or never set: the same cell.
    a.Text().clear();
    b.Text() = "";
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == TCell());
    a.FontName() = std::string_view("NT");
    TCell moved = std::move(a);
    EXPECT_EQ(moved.FontName(), "NT");
}

TEST(CompactCell, ListsEditLikeVectors) {
    TCell c;
    EXPECT_TRUE(c.CompressNotes().empty());
    EXPECT_EQ(c.CompressNotes().begin(), c.CompressNotes().end());
    for (TCompressNote& n : c.CompressNotes()) // an empty list iterates nothing
        n.code = 0;
    c.CompressNotes() = {{'1', 0, 0, 0, 0}, {'3', 0, 0, 0, 0}};
    c.CompressNotes().insert(c.CompressNotes().begin() + 1, TCompressNote{'2', 0, 0, 0, 0});
    c.CompressNotes().push_back({'4', 0, 0, 0, 0});
    auto codes = [&]() {
        std::string s;
        for (const TCompressNote& n : c.CompressNotes())
            s += char(n.code);
        return s;
    };
    EXPECT_EQ(codes(), "1234");
    auto next = c.CompressNotes().erase(c.CompressNotes().begin());
    EXPECT_EQ(next->code, '2');
    std::reverse(c.CompressNotes().begin(), c.CompressNotes().end());
    EXPECT_EQ(codes(), "432");
    c.CompressNotes().resize(1);
    EXPECT_EQ(codes(), "4");

    TCell copy = c;
    copy.CompressNotes()[0].code = '9';
    EXPECT_EQ(codes(), "4");
    const std::vector<TCompressNote>& asVector = copy.CompressNotes();
    EXPECT_EQ(asVector.size(), 1u);

    c.CompressNotes().erase(c.CompressNotes().begin());
    c.westChordArray().push_back({2, 0, 0});
    c.westChordArray().clear();
    EXPECT_TRUE(c == TCell());
}

// The font tags every note cell carries are one shared copy each; an edit of
// one cell's tag must never show in another cell.
TEST(CompactCell, SharedFontTagsAreCopiedBeforeAWrite) {
    TCell a, b;
    a.FontName() = "NT";
    b.FontName() = std::string("NT");
    EXPECT_TRUE(a.FontName().SharesStorage());
    EXPECT_EQ(a.FontName().data(), b.FontName().data());
    TCell c = a;
    TCell d;
    d = a;
    EXPECT_TRUE(c.FontName().SharesStorage());
    EXPECT_TRUE(d.FontName().SharesStorage());

    struct Edit {
        const char* name;
        void (*apply)(TCellText&&);
        const char* expected;
    };
    const Edit edits[] = {
        {"index", [](TCellText&& t) { t[0] = 'E'; }, "ET"},
        {"push_back", [](TCellText&& t) { t.push_back('x'); }, "NTx"},
        {"append", [](TCellText&& t) { t += "yz"; }, "NTyz"},
        {"insert", [](TCellText&& t) { t.insert(0, "a"); }, "aNT"},
        {"pop_back", [](TCellText&& t) { t.pop_back(); }, "N"},
        {"erase", [](TCellText&& t) { t.erase(0, 1); }, "T"},
        {"erase all", [](TCellText&& t) { t.erase(0, 2); }, ""},
        {"resize", [](TCellText&& t) { t.resize(3, 'q'); }, "NTq"},
        {"assign other", [](TCellText&& t) { t = "Arial"; }, "Arial"},
        {"assign other tag", [](TCellText&& t) { t = "CN"; }, "CN"},
        {"move in", [](TCellText&& t) { t = std::string("Song Ti"); }, "Song Ti"},
        {"clear", [](TCellText&& t) { t.clear(); }, ""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        TCell e1 = a;
        e.apply(e1.FontName());
        EXPECT_EQ(e1.FontName(), e.expected);
        EXPECT_EQ(a.FontName(), "NT");
        EXPECT_EQ(b.FontName(), "NT");
        EXPECT_EQ(c.FontName(), "NT");
    }
    // An owned text that becomes a tag gives its own copy up, and back.
    TCell e;
    e.Text() = "long text of a cell";
    e.Text() = "EN";
    EXPECT_TRUE(e.Text().SharesStorage());
    e.Text() = TCell(a).FontName();
    EXPECT_EQ(e.Text(), "NT");
    e.Text() += "!";
    EXPECT_FALSE(e.Text().SharesStorage());
    EXPECT_EQ(e.Text(), "NT!");
    EXPECT_TRUE(a == c);
}

// The fields kept narrow read as ints; a value they cannot hold stops at their
// edge instead of wrapping round to a wrong one.
TEST(CompactCell, NarrowFieldsStopAtTheirEdgeInsteadOfWrapping) {
    TCell c;
    c.iEnd = 40000;
    EXPECT_EQ(c.iEnd, 32767);
    c.jEnd = -70000L;
    EXPECT_EQ(c.jEnd, -32768);
    c.cellType = 300u;
    EXPECT_EQ(c.cellType, 127);
    c.cellType = ctWestern;
    EXPECT_EQ(c.cellType, 8);
    c.dot = 32767;
    ++c.dot;
    c.UL = -32768;
    c.UL -= 1;
    EXPECT_EQ(c.dot, 32767);
    EXPECT_EQ(c.UL, -32768);
    c.playDur = 0x10;
    c.playDur |= 0x4;
    c.playDur &= ~0x10;
    EXPECT_EQ(c.playDur, 0x4);
    EXPECT_EQ(c.markHAdj + c.dot, 32767); // arithmetic is done in int
}

// The text, font name and lists of a cell live in one block the cell owns.
// A cell without them, or with only a shared font tag, owns none; a write
// that empties the last of them gives the block up; copies are deep, moves
// leave the source empty, and a cell keeps its values wherever it is moved.
// A value assigned from another cell's view is copied, never taken from it.
// Rows of cells grow by moving them, which must not copy their blocks.
static_assert(std::is_nothrow_move_constructible_v<TCell>);

TEST(CompactCell, TheOutOfLineBlockFollowsItsValues) {
    TCell plain;
    plain.Note = '1';
    EXPECT_FALSE(plain.rareBlock.OwnsBlock());
    TCell tagged;
    tagged.FontName() = "NT";
    EXPECT_FALSE(tagged.rareBlock.OwnsBlock());
    EXPECT_EQ(tagged.FontName(), "NT");

    struct Edit {
        const char* name;
        void (*fill)(TCell&);
        void (*undo)(TCell&, const TCell& start);
    };
    const Edit edits[] = {
        {"text cleared", [](TCell& c) { c.Text() = "abc"; }, [](TCell& c, const TCell&) { c.Text().clear(); }},
        {"text erased", [](TCell& c) { c.Text() = "abc"; }, [](TCell& c, const TCell&) { c.Text().erase(0, 3); }},
        {"text popped", [](TCell& c) { c.Text().push_back('x'); }, [](TCell& c, const TCell&) { c.Text().pop_back(); }},
        {"font name assigned back", [](TCell& c) { c.FontName() = "Song Ti"; },
         [](TCell& c, const TCell& start) { c.FontName() = start.FontName(); }},
        {"font name edited back", [](TCell& c) { c.FontName() += "x"; },
         [](TCell& c, const TCell&) { c.FontName().pop_back(); }},
        {"small notes erased",
         [](TCell& c) { c.CompressNotes() = {{'1', 0, 0, 0, 0}, {'2', 0, 0, 0, 0}}; },
         [](TCell& c, const TCell&) { c.CompressNotes().erase(c.CompressNotes().begin(), c.CompressNotes().end()); }},
        {"small notes resized", [](TCell& c) { c.CompressNotes().push_back({}); },
         [](TCell& c, const TCell&) { c.CompressNotes().resize(0); }},
        {"chords popped", [](TCell& c) { c.westChordArray().push_back({2, 0, 0}); },
         [](TCell& c, const TCell&) { c.westChordArray().pop_back(); }},
        {"chords assigned empty", [](TCell& c) { c.westChordArray() = {{2, 0, 0}}; },
         [](TCell& c, const TCell&) { c.westChordArray() = std::vector<TWestChord>(); }},
    };
    for (const TCell& start : {plain, tagged})
        for (const Edit& e : edits) {
            SCOPED_TRACE(std::string(e.name) + (start.FontName().empty() ? "" : ", tagged"));
            TCell c = start;
            e.fill(c);
            EXPECT_TRUE(c.rareBlock.OwnsBlock());
            EXPECT_FALSE(c == start);
            e.undo(c, start);
            EXPECT_TRUE(c == start);
            EXPECT_FALSE(c.rareBlock.OwnsBlock());
        }

    TCell full;
    full.Text() = "1=bE";
    full.FontName() = "Song Ti";
    full.CompressNotes() = {{'3', 1, 0, 0, 0}, {'5', 1, 0, 0, 0}};
    full.westChordArray() = {{2, 0, 0}};
    const TCell kept = full;
    TCell copy = full;
    copy.Text()[0] = '2';
    copy.FontName() += "!";
    copy.CompressNotes()[1].code = '6';
    copy.westChordArray().push_back({3, 0, 0});
    EXPECT_TRUE(full == kept);
    EXPECT_EQ(copy.Text(), "2=bE");
    EXPECT_EQ(copy.FontName(), "Song Ti!");
    EXPECT_EQ(copy.CompressNotes()[1].code, '6');
    EXPECT_EQ(copy.westChordArray().size(), 2u);

    // Assignment replaces every value, emptied ones included.
    copy = tagged;
    EXPECT_TRUE(copy == tagged);
    EXPECT_FALSE(copy.rareBlock.OwnsBlock());
    copy = full;
    EXPECT_TRUE(copy == kept);
    const TCell& same = copy;
    copy = same;
    EXPECT_TRUE(copy == kept);

    // A move leaves the source as a cell without them.
    TCell moved = std::move(copy);
    EXPECT_TRUE(moved == kept);
    EXPECT_TRUE(copy.Text().empty() && copy.CompressNotes().empty() && copy.westChordArray().empty());
    EXPECT_FALSE(copy.rareBlock.OwnsBlock());
    TCell target = tagged;
    target.Text() = "old";
    target = std::move(moved);
    EXPECT_TRUE(target == kept);
    EXPECT_TRUE(moved == TCell());
    EXPECT_FALSE(moved.rareBlock.OwnsBlock());

    // Between the values of one cell and across cells: the source keeps its own.
    target.Text() = target.FontName();
    EXPECT_EQ(target.Text(), "Song Ti");
    target.FontName() = "Hei";
    target.FontName() = target.Text();
    EXPECT_EQ(target.FontName(), "Song Ti");
    EXPECT_EQ(target.Text(), "Song Ti");
    target.Text().clear();
    TCell lists;
    lists.CompressNotes() = target.CompressNotes();
    lists.westChordArray() = target.westChordArray();
    EXPECT_EQ(target.CompressNotes().size(), 2u);
    EXPECT_EQ(lists.CompressNotes().size(), 2u);
    EXPECT_EQ(target.westChordArray().size(), 1u);
    EXPECT_EQ(lists.westChordArray().size(), 1u);
    TCell other;
    other.CompressNotes().swap(target.CompressNotes());
    EXPECT_TRUE(target.CompressNotes().empty());
    EXPECT_EQ(other.CompressNotes().size(), 2u);
    EXPECT_EQ(target.westChordArray().size(), 1u);

    // Cells in a row that grows are moved to new places and read from there.
    TCellRow row;
    for (int i = 0; i < 100; ++i) {
        row.push_back(i % 2 ? full : plain);
        row.back().CompressNotes().push_back({'1' + i % 7, 0, 0, 0, 0});
    }
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row[i].Text(), i % 2 ? "1=bE" : "");
        ASSERT_EQ(row[i].CompressNotes().size(), i % 2 ? 3u : 1u);
        EXPECT_EQ(row[i].CompressNotes().back().code, '1' + i % 7);
    }
    row.erase(row.begin());
    EXPECT_EQ(row[0].Text(), "1=bE");
}
