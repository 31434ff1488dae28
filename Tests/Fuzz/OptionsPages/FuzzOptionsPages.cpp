// Fuzz target of the options window opened on a preference store read from
// outside. The first byte chooses where the store comes from: bit 1 set, the
// local preference file (the rest is its text as UTF-16 little-endian units,
// a U+FEFF put in front, written to the archive as the start-up reads it);
// else a server's blob, bit 0 a character blob, else an account blob (as
// the preference blob target takes them).
//
// The store is loaded, then the in-game window is opened and each of its
// five pages made current in turn with frames between, then the pre-game
// form with its three pages. A game view stand-in places four windows from
// their stored records for the customisation page. Whatever the store, no
// assertion fails and nothing is read out of bounds; once the window has
// been open:
// - the key table holds its own slot or an action in every entry;
// - the record stored for each window the customisation page shows puts it
//   at a finite size, neither negative nor larger than the screen;
// - opening the window a second time stores nothing new: the blobs and
//   the preference file written after the first and second openings are
//   equal (each repair the pages make converges at once).
// Seeds in corpus/ are the preference blob target's and the profile
// target's seeds, and hand-written preference files with values out of
// range (terrain quality and preset, volumes, sound quality, floater scale,
// languages, gamma, screen sizes, terrain quality at the list's ends) and an
// account blob with windows stored for a larger screen.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/Const.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Platform/Os/PlatReg.h"
#include "Shell/InInstall.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Controls/DlgOptions.h"
#include "Ui/Pregame/DlgCustomize.h"
#include "Ui/Pregame/DlgKey.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiOptions.h"

namespace {

constexpr uint32_t kProfileFileId = 3;
constexpr uint32_t kPagesChild = 1;

const FrameEventServices kEvents{
    [](uint32_t) {},
    [](uint32_t) {},
    [] { return 0u; },
    [](uint32_t* w, uint32_t* h) { *w = 1024, *h = 768; },
    [](HandleRecord*) {},
    [](uint32_t) {},
};

// The device: every command done, the display modes of the configured
// machine's first adapter.
uint32_t Done(DxDevice*, const DdiCommand*) { return DDI_OK; }
uint32_t AdapterMode(DxDevice*, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdAdapterMode*>(cmd);
    const GfxMachine& machine = GfxGetMachine();
    if (c->adapter >= machine.adapters.size()) return DDI_NO_DEVICE;
    const std::vector<D3DDISPLAYMODE>& modes = machine.adapters[c->adapter].modes;
    if (c->mode >= modes.size()) return DDI_NO_MODE;
    const D3DDISPLAYMODE& m = modes[c->mode];
    *DdiAddrAs<uint32_t>(c->outWidth) = m.Width;
    *DdiAddrAs<uint32_t>(c->outHeight) = m.Height;
    *DdiAddrAs<uint32_t>(c->outBits) = m.Format == D3DFMT_X8R8G8B8 || m.Format == D3DFMT_A8R8G8B8 ? 24 : 16;
    *DdiAddrAs<uint32_t>(c->outRefresh) = m.RefreshRate;
    return DDI_OK;
}

// The game view stand-in: four windows the customisation page may move,
// placed from their stored records as the game view places them.
constexpr uint32_t kWindowChild[] = {20, 21, 22, 23};
constexpr uint32_t kWindowIndex[] = {0, 7, 30, 69};
constexpr uint32_t kWindowFlags[] = {0, 0, 0, DLG_CUSTOMIZE_LEAVE_OUT};
constexpr uint32_t kWindows = 4;
FrameId g_view = 0;

uint32_t GameView(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == DLG_CUSTOMIZE_MSG_DESCRIBE) {
        *reinterpret_cast<DlgCustomizeWindows*>(w) =
            DlgCustomizeWindows{g_view, kWindows, kWindowChild, kWindowFlags, kWindowIndex, 200};
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

void Frames(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        TimeAdvance(16);
        uint32_t ms = 16;
        FrameOnEvent(FRAME_EVT_TIME, 4, &ms);
        FrameOnEvent(FRAME_EVT_FRAME, 4, &ms);
        frtest::TextStub::CompleteRounds();
        FrameRunLayout();
    }
}

// Where a stored record puts its window on a screen of `s`: each edge from
// the side its anchor names (both anchors: an inset from each side; none:
// from the middle).
FrameRect StoredRect(uint32_t index, FrameSize s) {
    PrWindowRecord record;
    PrGetWindow(index, &record);
    PrFramePlacement p;
    PrWindowToPlacement(&record, &p);
    const float left = p.number[0], bottom = p.number[1], right = p.number[2], top = p.number[3];
    FrameRect r{};
    switch (p.flags & (FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT)) {
    case FRAME_ANCHOR_LEFT | FRAME_ANCHOR_RIGHT: r.left = left, r.right = s.width - right; break;
    case FRAME_ANCHOR_LEFT: r.left = left, r.right = right; break;
    case FRAME_ANCHOR_RIGHT: r.left = s.width - left, r.right = s.width - right; break;
    default: r.left = s.width / 2 - left, r.right = s.width / 2 + right; break;
    }
    switch (p.flags & (FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP)) {
    case FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP: r.bottom = bottom, r.top = s.height - top; break;
    case FRAME_ANCHOR_BOTTOM: r.bottom = bottom, r.top = top; break;
    case FRAME_ANCHOR_TOP: r.bottom = s.height - bottom, r.top = s.height - top; break;
    default: r.bottom = s.height / 2 - bottom, r.top = s.height / 2 + top; break;
    }
    return r;
}

void CheckStore() {
    const uint32_t* keys = PrGetKeyBindings();
    for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k)
        if (keys[k] != k && (keys[k] < CONST_KEY_ACTION_FIRST || keys[k] > CONST_KEY_ACTION_LAST)) abort();
    // What the customisation page leaves stored for each window it shows: a
    // finite size no larger than the screen, never a negative one.
    const FrameSize screen = FrameGetScreenSize();
    for (uint32_t i = 0; i < kWindows; ++i) {
        if (kWindowFlags[i] & DLG_CUSTOMIZE_LEAVE_OUT) continue;
        const FrameRect r = StoredRect(kWindowIndex[i], screen);
        const float w = r.right - r.left, h = r.top - r.bottom;
        if (!std::isfinite(w) || !std::isfinite(h) || w < 0 || h < 0) abort();
        if (w > screen.width + 0.5f || h > screen.height + 0.5f) abort();
    }
}

