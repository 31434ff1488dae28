// The data archive container; see ExeArchive.h.
#include "Base/Exe/ExeArchive.h"

#include "Base/Exe/ExeArchiveSpace.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_map>

// Keeps a file store inside one archive: streams are chained table entries, file ids name the
// chains, and a directory stream records the ids. Opening reads the header, table and directory,
// falls back to a scan and CRC check when they do not hold up, and creates an empty archive as the
// last resort. Changes collect in a batch; a commit queues the directory and table, flushes, then
// writes the header tail that points at the new table and flushes again. ExeArchiveIoDone drives
// those steps from the owner's notices through the shared state field, so a commit finishes only
// if the owner reports each flush and marker.
const uint8_t kArchiveSignature[4] = {'3', 'C', 'V', 0x1A};

namespace {

uint32_t Crc(uint32_t previous, const void* data, uint32_t length) { return CrcCompute(previous, data, length); }

// The first entry of a file's chain: in use and first.
constexpr uint8_t kFirstInUse = MFT_FLAG_IN_USE | MFT_FLAG_FIRST;
// The reserved entries at the start of a table, and the table's own entry.
constexpr uint32_t kReservedBytes = ARCHIVE_RESERVED_ENTRIES * sizeof(MftEntry);
// An entry is 24 bytes, so the table's own entry is number 3 and the 384 reserved bytes hold 16
// entries.
constexpr uint32_t kTableEntryStart = ARCHIVE_ENTRY_TABLE * sizeof(MftEntry);
constexpr uint32_t kTableEntryEnd = kTableEntryStart + sizeof(MftEntry);
static_assert(kReservedBytes == 384 && kTableEntryStart == 72 && kTableEntryEnd == 96, "table layout");

// What the index knows of one file id. The ids naming one chain form a singly linked list that
// starts in byEntry and goes on through nextId.
struct DirNode {
    uint32_t slot;
    // First entry of the chain. It is 0 only while LoadDirectory holds an id whose entry the table
    // does not confirm.
    uint32_t entry;
    uint32_t nextId;  // next id naming the same chain; 0 ends
};

}  // namespace

// All state of one open archive. The table and slots are the images that a commit writes out; ids
// and byEntry are an index over them that is rebuilt on load and must change along with them.
struct ArchiveContainer {
    ArchiveSpace space;
    ArchiveIo    io;
    void*        user;
    bool         writable;
    uint64_t     fileSize;

    ArchiveHeader header;
    // Where the last table known to be complete lies. Fail puts these back into the header, which
    // from the start of a commit names the new table.
    uint64_t      committedTableOffset;
    uint32_t      committedTableSize;

    std::vector<MftEntry> table;
    // Unused indices within the table. Each must stay below table.size(), because NewEntry uses
    // them unchecked.
    std::vector<uint32_t> freeEntries;

    // The directory as stored, holes included: a slot with file id 0 is free and is also listed in
    // freeSlots.
    std::vector<DirectoryPair>            slots;
    std::vector<uint32_t>                 freeSlots;
    std::unordered_map<uint32_t, DirNode> ids;
    std::vector<uint32_t>                 byEntry;  // first id naming each chain

    bool     autoCommit;
    // Changes have been made that no commit has picked up yet. It can be set while an earlier
    // commit is still running.
    bool     batchOpen;
    uint32_t state;        // 0 idle, 1 table written + first flush, 2 header written + second flush
    uint32_t error;        // first failed commit
    uint32_t secondFlushError;
    // In state 2: whether the second flush and the marker behind it have
    // reported. Their notices come from two workers and may arrive in
    // either order; the commit is complete once both have.
    bool     secondFlushDone;
    bool     markerDone;
    uint32_t commits;
};

