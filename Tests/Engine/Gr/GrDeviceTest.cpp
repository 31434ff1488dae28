// The graphics device on a back end: creation, frames, flush order, id
// releases, resets, state commands and their pending bits.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Dx9/Dx9DdiTestHook.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrUpkeepTrace.h"
#include "Tests/Engine/Gr/GrTestBackend.h"

using namespace grtest;

namespace {

class GrDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Install();
        GrPerfReset();
        GrDeviceFrameTimeFilterReset();
    }
    void TearDown() override {
        Uninstall();
        Dx9DdiTestReset();
        GrSelectBackendForget();
    }
    HGrDevice Create() {
        HGrDevice d = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
        EXPECT_NE(d, nullptr);
        return d;
    }
    // The records of one opcode among the runs since `from`.
    std::vector<std::vector<uint32_t>> Records(uint32_t opcode, size_t from = 0) {
        std::vector<std::vector<uint32_t>> out;
        for (size_t i = from; i < runs.size(); ++i) {
            const RunRec& r = runs[i];
            for (size_t at = 0; at + 8 <= r.bytes.size();) {
                const uint32_t size = r.Word(at), op = r.Word(at + 4);
                if (op == opcode) {
                    std::vector<uint32_t> words(size / 4);
                    memcpy(words.data(), &r.bytes[at], size);
                    out.push_back(words);
                }
                at += size;
            }
        }
        return out;
    }
};

// The end state: 600 frames through scene and frame ends on the Direct3D 8
// kind, with textures loaded and destroyed, a device loss and a reset.
TEST_F(GrDeviceTest, SixHundredFramesKeepFlushOrderReleasesAndResets) {
    HGrDevice device = Create();
    const uint32_t id = GrDeviceGetId(device);
    ASSERT_EQ(GrDeviceGetDefaultId(), id);
    GrDeviceSetActivePropSet(device, 2);

    static uint32_t lossAtFrame = 0, frame = 0;
    lossAtFrame = 300;
    onPresent = [](DxDevice* d, const DdiCommand*) {
        if (frame == lossAtFrame) DxDdiCallbacks()->DeviceNotifyReset(d->deviceId);
    };

    std::vector<Handle> textures;
    std::vector<uint32_t> presentFlags;
    for (frame = 1; frame <= 600; ++frame) {
        const size_t runsBefore = runs.size(), releasedBefore = released.size();
        uint32_t releasedId = 0;
        if (frame % 7 == 0) {
            // The back end holds a texture made two frames ago; it dies now.
            Handle t = NewTexture();
            DdiIdSetLoaded(id, GR_ID_TEXTURE, IdOf(t));
            textures.push_back(t);
        }
        if (frame % 7 == 2 && !textures.empty()) {
            releasedId = IdOf(textures.back());
            HandleClose(textures.back());
            textures.pop_back();
        }
        if (frame % 50 == 0) {
            Handle t = NewTexture();
            GrDeviceLoadTextures(device, 1, &t);
            HandleClose(t);  // never loaded by the back end: no release record
        }
        GrDeviceClear(device, 3, 0xFF000000u);
        if (frame % 3 == 0) GrDeviceEndScene(device);  // a second scene in the frame
        if (frame % 3 == 0) GrDeviceClear(device, 2, 0);
        ASSERT_EQ(GrDeviceEndFrame(device), 1u) << frame;
        ASSERT_FALSE(GrDeviceFrameOpen(device));

        // Every flush hands over its buffers in the order 0, 1, 2; buffer 0
        // only ever holds releases, buffer 1 requests and updates.
        std::vector<uint32_t> order = Buffers(runsBefore);
        for (size_t i = runsBefore; i < runs.size(); ++i)
            for (uint32_t op : runs[i].Opcodes()) {
                const uint32_t b = runs[i].buffer;
                const bool     fits = b == 0   ? op == DDI_RELEASE_ID
                                      : b == 1 ? (op == DDI_TEXTURE_REQUESTS || op == DDI_TEXTURE_RECT)
                                               : (op != DDI_RELEASE_ID && op != DDI_TEXTURE_REQUESTS);
                EXPECT_TRUE(fits) << frame << " buffer " << b << " opcode " << op;
            }
        const RunRec& last = runs.back();
        ASSERT_EQ(last.buffer, 2u);
        ASSERT_EQ(last.Opcodes().back(), uint32_t(DDI_END_FRAME));
        presentFlags.push_back(last.Word(last.bytes.size() - 4));
        if (releasedId) {
            // The release went out first in the first flush after the death.
            ASSERT_GE(order.size(), 2u);
            EXPECT_EQ(order[0], 0u) << frame;
            ASSERT_EQ(released.size(), releasedBefore + 1) << frame;
            EXPECT_EQ(released.back().kind, uint32_t(GR_ID_TEXTURE));
            EXPECT_EQ(released.back().id, releasedId);
            EXPECT_EQ(released.back().device, id);
            EXPECT_FALSE(GrIdIsLoaded(id, GR_ID_TEXTURE, releasedId));
        } else {
            EXPECT_EQ(released.size(), releasedBefore) << frame;
        }
        if (frame > 50) {
            // Once textures were requested, every flush starts buffer 1 with
            // the request record (zero words included).
            const size_t ones = std::count(order.begin(), order.end(), 1u);
            EXPECT_EQ(ones, 1u + (frame % 3 == 0) + (frame % 50 == 0)) << frame;
        }
    }
    EXPECT_EQ(GrPerfGetStat(GR_PERF_FRAMES, 4), 600u);
    // The loss reported during frame 300's present: counted, and the next
    // frame's end-of-frame command says "not presented", only that one.
    EXPECT_EQ(GrDeviceGetResetCount(device), 1u);
    for (uint32_t f = 1; f <= 600; ++f) EXPECT_EQ(presentFlags[f - 1], f == 301 ? 1u : 0u) << f;
    EXPECT_EQ(GrDeviceReset(device), 2u);
    EXPECT_EQ(runs.back().buffer, 3u);
    EXPECT_EQ(runs.back().Opcodes(), std::vector<uint32_t>{DDI_RESET});

    for (Handle t : textures) HandleClose(t);
    const size_t before = executed.size();
    HandleClose(device);
    EXPECT_FALSE(GrDeviceIsCreated());
    EXPECT_EQ(GrDeviceLiveCount(), 0u);
    EXPECT_EQ(DxDdiTableLength(), 0u);
    ASSERT_GT(executed.size(), before);
    EXPECT_EQ(executed.back().opcode, uint32_t(DDI_DESTROY_DEVICE));
    // The device's id and its frame-time graph's id are free again.
    EXPECT_EQ(GrIdPeek(GR_ID_DEVICE, id), nullptr);
    EXPECT_EQ(GrIdPeek(GR_ID_PERF_GRAPH, 1), nullptr);
}

