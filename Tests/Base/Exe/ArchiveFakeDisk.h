// An in-memory disk for the archive container: queued operations run when
// the test says so, flushes make the written bytes durable, and a crash keeps
// the durable image plus any subset of the writes that were not flushed yet.
// Two orders the real disk layer may take can be asked for: writes that may
// pass a flush (ExeArchiveWriteMayPassFlush) reach the cache while the flush
// ahead of them syncs, past the markers between them; and a marker right
// behind a flush reports before that flush does.
#pragma once
#include "Base/Exe/ExeArchive.h"
#include "Base/rtl/Crc.h"

#include <cstring>
#include <deque>
#include <random>
#include <vector>

struct FakeDisk {
    struct Op {
        uint32_t             kind;  // 0 flush, 2 marker, 3 write
        uint64_t             offset;
        std::vector<uint8_t> data;
    };
    std::vector<uint8_t> cache;    // what reads see
    std::vector<uint8_t> durable;  // what survives a crash
    std::vector<Op>      unflushed;
    std::deque<Op>       queue;
    ArchiveContainer*    c = nullptr;
    uint32_t             failFlushes = 0;  // the next n flushes report this error
    uint32_t             flushError = 0;
    uint32_t             flushes = 0;
    bool                 readOnly = false;
    bool                 passWrites = false;
    bool                 markerFirst = false;

    static void Put(std::vector<uint8_t>& v, uint64_t offset, const void* data, uint32_t size) {
        if (v.size() < offset + size) v.resize(offset + size);
        std::memcpy(v.data() + offset, data, size);
    }
    static void ReadNow(void* user, void* buffer, uint64_t offset, uint32_t size) {
        auto* d = static_cast<FakeDisk*>(user);
        std::memset(buffer, 0, size);
        if (offset < d->cache.size())
            std::memcpy(buffer, d->cache.data() + offset, std::min<uint64_t>(size, d->cache.size() - offset));
    }
    static void WriteQueued(void* user, const void* data, uint64_t offset, uint32_t size) {
        auto* d = static_cast<FakeDisk*>(user);
        auto* p = static_cast<const uint8_t*>(data);
        d->queue.push_back({3, offset, std::vector<uint8_t>(p, p + size)});
    }
    static uint32_t WriteNow(void* user, const void* data, uint64_t offset, uint32_t size) {
        auto* d = static_cast<FakeDisk*>(user);
        Put(d->cache, offset, data, size);
        d->unflushed.push_back({3, offset, std::vector<uint8_t>((const uint8_t*)data, (const uint8_t*)data + size)});
        return 0;
    }
    static void Flush(void* user) { static_cast<FakeDisk*>(user)->queue.push_back({0, 0, {}}); }
    static void Marker(void* user) { static_cast<FakeDisk*>(user)->queue.push_back({2, 0, {}}); }
    static uint32_t Truncate(void* user, uint64_t size) {
        auto* d = static_cast<FakeDisk*>(user);
        d->cache.resize(size);
        d->durable.resize(size);
        d->unflushed.clear();
        return 0;
    }

    ArchiveIo Io() const {
        ArchiveIo io{ReadNow, ReadNow, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
        if (!readOnly) {
            io.writeQueued = WriteQueued;
            io.writeNow = WriteNow;
            io.flushTask = Flush;
            io.markerTask = Marker;
            io.truncateNow = Truncate;
        }
        return io;
    }

    void Apply(Op&& op) {
        Put(cache, op.offset, op.data.data(), uint32_t(op.data.size()));
        unflushed.push_back(std::move(op));
    }
    // The writes that pass the flush at the front of the queue.
    void PassFlush() {
        for (auto it = queue.begin() + 1; it != queue.end();) {
            if (it->kind == 2) {
                ++it;
            } else if (it->kind == 3 && ExeArchiveWriteMayPassFlush(it->offset)) {
                Apply(std::move(*it));
                it = queue.erase(it);
            } else {
                break;
            }
        }
    }

    // Runs queued operations; at most `limit` of them.
    void Run(size_t limit = ~size_t(0)) {
        while (!queue.empty() && limit--) {
            if (queue.front().kind == 0 && passWrites) PassFlush();
            Op op = std::move(queue.front());
            queue.pop_front();
            if (op.kind == 3) {
                Apply(std::move(op));
            } else if (op.kind == 0) {
                uint32_t err = 0;
                if (failFlushes) {
                    --failFlushes;
                    err = flushError;
                } else {
                    durable = cache;
                    unflushed.clear();
                }
                ++flushes;
                // The marker behind it runs once the flush is done, and may
                // report first.
                if (markerFirst && !queue.empty() && queue.front().kind == 2) {
                    queue.pop_front();
                    if (c) ExeArchiveIoDone(c, 2, 0);
                }
                if (c) ExeArchiveIoDone(c, 0, err);
            } else if (c) {
                ExeArchiveIoDone(c, 2, 0);
            }
        }
    }

    // The image after a crash now: durable bytes plus a random subset of the
    // writes that reached the cache but were not flushed.
    std::vector<uint8_t> Crash(std::mt19937& rng) const {
        std::vector<uint8_t> image = durable;
        for (const Op& op : unflushed)
            if (rng() & 1) Put(image, op.offset, op.data.data(), uint32_t(op.data.size()));
        return image;
    }

    ArchiveContainer* Open(bool writable, uint32_t* how = nullptr, ArchiveProgress progress = nullptr) {
        ArchiveIo io = Io();
        c = ExeArchiveOpen(writable, &io, cache.size(), progress, this, how);
        return c;
    }
    void Close() {
        if (c) ExeArchiveClose(c);
        c = nullptr;
    }
    // Reads a stream back and checks its CRC against the table.
    bool Read(uint32_t id, uint8_t key, std::vector<uint8_t>* out) {
        uint32_t entry, size, trailer, crc;
        if (!ExeArchiveGetStreamInfo(c, id, key, &entry, &size, &trailer)) return false;
        out->assign(size, 0);
        if (size) ExeArchiveReadEntry(c, entry, out->data(), &crc);
        else crc = 0;
        return CrcCompute(0, out->data(), size) == crc;
    }
};
