// The graphics options page on a started frame system, with the recording
// device as the default one (its adapter modes are those of the configured
// machine, and it can be told to refuse modes) and a fresh preference store
// in the test's own archive: the display-mode list, the quality presets
// read back from the preference file on disk against the design tables'
// fixture, out-of-range stored values, and the display-mode changes with
// their countdown, revert, refusal and the mode that cannot be restored.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Engine/AgentView/AvShadow.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/DlgOptGr.h"
#include "Ui/Pregame/DlgOptGrAdv.h"
#include "Ui/Pregame/UiApi.h"

using frtest::LogCapture;
using frtest::Tick;

namespace {

// Property ids passed to GrDeviceSetProp, GrDeviceGetProp and DdiDeviceGetProp. The device holds a
// value per property set, so the same id can read differently in the full-screen and the windowed
// set.
enum : uint32_t { kMultiSample = 5, kRefresh = 8, kShader = 9, kWidth = 10, kHeight = 11, kTexFilter = 12,
                  kTextureLod = 13, kWindowedKind = 16, kCaps = 19 };
constexpr uint32_t kFull = 0, kWindowed = 2;

// Width, height and refresh rate are compared together, so one EXPECT_EQ covers a whole display
// mode. Where the rate is of no interest, the tests put 0 in it on both sides.
struct Mode {
    uint32_t width, height, refresh;
    bool operator==(const Mode&) const = default;
};
// Lets googletest print a failed comparison as "1024 x 768 at 60" instead of raw bytes. It stands
// in the same namespace as Mode, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& o, const Mode& m) {
    return o << m.width << " x " << m.height << " at " << m.refresh;
}

// ------------------------------------------------------------ mode list

TEST(DlgOptGrModes, TheListHoldsTheWindowedKindsThenEachLargeTrueColourSize) {
    // One expected full-screen entry. Its refresh list includes the leading 0 that the builder
    // puts before the adapter's real rates.
    struct Expect {
        uint32_t              width, height;
        std::vector<uint32_t> refresh;
    };
    // The adapter rows read width, height, colour bits, rate. `full` names just the full-screen
    // part of the result, since the three windowed entries are the same in each case.
    struct Case {
        const char*                      what;
        std::vector<DlgOptGrAdapterMode> adapter;
        std::vector<Expect>              full;
    };
    // The size limits are inclusive: 800 x 600 is kept, while 799 x 600 and 1024 x 599 fall out.
    // Of the colour depths, 24 and 32 bits pass and 16 does not.
    const Case cases[] = {
        {"only 640 x 480 and 800 x 600 in 32 bits", {{640, 480, 24, 60}, {800, 600, 24, 60}}, {{800, 600, {0, 60}}}},
        {"one size at two rates", {{1024, 768, 24, 75}, {1024, 768, 24, 60}}, {{1024, 768, {0, 60, 75}}}},
        {"the same rate at 24 and 32 bits is listed twice",
         {{1024, 768, 24, 60}, {1024, 768, 32, 60}},
         {{1024, 768, {0, 60, 60}}}},
        {"16-bit, narrow and low modes are left out",
         {{1024, 768, 16, 60}, {799, 600, 24, 60}, {1024, 599, 24, 60}},
         {}},
        {"sizes sorted by width, then height",
         {{1280, 1024, 24, 60}, {1280, 960, 24, 60}, {1024, 768, 24, 60}},
         {{1024, 768, {0, 60}}, {1280, 960, {0, 60}}, {1280, 1024, {0, 60}}}},
        {"no adapter modes", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<DlgOptGrMode> modes = DlgOptGrBuildModes(c.adapter);
        // Fatal on purpose, because the loops below index the list without a check. One size at
        // two rates gives 3 + 1 = 4 entries; an adapter without modes still gives 3.
        ASSERT_EQ(modes.size(), 3 + c.full.size());
        // The windowed entries fill indexes 0 to 2 and their kind equals their index. The page
        // tests rely on this when they pick item 1 and expect windowed kind 1 on the device.
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(modes[k].set, kWindowed);
            EXPECT_EQ(modes[k].windowedKind, k);
            EXPECT_EQ(modes[k].refresh, std::vector<uint32_t>{0});
        }
        for (size_t i = 0; i < c.full.size(); ++i) {
            const DlgOptGrMode& m = modes[3 + i];
            EXPECT_EQ(m.set, kFull);
            EXPECT_EQ(m.windowedKind, 0u);
            EXPECT_EQ((Mode{m.width, m.height, 0}), (Mode{c.full[i].width, c.full[i].height, 0}));
            // The order counts as well as the content: rates given as 75, 60 come back as 0, 60,
            // 75. A test can therefore pick 60 as item 1 and 75 as item 2 of the refresh list.
            EXPECT_EQ(m.refresh, c.full[i].refresh);
        }
    }
}

