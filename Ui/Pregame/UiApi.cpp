// UI start-up and shut-down: the graphics device with the player's display
// settings and its mode fallback, the video card check, the frame system,
// the languages, the start-up settings, the form file, and the root frame.
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlUrl.h"
#include "Ui/Controls/UiCtlWebLink.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Pregame/UiArt.h"
#include "Ui/Pregame/UiApi.h"
#include "Ui/Pregame/UiRoadShots.h"
#include "Ui/Pregame/UiOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Client/Const/PlaceholderConstFont.h"
#include "Client/Net/Alert.h"
#include "Client/Net/DnDlg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Engine/Model/PlaceholderModelEffects.h"
#include "Engine/Sound/Snd.h"
#include "Shell/StartupBlock.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Controls/UiIcon.h"
#include "Ui/Game/GmNpc.h"
#include "Ui/Game/Vendor/VnService.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Party/PtBind.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Map/GmMapWindow.h"
#include "Ui/Guild/GuildContext.h"
#include "Ui/Quest/Quest.h"
#include "Ui/Pregame/PlaceholderWindows.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiRoot.h"
#include "Ui/Pregame/UiServices.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

namespace {

// Archive files of the start-up.
constexpr uint32_t kFormFile = 96337;
constexpr uint32_t kBulletImage = 192402;
constexpr uint32_t kModelEffects = 206255;

// Device properties.
enum : uint32_t {
    kPropDepth = 0, kPropGamma = 4, kPropMultiSample = 5, kPropWindowX = 6, kPropWindowY = 7,
    kPropRefresh = 8, kPropShaderQuality = 9, kPropWidth = 10, kPropHeight = 11, kPropTexFilter = 12,
    kPropTextureLod = 13, kPropVerticalSync = 15, kPropBorderless = 16, kPropDeviceId = 17,
    kPropVendorId = 18, kPropMonitorRefresh = 22,
};
constexpr uint32_t kSetFullScreen = 0, kSetWindowed = 2;

// The capability bits the no-shader request switches off: every shader
// level the back ends report.
constexpr uint32_t kShaderCaps = 0x800000 | 0x400000 | 0x8000;

// An adapter lists a few hundred modes at most; the bound keeps a back end
// that never says "no more" from holding the start-up.
constexpr uint32_t kMaxModes = 4096;

struct Range {
    uint32_t vendor, low, high;
};
const Range kAlwaysWarn[] = {
    {0x10DE, 0x0020, 0x0020}, {0x10DE, 0x0028, 0x002D}, {0x10DE, 0x002E, 0x002F},
    {0x10DE, 0x00A0, 0x00A0}, {0x5333, 0x8A26, 0x8A26}, {0x5333, 0x8D04, 0x8D04},
};
const uint32_t kKnownVendors[] = {0x1002, 0x10DE, 0x8086};
const Range kWeakCards[] = {
    {0x1002, 0x4337, 0x4337}, {0x1002, 0x4C59, 0x4C5A}, {0x1002, 0x4C57, 0x4C57}, {0x1002, 0x5159, 0x515A},
    {0x1002, 0x5144, 0x5144}, {0x1002, 0x5157, 0x5157}, {0x8086, 0x7800, 0x7800}, {0x8086, 0x7120, 0x712A},
    {0x8086, 0x1132, 0x1132}, {0x8086, 0x2562, 0x2562}, {0x8086, 0x3582, 0x3582}, {0x8086, 0x2572, 0x2572},
    {0x10DE, 0x0100, 0x010F}, {0x10DE, 0x0110, 0x011F}, {0x10DE, 0x0150, 0x015F},
};

template <size_t N>
bool Listed(const Range (&list)[N], uint32_t vendor, uint32_t device) {
    for (const Range& r : list)
        if (r.vendor == vendor && device >= r.low && device <= r.high) return true;
    return false;
}

UiContext*   s_context;
UiContext*   s_testContext;  // a test's record while no UI runs
StartupBlock s_block;
bool         s_testBlock;  // s_block was set by a test
bool         s_initialised;
bool         s_deviceErrorHandler;
HGrDevice    s_device;

void OnDeviceError(const EvtDispatchInfo*, const void*) {
    AlertShowMessage(ConstTxtEmbGet(58), 6);
    LogMsg(LOG_LEVEL_ERROR, u"Driver internal error encountered.");
    EvtQuitContext();
}

// Sets a property in the full-screen and the windowed set.
void SetBoth(HGrDevice device, uint32_t prop, uint32_t value) {
    GrDeviceSetProp(device, kSetWindowed, prop, value);
    GrDeviceSetProp(device, kSetFullScreen, prop, value);
}

bool Validate(HGrDevice device, uint32_t set) {
    GrDeviceSetActivePropSet(device, set);
    return GrDeviceValidate(device) != 0;
}

// The device with the player's display settings; null (and the device
// closed) when no mode validates.
HGrDevice CreateDevice(const StartupBlock& block) {
    const int32_t kind = ParamGetFlag(PARAM_DX8) ? 2 : 0;
    HGrDevice device = GrDeviceCreate(kind, 0, nullptr);
    if (!device) return nullptr;

    UiDisplayModes modes;
    for (uint32_t i = 0; i < kMaxModes; ++i) {
        uint32_t w, h, bits, refresh;
        if (!GrAdapterEnum(uint32_t(kind), 0, i, &w, &h, &bits, &refresh)) break;
        modes.Add(w, h, bits, refresh);
    }
    const UiScreenMode mode =
        UiChooseScreenMode(modes, PrGetValue(UI_PR_VALUE_SCREEN_SIZE_X), PrGetValue(UI_PR_VALUE_SCREEN_SIZE_Y),
                           PrGetValue(UI_PR_VALUE_REFRESH), block.altCtrlShiftHeld != 0);

    GrDeviceSetProp(device, kSetWindowed, kPropWindowX, PrGetValue(UI_PR_VALUE_WINDOW_POS_X));
    GrDeviceSetProp(device, kSetWindowed, kPropWindowY, PrGetValue(UI_PR_VALUE_WINDOW_POS_Y));
    GrDeviceSetProp(device, kSetWindowed, kPropWidth, PrGetValue(UI_PR_VALUE_WINDOW_SIZE_X));
    GrDeviceSetProp(device, kSetWindowed, kPropHeight, PrGetValue(UI_PR_VALUE_WINDOW_SIZE_Y));
    GrDeviceSetProp(device, kSetFullScreen, kPropWidth, mode.width);
    GrDeviceSetProp(device, kSetFullScreen, kPropHeight, mode.height);
    GrDeviceSetProp(device, kSetFullScreen, kPropRefresh, mode.refresh);
    GrDeviceSetProp(device, kSetFullScreen, kPropDepth, 24);
    SetBoth(device, kPropGamma, PrGetValue(UI_PR_VALUE_FULLSCREEN_GAMMA));
    SetBoth(device, kPropVerticalSync, PrGetFlag(UI_PR_FLAG_VERTICAL_SYNC));
    SetBoth(device, kPropMultiSample, uint32_t(PrGetChoice(UI_PR_CHOICE_MULTI_SAMPLE)));
    SetBoth(device, kPropShaderQuality, uint32_t(PrGetChoice(UI_PR_CHOICE_SHADER_QUALITY)));
    SetBoth(device, kPropTexFilter, PrGetValue(UI_PR_VALUE_TEX_FILTER_MODE));
    GrDeviceSetTitle(device, u"Velmora");

    const bool windowed =
        !ParamGetFlag(PARAM_MCE) && (PrGetFlag(UI_PR_FLAG_WINDOWED) || ParamGetFlag(PARAM_WINDOWED));
    if (!windowed && Validate(device, kSetFullScreen)) return device;

    if (PrGetFlag(UI_PR_FLAG_WINDOWED_FULLSCREEN)) {
        PrSetValue(UI_PR_VALUE_SCREEN_BORDERLESS, 2);
        PrSetFlag(UI_PR_FLAG_WINDOWED_FULLSCREEN, 0);
    }
    GrDeviceSetProp(device, kSetWindowed, kPropBorderless, PrGetValue(UI_PR_VALUE_SCREEN_BORDERLESS));
    if (Validate(device, kSetWindowed)) return device;

    SetBoth(device, kPropMultiSample, 0);
    GrDeviceSetActivePropSet(device, kSetFullScreen);
    GrDeviceSetProp(device, kSetFullScreen, kPropRefresh, 0);
    static const UiScreenMode kFallback[] = {{1024, 768, 32}, {1024, 768, 16}, {800, 600, 32}, {800, 600, 16},
                                             {640, 480, 16}};
    for (const UiScreenMode& m : kFallback) {
        GrDeviceSetProp(device, kSetFullScreen, kPropWidth, m.width);
        GrDeviceSetProp(device, kSetFullScreen, kPropHeight, m.height);
        GrDeviceSetProp(device, kSetFullScreen, kPropDepth, m.refresh);  // the depth of this table
        if (GrDeviceValidate(device)) return device;
    }
    HandleClose(device);
    return nullptr;
}

// False when the player declined the warning or the device no longer
// validates afterwards.
bool CheckVideoCard(HGrDevice device) {
    const uint32_t deviceId = GrDeviceGetActiveProp(device, kPropDeviceId);
    const uint32_t vendor = GrDeviceGetActiveProp(device, kPropVendorId);
    uint32_t last = PrGetValue(UI_PR_VALUE_LAST_DEVICE);
    const bool warn = UiVideoCardWarns(vendor, deviceId, &last);
    if (last != PrGetValue(UI_PR_VALUE_LAST_DEVICE)) PrSetValue(UI_PR_VALUE_LAST_DEVICE, last);
    if (!warn) return true;
    // Without a display nobody can answer the question; the warning is
    // logged and the start goes on as on a yes.
    if (DnDlgHeadless()) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: video card %#06x:%#06x is not known to run the game well; no display to ask on, going on",
               vendor, deviceId);
        return true;
    }
    // The window goes to the task bar while the question is asked; on a yes
    // the game comes back to it, as the player expects after answering.
    GrDeviceMinimizeWindow(device);
    if (!AlertAskYesNo(ConstTxtEmbGet(57), ConstTxtEmbGet(56), 2)) return false;
    GrDeviceRestoreWindow(device);
    return GrDeviceValidate(device) != 0;
}