// Opens the options window, makes each page current with frames between,
// and closes it; the in-game form has a game view beside it.
void OpenWindow(uint32_t style) {
    const bool inGame = !(style & DLG_OPTIONS_PRE_GAME);
    if (inGame) {
        g_view = FrameCreate(FrameGetRoot(), 0, 5, GameView, 0, nullptr);
        FrameSetRect(g_view, {0, 0}, FrameGetScreenSize());
        FrameRegisterBroadcast(g_view, DLG_CUSTOMIZE_MSG_DESCRIBE);
        for (uint32_t i = 0; i < kWindows; ++i) {
            const FrameId f = FrameCreate(g_view, 0, kWindowChild[i], nullptr, 0, nullptr);
            PrWindowRecord record;
            PrGetWindow(kWindowIndex[i], &record);
            PrFramePlacement p;
            PrWindowToPlacement(&record, &p);
            FrameSetPlacement(f, FramePlacement{p.flags, p.number[0], p.number[1], p.number[2], p.number[3]});
        }
        Frames(1);
    }
    const FrameId window = FrameCreate(FrameGetRoot(), 0x20 | style, 1, DlgOptionsProc, 0, u"Options");
    FrameSetRect(window, {212, 134}, {600, 500});
    Frames(2);
    // The window holds its pages: the in-game form the key bindings page.
    if (DlgKeyIsOpen() != inGame) abort();
    const uint32_t pages = inGame ? DLG_OPTIONS_PAGES : 3;
    for (uint32_t page = 0; page < pages; ++page) {
        if (!FrameIsValid(window)) break;
        const FrameId control = FrameGetChild(window, kPagesChild);
        if (!control) break;
        FrameSendMessage(control, CTL_PAGE_MSG_SET_CURRENT, page, 0);
        DlgOptionsOnPage(window, page, 1);
        Frames(3);
    }
    if (inGame) CheckStore();
    if (FrameIsValid(window)) FrameDestroy(window);
    if (inGame) FrameDestroy(g_view);
    g_view = 0;
    Frames(1);
}

// What the store would write: both blobs and the preference file's text.
std::vector<uint8_t> Written() {
    std::vector<uint8_t> all;
    for (uint32_t kind : {PR_GROUP_ACCOUNT, PR_GROUP_CHARACTER}) {
        Array<uint8_t> out(256);
        PrEncodeBlob(kind, &out);
        all.insert(all.end(), out.data, out.data + out.count);
        all.push_back(0xFF);
    }
    PrProfileSave();
    char16_t name[4];
    FileNameFromId(kProfileFileId, name);
    uint32_t error = 0, size = 0;
    if (HFile f = FileOpen(name, FILE_FLAG_READ, &error)) {
        auto* bytes = static_cast<uint8_t*>(FileReadAll(f, &size));
        if (bytes) all.insert(all.end(), bytes, bytes + size);
        FileFreeData(f, bytes);
        HandleClose(f);
    }
    return all;
}

