// The icon texture cache: one texture per file id, reference counts, the
// recency order that Trim evicts by, the release bound, handles that outlive
// their entries, the conversion to 64 x 64 "DXT1" (against ImageMagick's
// conversion of the same icons), the device rule that selects it, and the
// process cache with the UI root's preload and map-change trim.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Img/ImgFmt.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Gfx/GfxLog.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/GmCtlTextureCache.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A scratch archive as the default archive, into which tests write icons by
// file id. File ids that are never written stay "content still to come": the
// engine shows its placeholder texture and nothing is logged.
class IconArchive {
public:
    IconArchive() : m_dir("iconcache") {
        m_archive = FileOpenArchive(Wide(m_dir.Dir() + "/icons.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE,
                                    nullptr, nullptr);
        EXPECT_NE(m_archive, nullptr);
        FileSetDefaultArchive(m_archive);
    }
    ~IconArchive() {
        FileSetDefaultArchive(nullptr);
        HandleClose(m_archive);
    }
    void Put(uint32_t fileId, const std::vector<uint8_t>& bytes) {
        char16_t name[4];
        FileNameFromIdStream(fileId, 0, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }

private:
    TestScratch m_dir;
    HArchive    m_archive = nullptr;
};

class IconCache : public ::testing::Test {
protected:
    void SetUp() override { m_liveBefore = GrTextureLiveCount(); }
    void TearDown() override { EXPECT_EQ(GrTextureLiveCount(), m_liveBefore) << "a texture was left open"; }

    // File ids from least to most recently used.
    static std::vector<uint32_t> Order(const CIconTextureCache& c) {
        std::vector<uint32_t> ids;
        for (const IconTextureEntry* e = c.First(); e; e = c.Next(e)) ids.push_back(e->fileId);
        return ids;
    }
    static uint32_t Refs(const CIconTextureCache& c, uint32_t id) {
        const IconTextureEntry* e = c.Find(id);
        return e ? e->refCount : 0xFFFFFFFFu;
    }

    IconArchive m_archive;
    uint32_t    m_liveBefore = 0;
};

TEST_F(IconCache, OneTexturePerFileIdSharedByEveryHolderAndKeptAtCountZero) {
    CIconTextureCache cache;
    const uint32_t    live = GrTextureLiveCount();
    HGrTexture        a = nullptr, b = nullptr;
    cache.Acquire(1001, &a);
    cache.Acquire(1001, nullptr);
    cache.Acquire(1001, &b);
    EXPECT_EQ(cache.Count(), 1u);
    EXPECT_EQ(Refs(cache, 1001), 3u);
    EXPECT_EQ(GrTextureLiveCount(), live + 1) << "the second and third Acquire loaded again";
    // Separate handles on the one texture object.
    EXPECT_NE(a, b);
    EXPECT_EQ(GrTextureFromHandle(a), GrTextureFromHandle(b));
    EXPECT_EQ(GrTextureFromHandle(a), GrTextureFromHandle(cache.Find(1001)->texture));
    HGrTexture c = nullptr;
    cache.GetTexture(1001, &c);
    EXPECT_EQ(Refs(cache, 1001), 3u) << "GetTexture takes no reference";
    EXPECT_EQ(GrTextureFromHandle(c), GrTextureFromHandle(a));
    for (int i = 0; i < 3; ++i) cache.Release(1001);
    EXPECT_EQ(Refs(cache, 1001), 0u);
    EXPECT_EQ(cache.Count(), 1u);
    // At count 0 the entry keeps its texture; a new holder gets the same one.
    HGrTexture d = nullptr;
    cache.Acquire(1001, &d);
    EXPECT_EQ(GrTextureFromHandle(d), GrTextureFromHandle(a));
    EXPECT_EQ(GrTextureLiveCount(), live + 1);
    cache.Release(1001);
    for (HGrTexture h : {a, b, c, d}) HandleClose(h);
}

// Scripts of operations on ids 1.. (A = Acquire with a handle, a = Acquire
// without, G = GetTexture, R = Release, P = Preload), then the recency order,
// then a Trim and the ids that survive it.
struct OrderCase {
    const char*           name;
    std::vector<std::pair<char, uint32_t>> ops;
    std::vector<uint32_t> order;
    uint32_t              trim;
    std::vector<uint32_t> survivors;
};

TEST_F(IconCache, TrimEvictsTheLeastRecentlyHandedOutUnreferencedEntriesFirst) {
    const OrderCase kCases[] = {
        {"loads append at the recent end",
         {{'a', 1}, {'a', 2}, {'a', 3}, {'R', 1}, {'R', 2}, {'R', 3}}, {1, 2, 3}, 1, {3}},
        {"a fetched early entry outlives a later one never fetched",
         {{'a', 1}, {'a', 2}, {'G', 1}, {'R', 1}, {'R', 2}}, {2, 1}, 1, {1}},
        {"Acquire with a handle moves a hit to the recent end",
         {{'a', 1}, {'a', 2}, {'A', 1}, {'R', 1}, {'R', 1}, {'R', 2}}, {2, 1}, 1, {1}},
        {"Acquire without a handle leaves a hit where it is",
         {{'a', 1}, {'a', 2}, {'a', 1}, {'R', 1}, {'R', 1}, {'R', 2}}, {1, 2}, 1, {2}},
        {"Preload of a cached id changes nothing",
         {{'a', 1}, {'a', 2}, {'P', 1}, {'R', 1}, {'R', 2}}, {1, 2}, 1, {2}},
        {"a preloaded id is unreferenced and goes first",
         {{'P', 1}, {'a', 2}, {'a', 3}, {'R', 3}}, {1, 2, 3}, 1, {2}},
        {"a limit at or above the count removes nothing",
         {{'a', 1}, {'a', 2}, {'R', 1}, {'R', 2}}, {1, 2}, 2, {1, 2}},
        {"referenced entries are skipped and may leave more than the limit",
         {{'a', 1}, {'a', 2}, {'a', 3}, {'R', 2}}, {1, 2, 3}, 0, {1, 3}},
        {"every entry referenced: nothing goes",
         {{'a', 1}, {'a', 2}}, {1, 2}, 0, {1, 2}},
    };
    for (const OrderCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CIconTextureCache       cache;
        std::vector<HGrTexture> handles;
        for (auto [op, id] : c.ops) {
            HGrTexture h = nullptr;
            switch (op) {
                case 'A': cache.Acquire(id, &h); break;
                case 'a': cache.Acquire(id, nullptr); break;
                case 'G': cache.GetTexture(id, &h); break;
                case 'R': cache.Release(id); break;
                case 'P': EXPECT_EQ(cache.Preload(id)->fileId, id); break;
            }
            if (h) handles.push_back(h);
        }
        EXPECT_EQ(Order(cache), c.order);
        cache.Trim(c.trim);
        EXPECT_EQ(Order(cache), c.survivors);
        EXPECT_EQ(cache.Count(), c.survivors.size());
        for (HGrTexture h : handles) HandleClose(h);
        // What is still referenced is released before the cache goes.
        for (uint32_t id : Order(cache))
            while (Refs(cache, id) > 0) cache.Release(id);
    }
}

TEST_F(IconCache, AHandedOutTextureStaysUsableAfterItsEntryIsTrimmed) {
    CIconTextureCache cache;
    HGrTexture        h = nullptr;
    cache.Acquire(77, &h);
    cache.Release(77);
    const uint32_t id = GrTextureGetId(h);
    cache.Trim(0);
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Find(77), nullptr);
    EXPECT_TRUE(DdiTextureIsValid(id)) << "the entry took the holder's texture with it";
    uint32_t size[2], levels, flags;
    DdiTextureGetLevelInfo(id, size, &levels, &flags);
    EXPECT_GT(size[0], 0u);
    HandleClose(h);
    EXPECT_FALSE(DdiTextureIsValid(id));
}

TEST_F(IconCache, TheTableDoublesUpTo1024BucketsAndEveryIdIsFoundAgain) {
    CIconTextureCache cache;
    EXPECT_EQ(cache.BucketCount(), 8u);
    constexpr uint32_t kIds = 6000;
    for (uint32_t i = 1; i <= kIds; ++i) cache.Preload(i * 7919u);
    EXPECT_EQ(cache.Count(), kIds);
    EXPECT_EQ(cache.BucketCount(), 1024u);
    for (uint32_t i = 1; i <= kIds; ++i) {
        const IconTextureEntry* e = cache.Find(i * 7919u);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->fileId, i * 7919u);
    }
    EXPECT_EQ(cache.Find(7919u * (kIds + 1)), nullptr);
    cache.Trim(0);
    EXPECT_EQ(cache.Count(), 0u);
}

