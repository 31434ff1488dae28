// One window through the whole frame system: a form file places its
// children, the nonclient code moves and resizes it from a recorded pointer
// session, the title and a body text are decoded, the body text is laid out
// and drawn, icons come from an image list, and the font set and size tier
// change under it. Each step is checked by state: rectangles, the frame
// messages, the content models (their number and where their transforms
// put them) and the laid-out lines. FrWindowShot runs the same scenario on a
// headless device (Direct3D 8 or 9) with solid quads behind the frames and compares
// the frame drawn at each step with a reference picture.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/grint.h"
#include "Engine/Img/ImgMem.h"
#include "Shell/Evt.h"
#include "Shell/EvtRec.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/FrameSession.h"
#include "Tests/Engine/Frame/FrameShot.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"

using namespace frtest;

namespace {

using Log = std::vector<std::string>;
using Rect = std::vector<float>;

const GrModel* Gm(const HandleRecord* h) { return static_cast<const GrModel*>(h->object); }
// Where a content model's drawing transform puts the frame-local origin.
FramePoint Origin(const HandleRecord* h) {
    const GrCombiner& c = Gm(h)->combiner;
    const GrTransMatrix& t = c.slotMatrices.data[c.boneSlot.data[0]];
    return {t.m[0][3], t.m[1][3]};
}

std::vector<HandleRecord*> Models(FrameId f, uint32_t layer) {
    HandleRecord* m[64];
    const int32_t n = FrameContentCollectLayer(f, layer, m, 64);
    return n > 0 ? std::vector<HandleRecord*>(m, m + n) : std::vector<HandleRecord*>{};
}

// {left, top-down y, width, height} of a child inside its parent's client.
Rect TopDown(FrameId f) {
    const FrameRect r = FrameGetOuterRect(f), p = FrameGetClientRect(FrameGetParent(f));
    return {r.left - p.left, p.top - r.top, r.right - r.left, r.top - r.bottom};
}
Rect Outer(FrameId f) {
    const FrameRect r = FrameGetOuterRect(f);
    return {r.left, r.bottom, r.right, r.top};
}

HGrTexture Solid(uint32_t colour) {
    const ImgSize size{32, 32};
    ImgLevels* img = ImgMemAlloc(IMG_FMT_ARGB8888, size, 1, nullptr);
    for (uint32_t i = 0; i < 32 * 32; ++i) reinterpret_cast<uint32_t*>(img[0])[i] = colour;
    return GrTextureCreate(img, IMG_FMT_ARGB8888, size, 1, GR_TEXTURE_ADOPT);
}

std::vector<uint16_t> Encoded(const std::u16string& s) {
    std::vector<uint16_t> e(s.begin(), s.end());
    e.push_back(0);
    return e;
}

constexpr char16_t kBody[] =
    u"The caravan leaves at dawn; bring water, rope and the map of the northern passes.";

class FrWindowScene : public CycleTest {
protected:
    FrameId win = 0, caption = 0, closeBox = 0, body = 0, icons = 0, ok = 0;
    HFrameImageList list = nullptr;
    std::vector<uint32_t> cells;
    std::u16string bodyText;             // as decoded
    std::vector<std::u16string> lines;   // the body's last layout
    std::vector<float> lineHeights;
    std::vector<FrameRect> lineRects;    // in the body's client
    uint32_t bodyPaints = 0;

    void SetUp() override {
        CycleTest::SetUp();
        TextStub::Bind();
        FrameFontsReset();
        FrameFormsReset();
        // Set 0 draws at 12 pixels, set 1 at 20 and, at tier 1, at 30.
        FrameDefineFont(0, 0, 0, 0, FrameFontDesc{0, 12}, 0, nullptr, nullptr);
        FrameDefineFont(1, 0, 0, 0, FrameFontDesc{0, 20}, 0, nullptr, nullptr);
        FrameDefineFont(1, 1, 0, 0, FrameFontDesc{0, 30}, 0, nullptr, nullptr);
        FrameDefineTextStyle(0, 0, 0, 0xFFE0E0C0u, u"Body");
        list = FrameImageListCreate(IMG_FMT_ARGB8888, 0, 0, 32, 32);
        ASSERT_NE(list, nullptr);
        for (uint32_t colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u}) {
            const uint32_t cell = FrameImageListAllocCell(list);
            HGrTexture t = Solid(colour);
            FrameImageListBlit(list, cell, t, 0, 0, 0, 0);
            HandleClose(t);
            cells.push_back(cell);
        }
    }
    void TearDown() override {
        if (FrameIsValid(win)) FrameDestroy(win);
        HandleClose(list);
        CycleTest::TearDown();
        TextStub::Unbind();
        FrameFormsReset();
        FrameFontsReset();
    }

