// The data maker (Tools/Data/MkData/mkdata.py) against the client's own readers:
// an archive it packs opens in the archive reader as it was written (no
// repair), gives back every file's bytes by id and stream, and takes further
// writes from the client; a form file it writes from a JSON description
// loads from disk and from the archive and places its controls at the
// described rectangles; string files it writes from a list of text ids
// decode, from the archive, to the listed texts. Bad descriptions and lists
// are refused with a message naming the fault, and nothing is written.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Base/Exe/ExeArchive.h"
#include "Base/Exe/ExeFile.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Const/ConstWorld.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Img/ImgFile.h"
#include "Engine/Frame/FrSystem.h"
#include "Tests/Engine/Frame/FrameHarness.h"
#include "Tests/Shell/TextTestUtil.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Tools/Data/MkData/MkDataRun.h"
#include "Tools/Servers/TestServer/TsLogin.h"

namespace {

using mkdatarun::Bytes;
using mkdatarun::kHere;
using mkdatarun::MkDataRun;
using mkdatarun::ReadFile;
using mkdatarun::RunMkData;
using mkdatarun::Wide;
using mkdatarun::WriteFile;

// Bytes that differ from file to file and along each file.
Bytes Pattern(size_t n, uint32_t seed) {
    Bytes b(n);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& c : b) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = uint8_t(x);
    }
    return b;
}

// The whole content of an open file; the read blocks until the bytes are in.
Bytes Content(HFile f) {
    uint32_t size = 0;
    auto* p = static_cast<uint8_t*>(FileReadAll(f, &size));
    Bytes out(p, p + size);
    FileFreeData(f, p);
    return out;
}

// Picture file `id` of an archive as the client's image reader decodes it;
// null when the archive lacks it or the reader refuses it.
ImgLevels* DecodeStored(HArchive a, uint32_t id, ImgFormat* format, ImgSize* size) {
    uint32_t err = 0;
    HFile    h = FileOpenStream(a, id, 0, FILE_FLAG_READ, &err);
    if (!h) return nullptr;
    const Bytes bytes = Content(h);
    HandleClose(h);
    uint32_t levels = 0;
    return ImgFileDecode(bytes.data(), uint32_t(bytes.size()), nullptr, format, size, &levels);
}

// A file of the archive: its id, stream and bytes.
struct Stored {
    uint32_t id, stream;
    Bytes    bytes;
};

uint32_t g_progressCalls = 0;

class MkDataPack : public ::testing::Test, protected MkDataRun {
protected:
    void TearDown() override { FileSetDefaultArchive(nullptr); }

    // Packs the files (some from a list file, the rest as arguments) into
    // `name` and gives its path.
    std::string Pack(const std::string& name, const std::vector<Stored>& files) {
        std::ofstream list(Path("list.txt"));
        list << "# id[:stream] path\n";
        std::vector<std::string> args = {"pack", Path(name), "--list", Path("list.txt")};
        for (size_t i = 0; i < files.size(); ++i) {
            const Stored& f = files[i];
            const std::string file = "f" + std::to_string(i) + ".bin";
            WriteFile(Path(file), f.bytes);
            const std::string key = std::to_string(f.id) + (f.stream ? ":" + std::to_string(f.stream) : "");
            if (i % 2) args.push_back(key + "=" + Path(file));
            else list << key << "  " << file << "\n";
        }
        list.close();
        Make(args);
        return Path(name);
    }
    static HArchive Open(const std::string& path, uint32_t flags) {
        uint32_t err = 0;
        g_progressCalls = 0;
        HArchive a = FileOpenArchive(Wide(path).c_str(), flags, &err, [](uint32_t, uint32_t) { ++g_progressCalls; });
        EXPECT_NE(a, nullptr) << path << " error " << err;
        return a;
    }
    static void ExpectFiles(HArchive a, const std::vector<Stored>& files) {
        for (const Stored& f : files) {
            SCOPED_TRACE("file " + std::to_string(f.id) + " stream " + std::to_string(f.stream));
            EXPECT_EQ(FileHasStream(a, f.id, f.stream), 1);
            uint32_t err = 0;
            HFile h = FileOpenStream(a, f.id, f.stream, FILE_FLAG_READ, &err);
            ASSERT_NE(h, nullptr) << err;
            EXPECT_EQ(Content(h), f.bytes);
            HandleClose(h);
        }
    }
};