// Without a map change nothing else trims; a release past the bound brings
// the count back to it, dropping the longest unused icons.
TEST_F(IconCache, AReleasePastTheBoundTrimsTheOldestUnreferencedIcons) {
    CIconTextureCache  cache;
    constexpr uint32_t kShown = ICON_TEXTURE_RELEASE_BOUND + 200;
    cache.Acquire(1, nullptr);  // held throughout: never dropped
    for (uint32_t id = 2; id <= kShown; ++id) cache.Acquire(id, nullptr);
    EXPECT_EQ(cache.Count(), kShown) << "referenced icons are all kept";
    for (uint32_t id = 2; id <= kShown; ++id) cache.Release(id);
    EXPECT_EQ(cache.Count(), ICON_TEXTURE_RELEASE_BOUND);
    EXPECT_NE(cache.Find(1), nullptr);
    EXPECT_EQ(cache.Find(2), nullptr);
    EXPECT_NE(cache.Find(kShown), nullptr);
    const std::vector<uint32_t> order = Order(cache);
    EXPECT_EQ(order.front(), 1u);
    EXPECT_EQ(order[1], kShown - ICON_TEXTURE_RELEASE_BOUND + 2);
    cache.Release(1);
}

// The icon files: an 8 x 8 "ARGB 8888" image made by NVIDIA Texture Tools
// (the image library's fixture).
std::vector<uint8_t> SmallIconFile() {
    return ReadBytes(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Img/Fixtures/nv_rgba.dds");
}

// Runs frames of the texture pump until every texture has its pixels and
// its queued copies are done (bounded: the files are in the archive).
bool PumpUntilReady(const std::vector<HGrTexture>& textures) {
    auto ready = [&] {
        for (HGrTexture t : textures) {
            uint32_t size[2], levels, flags;
            DdiTextureGetLevelInfo(GrTextureGetId(t), size, &levels, &flags);  // as a device fetches it
            if (!GrTextureRefIsReady(GrTextureRefFromHandle(t))) return false;
        }
        return true;
    };
    for (int frame = 0; frame < 1000 && !ready(); ++frame) GrTextureUpdate();
    return ready();
}

TEST_F(IconCache, ConversionAppliesToIconsLoadedAfterwardsOnly) {
    const std::vector<uint8_t> file = SmallIconFile();
    ASSERT_GT(file.size(), 128u);
    for (uint32_t id = 10; id <= 13; ++id) m_archive.Put(id, file);
    CIconTextureCache cache;
    EXPECT_EQ(cache.Conversion(), nullptr);
    cache.Preload(10);
    cache.SetConversion(&ICON_TEXTURE_CONVERSION);
    ASSERT_NE(cache.Conversion(), nullptr);
    EXPECT_EQ(cache.Conversion()->format, uint32_t(IMG_FMT_DXT1));
    cache.Preload(11);
    {
        const IconTextureFormat argb{IMG_FMT_ARGB8888, 32, 16};
        cache.SetConversion(&argb);  // copied: the caller's record may go
    }
    cache.Preload(12);
    cache.SetConversion(nullptr);
    EXPECT_EQ(cache.Conversion(), nullptr);
    cache.Preload(13);
    std::vector<HGrTexture> textures;
    for (uint32_t id = 10; id <= 13; ++id) textures.push_back(cache.Find(id)->texture);
    ASSERT_TRUE(PumpUntilReady(textures));
    struct Want {
        uint32_t fileId, format, width, height;
    } const kWant[] = {{10, IMG_FMT_ARGB8888, 8, 8},
                       {11, IMG_FMT_DXT1, 64, 64},
                       {12, IMG_FMT_ARGB8888, 32, 16},
                       {13, IMG_FMT_ARGB8888, 8, 8}};
    for (const Want& w : kWant) {
        SCOPED_TRACE(w.fileId);
        const uint32_t id = GrTextureGetId(cache.Find(w.fileId)->texture);
        uint32_t       size[2], levels, flags, format, bits;
        DdiTextureGetLevelInfo(id, size, &levels, &flags);
        DdiTextureGetFormat(id, 0, &format, &bits);
        EXPECT_EQ(format, w.format);
        EXPECT_EQ(size[0], w.width);
        EXPECT_EQ(size[1], w.height);
    }
    // A back end whose machine lacks "DXT1" takes the converted icon in one
    // of its alternatives, among them "ARGB 8888" at the same 64 x 64.
    {
        const uint32_t id = GrTextureGetId(cache.Find(11)->texture);
        bool           argbOffered = false;
        uint32_t       format, bits;
        for (uint32_t n = 1; DdiTextureGetFormat(id, n, &format, &bits); ++n) argbOffered |= format == IMG_FMT_ARGB8888;
        EXPECT_TRUE(argbOffered);
    }
    // The converted copies hold the file's pixels at (0, 0).
    std::vector<uint32_t> small(8 * 8), big(32 * 16);
    const DdiTextureLevel full{IMG_FMT_ARGB8888, 0, 0};
    DdiTextureBlt(GrTextureGetId(cache.Find(10)->texture), small.data(), &full);
    DdiTextureBlt(GrTextureGetId(cache.Find(12)->texture), big.data(), &full);
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(big[y * 32 + x], small[y * 8 + x]) << x << "," << y;
    EXPECT_EQ(Order(cache), (std::vector<uint32_t>{10, 11, 12, 13}));
}

TEST(IconCacheRule, DevicesWithoutTheCapabilityOrWithTheFlawAreConverted) {
    struct Case {
        uint32_t caps;
        bool     convert;
    } const kCases[] = {
        {0, true}, {0x8000, false}, {0x8200, true}, {0x200, true}, {0xFFFFFFFFu, true}, {0xFFFFFDFFu, false},
        {0xFFFF7FFFu, true}, {0x7FFF, true},
    };
    for (const Case& c : kCases) EXPECT_EQ(IconTextureCacheNeedsConversion(c.caps), c.convert) << std::hex << c.caps;
}

// The process cache lives from its first user to its last, and the UI root's
// calls reach it while it exists.
TEST_F(IconCache, TheProcessCacheServesTheUiRootWhileItHasUsers) {
    EXPECT_EQ(GmCtlTextureCacheGet(), nullptr);
    const uint32_t ids[] = {5, 6, 7};
    GmCtlTextureCachePreloadList(3, ids);  // no cache: nothing to do
    GmCtlTextureCacheOnMapChange();
    CIconTextureCache* first = GmCtlTextureCacheAddUser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Conversion(), nullptr) << "no device: nothing asks for a conversion";
    EXPECT_EQ(GmCtlTextureCacheAddUser(), first);
    EXPECT_EQ(GmCtlTextureCacheGet(), first);
    // A control holds icon 1; the mission client announces 150 icons.
    first->Acquire(1, nullptr);
    std::vector<uint32_t> announced;
    for (uint32_t i = 0; i < 150; ++i) announced.push_back(1000 + i);
    GmCtlTextureCachePreloadList(uint32_t(announced.size()), announced.data());
    EXPECT_EQ(first->Count(), 151u);
    EXPECT_EQ(Refs(*first, 1000), 0u);
    // The map change keeps 100: the held icon and the 99 announced last.
    GmCtlTextureCacheOnMapChange();
    EXPECT_EQ(first->Count(), ICON_TEXTURE_MAP_CHANGE_LIMIT);
    EXPECT_NE(first->Find(1), nullptr);
    EXPECT_EQ(first->Find(1050), nullptr);
    EXPECT_NE(first->Find(1051), nullptr);
    first->Release(1);
    GmCtlTextureCacheRemoveUser();
    EXPECT_EQ(GmCtlTextureCacheGet(), first);
    GmCtlTextureCacheRemoveUser();
    EXPECT_EQ(GmCtlTextureCacheGet(), nullptr);
}