// ------------------------------------------------------------ the page

// The device's answers: the configured machine's first adapter's modes, and
// a refusal of the modes in g_refused (every mode with g_refuseAll).
std::set<std::pair<uint32_t, uint32_t>> g_refused;
// These are globals because the device handlers are plain functions that receive no pointer to the
// fixture. They outlive a test, so SetUp clears them.
bool                                    g_refuseAll = false;
// The modes the device accepted, oldest first. A refused mode returns before it is added, so the
// last element is the mode most recently put into effect.
std::vector<Mode>                       g_applied;

// Answers one adapter and mode index from the configured machine. The two error codes tell a
// missing adapter from the end of a mode list, so a caller counting upwards knows where to stop.
uint32_t AdapterMode(DxDevice*, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdAdapterMode*>(cmd);
    const GfxMachine& machine = GfxGetMachine();
    if (c->adapter >= machine.adapters.size()) return DDI_NO_DEVICE;
    const std::vector<D3DDISPLAYMODE>& modes = machine.adapters[c->adapter].modes;
    if (c->mode >= modes.size()) return DDI_NO_MODE;
    // The results go out through addresses carried in the command. Both 32-bit formats report 24
    // bits and other formats 16, which is why the R5G6B5 mode of the test machine is kept out of
    // the page's list.
    const D3DDISPLAYMODE& m = modes[c->mode];
    *DdiAddrAs<uint32_t>(c->outWidth) = m.Width;
    *DdiAddrAs<uint32_t>(c->outHeight) = m.Height;
    *DdiAddrAs<uint32_t>(c->outBits) = m.Format == D3DFMT_X8R8G8B8 || m.Format == D3DFMT_A8R8G8B8 ? 24 : 16;
    *DdiAddrAs<uint32_t>(c->outRefresh) = m.RefreshRate;
    return DDI_OK;
}

// Reads the mode from the device's properties, since the command itself is not looked at. The size
// and rate the page wrote beforehand are thus what gets accepted or refused.
uint32_t ApplyProps(DxDevice* device, const DdiCommand*) {
    Mode m{};
    DdiDeviceGetProp(device->deviceId, kWidth, &m.width);
    DdiDeviceGetProp(device->deviceId, kHeight, &m.height);
    DdiDeviceGetProp(device->deviceId, kRefresh, &m.refresh);
    // The key is the size alone, so a refused size is refused at any rate. Returning here also
    // keeps the mode out of g_applied.
    if (g_refuseAll || g_refused.count({m.width, m.height})) return DDI_PROPS_FAILED;
    g_applied.push_back(m);
    return DDI_OK;
}