    void BuildWindow() {
        // A private copy of the form file: reading opens lock the file, and
        // the scene runs in several test processes at once.
        const TestScratch scratch("window-form");
        const std::string path =
            TestScratchCopy(scratch, VY_SOURCE_DIR "/Tests/Engine/Frame/window-form.ini", "window-form.ini");
        const bool loaded = FrameLoadForms(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_TRUE(loaded);
        win = Box("win", 0, 100, 100, 300, 200);
        FrameSetMinSize(win, {200, 150});
        // Nonclient parts: 5-unit edges and corners, the caption above.
        On(win, FRAME_MSG_HIT_OUTER, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            FrameCallNext(r, w, l);
            auto* h = reinterpret_cast<FrameHitRecord*>(w);
            if (*h->result == 0) return 0;
            const bool L = h->x < 5, R = h->x >= h->width - 5, B = h->y < 5, T = h->y >= h->height - 5;
            uint32_t code = FRAME_PART_CLIENT;
            if (T && L) code = FRAME_PART_TOP_LEFT;
            else if (T && R) code = FRAME_PART_TOP_RIGHT;
            else if (B && R) code = FRAME_PART_BOTTOM_RIGHT;
            else if (B && L) code = FRAME_PART_BOTTOM_LEFT;
            else if (T) code = FRAME_PART_TOP;
            else if (R) code = FRAME_PART_RIGHT;
            else if (B) code = FRAME_PART_BOTTOM;
            else if (L) code = FRAME_PART_LEFT;
            else if (h->y >= h->height - 20) code = FRAME_PART_CAPTION;
            *h->result = code;
            return 0;
        });
        caption = Make("caption", win, 0, 0, 0, u"Caption");
        closeBox = Make("close", win, 0, 0, 0, u"close");
        body = Make("body", win, 0, 0, 0, u"BODY");
        icons = Make("icons", win, 0, 0, 0, u"Icons");
        ok = Make("ok", win, 0, 0, 0, u"Ok");
        FrameSetMouseMask(caption, 0, 0xFFFFFFFFu);  // the caption belongs to the window's chrome
        ASSERT_EQ(FrameApplyForm(win, u"window"), 5u);
        // The close box lies on the caption: a higher layer draws it after
        // the caption. Siblings of one layer share draw commands, inside
        // which the engine orders the models by material ids, not by frame.
        FrameSetLayer(closeBox, 1);

        const uint16_t title[] = {'C', 'a', 'r', 'a', 'v', 'a', 'n', 0};
        FrameSetTitle(win, title);
        const std::vector<uint16_t> encoded = Encoded(kBody);
        FrameDecodeText(body, encoded.data(), 7);
        On(body, FRAME_MSG_TEXT_DECODED, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            auto* d = reinterpret_cast<FrameDecodedTextRecord*>(w);
            EXPECT_EQ(d->cookie, 7u);
            bodyText = d->text;
            FrameInvalidateLayers(r->frame, 1u << 2);
            return 0;
        });
        // The body lays its text out in its client rectangle and draws it
        // into layer 2; a new font set or UI scale lays it out again.
        On(body, FRAME_MSG_PAINT, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            auto* c = reinterpret_cast<FrameContentRecord*>(w);
            if (!(c->layers & (1u << 2)) || bodyText.empty()) return 0;
            ++bodyPaints;
            Array<FrameTextLine> out{};
            FrameTextResults res{FRAME_RESULT_LINES, {}, 0, &out, {0, 0}};
            FrameAddText(r->frame, bodyText.c_str(), uint32_t(bodyText.size()), {0, 0, c->width, c->height}, 0, -1,
                         0, 0, &res, nullptr, 2);
            lines.clear();
            lineHeights.clear();
            lineRects.clear();
            for (uint32_t i = 0; i < out.count; ++i) {
                lines.emplace_back(out.data[i].text, out.data[i].drawn);
                lineHeights.push_back(out.data[i].rect.top - out.data[i].rect.bottom);
                lineRects.push_back(out.data[i].rect);
            }
            ArrayDestroy(&out);
            return 0;
        });
        for (uint32_t msg : {uint32_t(FRAME_MSG_FONT_SET), uint32_t(FRAME_MSG_SCREEN_SIZE)}) {
            On(body, msg, [this](FrameMsgRecord*, uintptr_t, uintptr_t) -> uint32_t {
                FrameInvalidateLayers(body, 1u << 2);
                return 0;
            });
            FrameRegisterBroadcast(body, msg);
        }
        On(icons, FRAME_MSG_PAINT, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
            auto* c = reinterpret_cast<FrameContentRecord*>(w);
            if (!(c->layers & (1u << 2))) return 0;
            for (uint32_t i = 0; i < cells.size(); ++i)
                FrameAddImageListCell(r->frame, {float(i) * 34, 0, float(i) * 34 + 32, 32}, list, cells[i], 2, nullptr);
            return 0;
        });
    }

    void Scenario();
    // What a fixture on a real device adds: content to see, and the
    // comparison of the frame drawn at each step with its reference.
    virtual void Decorate() {}
    virtual void Shot(const char*) {}

    // The state every step checks, gathered in one place.
    struct StepState {
        Rect win, caption, closeBox, body, icons, ok;
        std::vector<FramePoint> iconOrigins, lineOrigins;
        bool listMatchesRebuild;
    };
    StepState Step() {
        StepState s{Outer(win), TopDown(caption), TopDown(closeBox), TopDown(body), TopDown(icons), TopDown(ok),
                    {}, {}, false};
        for (HandleRecord* m : Models(icons, 2)) s.iconOrigins.push_back(Origin(m));
        for (HandleRecord* m : Models(body, 2)) s.lineOrigins.push_back(Origin(m));
        // The render cache's list as kept equals one built from scratch.
        uint32_t n = 0, m = 0;
        const FrameCacheCommand* c = FrameCacheGetCommands(&n);
        std::vector<FrameCacheCommand> kept(c, c + n);
        HandleRecord* const* ml = FrameCacheGetModels(&m);
        std::vector<HandleRecord*> keptModels(ml, ml + m);
        IFrame::FrCacheDropCommands();
        c = FrameCacheGetCommands(&n);
        ml = FrameCacheGetModels(&m);
        s.listMatchesRebuild = n == kept.size() && m == keptModels.size() &&
                               std::equal(kept.begin(), kept.end(), c,
                                          [](const FrameCacheCommand& a, const FrameCacheCommand& b) {
                                              return a.kind == b.kind && a.a == b.a && a.b == b.b;
                                          }) &&
                               std::equal(keptModels.begin(), keptModels.end(), ml);
        return s;
    }
    // The controls' places for a window client of w x h, from the form.
    static std::vector<Rect> FormPlaces(float w, float h) {
        const float dw = w - 300, dh = h - 200;
        return {{0, 0, 300 + dw, 20}, {282 + dw, 2, 16, 16}, {10, 30, 280 + dw, 120 + dh}, {10, 160 + dh, 136, 32},
                {210 + dw, 170 + dh, 80, 20}};
    }
    void ExpectPlaces(const StepState& s, float w, float h, const char* step) {
        const std::vector<Rect> want = FormPlaces(w, h);
        EXPECT_EQ(s.caption, want[0]) << step;
        EXPECT_EQ(s.closeBox, want[1]) << step;
        EXPECT_EQ(s.body, want[2]) << step;
        EXPECT_EQ(s.icons, want[3]) << step;
        EXPECT_EQ(s.ok, want[4]) << step;
    }
    // The drawing transforms put the models at their frame's client origin
    // on the pixel grid.
    void ExpectModelsFollow(const StepState& s, const char* step) {
        const FrameRect ir = FrameGetClientRect(icons), br = FrameGetClientRect(body);
        const FramePoint io = FrameSnapPoint({ir.left, ir.bottom}), bo = FrameSnapPoint({br.left, br.bottom});
        ASSERT_EQ(s.iconOrigins.size(), 4u) << step;
        for (const FramePoint& o : s.iconOrigins) {
            EXPECT_NEAR(o.x, io.x, 1e-3) << step;
            EXPECT_NEAR(o.y, io.y, 1e-3) << step;
        }
        ASSERT_EQ(s.lineOrigins.size(), lines.size()) << step;
        for (const FramePoint& o : s.lineOrigins) {
            EXPECT_NEAR(o.x, bo.x, 1e-3) << step;
            EXPECT_NEAR(o.y, bo.y, 1e-3) << step;
        }
        EXPECT_TRUE(s.listMatchesRebuild) << step;
    }
    static void ExpectNear(const Rect& got, const Rect& want, const char* step) {
        ASSERT_EQ(got.size(), want.size()) << step;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << step << " [" << i << "]";
    }
    // The decoded text again from the lines: breaks fall on spaces.
    std::u16string Joined() const {
        std::u16string out;
        for (const std::u16string& l : lines) out += (out.empty() ? u"" : u" ") + l;
        return out;
    }
};