class IconCacheDeathTest : public IconCache {};

TEST_F(IconCacheDeathTest, CallerErrorsAreFatal) {
    // The child re-runs the binary: a forked child would inherit locks that
    // worker threads of earlier tests hold (in the whole-binary run it
    // waited for ever on the archive's lock).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            CIconTextureCache c;
            HGrTexture        h;
            c.GetTexture(5, &h);
        },
        "e != nullptr");
    EXPECT_DEATH(
        {
            CIconTextureCache c;
            c.Preload(5);
            HGrTexture h;
            c.GetTexture(5, &h);
        },
        "refCount > 0");
    EXPECT_DEATH(
        {
            CIconTextureCache c;
            c.Acquire(5, nullptr);
            c.GetTexture(5, nullptr);
        },
        "out != nullptr");
    EXPECT_DEATH(
        {
            CIconTextureCache c;
            c.Preload(5);
            c.Release(5);
        },
        "refCount > 0");
    EXPECT_DEATH(
        {
            CIconTextureCache c;
            c.Release(5);
        },
        "e != nullptr");
    EXPECT_DEATH(
        {
            auto* c = new CIconTextureCache();
            c->Acquire(5, nullptr);
            delete c;
        },
        "refCount == 0");
    EXPECT_DEATH(GmCtlTextureCacheRemoveUser(), "g_users > 0");
}