// The "Prefs" section of the preference file in the archive, read as the
// bytes on disk (UTF-16 with U+FEFF, "key=value" lines).
std::map<std::string, std::string> PrefsOnDisk() {
    char16_t name[4];
    FileNameFromId(3, name);
    uint32_t error = 0, size = 0;
    HFile f = FileOpen(name, FILE_FLAG_READ, &error);
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with a
    // result. The empty map returned next makes the caller's check for its first expected key
    // fail.
    EXPECT_NE(f, nullptr) << error;
    if (!f) return {};
    auto* bytes = static_cast<const uint8_t*>(FileReadAll(f, &size));
    std::string text;
    // Two bytes make one unit, low byte first: 3D 00 becomes 0x003D, the character "=". The bound
    // i + 1 < size drops an odd last byte instead of reading past the end.
    for (uint32_t i = 0; i + 1 < size; i += 2) {
        const uint32_t unit = bytes[i] | bytes[i + 1] << 8;
        // The byte order mark is dropped; otherwise it would stick to the first line, and a
        // section header there would not be recognised.
        if (unit == 0xFEFF) continue;
        // A unit outside ASCII becomes one "?", so the line structure stays readable and a value
        // with such a character simply fails its comparison.
        text.push_back(unit < 0x80 ? char(unit) : '?');
    }
    // The data is released through the open file it was read from, so this comes before the handle
    // is closed. The text has already been copied out.
    FileFreeData(f, const_cast<uint8_t*>(bytes));
    HandleClose(f);
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    bool inPrefs = false;
    for (std::string line; std::getline(lines, line);) {
        // getline cuts at the line feed only. A carriage return left at the end would spoil the
        // match with "[Prefs]" and every value compared later.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Any other section header switches collecting off again, so a key of the same name
            // elsewhere in the file cannot replace the one wanted.
            inPrefs = line == "[Prefs]";
            continue;
        }
        const size_t eq = line.find('=');
        // The first "=" splits the line, so a value may itself contain one. If a key occurs twice,
        // the later line wins.
        if (inPrefs && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

// Fixture for the page tests: it sets up machine, preferences, clock, map option and device in a
// known state, and offers helpers that act as the player and read back what the page did. Most of
// that state is global, so TearDown has to undo it for the tests that follow.
class DlgOptGrTest : public pregametest::DialogTest {
protected:
    DlgOptGrTest() : DialogTest("optgr") {}
    void SetUp() override {
        DialogTest::SetUp();
        // The machine is configured before the preferences load, because loading works out
        // defaults that would otherwise probe the adapters.
        GfxMachine machine = GfxMachineUsual();
        machine.hasD3D8 = machine.hasD3D9 = false;  // no adapter probe for the defaults
        machine.adapters[0].modes = {{800, 600, 60, D3DFMT_X8R8G8B8},   {1024, 768, 60, D3DFMT_X8R8G8B8},
                                     {1024, 768, 75, D3DFMT_X8R8G8B8},  {1280, 1024, 60, D3DFMT_X8R8G8B8},
                                     {1280, 1024, 60, D3DFMT_R5G6B5},   {640, 480, 60, D3DFMT_X8R8G8B8}};
        GfxSetMachine(machine);
        PrResetForTest();
        PrLoad();
        ParamParseText(u"");
        // The page needs a current event context, and the block serves as one. The fixed clock
        // that follows makes the countdown depend on the ticks the tests run, not on real time.
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeSet(0x10000, 1);
        g_refused.clear();
        g_refuseAll = false;
        g_applied.clear();
        // Option 2 is the terrain quality. The value 2, without post-processing, is what the page
        // reads as preset 1.
        MapSetOption(2, 2);
        // Both handlers are in place before the device is validated and before a page asks for the
        // modes.
        DxDdiTestSetHandler(DDI_ADAPTER_MODE, AdapterMode);
        DxDdiTestSetHandler(DDI_APPLY_PROPS, ApplyProps);
        GrDeviceSetDefault(gr);
        GrDeviceSetProp(nullptr, kFull, 0, 24);
        // 1024 x 768 at 60 is the starting mode that the roll-back tests expect to return to.
        Take({1024, 768, 60});
        GrDeviceSetActivePropSet(nullptr, kFull);
        // Two- and four-sample multi-sampling offered; both sets at 2.
        GrDeviceSetProp(nullptr, kFull, kCaps, 1024 | 4096);
        GrDeviceSetProp(nullptr, kWindowed, kCaps, 1024 | 4096);
        for (uint32_t set : {kFull, kWindowed}) GrDeviceSetProp(nullptr, set, kMultiSample, 3);
        // The starting state has to be one the device accepts, or a later roll-back would have
        // nothing valid to return to. A fatal failure in SetUp also keeps the test body from
        // running.
        ASSERT_EQ(GrDeviceValidate(nullptr), 1u);
        // The stored level and rate are made to agree with the device, so that a later difference
        // comes from the page.
        PrSetChoice(UI_PR_CHOICE_MULTI_SAMPLE, 3);
        PrSetValue(UI_PR_VALUE_REFRESH, 60);
    }
    void TearDown() override {
        // The frames go first, while the device, its handlers and the preferences they work with
        // are still in place.
        if (owner) FrameDestroy(owner);
        // The higher presets can start post-processing, and it would stay on for the next test;
        // the check is needed because most tests leave it off.
        if (PostProcManagerIsInitialized()) PostProcManagerShutdown();
        DxDdiTestSetHandler(DDI_ADAPTER_MODE, nullptr);
        DxDdiTestSetHandler(DDI_APPLY_PROPS, nullptr);
        ParamParseText(u"");
        AvPrefsSetShadowQuality(0, 2);
        MapResetOptionsForTest();
        MapSetOption(2, 2);
        FrameSetFontSizeTier(0);
        // The context is cleared before its block is destroyed, so it does not point at freed
        // memory in between.
        ExeSetContext(nullptr);
        PropDestroy(block);
        TimeUseRealClock();
        PrResetForTest();
        GfxSetMachine(GfxMachineUsual());
        DialogTest::TearDown();
    }
    // Writes the full-screen set and nothing more; the mode takes effect when the device next
    // validates its properties.
    void Take(const Mode& m) {
        GrDeviceSetProp(nullptr, kFull, kWidth, m.width);
        GrDeviceSetProp(nullptr, kFull, kHeight, m.height);
        GrDeviceSetProp(nullptr, kFull, kRefresh, m.refresh);
    }
    // Reads the full-screen set even while the windowed one is active, so it tells what full
    // screen would use, not what is currently shown.
    Mode OnDevice() const {
        return {GrDeviceGetProp(nullptr, kFull, kWidth), GrDeviceGetProp(nullptr, kFull, kHeight),
                GrDeviceGetProp(nullptr, kFull, kRefresh)};
    }
    Mode Stored() const {
        return {PrGetValue(UI_PR_VALUE_SCREEN_SIZE_X), PrGetValue(UI_PR_VALUE_SCREEN_SIZE_Y),
                PrGetValue(UI_PR_VALUE_REFRESH)};
    }
    // Opens the page under an owner frame, whose destruction takes the page along. A test that
    // destroys the owner itself must set it to 0, or TearDown would destroy it again. A failed
    // assertion in here leaves this method but not the calling test.
    void Open() {
        owner = Box("owner", root, 0, 0, 800, 760);
        RecordNotifications(owner, 0);
        page = FrameCreate(owner, 0, 1, DlgOptGrProc, 0, u"Graphics");
        ASSERT_NE(page, 0u);
        FrameSetRect(page, {0, 0}, {700, 740});
        Tick();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(page, id); }
    // The list writes its answer through the pointer in the message. If nothing answers, the
    // preset value comes back: 0 here, and -1 from Selection.
    uint32_t Count(uint32_t list) const {
        uint32_t n = 0;
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
        return n;
    }
    int32_t Selection(uint32_t list) const {
        int32_t index = -1;
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_GET_SELECTION, reinterpret_cast<uintptr_t>(&index), 0);
        return index;
    }
    // The index goes in and the value comes out in the same record. The two differ in general: the
    // multi-sample items 0, 1, 2 hold the values 0, 1, 3.
    uint32_t Value(uint32_t list, int32_t index) const {
        CtlDropListValue v{index, 0};
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_GET_VALUE, reinterpret_cast<uintptr_t>(&v), 0);
        return v.value;
    }
    // The player picks item `index` of a list.
    void Pick(uint32_t list, int32_t index) {
        // The list is changed before its parent is told, so a page that reads the list while
        // handling the notification finds the new item.
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_SELECT, uintptr_t(index), 0);
        FrameNotifyParent(Child(list), CTL_DROPLIST_CHANGED, uintptr_t(index), 0);
    }
    // The resolution entry of a size; the windowed entries come first.
    int32_t Entry(uint32_t width, uint32_t height) const {
        // Built with the page's own list builder from the true-colour modes of SetUp's machine
        // that are large enough, so both must change together. It gives 3 for 800 x 600, 4 for
        // 1024 x 768 and 5 for 1280 x 1024.
        const std::vector<DlgOptGrMode> modes = DlgOptGrBuildModes(
            {{800, 600, 24, 60}, {1024, 768, 24, 60}, {1024, 768, 24, 75}, {1280, 1024, 24, 60}});
        for (size_t i = 0; i < modes.size(); ++i)
            if (modes[i].width == width && modes[i].height == height) return int32_t(i);
        // An unknown size fails the test but still returns an index, here that of the first
        // windowed entry.
        ADD_FAILURE() << width << " x " << height;
        return 0;
    }
    // Sends the notification without moving the slider itself, so whatever Slider() reads
    // afterwards was set by the page. Values outside the slider's range can be sent this way too.
    void MoveSlider(int32_t value) { FrameNotifyParent(Child(DLG_OPT_GR_QUALITY), CTL_SLIDER_CHANGED, uintptr_t(value), 0); }
    int32_t Slider() const { return int32_t(CtlGet72(Child(DLG_OPT_GR_QUALITY))); }
    // Frames of 125 ms while the countdown is open, at most `limitMs`.
    uint32_t RunCountdown(uint32_t limitMs) {
        // Returns the simulated time that passed. It ends when the box is gone or the limit is
        // reached, so a countdown that fails to close cannot hang the test; a limit of 5000 runs
        // 40 frames.
        uint32_t elapsed = 0;
        while (FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)) && elapsed < limitMs) {
            Tick(125);
            elapsed += 125;
        }
        return elapsed;
    }
    // The button's notification goes to its parent, the message box, just as a click on it would;
    // the box then passes the answer on to the page.
    void Press(uint32_t box, uint32_t button) {
        FrameNotifyParent(FrameGetChild(Child(box), button), FRAME_NOTIFY_FIRST_USER, 0, 0);
    }

    FrameId    owner = 0, page = 0;
    PropBlock* block = nullptr;
};