namespace {

// Entry 0 is no stream: its bytes hold the table's MftRecord. Copying it in and out avoids reading
// one type through a pointer to another.
MftRecord GetRecord(const ArchiveContainer* c) {
    MftRecord r;
    std::memcpy(&r, &c->table[0], sizeof(r));
    return r;
}

void SetRecord(ArchiveContainer* c, const MftRecord& r) { std::memcpy(&c->table[0], &r, sizeof(r)); }

// The table's CRC covers every entry but the table's own, which holds it.
uint32_t TableCrc(const std::vector<MftEntry>& table) {
    // For a table of 20 entries (480 bytes) this covers bytes 0 to 71 and 96 to 479. The gap lets
    // the CRC be stored in the table without changing its own value.
    auto* bytes = reinterpret_cast<const uint8_t*>(table.data());
    uint32_t crc = Crc(0, bytes, kTableEntryStart);
    return Crc(crc, bytes + kTableEntryEnd, uint32_t(table.size() * sizeof(MftEntry) - kTableEntryEnd));
}

// The header's CRC covers the fields in front of it.
uint32_t HeaderCrc(const ArchiveHeader& h) { return Crc(0, &h, offsetof(ArchiveHeader, headerCrc)); }

bool HeaderValid(const ArchiveHeader& h) {
    if (std::memcmp(h.signature, kArchiveSignature, 4) != 0) return false;
    if (h.headerSize < ARCHIVE_HEADER_SIZE) return false;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 6144 & 6143
    // is 4096 and is refused. Zero needs its own test because it would pass this one.
    if (h.blockSize == 0 || h.blockSize > 65536 || (h.blockSize & (h.blockSize - 1))) return false;
    return HeaderCrc(h) == h.headerCrc;
}

bool ReservedValid(const MftEntry& e) {
    return e.trailerLength == 0 && (e.flags & kFirstInUse) == kFirstInUse && e.key == 0 && e.next == 0;
}

// Leaves only the reserved entries, with generation 0, so the first commit writes generation 1.
// The caller still has to give the header entry its size and clear the directory.
void ResetTable(ArchiveContainer* c) {
    c->table.assign(ARCHIVE_RESERVED_ENTRIES, MftEntry{});
    SetRecord(c, {ARCHIVE_MFT_SIGNATURE, 0, 0, ARCHIVE_RESERVED_ENTRIES, 0, 0});
    for (uint32_t i = ARCHIVE_ENTRY_HEADER; i <= ARCHIVE_ENTRY_TABLE; ++i) c->table[i].flags = kFirstInUse;
    c->freeEntries.clear();
}

void ClearDirectory(ArchiveContainer* c) {
    c->slots.clear();
    c->freeSlots.clear();
    c->ids.clear();
    c->byEntry.assign(c->table.size(), 0);
}

// Returns a zeroed entry that the caller must mark as in use. Growing the table can move it, so
// references into the table do not survive this call; callers hold indices instead.
uint32_t NewEntry(ArchiveContainer* c) {
    uint32_t index;
    if (!c->freeEntries.empty()) {
        index = c->freeEntries.back();
        c->freeEntries.pop_back();
    } else {
        index = uint32_t(c->table.size());
        c->table.push_back(MftEntry{});
    }
    if (c->byEntry.size() < c->table.size()) c->byEntry.resize(c->table.size(), 0);
    c->table[index] = MftEntry{};
    return index;
}

void FreeEntry(ArchiveContainer* c, uint32_t index) {
    c->table[index] = MftEntry{};
    if (index < c->byEntry.size()) c->byEntry[index] = 0;
    // Only the last entry shrinks the table; one in the middle becomes a hole for reuse. Since a
    // listed hole is not freed again, no index in freeEntries ends up beyond the table.
    if (index + 1 == c->table.size()) c->table.pop_back();
    else c->freeEntries.push_back(index);
}

// Frees the space and entries of a whole file. The ids naming it must be gone first, as nothing
// here touches the ids map.
void DeleteChain(ArchiveContainer* c, uint32_t first) {
    ASSERT(first >= ARCHIVE_FIRST_FILE_ENTRY && first < c->table.size());
    ASSERT((c->table[first].flags & kFirstInUse) == kFirstInUse);
    uint32_t e = first;
    for (uint32_t steps = 0; e; ++steps) {
        ASSERT(steps <= 256 && e >= ARCHIVE_FIRST_FILE_ENTRY && e < c->table.size());
        // A copy, because FreeEntry zeroes the entry or drops it from the table, and the link to
        // the next one is still needed.
        MftEntry m = c->table[e];
        if (m.size) ArchiveSpaceFree(&c->space, m.offset, m.size);
        FreeEntry(c, e);
        e = m.next;
    }
}

// Gives a chain a new name at the front of its list. The id must not be in the index yet. Naming
// entry 20 first 7 and then 9 leaves byEntry[20] at 9, the nextId of 9 at 7 and that of 7 at 0.
void AddId(ArchiveContainer* c, uint32_t fileId, uint32_t entry) {
    uint32_t slot;
    if (!c->freeSlots.empty()) {
        slot = c->freeSlots.back();
        c->freeSlots.pop_back();
    } else {
        slot = uint32_t(c->slots.size());
        c->slots.push_back({});
    }
    c->slots[slot] = {fileId, entry};
    if (c->byEntry.size() <= entry) c->byEntry.resize(entry + 1, 0);
    c->ids[fileId] = {slot, entry, c->byEntry[entry]};
    c->byEntry[entry] = fileId;
}

// Removes the id; returns true when its chain has no name left.
bool RemoveId(ArchiveContainer* c, uint32_t fileId) {
    auto it = c->ids.find(fileId);
    ASSERT(it != c->ids.end());
    DirNode node = it->second;
    c->ids.erase(it);
    // Walks a pointer to the link itself, so the head in byEntry and a nextId further on are
    // unlinked the same way. With the list 9, 7, removing 7 stops at the nextId of 9 and sets it
    // to 0.
    uint32_t* link = &c->byEntry[node.entry];
    while (*link != fileId) link = &c->ids.find(*link)->second.nextId;
    *link = node.nextId;
    // The last slot is cut off; any other becomes a zeroed hole, so the remaining pairs keep the
    // slot numbers stored in their nodes.
    if (node.slot + 1 == c->slots.size()) {
        c->slots.pop_back();
    } else {
        c->slots[node.slot] = {0, 0};
        c->freeSlots.push_back(node.slot);
    }
    return c->byEntry[node.entry] == 0;
}

// Takes the head of the list until byEntry is 0. The size test covers an entry that byEntry does
// not reach.
void RemoveAllIds(ArchiveContainer* c, uint32_t entry) {
    while (entry < c->byEntry.size() && c->byEntry[entry]) RemoveId(c, c->byEntry[entry]);
}

// ---- loading -----------------------------------------------------------------

bool LoadTable(ArchiveContainer* c, uint64_t offset, uint64_t size, uint32_t* generation) {
    if (size % sizeof(MftEntry) || size / sizeof(MftEntry) < ARCHIVE_RESERVED_ENTRIES) return false;
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (size > 0xFFFFFFFFu || offset > c->fileSize || size > c->fileSize - offset) return false;
    const uint32_t count = uint32_t(size / sizeof(MftEntry));
    c->table.assign(ARCHIVE_RESERVED_ENTRIES, MftEntry{});
    c->freeEntries.clear();
    c->io.readNow(c->user, c->table.data(), offset, ARCHIVE_RESERVED_ENTRIES * sizeof(MftEntry));
    MftRecord r = GetRecord(c);
    if (r.signature != ARCHIVE_MFT_SIGNATURE || r.zero0 != 0 || r.count != count) return false;
    const MftEntry& h = c->table[ARCHIVE_ENTRY_HEADER];
    const MftEntry& t = c->table[ARCHIVE_ENTRY_TABLE];
    if (!ReservedValid(h) || !ReservedValid(c->table[ARCHIVE_ENTRY_DIRECTORY]) || !ReservedValid(t)) return false;
    if (h.offset != 0 || h.size != ARCHIVE_HEADER_SIZE) return false;
    if (t.offset != offset || t.size != size) return false;
    // The rest is read only after the reserved entries agree with the requested offset and size,
    // so a chance signature met during a repair scan costs one small read and no large allocation.
    c->table.resize(count);
    if (count > ARCHIVE_RESERVED_ENTRIES)
        c->io.readNow(c->user, &c->table[ARCHIVE_RESERVED_ENTRIES], offset + kReservedBytes, uint32_t(size - kReservedBytes));
    if (TableCrc(c->table) != c->table[ARCHIVE_ENTRY_TABLE].crc) return false;

    const uint32_t block = c->header.blockSize;
    // Starts at 1 because entry 0 holds the record, whose bytes are not an extent.
    for (uint32_t i = 1; i < count; ++i) {
        const MftEntry& e = c->table[i];
        if (e.trailerLength > e.size) return false;
        if (!e.size) continue;
        if (e.offset % block || e.offset > c->fileSize || e.size > c->fileSize - e.offset) return false;
    }
    // Chains: from each first entry through in-use, non-first entries, each
    // entry in one chain only, every key once.
    std::vector<uint8_t> seen(count, 0);
    for (uint32_t i = ARCHIVE_FIRST_FILE_ENTRY; i < count; ++i) {
        const MftEntry& e = c->table[i];
        if ((e.flags & kFirstInUse) != kFirstInUse) continue;
        uint32_t keys[8] = {};
        for (uint32_t j = i; j; j = c->table[j].next) {
            // The seen mark catches both a chain that loops back on itself and two chains that
            // share an entry, so later walks along next are sure to end.
            if (j < ARCHIVE_FIRST_FILE_ENTRY || j >= count || seen[j]) return false;
            const MftEntry& m = c->table[j];
            if (!(m.flags & MFT_FLAG_IN_USE) || ((m.flags & MFT_FLAG_FIRST) != 0) != (j == i)) return false;
            // One bit for each of the 256 possible keys: key 69 is bit 5 of word 2.
            uint32_t bit = 1u << (m.key & 31);
            if (keys[m.key >> 5] & bit) return false;
            keys[m.key >> 5] |= bit;
            seen[j] = 1;
        }
    }
    for (uint32_t i = ARCHIVE_FIRST_FILE_ENTRY; i < count; ++i) {
        if (c->table[i].flags & MFT_FLAG_IN_USE) {
            if (!seen[i]) return false;  // a stream that belongs to no file
        } else {
            c->freeEntries.push_back(i);  // ascending: the highest is reused first
        }
    }
    // The space map is rebuilt from extents in ascending offset order. A sorted copy is used
    // because chains and the directory refer to entries by index, so the table itself must keep
    // its order.
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return c->table[a].offset < c->table[b].offset; });
    std::vector<MftEntry> sorted(count);
    for (uint32_t i = 0; i < count; ++i) sorted[i] = c->table[order[i]];
    if (!ArchiveSpaceRebuild(&c->space, block, count, &sorted[0].offset, &sorted[0].size, sizeof(MftEntry),
                             c->fileSize))
        return false;
    *generation = r.generation;
    return true;
}

