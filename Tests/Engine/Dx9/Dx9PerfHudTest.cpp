// The Direct3D 9 performance display through the back end's entry: opcode
// 14 by device state, the device calls a present makes for it (from the
// call log), its text textures against FreeType's own glyphs rendered here,
// release kind 7, the window's keys, refused graph records, and the picture
// across a device loss on the headless OpenGL execution.
#include "Tests/Engine/Dx9/Dx9TestEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "Engine/Dx9/Dx9DevPrivate.h"
#include "Engine/Dx9/Dx9PerfHud.h"
#include "Engine/Dx9/Dx9Shader.h"
#include "Platform/Gfx/GfxMachine.h"

namespace {

const char16_t* const kSeries[] = {u"raw", u"smooth"};
const uint32_t        kColours[] = {0xFFFF0000, 0xFF00FF00};
const char16_t* const kToggles[] = {u"vsync", u"cap"};
uint32_t              g_getData = 0;
std::vector<std::pair<uint32_t, int32_t>> g_values;

void GetData(uint32_t id, const char16_t** name, uint32_t* seriesCount, const char16_t* const** labels,
             const uint32_t** colours, float* range, uint32_t* toggleCount, const char16_t* const** toggles,
             int32_t* selected) {
    ++g_getData;
    *seriesCount = 0;
    *toggleCount = 0;
    if (id != 1 && id != 2) return;
    *name = id == 1 ? u"Frame time" : u"Draws";
    *seriesCount = 2;
    *labels = kSeries;
    *colours = kColours;
    range[0] = 0;
    range[1] = 100;
    *toggleCount = 2;
    *toggles = kToggles;
    *selected = -1;
}
void SetValue(uint32_t id, int32_t v) { g_values.push_back({id, v}); }

struct Picture {
    uint32_t              width = 0, height = 0;
    std::vector<uint32_t> argb;
};
Picture g_pic;
void OnReadBack(void*, uint32_t, const uint32_t*, const void* src, uint32_t format, const uint32_t* size,
                uint32_t pitch) {
    g_pic = Picture{};
    if (!src || format != 0) return;
    g_pic.width = size[0];
    g_pic.height = size[1];
    for (uint32_t y = 0; y < size[1]; ++y)
        for (uint32_t x = 0; x < size[0]; ++x) {
            uint32_t v;
            memcpy(&v, static_cast<const uint8_t*>(src) + size_t(y) * pitch + 4 * x, 4);
            g_pic.argb.push_back(v & 0x00FFFFFF);
        }
}

class Dx9PerfHudTest : public Dx9DeviceTest {
protected:
    void SetUp() override {
        Dx9DeviceTest::SetUp();
        g_getData = 0;
        g_values.clear();
        table.PerfGraphGetData = GetData;
        table.PerfGraphSetValue = SetValue;
        engine.Set(2, 10, 320);
        engine.Set(2, 11, 240);
    }
    uint32_t Hud(uint32_t on) { return Exec(Dx9Rec(DDI_PERF_HUD, {on})); }
    uint32_t Sample(uint32_t graph, float a, float b) {
        samples[0] = a;
        samples[1] = b;
        return Exec(Dx9Rec(DDI_PERF_GRAPH, {graph, Addr(samples)}));
    }
    uint32_t Release(uint32_t kind, uint32_t id) { return Exec(Dx9Rec(DDI_RELEASE_ID, {kind, id})); }
    uint32_t ReadBack() { return Exec(Dx9Rec(DDI_READ_BACK, {Addr(reinterpret_cast<void*>(&OnReadBack)), 0, 0, 0, 0})); }
    uint32_t HudDraws() const { return GfxLog().Count(GfxMethod::DrawPrimitiveUP); }
    DxPerfHudPanel* Panel(uint32_t id) const {
        return dev->perfHud && id < dev->perfHud->panels.size() ? dev->perfHud->panels[id] : nullptr;
    }