TEST_F(DlgOptGrTest, OpeningListsTheMachinesModesAndSelectsTheDevicesState) {
    Open();
    // Three windowed entries, then 800 x 600, 1024 x 768 and 1280 x 1024
    // (its 16-bit twin and 640 x 480 left out).
    EXPECT_EQ(Count(DLG_OPT_GR_RESOLUTION), 6u);
    EXPECT_EQ(Selection(DLG_OPT_GR_RESOLUTION), Entry(1024, 768));
    // Three items: the leading 0, then 60 and 75. The device runs at 60, so item 1 is the selected
    // one.
    ASSERT_EQ(Count(DLG_OPT_GR_REFRESH), 3u);
    EXPECT_EQ(Value(DLG_OPT_GR_REFRESH, 1), 60u);
    EXPECT_EQ(Value(DLG_OPT_GR_REFRESH, 2), 75u);
    EXPECT_EQ(Selection(DLG_OPT_GR_REFRESH), 1);
    EXPECT_TRUE(FrameIsShown(Child(DLG_OPT_GR_REFRESH)));
    // Multi-sampling: none, 2 and 4 samples (values 0, 1, 3); level 3 chosen.
    ASSERT_EQ(Count(DLG_OPT_GR_MULTI_SAMPLE), 3u);
    EXPECT_EQ(Value(DLG_OPT_GR_MULTI_SAMPLE, Selection(DLG_OPT_GR_MULTI_SAMPLE)), 3u);
    EXPECT_TRUE(FrameIsShown(Child(DLG_OPT_GR_SCALE)));
    EXPECT_EQ(Value(DLG_OPT_GR_SCALE, Selection(DLG_OPT_GR_SCALE)), 0u);
    // Terrain 2 and no post-processing: preset 1.
    EXPECT_EQ(Slider(), 1);
    EXPECT_TRUE(FrameIsValid(Child(DLG_OPT_GR_ADVANCED)));
}