void ApplyStartupSettings(HGrDevice device, const StartupBlock& b) {
    MapSetOption(1, b.reflections);
    MapSetOption(2, b.terrainQuality);
    MapSetOption(3, b.noLod != 0);
    MapGetTerrainDetail();
    GmCamSetFieldOfView(float(PrGetValue(UI_PR_VALUE_CAMERA_FOV)));
    GmCamSetRotationSpeed(float(PrGetValue(UI_PR_VALUE_CAMERA_ROTATION_SPEED)) * 0.01f);
    AvPrefsSetShadowQuality(0, b.shadowQuality);
    SndSetMasterVolume(float(b.volMaster) * 0.01f);
    SndSetCategoryVolume(3, float(b.volMusic) * 0.01f);
    SndSetCategoryVolume(0, float(b.volBackground) * 0.01f);
    SndSetCategoryVolume(1, float(b.volEffect) * 0.01f);
    SndSetCategoryVolume(4, float(b.volDialog) * 0.01f);
    SndSetCategoryVolume(2, float(b.volUi) * 0.01f);
    SndSetQuality(int(b.soundQuality));
    SndSetOptimizeStereo(b.soundOptimizeStereo != 0);
    SndSetHardware3d(b.soundHardware3d != 0);
    SndSetEax(b.soundEax != 0);
    SndSetGlobalFocus(b.soundGlobalFocus != 0);
    GrDeviceSetProp(device, kSetWindowed, kPropTextureLod, b.textureLod);
    GrDeviceSetProp(device, kSetFullScreen, kPropTextureLod, b.textureLod);
}