TEST_F(GrDeviceTest, StubKindNeverMakesADevice) {
    EXPECT_EQ(GrDeviceCreate(DDI_BACKEND_STUB, 0, nullptr), nullptr);
    EXPECT_FALSE(GrDeviceIsCreated());
    EXPECT_EQ(GrDeviceLiveCount(), 0u);
    EXPECT_EQ(GrDeviceGetDefaultId(), GR_ID_INVALID);
    // The half-made device gave its id back: the next one gets id 1 again.
    HGrDevice d = Create();
    EXPECT_EQ(GrDeviceGetId(d), 1u);
    HandleClose(d);
    // A Direct3D 8 device whose creation the back end refuses is destroyed
    // at once, its record included.
    answer[DDI_CREATE_DEVICE] = DDI_NO_RUNTIME;
    EXPECT_EQ(GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr), nullptr);
    EXPECT_EQ(executed.back().opcode, uint32_t(DDI_DESTROY_DEVICE));
    EXPECT_EQ(DxDdiTableLength(), 0u);
}

// The back-end choice: stub, then Direct3D 9 with flag 0x800000, then 8.
TEST_F(GrDeviceTest, SelectBackendProbesInOrder) {
    struct Case {
        uint32_t dx9Result, dx9Flags;
        int32_t  chosen;
    };
    const Case cases[] = {
        {DDI_NOT_AVAILABLE, 0x800000, DDI_BACKEND_DX8},
        {DDI_OK, 0x800000, DDI_BACKEND_DX9},
        {DDI_OK, 0x000000, DDI_BACKEND_DX8},
        {DDI_OK, 0x840000, DDI_BACKEND_DX8},
    };
    static uint32_t result, flags;
    for (const Case& c : cases) {
        result = c.dx9Result;
        flags = c.dx9Flags;
        Dx9DdiTestSetHandler(DDI_ADAPTER_INFO, [](Dx9Device* d, const DdiCommand* cmd) -> uint32_t {
            EXPECT_EQ(d, nullptr);
            auto* info = reinterpret_cast<const DdiCmdAdapterInfo*>(cmd);
            EXPECT_EQ(info->buffer, 0u);
            EXPECT_EQ(info->outVideoMemory, 0u);
            *DdiAddrAs<uint32_t>(info->outCaps) = flags;
            return result;
        });
        GrSelectBackendForget();
        EXPECT_EQ(GrSelectBackend(), c.chosen) << c.dx9Flags;
        flags = 0;  // remembered: no second probe
        EXPECT_EQ(GrSelectBackend(), c.chosen);
    }
}