TEST_F(DlgOptGrTest, TheLayoutStacksTheRowsWithTheirLeftCellsAndTheAdvancedPanelLast) {
    Open();
    for (int i = 0; i < 3; ++i) Tick();  // the one-shot relayout
    auto rect = [this](uint32_t id) { return FrameGetOuterRect(Child(id)); };
    // The local rectangle hides the fixture's frame of the same name, hence the explicit this.
    const FrameRect page = FrameGetOuterRect(this->page);
    // Top to bottom (y grows upwards): the two list rows, the slider and
    // the panel, each wholly below the one before.
    const uint32_t column[] = {DLG_OPT_GR_RESOLUTION, DLG_OPT_GR_SCALE, DLG_OPT_GR_QUALITY, DLG_OPT_GR_ADVANCED};
    for (size_t i = 1; i < std::size(column); ++i) {
        // With y growing upwards, "below" means that the top of a child is no higher than the
        // bottom of the one before. The second check rules out a child of no height, which would
        // pass the first one trivially.
        EXPECT_LE(rect(column[i]).top, rect(column[i - 1]).bottom) << "child " << column[i];
        EXPECT_GT(rect(column[i]).top, rect(column[i]).bottom) << "child " << column[i];
    }
    EXPECT_GT(rect(DLG_OPT_GR_RESOLUTION).top, page.top - 60);
    // Left cells 300 wide, the right ones filling the rest of their row.
    const uint32_t rows[][2] = {{DLG_OPT_GR_RESOLUTION, DLG_OPT_GR_REFRESH}, {DLG_OPT_GR_SCALE, DLG_OPT_GR_MULTI_SAMPLE}};
    // On the 700 wide page the left cell takes 300 and the right one the remaining 400, with no
    // gap between them.
    for (const auto& r : rows) {
        const FrameRect left = rect(r[0]), right = rect(r[1]);
        EXPECT_FLOAT_EQ(left.right - left.left, 300) << "row of " << r[0];
        EXPECT_FLOAT_EQ(right.left, left.right) << "row of " << r[0];
        EXPECT_FLOAT_EQ(right.right, page.right) << "row of " << r[0];
        EXPECT_FLOAT_EQ(right.bottom, left.bottom) << "row of " << r[0];
    }
    // The slider and the panel take the page's width.
    for (uint32_t id : {DLG_OPT_GR_QUALITY, DLG_OPT_GR_ADVANCED})
        EXPECT_FLOAT_EQ(rect(id).right - rect(id).left, page.right - page.left) << id;
}