    float samples[2] = {};
};

TEST_F(Dx9PerfHudTest, ShowCommandFollowsTheDeviceState) {
    ASSERT_EQ(Exec(Dx9Rec(DDI_CREATE_DEVICE, {0, Addr(&table)})), 0u);
    created = true;
    EXPECT_EQ(Hud(1), uint32_t(DDI_NO_DEVICE));  // record and window, no Direct3D device yet
    ASSERT_EQ(Exec(Dx9Rec(DDI_APPLY_PROPS, {0x2B8D})), 0u);
    dev = Record();
    EXPECT_EQ(Sample(1, 10, 10), 0u);  // no display: nothing asked of the engine
    EXPECT_EQ(g_getData, 0u);
    ASSERT_EQ(Hud(1), 0u);
    DxPerfHud* hud = dev->perfHud;
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->visible, 1u);
    ASSERT_EQ(Sample(1, 10, 10), 0u);
    EXPECT_EQ(engine.loaded.back(), std::make_pair(7u, 1u));
    GfxLog().Clear();
    ASSERT_EQ(Present(), 0u);
    EXPECT_GT(HudDraws(), 0u);
    // Off hides the display; samples keep arriving; on shows the same one.
    ASSERT_EQ(Hud(0), 0u);
    EXPECT_EQ(dev->perfHud, hud);
    ASSERT_EQ(Sample(1, 100, 100), 0u);
    EXPECT_EQ(hud->panels[1]->sampleIndex, 1u);
    GfxLog().Clear();
    ASSERT_EQ(Present(), 0u);
    EXPECT_EQ(HudDraws(), 0u);
    ASSERT_EQ(Hud(1), 0u);
    EXPECT_EQ(dev->perfHud, hud);
    GfxLog().Clear();
    ASSERT_EQ(Present(), 0u);
    EXPECT_GT(HudDraws(), 0u);
    // While lost: answer 2 (the entry folds it into 0) and change nothing.
    dev->lost = 1;
    const Dx9Words off = Dx9Rec(DDI_PERF_HUD, {0});
    EXPECT_EQ(Dx9CmdPerfHud(dev, reinterpret_cast<const DdiCommand*>(off.data())), uint32_t(DDI_LOST));
    EXPECT_EQ(hud->visible, 1u);
    dev->lost = 0;
}