bool IsFirstEntry(const ArchiveContainer* c, uint32_t e) {
    return e >= ARCHIVE_FIRST_FILE_ENTRY && e < c->table.size() && (c->table[e].flags & kFirstInUse) == kFirstInUse;
}

// Builds the index from the stored pairs, then settles differences with the table: ids without a
// file are dropped, and files without an id are deleted. A wrong size, a wrong CRC or an id listed
// twice fails the load. The table must already be loaded.
bool LoadDirectory(ArchiveContainer* c, uint64_t offset, uint32_t size, uint32_t expectedCrc) {
    ClearDirectory(c);
    if (size % sizeof(DirectoryPair)) return false;
    c->slots.resize(size / sizeof(DirectoryPair));
    if (size) c->io.readNow(c->user, c->slots.data(), offset, size);
    if (Crc(0, c->slots.data(), size) != expectedCrc) return false;
    const uint32_t n = uint32_t(c->slots.size());
    for (uint32_t s = 0; s < n; ++s)  // ascending: the highest is reused first
        if (c->slots[s].fileId == 0) c->freeSlots.push_back(s);
    c->ids.reserve(n);
    std::vector<uint32_t> missing;
    for (uint32_t s = 0; s < n; ++s) {
        DirectoryPair p = c->slots[s];
        // Read as signed, so 0 and values from 0x80000000 up count as no entry. Such a pair stays
        // in its slot but gets no place in the index.
        if (p.fileId == 0 || int32_t(p.entryIndex) <= 0) continue;
        if (c->ids.count(p.fileId)) return false;
        if (!IsFirstEntry(c, p.entryIndex)) {
            // Named by the directory but not a file of the table: kept out of
            // the index, its slot freed below.
            c->ids[p.fileId] = {s, 0, 0};
            // The id sits in the map with entry 0 for now, so the duplicate test above still sees
            // it.
            missing.push_back(p.entryIndex);
            continue;
        }
        c->ids[p.fileId] = {s, p.entryIndex, c->byEntry[p.entryIndex]};
        c->byEntry[p.entryIndex] = p.fileId;
    }
    if (!missing.empty()) {
        // Several ids can name the same absent entry; sorting and removing repeats gives one log
        // line for each entry.
        std::sort(missing.begin(), missing.end());
        missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
        for (uint32_t e : missing) LogMsgA(LOG_LEVEL_ERROR, "Entry %u exists in directory but not mft", e);
        // The ids are gathered first because erasing from the map inside the loop would invalidate
        // its iterator.
        std::vector<uint32_t> drop;
        for (auto& [id, node] : c->ids)
            if (node.entry == 0) drop.push_back(id);
        // The map's iteration order is unspecified. Sorting makes the order of freed slots, and so
        // their later reuse, depend on the ids alone.
        std::sort(drop.begin(), drop.end());
        for (uint32_t id : drop) {
            uint32_t slot = c->ids[id].slot;
            c->ids.erase(id);
            c->slots[slot] = {0, 0};
            c->freeSlots.push_back(slot);
        }
        while (!c->slots.empty() && c->slots.back().fileId == 0) {
            uint32_t last = uint32_t(c->slots.size() - 1);
            c->slots.pop_back();
            // A slot cut from the end must leave the free list too, or AddId would later write
            // beyond the vector.
            c->freeSlots.erase(std::remove(c->freeSlots.begin(), c->freeSlots.end(), last), c->freeSlots.end());
        }
    }
    // A chain without an id cannot be reached by any look-up, so its entries and space are given
    // back. DeleteChain can shorten the table, which is why the size is read again on each pass.
    for (uint32_t e = ARCHIVE_FIRST_FILE_ENTRY; e < c->table.size(); ++e) {
        if (IsFirstEntry(c, e) && c->byEntry[e] == 0) {
            LogMsgA(LOG_LEVEL_ERROR, "Entry %u exists in mft but not directory", e);
            DeleteChain(c, e);
        }
    }
    return true;
}