TEST_F(DlgOptGrTest, TheTextSizeListIsHiddenAt800x600AndStoresTheChosenTier) {
    Open();
    // The stored tier is the item's index less one: item 3 gives tier 2, and item 0 gives -1.
    Pick(DLG_OPT_GR_SCALE, 3);
    EXPECT_EQ(FrameGetFontSizeTier(), 2);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_UI_SCALE), 2);
    Pick(DLG_OPT_GR_SCALE, 0);
    EXPECT_EQ(FrameGetFontSizeTier(), -1);
    EXPECT_EQ(PrGetChoice(PR_CHOICE_UI_SCALE), -1);

    Pick(DLG_OPT_GR_RESOLUTION, Entry(800, 600));
    frtest::WindowSized(800, 600);  // as the device's new mode makes the window
    EXPECT_FALSE(FrameIsShown(Child(DLG_OPT_GR_SCALE)));
    EXPECT_EQ(Selection(DLG_OPT_GR_SCALE), 0);
}

TEST_F(DlgOptGrTest, EachPresetStoresTheDesignTablesValuesInThePreferenceFile) {
    // Each line of the fixture holds a preset number followed by key=value pairs; blank lines and
    // those starting with "#" are skipped.
    std::ifstream fixture(VY_SOURCE_DIR "/Tests/Ui/Pregame/data/options-presets.txt");
    ASSERT_TRUE(fixture) << "fixture missing";
    std::vector<std::pair<int32_t, std::map<std::string, std::string>>> presets;
    for (std::string line; std::getline(fixture, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int32_t preset;
        words >> preset;
        std::map<std::string, std::string> keys;
        for (std::string pair; words >> pair;) keys[pair.substr(0, pair.find('='))] = pair.substr(pair.find('=') + 1);
        presets.emplace_back(preset, keys);
    }
    // The loop below indexes by position, so the count must be right before it starts, and the
    // lines are expected in the order of presets 0 to 3.
    ASSERT_EQ(presets.size(), 4u);
    Open();
    // Back and forth, so that every item changes at least once.
    for (int32_t order : {3, 0, 2, 1, 3, 0}) {
        const auto& [preset, expected] = presets[size_t(order)];
        SCOPED_TRACE("preset " + std::to_string(preset));
        MoveSlider(preset);
        // Forces the preferences out to the file, so that the comparison sees what a restart would
        // load and not just the values in memory.
        PrSaveNow();
        const std::map<std::string, std::string> disk = PrefsOnDisk();
        for (const auto& [key, value] : expected) {
            // Fatal, since at() on a missing key would throw instead of reporting which key is
            // absent.
            ASSERT_TRUE(disk.count(key)) << key;
            EXPECT_EQ(disk.at(key), value) << key;
        }
        // The same values in effect.
        EXPECT_EQ(std::to_string(MapGetOption(2)), expected.at("TerrainQuality"));
        EXPECT_EQ(std::to_string(MapGetOption(1)), expected.at("Reflections"));
        EXPECT_EQ(std::to_string(AvPrefsGetShadowQuality(0)), expected.at("ShadowQuality"));
        EXPECT_EQ(std::to_string(PostProcManagerIsInitialized()), expected.at("PostProcess"));
        // A preset has to reach both property sets, or switching between windowed and full screen
        // would change the picture's quality.
        for (uint32_t set : {kFull, kWindowed}) {
            EXPECT_EQ(std::to_string(GrDeviceGetProp(nullptr, set, kShader)), expected.at("ShaderQuality"));
            EXPECT_EQ(std::to_string(GrDeviceGetProp(nullptr, set, kTexFilter)), expected.at("TexFilterMode"));
            EXPECT_EQ(std::to_string(GrDeviceGetProp(nullptr, set, kTextureLod)), expected.at("TextureLod"));
        }
        // The page finds the preset again from the state it set.
        FrameNotifyParent(Child(DLG_OPT_GR_ADVANCED), DLG_OPT_GR_ADV_APPLIED, 0, 0);
        EXPECT_EQ(Slider(), preset);
    }
}

TEST_F(DlgOptGrTest, OutOfRangeStoredTerrainAndPresetValuesAreBroughtIntoRangeWithAnError) {
    struct Case {
        uint32_t stored, expected;
    };
    // Without post-processing the slider stands at the terrain quality less one: a stored 0 is
    // raised to 1 and shows preset 0, a stored 4 is lowered to 3 and shows preset 2.
    for (const Case c : {Case{0, 1}, Case{4, 3}}) {
        SCOPED_TRACE(c.stored);
        PrSetChoice(PR_CHOICE_TERRAIN_QUALITY, int32_t(c.stored));
        MapSetOption(2, c.stored);
        // Capturing starts before the page opens, because the error is logged while it opens.
        LogCapture log;
        Open();
        EXPECT_TRUE(LogCapture::Has("terrain quality " + std::to_string(c.stored) + " lies outside 1..3"));
        EXPECT_EQ(MapGetOption(2), c.expected);
        EXPECT_EQ(uint32_t(PrGetChoice(PR_CHOICE_TERRAIN_QUALITY)), c.expected);
        EXPECT_EQ(Slider(), int32_t(c.expected) - 1);
        FrameDestroy(owner);
        owner = 0;
    }
    Open();
    // The preset is clamped to the nearer end: 7 acts as preset 3 with terrain 3, and -2 as preset
    // 0 with terrain 1.
    for (int32_t wild : {7, -2}) {
        LogCapture log;
        MoveSlider(wild);
        EXPECT_TRUE(LogCapture::Has("quality preset " + std::to_string(wild) + " lies outside 0..3")) << wild;
        EXPECT_EQ(MapGetOption(2), wild < 0 ? 1u : 3u) << wild;
    }
}

TEST_F(DlgOptGrTest, AWindowedEntryTakesEffectAtOnceWithoutACountdown) {
    Open();
    Pick(DLG_OPT_GR_RESOLUTION, 1);
    EXPECT_FALSE(FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)));
    EXPECT_EQ(GrDeviceGetActivePropSet(nullptr), kWindowed);
    EXPECT_EQ(GrDeviceGetProp(nullptr, kWindowed, kWindowedKind), 1u);
    EXPECT_EQ(PrGetFlag(UI_PR_FLAG_WINDOWED), 1u);
    EXPECT_EQ(PrGetValue(UI_PR_VALUE_SCREEN_BORDERLESS), 1u);
    EXPECT_FALSE(FrameIsShown(Child(DLG_OPT_GR_REFRESH)));
    // Back to full screen asks; keeping it stores the flag.
    Pick(DLG_OPT_GR_RESOLUTION, Entry(1024, 768));
    // Returning to full screen can leave the player without a picture, so it asks first, unlike
    // the windowed switch above. The button pressed next is the one that keeps the mode.
    ASSERT_TRUE(FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)));
    Press(DLG_OPT_GR_COUNTDOWN, DLG_MSG_CHILD_BUTTON6);
    EXPECT_EQ(GrDeviceGetActivePropSet(nullptr), kFull);
    EXPECT_EQ(PrGetFlag(UI_PR_FLAG_WINDOWED), 0u);
}