// Sizes around the block size and beyond one block, ids whose names need
// both name units, streams besides 0, and an empty file.
const std::vector<Stored> kFiles = {
    {1, 0, Pattern(1, 1)},          {2, 0, Pattern(511, 2)},        {3, 0, Pattern(512, 3)},
    {4, 0, Pattern(513, 4)},        {300, 0, Pattern(4096, 5)},     {300, 3, Pattern(100, 6)},
    {300, 200, Pattern(1500, 7)},   {65280, 0, Pattern(70001, 8)},  {65281, 0, Pattern(17, 9)},
    {376457, 0, Pattern(3000, 10)}, {0x7FFFFFFF, 0, Pattern(9, 11)}, {77, 0, Bytes()},
};

TEST_F(MkDataPack, AnArchiveOpensAsWrittenWithEveryFilesBytes) {
    const std::string path = Pack("data.dat", kFiles);
    EXPECT_EQ(std::filesystem::file_size(path) % ARCHIVE_BLOCK_SIZE, 0u);
    // Read-only: an archive the reader doubts would be repaired (progress
    // reported) or refused.
    HArchive a = Open(path, FILE_FLAG_READ);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(static_cast<ArchiveFile*>(FileGetImpl(a))), uint32_t(ARCHIVE_OPENED));
    EXPECT_EQ(g_progressCalls, 0u);
    ExpectFiles(a, kFiles);
    EXPECT_EQ(FileHasStream(a, 300, 4), 0);
    EXPECT_EQ(FileHasStream(a, 5, 0), 0);
    // By id through the default archive, as the loaders open data.
    FileSetDefaultArchive(a);
    for (const Stored& f : kFiles) {
        if (f.stream) continue;
        uint32_t err = 0;
        HFile h = FileOpenArchiveId(f.id, FILE_FLAG_READ, &err);
        ASSERT_NE(h, nullptr) << f.id;
        EXPECT_EQ(Content(h), f.bytes) << f.id;
        HandleClose(h);
    }
    uint32_t err = 0;
    EXPECT_EQ(FileOpenArchiveId(5, FILE_FLAG_READ, &err), nullptr);
    EXPECT_EQ(err, 2u);
    FileSetDefaultArchive(nullptr);
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(path).c_str(), 10000), 1);
}

TEST_F(MkDataPack, TheClientWritesOnIntoAPackedArchive) {
    const std::string path = Pack("data.dat", kFiles);
    HArchive a = Open(path, FILE_FLAG_READ | FILE_FLAG_WRITE);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(static_cast<ArchiveFile*>(FileGetImpl(a))), uint32_t(ARCHIVE_OPENED));
    // A new file and a replaced one: the client's space allocator must find
    // the packed items where the table says they are.
    const Stored added{9000, 0, Pattern(2000, 12)}, replaced{4, 0, Pattern(600, 13)};
    for (const Stored& f : {added, replaced}) {
        uint32_t err = 0;
        HFile w = FileOpenStream(a, f.id, f.stream, FILE_FLAG_READ | FILE_FLAG_WRITE, &err);
        ASSERT_NE(w, nullptr) << err;
        FileWrite(w, f.bytes.data(), uint32_t(f.bytes.size()));
        HandleClose(w);
    }
    EXPECT_EQ(ExeFileCommitWait(static_cast<ArchiveFile*>(FileGetImpl(a))), 0u);
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(path).c_str(), 10000), 1);

    std::vector<Stored> now;
    for (const Stored& f : kFiles)
        if (f.id != replaced.id) now.push_back(f);
    now.push_back(added);
    now.push_back(replaced);
    a = Open(path, FILE_FLAG_READ);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(static_cast<ArchiveFile*>(FileGetImpl(a))), uint32_t(ARCHIVE_OPENED));
    ExpectFiles(a, now);
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(path).c_str(), 10000), 1);
}

TEST_F(MkDataPack, AnEmptyArchiveOpens) {
    const std::string path = Pack("empty.dat", {});
    HArchive a = Open(path, FILE_FLAG_READ);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ExeFileArchiveOpenedHow(static_cast<ArchiveFile*>(FileGetImpl(a))), uint32_t(ARCHIVE_OPENED));
    EXPECT_EQ(FileHasStream(a, 1, 0), 0);
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(path).c_str(), 10000), 1);
}