// Loads table and directory as a pair and, only if both hold up, makes them the committed state.
// With no entry in use the directory stream is not consulted; otherwise it must exist and carry no
// trailer.
bool LoadAll(ArchiveContainer* c, uint64_t offset, uint64_t size, uint32_t* generation) {
    if (!LoadTable(c, offset, size, generation)) return false;
    bool files = false;
    for (uint32_t i = ARCHIVE_FIRST_FILE_ENTRY; i < c->table.size() && !files; ++i)
        files = c->table[i].flags & MFT_FLAG_IN_USE;
    if (!files) {
        ClearDirectory(c);
    } else {
        const MftEntry d = c->table[ARCHIVE_ENTRY_DIRECTORY];
        if (!d.size || d.trailerLength || !LoadDirectory(c, d.offset, d.size, d.crc)) return false;
    }
    c->header.tableOffset = offset;
    c->header.tableSize = uint32_t(size);
    c->committedTableOffset = offset;
    c->committedTableSize = uint32_t(size);
    return true;
}

// ---- commits ---------------------------------------------------------------

void WriteHeaderTail(ArchiveContainer* c) {
    if (c->error) return;
    c->io.writeQueued(c->user, &c->header.tableOffset, 16, 16);
}

// Ends committing for good: error is never cleared, and both Commit and WriteHeaderTail return at
// once while it is set. A zero code is replaced so that the failure still shows.
void Fail(ArchiveContainer* c, uint32_t error) {
    if (!c->error)
        LogMsgA(LOG_LEVEL_ERROR, "Archive commit failed (error %u); the archive keeps its last committed state", error);
    c->error = error ? error : 0xFFFFFFFFu;
    c->state = 0;
    c->header.tableOffset = c->committedTableOffset;
    c->header.tableSize = c->committedTableSize;
}

void OpenBatch(ArchiveContainer* c) {
    ASSERT(!c->batchOpen);
    c->batchOpen = true;
    // While a commit runs the flag is already set, and the header in memory may name a table that
    // has not been flushed. Writing the tail now could put that table in force too early.
    if (c->state == 0 && !c->error) {
        ASSERT(!(c->header.flags & ARCHIVE_FLAG_BATCH_OPEN));
        c->header.flags |= ARCHIVE_FLAG_BATCH_OPEN;
        WriteHeaderTail(c);
    }
}

// Gives up the entry's extent and takes a new one; writing the bytes is left to the caller. Size
// counts the trailer. Size 0 leaves an entry without extent and with CRC 0, which Repair also
// computes for an empty stream.
void Reallocate(ArchiveContainer* c, uint32_t index, const void* data, uint32_t size, uint32_t trailer) {
    MftEntry& e = c->table[index];
    if (e.size) ArchiveSpaceFree(&c->space, e.offset, e.size);
    e.offset = 0;
    e.size = 0;
    e.crc = 0;
    e.trailerLength = 0;
    if (!size) return;
    e.offset = ArchiveSpaceAllocate(&c->space, size);
    e.size = size;
    e.trailerLength = uint16_t(trailer);
    e.crc = data ? Crc(0, data, size) : 0;
}

// Writes the batch as a new directory and table, and leaves the header on disk alone until the
// first flush has reported. It needs an open batch and no commit in progress; changes made from
// here on open the next batch.
void Commit(ArchiveContainer* c) {
    if (c->error) return;
    ASSERT(c->batchOpen && c->state == 0 && (c->header.flags & ARCHIVE_FLAG_BATCH_OPEN));
    ASSERT(c->io.writeQueued && c->io.flushTask);
    c->batchOpen = false;
    ArchiveSpaceCloseBatch(&c->space);

    const uint32_t dirSize = uint32_t(c->slots.size() * sizeof(DirectoryPair));
    // The directory goes first because its new offset, size and CRC are part of the table that is
    // written next.
    Reallocate(c, ARCHIVE_ENTRY_DIRECTORY, c->slots.data(), dirSize, 0);
    if (dirSize) {
        const MftEntry& d = c->table[ARCHIVE_ENTRY_DIRECTORY];
        c->io.writeQueued(c->user, c->slots.data(), d.offset, dirSize);
    }

    MftRecord r = GetRecord(c);
    // Skips 0 on wrap-around, since Repair lets any other table it can load replace one of
    // generation 0.
    r.generation = r.generation == 0xFFFFFFFFu ? 1 : r.generation + 1;
    r.count = uint32_t(c->table.size());
    SetRecord(c, r);
    const uint32_t tableSize = uint32_t(c->table.size() * sizeof(MftEntry));
    // No data is passed because the CRC cannot be taken in the usual way: it leaves out this
    // entry. The directory entry and the record must be final before TableCrc runs.
    Reallocate(c, ARCHIVE_ENTRY_TABLE, nullptr, tableSize, 0);
    MftEntry& t = c->table[ARCHIVE_ENTRY_TABLE];
    t.crc = TableCrc(c->table);
    c->io.writeQueued(c->user, c->table.data(), t.offset, tableSize);
    c->header.tableOffset = t.offset;
    c->header.tableSize = tableSize;
    // The state is set before the flush is asked for, so its notice finds the commit in state 1.
    c->state = 1;
    c->secondFlushError = 0;
    c->io.flushTask(c->user);
}

