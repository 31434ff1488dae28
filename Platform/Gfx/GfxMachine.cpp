// The configurable machine and its faults.
#include "Platform/Gfx/GfxMachine.h"

#include "Platform/Gfx/GfxFault.h"
#include "Platform/Gfx/GfxGl.h"
#include "Platform/Window/PlatWindow.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds the descriptions of pretend graphics adapters and holds the machine and the fault
// settings the process uses. The adapter presets start from the usual one and override fields, and
// the machine presets wrap them in an adapter list. The current machine is created on first use,
// with its first adapter fitted to the real screen when pictures go to a window. The fault setters
// write into one shared state and refresh its armed flag; GfxFaultCheck then consumes that state
// call by call.
void SetText(char* dst, size_t size, const char* text) {
    // strncpy writes no terminator when the text fills the space, so the last byte is kept free
    // and set to zero below.
    strncpy(dst, text, size - 1);
    dst[size - 1] = 0;
}

// Lists the modes grouped by format, then size, then refresh rate, leaving out sizes wider than
// maxWidth. Two formats with a limit of 1024 give 2 * 3 * 2 = 12 modes.
std::vector<D3DDISPLAYMODE> Modes(std::initializer_list<D3DFORMAT> formats, uint32_t maxWidth) {
    static const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    std::vector<D3DDISPLAYMODE> modes;
    for (D3DFORMAT f : formats)
        for (const auto& s : sizes)
            if (s[0] <= maxWidth)
                for (uint32_t hz : {60u, 75u})
                    modes.push_back({s[0], s[1], hz, f});
    return modes;
}

// Pictures shown in windows go to the screen the window layer opens them
// on, whose mode this system never switches: the first adapter's desktop is
// that screen, and its size is one of the adapter's modes.
GfxMachine FitToScreen(GfxMachine m) {
    int w = 0, h = 0;
    // The machine comes back unchanged when it has no adapter, when the execution is not in a
    // window, or when no usable screen size can be read.
    if (m.adapters.empty() || GfxExecutionSetting() != GfxExecution::Window) return m;
    if (!PlatWindowScreenSize(&w, &h) || w <= 0 || h <= 0) return m;
    GfxAdapterConfig& a = m.adapters[0];
    // The desktop keeps its refresh rate and format; its size alone follows the screen.
    a.desktop.Width = uint32_t(w);
    a.desktop.Height = uint32_t(h);
    // The distinct formats are gathered first because the loop below appends to a.modes, which
    // must not grow while it is being walked.
    std::vector<D3DFORMAT> formats;
    for (const D3DDISPLAYMODE& mode : a.modes)
        if (std::find(formats.begin(), formats.end(), mode.Format) == formats.end()) formats.push_back(mode.Format);
    for (D3DFORMAT f : formats)
        for (uint32_t hz : {60u, 75u}) {
            const D3DDISPLAYMODE mode{uint32_t(w), uint32_t(h), hz, f};
            // A screen size the adapter already offers adds nothing. On the usual adapter, 1920 by
            // 1080 adds four modes: two formats at 60 and 75 Hz.
            const bool listed = std::any_of(a.modes.begin(), a.modes.end(), [&](const D3DDISPLAYMODE& x) {
                return x.Width == mode.Width && x.Height == mode.Height && x.RefreshRate == hz && x.Format == f;
            });
            if (!listed) a.modes.push_back(mode);
        }
    return m;
}

// The fit to the screen happens once, for this default. A machine given to GfxSetMachine later is
// stored as it stands.
GfxMachine& Machine() {
    static GfxMachine machine = FitToScreen(GfxMachineUsual());
    return machine;
}

}  // namespace