class MkDataInput : public ::testing::Test, protected MkDataRun {};

TEST_F(MkDataInput, BadInputIsRefusedByNameAndNothingIsWritten) {
    WriteFile(Path("a.bin"), Pattern(10, 1));
    std::ofstream(Path("notab.txt")) << "5 no tab here\n";
    std::ofstream(Path("twice.txt")) << "5\tone\n5\ttwo\n";
    std::ofstream(Path("badid.txt")) << "five\tone\n";
    std::ofstream(Path("halfform.json"))
        << R"({"forms": [{"name": "F", "controls": [{"name": "A", "rect": [1, 2, 3]}]}]})";
    std::ofstream(Path("floatform.json"))
        << R"({"forms": [{"name": "F", "controls": [{"name": "A", "rect": [1, 2.5, 3, 4]}]}]})";
    std::ofstream(Path("broken.json")) << R"({"forms": [)";
    std::ofstream(Path("badlist.txt")) << "12\n";
    std::ofstream(Path("bigcells.json"))
        << R"({"images": [{"id": 7, "size": [64, 32], "cell": [32, 32], "cells": ["#000000FF", "#000000FF", "#000000FF"]}]})";
    std::ofstream(Path("badcolour.json"))
        << R"({"images": [{"id": 7, "size": [32, 32], "cell": [32, 32], "cells": ["#00GG00FF"]}]})";
    std::ofstream(Path("hugesheet.json"))
        << R"({"images": [{"id": 7, "size": [8192, 32], "cell": [32, 32], "cells": ["#000000FF"]}]})";
    const std::string a = Path("a.bin"), out = Path("out.dat");
    const struct {
        std::vector<std::string> args;
        std::string output, message;
    } cases[] = {
        {{"pack", out, "0=" + a}, out, "file id 0 is outside"},
        {{"pack", out, "4294967296=" + a}, out, "outside"},
        {{"pack", out, "x=" + a}, out, "is not ID or ID:KEY"},
        {{"pack", out, "5:256=" + a}, out, "stream key 256"},
        {{"pack", out, "5:3=" + a}, out, "file 5 has no stream 0"},
        {{"pack", out, "5=" + a, "5=" + a}, out, "given twice"},
        {{"pack", out, "5=" + Path("missing.bin")}, out, "missing.bin"},
        {{"pack", out, "5"}, out, "expected ID[:KEY]=PATH"},
        {{"pack", out, "--list", Path("badlist.txt")}, out, "badlist.txt:1: expected ID[:KEY] PATH"},
        {{"strings", Path("notab.txt"), Path("s1")}, Path("s1"), "notab.txt:1: no tab"},
        {{"strings", Path("twice.txt"), Path("s2")}, Path("s2"), "twice.txt:2: text id 5 is listed twice"},
        {{"strings", Path("badid.txt"), Path("s3")}, Path("s3"), "is not a number"},
        {{"forms", Path("halfform.json"), Path("f1.ini")}, Path("f1.ini"), "rect needs x, y, width and height"},
        {{"forms", Path("floatform.json"), Path("f2.ini")}, Path("f2.ini"), "2.5 is not a whole number"},
        {{"forms", Path("broken.json"), Path("f3.ini")}, Path("f3.ini"), "broken.json"},
        {{"images", Path("bigcells.json"), Path("i1")}, Path("i1"), "image 0: 3 cells of 32 x 32 do not fit"},
        {{"images", Path("badcolour.json"), Path("i2")}, Path("i2"), "cell 0: colour '#00GG00FF'"},
        {{"images", Path("hugesheet.json"), Path("i3")}, Path("i3"), "size must be two whole numbers"},
        {{"images", Path("broken.json"), Path("i4")}, Path("i4"), "broken.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string err;
        EXPECT_EQ(RunMkData(c.args, Path("stderr.txt"), &err), 1);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(err.find("Traceback"), std::string::npos) << err;
        EXPECT_FALSE(std::filesystem::exists(c.output));
    }
}

// The client's archive holds the icon sheets the dialogs and the icon
// controls load by file id (the rule icons, the message box icons, the item
// slot's images and the skill stat icons), and the client's image reader
// decodes each to the described cells: every pixel is checked.
TEST_F(MkDataPack, TheClientArchiveHoldsTheIconSheetsTheImageReaderDecodes) {
    Make({"client", Path("client.dat")});
    HArchive a = Open(Path("client.dat"), FILE_FLAG_READ);
    ASSERT_NE(a, nullptr);
    struct Sheet {
        uint32_t              id, width, height, cellW, cellH;
        std::vector<uint32_t> cells;  // ARGB, left to right then down
        uint32_t              rest;
    };
    const uint32_t key = 0xC0E0E0E0, fkey = 0xC0C0D0F0;
    const Sheet sheets[] = {
        {157942, 64, 64, 32, 32, {0xFFB0B0B0, 0xFF40C040, 0xFF707070, 0xFFD04040}, 0},
        {144535, 256, 64, 64, 64, {0xFF4080E0, 0xFFE0C040, 0xFFD04040}, 0x00000000},
        // The item slot: 52 x 64 cells on 128 x 128 leave a strip on the
        // right and none below.
        {108152, 128, 128, 52, 64, {0xFF202830, 0xFF283040, 0xFF6A3A1C, 0xFF403820}, 0},
        {108154, 128, 128, 52, 64, {0x40A08C60, 0x408CA0C0, 0x30606060, 0x70E0C040}, 0},
        {143031, 128, 128, 24, 24, {key, key, key, key, key, key, key, key, key, key, fkey, fkey, fkey, fkey, fkey,
                                    fkey, fkey, fkey, fkey, fkey, fkey, fkey}, 0},
        {337391, 64, 64, 64, 64, {0x80F0A030}, 0},
        {197730, 64, 64, 64, 64, {0xFF8080A0}, 0},
        {257172, 64, 64, 56, 56, {0xFF505060}, 0},
        {9131, 128, 32, 16, 16, {0xFFC0C0C0, 0xFF4080F0, 0xFFF0F0F0, 0xFFF0C040, 0xFFD04040, 0xFF40C040, 0xFFA060E0,
                                 0xFFE08040, 0xFF60E0E0, 0xFF808080, 0xFFF060A0}, 0},
    };
    for (const Sheet& sh : sheets) {
        SCOPED_TRACE(sh.id);
        ImgFormat  format{};
        ImgSize    size{};
        ImgLevels* img = DecodeStored(a, sh.id, &format, &size);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(format, IMG_FMT_ARGB8888);
        ASSERT_EQ(size.width, sh.width);
        ASSERT_EQ(size.height, sh.height);
        uint32_t wrong = 0, firstWrong = 0, firstAt = 0;
        const uint32_t across = sh.width / sh.cellW, down = sh.height / sh.cellH;
        for (uint32_t y = 0; y < sh.height; ++y) {
            // Level 0 holds the picture's top row first.
            const auto* row = reinterpret_cast<const uint32_t*>(img[0] + size_t(y) * sh.width * 4);
            for (uint32_t x = 0; x < sh.width; ++x) {
                const bool     inCell = x / sh.cellW < across && y / sh.cellH < down;
                const uint32_t cell = (y / sh.cellH) * across + x / sh.cellW;
                const uint32_t want = inCell && cell < sh.cells.size() ? sh.cells[cell] : sh.rest;
                if (row[x] != want && !wrong++) {
                    firstWrong = row[x];
                    firstAt = y * sh.width + x;
                }
            }
        }
        EXPECT_EQ(wrong, 0u) << "first at " << firstAt % sh.width << ", " << firstAt / sh.width << ": " << std::hex
                             << firstWrong;
        ImgMemFree(img);
    }
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(Path("client.dat")).c_str(), 10000), 1);
}

