// CRC-32 (IEEE 802.3: reflected, polynomial 0xEDB88320, initial value and
// final result complemented), continuable: pass 0 to start and the previous
// result to continue over the next piece.
#pragma once
#include <cstdint>

uint32_t CrcCompute(uint32_t previous, const void* data, uint32_t length);

// The ways CrcCompute can run; all give the same values. The fastest one the
// CPU supports is picked on first use; tests pick each in turn.
enum CrcPath : uint32_t {
    CRC_PATH_TABLE,       // one table-driven stream, eight bytes a step
    CRC_PATH_INTERLEAVED, // four table-driven streams over four quarters, joined
    CRC_PATH_CLMUL,       // carry-less multiplication folding (PCLMULQDQ, SSE4.1)
    CRC_PATHS
};
// false when the CPU lacks the instructions of the path (nothing changes).
bool    CrcSelectPath(CrcPath path);
CrcPath CrcBestPath();
CrcPath CrcCurrentPath();