// Icons drawn by Pillow, converted by the cache to 64 x 64 "DXT1" with the
// client's encoder, against ImageMagick's "DXT1" of the same files.
// Run by the CTest entry after Tools/Data/icon-texture-fixtures.
TEST_F(IconCache, CTEST_ConvertedIconsMatchImageMagicksDxt1) {
    const char* dir = std::getenv("VY_ICON_TEXTURE_FIXTURES");
    ASSERT_NE(dir, nullptr) << "VY_ICON_TEXTURE_FIXTURES names the fixtures' folder";
    CIconTextureCache cache;
    cache.SetConversion(&ICON_TEXTURE_CONVERSION);
    constexpr uint32_t kIcons = 3;
    HGrTexture         tex[kIcons];
    for (uint32_t n = 0; n < kIcons; ++n) {
        const std::vector<uint8_t> bytes = ReadBytes(std::string(dir) + "/icon-" + std::to_string(n) + ".dds");
        ASSERT_GT(bytes.size(), 128u);
        m_archive.Put(500 + n, bytes);
        cache.Acquire(500 + n, &tex[n]);
    }
    // The files are read and the copies into the converted textures run over
    // the next frames; each texture says when it is ready.
    ASSERT_TRUE(PumpUntilReady(std::vector<HGrTexture>(tex, tex + kIcons)));
    for (uint32_t n = 0; n < kIcons; ++n) {
        SCOPED_TRACE(n);
        const uint32_t id = GrTextureGetId(tex[n]);
        uint32_t       size[2], levels, flags, format, bits;
        DdiTextureGetLevelInfo(id, size, &levels, &flags);
        DdiTextureGetFormat(id, 0, &format, &bits);
        EXPECT_EQ(format, uint32_t(IMG_FMT_DXT1));
        ASSERT_EQ(size[0], 64u);
        ASSERT_EQ(size[1], 64u);
        std::vector<uint32_t> argb(64 * 64);
        const DdiTextureLevel full{IMG_FMT_ARGB8888, 0, 0};
        DdiTextureBlt(id, argb.data(), &full);
        const std::vector<uint8_t> ref = ReadBytes(std::string(dir) + "/ref-" + std::to_string(n) + ".rgba");
        ASSERT_EQ(ref.size(), 64u * 64u * 4u);
        double sum[4] = {0, 0, 0, 0};
        for (size_t i = 0; i < argb.size(); ++i) {
            const int ours[4] = {int(argb[i] >> 16 & 0xFF), int(argb[i] >> 8 & 0xFF), int(argb[i] & 0xFF),
                                 int(argb[i] >> 24)};
            for (int k = 0; k < 4; ++k) sum[k] += std::abs(ours[k] - int(ref[i * 4 + k]));
        }
        // The engine's encoder stops refining a block once its error is small
        // enough, so flat colours that ImageMagick keeps exactly may come out
        // a few levels off (measured: at most 4.2 on average); a wrong size,
        // place, orientation or channel order costs tens.
        for (int k = 0; k < 4; ++k) {
            EXPECT_LT(sum[k] / double(argb.size()), 5.0) << "channel " << "RGBA"[k];
            printf("icon %u channel %c: mean difference %.3f\n", n, "RGBA"[k], sum[k] / double(argb.size()));
        }
        cache.Release(500 + n);
        HandleClose(tex[n]);
    }
}

}  // namespace

