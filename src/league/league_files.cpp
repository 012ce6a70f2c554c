/*
 * Converts the league's data between disk form and values: fixed-size score and member records,
 * the sysop's league text and the names of node files. Encoders and decoders go through
 * RecordBytes with the same offsets, so both directions share one layout. ReadLeagueLines and
 * NodeFileFault check incoming data and report a fault as text for the caller to show or act on.
 * LeagueKey gives the form in which names are compared, here and when WriteNodeRecord looks for
 * the caller's record. The functions at the end read and replace whole files.
 */
#include "league/league_files.h"

#include <algorithm>
#include <regex>

#include "door/currency.h"
#include "door/file_operation.h"
#include "door/text.h"
#include "platform/errors.h"
#include "door/record_bytes.h"
#include "term/screens/formatting.h"

namespace pr {

namespace {

constexpr size_t kBbsNameWidth = 40;
constexpr size_t kPlayerNameWidth = 30;
constexpr size_t kTagWidth = 2;
constexpr size_t kLine2Width = 30;
constexpr size_t kLine3Width = 20;
constexpr size_t kLine4Width = 30;

// NodeScoreRecord
constexpr size_t kMonthAt = 0;
// Each offset is the one before it plus that field's width: 2 + 40 = 42, 42 + 30 = 72, then 8
// bytes of score and 2 of days lead to 82. The last field ends at 84. Moving one makes records
// already on disk read wrongly.
constexpr size_t kScoreBbsAt = 2;
constexpr size_t kPlayerNameAt = 42;
constexpr size_t kScoreAt = 72;
constexpr size_t kDaysPlayedAt = 80;
constexpr size_t kLocalRecNoAt = 82;

// MemberRecord; its first two bytes are not used and stay 0.
constexpr size_t kTagAt = 2;
// The text fields follow without gaps: 4 + 40 = 44, 44 + 30 = 74, 74 + 20 = 94, and the last ends
// at 124.
constexpr size_t kMemberBbsAt = 4;
constexpr size_t kLine2At = 44;
constexpr size_t kLine3At = 74;
constexpr size_t kLine4At = 94;

// The lines that follow a tag line; the tag itself is not counted.
constexpr int kLinesPerBlock = 5;
constexpr int kMostDaysPlayed = 31;
// A monthly score a month of play cannot pass: 31 days of hands at most 32,767 a day, each
// at most 4,500 points from the throws and 500 for the shut box.
constexpr int64_t kMostScore = 31LL * 32767 * 5000 * kCurrencyScale;

// A fixed-width record under construction or being read, little-endian, text blank-padded.
class RecordBytes {
 public:
  explicit RecordBytes(size_t size) : bytes_(size, '\0') {}
  // Takes a copy, so the record does not depend on the stored view afterwards. Bytes beyond size
  // are dropped.
  RecordBytes(std::string_view stored, size_t size) : bytes_(stored.substr(0, size)) {
    bytes_.resize(size, '\0');  // a short tail reads as zeros
  }

