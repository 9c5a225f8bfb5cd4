// The start after a run that was ended from outside with an unsaved score:
// the window offers the recovery copy that run left. Yes opens it as the
// unsaved score it was, under its name; No deletes it; a box closed without
// an answer leaves it for the next start.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/frmTQMain.h"
#include "model/modTQBinFile.h"
#include "model/modTQRecovery.h"
#include "model/modTQUndo.h"
#include "tests/app/TQWindowKeys.h"
#include "tests/support/TQScoreFixture.h"
#include "tests/support/TQTestSupport.h"

namespace fs = std::filesystem;

namespace {

class RecoveredScore : public TEnglishWindowTest {
protected:
    // The copy an ended run left of a two-page score named song.mus in a
    // folder of the user's: a clef and two notes on page 2, where the user was.
    void LeaveACopy() {
        TScoreFixture left(20, 10, 2);
        left.Row(3, "&G W:3@1 W:4@-2 |", 1);
        left.Score().FileName = name;
        left.Score().CurPage = 1;
        ASSERT_TRUE(WriteRecoveryCopy(&left.Score()));
        ASSERT_FALSE(OldestRecoveryCopy().score.empty());
    }
    // The program starts again, and the question is answered.
    void StartAnswering(int answer) {
        rec.Clear();
        rec.Answer(answer);
        StartWindow();
    }
    std::vector<int> Asked() const {
        std::vector<int> ids;
        for (const TMessageRequest& r : rec.shown)
            ids.push_back(r.id);
        return ids;
    }
    // The notes of the copy, on page 2 of a score.
    static bool HoldsTheNotes(TCellRow& row) {
        auto same = [](const TCell& a, const TCell& b) {
            return a.cellType == b.cellType && a.Note == b.Note && a.yAdj == b.yAdj;
        };
        return same(row.at(1), TScoreFixture::Cell("W:3@1")) && same(row.at(2), TScoreFixture::Cell("W:4@-2"));
    }
    void TearDown() override {
        TEnglishWindowTest::TearDown();
        fs::remove_all(RecoveryFolder());
    }
    const tqtest::TempDir scores;
    const std::string name = (scores / "song.mus").string();
};

} // namespace

TEST_F(RecoveredScore, YesOpensTheScoreUnsavedUnderItsName) {
    LeaveACopy();
    StartAnswering(mrYes);
    ASSERT_EQ(Asked(), std::vector<int>{4460});
    EXPECT_NE(rec.shown[0].text.find(name), std::string::npos) << rec.shown[0].text;
    EXPECT_EQ(w->FileName, name);
    EXPECT_TRUE(w->Modified);
    ASSERT_EQ(w->PageSets[0].size(), 2u);
    EXPECT_EQ(w->CurPage, 1);
    EXPECT_TRUE(HoldsTheNotes(w->PageSets[0][1].at(3)));
    EXPECT_TRUE(OldestRecoveryCopy().score.empty()) << "the copy is in the window now";
    // No undo position is the file: an edit taken back leaves the score unsaved.
    Select(0, 2, 0, 2);
    Trigger("mitInsertLine");
    EXPECT_FALSE(HoldsTheNotes(w->PageSets[0][1].at(3)));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(HoldsTheNotes(w->PageSets[0][1].at(3)));
    EXPECT_TRUE(w->Modified);
    // Saved, it is the file of its name.
    w->mitSave->trigger();
    EXPECT_FALSE(w->Modified);
    TScoreFixture read;
    ASSERT_TRUE(LoadBinaryScore(name, &read.Score(), false));
    EXPECT_TRUE(HoldsTheNotes(read.Score().PageSets[0].at(1).at(3)));
}

TEST_F(RecoveredScore, NoDeletesTheCopy) {
    LeaveACopy();
    StartAnswering(mrNo);
    ASSERT_EQ(Asked(), std::vector<int>{4460});
    EXPECT_TRUE(OldestRecoveryCopy().score.empty());
    EXPECT_TRUE(fs::is_empty(RecoveryFolder()));
    EXPECT_EQ(w->FileName, "Untitled");
    EXPECT_FALSE(w->Modified);
    // and the next start asks nothing
    StartAnswering(mrYes);
    EXPECT_TRUE(Asked().empty());
}

TEST_F(RecoveredScore, ABoxClosedUnansweredKeepsTheCopyForTheNextStart) {
    LeaveACopy();
    StartAnswering(mrCancel);
    ASSERT_EQ(Asked(), std::vector<int>{4460});
    EXPECT_EQ(w->FileName, "Untitled");
    EXPECT_FALSE(w->Modified);
    const TRecoveryCopy copy = OldestRecoveryCopy();
    ASSERT_FALSE(copy.score.empty());
    EXPECT_EQ(copy.name, name);
    StartAnswering(mrYes);
    EXPECT_EQ(Asked(), std::vector<int>{4460});
    EXPECT_EQ(w->FileName, name);
    EXPECT_TRUE(w->Modified);
}