TEST_F(GrDeviceTest, AdapterQueriesZeroTheirOutputsAndAnswerTheResult) {
    char16_t text[8] = u"junk";
    uint32_t caps = 7, memory = 7;
    answer[DDI_ADAPTER_INFO] = DDI_NOT_AVAILABLE;
    EXPECT_EQ(GrAdapterGetInfo(DDI_BACKEND_DX8, 0, 8, text, &caps, &memory), 0u);
    EXPECT_EQ(text[0], 0);
    EXPECT_EQ(caps, 0u);
    EXPECT_EQ(memory, 0u);
    // An adapter probe leaves the entry with no device and no thread owner.
    EXPECT_EQ(DxDdiTableLength(), 0u);
    DxDdiTestSetHandler(DDI_ADAPTER_MODE, [](DxDevice*, const DdiCommand* cmd) -> uint32_t {
        auto* m = reinterpret_cast<const DdiCmdAdapterMode*>(cmd);
        EXPECT_EQ(m->adapter, 1u);
        EXPECT_EQ(m->mode, 5u);
        *DdiAddrAs<uint32_t>(m->outWidth) = 1024;
        *DdiAddrAs<uint32_t>(m->outHeight) = 768;
        *DdiAddrAs<uint32_t>(m->outBits) = 24;
        *DdiAddrAs<uint32_t>(m->outRefresh) = 60;
        return DDI_OK;
    });
    uint32_t w = 1, h = 1, b = 1, r = 1;
    EXPECT_EQ(GrAdapterEnum(DDI_BACKEND_DX8, 1, 5, &w, &h, &b, &r), 1u);
    EXPECT_EQ(w * 10000 + h, 1024u * 10000 + 768);
    EXPECT_EQ(b * 100 + r, 24u * 100 + 60);
}

TEST_F(GrDeviceTest, FogHazeClipAndViewportApplyNowFollowsTheFrame) {
    HGrDevice d = Create();
    GrDeviceSetActivePropSet(d, 2);
    ASSERT_EQ(GrDeviceValidate(d), 1u);
    ASSERT_EQ(GrDeviceGetPendingMask(d), 0u);

    struct Case {
        const char* what;
        void (*send)(HGrDevice);
        uint32_t opcode, applyWord, pendingBit;
    };
    const DdiPlane plane = {1, 0, 0, -5};
    static const DdiPlane* planeP;
    planeP = &plane;
    const Case cases[] = {
        {"fog", [](HGrDevice h) { GrDeviceSetFog(h, 0xFF102030u, 10.0f, 100.0f); }, DDI_FOG, 5, 0x40},
        {"haze", [](HGrDevice h) { GrDeviceSetHaze(h, 20.0f, 200.0f); }, DDI_HAZE, 4, 0x40},
        {"clip", [](HGrDevice h) { GrDeviceSetClipPlanes(h, 1, planeP); }, DDI_CLIP_PLANES, 2, 0x2},
        {"viewport", [](HGrDevice h) { GrDeviceSetViewport(h, {0.0f, 0.25f, 0.5f, 1.0f}); }, DDI_VIEWPORT, 6,
         0x40000},
    };
    for (const Case& c : cases) {
        for (int open = 0; open < 2; ++open) {
            ASSERT_EQ(GrDeviceValidate(d), 1u);
            if (open) GrDeviceClear(d, 1, 0);
            const size_t from = runs.size();
            c.send(d);
            EXPECT_EQ(GrDeviceGetPendingMask(d), open ? 0u : c.pendingBit) << c.what;
            if (open)
                GrDeviceEndFrame(d);
            else
                GrDeviceValidate(d);  // the pending change goes out with opcode 17
            auto recs = Records(c.opcode, from);
            ASSERT_EQ(recs.size(), 1u) << c.what;
            EXPECT_EQ(recs[0][c.applyWord], uint32_t(open)) << c.what;
        }
    }
    HandleClose(d);
}