TEST_F(DlgOptGrTest, ExpiryAndRevertBothRestoreTheEarlierModeOnTheDeviceAndInThePreferences) {
    struct Case {
        const char* what;
        uint32_t    width, height, refreshIndex;
        bool        revert;  // press "revert" after 5 s; else let it run out
    };
    // refreshIndex counts in the chosen size's own list. For 1024 x 768 item 2 is 75; for 1280 x
    // 1024 item 1 is 60 and item 0 is the entry without a fixed rate.
    const Case cases[] = {
        {"only the rate, run out", 1024, 768, 2, false},
        {"only the rate, revert", 1024, 768, 2, true},
        {"another size, run out", 1280, 1024, 1, false},
        {"another size, revert", 1280, 1024, 0, true},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Mode before = OnDevice();
        ASSERT_EQ(before, (Mode{1024, 768, 60}));
        // The cases with another size make a second choice while the first question is still open.
        // The roll-back must still reach the mode from before both, not the one in between.
        if (c.width != 1024) Pick(DLG_OPT_GR_RESOLUTION, Entry(c.width, c.height));
        Pick(DLG_OPT_GR_REFRESH, int32_t(c.refreshIndex));
        ASSERT_TRUE(FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)));
        const Mode chosen = OnDevice();
        EXPECT_NE(chosen, before);
        EXPECT_EQ(g_applied.back(), chosen);
        uint32_t elapsed = RunCountdown(c.revert ? 5000 : 60000);
        if (c.revert) {
            ASSERT_TRUE(FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)));
            EXPECT_EQ(OnDevice(), chosen);  // still in effect while it asks
            Press(DLG_OPT_GR_COUNTDOWN, DLG_MSG_CHILD_BUTTON4);
        } else {
            // 15125 is 121 frames of 125 ms: the 15 seconds take 120, and one more goes to the
            // first tick.
            EXPECT_EQ(elapsed, 15125u);  // the first tick with the first frame
        }
        EXPECT_FALSE(FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)));
        EXPECT_EQ(OnDevice(), before);
        // The properties alone could be put back without the driver hearing of it; this shows that
        // the earlier mode was applied again.
        EXPECT_EQ(g_applied.back(), before);
        EXPECT_EQ(Stored(), before);
        EXPECT_EQ(Selection(DLG_OPT_GR_RESOLUTION), Entry(1024, 768));
        EXPECT_EQ(Value(DLG_OPT_GR_REFRESH, Selection(DLG_OPT_GR_REFRESH)), 60u);
        // The multi-sample level is no part of the question and stays.
        EXPECT_EQ(Value(DLG_OPT_GR_MULTI_SAMPLE, Selection(DLG_OPT_GR_MULTI_SAMPLE)), 3u);
        EXPECT_EQ(GrDeviceGetProp(nullptr, kFull, kMultiSample), 3u);
        EXPECT_EQ(PrGetChoice(UI_PR_CHOICE_MULTI_SAMPLE), 3);
        // A kept mode is the one the next roll-back returns to.
        Pick(DLG_OPT_GR_REFRESH, 2);
        Press(DLG_OPT_GR_COUNTDOWN, DLG_MSG_CHILD_BUTTON6);
        EXPECT_EQ(OnDevice(), (Mode{1024, 768, 75}));
        EXPECT_EQ(Stored(), (Mode{1024, 768, 75}));
        // Going back to 60 and keeping it restores the starting mode, which the next case asserts
        // before it begins.
        Pick(DLG_OPT_GR_REFRESH, 1);
        Press(DLG_OPT_GR_COUNTDOWN, DLG_MSG_CHILD_BUTTON6);
        ASSERT_EQ(OnDevice(), before);
    }
}

