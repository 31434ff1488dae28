// The skin and chrome tests: a started frame system on the recording device
// with the tests' text service and a preference-flag stand-in, and readers
// of what a frame's content layers hold (which archive image a model shows,
// which cell of a sheet, where it lies).
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDyn.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexInternal.h"
#include "Engine/Gr/GrTexture.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/UiCtlArt.h"

namespace skintest {

using namespace frtest;

// The preference flags the controls read.
inline uint32_t& PrefFlag69() {
    static uint32_t v = 0;
    return v;
}
inline uint32_t PrefFlag(uint32_t index) { return index == 69 ? PrefFlag69() : 0; }

// Every image id of the skins, in the order of UiCtlArt.h.
inline const std::vector<uint32_t>& AllArt() {
    static const std::vector<uint32_t> ids = [] {
        std::vector<uint32_t> v;
        for (uint32_t id = 120001; id <= 120060; ++id) v.push_back(id);
        for (uint32_t id : {UI_ART_SLIDER_TRACK, UI_ART_SLIDER_THUMB, UI_ART_SLIDER_TRACK_HIDDEN,
                            UI_ART_SLIDER_THUMB_HIDDEN})
            v.push_back(id);
        return v;
    }();
    return ids;
}

// The pixel size of each skin image.
inline FrameImageSize ArtSize(uint32_t id) {
    switch (id) {
    case UI_ART_DLG_CLOSE: case UI_ART_TIP_CLOSE: return {64, 16};
    case UI_ART_HINT_CLOSE: case UI_ART_HINT_CLOSE + 1: case UI_ART_HINT_CLOSE + 2: return {32, 16};
    case UI_ART_DLG_TITLE: return {128, 32};
    case UI_ART_DLG_BORDER: case UI_ART_DLG_BODY: case UI_ART_DLG_BODY_FILLED: case UI_ART_DLG_BODY_KIND8:
    case UI_ART_DLG_BODY_KIND16: case UI_ART_DLG_BODY_KIND24: return {128, 128};
    case UI_ART_LABEL_BANNER: return {512, 32};
    case UI_ART_BTN_CHECK: return {128, 32};
    case UI_ART_TOGGLE_MARK: return {64, 64};
    case UI_ART_SLIDER_TRACK: case UI_ART_SLIDER_TRACK_HIDDEN: return {32, 16};
    default: return {32, 32};
    }
}

// An uncompressed 32-bit TGA of one opaque colour, top row first.
inline std::vector<uint8_t> SolidTga(uint32_t w, uint32_t h, uint32_t rgb) {
    std::vector<uint8_t> out{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h),
                             uint8_t(h >> 8), 32, 0x28};
    for (uint32_t i = 0; i < w * h; ++i) {
        out.push_back(uint8_t(rgb));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(255);
    }
    return out;
}

