#include "game/ranked_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "records.h"

namespace pr {
namespace {

using test::kPoints;
using test::Padded;

std::string Players(int count, int scoreOf13th) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) {
    PlayerRecord record;
    record.name = Padded("P" + std::to_string(n));
    record.monthlyScore = (n == 13 ? scoreOf13th : 100 - n) * kPoints;
    bytes += EncodePlayerRecord(record);
  }
  return bytes;
}

class RankedFileTest : public GameFixture {
 protected:
  // Lists A.DAT; `afterDrawing` runs after each line drawn, with the names drawn so far.
  bool List(const std::function<void(const std::vector<std::string>&)>& afterDrawing = {}) {
    const auto open = [&] {
      return door.os.files.Open("A.DAT", OpenMode::kRead, OpenKind::kShared, false);
    };
    return ListRankedFile(door, open, 0, [&](Door&, int row, int rank, const StandingRow& s) {
      drawn.push_back(s.name.substr(0, 3));
      rows.push_back(row);
      ranks.push_back(rank);
      if (afterDrawing) afterDrawing(drawn);
    });
  }
  std::vector<std::string> drawn;
  std::vector<int> rows, ranks;
};

// Each page's records are read when the page is drawn, from the file the ranking was made of.
TEST_F(RankedFileTest, ReadsEachPageWhenItIsDrawn) {
  world.dir.Write("A.DAT", Players(13, 50));
  Type(" ");
  ASSERT_TRUE(List([&](const std::vector<std::string>& names) {
    // A save meanwhile: the second page shows what the file holds when it is drawn.
    if (names.size() == 12) {
      std::string bytes = world.dir.Read("A.DAT");
      bytes.replace(12 * 504, 3, "NEW");
      world.dir.Write("A.DAT", bytes);
    }
  }));
  ASSERT_EQ(drawn.size(), 13u);
  EXPECT_EQ(drawn[0], "P1 ");
  EXPECT_EQ(drawn[11], "P12");
  EXPECT_EQ(drawn[12], "NEW");
  EXPECT_EQ(rows[12], 10);
  EXPECT_EQ(ranks[12], 13);
}

// A file renamed over the one ranked, or removed (a month closed during the listing), ends
// the listing: its record numbers belong to another file.
TEST_F(RankedFileTest, AFileReplacedOrRemovedMeanwhileEndsTheListing) {
  for (const bool replaced : {true, false}) {
    drawn.clear();
    world.dir.Write("A.DAT", Players(13, 50));
    Type(" ");
    EXPECT_TRUE(List([&](const std::vector<std::string>& names) {
      if (names.size() != 12) return;
      if (replaced) {
        world.dir.Write("B.DAT", Players(13, 500));
        std::filesystem::rename(world.dir.Path() / "B.DAT", world.dir.Path() / "A.DAT");
      } else {
        std::filesystem::remove(world.dir.Path() / "A.DAT");
      }
    }));
    EXPECT_EQ(drawn.size(), 12u) << replaced;
    EXPECT_TRUE(Shown(kMsgMore));
  }
}

}  // namespace
}  // namespace pr