GfxAdapterConfig GfxAdapterUsual() {
    // Capabilities not named below stay zero. TextureOpCaps is one of them, and
    // GfxDevice::ValidateImpl takes zero there as no limit on the operations.
    GfxAdapterConfig a{};
    SetText(a.identifier.Driver, sizeof a.identifier.Driver, "vygfx.dll");
    SetText(a.identifier.Description, sizeof a.identifier.Description, "Velmora Virtual Graphics Adapter");
    SetText(a.identifier.DeviceName, sizeof a.identifier.DeviceName, "\\\\.\\DISPLAY1");
    // The version is four 16-bit fields from high to low, here 6.14.10.1000.
    a.identifier.DriverVersion = uint64_t(6) << 48 | uint64_t(14) << 32 | uint64_t(10) << 16 | 1000;
    a.identifier.VendorId = 0x1234;
    a.identifier.DeviceId = 0x1111;
    a.identifier.WHQLLevel = 1;
    D3DCAPS9& c = a.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE | D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.CursorCaps = D3DCURSORCAPS_COLOR;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_MIPCUBEMAP |
                    D3DPTEXTURECAPS_PROJECTED;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                          D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                          D3DPTFILTERCAPS_MAGFLINEAR;
    // Cube textures lose anisotropic minification, so ValidateImpl refuses that filter on a cube
    // while it accepts it on a plain texture.
    c.CubeTextureFilterCaps = c.TextureFilterCaps & ~D3DPTFILTERCAPS_MINFANISOTROPIC;
    c.StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                              D3DPTFILTERCAPS_MAGFLINEAR;
    c.MaxTextureWidth = c.MaxTextureHeight = 4096;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 8;
    c.MaxTextureBlendStages = c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    c.VertexShaderVersion = D3DVS_VERSION(1, 1);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(1, 1);
    c.PixelShader1xMaxValue = 1.0f;
    c.NumSimultaneousRTs = 1;
    a.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    a.modes = Modes({D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}, 1600);
    a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                        D3DFMT_A4R4G4B4, D3DFMT_A8, D3DFMT_L8, D3DFMT_A8L8, D3DFMT_A4L4, D3DFMT_V8U8,
                        D3DFMT_DXT1, D3DFMT_DXT2, D3DFMT_DXT3, D3DFMT_DXT4, D3DFMT_DXT5};
    a.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
    a.depthFormats = {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16};
    // Bits 2 and 4 give 0x14: two and four samples are offered.
    a.multiSampleMask = 1u << 2 | 1u << 4;
    a.nonMaskableQualities = 2;
    a.videoMemory = uint64_t(128) << 20;
    return a;
}

GfxAdapterConfig GfxAdapterOld() {
    // Starting from the usual adapter means that a field not overridden here, such as MaxStreams
    // or MaxPrimitiveCount, follows any change made there.
    GfxAdapterConfig a = GfxAdapterUsual();
    SetText(a.identifier.Description, sizeof a.identifier.Description, "Velmora Virtual Graphics Adapter (old)");
    a.identifier.DeviceId = 0x0001;
    a.identifier.DriverVersion = uint64_t(4) << 48 | uint64_t(13) << 32 | uint64_t(1) << 16 | 100;
    D3DCAPS9& c = a.caps;
    c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_CANMANAGERESOURCE;
    c.DevCaps = D3DDEVCAPS_HWRASTERIZATION;
    // The flags are assigned whole rather than masked, so the mipmapped cube and projected flags
    // of the usual adapter drop out.
    c.TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_POW2 |
                    D3DPTEXTURECAPS_CUBEMAP_POW2;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.CubeTextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    c.MaxTextureWidth = c.MaxTextureHeight = 1024;
    c.MaxAnisotropy = 1;
    c.MaxTextureBlendStages = c.MaxSimultaneousTextures = 2;
    // With zero planes, SetClipPlane refuses every index on this adapter.
    c.MaxUserClipPlanes = 0;
    c.MaxVertexBlendMatrices = 0;
    // A version of 0 stands for no shader support; the pixel version makes CreateShaderImpl and
    // SetPsConstImpl refuse.
    c.VertexShaderVersion = 0;
    c.MaxVertexShaderConst = 0;
    c.PixelShaderVersion = 0;
    c.PixelShader1xMaxValue = 0;
    a.desktop = {800, 600, 60, D3DFMT_R5G6B5};
    a.modes = Modes({D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}, 1024);
    a.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,
                        D3DFMT_A4R4G4B4, D3DFMT_DXT1, D3DFMT_DXT3};
    a.renderTargetFormats = {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
    a.depthFormats = {D3DFMT_D16};
    a.multiSampleMask = 0;
    a.nonMaskableQualities = 0;
    a.videoMemory = uint64_t(16) << 20;
    return a;
}

// Versions, constant count and pixel value range are cleared together so that the capabilities do
// not contradict each other.
GfxAdapterConfig GfxAdapterNoShaders() {
    GfxAdapterConfig a = GfxAdapterUsual();
    a.caps.VertexShaderVersion = 0;
    a.caps.MaxVertexShaderConst = 0;
    a.caps.PixelShaderVersion = 0;
    a.caps.PixelShader1xMaxValue = 0;
    return a;
}

GfxMachine GfxMachineUsual() {
    GfxMachine m;
    m.adapters = {GfxAdapterUsual()};
    return m;
}

GfxMachine GfxMachineOldCard() {
    GfxMachine m;
    m.adapters = {GfxAdapterOld()};
    return m;
}

GfxMachine GfxMachineNoShaders() {
    GfxMachine m;
    m.adapters = {GfxAdapterNoShaders()};
    return m;
}

