// Archive copy: brings every stream of a source archive that the destination
// lacks into the destination, byte for byte, reading the source front to
// back. Each file is written under a temporary id first and receives its
// real ids only once all its streams are in place; the destination commits
// once at the end.
#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeFileInternal.h"
#include "Base/rtl/Assert.h"

#include <algorithm>

namespace {

constexpr uint32_t kTempBit = 0x80000000u;
constexpr uint32_t kCopyLimit = 0x4000000;  // 64 MB in flight
enum : uint8_t { MARK_COPY = 1, MARK_LAST = 2 };

bool ByIdKey(const ArchiveEntryRecord& a, const ArchiveEntryRecord& b) {
    if (a.lowestId != b.lowestId) return a.lowestId < b.lowestId;
    return a.key < b.key;
}

bool ByOffset(const ArchiveEntryRecord& a, const ArchiveEntryRecord& b) {
    if (a.offset != b.offset) return a.offset < b.offset;
    return ByIdKey(a, b);
}

// Gives the group of `record` its real ids in the destination.
void InstallGroup(ArchiveFile* destination, const ArchiveEntryRecord& record) {
    const uint32_t low = record.lowestId, high = record.highestId, temp = high | kTempBit;
    ExeFileLockEnter();
    // Streams of this group that the destination already held were not
    // copied: they join the copied ones under the temporary id before the
    // old group goes, so that the installed chain holds all of them.
    uint32_t lo, hi;
    if (ExeFileGetAliasRange(destination, low, &lo, &hi)) {
        for (uint32_t key = 0; key < 256; ++key) {
            if (ExeFileHasStream(destination, low, uint8_t(key)) && !ExeFileHasStream(destination, temp, uint8_t(key)))
                ExeFileCopyStream(destination, destination, low, uint8_t(key), temp);
        }
    }
    while (ExeFileGetAliasRange(destination, low, &lo, &hi)) {
        ExeFileDeleteId(destination, hi);
        if ((hi | kTempBit) != temp) ExeFileDeleteId(destination, hi | kTempBit);
        if (lo == hi) break;
    }
    ExeFileAliasId(destination, high, temp);
    ExeFileAliasId(destination, low, temp);
    ExeFileDeleteId(destination, temp);
    ExeFileLockLeave();
}

}  // namespace

void ExeFileCopyEntries(ArchiveFile* source, ArchiveFile* destination, ArchiveEntryList* sourceEntries,
                        ExeFileCopyProgress progress, void* user, int* cancelled) {
    ASSERT(source && destination && sourceEntries && progress && cancelled);
    ASSERT(!sourceEntries->empty());
    *cancelled = 0;
    ArchiveEntryList dest;
    ExeFileGetEntries(destination, &dest);
    ArchiveEntryList& src = *sourceEntries;
    std::sort(src.begin(), src.end(), ByIdKey);
    std::sort(dest.begin(), dest.end(), ByIdKey);

    // Plan: what to copy, and which copied record ends each group.
    uint64_t total = 0;
    size_t j = 0;
    for (size_t i = 0; i < src.size();) {
        size_t end = i;
        while (end < src.size() && src[end].highestId == src[i].highestId) ++end;
        ArchiveEntryRecord* candidate = nullptr;
        bool takeNext = false;
        for (size_t k = i; k < end; ++k) {
            ArchiveEntryRecord& r = src[k];
            r.mark = MARK_COPY;
            uint32_t matchedHighest = 0;
            while (j < dest.size() && ByIdKey(dest[j], r)) ++j;
            if (j < dest.size() && dest[j].lowestId == r.lowestId && dest[j].key == r.key) {
                r.mark = 0;
                matchedHighest = dest[j].highestId;
                ++j;
            }
            if (r.mark & MARK_COPY) {
                total += r.length;
                // Only a record that is copied can install its group.
                if (takeNext || !candidate || r.offset > candidate->offset) candidate = &r;
                takeNext = false;
            }
            if (matchedHighest > r.highestId) {
                candidate = nullptr;
                takeNext = true;
            }
        }
        if (candidate) candidate->mark |= MARK_LAST;
        i = end;
    }

    std::sort(src.begin(), src.end(), ByOffset);
    ExeFileSetMode(destination, false);
    ExeFileSetPendingLimit(kCopyLimit);

    uint64_t done = 0, lastOffset = 0;
    for (const ArchiveEntryRecord& r : src) {
        ASSERT(r.offset >= lastOffset);
        lastOffset = r.offset;
        if (!(r.mark & MARK_COPY)) continue;
        ExeFileLockEnter();
        ExeFileWaitPendingLimit();
        ExeFileCopyStream(source, destination, r.highestId, r.key, r.highestId | kTempBit);
        ExeFileLockLeave();
        if (r.mark & MARK_LAST) InstallGroup(destination, r);
        done += r.length;
        if (!progress(user, done, total)) {
            *cancelled = 1;
            break;
        }
    }

    ExeFileSetPendingLimit(0);
    ExeFileSetMode(destination, true);
}