void InstallBulletImage() {
    char16_t name[4];
    FileNameFromId(kBulletImage, name);
    const float art[2] = {16, 16}, pos[2] = {0, 0}, size[2] = {16, 16}, offset[2] = {0, 3};
    CtlTextMlSetBulletImage(name, art, pos, size, offset);
}

void DestroyContext() {
    if (UiDistrictCountsContextExists()) UiDistrictCountsContextDestroy();
    if (GmContextExists()) GmContextDestroy();
    // Gone with the game view's context when its neighbours are bound.
    GuildWindowStateDestroy();
    QuestKeywordsRelease();
    delete s_context;
    s_context = nullptr;
}

std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
    return out;
}

// The text system's first decode, reported on standard error: the window
// title in the chosen language.
void OnTitle(uintptr_t, const char16_t* text) {
    char utf8[256];
    StrToUtf8(utf8, sizeof utf8, text);
    std::fprintf(stderr, "Vy: text system live, language %u, window title \"%s\"\n", TextGetLanguage(), utf8);
}

}  // namespace

void UiDisplayModes::Add(uint32_t width, uint32_t height, uint32_t depth, uint32_t refresh) {
    std::vector<uint32_t>& rates = modes_[Key{width, height, depth}];
    const auto at = std::lower_bound(rates.begin(), rates.end(), refresh);
    if (at == rates.end() || *at != refresh) rates.insert(at, refresh);
}