  void Put(size_t at, uint64_t value, int width) { PutInt(bytes_, at, value, width); }
  void PutText(size_t at, std::string_view text, size_t width) {
    PutField(bytes_, at, text, width);
  }
  uint64_t Get(size_t at, int width) const { return GetUnsigned(bytes_, at, width); }
  int16_t Int16(size_t at) const { return GetInt16(bytes_, at); }
  int64_t Int64(size_t at) const { return GetInt64(bytes_, at); }
  // The padding comes back with the text, so callers trim it where it matters.
  std::string Text(size_t at, size_t width) const { return bytes_.substr(at, width); }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Control bytes show as nothing, or act, on a caller's terminal: no name or league line has
// them. A tab in a sysop's league file is let through.
bool HoldsControlBytes(std::string_view text, bool tabAllowed) {
  return std::any_of(text.begin(), text.end(), [&](char c) {
    // char may be signed; without the cast, letters from 0x80 up would be negative and count as
    // control bytes.
    const auto byte = static_cast<uint8_t>(c);
    return (byte < 0x20 && !(tabAllowed && c == '\t')) || byte == 0x7F;
  });
}

std::string LineRef(size_t index) { return "line " + std::to_string(index + 1); }

// Decodes whole records only: with a size of 10, 25 bytes give two records and the last 5 are
// passed over. WriteNodeRecord counts on this, since its place for a new record then falls on a
// record boundary, at the start of such a tail.
template <class Record, class Decode>
std::vector<Record> DecodeWhole(std::string_view bytes, size_t size, Decode decode) {
  std::vector<Record> records;
  for (size_t at = 0; at + size <= bytes.size(); at += size)
    records.push_back(decode(bytes.substr(at, size)));
  return records;
}

// Why one record of member n's node file cannot be merged. The names are looked at as
// stored: a decoded record has its control bytes blanked already.
std::optional<std::string> RecordFault(std::string_view stored, const LeagueMember& member) {
  const NodeScoreRecord record = DecodeNodeScoreRecord(stored);
  const RecordBytes raw(stored, kNodeScoreRecordSize);
  if (record.month < 1 || record.month > 12) return "month " + std::to_string(record.month);
  if (HoldsControlBytes(raw.Text(kPlayerNameAt, kPlayerNameWidth), false) ||
      LeagueKey(record.playerName).empty())
    return "a player name that is not a name";
  if (HoldsControlBytes(raw.Text(kScoreBbsAt, kBbsNameWidth), false))
    return "a BBS name that is not a name";
  const std::string bbs = LeagueKey(record.bbsName);
  // The BBS name may be any line of the member's block, so each is tried. A line is cut to 40
  // characters first, because the stored name was cut that way and a longer line would not match
  // otherwise.
  const bool ofMember = std::any_of(member.lines.begin(), member.lines.end(), [&](auto& line) {
    return LeagueKey(PadOrCut(line, kBbsNameWidth)) == bbs;
  });
  if (!ofMember) return "the BBS \"" + Trim(record.bbsName) + "\", which is not this member";
  if (record.score < 0 || record.score > kMostScore) return "a score no month can reach";
  if (record.daysPlayed < 0 || record.daysPlayed > kMostDaysPlayed)
    return std::to_string(record.daysPlayed) + " days played";
  return std::nullopt;
}

}  // namespace

// The name pattern in ReadNodeFileName spells its prefix out, so it has to be changed together
// with kShortForm.
std::string NodeFileName(int member) {
  return std::string(kShortForm) + "-" + std::to_string(member) + ".DAT";
}

std::string KeptNodeFileName(int member, int month) {
  return std::string(kShortForm) + "-" + std::to_string(member) + "-" + std::to_string(month) +
         ".DAT";
}

// Splits a node file name into its numbers: PR-12.DAT gives member 12 and month 0, which stands
// for no month, and PR-12-3.DAT gives member 12 and month 3. Case is ignored; a leading zero or a
// month above 12 gives nullopt.
std::optional<NodeFileNameParts> ReadNodeFileName(std::string_view name) {
  // Nine digits at most: any member number fits an int.
  static const std::regex kName("PR-([1-9][0-9]{0,8})(?:-([1-9]|1[0-2]))?\\.DAT",
                                std::regex::icase);
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(name.begin(), name.end(), match, kName)) return std::nullopt;
  return NodeFileNameParts{.member = std::stoi(match.str(1)),
                           .month = match[2].matched ? std::stoi(match.str(2)) : 0};
}

std::string EncodeNodeScoreRecord(const NodeScoreRecord& record) {
  RecordBytes bytes(kNodeScoreRecordSize);
  // Going through the unsigned type of the same width keeps a negative value's bits within the
  // field, so the signed read gets it back.
  bytes.Put(kMonthAt, static_cast<uint16_t>(record.month), 2);
  bytes.PutText(kScoreBbsAt, record.bbsName, kBbsNameWidth);
  bytes.PutText(kPlayerNameAt, record.playerName, kPlayerNameWidth);
  bytes.Put(kScoreAt, static_cast<uint64_t>(record.score), 8);
  bytes.Put(kDaysPlayedAt, static_cast<uint16_t>(record.daysPlayed), 2);
  bytes.Put(kLocalRecNoAt, static_cast<uint16_t>(record.localRecNo), 2);
  return bytes.Bytes();
}

// Short input does not fail: the absent bytes read as zeros, so an empty view gives month 0, which
// RecordFault refuses.
NodeScoreRecord DecodeNodeScoreRecord(std::string_view stored) {
  const RecordBytes bytes(stored, kNodeScoreRecordSize);
  // The names come back from the merging BBS and are shown.
  return NodeScoreRecord{
      .month = bytes.Int16(kMonthAt),
      .bbsName = BlankControlBytes(bytes.Text(kScoreBbsAt, kBbsNameWidth)),
      .playerName = BlankControlBytes(bytes.Text(kPlayerNameAt, kPlayerNameWidth)),
      .score = bytes.Int64(kScoreAt),
      .daysPlayed = bytes.Int16(kDaysPlayedAt),
      .localRecNo = bytes.Int16(kLocalRecNoAt),
  };
}

std::string EncodeMemberRecord(const MemberRecord& record) {
  RecordBytes bytes(kMemberRecordSize);
  bytes.PutText(kTagAt, record.memberTag, kTagWidth);
  bytes.PutText(kMemberBbsAt, record.bbsName, kBbsNameWidth);
  bytes.PutText(kLine2At, record.line2, kLine2Width);
  bytes.PutText(kLine3At, record.line3, kLine3Width);
  bytes.PutText(kLine4At, record.line4, kLine4Width);
  return bytes.Bytes();
}

MemberRecord DecodeMemberRecord(std::string_view stored) {
  const RecordBytes bytes(stored, kMemberRecordSize);
  // The member list comes back from the merging BBS and is shown.
  return MemberRecord{
      .memberTag = BlankControlBytes(bytes.Text(kTagAt, kTagWidth)),
      .bbsName = BlankControlBytes(bytes.Text(kMemberBbsAt, kBbsNameWidth)),
      .line2 = BlankControlBytes(bytes.Text(kLine2At, kLine2Width)),
      .line3 = BlankControlBytes(bytes.Text(kLine3At, kLine3Width)),
      .line4 = BlankControlBytes(bytes.Text(kLine4At, kLine4Width)),
  };
}

// Blanking comes before trimming, so control bytes at either end are removed along with the
// spaces.
std::string LeagueKey(std::string_view name) { return UpperCase(Trim(BlankControlBytes(name))); }

// The BBS is part of the identity: the same name on two boards is two players.
bool SamePlayer(const NodeScoreRecord& a, const NodeScoreRecord& b) {
  return LeagueKey(a.playerName) == LeagueKey(b.playerName) &&
         LeagueKey(a.bbsName) == LeagueKey(b.bbsName);
}

std::vector<NodeScoreRecord> DecodeScoreRecords(std::string_view bytes) {
  return DecodeWhole<NodeScoreRecord>(bytes, kNodeScoreRecordSize, DecodeNodeScoreRecord);
}

std::vector<MemberRecord> DecodeMemberRecords(std::string_view bytes) {
  return DecodeWhole<MemberRecord>(bytes, kMemberRecordSize, DecodeMemberRecord);
}

// Parses blocks of a tag line and five lines. On a fault the members gathered so far stay in the
// result, the last perhaps without its lines, so the fault has to be looked at before the members.
// Warnings do not stop the reading.
LeagueReading ReadLeagueLines(const std::vector<std::string>& lines) {
  LeagueReading reading;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The whole file is checked before parsing, so a binary file is reported as one and not as a
    // misplaced line or broken block.
    if (HoldsControlBytes(lines[i], true)) {
      reading.fault = LineRef(i) + " holds control characters: this is not a text file";
      return reading;
    }
  }
  size_t i = 0;
  while (i < lines.size()) {
    const std::string& line = lines[i++];
    // Blank lines are skipped only between blocks; within a block they count as lines.
    if (Trim(line).empty()) continue;
    if (line.front() == '#') {
      reading.members.emplace_back().tag = line.substr(0, kTagWidth);
    } else if (reading.members.empty()) {
      reading.fault =
          LineRef(i - 1) + " comes before the first tag line (a line beginning with \"#\")";
      return reading;
    } else {
      // Read as the start of five more lines of the same member, as the format has it.
      const std::string member = std::to_string(reading.members.size());
      reading.warnings.push_back(LineRef(i - 1) + " is a sixth line of member " + member +
                                 ": the five lines after it are read for member " + member);
    }
    // i already points past the tag. With the tag at index 0, a file of 6 lines passes, as 1 + 5 =
    // 6, and one of 5 lines is a fault.
    if (i + kLinesPerBlock > lines.size()) {
      reading.fault = "the file ends inside the block of member " +
                      std::to_string(reading.members.size()) + ": a block is a tag and five lines";
      return reading;
    }
    // Taken as they stand, even when one begins with "#". After a sixth line, these five replace
    // the ones the member had.
    for (std::string& text : reading.members.back().lines) text = lines[i++];
  }
  return reading;
}

