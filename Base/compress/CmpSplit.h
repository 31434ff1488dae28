// One plain-mode compression split into segment jobs that the caller's
// threads run side by side; the result is byte for byte what CmpCompress
// writes for the same input without a reference.
//
// Each job parses its own segment (and a stretch past its end) from a fresh
// state, with window chains rebuilt from the 32 KiB before the segment: in
// plain mode the chains hold every earlier position whatever the parse did,
// so a search at a position sees the same candidates as in the whole-buffer
// parse. Two parses that reach the same position with no match pending go
// on identically, so the end step follows one job's tokens until the next
// job's parse agrees with it, and so on, then writes the blocks once over
// the joined tokens. No threads are started here.
//
//   CmpSplit* s = CmpSplitBegin(in, size, 8);
//   for each job j < CmpSplitJobs(s), on any thread: CmpSplitRun(s, j);
//   after all of them: CmpSplitEnd(s, out, &outSize);
#pragma once
#include <cstdint>

enum : uint32_t { CMP_SPLIT_MAX = 16 };

struct CmpSplit;

// Plans a plain-mode compression of `input` in up to `segments` jobs (1 ..
// CMP_SPLIT_MAX); null when it cannot allocate (the split takes about four
// times the input plus 224 KiB a job, in one block). The input must stay
// unchanged until End or Abandon.
CmpSplit* CmpSplitBegin(const void* input, uint32_t inputSize, uint32_t segments);
// The job count chosen: fewer than asked for small inputs, down to 1.
uint32_t CmpSplitJobs(const CmpSplit* split);
// Runs one job; each job exactly once, on any thread, concurrently with the
// other jobs.
void CmpSplitRun(CmpSplit* split, uint32_t job);
// After every job ran: writes what CmpCompress(output, outSize, input,
// inputSize, nullptr, 0, 0) writes (output holds at least inputSize bytes),
// and frees the split.
void CmpSplitEnd(CmpSplit* split, void* output, uint32_t* outSize);
// Frees a split whose jobs may not all have run (none may be running).
void CmpSplitAbandon(CmpSplit* split);