const std::vector<uint32_t>* UiDisplayModes::Find(uint32_t width, uint32_t height, uint32_t depth) const {
    const auto it = modes_.find(Key{width, height, depth});
    return it == modes_.end() ? nullptr : &it->second;
}

UiScreenMode UiChooseScreenMode(const UiDisplayModes& modes, uint32_t width, uint32_t height, uint32_t refresh,
                                bool keysHeld) {
    const std::vector<uint32_t>* rates = modes.Find(width, height, 24);
    if (!rates || keysHeld) return {800, 600, 0};
    const bool listed = std::binary_search(rates->begin(), rates->end(), refresh);
    return {width, height, listed ? refresh : 0};
}

bool UiVideoCardWarns(uint32_t vendor, uint32_t device, uint32_t* lastDevice) {
    if (Listed(kAlwaysWarn, vendor, device)) return true;
    if (device == *lastDevice) return false;
    *lastDevice = device;
    if (std::find(std::begin(kKnownVendors), std::end(kKnownVendors), vendor) == std::end(kKnownVendors))
        return true;
    return Listed(kWeakCards, vendor, device);
}

uint32_t UiFrameCap(uint32_t requestedFps, uint32_t fpsOption, int32_t fpsLimit, uint32_t monitorRate,
                    uint32_t verticalSync) {
    const uint32_t r = monitorRate ? monitorRate : 60;
    uint32_t cap = requestedFps ? requestedFps : 400;
    bool clamp = true;
    if (fpsOption) {
        cap = std::min(cap, fpsOption);
    } else if (fpsLimit == 1 && cap >= 30) {
        cap = 30;
        clamp = false;
    } else if (fpsLimit == 2 && cap >= 60) {
        cap = 60;
        clamp = false;
    } else if (fpsLimit == 3 && cap >= r) {
        cap = r;
    }
    if (clamp) {
        if (cap == 0 || cap > 400) cap = 400;
        if (cap < 15) cap = 15;
    }
    // The display already paces the frames.
    if (verticalSync && cap >= r) cap = 0;
    return cap;
}

void UiSetFrameCap(uint32_t requestedFps) {
    const bool device = GrDeviceIsCreated() != 0;
    const uint32_t monitor = device ? GrDeviceGetActiveProp(nullptr, kPropMonitorRefresh) : 0;
    const uint32_t sync = device ? GrDeviceGetActiveProp(nullptr, kPropVerticalSync) : 0;
    EvtSetFrameRate(UiFrameCap(requestedFps, ParamGetNumber(PARAM_FPS), PrGetChoice(PR_CHOICE_FPS_LIMIT), monitor,
                               sync));
    EvtSetDisplayRate(monitor);
}

void UiDefineFontsAndTextStyles() {
    for (uint32_t i = 0; i < CONST_FONT_COUNT; ++i) {
        const ConstFontDef* f = ConstFontGet(i);
        FrameFontRange ranges[CONST_FONT_FACES];
        bool           faces = false;
        for (uint32_t k = 0; k < CONST_FONT_FACES; ++k) {
            ranges[k] = FrameFontRange{f->ranges[k][0], f->ranges[k][1]};
            faces = faces || (f->faces[k] && f->faces[k][0]);
        }
        // A definition that names no face draws with the engine's built-in
        // font at its height.
        FrameDefineFont(f->fontSet, int32_t(f->tier), f->style, f->styleWord, FrameFontDesc{f->size[0], f->size[1]},
                        faces ? CONST_FONT_FACES : 0, faces ? f->faces : nullptr, faces ? ranges : nullptr);
    }
    for (uint32_t i = 0; i < CONST_TXT_STYLE_COUNT; ++i) {
        const ConstTxtStyle* t = ConstTxtStyleGet(i);
        const uint32_t colour = 0xFF000000u | uint32_t(t->red) << 16 | uint32_t(t->green) << 8 | t->blue;
        FrameDefineTextStyle(i, t->font, t->effects, colour, t->name);
    }
}

UiContext* UiGetContext() { return s_context ? s_context : s_testContext; }