// The pixels (ARGB, top row first) of an archive image, empty when it is
// missing or does not decode.
std::vector<uint32_t> ArchiveImage(HArchive a, uint32_t id, ImgSize* size) {
    ImgFormat  format{};
    ImgLevels* img = DecodeStored(a, id, &format, size);
    if (!img) return {};
    std::vector<uint32_t> out;
    if (format == IMG_FMT_ARGB8888) {
        const auto* px = reinterpret_cast<const uint32_t*>(img[0]);
        out.assign(px, px + size_t(size->width) * size->height);
    }
    ImgMemFree(img);
    return out;
}

// What an item slot draws from the data: stack digits a player can read
// (each glyph cell a different figure with see-through pixels round it),
// an in-use background that stands apart from the plain one, and an icon
// for the loopback server's goods that leaves the slot background showing
// round the item.
TEST_F(MkDataPack, TheItemSlotArtShowsReadableDigitsTheInUseLookAndTheBackgroundRoundAnIcon) {
    Make({"client", Path("client.dat")});
    HArchive a = Open(Path("client.dat"), FILE_FLAG_READ);
    ASSERT_NE(a, nullptr);
    ImgSize size{};
    const std::vector<uint32_t> glyphs = ArchiveImage(a, 107278, &size);
    ASSERT_EQ(glyphs.size(), 128u * 64u);
    const auto cell = [&](uint32_t c) {
        std::vector<uint32_t> px;
        for (uint32_t y = c / 6 * 20; y < c / 6 * 20 + 20; ++y)
            for (uint32_t x = c % 6 * 20; x < c % 6 * 20 + 20; ++x) px.push_back(glyphs[y * 128 + x]);
        return px;
    };
    std::vector<std::vector<uint32_t>> digits;
    for (uint32_t d = 0; d < 10; ++d) {
        SCOPED_TRACE("digit " + std::to_string(d));
        digits.push_back(cell(d));
        uint32_t clear = 0, light = 0;
        for (uint32_t p : digits.back()) {
            clear += (p >> 24) == 0;
            light += (p >> 24) == 0xFF && ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200;
        }
        EXPECT_GT(clear, 100u) << "see-through round the figure";
        EXPECT_GT(light, 12u) << "the figure is drawn light";
        for (uint32_t e = 0; e < d; ++e) EXPECT_TRUE(digits[e] != digits[d]) << "the same figure as digit " << e;
    }
    for (uint32_t p : cell(10)) EXPECT_EQ(p >> 24, 0u) << "cell 10 is empty";
    for (uint32_t p : cell(11)) ASSERT_EQ(p, 0xFF40C0F0u) << "overlay A";

    const std::vector<uint32_t> back = ArchiveImage(a, 108152, &size);
    ASSERT_EQ(back.size(), 128u * 128u);
    const uint32_t plain = back[0], inUse = back[64 * 128];  // cells 0 and 2
    uint32_t apart = 0;
    for (uint32_t shift : {0u, 8u, 16u}) apart += uint32_t(std::abs(int((plain >> shift) & 0xFF) - int((inUse >> shift) & 0xFF)));
    EXPECT_GT(apart, 96u) << std::hex << plain << " " << inUse;

    // Model ids are 16-bit words of the item record.
    static_assert(ts::kTradeItemIcon < 0x10000);
    const std::vector<uint32_t> icon = ArchiveImage(a, ts::kTradeItemIcon, &size);
    ASSERT_EQ(icon.size(), 64u * 64u);
    // The slot shows the left 52 columns of the icon over its background.
    for (const auto& [x, y] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {50, 1}, {1, 62}, {50, 62}})
        EXPECT_EQ(icon[y * 64 + x] >> 24, 0u) << "corner " << x << ", " << y;
    EXPECT_EQ(icon[32 * 64 + 26] >> 24, 0xFFu) << "the item in the middle";
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(Path("client.dat")).c_str(), 10000), 1);
}