GfxMachine GfxMachineTwoAdapters() {
    GfxMachine m;
    GfxAdapterConfig second = GfxAdapterOld();
    // GfxAdapterOld inherits the first display's device name, so the second adapter needs its own
    // to be told apart.
    SetText(second.identifier.DeviceName, sizeof second.identifier.DeviceName, "\\\\.\\DISPLAY2");
    m.adapters = {GfxAdapterUsual(), second};
    return m;
}

// The default of 6 << 30 is 6442450944 bytes, which GfxSaturate32 reports as 0xFFFFFFFF.
GfxMachine GfxMachineHugeMemory(uint64_t bytes) {
    GfxMachine m = GfxMachineUsual();
    m.adapters[0].videoMemory = bytes;
    return m;
}

// The assignment goes into the same object that GfxGetMachine refers to, so pointers into its
// adapter lists must not be kept across this call.
void GfxSetMachine(const GfxMachine& machine) {
    Machine() = machine;
    GfxFaultsClear();
}

const GfxMachine& GfxGetMachine() { return Machine(); }

GfxFaultState& GfxFaults() {
    static GfxFaultState state;
    return state;
}

namespace {
// Recomputes the summary flag from the settings themselves, so switching one fault off leaves the
// flag set while another is still active. It has to run after each change to them.
void Rearm() {
    GfxFaultState& f = GfxFaults();
    f.armed = f.loseAtSeq || f.loseNth || !f.rules.empty() || f.outOfVideoMemory || f.refuseDepth || f.refuseBehaviour;
}
}  // namespace

void GfxFaultsClear() {
    GfxFaultState& f = GfxFaults();
    // The call number survives the reset because it numbers the calls of the whole process, not
    // those since the last fault was set.
    const uint64_t seq = f.seq;
    f = GfxFaultState{};
    f.seq = seq;
}

uint64_t GfxCallSeq() { return GfxFaults().seq; }

// The value 0 switches this fault off, as GfxFaultCheck tests for a nonzero number first.
void GfxFaultLoseAtSeq(uint64_t seq) {
    GfxFaults().loseAtSeq = seq;
    Rearm();
}

// There is one slot for this fault, so a second request replaces the first, whatever its method.
// An nth of 0 switches it off.
void GfxFaultLoseAt(GfxMethod method, uint32_t nth) {
    GfxFaultState& f = GfxFaults();
    f.loseMethod = method;
    f.loseNth = nth;
    Rearm();
}

// Rules add up, and each keeps its own count of the matching calls, starting at 0 from here.
void GfxFaultFail(GfxMethod method, HRESULT code, uint32_t nth, uint32_t count) {
    GfxFaults().rules.push_back({method, code, nth, count, 0});
    Rearm();
}

void GfxFaultOutOfVideoMemory(bool on) {
    GfxFaults().outOfVideoMemory = on;
    Rearm();
}

// D3DFMT_UNKNOWN is 0 and therefore clears the refusal.
void GfxFaultRefuseDepth(D3DFORMAT depth) {
    GfxFaults().refuseDepth = depth;
    Rearm();
}

void GfxFaultRefuseBehaviour(uint32_t mask) {
    GfxFaults().refuseBehaviour = mask;
    Rearm();
}

// Works out what the call now entering should suffer and uses up one step of the matching faults.
// It changes no device itself: the loss and the error code go back to the caller, and both can be
// set for the same call.
GfxEntry GfxFaultCheck(GfxMethod method) {
    GfxFaultState& f = GfxFaults();
    GfxEntry e{false, D3D_OK};
    // The numbers must be equal, so a number that has already passed does not fire. Clearing it
    // makes the loss happen once.
    if (f.loseAtSeq && f.seq == f.loseAtSeq) {
        e.lose = true;
        f.loseAtSeq = 0;
    }
    // The countdown runs on matching calls alone: with 3, two calls pass and the third loses the
    // device. The nonzero test keeps a finished countdown from wrapping around.
    if (f.loseNth && f.loseMethod == method && --f.loseNth == 0)
        e.lose = true;
    for (size_t i = 0; i < f.rules.size(); ++i) {
        GfxFaultState::Rule& r = f.rules[i];
        if (r.method != method)
            continue;
        ++r.seen;
        // With nth 2 and count 3, the calls seen as 2, 3 and 4 fail, and the first and fifth pass.
        if (r.seen >= r.nth && r.seen < r.nth + r.count) {
            e.fail = r.code;
            // Stopping here hides the call from later rules. Two rules for one method, both with
            // nth 1 and count 1, therefore fail the first and the second call in turn.
            break;
        }
    }
    // A loss that has just fired may have been the last active fault. Rules stay in the list after
    // their last failure, so they keep the flag set until the faults are cleared.
    Rearm();
    return e;
}