void UiContextSetAccount(const uint8_t accountId[16]) {
    UiContext* ctx = UiGetContext();
    if (!ctx || !accountId || std::memcmp(ctx->accountKey, accountId, 16) == 0) return;
    if (UiDistrictCountsContextExists()) UiDistrictCountsClear();
    GmContextReset();
    std::memcpy(ctx->accountKey, accountId, 16);
    ctx->playStartMinute = ctx->lastNoticeMinute = TimeGetMinutes2001();
}

void UiTestSetContext(UiContext* context) {
    ASSERT(!s_context);
    s_testContext = context;
}

const StartupBlock* UiGetStartupBlock() { return s_context || s_testBlock ? &s_block : nullptr; }

void UiForgetStartupPassword() { explicit_bzero(s_block.password, sizeof s_block.password); }

void UiTestSetStartupBlock(const StartupBlock* block) {
    ASSERT(!s_context);
    s_testBlock = block != nullptr;
    if (block) std::memcpy(&s_block, block, sizeof s_block);
    else explicit_bzero(&s_block, sizeof s_block);
}

uint32_t UiInit(const StartupBlock& block) {
    ASSERT(!s_context);
    s_context = new UiContext{};
    s_context->playStartMinute = s_context->lastNoticeMinute = TimeGetMinutes2001();
    UiDistrictCountsContextCreate();
    UiOptionsRegisterPages();
    // The window contexts that live as long as the UI; the game UI context
    // resets and tears down the others with itself.
    GmContextSetNeighbours(WindowContextsForGame());
    GmContextCreate();
    GmHelpGuideContextCreate();
    AtnContextCreate();
    GuildContextCreate();
    ObContextCreate();
    s_block = block;

    HGrDevice device = CreateDevice(s_block);
    if (!device) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: no graphics device could be created in any display mode");
        AlertShowMessage(ConstTxtEmbGet(59), 1);
        DestroyContext();
        EvtQuitContext();
        return 0;
    }
    if (!CheckVideoCard(device)) {
        LogMsg(LOG_LEVEL_ERROR, u"Ui: the video card check failed; the client ends");
        HandleClose(device);
        DestroyContext();
        EvtQuitContext();
        return 0;
    }
    EvtAddHandler(EVT_DRIVER_ERROR, OnDeviceError, 0);
    s_deviceErrorHandler = true;
    GrDeviceSetDefault(device);
    if (ParamGetFlag(PARAM_NOSHADERS)) GrDeviceDisableCaps(device, kShaderCaps);
    FrameInit(device);
    // A frame that would draw the picture already on the screen is left out.
    FrameSetStillFrames(true);
    UiLanguageStart();
    FrameSetFontSizeTier(PrGetChoice(PR_CHOICE_UI_SCALE));
    SndSetWindowHandle(GrDeviceGetWindow(device));
    // The frame system draws through the handle it was given, so the UI
    // keeps it until the frame system has shut down.
    s_device = device;
    if (ParamGetFlag(PARAM_NOUI)) {
        FrameEnableInput(false);
        AvHideViewsPush();
    }
    FrameSetKeyTable(117, ConstKeyGetDefaultMap());
    if (s_block.postProcess) PostProcManagerInit();
    ApplyStartupSettings(nullptr, s_block);
    ModelImpostorsInit();
    ModelEffectsLoad(kModelEffects, nullptr);
    UiDefineFontsAndTextStyles();
    InstallBulletImage();
    char16_t forms[4];
    FileNameFromId(kFormFile, forms);
    FrameLoadForms(forms);
    s_initialised = true;
    return 1;
}

