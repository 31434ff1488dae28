// What the skill and item control tests share: the skin fixture's started
// frame system with a preference-flag stand-in of their own, an item client
// context, and readers of encoded texts and of the cell a quad shows once
// its texture window has been moved.
#pragma once
#include <string>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrMatrix.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

namespace icontest {

using namespace skintest;

inline uint32_t& PrefFlags88() {
    static uint32_t v = 0;
    return v;
}
inline uint32_t PrefFlag(uint32_t index) { return index == 88 ? PrefFlags88() : 0; }

// An encoded text as its words.
inline std::u16string Words(const uint16_t* t) {
    std::u16string s;
    for (; t && *t; ++t) s.push_back(char16_t(*t));
    return s;
}

// The texture window's translation of a model's first texture transform.
inline FramePoint TexShift(HandleRecord* m) {
    uint32_t count = 0;
    const GrTransMatrix* t = GrModelGetTexTransforms(GrModelFromHandle(m), &count);
    return count ? FramePoint{t[0].m[0][3], t[0].m[1][3]} : FramePoint{0, 0};
}
// The cell of a sheet a quad shows with its texture window moved, counted
// along the rows from the top left.
inline uint32_t ShownCell(HandleRecord* m, uint32_t cellW, uint32_t cellH, uint32_t sheetW, uint32_t sheetH) {
    float u = 1e9f, v = 1e9f;
    for (const Vertex& x : VerticesOf(m)) u = std::min(u, x.u), v = std::min(v, x.v);
    const FramePoint s = TexShift(m);
    u += s.x, v += s.y;
    const uint32_t col = uint32_t(std::floor(u * float(sheetW) / float(cellW) + 1e-3f));
    const uint32_t row = uint32_t(std::floor(v * float(sheetH) / float(cellH) + 1e-3f));
    return row * (sheetW / cellW) + col;
}

class IconTest : public SkinTest {
protected:
    PropBlock* block = nullptr;
    void SetUp() override {
        SkinTest::SetUp();
        // The controls describe skills through the game view's helpers.
        GmSkBindControlServices();
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        ItemCliGet();
        ConstPlaceholderReset();
        PrefFlags88() = 0;
        static const CtlServices services{nullptr, nullptr, nullptr, nullptr, nullptr, PrefFlag, nullptr};
        CtlSetServices(&services);
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        ConstPlaceholderReset();
        ExeSetContext(nullptr);
        PropDestroy(block);
        GmCtlSkSetServices(nullptr);
        SkinTest::TearDown();
    }
    // A frame's position and size in its parent.
    static FrameRect RectOf(FrameId f) {
        FramePoint p{};
        FrameSize  s{};
        FrameGetGeometry(f, &p, &s, nullptr, nullptr);
        return {p.x, p.y, p.x + s.width, p.y + s.height};
    }
};

}  // namespace icontest