PropBlock* g_block = nullptr;
HGrDevice  g_device = nullptr;

// The frame system, the device and the interactive block go before the
// process's timers stop and before the engine's caches (made by the first
// input, so torn down after this runs) drop what they hold.
void TearDownProcess() {
    FrameShutdown();
    FrameReleaseDeadIds();
    FrameSetEventServices(nullptr);
    FrameSetTextServices(nullptr);
    FrameFontsReset();
    HandleClose(g_device);
    DxDdiTestReset();
    ExeSetContext(nullptr);
    PropDestroy(g_block);
}

void SetUpProcess() {
    const std::string folder = TestScratchForProcess("optpages");
    const std::string archivePath = folder + "/Vy.dat";
    const std::u16string wide(archivePath.begin(), archivePath.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    if (!archive) abort();
    FileSetDefaultArchive(archive);
    PlatRegSetHiveFile(PLAT_REG_USER, (folder + "/user").c_str(), false);
    PlatRegSetHiveFile(PLAT_REG_MACHINE, (folder + "/machine").c_str(), false);
    static const char* const strings[IN_STRING_COUNT] = {
        "Velmora", "&Location", "&Folders", "Select installation folder", "Invalid folder name",
        "Error: unable to create folder.", "OK", "Cancel", "C:\\Program Files", "Velmora Web Site",
        "Velmora Support Web Site", "https://www.velmora.example/", "https://support.velmora.example/",
        "Not enough space: %u MB needed, %u MB free", "Uninstall Successful"};
    InInit(strings, nullptr);
    PrResetForTest();
    PrLoad();
    // The interactive block holds the clock and the frame cap.
    g_block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(g_block);
    TimeSet(0x10000, TIME_FILETIME_2001);
    ParamParseText(u"");
    GfxMachine machine = GfxMachineUsual();
    machine.hasD3D8 = machine.hasD3D9 = false;
    machine.adapters[0].modes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8},
                                 {1280, 1024, 75, D3DFMT_X8R8G8B8}};
    GfxSetMachine(machine);
    for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) DxDdiTestSetHandler(op, Done);
    DxDdiTestSetHandler(DDI_ADAPTER_MODE, AdapterMode);
    DxDdiTestSetRelease([](DxDevice*, uint32_t, uint32_t) {});
    g_device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    if (!g_device) abort();
    GrDeviceSetDefault(g_device);
    frtest::TextStub::Bind();
    FrameSetEventServices(&kEvents);
    FrameInit(g_device);
    UiOptionsRegisterPages();
}

// The store of this input: the preference file or a blob over the defaults.
void LoadStore(const uint8_t* data, size_t size) {
    char16_t name[4];
    FileNameFromId(kProfileFileId, name);
    uint32_t error = 0;
    FileDelete(name, &error);
    const uint32_t length = uint32_t(size - 1);
    if (data[0] & 2) {
        std::vector<uint8_t> text{0xFF, 0xFE};
        text.insert(text.end(), data + 1, data + 1 + (length & ~1u));
        if (HFile f = FileOpen(name, FILE_FLAG_WRITE, &error)) {
            FileWrite(f, text.data(), uint32_t(text.size()));
            HandleClose(f);
        }
    }
    PrResetForTest();
    PrLoad();
    if (data[0] & 2) return;
    uint8_t* blob = length ? static_cast<uint8_t*>(malloc(length)) : nullptr;  // exact size
    if (length) memcpy(blob, data + 1, length);
    if (data[0] & 1) PrApplyCharacterBlob(length, blob);
    else PrApplyAccountBlob(length, blob);
    free(blob);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetUpProcess(), true);
    (void)ready;
    if (size < 1 || size > 8192) return 0;
    SndResetSettings();
    SndSetMasterVolume(1.0f);
    MapResetOptionsForTest();
    MapSetOption(2, 2);
    AvPrefsSetShadowQuality(0, 2);
    UiLanguageReset();
    UiLanguageSet(0, UI_LANGUAGE_TEXT);
    UiLanguageSet(0, UI_LANGUAGE_AUDIO);
    LoadStore(data, size);
    FrameSetKeyTable(PR_KEY_COUNT, PrGetKeyBindings());

    OpenWindow(0);
    OpenWindow(DLG_OPTIONS_PRE_GAME);
    const std::vector<uint8_t> first = Written();
    OpenWindow(0);
    OpenWindow(DLG_OPTIONS_PRE_GAME);
    if (Written() != first) abort();
    frtest::TextStub::CompleteRounds();
    static const bool tornDownAtExit = (atexit(TearDownProcess), true);
    (void)tornDownAtExit;
    return 0;
}