// Must come before the first edit of a change, so that the flag for an open batch is queued ahead
// of the change's data.
void BeginChange(ArchiveContainer* c) {
    ASSERT(c->io.writeQueued);
    if (!c->batchOpen) OpenBatch(c);
}

void EndChange(ArchiveContainer* c) {
    // If a commit is still running the batch stays open, and ExeArchiveIoDone commits it when that
    // one completes.
    if (c->state == 0 && c->autoCommit) Commit(c);
}

// Starts an empty archive in the file. What the file held is kept aside
// first (when the owner can): a file that is no archive may be something
// the user still wants.
bool Create(ArchiveContainer* c, char* keptAs, uint32_t keptAsSize) {
    // Left empty unless keepAside fills it in, which is how the caller tells whether there was an
    // old file to mention.
    keptAs[0] = 0;
    if (c->fileSize && c->io.keepAside && !c->io.keepAside(c->user, keptAs, keptAsSize)) {
        LogMsgA(LOG_LEVEL_ERROR, "The archive could not be opened, and no copy of it could be kept; it is left as it is");
        return false;
    }
    if (c->io.truncateNow && c->fileSize) {
        if (c->io.truncateNow(c->user, 0)) return false;
        c->fileSize = 0;
    }
    ArchiveHeader& h = c->header;
    std::memset(&h, 0, sizeof(h));
    std::memcpy(h.signature, kArchiveSignature, 4);
    h.headerSize = ARCHIVE_HEADER_SIZE;
    h.blockSize = ARCHIVE_BLOCK_SIZE;
    // Taken once the header and block sizes are set. The flags come after it because they change
    // with each batch and are not covered.
    h.headerCrc = HeaderCrc(h);
    h.flags = ARCHIVE_FLAG_BATCH_OPEN;
    ResetTable(c);
    ArchiveSpaceRebuild(&c->space, ARCHIVE_BLOCK_SIZE, 0, nullptr, nullptr, 0, 0);
    // The first allocation in an empty map has to land at offset 0, where the header is read from
    // on opening.
    uint64_t at = ArchiveSpaceAllocate(&c->space, ARCHIVE_HEADER_SIZE);
    ASSERT(at == 0);
    c->table[ARCHIVE_ENTRY_HEADER].size = ARCHIVE_HEADER_SIZE;
    ClearDirectory(c);
    c->committedTableOffset = 0;
    c->committedTableSize = 0;
    if (uint32_t err = c->io.writeNow(c->user, &h, 0, ARCHIVE_HEADER_SIZE)) {
        LogMsgA(LOG_LEVEL_ERROR, "Writing the header of a new archive failed (error %u)", err);
        return false;
    }
    c->fileSize = ARCHIVE_HEADER_SIZE;
    // Set directly instead of through OpenBatch, because the header just written already carries
    // the flag. Commit asserts both.
    c->batchOpen = true;
    Commit(c);
    return true;
}

// ---- repair ----------------------------------------------------------------

void Report(ArchiveProgress progress, uint32_t done, uint32_t total) {
    if (progress) progress(done, total);
}

