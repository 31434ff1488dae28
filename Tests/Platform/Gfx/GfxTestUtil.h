// Shared set-up of the device tests: a fresh machine, log and faults per
// test, and a windowed device on either face.
#pragma once

#include "Platform/Gfx/PlatGfx.h"

#include <gtest/gtest.h>

class GfxTest : public ::testing::Test {
protected:
    void SetUp() override { UseMachine(GfxMachineUsual()); }
    // Devices go before the Direct3D objects that created them. The usual machine is put back
    // last, so a test's own UseMachine choice does not reach the next test.
    void TearDown() override {
        if (m_dev8)
            m_dev8->Release();
        if (m_dev9)
            m_dev9->Release();
        if (m_d3d8)
            m_d3d8->Release();
        if (m_d3d9)
            m_d3d9->Release();
        GfxSetMachine(GfxMachineUsual());
    }
    // The log is emptied last, so a test that switches machines midway also starts from an empty,
    // enabled log.
    void UseMachine(const GfxMachine& m) {
        GfxSetMachine(m);
        GfxLog().SetEnabled(true);
        GfxLog().Clear();
    }
    static D3DPRESENT_PARAMETERS Windowed(uint32_t w = 640, uint32_t h = 480, D3DFORMAT depth = D3DFMT_D24S8) {
        D3DPRESENT_PARAMETERS p{};
        p.BackBufferWidth = w;
        p.BackBufferHeight = h;
        p.BackBufferFormat = D3DFMT_X8R8G8B8;
        p.SwapEffect = D3DSWAPEFFECT_DISCARD;
        p.Windowed = 1;
        // Passing D3DFMT_UNKNOWN as depth gives a device without an automatic depth buffer.
        p.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
        p.AutoDepthStencilFormat = depth;
        return p;
    }
    // Makes the Direct3D object on the first call and keeps it. m_dev9 holds one device, the one
    // TearDown releases, so the caller must not release it. EXPECT is used because gtest's ASSERT
    // macros need a function returning void.
    GfxDevice* Device9(uint32_t behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DPRESENT_PARAMETERS p = Windowed()) {
        if (!m_d3d9)
            m_d3d9 = PlatGfxDirect3DCreate9(D3D9_SDK_VERSION);
        EXPECT_NE(m_d3d9, nullptr);
        EXPECT_EQ(m_d3d9->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behaviour, &p, &m_dev9), D3D_OK);
        return m_dev9;
    }
    GfxDevice8* Device8(uint32_t behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DPRESENT_PARAMETERS p = Windowed()) {
        if (!m_d3d8)
            m_d3d8 = PlatGfxDirect3DCreate8(D3D8_SDK_VERSION);
        EXPECT_NE(m_d3d8, nullptr);
        EXPECT_EQ(m_d3d8->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, behaviour, &p, &m_dev8), D3D_OK);
        return m_dev8;
    }

    GfxDirect3D* m_d3d9 = nullptr;
    GfxDirect3D8* m_d3d8 = nullptr;
    GfxDevice* m_dev9 = nullptr;
    GfxDevice8* m_dev8 = nullptr;
};