// A scratch data archive, the default one while it lives, holding a solid
// image of the right size for every skin image id.
class ArtArchive {
public:
    // Solid images, or with `dir` the files "art-<id>.tga" written there.
    explicit ArtArchive(const std::string& dir = std::string()) : scratch_("uiskin") {
        archive_ = FileOpenArchive(scratch_.WPath("data.dat").c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, nullptr,
                                   nullptr);
        EXPECT_NE(archive_, nullptr);
        if (!archive_) return;
        FileSetDefaultArchive(archive_);
        for (uint32_t id : AllArt()) {
            if (!dir.empty()) {
                std::ifstream in(dir + "/art-" + std::to_string(id) + ".tga", std::ios::binary);
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
                if (!bytes.empty()) Put(id, bytes);
                continue;
            }
            const FrameImageSize size = ArtSize(id);
            Put(id, SolidTga(size.width, size.height, 0x102030u + id * 0x030507u));
        }
    }
    ~ArtArchive() {
        FileSetDefaultArchive(nullptr);
        if (archive_) HandleClose(archive_);
    }
    void Put(uint32_t id, const std::vector<uint8_t>& bytes) {
        HFile f = FileOpen(UiCtlArtName(id), FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }

private:
    TestScratch scratch_;
    HArchive    archive_ = nullptr;
};

inline std::vector<HandleRecord*> Models(FrameId f, uint32_t layer) {
    const IFrame::CFrame* c = IFrame::FrameFromId(f);
    if (layer >= c->content.layers.size()) return {};
    return c->content.layers[layer];
}

inline CIGrTextureRef* TextureOf(HandleRecord* m) {
    return GrModelFromHandle(m)->parts[0]->material->set->textures[0];
}

// The archive image a model shows (0 for none of the skins').
inline uint32_t ArtOf(HandleRecord* m) {
    CIGrTextureRef* t = TextureOf(m);
    for (uint32_t id : AllArt())
        if (GrTextureRefFromHandle(FrameImageFileCache(UiCtlArtName(id))) == t) return id;
    return 0;
}
inline std::vector<uint32_t> ArtOn(FrameId f, uint32_t layer) {
    std::vector<uint32_t> out;
    for (HandleRecord* m : Models(f, layer)) out.push_back(ArtOf(m));
    return out;
}

struct Vertex {
    float x, y, z, u, v;
};
inline std::vector<Vertex> VerticesOf(HandleRecord* m) {
    GrModel* gm = GrModelFromHandle(m);
    // Vertices the control rewrites in place live in dynamic geometry.
    if (const auto* d = dynamic_cast<const CIGrDynaset*>(gm->parts[0]->dynamic)) {
        std::vector<Vertex> out(d->vertexCount);
        if (d->fvf == 0x101u) std::memcpy(out.data(), d->vertices.data, d->vertexCount * sizeof(Vertex));
        return out;
    }
    uint32_t gid = 0, vid = 0;
    GrGeosetGetIds(gm->parts[0]->geoset, &gid, &vid);
    uint32_t count = 0;
    const uint8_t* bytes = nullptr;
    Fvf fvf = 0;
    DdiGeosetGetVertices(vid, &count, &bytes, &fvf);
    std::vector<Vertex> out(count);
    if (fvf == 0x101u) std::memcpy(out.data(), bytes, count * sizeof(Vertex));
    return out;
}
// The rectangle a model covers.
inline FrameRect BoundsOf(HandleRecord* m) {
    FrameRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vertex& v : VerticesOf(m)) {
        r.left = std::min(r.left, v.x), r.bottom = std::min(r.bottom, v.y);
        r.right = std::max(r.right, v.x), r.top = std::max(r.top, v.y);
    }
    return r;
}
// The cell a quad shows of a sheet of cells, counted along the rows from
// the top left.
inline uint32_t CellOf(HandleRecord* m, uint32_t cellW, uint32_t cellH, uint32_t sheetW, uint32_t sheetH) {
    float u = 1e9f, v = 1e9f;
    for (const Vertex& x : VerticesOf(m)) u = std::min(u, x.u), v = std::min(v, x.v);
    const uint32_t col = uint32_t(std::floor(u * sheetW / cellW)), row = uint32_t(std::floor(v * sheetH / cellH));
    return row * (sheetW / cellW) + col;
}
inline uint32_t ColourOf(HandleRecord* m) { return GrModelFromHandle(m)->parts[0]->colour; }

inline void ExpectRect(const FrameRect& got, const FrameRect& want, const char* what) {
    EXPECT_NEAR(got.left, want.left, 0.01) << what;
    EXPECT_NEAR(got.bottom, want.bottom, 0.01) << what;
    EXPECT_NEAR(got.right, want.right, 0.01) << what;
    EXPECT_NEAR(got.top, want.top, 0.01) << what;
}

class SkinTest : public CycleTest {
protected:
    std::unique_ptr<ArtArchive> art;
    // Where the skin images come from: generated solid ones by default.
    virtual std::string ArtDir() const { return {}; }
    void SetUp() override {
        art = std::make_unique<ArtArchive>(ArtDir());
        CycleTest::SetUp();
        TextStub::Bind();
        PrefFlag69() = 0;
        static const CtlServices services{nullptr, nullptr, nullptr, nullptr, nullptr, PrefFlag, nullptr};
        CtlSetServices(&services);
    }
    void CloseDevice() override {
        FrameFlushImageCache();  // the cached textures go before their device
        CycleTest::CloseDevice();
    }
    void TearDown() override {
        CycleTest::TearDown();
        art.reset();
        CtlSetServices(nullptr);
        TextStub::Unbind();
    }
    static FrameRect Insets(FrameId f) {
        float in[4] = {0, 0, 0, 0};
        FrameDispatch(f, FRAME_MSG_INSETS_QUERY, reinterpret_cast<uintptr_t>(in), 0);
        return {in[0], in[1], in[2], in[3]};
    }
    // The hit code of a point of the outer rectangle (B-relative), the
    // older handlers answering `before`.
    static uint32_t HitAt(FrameId f, float x, float y, float w, float h, uint32_t before = 1) {
        uint32_t result = before;
        FrameHitRecord r{x, y, w, h, &result};
        FrameDispatch(f, FRAME_MSG_HIT_OUTER, reinterpret_cast<uintptr_t>(&r), 0);
        return result;
    }
    static FrameSize Query(FrameId f) {
        float answer[2] = {0, 0};
        FrameSizeQuery q{1000, 1000, answer};
        FrameDispatch(f, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        return {answer[0], answer[1]};
    }
    // Repaints every layer of the frame on the next content pass and runs it.
    void Repaint(FrameId f, uint32_t mask = 0xFFFFFFFFu) {
        FrameInvalidateLayers(f, mask);
        Tick();
    }
};

}  // namespace skintest
