// The league's part of the month close: the best player of the master file becomes the
// league champion of the month that ended, the master file is archived under the month's
// number, and the node files and the time stamp of the month go, but for this BBS's own node
// file of the month, which is kept until it is carried.
#pragma once

#include <string>

#include "door/door.h"

namespace pr {

// Writes IBBS.CHP anew from the best record of MASTER.PR (created empty when missing); an
// empty master file leaves the champion of the month before. Runs whether or not the league
// is active.
void LeagueMonthEnd(Door& door);
// The same from the master file named (created empty when missing): MASTER.PR, or a month's
// archive that merged node files of its month after the close.
void NameLeagueChampion(Door& door, const std::string& masterName);

// The month close's archive of the league's master file: "MASTER.4" for April's.
std::string MasterArchiveName(int month);

// The league's part of closing month m in month thisMonth, in the two steps of the
// standings' close around its commit. Before the commit: LeagueMonthEnd, which makes the
// master file when there is none; then the same month's master archive of a year ago goes,
// which that file replaces. Before the commit, so that a resumed close never archives a
// master file begun since. A master file that is already the new month's (see below) is
// left as it is, and so are IBBS.CHP and the archive of a year ago.
void BeginLeagueMonthClose(Door& door, int month, int thisMonth);
// After the commit, and again when a close cut short resumes: the node files deleted but
// for this BBS's own of the month closed, kept as KeptNodeFileName (one kept of another month goes),
// the master file archived unless this close has archived one already (a master file then is
// one a league run made meanwhile), the time stamp deleted; the new month's master file and
// its time stamp stay.
void FinishLeagueMonthClose(Door& door, int month, int thisMonth);
// The game started afresh: the node files, the master file and the time stamp deleted.
void RemoveLeagueMonthFiles(Door& door);

}  // namespace pr