TEST_F(GrDeviceTest, FogStackPushPopResendsTheTop) {
    HGrDevice d = Create();
    GrDeviceSetFog(d, 0x11223344u, 1.0f, 2.0f);
    EXPECT_EQ(GrDevicePushFog(d), 2u);
    GrDeviceSetFog(d, 0x55667788u, 3.0f, 4.0f);
    GrDeviceSetHaze(d, 5.0f, 6.0f);
    GrDeviceValidate(d);
    const size_t from = runs.size();
    GrDevicePopFog(d);
    GrDeviceValidate(d);
    auto fog = Records(DDI_FOG, from);
    auto haze = Records(DDI_HAZE, from);
    ASSERT_EQ(fog.size(), 1u);
    ASSERT_EQ(haze.size(), 1u);
    float start, end;
    memcpy(&start, &fog[0][3], 4);
    memcpy(&end, &fog[0][4], 4);
    EXPECT_EQ(fog[0][2], 0x11223344u);
    EXPECT_EQ(start, 1.0f);
    EXPECT_EQ(end, 2.0f);
    EXPECT_EQ(haze[0][2], 0u);  // the base entry's haze was never set
    EXPECT_DEATH(GrDevicePopFog(d), "Assertion: d->fog\\.count > 1");
    HandleClose(d);
}

TEST_F(GrDeviceTest, FrameTimeFilterCarriesLongFramesThrough) {
    // Short frames move the average; a frame of 300 ms comes out as itself
    // plus the carry, which it resets, and leaves the average alone.
    float carry = 0;
    for (int i = 0; i < 5; ++i) {
        const float x = 0.016f;
        const float t = GrDeviceFrameTimeFilter(x);
        carry += x - t;
    }
    const float out = GrDeviceFrameTimeFilter(0.3f);
    EXPECT_FLOAT_EQ(out, 0.3f + carry);
    // Carry zero now: a steady 16 ms frame after it continues from the
    // average as it stood before the long frame.
    GrDeviceFrameTimeFilterReset();
    float a = 0.03f;
    for (int i = 0; i < 5; ++i) a = a + (0.016f - a) * 0.125f, (void)GrDeviceFrameTimeFilter(0.016f);
    (void)GrDeviceFrameTimeFilter(0.3f);
    const float next = GrDeviceFrameTimeFilter(0.016f);
    EXPECT_FLOAT_EQ(next, a + (0.016f - a) * 0.125f);
}

TEST_F(GrDeviceTest, ResetReportedInAFrameMarksThatFramesEnd) {
    HGrDevice d = Create();
    onClear = [](DxDevice* dev, const DdiCommand*) { DxDdiCallbacks()->DeviceNotifyReset(dev->deviceId); };
    GrDeviceClear(d, 1, 0);
    GrDeviceEndScene(d);  // the clear executes: the back end reports its reset
    onClear = nullptr;
    GrDeviceEndFrame(d);
    auto ends = Records(DDI_END_FRAME);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0][2], 1u);
    GrDeviceClear(d, 1, 0);
    GrDeviceEndFrame(d);
    ends = Records(DDI_END_FRAME);
    EXPECT_EQ(ends.back()[2], 0u);
    EXPECT_EQ(GrDeviceGetResetCount(d), 1u);
    HandleClose(d);
}