// Finds the newest usable table if none is loaded, then checks every stream and deletes files with
// a bad one. It changes only the state in memory; the caller commits the result.
bool Repair(ArchiveContainer* c, bool tableLoaded, ArchiveProgress progress) {
    LogMsgA(LOG_LEVEL_NOTICE, "Repairing corrupt archive");
    ASSERT(ARCHIVE_REPAIR_CHUNK % c->header.blockSize == 0);
    const uint64_t chunks = (c->fileSize + ARCHIVE_REPAIR_CHUNK - 1) / ARCHIVE_REPAIR_CHUNK;
    const uint32_t S = tableLoaded ? 0 : uint32_t(chunks);
    // Progress has one step for each chunk scanned and at least ten for verifying, so a small file
    // still shows movement.
    const uint32_t V = uint32_t(std::max<uint64_t>(10, chunks));
    const uint32_t total = S + V;
    uint32_t counter = 0;
    std::vector<uint8_t> buffer(ARCHIVE_REPAIR_CHUNK);

    if (!tableLoaded) {
        if (c->fileSize == 0) return false;
        bool have = false, lastIsBest = false;
        uint32_t bestGeneration = 0;
        uint64_t bestOffset = 0, bestSize = 0;
        const uint32_t block = c->header.blockSize;
        for (uint64_t k = 0; k < chunks; ++k) {
            Report(progress, counter, total);
            ++counter;
            const uint64_t base = k * ARCHIVE_REPAIR_CHUNK;
            const uint32_t n = uint32_t(std::min<uint64_t>(ARCHIVE_REPAIR_CHUNK, c->fileSize - base));
            c->io.readNow(c->user, buffer.data(), base, n);
            // Tables start on block boundaries. The chunk size is a multiple of the block size, so
            // stepping from the start of each chunk meets every boundary in the file.
            for (uint32_t pos = 0; pos + sizeof(MftEntry) <= n; pos += block) {
                MftRecord r;
                std::memcpy(&r, &buffer[pos], sizeof(r));
                if (r.signature != ARCHIVE_MFT_SIGNATURE || r.zero0 != 0 || r.count < ARCHIVE_RESERVED_ENTRIES)
                    continue;
                uint32_t generation;
                const uint64_t size = uint64_t(r.count) * sizeof(MftEntry);
                // Cleared before the attempt, because even a failed load overwrites the table in
                // memory.
                lastIsBest = false;
                if (!LoadAll(c, base + pos, size, &generation)) continue;
                // The signed difference keeps the order across the wrap: 1 minus 0xFFFFFFFF is 2,
                // so generation 1 counts as newer. Of two equal non-zero generations the one found
                // first stays.
                if (!have || bestGeneration == 0 || int32_t(generation - bestGeneration) > 0) {
                    have = true;
                    lastIsBest = true;
                    bestGeneration = generation;
                    bestOffset = base + pos;
                    bestSize = size;
                }
            }
        }
        if (!have) return false;
        uint32_t generation;
        // A later candidate has replaced the best table in memory, so the best one is loaded
        // again.
        if (!lastIsBest && !LoadAll(c, bestOffset, bestSize, &generation)) return false;
    }

    // Verify every stream against its CRC; a file with one bad stream goes.
    const uint32_t count = uint32_t(c->table.size());
    // Back links, taken before any deletion, lead from a bad stream to the first entry of its
    // file. 0 means there is nothing before it.
    std::vector<uint32_t> previous(count, 0);
    for (uint32_t i = ARCHIVE_FIRST_FILE_ENTRY; i < count; ++i)
        if ((c->table[i].flags & MFT_FLAG_IN_USE) && c->table[i].next) previous[c->table[i].next] = i;
    for (uint32_t i = ARCHIVE_FIRST_FILE_ENTRY; i < c->table.size(); ++i) {
        if (!(c->table[i].flags & MFT_FLAG_IN_USE)) continue;
        // Compares the share of entries done with the share of steps reported. With 100 entries, V
        // at 10 and S at 0, step 3 is due at entry 30, where both sides are 19660.
        if (uint64_t(i) * 65536 / count >= uint64_t(counter - S) * 65536 / V && counter < total) {
            Report(progress, counter, total);
            ++counter;
        }
        const MftEntry e = c->table[i];
        uint32_t crc = 0;
        if (e.size && e.offset <= c->fileSize && e.size <= c->fileSize - e.offset) {
            for (uint32_t done = 0; done < e.size;) {
                uint32_t piece = std::min<uint32_t>(ARCHIVE_REPAIR_CHUNK, e.size - done);
                c->io.readNow(c->user, buffer.data(), e.offset + done, piece);
                crc = Crc(crc, buffer.data(), piece);
                done += piece;
            }
        }
        if (crc == e.crc) continue;
        uint32_t first = i;
        while (previous[first]) first = previous[first];
        // The ids go first: DeleteChain zeroes byEntry, and without that list head the ids would
        // stay in the map, naming a freed entry.
        RemoveAllIds(c, first);
        DeleteChain(c, first);
    }
    Report(progress, total, total);
    return true;
}

}  // namespace

// ---- public operations ---------------------------------------------------------

uint32_t ArchiveBuildTrailer(uint8_t* out, uint32_t uncompressed) {
    const uint16_t recordLength = ARCHIVE_SIZE_TRAILER_LENGTH;
    const uint16_t type = TRAILER_TYPE_UNCOMPRESSED_SIZE;
    std::memcpy(out, &recordLength, 2);
    std::memcpy(out + 2, &type, 2);
    std::memcpy(out + 4, &uncompressed, 4);
    return ARCHIVE_SIZE_TRAILER_LENGTH;
}

// Walks the records and returns false for a malformed one or an unknown type marked as required;
// other unknown types are skipped. An empty trailer is valid. The size stays 0 if no record gives
// it.
bool ArchiveParseTrailer(const uint8_t* trailer, uint32_t length, uint32_t* uncompressed) {
    *uncompressed = 0;
    uint32_t pos = 0;
    while (pos < length) {
        if (length - pos < 4) return false;
        uint16_t recordLength, type;
        std::memcpy(&recordLength, trailer + pos, 2);
        std::memcpy(&type, trailer + pos + 2, 2);
        // A record shorter than its own header would never advance.
        if (recordLength < 4 || recordLength > length - pos) return false;
        if (type == TRAILER_TYPE_UNCOMPRESSED_SIZE) {
            if (recordLength != ARCHIVE_SIZE_TRAILER_LENGTH) return false;
            std::memcpy(uncompressed, trailer + pos + 4, 4);
        } else if (type & TRAILER_TYPE_REQUIRED) {
            return false;
        }
        // The checks above guarantee that this moves forward by at least 4 and never past length.
        // A 6-byte optional record takes pos from 0 to 6.
        pos += recordLength;
    }
    return true;
}

