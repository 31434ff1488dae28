// The file-server side of the test server.
#include "Tools/Servers/TestServer/TsFileServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>

#include "Base/compress/CmpIo.h"

namespace ts {

uint32_t FileChecksum(const std::vector<uint8_t>& content, uint32_t fileId) {
    uLong c = crc32(0L, Z_NULL, 0);
    c = crc32(c, content.data(), uInt(content.size()));
    const uint8_t id[4] = {uint8_t(fileId), uint8_t(fileId >> 8), uint8_t(fileId >> 16), uint8_t(fileId >> 24)};
    return uint32_t(crc32(c, id, 4));
}

bool ReadFileList(const std::string& listPath, FileSet* set, std::string* error) {
    std::ifstream list(listPath);
    if (!list) {
        *error = listPath + ": cannot read the file list";
        return false;
    }
    const size_t slash = listPath.rfind('/');
    const std::string base = slash == std::string::npos ? std::string() : listPath.substr(0, slash + 1);
    FileSet read;
    std::string line;
    for (uint32_t number = 1; std::getline(list, line); ++number) {
        const std::string where = listPath + ":" + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string idText, path, rest;
        if (!(words >> idText) || idText[0] == '#') continue;
        char* end = nullptr;
        const unsigned long id = std::strtoul(idText.c_str(), &end, 0);
        if (*end || !id || id > 0xFFFFFFFFul || idText[0] == '-') {
            *error = where + "\"" + idText + "\" is not a file id";
            return false;
        }
        if (!(words >> path) || (words >> rest)) {
            *error = where + "expected ID PATH";
            return false;
        }
        if (read.count(uint32_t(id))) {
            *error = where + "file " + std::to_string(id) + " is listed twice";
            return false;
        }
        const std::string full = path[0] == '/' ? path : base + path;
        std::ifstream in(full, std::ios::binary);
        std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in && !in.eof()) {
            *error = where + "cannot read " + full;
            return false;
        }
        read[uint32_t(id)] = std::move(content);
    }
    for (auto& [id, content] : read) (*set)[id] = std::move(content);
    return true;
}

uint32_t FileVersionId(const std::vector<uint8_t>& content, uint32_t baseId) {
    return 0x40000000u | (FileChecksum(content, baseId) & 0x3FFFFFFFu);
}

std::map<uint32_t, uint32_t> AddStartupFiles(FileService* files, const std::vector<uint32_t>& manifest,
                                             const FileSet& set, uint32_t exeFileId) {
    constexpr uint32_t kDepBaseId = 0x1001;
    auto put = [](std::vector<uint8_t>* b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b->push_back(uint8_t(v >> (8 * i)));
    };
    FileSet all = set;
    for (uint32_t id : manifest)
        if (!all.count(id)) {
            const std::string text = "start-up data file " + std::to_string(id) + "\n";
            all[id] = std::vector<uint8_t>(text.begin(), text.end());
        }
    std::map<uint32_t, uint32_t> served;
    for (const auto& [id, content] : all) {
        served[id] = FileVersionId(content, id);
        files->AddFile(served[id], content);
    }
    std::vector<uint8_t> dep;
    put(&dep, 0);
    auto record = [&](uint32_t id, bool needsSet) {
        put(&dep, served[id]);
        put(&dep, id);
        if (needsSet)
            for (const auto& [setId, content] : set)
                if (setId != id) put(&dep, setId);
        put(&dep, 0);
    };
    for (size_t i = 0; i < manifest.size(); ++i) record(manifest[i], i == 0);
    for (const auto& [id, content] : set)
        if (std::find(manifest.begin(), manifest.end(), id) == manifest.end()) record(id, false);
    // The list is a version too: a client that holds an older one fetches
    // this one, and through it the files that changed.
    served[kDepBaseId] = FileVersionId(dep, kDepBaseId);
    files->AddFile(served[kDepBaseId], dep);
    files->SetAnnouncement(served[kDepBaseId], exeFileId);
    return served;
}