// The world map draws its base cells, clouds, haze, grain, trail and quest
// marker from pictures the data must hold: without them the map's layers
// draw nothing. Every base tile of the loopback world's row (row 0) and
// every fixed layer, and every detail tile of the row, is in the client's
// archive and decodes to a 32-bit picture; the tiles are opaque and of one
// size a tile set.
TEST_F(MkDataPack, TheClientArchiveHoldsTheWorldMapsPicturesOfTheLoopbackRow) {
    Make({"client", Path("client.dat")});
    HArchive a = Open(Path("client.dat"), FILE_FLAG_READ);
    ASSERT_NE(a, nullptr);
    struct Want {
        uint32_t id;
        bool     opaque;
    };
    std::vector<Want> wanted;
    const WorldDef& row = *ConstWorldGet(0);
    for (uint32_t y = 0; y < row.baseRows; ++y)
        for (uint32_t x = 0; x < row.baseColumns; ++x) wanted.push_back({ConstWorldMapGetBaseFileId(0, x, y), true});
    // The detail tiles stream in when zoomed in; opaque, of their own size.
    const size_t bases = wanted.size();
    for (uint32_t y = 0; y < row.detailRows; ++y)
        for (uint32_t x = 0; x < row.detailColumns; ++x) wanted.push_back({ConstWorldMapGetTileFileId(0, x, y), true});
    for (uint32_t id = CONST_WORLD_FILE_CLOUD_A; id <= CONST_WORLD_FILE_MARKER; ++id) wanted.push_back({id, false});
    ImgSize baseSize{}, detailSize{};
    for (size_t i = 0; i < wanted.size(); ++i) {
        const Want& w = wanted[i];
        SCOPED_TRACE(w.id);
        ASSERT_NE(w.id, 0u);
        ImgFormat  format{};
        ImgSize    size{};
        ImgLevels* img = DecodeStored(a, w.id, &format, &size);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(format, IMG_FMT_ARGB8888);
        // The device takes power-of-two sides only.
        EXPECT_EQ(size.width & (size.width - 1), 0u);
        EXPECT_EQ(size.height & (size.height - 1), 0u);
        if (w.opaque) {
            ImgSize& same = i < bases ? baseSize : detailSize;
            if (!same.width) same = size;
            EXPECT_EQ(size.width, same.width);
            EXPECT_EQ(size.height, same.height);
            const auto* px = reinterpret_cast<const uint32_t*>(img[0]);
            uint32_t    seeThrough = 0;
            for (uint32_t i = 0; i < size.width * size.height; ++i) seeThrough += (px[i] >> 24) != 0xFF;
            EXPECT_EQ(seeThrough, 0u);
        }
        ImgMemFree(img);
    }
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(Path("client.dat")).c_str(), 10000), 1);
}