// Returns a container the caller must close, or null if nothing could be loaded or created. A
// read-only archive can be repaired in memory but is never created anew.
ArchiveContainer* ExeArchiveOpen(bool writable, const ArchiveIo* io, uint64_t fileSize, ArchiveProgress progress,
                                 void* user, uint32_t* how) {
    ASSERT(io && io->readNow);
    auto* c = new ArchiveContainer{};
    ArchiveSpaceInit(&c->space);
    c->io = *io;
    c->user = user;
    c->writable = writable;
    c->fileSize = fileSize;
    c->autoCommit = true;
    if (how) *how = ARCHIVE_OPENED;

    bool ok = false;
    if (fileSize >= ARCHIVE_HEADER_SIZE) {
        io->readNow(user, &c->header, 0, ARCHIVE_HEADER_SIZE);
        ok = HeaderValid(c->header);
    }
    if (ok) {
        const ArchiveHeader h = c->header;
        // A table that loads well is still verified stream by stream if the header asks for a
        // check. A table size of 0 counts as not loaded and leads to the scan.
        bool fullCheck = h.tableOffset > fileSize || h.tableSize > fileSize - h.tableOffset ||
                         (h.flags & ARCHIVE_FLAG_NEEDS_CHECK);
        // Both flags are cleared in the working copy; OpenBatch asserts that the batch flag is not
        // set.
        c->header.flags &= ~(ARCHIVE_FLAG_BATCH_OPEN | ARCHIVE_FLAG_NEEDS_CHECK);
        c->space.blockSize = h.blockSize;
        uint32_t generation;
        bool loaded = h.tableSize && LoadAll(c, h.tableOffset, h.tableSize, &generation);
        if (!loaded || fullCheck) {
            ok = Repair(c, loaded, progress);
            if (ok && how) *how = ARCHIVE_REPAIRED;
            // Stores the repaired state even though no change was requested. OpenBatch comes first
            // because Commit requires an open batch and its header flag.
            if (ok && writable && io->writeQueued) {
                OpenBatch(c);
                Commit(c);
            }
        }
    }
    if (!ok) {
        c->header.blockSize = ARCHIVE_BLOCK_SIZE;
        char keptAs[1024];
        if (!writable || !io->writeQueued || !io->writeNow || !Create(c, keptAs, sizeof keptAs)) {
            ExeArchiveClose(c);
            return nullptr;
        }
        if (keptAs[0])
            LogMsgA(LOG_LEVEL_NOTICE, "The archive could not be opened; a new empty archive was created, and the old file was kept as '%s'",
                    keptAs);
        else
            LogMsgA(LOG_LEVEL_NOTICE, "The archive could not be opened; a new empty archive was created");
        if (how) *how = ARCHIVE_CREATED;
    }
    return c;
}

// Starts no commit, so changes in an open batch do not reach a committed table;
// ExeArchiveIsCommitted tells beforehand. The end of the used space is read before the map is
// destroyed. No notice may be delivered for this container afterwards.
uint64_t ExeArchiveClose(ArchiveContainer* c) {
    ASSERT(c);
    uint64_t end = ArchiveSpaceEnd(&c->space);
    ArchiveSpaceDestroy(&c->space);
    delete c;
    return end;
}

// Returns 0 for an unknown id or key. That is never a stream, as entry 0 holds the table's record.
uint32_t ExeArchiveFindStream(ArchiveContainer* c, uint32_t fileId, uint8_t key) {
    ASSERT(c);
    auto it = c->ids.find(fileId);
    if (it == c->ids.end()) return 0;
    for (uint32_t e = it->second.entry; e; e = c->table[e].next)
        if (c->table[e].key == key) return e;
    return 0;
}

bool ExeArchiveGetStreamInfo(ArchiveContainer* c, uint32_t fileId, uint8_t key, uint32_t* entryIndex,
                             uint32_t* size, uint32_t* trailerLength) {
    uint32_t e = ExeArchiveFindStream(c, fileId, key);
    if (entryIndex) *entryIndex = e;
    if (size) *size = e ? c->table[e].size : 0;
    if (trailerLength) *trailerLength = e ? c->table[e].trailerLength : 0;
    return e != 0;
}

void ExeArchiveReadEntry(ArchiveContainer* c, uint32_t entryIndex, void* buffer, uint32_t* expectedCrc) {
    ASSERT(c && entryIndex >= ARCHIVE_FIRST_FILE_ENTRY && entryIndex < c->table.size());
    const MftEntry& e = c->table[entryIndex];
    *expectedCrc = e.crc;
    // An empty stream has no extent, so it is passed with an offset of all ones and size 0. The
    // CRC is only handed out here; comparing it is up to the caller.
    c->io.readStream(c->user, buffer, e.size ? e.offset : ~uint64_t(0), e.size);
}

// Creates or replaces one stream of a file and returns its entry; an unknown id starts a new
// chain. Size 0 keeps the stream as an empty one that can still be found. The trailer is the tail
// of data and is counted in size.
uint32_t ExeArchiveWriteStream(ArchiveContainer* c, uint32_t fileId, uint8_t key, const void* data, uint32_t size,
                               uint32_t trailerLength) {
    ASSERT(c && fileId);
    ASSERT(trailerLength <= size && trailerLength <= 0xFFFF);
    ASSERT(data || !size);
    BeginChange(c);
    uint32_t entry;
    auto it = c->ids.find(fileId);
    if (it == c->ids.end()) {
        entry = NewEntry(c);
        c->table[entry].flags = MFT_FLAG_IN_USE | MFT_FLAG_FIRST;
        c->table[entry].key = key;
        AddId(c, fileId, entry);
    } else {
        const uint32_t first = it->second.entry;
        entry = 0;
        // Keys are one byte and occur once in a chain, so a chain has at most 256 entries.
        uint32_t steps = 0;
        for (uint32_t e = first; e; e = c->table[e].next) {
            ASSERT(++steps <= 256 && e < c->table.size());
            if (c->table[e].key == key) {
                entry = e;
                break;
            }
        }
        if (!entry) {
            entry = NewEntry(c);
            c->table[entry].flags = MFT_FLAG_IN_USE;
            c->table[entry].key = key;
            // The new entry goes in behind the first, which has to stay first because the
            // directory and byEntry name the chain by it. Nothing else in the chain moves.
            c->table[entry].next = c->table[first].next;
            c->table[first].next = entry;
        }
    }
    Reallocate(c, entry, data, size, trailerLength);
    if (size) c->io.writeQueued(c->user, data, c->table[entry].offset, size);
    EndChange(c);
    return entry;
}

