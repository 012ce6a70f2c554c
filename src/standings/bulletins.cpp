#include "standings/bulletins.h"

#include <algorithm>

#include "door/file_operation.h"
#include "door/text.h"
#include "standings/player_file.h"
#include "term/screens/formatting.h"

namespace pr {

namespace {

constexpr const char* kHeading1 =
    " Rank       Players            Monthly     Games      Days       Today's";
constexpr const char* kHeading2 =
    "  ##         Name               Score       Won      Played       Score";
constexpr size_t kListed = 10;
constexpr const char* kEndOfLine = "\r\n";

constexpr const char* kYellow = "\x1b[1;33m";
constexpr const char* kWhite = "\x1b[1;37m";
constexpr const char* kRed = "\x1b[1;31m";
constexpr const char* kCyan = "\x1b[1;36m";
constexpr const char* kMagenta = "\x1b[0;35m";
constexpr const char* kReset = "\x1b[0m";

std::string Rule(char c, size_t n) { return std::string(n, c); }

// One line to both files: the ANSI one with its colours, the plain one without.
class Writer {
 public:
  // Pieces alternate: colour, text, colour, text...
  void Line(std::initializer_list<std::pair<const char*, std::string>> pieces) {
    for (const auto& [colour, text] : pieces) {
      if (colour) texts_.ansi += colour;
      texts_.ansi += text;
      texts_.plain += text;
    }
    texts_.ansi += kEndOfLine;
    texts_.plain += kEndOfLine;
  }
  void AnsiOnly(const std::string& ansi, const std::string& plain) {
    texts_.ansi += ansi + kEndOfLine;
    texts_.plain += plain + kEndOfLine;
  }
  BulletinTexts Take() { return std::move(texts_); }

 private:
  BulletinTexts texts_;
};

void ChampionLine(Writer& out, const char* title, int fixedLength, const std::string& storedName,
                  int64_t score) {
  const std::string name = Trim(storedName);
  const std::string points = ScoreText(score);
  const int pad = std::max(0, CentredStart(fixedLength, name, points));
  out.Line({{nullptr, std::string(static_cast<size_t>(pad), ' ')},
            {kYellow, title},
            {kRed, "is "},
            {kCyan, name},
            {kRed, " with "},
            {kCyan, points}});
}

void PlayerLine(Writer& out, int rank, const StandingRow& row) {
  out.Line({{kWhite, FormatRank(rank, 0, 2)},
            {kYellow, row.name.substr(0, 20)},
            {kWhite, RightAligned(ScoreText(row.monthlyScore), 11)},
            {kYellow, RightAligned(std::to_string(row.wins), 9)},
            {kYellow, RightAligned(std::to_string(row.daysPlayed), 10)},
            {kWhite, RightAligned(ScoreText(row.dayScore), 14)}});
}

// Written whole beside the bulletin and renamed over it: a caller of the BBS reads the old
// bulletin or the new one, never half of one. The scratch file's lock, held until after the
// rename, keeps a second node from writing the same bulletin meanwhile (its creation is
// refused, and retried).
void WriteFile(Door& door, const std::string& path, const std::string& text) {
  ReplaceFileWhole(door, path, path + ".NEW", text, OpenKind::kBulletin, door.config.multiNode);
}

}  // namespace

BulletinTexts BuildBulletins(const ChampionRecord& champions,
                             const std::vector<StandingRow>& ranked) {
  Writer out;
  out.AnsiOnly("\x1b[2J", "\x0c");
  out.Line(
      {{kYellow, std::string(28, ' ') + "* "}, {kWhite, "Pip-Rush Score Card"}, {kYellow, " *"}});
  out.Line({{kMagenta, Rule('\xDF', 79)}});
  ChampionLine(out, "All Time Champion ", 27, champions.allTimeChampion, champions.allTimeScore);
  out.Line({{kMagenta, std::string(5, ' ') + Rule('\xC4', 70)}});
  ChampionLine(out, "Last Months Champion ", 30, champions.lastMonthChampion,
               champions.lastMonthScore);
  out.Line({{kMagenta, Rule('\xCD', 79)}});
  out.Line({{kWhite, kHeading1}});
  out.Line({{kWhite, kHeading2}});
  out.Line({{kMagenta, Rule('\xCD', 79)}});
  for (size_t i = 0; i < std::min(kListed, ranked.size()); ++i)
    PlayerLine(out, static_cast<int>(i + 1), ranked[i]);
  out.Line({{kMagenta, Rule('\xDF', 79)}});
  BulletinTexts texts = out.Take();
  texts.ansi += std::string(kReset) + kEndOfLine;
  return texts;
}

void WriteBulletins(Door& door) {
  const DoorConfig& config = door.config;
  if (config.asciiBulletin.empty() || config.ansiBulletin.empty()) return;
  const ChampionRecord champions = ReadChampions(door);
  const int today = door.os.clock.Now().day;
  // Ranked from the scores alone; only the records listed are read.
  const std::vector<StandingRow> ranked = FileOperation(door, [&] {
    auto file = OpenPlayerFile(door, OpenKind::kShared);
    const std::vector<RankedRecord> places = RankRecords(*file);
    return ReadStandings(*file, std::span(places).first(std::min(kListed, places.size())), today);
  });
  const BulletinTexts texts = BuildBulletins(champions, ranked);
  WriteFile(door, config.ansiBulletin, texts.ansi);
  WriteFile(door, config.asciiBulletin, texts.plain);
}

}  // namespace pr
