// The merge of node files' records into the master score file's bytes, through an index of
// the master's players, so that a merge takes time in step with the records it handles.
#pragma once

#include <string>
#include <string_view>

namespace pr {

// The master file's bytes after the node records (whole records, in order) are merged into
// them. Each record replaces, in place, the first master record of its player (the same
// player of the same BBS, as SamePlayer compares them), which keeps its month and takes
// everything else from the node record; a player the master does not hold yet joins it after
// its last whole record (over a partial record at its end) and is found again by a later
// record of his.
std::string MergeScoreRecords(std::string master, std::string_view nodeRecords);

}  // namespace pr
