// A scripted frame's command buffers, read back by the independent decoder
// Tools/Refs/Engine/Gr/gr-cmd-decode (written from the protocol's record tables) and
// compared field by field with what the script asked for. Every assigned
// opcode appears at least once.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Support/TestScratch.h"

using namespace grtest;

namespace {

// Fills in the opcode only; the fields stay for the caller to set. Use the pointer before the next
// append to the same buffer, since that may move the buffer.
template <class T>
T* Append(uint32_t device, uint32_t buffer, uint32_t opcode) {
    auto* r = static_cast<T*>(GrDeviceAppendCommand(device, buffer, sizeof(T)));
    r->hdr.opcode = opcode;
    return r;
}

// Returns the decoder's standard output. Failures come back as text too: a failed start or a
// nonzero exit status ends up in the string, so the comparison with the expected lines fails and
// shows the cause.
std::string Decode(const std::string& file) {
    const std::string cmd = "python3 " VY_SOURCE_DIR "/Tools/Refs/Engine/Gr/gr-cmd-decode " + file;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    if (status != 0) out += "\nexit status " + std::to_string(status);
    return out;
}

// The script runs against the test backend, which collects each executed buffer in runs. The
// expected text depends on the order of the calls below, because most of them only queue records
// and a later call sends them off. Moving or adding a call changes which run its records land in.
TEST(GrCmdDecode, ScriptedFrameDecodesFieldByField) {
    Install();
    GrPerfReset();
    HGrDevice d = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    ASSERT_NE(d, nullptr);
    const uint32_t dev = GrDeviceGetId(d);
    // The expected lines contain this id as a literal, so a different one is caught here, not as a
    // long text mismatch.
    ASSERT_EQ(dev, 1u);

    char16_t description[16];
    uint32_t caps, memory, w, h, bits, refresh;
    GrAdapterGetInfo(DDI_BACKEND_DX8, 0, 16, description, &caps, &memory);
    GrAdapterEnum(DDI_BACKEND_DX8, 0, 3, &w, &h, &bits, &refresh);

    Handle t1 = NewTexture(), t2 = NewTexture();
    // Checks both ids at once: 1 x 10 + 2 = 12. The expected text names the textures by these ids.
    ASSERT_EQ(IdOf(t1) * 10 + IdOf(t2), 12u);
    DdiIdSetLoaded(dev, GR_ID_TEXTURE, 1);
    // Requests are a bit set indexed by texture id, so texture 2 alone gives 1 << 2 = 0x00000004.
    GrDeviceLoadTextures(d, 1, &t2);
    const uint32_t rect[4] = {0, 0, 8, 8};
    // Neither the rectangle nor the release from the close below is written at once. Both wait for
    // the clear, where the release comes out first although it was asked for second.
    GrIdNotifyTextureRect(1, rect);
    HandleClose(t1);

    // These setters write nothing yet; their records appear when GrDeviceClear begins the scene,
    // ahead of the clear itself.
    GrDeviceSetFog(d, 0xFF102030u, 10.0f, 100.0f);
    GrDeviceSetHaze(d, 20.0f, 200.0f);
    const DdiPlane plane = {1, 0, 0, -5};
    GrDeviceSetClipPlanes(d, 1, &plane);
    GrDeviceSetViewport(d, {0.0f, 0.25f, 0.5f, 1.0f});
    GrDeviceSetActivePropSet(d, 2);
    GrDeviceClear(d, 3, 0xFF000000u);

    // A batch as the render operation writes it: the length word last.
    static float constants[10] = {};
    // An offset, not a pointer, is kept because it stays valid when the buffer moves. It is taken
    // before the batch record, so the length counts that record too: 16 bytes each for batch,
    // program and textures, plus three draws of 13 words, 48 + 3 x 52 = 204.
    const uint32_t batchAt = GrDeviceCommandOffset(dev, 2);
    auto*          batch = Append<DdiCmdDrawBatch>(dev, 2, DDI_DRAW_BATCH);
    batch->ambient = 0;
    batch->length = 0;
    auto* prog = Append<DdiCmdDrawProgram>(dev, 2, DDI_DRAW_PROGRAM);
    prog->programId = 5;
    prog->programFlags = 3;
    auto* tex = Append<DdiCmdDrawTextures>(dev, 2, DDI_DRAW_TEXTURES);
    tex->textureSetId = 6;
    tex->priority = 0.5f;
    // Part 0 sets the optional fields, part 1 leaves them empty, and part 2 is a dynamic draw
    // without vertex data. That covers both forms of each: the decoder prints an invalid id as -1
    // and a zero constants address as none.
    for (uint32_t part = 0; part < 3; ++part) {
        auto* draw = Append<DdiCmdDraw>(dev, 2, part < 2 ? DDI_DRAW_GEOSET : DDI_DRAW_DYNAMIC);
        draw->modelId = 7;
        draw->part = part;
        draw->geometryId = part < 2 ? 8 : 11;
        draw->vertexDataId = part < 2 ? 9 : GR_ID_INVALID;
        draw->viewId = 10;
        draw->materialFlags = part == 0 ? 0x2000 : 0;
        draw->color = part == 0 ? 0x7F7F7F7Fu : 0xFFFFFFFFu;
        draw->groupKey = part < 2 ? 1 : 2;
        draw->lightMask = part == 0 ? 3 : 0;
        draw->constants = part == 0 ? GrDeviceAddr(dev, 2, constants) : 0;
        draw->constantCount = part == 0 ? 2 : 0;
    }
    // The length word last, at the batch's offset (the appends may have
    // moved the buffer).
    static_cast<DdiCmdDrawBatch*>(GrDeviceCommandAt(dev, 2, batchAt))->length =
        GrDeviceCommandOffset(dev, 2) - batchAt;
    auto* light = Append<DdiCmdLight>(dev, 2, DDI_LIGHT);
    light->slot = 0;
    light->kind = 1;
    // All components are exact in binary, so the decoder's decimal text can be compared literally.
    const float diffuse[3] = {0.5f, 0.25f, 1.0f}, ambient[3] = {0, 0, 0.125f}, pos[3] = {1, 2, 3};
    memcpy(light->diffuse, diffuse, 12);
    memcpy(light->ambient, ambient, 12);
    memcpy(light->position, pos, 12);
    light->falloffStart = 4;
    light->range = 5;
    // Goes into buffer 1, which is run before buffer 2, so it is expected ahead of the clear
    // although it is appended after the draws.
    Append<DdiCmdWord>(dev, 1, DDI_PERF_HUD)->value = 1;
    static uint32_t current;
    static char16_t family[32];
    auto* info = Append<DdiCmdDriverInfo>(dev, 2, DDI_DRIVER_INFO);
    info->chars = 32;
    info->outCurrent = GrDeviceAddr(dev, 2, &current);
    info->buffer = GrDeviceAddr(dev, 2, family);
    // This command is a bare header of 8 bytes, length and opcode, so there is no record type to
    // use with Append.
    static_cast<DdiCommand*>(GrDeviceAppendCommand(dev, 2, 8))->opcode = DDI_DESTROY_WINDOW;
    GrDeviceEndScene(d);

    GrDeviceSetRenderTarget(d, t2, 1);
    // A null texture is expected as id -1 in the record.
    GrDeviceSetRenderTarget(d, nullptr, 1);
    // Writes two records, the performance graph samples and then the end of the frame.
    GrDeviceEndFrame(d);
    GrDeviceCopyToTexture(d, t2);
    const uint32_t hot[2] = {3, 4};
    // The cursor record stays queued until GrDeviceGetWindow below, so both are expected in one
    // run.
    GrDeviceSetCursor(d, t2, hot);
    GrDeviceGetWindow(d);
    GrDeviceImeControl(d, 3, 7, 8);
    GrDeviceDisableCaps(d, 0x800000);
    uint32_t pixels[4];
    const uint32_t size[2] = {2, 2};
    GrDeviceReadPixels(d, 0, size, pixels);
    // Appended by hand and sent by the reset that follows: the pending buffers 1 and 2 are run
    // first, then the reset itself in buffer 3.
    Append<DdiCmdPrepareProgram>(dev, 2, DDI_PREPARE_PROGRAM)->programId = 12;
    GrDeviceReset(d);
    // No release for texture 2 is expected, as no scene begins between this close and the
    // destruction of the device.
    HandleClose(t2);
    HandleClose(d);
    // The recorded runs are still needed below; only the backend goes away here.
    Uninstall();

    TestScratch scratch("grcmd");
    const std::string file = scratch.Path("runs.bin");
    {
        // Each run is written as three words, device, buffer and byte count, followed by its
        // bytes. The inner scope closes the stream, so that everything is on disk before the
        // decoder opens the file.
        std::ofstream out(file, std::ios::binary);
        for (const RunRec& r : runs) {
            const uint32_t head[3] = {r.device, r.buffer, uint32_t(r.bytes.size())};
            out.write(reinterpret_cast<const char*>(head), 12);
            out.write(reinterpret_cast<const char*>(r.bytes.data()), std::streamsize(r.bytes.size()));
        }
    }
    // Addresses vary between executions, so the decoder replaces them with @1, @2 and so on,
    // counted afresh in each run. Lines with two leading spaces are the records inside the batch.
    const char* expected[] = {
        "run device=1 buffer=2",
        "create-device adapter=0 callbacks=@1",
        "run device=0 buffer=3",
        "adapter-info adapter=0 chars=16 buffer=@1 caps=@2 memory=@3",
        "run device=0 buffer=3",
        "adapter-mode adapter=0 mode=3 width=@1 height=@2 bits=@3 refresh=@4",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000004",
        // The clear's begin-scene applies the properties: releases first,
        // then requests and updates, then the device's commands in order.
        "run device=1 buffer=0",
        "release kind=11 id=1",
        "run device=1 buffer=1",
        "texture-rect texture=1 left=0 top=0 right=8 bottom=8",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "fog color=0xff102030 start=10 end=100 apply=0",
        "haze start=20 end=200 apply=0",
        "clip-planes apply=0 count=1 plane=1,0,0,-5",
        "viewport x0=0 y0=0.25 x1=0.5 y1=1 apply=0",
        "apply-props mask=0xfff7ffff",
        "run device=1 buffer=1",
        "perf-hud show=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "clear flags=3 color=0xff000000",
        "draw-batch ambient=0x00000000 length=204",
        "  program program=5 flags=0x00000003",
        "  textures set=6 priority=0.5",
        "  draw-geoset model=7 part=0 geoset=8 data=9 view=10 flags=0x00002000 color=0x7f7f7f7f group=1 "
        "lights=0x00000003 constants=@1 count=2",
        "  draw-geoset model=7 part=1 geoset=8 data=9 view=10 flags=0x00000000 color=0xffffffff group=1 "
        "lights=0x00000000 constants=none count=0",
        "  draw-dynamic model=7 part=2 geometry=11 data=-1 view=10 flags=0x00000000 color=0xffffffff group=2 "
        "lights=0x00000000 constants=none count=0",
        "light slot=0 kind=1 diffuse=0.5,0.25,1 ambient=0,0,0.125 position=1,2,3 falloff=4 range=5",
        "driver-info out=@2 chars=32 buffer=@3",
        "destroy-window",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "render-target texture=2 depth=1",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "render-target texture=-1 depth=1",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "perf-graph graph=1 samples=@1",
        "end-frame reset=0",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "copy-to-texture texture=2",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "cursor texture=2 x=3 y=4",
        "get-window out=@1",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "ime request=3 arg1=7 arg2=8",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "disable-caps bits=0x00800000",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "read-back callback=@1 format=0 width=2 height=2 pixels=@2",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "prepare-program program=12",
        "run device=1 buffer=3",
        "reset",
        "run device=1 buffer=1",
        "texture-requests count=1 words=0x00000000",
        "run device=1 buffer=2",
        "destroy-device",
    };
    std::string want;
    // Every line gets a newline, the last included, to match the decoder's output exactly.
    for (const char* line : expected) want += std::string(line) + "\n";
    const std::string got = Decode(file);
    EXPECT_EQ(got, want);

    // Every assigned opcode was written and decoded.
    std::set<uint32_t> seen;
    // Each record starts with its size in bytes, then its opcode. A batch record's own size covers
    // only its 16 bytes, not the 204 of its length field, so the walk steps into the batch and
    // counts the program, texture and draw records too.
    for (const RunRec& r : runs)
        for (size_t at = 0; at < r.bytes.size(); at += r.Word(at)) seen.insert(r.Word(at + 4));
    for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) {
        // These two numbers are unassigned. Any other opcode below DDI_OPCODE_COUNT must occur in
        // the script, so adding one to the protocol fails here until the script uses it.
        if (op == 19 || op == 31) continue;
        EXPECT_TRUE(seen.count(op)) << op;
    }
}

}  // namespace