// Members are numbered from 1 by counting tag lines. A name found under several tags gives the
// last of them; 0 means it was not found or stood before the first tag. bbsNameUpper must already
// be in LeagueKey form, as only the lines are converted here.
int LeagueNumberIn(const std::vector<std::string>& lines, std::string_view bbsNameUpper) {
  int number = 0;
  int count = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && line.front() == '#') {
      ++count;
    } else if (LeagueKey(line) == bbsNameUpper) {
      number = count;
    }
  }
  return number;
}

// The member's fifth line has no field in the record and is left out.
MemberRecord MemberRecordOf(const LeagueMember& member) {
  return MemberRecord{
      .memberTag = member.tag,
      .bbsName = member.lines[0],
      .line2 = member.lines[1],
      .line3 = member.lines[2],
      .line4 = member.lines[3],
  };
}

std::optional<std::string> NodeFileFault(std::string_view bytes, const LeagueMember& member) {
  if (bytes.empty()) return "it is empty";
  // Must come before the loop, which relies on each slice being a full record.
  if (bytes.size() % kNodeScoreRecordSize != 0) {
    return std::to_string(bytes.size()) + " bytes are not whole records of " +
           std::to_string(kNodeScoreRecordSize) + " bytes";
  }
  for (size_t n = 0; n * kNodeScoreRecordSize < bytes.size(); ++n) {
    if (auto fault =
            RecordFault(bytes.substr(n * kNodeScoreRecordSize, kNodeScoreRecordSize), member))
      return "record " + std::to_string(n + 1) + " holds " + *fault;
  }
  return std::nullopt;
}