TEST_F(GrDeviceTest, ReadPixelsEndsTheSceneAndConvertsOrZeroFills) {
    HGrDevice d = Create();
    static uint32_t source[4];
    static bool     haveSource;
    DxDdiTestSetHandler(DDI_READ_BACK, [](DxDevice*, const DdiCommand* cmd) -> uint32_t {
        auto*          c = reinterpret_cast<const DdiCmdReadBack*>(cmd);
        auto           fn = reinterpret_cast<DdiReadBackFn>(DdiAddrGet(c->callback));
        const uint32_t dst[2] = {c->width, c->height};
        const uint32_t src[2] = {2, 2};
        fn(DdiAddrGet(c->pixels), c->format, dst, haveSource ? source : nullptr, 0, src, 8);
        return DDI_OK;
    });
    source[0] = 0xFF112233u, source[1] = 0xFF445566u, source[2] = 0x80778899u, source[3] = 0x00AABBCCu;
    haveSource = true;
    GrDeviceClear(d, 1, 0);
    ASSERT_TRUE(GrDeviceInScene(d));
    uint32_t       out[4] = {1, 1, 1, 1};
    const uint32_t size[2] = {2, 2};
    EXPECT_EQ(GrDeviceReadPixels(d, 0, size, out), 1u);
    EXPECT_FALSE(GrDeviceInScene(d));
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), std::vector<uint32_t>(source, source + 4));
    // The clear went out before the read-back, in its own flush.
    EXPECT_EQ(runs[runs.size() - 1].Opcodes(), std::vector<uint32_t>{DDI_READ_BACK});
    EXPECT_EQ(runs[runs.size() - 2].Opcodes(), std::vector<uint32_t>{DDI_CLEAR});
    haveSource = false;
    uint16_t small[4] = {9, 9, 9, 9};
    EXPECT_EQ(GrDeviceReadPixels(d, 5, size, small), 1u);  // RGB 565
    EXPECT_EQ(std::vector<uint16_t>(small, small + 4), std::vector<uint16_t>(4, 0));
    EXPECT_DEATH(GrDeviceReadPixels(d, 15, size, small), "Assertion: !\\(ImgFmtGetFlags\\(format\\) & IMG_FMT_FLAG_BLOCKS\\)");  // DXT1 is refused
    HandleClose(d);
}

TEST_F(GrDeviceTest, FlushResultIsThatOfTheLastRecordOfTheLastBuffer) {
    HGrDevice d = Create();
    GrDeviceValidate(d);
    const uint32_t hot[2] = {0, 0};
    // A cursor on a device without the capability answers 7; with no later
    // record in the buffer the flush reports failure.
    answer[DDI_CURSOR] = DDI_NOT_AVAILABLE;
    GrDeviceSetCursor(d, nullptr, hot);
    EXPECT_EQ(GrDeviceEndScene(d), 0u);
    // With a record after it that succeeds, the same flush reports success.
    GrDeviceSetCursor(d, nullptr, hot);
    EXPECT_EQ(GrDeviceDisableCaps(d, 0x8000), 1u);
    EXPECT_EQ(executed[executed.size() - 2].opcode, uint32_t(DDI_CURSOR));
    answer[DDI_DISABLE_CAPS] = DDI_NOT_AVAILABLE;
    EXPECT_EQ(GrDeviceDisableCaps(d, 0x8000), 0u);
    answer[DDI_DISABLE_CAPS] = DDI_LOST;  // lost counts as done
    EXPECT_EQ(GrDeviceDisableCaps(d, 0x8000), 1u);
    HandleClose(d);
}

TEST_F(GrDeviceTest, WindowHandleComesBackThroughItsAddressWord) {
    HGrDevice d = Create();
    DxDdiTestSetHandler(DDI_GET_WINDOW, [](DxDevice*, const DdiCommand* cmd) -> uint32_t {
        auto* c = reinterpret_cast<const DdiCmdGetWindow*>(cmd);
        *DdiAddrAs<void*>(c->outWindow) = reinterpret_cast<void*>(uintptr_t(0x12345678abcull));
        return DDI_OK;
    });
    EXPECT_EQ(GrDeviceGetWindow(d), reinterpret_cast<void*>(uintptr_t(0x12345678abcull)));
    GrDeviceClear(d, 1, 0);
    EXPECT_DEATH(GrDeviceGetWindow(d), "Assertion: !d->inScene");  // not inside a scene
    GrDeviceEndFrame(d);
    HandleClose(d);
}