// Makes newId a further name of the file that existingId names. Returns 0 if that id is unknown,
// and 1 without opening a batch if both already name the same file.
int ExeArchiveAliasId(ArchiveContainer* c, uint32_t newId, uint32_t existingId) {
    ASSERT(c && newId && existingId);
    auto ex = c->ids.find(existingId);
    if (ex == c->ids.end()) return 0;
    const uint32_t target = ex->second.entry;
    auto nw = c->ids.find(newId);
    if (nw != c->ids.end() && nw->second.entry == target) return 1;
    BeginChange(c);
    if (nw != c->ids.end()) {
        // Read before RemoveId, which erases the node behind the iterator. The old file is deleted
        // only if newId was its last name; it cannot be the target, as that case has returned
        // already.
        const uint32_t old = nw->second.entry;
        if (RemoveId(c, newId)) DeleteChain(c, old);
    }
    AddId(c, newId, target);
    EndChange(c);
    return 1;
}

// Removes one name; the streams go only with the last one. Returns 0, with no batch opened, if the
// id is unknown.
int ExeArchiveDeleteId(ArchiveContainer* c, uint32_t fileId) {
    ASSERT(c && fileId);
    auto it = c->ids.find(fileId);
    if (it == c->ids.end()) return 0;
    BeginChange(c);
    const uint32_t entry = it->second.entry;
    if (RemoveId(c, fileId)) DeleteChain(c, entry);
    EndChange(c);
    return 1;
}

// Gives the smallest and largest id naming the same file, fileId included. An unknown id gives
// false and zeros.
bool ExeArchiveGetAliasRange(ArchiveContainer* c, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    ASSERT(c);
    *lowest = *highest = 0;
    auto it = c->ids.find(fileId);
    if (it == c->ids.end()) return false;
    uint32_t lo = fileId, hi = fileId;
    for (uint32_t id = c->byEntry[it->second.entry]; id; id = c->ids.find(id)->second.nextId) {
        lo = std::min(lo, id);
        hi = std::max(hi, id);
    }
    *lowest = lo;
    *highest = hi;
    return true;
}

void ExeArchiveGetEntries(ArchiveContainer* c, ArchiveEntryList* list) {
    ASSERT(c && list);
    list->reserve(list->size() + 65536);
    for (uint32_t first = ARCHIVE_FIRST_FILE_ENTRY; first < c->table.size(); ++first) {
        if (!IsFirstEntry(c, first) || first >= c->byEntry.size() || !c->byEntry[first]) continue;
        // Start values that the first id replaces on both sides; the test above ensures there is
        // at least one.
        uint32_t lo = 0xFFFFFFFFu, hi = 0;
        for (uint32_t id = c->byEntry[first]; id; id = c->ids.find(id)->second.nextId) {
            lo = std::min(lo, id);
            hi = std::max(hi, id);
        }
        for (uint32_t e = first; e; e = c->table[e].next) {
            const MftEntry& m = c->table[e];
            list->push_back({m.offset, m.size + m.trailerLength, m.key, 0, 0, lo, hi});
        }
    }
}

void ExeArchiveSetAutoCommit(ArchiveContainer* c, bool on) {
    ASSERT(c);
    c->autoCommit = on;
    // Either setting commits what has gathered, so calling this again with false saves a batch and
    // keeps automatic commits off. If a commit is running, the batch waits: with true it follows
    // on its own, with false it needs another call.
    if (c->batchOpen && c->state == 0) Commit(c);
}

void ExeArchiveMarkNeedsCheck(ArchiveContainer* c) {
    ASSERT(c);
    if (!c->io.writeQueued) return;
    c->header.flags |= ARCHIVE_FLAG_NEEDS_CHECK;
    // During a commit the flag is only set in memory and goes out with a header tail that the
    // commit or the one after it writes.
    if (c->state == 0) WriteHeaderTail(c);
}

// Takes the owner's notices and moves the commit on; a notice that does not fit the current state
// is ignored.
void ExeArchiveIoDone(ArchiveContainer* c, uint32_t kind, uint32_t error) {
    ASSERT(c);
    if (kind == ARCHIVE_IO_FLUSH && c->state == 1) {
        if (error) return Fail(c, error);
        // The first flush has reported, so the directory and table are in place before the header
        // names them. A crash up to here leaves the old table in force.
        WriteHeaderTail(c);
        c->state = 2;
        c->secondFlushDone = false;
        c->markerDone = false;
        c->io.flushTask(c->user);
        c->io.markerTask(c->user);
        return;
    }
    if (c->state != 2) return;
    if (kind == ARCHIVE_IO_FLUSH) {
        if (error && !c->secondFlushError) c->secondFlushError = error;
        c->secondFlushDone = true;
    } else if (kind == ARCHIVE_IO_MARKER) {
        c->markerDone = true;
    }
    if (c->secondFlushDone && c->markerDone) {
        if (c->secondFlushError) return Fail(c, c->secondFlushError);
        // Space is released only now, after the header naming the new table has been flushed.
        // Until then the file may still depend on the old table and its streams.
        ArchiveSpaceReleaseWaiting(&c->space);
        c->state = 0;
        ++c->commits;
        c->committedTableOffset = c->header.tableOffset;
        c->committedTableSize = c->header.tableSize;
        if (c->batchOpen) {
            // The batch opened during this commit follows at once. The header still carries the
            // batch flag, which Commit asserts; it is cleared only when no batch is waiting.
            if (c->autoCommit) Commit(c);
        } else {
            c->header.flags &= ~ARCHIVE_FLAG_BATCH_OPEN;
            WriteHeaderTail(c);
        }
    }
}

uint32_t ExeArchiveGetError(const ArchiveContainer* c) { return c->error; }

// True only with no open batch and no commit in progress. A failed commit also returns to state 0,
// so ExeArchiveGetError has to be checked as well.
bool ExeArchiveIsCommitted(const ArchiveContainer* c) { return !c->batchOpen && c->state == 0; }

uint32_t ExeArchiveCommitCount(const ArchiveContainer* c) { return c->commits; }