void FrWindowScene::Scenario() {
    BuildWindow();
    Decorate();
    Tick();
    // Before the text service answers: no title, no body text.
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"");
    EXPECT_TRUE(Models(body, 2).empty());
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"Caravan");
    EXPECT_EQ(bodyText, kBody);
    StepState s = Step();
    EXPECT_EQ(s.win, (Rect{100, 100, 400, 300}));
    ExpectPlaces(s, 300, 200, "placed by the form");
    Shot("placed");
    ASSERT_GE(lines.size(), 2u);  // 280 units wrap the sentence
    EXPECT_EQ(Joined(), std::u16string(kBody));
    for (float h : lineHeights) EXPECT_NEAR(h, FrameGetFontHeight(body), 1e-3);
    EXPECT_EQ(Models(body, 2).size(), lines.size());  // one glyph model per line
    ExpectModelsFollow(s, "placed by the form");
    const uint32_t paintsBefore = bodyPaints;
    TakeLog();

    // Moved by its caption, then resized by its bottom-right corner. A
    // moved window keeps its distance from the screen's top.
    Session move;
    move.Tick();
    move.Drag({{200, 290}, {206, 296}, {240, 550}});     // caption: (+40, +260)
    move.Drag({{438, 362}, {444, 356}, {488, 332}});     // corner: right +50, bottom -30
    EXPECT_EQ(move.Play(), 2u + 2 * (2 + 2 * 3 + 3));
    EXPECT_EQ(Only(TakeLog(), {FRAME_MSG_MOVE_BEGIN, FRAME_MSG_MOVE_END, FRAME_MSG_RESIZE_BEGIN,
                               FRAME_MSG_RESIZE_END}),
              (Log{"win 56", "win 57", "win 58", "win 59"}));
    s = Step();
    ExpectNear(s.win, {140, 330, 490, 560}, "moved and resized");
    ExpectPlaces(s, 350, 230, "moved and resized");
    ExpectModelsFollow(s, "moved and resized");
    Shot("moved");
    EXPECT_GT(bodyPaints, paintsBefore);  // a wider body lays its text out again
    EXPECT_EQ(Joined(), std::u16string(kBody));
    const float fromTop = 768 - 560;

    // A new font set: a UI scale of 20 / 12, the text laid out again, the
    // title decoded again.
    const uint32_t paintsAtSet = bodyPaints;
    FrameSetFontSet(1, 0);
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"");
    TextStub::CompleteAll();
    Tick();
    EXPECT_EQ(std::u16string(FrameGetTitle(win)), u"Caravan");
    EXPECT_GT(bodyPaints, paintsAtSet);
    EXPECT_NEAR(FrameGetPixelSize(), 12.0f / 20.0f, 1e-5);
    EXPECT_NEAR(FrameGetFontHeight(body) / FrameGetPixelSize(), 20, 1e-3);  // pixels
    float top = FrameGetScreenSize().height - fromTop;
    s = Step();
    ExpectNear(s.win, {140, top - 230, 490, top}, "font set 1");
    ExpectPlaces(s, 350, 230, "font set 1");
    ExpectModelsFollow(s, "font set 1");
    Shot("fontset");
    for (float h : lineHeights) EXPECT_NEAR(h, FrameGetFontHeight(body), 1e-3);
    EXPECT_EQ(Joined(), std::u16string(kBody));

    // Size tier -3: the same glyphs, the UI at 0.7 of its size.
    const uint32_t paintsAtTier = bodyPaints;
    FrameSetFontSizeTier(-3);
    Tick();
    EXPECT_GT(bodyPaints, paintsAtTier);
    EXPECT_NEAR(FrameGetPixelSize(), 1 / 0.7f, 1e-5);
    EXPECT_NEAR(FrameGetFontHeight(body) / FrameGetPixelSize(), 20, 1e-3);
    top = FrameGetScreenSize().height - fromTop;
    s = Step();
    ExpectNear(s.win, {140, top - 230, 490, top}, "tier -3");
    ExpectPlaces(s, 350, 230, "tier -3");
    ExpectModelsFollow(s, "tier -3");
    Shot("tier");
    EXPECT_EQ(Joined(), std::u16string(kBody));

    // A drag under the new scale moves the window by UI units.
    Session again;
    again.Drag({{300, top - 8}, {306, top - 2}, {280, top - 18}});   // caption: (-20, -10)
    again.Play();
    s = Step();
    ExpectNear(s.win, {120, top - 240, 470, top - 10}, "moved at tier -3");
    ExpectPlaces(s, 350, 230, "moved at tier -3");
    ExpectModelsFollow(s, "moved at tier -3");
    Shot("tiermoved");
}