TEST_F(Dx9PerfHudTest, PresentDrawsLinesSeriesAndTextsInOrder) {
    ASSERT_EQ(Create(), 0u);
    ASSERT_EQ(Hud(1), 0u);
    ASSERT_EQ(Sample(1, 50, 50), 0u);
    GfxLog().Clear();
    ASSERT_EQ(Present(), 0u);
    DxPerfHudPanel* p = Panel(1);
    ASSERT_NE(p, nullptr);
    struct Want {
        GfxMethod method;
        uint64_t  a0, a1;
    };
    const uint64_t none = ~0ull;
    auto tex = [](GfxTexture* t) { return uint64_t(reinterpret_cast<uintptr_t>(t)); };
    // 320 x 240: 64 vertices a series; 33 line segments (outlines, grid,
    // two boxes with ticks); ten labels, three headings, two names each.
    const std::vector<Want> want = {
        {GfxMethod::GetBackBuffer, none, none},
        {GfxMethod::BeginScene, none, none},
        {GfxMethod::SetTexture, 0, 0},
        {GfxMethod::SetFVF, 0x44, none},
        {GfxMethod::DrawPrimitiveUP, D3DPT_LINELIST, 33},
        {GfxMethod::DrawPrimitiveUP, D3DPT_LINESTRIP, 63},
        {GfxMethod::DrawPrimitiveUP, D3DPT_LINESTRIP, 63},
        {GfxMethod::SetFVF, 0x144, none},
        {GfxMethod::SetTexture, 0, tex(p->labelTexture)},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 20},
        {GfxMethod::SetFVF, 0x144, none},
        {GfxMethod::SetTexture, 0, tex(p->titleTexture)},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 6},
        {GfxMethod::SetFVF, 0x144, none},
        {GfxMethod::SetTexture, 0, tex(p->legendTexture)},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 4},
        {GfxMethod::SetFVF, 0x144, none},
        {GfxMethod::SetTexture, 0, tex(p->toggleTexture)},
        {GfxMethod::DrawPrimitiveUP, D3DPT_TRIANGLELIST, 4},
        {GfxMethod::EndScene, none, none},
        {GfxMethod::SetTexture, 0, 0},
        {GfxMethod::Present, none, none},
    };
    for (GfxTexture* t : {p->labelTexture, p->titleTexture, p->legendTexture, p->toggleTexture}) ASSERT_NE(t, nullptr);
    const int32_t first = GfxLog().Find(GfxMethod::GetBackBuffer);
    ASSERT_GE(first, 0);
    std::vector<std::string> got, expected;
    for (uint32_t i = uint32_t(first); i < GfxLog().Size(); ++i) {
        const GfxCall& c = GfxLog().At(i);
        const bool kept = std::any_of(want.begin(), want.end(), [&](const Want& w) { return w.method == c.method; });
        if (!kept) continue;
        const Want* shape = nullptr;
        for (const Want& w : want)
            if (w.method == c.method) shape = &w;
        got.push_back(GfxLog().Format(c, shape->a0 == none ? 0 : shape->a1 == none ? 1 : 2));
    }
    for (const Want& w : want) {
        GfxCall c{};
        c.method = w.method;
        c.arg[0] = w.a0;
        c.arg[1] = w.a1;
        expected.push_back(GfxLog().Format(c, w.a0 == none ? 0 : w.a1 == none ? 1 : 2));
    }
    // Results are compared apart: every call of the display succeeded.
    for (std::string& s : got) s = s.substr(0, s.rfind(" = "));
    for (std::string& s : expected) s = s.substr(0, s.rfind(" = "));
    EXPECT_EQ(got, expected);
    // The shader state forgot the format the display set, and stage 0 is
    // back at the plain program the manager recorded.
    EXPECT_EQ(dev->shader->currentFvf, 0xFFFFFFFFu);
    for (uint32_t state : {uint32_t(D3DTSS_COLOROP), uint32_t(D3DTSS_ALPHAOP)}) {
        uint32_t v = 0;
        dev->d3dDevice->GetTextureStageState(0, D3DTEXTURESTAGESTATETYPE(state), &v);
        EXPECT_EQ(v, uint32_t(D3DTOP_MODULATE));
        EXPECT_EQ(dev->shader->stageLast[0][state], uint32_t(D3DTOP_MODULATE));
    }
}

TEST_F(Dx9PerfHudTest, TextTexturesHoldFreeTypesGlyphsOfTheFace) {
    ASSERT_EQ(Create(), 0u);
    const char16_t* const lines[] = {u"Frame 16.7 ms", u"Legend", u"Toggles"};
    GfxTexture* t = Dx9ShaderMakeTextTexture(dev->shader, 3, lines);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Height(), 64u);
    // FreeType, here: the face's cell (ascender to descender) 16 pixels high,
    // each glyph's coverage at the pen, one line every 16 rows.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    const long cell = face->ascender - face->descender;
    FT_Set_Pixel_Sizes(face, 0, FT_UInt((16L * face->units_per_EM + cell / 2) / cell));
    const int ascent = int((face->size->metrics.ascender + 63) >> 6);
    std::vector<double> alpha(128 * 64, 0.0);
    for (int line = 0; line < 3; ++line) {
        int pen = 0;
        for (const char16_t* c = lines[line]; *c; ++c) {
            ASSERT_EQ(FT_Load_Char(face, *c, FT_LOAD_RENDER), 0);
            const FT_GlyphSlot g = face->glyph;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned k = 0; k < g->bitmap.width; ++k) {
                    const int x = pen + g->bitmap_left + int(k), y = 16 * line + ascent - g->bitmap_top + int(r);
                    if (x < 0 || x >= 128 || y < 16 * line || y >= 64) continue;
                    const double a = g->bitmap.buffer[r * unsigned(g->bitmap.pitch) + k] / 255.0;
                    double& d = alpha[size_t(y) * 128 + size_t(x)];
                    d = d * (1 - a) + a;  // white over what is there
                }
            pen += int((g->advance.x + 32) >> 6);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    D3DLOCKED_RECT r{};
    ASSERT_EQ(t->LockRect(0, &r, nullptr, D3DLOCK_READONLY), D3D_OK);
    uint32_t worst = 0, inked = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 128; ++x) {
            const uint32_t px = static_cast<const uint32_t*>(r.pBits)[y * uint32_t(r.Pitch) / 4 + x];
            ASSERT_EQ(px & 0xFFFFFF, 0xFFFFFFu);
            const int want = int(std::lround(alpha[size_t(y) * 128 + x] * 255));
            worst = std::max(worst, uint32_t(std::abs(int(px >> 24) - want)));
            inked += (px >> 24) != 0;
        }
    t->UnlockRect(0);
    t->Release();
    EXPECT_LE(worst, 1u);
    EXPECT_GT(inked, 200u);
}