TEST_F(GrDeviceTest, FirstDeviceIsTheDefaultUntilItGoes) {
    HGrDevice a = Create();
    HGrDevice b = Create();
    EXPECT_EQ(GrDeviceGetDefaultId(), GrDeviceGetId(a));
    EXPECT_EQ(GrDeviceGetId(nullptr), GrDeviceGetId(a));
    HandleClose(a);
    EXPECT_FALSE(GrDeviceIsCreated());
    EXPECT_DEATH(GrDeviceClear(nullptr, 1, 0), "Assertion: g_default");
    GrDeviceSetDefault(b);
    EXPECT_EQ(GrDeviceGetDefaultId(), GrDeviceGetId(b));
    // A child device starts with its parent's property sets and title.
    GrDeviceSetProp(b, 1, 10, 640);
    GrDeviceSetActivePropSet(b, 1);
    GrDeviceSetTitle(b, u"Velmora");
    HGrDevice c = GrDeviceCreate(DDI_BACKEND_DX8, 0, b);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(GrDeviceGetActivePropSet(c), 1u);
    EXPECT_EQ(GrDeviceGetProp(c, 1, 10), 640u);
    EXPECT_STREQ(DdiDeviceGetTitle(GrDeviceGetId(c)), "Velmora");
    HandleClose(c);
    HandleClose(b);
}

TEST_F(GrDeviceTest, EndFrameRunsTheUpkeepInItsOrder) {
    HGrDevice d = Create();
    static std::vector<std::string> trace;
    static uint32_t framesAtTextureWork = 0, framesAtLights = 0;
    GrUpkeepSetTrace([](const char* name) {
        trace.push_back(name);
        if (trace.back() == "GrLightTakeFrameMax") framesAtLights = GrPerfCounters[GR_PERF_FRAMES];
        if (trace.back() == "GrTextureResetWork") framesAtTextureWork = GrPerfCounters[GR_PERF_FRAMES];
    });
    GrDeviceClear(d, 1, 0);
    trace.clear();
    GrDeviceEndFrame(d);
    GrUpkeepSetTrace(nullptr);
    const std::vector<std::string> expected = {
        "GrTextureFlushDirty", "GrModelReleaseQueue", "GrLightResetSlots",   "GrFontFrameUpdate",
        "GrLightTakeFrameMax", "GrTextureResetWork",  "GrMaterialPollFiles", "GrTextureUpdate",
        "GrTextureCubeUpdate", "FntColorTableSweep"};
    EXPECT_EQ(trace, expected);
    // The performance frame end sits between the lights and the texture work.
    EXPECT_EQ(framesAtLights, 0u);
    EXPECT_EQ(framesAtTextureWork, 1u);
    HandleClose(d);
}

}  // namespace

namespace {

TEST_F(GrDeviceTest, CallbackTableAnswersFromTheDevice) {
    HGrDevice      d = Create();
    const uint32_t id = GrDeviceGetId(d);
    // The back end got the table at creation: all 44 slots filled.
    const DdiCallbackTable* t = DxDdiCallbacks();
    auto* slots = reinterpret_cast<void* const*>(t);
    for (int i = 0; i < 44; ++i) EXPECT_NE(slots[i], nullptr) << i;
    EXPECT_EQ(t->DeviceGetTitle, &DdiDeviceGetTitle);

    EXPECT_STREQ(t->DeviceGetTitle(id), "Untitled");
    GrDeviceSetTitle(d, u"Corvane Online");
    EXPECT_STREQ(t->DeviceGetTitle(id), "Corvane Online");
    EXPECT_EQ(GrDeviceGetPendingMask(d) & 0x10000, 0x10000u);
    EXPECT_EQ(t->DeviceGetParam(id), 0u);

    uint32_t count = 9;
    EXPECT_EQ(t->DeviceGetShaderConstants(id, &count), nullptr);
    EXPECT_EQ(count, 0u);
    const float v[4] = {1, 2, 3, 4};
    GrDeviceSetConstant(d, 2, v);
    const float* c = t->DeviceGetShaderConstants(id, &count);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(std::vector<float>(c, c + 12), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(t->TransGetDepthRows, &DdiTransGetDepthRows);
    HandleClose(d);
}

}  // namespace