TEST_F(DlgOptGrTest, ARefusedModeIsRolledBackAndNeverStored) {
    Open();
    g_refused.insert({1280, 1024});
    Pick(DLG_OPT_GR_RESOLUTION, Entry(1280, 1024));
    EXPECT_EQ(OnDevice(), (Mode{1024, 768, 60}));
    EXPECT_EQ(Stored(), (Mode{1024, 768, 60}));
    EXPECT_EQ(Selection(DLG_OPT_GR_RESOLUTION), Entry(1024, 768));
    // A refused mode never reached the screen, so there is nothing to ask about: the notice opens
    // instead of the countdown.
    EXPECT_FALSE(FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN)));
    const FrameId box = Child(DLG_OPT_GR_REFUSED);
    ASSERT_TRUE(FrameIsValid(box));
    for (const Mode& m : g_applied) EXPECT_NE(m, (Mode{1280, 1024, 0})) << m;
    // A refused windowed switch leaves the stored full-screen flag alone
    // (the windowed set carries no size of its own here).
    FrameDestroy(box);
    // Replacing the set allows 1280 x 1024 again and refuses a size of 0 x 0, which is what the
    // windowed set reports. The first notice was closed beforehand, so the final check can only
    // find a new one.
    g_refused = {{0, 0}};
    Pick(DLG_OPT_GR_RESOLUTION, 0);
    EXPECT_EQ(GrDeviceGetActivePropSet(nullptr), kFull);
    EXPECT_EQ(PrGetFlag(UI_PR_FLAG_WINDOWED), 0u);
    EXPECT_TRUE(FrameIsValid(Child(DLG_OPT_GR_REFUSED)));
}

// The alert goes to the log and standard error without a display; the
// quit request itself is the event system's (its own tests cover it).
TEST_F(DlgOptGrTest, AModeThatCannotBeRestoredEndsTheClientWithAnAlert) {
    Open();
    // The block runs in a child process, so its changed environment and its refusal of every mode
    // do not reach other tests. Refusing everything makes the roll-back fail as well as the new
    // mode. Each exit code names a check: 3 for the missing log line, 4 for changed preferences, 5
    // for an open countdown, 7 for success. The text at the end is matched against the child's
    // standard error.
    EXPECT_EXIT(
        {
            // No display to open the alert on, even where one exists.
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            LogCapture log;
            g_refuseAll = true;
            Pick(DLG_OPT_GR_RESOLUTION, Entry(1280, 1024));
            if (!LogCapture::Has("could not be restored; the client quits")) _exit(3);
            if (PrGetValue(UI_PR_VALUE_SCREEN_SIZE_X) != 1024 || PrGetValue(UI_PR_VALUE_REFRESH) != 60) _exit(4);
            if (FrameIsValid(Child(DLG_OPT_GR_COUNTDOWN))) _exit(5);
            _exit(7);
        },
        ::testing::ExitedWithCode(7), "unrecoverable graphics driver error");
}

}  // namespace