TEST_F(Dx9PerfHudTest, ReleaseOfKindSevenFreesTheGraphAndItsTextures) {
    ASSERT_EQ(Create(), 0u);
    ASSERT_EQ(Hud(1), 0u);
    ASSERT_EQ(Sample(1, 1, 1), 0u);
    ASSERT_EQ(Sample(2, 1, 1), 0u);
    ASSERT_EQ(Present(), 0u);  // lays out graph 1, the one shown
    DxPerfHudPanel* p = Panel(1);
    ASSERT_NE(p, nullptr);
    std::vector<GfxTexture*> held = {p->titleTexture, p->labelTexture, p->legendTexture, p->toggleTexture};
    for (GfxTexture* t : held) {
        ASSERT_NE(t, nullptr);
        t->AddRef();
    }
    EXPECT_EQ(Release(7, 1), 0u);
    EXPECT_EQ(Panel(1), nullptr);
    for (GfxTexture* t : held) EXPECT_EQ(t->Release(), 0u);  // the display let go of every one
    EXPECT_EQ(dev->perfHud->page, 2u);                         // the next graph is shown
    EXPECT_EQ(Release(7, 1), 0u);                              // nothing left to release
    EXPECT_EQ(Release(7, 999), 0u);
    ASSERT_EQ(Release(7, 2), 0u);
    GfxLog().Clear();
    ASSERT_EQ(Present(), 0u);
    EXPECT_EQ(HudDraws(), 0u);
    EXPECT_EQ(GfxLog().Count(GfxMethod::GetBackBuffer), 0u);
}

TEST_F(Dx9PerfHudTest, WindowKeysPageAndFlipToggles) {
    ASSERT_EQ(Create(), 0u);
    ASSERT_NE(dev->window, nullptr);
    Dx9WindowProc(dev->window, DX9_WM_SYSCHAR, 'b', 0);  // no display: nothing
    ASSERT_EQ(Hud(1), 0u);
    ASSERT_EQ(Sample(1, 1, 1), 0u);
    ASSERT_EQ(Sample(2, 1, 1), 0u);
    ASSERT_EQ(Present(), 0u);
    EXPECT_EQ(dev->perfHud->page, 1u);
    Dx9WindowProc(dev->window, DX9_WM_CHAR, 9, 0);
    EXPECT_EQ(dev->perfHud->page, 2u);
    Dx9WindowProc(dev->window, DX9_WM_CHAR, 'x', 0);
    EXPECT_EQ(dev->perfHud->page, 2u);
    Dx9WindowProc(dev->window, DX9_WM_SYSCHAR, 'b', 0);
    Dx9WindowProc(dev->window, DX9_WM_SYSCHAR, 0x100 | 'w', 0);
    EXPECT_EQ(g_values, (std::vector<std::pair<uint32_t, int32_t>>{{2, int32_t(~(1u << 11))},
                                                                    {2, int32_t(~(1u << 11) & ~1u)}}));
    EXPECT_EQ(Panel(2)->dirty, 1u);
    EXPECT_EQ(Panel(1)->toggleMask, 0xFFFFFFFFu);
}

