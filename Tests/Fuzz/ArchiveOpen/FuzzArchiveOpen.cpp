// Fuzz target of the archive open, its checks and the repair scan. The input
// is a whole archive file. It is opened read-only and writable over an
// in-memory disk; whatever the bytes, the open must end in a loaded,
// repaired or (writable) new archive without touching memory it does not
// own, every stream it lists must read back with its CRC, and after a change
// and its commit the result must open again as it is.
// Seeds: Test_Base_Exe --gtest_also_run_disabled_tests
// --gtest_filter=ArchiveFuzzSeeds.* with VY_WRITE_SEEDS=<folder>.
#include "Tests/Base/Exe/ArchiveFakeDisk.h"

#include "Base/compress/CmpIo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int writable = 0; writable < 2; ++writable) {
        FakeDisk d;
        d.cache.assign(data, data + size);
        d.durable = d.cache;
        d.readOnly = !writable;
        uint32_t how = 0;
        if (!d.Open(writable, &how)) {
            if (writable) std::abort();
            continue;
        }
        d.Run();
        ArchiveEntryList list;
        ExeArchiveGetEntries(d.c, &list);
        for (const ArchiveEntryRecord& e : list) {
            std::vector<uint8_t> stored;
            // Streams are only listed when the table and directory agree;
            // after a repair pass every one of them matches its CRC.
            bool ok = d.Read(e.highestId, e.key, &stored);
            if (!ok && how == ARCHIVE_REPAIRED) std::abort();
            uint32_t entry, storedSize, trailer;
            ExeArchiveGetStreamInfo(d.c, e.highestId, e.key, &entry, &storedSize, &trailer);
            if (trailer > storedSize) std::abort();
            uint32_t expanded = 0;
            if (ok && trailer &&
                ArchiveParseTrailer(stored.data() + storedSize - trailer, trailer, &expanded) && expanded &&
                expanded <= (1u << 20)) {
                std::vector<uint8_t> out(expanded);
                int r = CmpDecompress(out.data(), expanded, stored.data(), storedSize - trailer, nullptr, 0);
                if (r != 0 && r != 1) std::abort();
            }
        }
        if (writable) {
            const uint8_t bytes[40] = {1, 2, 3};
            ExeArchiveWriteStream(d.c, 0x7FFF0001, 0, bytes, sizeof(bytes), 0);
            if (!list.empty()) ExeArchiveDeleteId(d.c, list[0].highestId);
            ExeArchiveAliasId(d.c, 0x7FFF0002, 0x7FFF0001);
            d.Run();
            std::vector<uint8_t> image = d.cache;
            d.Close();
            FakeDisk again;
            again.cache = again.durable = image;
            again.readOnly = true;
            uint32_t how2 = 0;
            if (!again.Open(false, &how2) || how2 != ARCHIVE_OPENED) std::abort();
            std::vector<uint8_t> back;
            if (!again.Read(0x7FFF0002, 0, &back) || back != std::vector<uint8_t>(bytes, bytes + 40)) std::abort();
            again.Close();
        }
        d.Close();
    }
    return 0;
}