TEST_F(FrWindowScene, AFormWindowMovesResizesAndFollowsFontChanges) { Scenario(); }

// The scenario on a headless device (Direct3D 8 or 9): every frame gets a solid
// quad in layer 0 (the body's text and the icons draw over theirs), the
// screen is cleared before the frame system draws, and the picture of the
// frame each step ends with is compared with the reference painted by
// Tools/Refs/Engine/Frame/frame-window-shots (directory in VY_FRAME_SHOTS).
class FrWindowShot : public FrWindowScene, protected ShotKit {
protected:
    // Breaks the scene on purpose, to show that the comparison catches it:
    // a missing child; text checked against line boxes six pixels to the
    // right of where the layout put them; a stray word drawn over the body
    // below its laid-out lines (by a child of the body).
    enum class Fault { None, NoCloseBox, LinesShifted, StrayText } fault = Fault::None;

    HandleRecord* OpenDevice() override { return OpenShotDevice(1024, 768); }
    void CloseDevice() override { CloseShotDevice(); }
    void SetUp() override {
        if (!FindReferences()) GTEST_SKIP() << "VY_FRAME_SHOTS names no reference directory";
        FrWindowScene::SetUp();
        ASSERT_TRUE(real->attached) << "no headless OpenGL";
    }
    // A solid quad over the frame's client in layer 0, before what the
    // frame's own paint hook draws.
    void Back(FrameId f, uint32_t rgb) {
        HGrMaterial m = Fill(rgb);
        const auto key = std::make_pair(f, uint32_t(FRAME_MSG_PAINT));
        const Hook own = S().hooks.count(key) ? S().hooks[key] : Hook{};
        On(f, FRAME_MSG_PAINT, [m, own](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            auto* c = reinterpret_cast<FrameContentRecord*>(w);
            if (c->layers & 1u) FrameAddImage(r->frame, {0, 0, c->width, c->height}, m, {1, 1}, {0, 0}, 0, nullptr);
            return own ? own(r, w, l) : 0;
        });
        FrameInvalidateLayers(f, 1u);
    }
    void Decorate() override {
        Back(win, 0x405070);
        Back(caption, 0x903030);
        if (fault != Fault::NoCloseBox) Back(closeBox, 0xE0E020);
        Back(body, 0x183818);
        Back(ok, 0x3090B0);
        if (fault == Fault::StrayText) {
            // A child of the body near its bottom, with text and no background.
            const FrameId stray = Box("stray", body, 20, 4, 100, 24);
            On(stray, FRAME_MSG_PAINT, [](FrameMsgRecord* r, uintptr_t w, uintptr_t) -> uint32_t {
                auto* c = reinterpret_cast<FrameContentRecord*>(w);
                if (c->layers & (1u << 2))
                    FrameAddText(r->frame, u"stray", 5, {0, 0, c->width, c->height}, 0, -1, 0, 0, nullptr, nullptr, 2);
                return 0;
            });
            FrameInvalidateLayers(stray, 1u << 2);
        }
        ClearAndCaptureEachFrame(win, real.get(), &picture);
    }
    // The body's laid-out lines in pixels: the line records' columns, and
    // their rows, which must be the ones the reference expects.
    std::vector<LineBox> LineBoxes(const char* step) {
        const float P = FrameGetPixelSize(), hu = FrameGetScreenSize().height;
        const FrameRect br = FrameGetClientRect(body);
        const FramePoint o = FrameSnapPoint({br.left, br.bottom});
        const auto rows = ReadLineRows(refs, step);
        EXPECT_LE(lineRects.size(), rows.size()) << step;
        std::vector<LineBox> boxes;
        for (size_t k = 0; k < lineRects.size(); ++k) {
            const FrameRect& r = lineRects[k];
            LineBox b{(o.x + r.left) / P, (hu - (o.y + r.top)) / P, (o.x + r.right) / P, (hu - (o.y + r.bottom)) / P};
            if (k < rows.size()) {
                EXPECT_NEAR(b.top, rows[k].first, 1e-2) << step << " line " << k;
                EXPECT_NEAR(b.bottom, rows[k].second, 1e-2) << step << " line " << k;
            }
            if (fault == Fault::LinesShifted) b.left += 6, b.right += 6;
            boxes.push_back(b);
        }
        return boxes;
    }
    void Shot(const char* step) override {
        picture.clear();
        Tick();
        ASSERT_FALSE(picture.empty()) << step << ": no frame drawn";
        const std::vector<LineBox> boxes = LineBoxes(step);
        last = CompareShot(refs, step, 1024, 768, picture, &boxes);
        if (std::string(step) == "placed") offByOne = CompareShot(refs, "placed-right1", 1024, 768, picture);
        if (fault != Fault::None) {
            faults.push_back(last);
            return;
        }
        EXPECT_EQ(last.wrong, 0u) << step << ": " << last.wrong << " of " << last.compared << " pixels, first "
                                  << last.firstWrong;
        EXPECT_GT(last.compared, 600000u) << step;  // of 786,432
        EXPECT_GT(last.textInked, 200u) << step << ": no text drawn in the body";
        EXPECT_EQ(last.stray, 0u) << step << ": ink outside the text's lines";
        EXPECT_EQ(last.offColour, 0u) << step << ": ink that is no blend of the text colour";
        EXPECT_TRUE(last.lineFaults.empty()) << step << ": " << (last.lineFaults.empty() ? "" : last.lineFaults[0]);
        EXPECT_EQ(last.lineFaults.size(), 0u);
    }
    ShotResult last, offByOne;
    std::vector<ShotResult> faults;
};