std::vector<NodeScoreRecord> SortByScore(std::vector<NodeScoreRecord> records) {
  // Highest score first; the stable sort leaves players with equal scores in the order they came.
  std::stable_sort(records.begin(), records.end(),
                   [](const auto& a, const auto& b) { return a.score > b.score; });
  return records;
}

// The names are cut to 20 and 25 characters, and shorter ones pass whole. The score is turned from
// its currency form into a whole number before the thousands are set off.
std::array<std::string, 4> LeagueChampionLines(const NodeScoreRecord& best) {
  return {best.playerName.substr(0, 20), FormatThousands(std::to_string(CurrencyHalfAway(best.score))),
          std::to_string(best.daysPlayed), Trim(best.bbsName).substr(0, 25)};
}

std::string BbsNameUpper(const Door& door) { return LeagueKey(door.config.bbsName); }

// nullopt means the file does not exist, while an empty file gives an empty string. That one error
// is caught inside the operation; others go on to FileOperation.
std::optional<std::string> ReadLeagueBytes(Door& door, const std::string& name, OpenKind kind) {
  return FileOperation(door, [&]() -> std::optional<std::string> {
    std::unique_ptr<File> file;
    try {
      file = door.os.files.Open(name, OpenMode::kRead, kind, door.config.multiNode);
    } catch (const DoorError& error) {
      if (error.Number() != kErrFileNotFound) throw;
      return std::nullopt;
    }
    return file->ReadAll();
  });
}

std::optional<std::vector<std::string>> ReadLeagueText(Door& door, const std::string& name,
                                                       OpenKind kind) {
  const std::optional<std::string> bytes = ReadLeagueBytes(door, name, kind);
  if (!bytes) return std::nullopt;
  return SplitLines(*bytes);
}

void WriteLeagueTextAnew(Door& door, const std::string& name,
                         const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // The second name swaps the last character for "~": LEAGUE.PR gives LEAGUE.P~.
  ReplaceFileWhole(door, name, name.substr(0, name.size() - 1) + "~", text,
                   OpenKind::kExclusive, door.config.multiNode);
}

}  // namespace pr