void UiStart() {
    ASSERT(s_initialised);
    // The selection highlight of the game controls draws with the pre-game
    // art, which sits above the controls.
    GmCtlSelectionSetArt(UiArtDrawSelection);
    // The web link buttons open their links through the root's opener.
    UiCtlUrlSetOpener(UiOpenUrlById);
    static const UiCtlWebLinkServices kWebLinks{UiOpenUrl, UiUrlIsWiki};
    UiCtlWebLinkSetServices(&kWebLinks);
    // The skill controls describe skills through the game view's helpers.
    GmSkBindControlServices();
    // Skill icons take their icon files from the pre-game rule (the
    // alternative icons of some maps).
    GmCtlSkImageSetIconFileProc(UiSkillIconFile);
    // The item icons come from the shared icon caches here.
    static const GmCtlItemIconSource kItemIcons{UiIconGetItem, UiIconGetPvpItem, UiIconGetPvpUpgrade};
    GmCtlItemImageSetIconSource(&kItemIcons);
    // Item icons show the game view's item tooltips.
    GmTipBindControlProcs();
    GmMapBindGameWindows();
    // The guild window's request results open the standard error box.
    GuildBindGameWindows(UiErrorCreateBox);
    // The party windows the game view makes.
    PtBindGameWindows();
    // The quest log's registry row.
    QuestBindGameWindows();
    // The vendor pages show their failures in the standard error box.
    VnBindErrorBox(UiErrorCreateBox);
    // The dialogue's web-link answers open through the root's link opener.
    GmNpcBindLinkOpener(UiOpenUrlById);
    const FrameId root = UiRootCreate();
    UiRoadShotsStart(root);
    const uint32_t screenForm = FrameApplyForm(0, u"SCREEN");
    TextDecodeAsync(TextEncodeId(CONST_TXT_EMB_FIRST_ID + 52), OnTitle, 0);
    const FrameId game = FrameGetChild(root, UI_ROOT_CHILD_GAME);
    const FrameSize screen = FrameGetScreenSize();
    std::fprintf(stderr,
                 "Vy: start-up done; root frame \"Root\" up%s, form SCREEN %s; frame system on graphics device %u "
                 "(back end %d), screen %gx%g units, %u forms loaded%s\n",
                 game ? " with its \"Game\" frame" : "", screenForm ? "applied" : "missing", GrDeviceGetDefaultId(),
                 GrDeviceGetBackend(nullptr), double(screen.width), double(screen.height), FrameFormCount(),
                 ParamGetFlag(PARAM_NOUI) ? ", interface off (noui)" : "");
    const WindowContextCounts contexts = WindowContextsCreated();
    std::fprintf(stderr,
                 "Vy: UI settings: game view context %s, %u help guide, %u tournament, %u guild, %u observer "
                 "contexts; %u fonts and %u text styles (text style 0 \"%s\"); map reflections %u, terrain "
                 "quality %u, no-LOD %u; camera field of view %g, rotation speed %g; shadow quality %u; impostors "
                 "%s, model effects file %u\n",
                 GmContextExists() ? "up" : "missing", contexts.helpGuide, contexts.tournament, GuildWindowStateExists() ? 1u : 0u,
                 contexts.observer, CONST_FONT_COUNT, CONST_TXT_STYLE_COUNT, Narrow(FrameGetTextStyle(0).name).c_str(),
                 MapGetOption(1), MapGetOption(2), s_block.noLod, double(GmCamGetFieldOfView()),
                 double(GmCamGetRotationSpeed()), AvPrefsGetShadowQuality(0),
                 ModelImpostorsRunning() ? "running" : "stopped", ModelEffectsFile());
    if (game) std::fprintf(stderr, "Vy: the Game frame is up; the screen query answers %u\n", UiQueryScreen());
}

void UiShutdown() {
    TextCancelDecode(OnTitle, 0);
    if (!s_initialised) {
        if (s_context) DestroyContext();
        return;
    }
    s_initialised = false;
    CtlTextMlSetBulletImage(nullptr, nullptr, nullptr, nullptr, nullptr);
    if (s_deviceErrorHandler) EvtRemoveHandler(EVT_DRIVER_ERROR, OnDeviceError);
    s_deviceErrorHandler = false;
    SndSetWindowHandle(nullptr);
    PostProcManagerShutdown();
    ModelImpostorsShutdown();
    FrameShutdown();
    // The font and text-style definitions of the start-up go with the UI.
    FrameFontsReset();
    if (s_device) HandleClose(s_device);
    s_device = nullptr;
    DestroyContext();
    // The agent views the game started over its map end with the interface,
    // as the map does: the views, their animation sets and pools go now,
    // not at the process's exit with nobody to free them.
    if (AvIsRunning()) AvShutdown();
    explicit_bzero(&s_block, sizeof s_block);
    std::fprintf(stderr, "Vy: UI shut down; frame system %s, game view context %s, impostors %s, agent views %s\n",
                 FrameIsInitialized() ? "still running" : "stopped", GmContextExists() ? "still up" : "gone",
                 ModelImpostorsRunning() ? "still running" : "stopped", AvIsRunning() ? "still running" : "stopped");
}