namespace {

// The first user of the process cache reads the active device's capability
// flags. The Direct3D 8 back end always reports 0x200, so its icons are
// always converted; on Direct3D 9 an adapter with pixel shaders keeps the
// icons' own formats. (The client takes Direct3D 9 only with vertex shaders
// 1.1, so the shaderless machines run on Direct3D 8.)
TEST(IconCacheDevice, TheFirstUserTakesTheConversionFromTheActiveDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        int32_t     backend;
        GfxMachine (*machine)();
        bool        convert;
    } const kCases[] = {
        {"usual adapter, Direct3D 9", DDI_BACKEND_DX9, GfxMachineUsual, false},
        {"usual adapter, Direct3D 8", DDI_BACKEND_DX8, GfxMachineUsual, true},
        {"no shaders, Direct3D 8", DDI_BACKEND_DX8, GfxMachineNoShaders, true},
        {"old card, Direct3D 8", DDI_BACKEND_DX8, GfxMachineOldCard, true},
    };
    {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            const int32_t backend = c.backend;
            GfxSetMachine(c.machine());
            GfxSetExecution(GfxExecution::Headless);
            GfxLog().SetEnabled(false);
            HGrDevice device = GrDeviceCreate(backend, 0, nullptr);
            ASSERT_NE(device, nullptr);
            GrDeviceSetActivePropSet(device, 2);
            ASSERT_EQ(GrDeviceValidate(device), 1u);
            const uint32_t caps = GrDeviceGetActiveProp(nullptr, ICON_TEXTURE_CAPS_PROP);
            printf("%s: device property 19 = 0x%08x\n", c.name, caps);
            EXPECT_EQ(IconTextureCacheNeedsConversion(caps), c.convert) << std::hex << caps;
            CIconTextureCache* cache = GmCtlTextureCacheAddUser();
            if (c.convert) {
                ASSERT_NE(cache->Conversion(), nullptr);
                EXPECT_EQ(cache->Conversion()->format, uint32_t(IMG_FMT_DXT1));
                EXPECT_EQ(cache->Conversion()->width, 64u);
                EXPECT_EQ(cache->Conversion()->height, 64u);
            } else {
                EXPECT_EQ(cache->Conversion(), nullptr);
            }
            GmCtlTextureCacheRemoveUser();
            HandleClose(device);
            if (backend == DDI_BACKEND_DX9) Dx9BindShutdown();
            GrSelectBackendForget();
            GfxClearExecutionSetting();
        }
    }
    GfxSetMachine(GfxMachineUsual());
}

}  // namespace
