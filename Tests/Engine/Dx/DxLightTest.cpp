// Command 29 on a recording Direct3D 8 device.
#include "Engine/Dx/DxLight.h"

#include <gtest/gtest.h>

#include "Engine/Dx/DxHandlers.h"
#include "Tests/Platform/Gfx/GfxTestUtil.h"

namespace {

// Checks how a light command becomes a stored Direct3D 8 light and a SetLight call on the device.
// Light builds the command, the fixture hangs a device state with a live device under a record,
// and the tests hand both to DxCmdSetLight. They then compare the stored copy, the device's own
// copy and the call log. The log is cleared just before the calls that one test has to count.
DdiCmdLight Light(uint32_t slot, uint32_t kind, float x, float y, float z, float falloff, float range) {
    DdiCmdLight l{};
    l.hdr = {sizeof l, DDI_LIGHT};
    l.slot = slot;
    l.kind = kind;
    l.diffuse[0] = 0.25f, l.diffuse[1] = 0.5f, l.diffuse[2] = 0.75f;  // blue, green, red
    l.ambient[0] = 0.125f, l.ambient[1] = 0.0625f, l.ambient[2] = 1.f;
    l.position[0] = x, l.position[1] = y, l.position[2] = z;
    l.falloffStart = falloff;
    l.range = range;
    return l;
}

class DxLight : public GfxTest {
protected:
    void SetUp() override {
        GfxTest::SetUp();
        dev.d3d = Device8();
        record.shad = &dev;
    }
    DxShadDevice dev;
    DxDevice record{};
};

TEST_F(DxLight, RangesAndAttenuationByKind) {
    struct Case {
        const char* what;
        DdiCmdLight cmd;
        D3DLIGHTTYPE type;
        // Attenuation 1 is expected as 32 / range, so 32 / 100 = 0.32, with attenuation 0 at 0.
        // The quotient uses the range before it is clamped, hence 32 / 1e20 beside a stored range
        // of 1e19. Slot 5 carries kind 7 and still has to give a point light.
        float att0, att1, range;
    } cases[] = {
        {"point, finite falloff", Light(3, 1, 1, 2, 3, 5, 100), D3DLIGHT_POINT, 0, 0.32f, 100},
        {"point, falloff at the limit", Light(4, 1, 1, 2, 3, 1e19f, 100), D3DLIGHT_POINT, 1, 0, 1e19f},
        {"point, falloff beyond the limit", Light(5, 7, 1, 2, 3, 3e19f, 100), D3DLIGHT_POINT, 1, 0, 1e19f},
        {"point, range beyond the limit", Light(6, 1, 1, 2, 3, 5, 1e20f), D3DLIGHT_POINT, 0, 32 / 1e20f, 1e19f},
        {"directional ignores falloff and range", Light(31, 0, 0, 0, -1, 5, 100), D3DLIGHT_DIRECTIONAL, 1, 0, 1e19f},
    };
    EXPECT_EQ(kDxLightLimit, [] { uint32_t u = 0x5F0AC723; float f; memcpy(&f, &u, 4); return f; }());
    for (const Case& c : cases) {
        // The mask starts with its bits set so that the one cleared for the slot shows; slot 31
        // must leave 0x7FFFFFFF.
        dev.shaderLightMask = 0xFFFFFFFFu;
        ASSERT_EQ(DxCmdSetLight(&record, &c.cmd.hdr), uint32_t(DDI_OK)) << c.what;
        const D3DLIGHT8& l = dev.lights[c.cmd.slot];
        EXPECT_EQ(l.Type, c.type) << c.what;
        EXPECT_EQ(l.Attenuation0, c.att0) << c.what;
        EXPECT_FLOAT_EQ(l.Attenuation1, c.att1) << c.what;
        EXPECT_EQ(l.Attenuation2, 0.f) << c.what;
        EXPECT_EQ(l.Range, c.range) << c.what;
        EXPECT_EQ(l.Falloff + l.Theta + l.Phi, 0.f) << c.what;
        // Colours arrive blue first and leave as red, green, blue, alpha 0.
        EXPECT_EQ(l.Diffuse.r, 0.75f);
        EXPECT_EQ(l.Diffuse.b, 0.25f);
        EXPECT_EQ(l.Diffuse.a, 0.f);
        EXPECT_EQ(l.Ambient.r, 1.f);
        EXPECT_EQ(l.Ambient.b, 0.125f);
        EXPECT_EQ(l.Specular.r + l.Specular.g + l.Specular.b + l.Specular.a, 0.f);
        const D3DVECTOR& v = c.type == D3DLIGHT_POINT ? l.Position : l.Direction;
        EXPECT_EQ(v.x, c.cmd.position[0]);
        EXPECT_EQ(v.z, c.cmd.position[2]);
        // Only this slot's shader constants are forgotten.
        EXPECT_EQ(dev.shaderLightMask, ~(1u << c.cmd.slot)) << c.what;
        // The device got the same light.
        D3DLIGHT9 got{};
        ASSERT_EQ(dev.d3d->Core()->GetLight(c.cmd.slot, &got), D3D_OK);
        // The byte comparison relies on D3DLIGHT8 and D3DLIGHT9 sharing one layout.
        EXPECT_EQ(memcmp(&got, &l, sizeof got), 0) << c.what;
    }
    EXPECT_EQ(GfxLog().Count(GfxMethod::LightEnable), 0u);  // enabling is the draws' business
    EXPECT_EQ(GfxLog().Count(GfxMethod::SetTransform), 0u);
}

TEST_F(DxLight, DeviceStatesAndTheTransformCompatibilityRule) {
    const DdiCmdLight l = Light(2, 1, 0, 0, 0, 1, 10);
    DxDevice bare{};
    EXPECT_EQ(DxCmdSetLight(&bare, &l.hdr), uint32_t(DDI_NO_DEVICE));
    dev.lost = true;
    EXPECT_EQ(DxCmdSetLight(&record, &l.hdr), uint32_t(DDI_LOST));
    EXPECT_EQ(dev.lights[2].Type, 0u);  // nothing changed
    dev.lost = false;
    // With this bit set, two transforms must go out ahead of the light. The view matrix then has
    // to read back with ones on its diagonal, which add up to 4.
    dev.compat = 0x1000000;
    GfxLog().Clear();
    EXPECT_EQ(DxCmdSetLight(&record, &l.hdr), uint32_t(DDI_OK));
    ASSERT_EQ(GfxLog().Count(GfxMethod::SetTransform), 2u);
    D3DMATRIX m{};
    dev.d3d->GetTransform(D3DTS_VIEW, &m);
    EXPECT_EQ(m.m[0][0] + m.m[1][1] + m.m[2][2] + m.m[3][3], 4.f);
    EXPECT_LT(GfxLog().Find(GfxMethod::SetTransform), GfxLog().Find(GfxMethod::SetLight));
    // A slot is a bit of a 32-bit mask, so 31 is the highest and 32 must stop the process.
    const DdiCmdLight high = Light(32, 1, 0, 0, 0, 1, 10);
    EXPECT_DEATH(DxCmdSetLight(&record, &high.hdr), "DxLight");
}

}  // namespace