// Run by CTest as Frame.WindowShots (see CMakeLists.txt), after the
// reference pictures are painted and with the leak checker's settings for
// the OpenGL driver.
TEST_F(FrWindowShot, CTEST_EveryStepDrawsItsReferencePicture) { Scenario(); }

// The same scenario on the Direct3D 9 back end, against the same references.
class FrWindowShotDx9 : public FrWindowShot {
protected:
    FrWindowShotDx9() { backend = DDI_BACKEND_DX9; }
};
TEST_F(FrWindowShotDx9, CTEST_EveryStepDrawsItsReferencePicture) { Scenario(); }

// The pictures do not hang on the order of the materials' ids: with the
// texture-set ids handed out highest first (as they are after scenes that
// ran before in the process freed theirs), every step still draws its
// reference.
TEST_F(FrWindowShot, CTEST_EveryStepDrawsItsReferencePictureWithIdsHandedOutBackwards) {
    std::vector<std::unique_ptr<GrIdObject>> sets;
    for (int i = 0; i < 64; ++i) sets.push_back(std::make_unique<GrIdObject>(GR_ID_TEXTURE_SET));
    for (auto& set : sets) set.reset();  // the last freed, the highest, is handed out first
    Scenario();
}

// The comparison fails for a missing child, and for a window one pixel off
// (the first frame against the reference of the window one pixel to the
// right: a column of pixels at each side differs).
TEST_F(FrWindowShot, CTEST_AWindowOnePixelOffOrAMissingChildDiffers) {
    fault = Fault::NoCloseBox;
    Scenario();
    ASSERT_EQ(faults.size(), 5u);
    for (const ShotResult& r : faults) EXPECT_GT(r.wrong, 100u) << "16 x 16 box missing";
    EXPECT_GE(offByOne.wrong, 2u * 200);
}

// The text check fails for ink outside the laid-out lines: every picture
// checked against line boxes six pixels right of the layout's, and every
// picture with a word drawn below the body's lines.
TEST_F(FrWindowShot, CTEST_TextOffItsLinesDiffers) {
    fault = Fault::LinesShifted;
    Scenario();
    ASSERT_EQ(faults.size(), 5u);
    for (const ShotResult& r : faults) {
        EXPECT_GE(r.stray, 20u) << "the lines' first columns of ink lie left of the boxes";
        EXPECT_GE(r.wrong, r.stray);
        EXPECT_FALSE(r.lineFaults.empty()) << "the ink stops short of the boxes' right ends";
    }
}

TEST_F(FrWindowShot, CTEST_StrayTextDiffers) {
    fault = Fault::StrayText;
    Scenario();
    ASSERT_EQ(faults.size(), 5u);
    for (const ShotResult& r : faults) {
        EXPECT_GE(r.stray, 50u) << "a five-letter word";
        EXPECT_GE(r.wrong, r.stray);
        EXPECT_TRUE(r.lineFaults.empty()) << r.lineFaults[0];
    }
}

}  // namespace