namespace {

using Clock = std::chrono::steady_clock;
// How long the sender polls for an acknowledgement without waiting.
constexpr auto kAckSpin = std::chrono::microseconds(50);

int Remaining(Clock::time_point end) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return ms < 0 ? 0 : int(ms);
}

void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

struct FaultSet {
    FileFault kind = FileFault::None;
    uint32_t  times = 0;
    uint32_t  server = ~0u;
    uint32_t  fileId = 0;
};

}  // namespace

struct FileService::Impl {
    std::mutex                                   lock;
    std::condition_variable                      changed;
    // Contents are shared with the transfers that send them, not copied per request.
    std::map<uint32_t, std::shared_ptr<const std::vector<uint8_t>>> files;
    std::map<uint32_t, uint32_t>                 checksums;  // FileChecksum of each file
    uint32_t                                     depFileId = 0, exeFileId = 0;
    uint32_t                                     chunk = 4000;
    bool                                         compress = false;
    uint32_t                                     answerMs = 0, chunkMs = 0;
    std::vector<FaultSet>                        faults;
    FileStats                                    stats;

    // True (and one use consumed) when the fault applies now.
    bool Take(FileFault kind, uint32_t server, uint32_t fileId = 0) {
        for (FaultSet& f : faults)
            if (f.kind == kind && f.times && (f.server == ~0u || f.server == server) &&
                (!f.fileId || f.fileId == fileId)) {
                --f.times;
                ++stats.faultsDone;
                stats.faultServer = server;
                return true;
            }
        return false;
    }

    std::string Run(Conn& conn, uint32_t server);
};

namespace {

// What the reader thread collected from the client.
struct Inbox {
    std::deque<FileRequestSeen> requests;
    uint64_t                    acked = 0;
    uint32_t                    window = 16384;
    uint8_t                     seq = 0xF1;  // the client's sequence byte, echoed
    bool                        cancel = false;
    bool                        closed = false;
    bool                        senderReads = false;  // the sending thread reads the messages now
};

}  // namespace

