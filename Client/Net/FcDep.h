// The dependency table of the file client: for every game file (by base id)
// the file id of its current version and the base ids of the files it needs.
// The file servers publish it as one archive file of little-endian words:
//
//   0, then records {file id, base id, dependency base ids..., 0} to the end.
//
// A list is checked whole before any of it enters the table: a cut record,
// a zero id, a base id seen twice, a dependency without a record or a cycle
// refuses it with a logged error and leaves the table as it was.
//
// All table operations take the dependency lock (re-entrant). It is taken
// inside the queue lock and inside the archive lock, never around them.
#pragma once
#include <cstdint>
#include <mutex>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"

struct FcPair {
    uint32_t fileId;
    uint32_t baseId;
};

// One record of the table. Records sit in one array in load order, found
// through an open-addressing index keyed by base id; the dependencies live
// in the shared dependency array at [first, first + count).
struct LookupFileDepend {
    uint32_t baseId;  // the key
    uint32_t fileId;
    uint32_t depCount;
    uint32_t depFirst;
};

// A node of an expansion's output set.
struct SortFileDepend {
    uint32_t baseId;  // the key
    HashLink link;
    uint32_t fileId;
    uint32_t state;   // 1 while its dependencies are being expanded, 2 once emitted
};

// Scratch state of FcDepExpand; reusable between calls.
struct FcDepWork {
    Array<uintptr_t> stack{64};  // record addresses; bit 0 marks emit-without-expanding
    Pool             pool;
    Hash             set;        // SortFileDepend by base id
    Array<FcPair>    out{64};    // emitted nodes in output order
    FcDepWork();
    ~FcDepWork();
    FcDepWork(const FcDepWork&) = delete;
    FcDepWork& operator=(const FcDepWork&) = delete;
};

enum : int {
    FCDEP_OK            = 0,
    FCDEP_SHORT         = 1,  // data missing or under 4 bytes, or a record cut before its two ids
    FCDEP_FIRST_WORD    = 2,  // the first word is not 0
    FCDEP_ZERO_FILE_ID  = 3,
    FCDEP_ZERO_BASE_ID  = 4,
    FCDEP_UNTERMINATED  = 5,  // the data ends before a record's closing 0
    FCDEP_DUPLICATE     = 6,  // a base id twice (in the list or already in the table)
    FCDEP_MISSING       = 7,  // a dependency that has no record
    FCDEP_CYCLE         = 8,  // a record that depends on itself through others
};

// Checks a dependency list and adds all of its records, or none (error code).
int  FcDepParse(uint32_t size, const void* data);
// Adds one record; FCDEP_DUPLICATE when the base id is already present.
int  FcDepAdd(uint32_t baseId, uint32_t fileId, uint32_t count, const uint32_t* deps);
// Replaces the base ids of `pairs` by the files to fetch: each one after all
// of its dependencies (unless `single`), every base id once, as {file id,
// base id}. Base ids not in the table are dropped. `work` may be null.
// A dependency without a record or a cycle (possible only through FcDepAdd)
// is logged and returns its error code with `pairs` emptied.
int  FcDepExpand(Array<FcPair>* pairs, FcDepWork* work, bool single);
// Appends {file id, base id} of every record, in load order.
void FcDepAllPairs(Array<FcPair>* pairs);
uint32_t FcDepCount();
// Empties the table (the dependency array keeps its memory).
void FcDepReset();
// Parses a list into {file id, base id} pairs only, with the same structural
// checks as FcDepParse; the table is not touched. On an error the pairs are
// emptied and the error is logged and returned.
int  FcDep2(uint32_t size, const void* data, Array<FcPair>* pairs);