// Forms from the JSON description, placed on a started layout.
class MkDataForms : public frtest::FrameTest, protected MkDataRun {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        FrameFormsReset();
        FrameComputeScreen(1024, 768);
        FrameRunLayout();
        Make({"forms", kHere + "/forms.json", Path("forms.ini")});
    }
    void TearDown() override {
        FrameFormsReset();
        FrameTest::TearDown();
    }
    // {left, top-down y, width, height} of a child inside its parent.
    static std::vector<float> TopDown(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f), p = FrameGetClientRect(FrameGetParent(f));
        return {r.left - p.left, p.top - r.top, r.right - r.left, r.top - r.bottom};
    }
    using Rects = std::map<std::u16string, std::vector<float>>;
    // The children of a parent of w x h bound to the form, by name.
    Rects Place(const char16_t* form, const std::vector<std::u16string>& names, float w, float h) {
        const FrameId p = frtest::Make("parent", 0);
        FrameSetRect(p, {0, 0}, {w, h});
        std::vector<FrameId> kids;
        for (const std::u16string& n : names) kids.push_back(frtest::Make("kid", p, 0, 0, 0, n.c_str()));
        EXPECT_NE(FrameApplyForm(p, form), 0u);
        FrameRunLayout();
        Rects out;
        for (size_t i = 0; i < kids.size(); ++i) out[names[i]] = TopDown(kids[i]);
        FrameDestroy(p);
        return out;
    }
    void ExpectDescribedRects() {
        // At the design size every control sits at its described rectangle
        // (Note grows to its minimum size); at 500 x 400 the anchors tell.
        const std::vector<std::u16string> names = {u"Title", u"Ok", u"Icon", u"Side", u"Note"};
        EXPECT_EQ(Place(u"Dialog", names, 400, 300), (Rects{{u"Title", {0, 0, 400, 20}},
                                                             {u"Ok", {300, 250, 80, 20}},
                                                             {u"Icon", {180, 100, 40, 40}},
                                                             {u"Side", {10, 30, 30, 200}},
                                                             {u"Note", {20, 234, 60, 16}}}));
        EXPECT_EQ(Place(u"Dialog", names, 500, 400), (Rects{{u"Title", {0, 0, 500, 20}},
                                                             {u"Ok", {400, 350, 80, 20}},
                                                             {u"Icon", {230, 150, 40, 40}},
                                                             {u"Side", {10, 30, 30, 300}},
                                                             {u"Note", {20, 334, 60, 16}}}));
        EXPECT_EQ(Place(u"Strip", {u"First", u"Second"}, 300, 40),
                  (Rects{{u"First", {4, 4, 100, 24}}, {u"Second", {108, 4, 100, 24}}}));
        EXPECT_EQ(FrameFormCount(), 2u);
        EXPECT_EQ(FrameFormControlCount(), 7u);
    }
};