TEST_F(Dx9PerfHudTest, GraphRecordsThatCannotBeTrustedAreRefused) {
    ASSERT_EQ(Create(), 0u);
    ASSERT_EQ(Hud(1), 0u);
    samples[0] = samples[1] = 5;
    const Dx9Words bad[] = {
        Dx9Rec(DDI_PERF_GRAPH, {1}),                  // too short for its sample address
        Dx9Rec(DDI_PERF_GRAPH, {1, 0}),               // no samples
        Dx9Rec(DDI_PERF_GRAPH, {1, 0x7FFF}),          // an address the buffer does not carry
        Dx9Rec(DDI_PERF_GRAPH, {0xFFFFFF00u, Addr(samples)}),  // a graph the engine does not know
    };
    for (const Dx9Words& w : bad) EXPECT_EQ(Exec(w), 0u);
    EXPECT_EQ(g_getData, 1u);  // only the well-formed record reached the engine
    EXPECT_EQ(dev->perfHud->panels.size(), 1u);
    ASSERT_EQ(Sample(1, 5, 5), 0u);
    EXPECT_NE(Panel(1), nullptr);
}

class Dx9PerfHudGlTest : public Dx9PerfHudTest {
protected:
    void SetUp() override {
        Dx9PerfHudTest::SetUp();
        GfxSetExecution(GfxExecution::Headless);
        ASSERT_EQ(Create(), 0u);
        ASSERT_TRUE(GfxGlAttached(dev->d3dDevice)) << "no headless GL context";
    }
    uint32_t At(uint32_t x, uint32_t y) const { return g_pic.argb[size_t(y) * g_pic.width + x]; }
    // One frame: cleared black, a sample, the display over it, read back.
    void Frame(float a, float b) {
        ASSERT_EQ(Clear(7, 0xFF000000), 0u);
        ASSERT_EQ(Sample(1, a, b), 0u);
        ASSERT_EQ(ReadBack(), 0u);
        ASSERT_EQ(Present(), 0u);
    }
};

TEST_F(Dx9PerfHudGlTest, PictureIsTheSameAfterADeviceLoss) {
    ASSERT_EQ(Hud(1), 0u);
    Frame(0, 0);  // the first draw lays out; this sample is dropped
    for (int i = 0; i < 3; ++i) Frame(100, 50);
    ASSERT_EQ(g_pic.width, 320u);
    const std::vector<uint32_t> before = g_pic.argb;
    // 320 x 240: plot x 4..132, y 48..192. The outline is white, the grid grey.
    uint32_t white = 0, grey = 0, red = 0;
    for (uint32_t y = 40; y < 200; ++y)
        for (uint32_t x = 0; x < 140; ++x) {
            white += At(x, y) == 0xFFFFFF;
            grey += At(x, y) == 0x7F7F7F;
            red += At(x, y) == 0xFF0000;
        }
    EXPECT_GT(white, 200u);
    EXPECT_GT(grey, 500u);
    EXPECT_GT(red, 3u);  // the first series' samples at the maximum, on the top edge
    uint32_t text = 0;   // the legend's names, in the series colours
    for (uint32_t y = 48; y < 80; ++y)
        for (uint32_t x = 198; x < 316; ++x) text += At(x, y) != 0;
    EXPECT_GT(text, 30u);
    // Lost at a present; the next clear resets the device.
    GfxFaultLoseAt(GfxMethod::Present);
    ASSERT_EQ(Present(), 0u);
    ASSERT_TRUE(dev->lost);
    ASSERT_EQ(Clear(7, 0xFF000000), 0u);
    ASSERT_FALSE(dev->lost);
    ASSERT_EQ(Present(), 0u);
    GfxLog().Clear();
    ASSERT_EQ(Clear(7, 0xFF000000), 0u);
    ASSERT_EQ(ReadBack(), 0u);
    EXPECT_GT(HudDraws(), 0u);
    ASSERT_EQ(g_pic.argb.size(), before.size());
    EXPECT_TRUE(g_pic.argb == before) << "the display's picture changed across the loss";
}

}  // namespace