std::string FileService::Impl::Run(Conn& conn, uint32_t server) {
    Inbox in;
    {
        std::lock_guard<std::mutex> g(lock);
        ++stats.connections;
        changed.notify_all();
    }
    std::string failure;
    // The client's messages are read by one thread at a time, the holder of
    // `reading`: the reader thread, except while the sending thread waits
    // for window room in a transfer. Then the sender reads them itself and
    // sends the next chunk as soon as an acknowledgement opens the window,
    // without a hand-off between threads. `kick` wakes the reader thread
    // from its wait on the socket when the sender takes over.
    std::mutex reading;
    std::condition_variable turn;  // the reader thread's wait for its turn (under lock)
    const int kick = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The client's bytes are read, as many as the socket holds, into one
    // buffer that the holder of `reading` owns, and taken from it a message
    // at a time: a message costs no allocation, and most no read of their
    // own. A message has at most 65535 bytes, so a whole one always fits.
    std::vector<uint8_t> inBuf(65536);
    size_t inAt = 0, inEnd = 0;
    // The size field of the message that starts at inAt (its header is in).
    auto messageSize = [&] { return uint32_t(inBuf[inAt + 2]) | (uint32_t(inBuf[inAt + 3]) << 8); };
    // A whole message (or a header that cannot start one) waits in the
    // buffer: the next one is taken from there, not waited for on the socket.
    std::atomic<bool> inPending{false};
    auto whole = [&] {
        const size_t have = inEnd - inAt;
        if (have < 4) return false;
        const uint32_t size = messageSize();
        return size < 4 || have >= size;
    };
    // Reads until the buffer holds `count` bytes from inAt; false on a close
    // or when ms passed first.
    auto need = [&](size_t count, uint32_t ms) -> bool {
        const auto start = std::chrono::steady_clock::now();
        while (inEnd - inAt < count) {
            if (inAt) {
                std::memmove(inBuf.data(), inBuf.data() + inAt, inEnd - inAt);
                inEnd -= inAt;
                inAt = 0;
            }
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start).count();
            if (spent >= ms) return false;
            const int r = conn.ReadSome(inBuf.data() + inEnd, inBuf.size() - inEnd, uint32_t(ms - spent));
            if (r <= 0) return false;
            inEnd += size_t(r);
        }
        return true;
    };
    // Reads and records one message; false when the connection ends.
    auto readMessage = [&]() -> bool {
        inPending = false;
        if (!need(4, 600000)) return false;
        const uint32_t size = messageSize();
        if (size < 4) {
            std::lock_guard<std::mutex> g(lock);
            stats.protocolErrors += "bad client message size; ";
            return false;
        }
        // A message cut short by a close (the client drops a connection it
        // has given up, or this server is being stopped) ends the
        // connection; only a client that stops in the middle of a message
        // while it stays connected is at fault.
        const auto started = std::chrono::steady_clock::now();
        if (!need(size, 10000)) {
            if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(10000)) {
                std::lock_guard<std::mutex> g(lock);
                stats.protocolErrors += "client message cut short; ";
            }
            return false;
        }
        const uint8_t* h = inBuf.data() + inAt;
        const uint8_t* body = h + 4;
        const size_t bodySize = size - 4;
        inAt += size;
        inPending = whole();
        std::lock_guard<std::mutex> g(lock);
        in.seq = h[0];
        switch (h[1]) {
        case 3:
            for (size_t i = 0; i + 8 <= bodySize; i += 8) {
                FileRequestSeen r{Get32(body + i), Get32(body + i + 4), server};
                in.requests.push_back(r);
                stats.requests.push_back(r);
            }
            break;
        case 7:
            if (bodySize >= 4) {
                in.acked += Get32(body);
                stats.acked += Get32(body);
                ++stats.acks;
            }
            break;
        case 8: ++stats.keepAlives; break;
        case 15:
            in.cancel = true;
            ++stats.cancels;
            break;
        case 16:
            if (bodySize >= 8 && Get32(body) == 4) {
                in.window = Get32(body + 4);
                stats.windows.push_back(in.window);
            }
            break;
        default: stats.protocolErrors += "client message type " + std::to_string(h[1]) + "; ";
        }
        changed.notify_all();
        return true;
    };
    std::thread reader([&] {
        for (;;) {
            {
                std::unique_lock<std::mutex> g(lock);
                turn.wait(g, [&] { return !in.senderReads || in.closed; });
                if (in.closed) return;
            }
            if (conn.Stopping()) break;
            if (!inPending) {
                pollfd p[2] = {{conn.Socket(), POLLIN, 0}, {kick, POLLIN, 0}};
                if (poll(p, kick >= 0 ? 2 : 1, 50) < 0) break;
                if (kick >= 0 && (p[1].revents & POLLIN)) {
                    uint64_t n;
                    (void)!read(kick, &n, sizeof n);
                }
                if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !inPending) continue;
            }
            std::lock_guard<std::mutex> r(reading);
            {
                std::lock_guard<std::mutex> g(lock);
                if (in.senderReads) continue;
            }
            // The sender may have read what woke this thread.
            if (!inPending) {
                pollfd again{conn.Socket(), POLLIN, 0};
                if (poll(&again, 1, 0) < 0) break;
                if (!(again.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            }
            if (!readMessage()) break;
        }
        std::lock_guard<std::mutex> g(lock);
        in.closed = true;
        changed.notify_all();
    });
    bool senderReading = false;
    auto takeReading = [&] {
        if (senderReading) return;
        {
            std::lock_guard<std::mutex> g(lock);
            in.senderReads = true;
        }
        uint64_t one = 1;
        (void)!write(kick, &one, sizeof one);
        reading.lock();
        senderReading = true;
    };
    auto giveReading = [&] {
        if (!senderReading) return;
        reading.unlock();
        senderReading = false;
        std::lock_guard<std::mutex> g(lock);
        in.senderReads = false;
        turn.notify_all();
    };

    // One message buffer for the connection: a chunk is assembled in it
    // without an allocation of its own.
    std::vector<uint8_t> m;
    auto send = [&](uint8_t type, const uint8_t* body, size_t n, int seqDelta = 0, int sizeOverride = -1) {
        m.resize(4 + n);
        {
            std::lock_guard<std::mutex> g(lock);
            m[0] = uint8_t(in.seq + seqDelta);
        }
        m[1] = type;
        const uint32_t size = sizeOverride >= 0 ? uint32_t(sizeOverride) : uint32_t(4 + n);
        m[2] = uint8_t(size);
        m[3] = uint8_t(size >> 8);
        if (n) std::memcpy(m.data() + 4, body, n);
        return conn.Write(m.data(), m.size());
    };
    auto pause = [&](uint32_t ms) {
        if (!ms) return;
        giveReading();
        std::unique_lock<std::mutex> g(lock);
        changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return in.closed; });
    };

    uint8_t ann[28] = {};
    bool silent = false;
    {
        std::lock_guard<std::mutex> g(lock);
        Put32(ann + 4, depFileId);
        Put32(ann + 8, exeFileId);
        Put32(ann + 24, exeFileId);
        if (Take(FileFault::SilentFromStart, server)) {
            silent = true;
            ++stats.silentConnections;
            changed.notify_all();
        }
    }
    if (!silent && !send(2, ann, sizeof ann)) failure = "cannot announce";

    // The file in transfer: its message bytes and how far they went.
    struct Out {
        uint32_t             fileId = 0;
        std::shared_ptr<const std::vector<uint8_t>> payload;
        size_t               at = 0;
    } cur;
    uint64_t sentData = 0;  // file-data bytes sent on this connection
    bool closeAfterChunk = false, trickle = false, dataFaultsTaken = false;
    // A data message written a byte at a time, 200 ms apart: never silent
    // long, never of use.
    auto sendTrickled = [&](const uint8_t* body, size_t n) {
        std::vector<uint8_t> whole(4 + n);
        {
            std::lock_guard<std::mutex> g(lock);
            whole[0] = in.seq;
        }
        whole[1] = 6;
        whole[2] = uint8_t(4 + n);
        whole[3] = uint8_t((4 + n) >> 8);
        std::memcpy(whole.data() + 4, body, n);
        for (uint8_t b : whole) {
            if (!conn.Write(&b, 1)) return false;
            pause(200);
            std::lock_guard<std::mutex> g(lock);
            if (in.closed) return false;
        }
        return true;
    };
    const auto end = Clock::now() + std::chrono::seconds(300);
    while (failure.empty()) {
        FileRequestSeen next{};
        bool haveNext = false, cancel = false;
        {
            std::unique_lock<std::mutex> g(lock);
            auto ready = [&] {
                if (in.closed) return true;
                if (silent) return false;  // not even a cancel is answered
                if (in.cancel) return true;
                if (cur.fileId) return sentData < in.acked + in.window;
                return !in.requests.empty();
            };
            // Waiting for window room: the acknowledgement is read here.
            // It is due at once from a near client, so the socket is first
            // polled without waiting for a short while: a blocking poll's
            // wake-up costs more than the client takes to answer.
            Clock::time_point spinEnd{};
            while (!ready() && cur.fileId && !silent && kick >= 0) {
                if (!senderReading) {
                    // The reader thread may have read the acknowledgement
                    // before it let go: the window is looked at again.
                    g.unlock();
                    takeReading();
                    g.lock();
                    continue;
                }
                const int wait = Remaining(end);
                if (!wait) break;
                g.unlock();
                bool open = !conn.Stopping();
                if (open && inPending) {
                    // The next message was read with the one before.
                    open = readMessage();
                    g.lock();
                    if (!open) {
                        in.closed = true;
                        changed.notify_all();
                        turn.notify_all();
                    }
                    continue;
                }
                pollfd p{conn.Socket(), POLLIN, 0};
                int rc = 0;
                if (open && spinEnd == Clock::time_point{}) {
                    spinEnd = Clock::now() + kAckSpin;
                    while ((rc = poll(&p, 1, 0)) == 0 && Clock::now() < spinEnd) {
                    }
                }
                if (open && rc == 0) rc = poll(&p, 1, wait < 50 ? wait : 50);
                if (rc < 0) open = false;
                if (open && (p.revents & (POLLIN | POLLHUP | POLLERR))) open = readMessage();
                g.lock();
                if (!open) {
                    in.closed = true;
                    changed.notify_all();
                    turn.notify_all();
                }
            }
            if (!ready() && senderReading) {
                g.unlock();
                giveReading();
                g.lock();
            }
            if (!changed.wait_until(g, end, ready)) {
                failure = "out of time";
                break;
            }
            if (in.closed) break;
            if (in.cancel) {
                in.cancel = false;
                cancel = true;
            } else if (!cur.fileId && !silent) {
                next = in.requests.front();
                in.requests.pop_front();
                haveNext = true;
                if (Take(FileFault::Silence, server)) {
                    silent = true;
                    ++stats.silentConnections;
                    changed.notify_all();
                    continue;
                }
            }
        }
        if (cancel) {
            // The file in transfer is the last one kept; the queue goes.
            uint32_t keep = 0;
            {
                std::lock_guard<std::mutex> g(lock);
                in.requests.clear();
                keep = cur.fileId;
            }
            uint8_t b[4];
            Put32(b, keep);
            if (!send(15, b, 4)) break;
            continue;
        }
        if (haveNext) {
            pause(answerMs);
            std::shared_ptr<const std::vector<uint8_t>> content, reference;
            bool known, bad, compressWhole;
            uint32_t checksum = 0;
            FileFault headerFault = FileFault::None;
            {
                std::lock_guard<std::mutex> g(lock);
                const auto file = files.find(next.fileId);
                known = file != files.end();
                if (known) {
                    content = file->second;
                    checksum = checksums[next.fileId];
                }
                const auto ref = next.offeredRef ? files.find(next.offeredRef) : files.end();
                if (ref != files.end()) reference = ref->second;
                bad = Take(FileFault::BadChecksum, server, next.fileId);
                compressWhole = compress;
                for (FileFault f : {FileFault::SeqJump, FileFault::SizeBelow4, FileFault::SizeAbove,
                                    FileFault::HeaderInTransfer, FileFault::PackedZero, FileFault::PackedTooLarge,
                                    FileFault::Overrun, FileFault::Unrequested})
                    if (headerFault == FileFault::None && Take(f, server)) headerFault = f;
            }
            if (!known) {
                std::lock_guard<std::mutex> g(lock);
                stats.protocolErrors += "request for unknown file " + std::to_string(next.fileId) + "; ";
                continue;
            }
            const uint32_t contentSize = uint32_t(content->size());
            std::shared_ptr<const std::vector<uint8_t>> packed = content;  // sent as it is
            if (reference || compressWhole) {
                auto out = std::make_shared<std::vector<uint8_t>>(content->size());
                uint32_t packedSize = 0;
                CmpCompress(out->data(), &packedSize, content->data(), contentSize,
                            reference ? reference->data() : nullptr, reference ? uint32_t(reference->size()) : 0, 0);
                out->resize(packedSize);
                packed = std::move(out);
            }
            if (bad) checksum ^= 1u;
            uint8_t hdr[16];
            Put32(hdr, next.fileId);
            Put32(hdr + 4, contentSize);
            Put32(hdr + 8, uint32_t(packed->size()));
            Put32(hdr + 12, checksum);
            switch (headerFault) {
            case FileFault::SeqJump: send(1, hdr, 4, 2); break;
            case FileFault::SizeBelow4: send(6, nullptr, 0, 0, 3); break;
            case FileFault::SizeAbove: send(6, nullptr, 0, 0, 32773); break;
            case FileFault::PackedZero: Put32(hdr + 8, 0); break;
            case FileFault::PackedTooLarge: Put32(hdr + 8, 0x3F00001); break;
            case FileFault::Unrequested: {
                // A whole small file with an id nobody asked for, first.
                std::vector<uint8_t> stray(64, 's');
                uint8_t h2[16];
                Put32(h2, 0x7FFF0001);
                Put32(h2 + 4, 64);
                Put32(h2 + 8, 64);
                Put32(h2 + 12, FileChecksum(stray, 0x7FFF0001));
                send(5, h2, 16);
                send(6, stray.data(), stray.size());
                break;
            }
            default: break;
            }
            if (!send(5, hdr, sizeof hdr)) break;
            if (headerFault == FileFault::Overrun) {
                std::vector<uint8_t> all = *packed;
                all.resize(all.size() + 16, 'o');
                send(6, all.data(), std::min<size_t>(all.size(), 32768));
                continue;  // the client drops the connection
            }
            cur.fileId = next.fileId;
            cur.payload = std::move(packed);
            cur.at = 0;
            if (headerFault == FileFault::HeaderInTransfer) {
                // The first data message, then a header for the same file.
                const size_t n = std::min<size_t>(cur.payload->size() > 1 ? cur.payload->size() / 2 : 1, 32768);
                send(6, cur.payload->data(), n);
                send(5, hdr, sizeof hdr);
                continue;
            }
            continue;
        }
        if (cur.fileId) {
            if (!dataFaultsTaken) {
                // Taken by the first connection that sends file data: the
                // one the client chose, not one it is about to let go.
                dataFaultsTaken = true;
                std::lock_guard<std::mutex> g(lock);
                closeAfterChunk = Take(FileFault::CloseAfterChunk, server);
                trickle = Take(FileFault::Trickle, server);
            }
            const size_t n = std::min<size_t>(cur.payload->size() - cur.at, std::min<uint32_t>(chunk, 32768));
            if (trickle ? !sendTrickled(cur.payload->data() + cur.at, n) : !send(6, cur.payload->data() + cur.at, n))
                break;
            cur.at += n;
            sentData += n;
            if (cur.at == cur.payload->size()) {
                std::lock_guard<std::mutex> g(lock);
                stats.sent.push_back(cur.fileId);
                changed.notify_all();
                cur = Out();
            }
            if (closeAfterChunk) break;
            pause(chunkMs);
        }
    }
    giveReading();
    conn.Close();
    reader.join();
    if (kick >= 0) close(kick);
    std::lock_guard<std::mutex> g(lock);
    if (silent) --stats.silentConnections;
    changed.notify_all();
    return failure;
}