TEST_F(MkDataForms, AFormFileFromDiskGivesTheDescribedRectangles) {
    ASSERT_TRUE(FrameLoadForms(Wide(Path("forms.ini")).c_str()));
    ExpectDescribedRects();
}

TEST_F(MkDataForms, AFormFilePackedInTheArchiveLoadsByItsFileId) {
    Make({"pack", Path("forms.dat"), "4242=" + Path("forms.ini")});
    uint32_t err = 0;
    HArchive a = FileOpenArchive(Wide(Path("forms.dat")).c_str(), FILE_FLAG_READ, &err, nullptr);
    ASSERT_NE(a, nullptr) << err;
    FileSetDefaultArchive(a);
    char16_t name[4];
    FileNameFromId(4242, name);
    EXPECT_TRUE(FrameLoadForms(name));
    ExpectDescribedRects();
    FileSetDefaultArchive(nullptr);
    HandleClose(a);
    ASSERT_EQ(ExeFileWaitClosed(Wide(Path("forms.dat")).c_str(), 10000), 1);
}

// String files from the text list, packed and read by the text cache from
// the archive under file-id names.
class MkDataStrings : public texttest::TextFixture, protected MkDataRun {
protected:
    HArchive archive = nullptr;
    std::u16string names[3];
    const char16_t* namePtrs[3] = {};

    // The text state goes with the context block before the archive closes.
    void TearDown() override {
        TextFixture::TearDown();
        if (archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(archive);
            EXPECT_EQ(ExeFileWaitClosed(Wide(Path("strings.dat")).c_str(), 10000), 1);
        }
    }
    void Check(bool packed) {
        const std::string dir = Path(packed ? "packed" : "plain");
        std::vector<std::string> args = {"strings", kHere + "/texts.txt", dir};
        if (packed) args.push_back("--packed");
        Make(args);
        // Files 0 and 2 hold the listed ids; file 1 holds none and is not made.
        EXPECT_TRUE(std::filesystem::exists(dir + "/strings-2.bin"));
        EXPECT_FALSE(std::filesystem::exists(dir + "/strings-1.bin"));
        Make({"pack", Path("strings.dat"), "501=" + dir + "/strings-0.bin", "503=" + dir + "/strings-2.bin"});
        ExeSetContext(nullptr);
        uint32_t err = 0;
        archive = FileOpenArchive(Wide(Path("strings.dat")).c_str(), FILE_FLAG_READ, &err, nullptr);
        ASSERT_NE(archive, nullptr) << err;
        FileSetDefaultArchive(archive);
        ExeSetContext(block);
        for (uint32_t i = 0; i < 3; ++i) {
            char16_t n[4];
            FileNameFromId(501 + i, n);
            names[i] = n;
            namePtrs[i] = names[i].c_str();
        }
        TextSetCacheCallback([](uint32_t) {}, TEXT_STRINGS_PER_FILE);
        TextSetLanguageFiles(0, 3, namePtrs);
        TextSetLanguage(0);
        const std::pair<uint32_t, std::u16string> want[] = {
            {1, u"Hello"}, {2, u"Rope, water (2) and a map."}, {1023, u"Last of the first file"},
            {2048, u"First of the third file"}, {2100, u"Caf\u00e9 \u2014 au lait"}, {5, u""}, {2049, u""},
        };
        for (const auto& [id, text] : want) {
            const TextWord words[2] = {TextWord(WORD_VALUE_BASE + id), 0};
            ASSERT_TRUE(TextIsValid(words));
            const Result r = Decode(words);
            EXPECT_TRUE(r.done) << id;
            EXPECT_EQ(r.text, text) << id;
        }
        EXPECT_FALSE(LoggedContains("Invalid"));
    }
};

TEST_F(MkDataStrings, PlainStringFilesDecodeToTheListedTexts) { Check(false); }
TEST_F(MkDataStrings, PackedStringFilesDecodeToTheListedTexts) { Check(true); }

}  // namespace