FileService::FileService() : impl_(new Impl) {}
FileService::~FileService() { delete impl_; }

void FileService::AddFile(uint32_t fileId, std::vector<uint8_t> content) {
    // The checksum of a file's content is worked out once, not per request.
    const uint32_t checksum = FileChecksum(content, fileId);
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->files[fileId] = std::make_shared<const std::vector<uint8_t>>(std::move(content));
    impl_->checksums[fileId] = checksum;
}

void FileService::SetAnnouncement(uint32_t depFileId, uint32_t exeFileId) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->depFileId = depFileId;
    impl_->exeFileId = exeFileId;
}

void FileService::SetChunk(uint32_t bodyBytes) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->chunk = bodyBytes < 1 ? 1 : bodyBytes > 32768 ? 32768 : bodyBytes;
}

void FileService::SetCompress(bool compress) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->compress = compress;
}

void FileService::SetDelays(uint32_t answerMs, uint32_t chunkMs) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->answerMs = answerMs;
    impl_->chunkMs = chunkMs;
}

void FileService::SetFault(FileFault fault, uint32_t times, uint32_t server, uint32_t fileId) {
    std::lock_guard<std::mutex> g(impl_->lock);
    impl_->faults.push_back({fault, times, server, fileId});
}

Handler FileService::MakeHandler(uint32_t server) {
    Impl* impl = impl_;
    return [impl, server](Conn& conn) { return impl->Run(conn, server); };
}

FileStats FileService::Stats() {
    std::lock_guard<std::mutex> g(impl_->lock);
    return impl_->stats;
}

bool FileService::WaitFor(const std::function<bool(const FileStats&)>& pred, uint32_t ms) {
    std::unique_lock<std::mutex> g(impl_->lock);
    return impl_->changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return pred(impl_->stats); });
}

}  // namespace ts
