// One window holding every client control of the in-game windows, laid out
// by a form file and driven through the frame system's pointer input as a
// player would use it, with the servers' and the character client's
// answers arriving in between: districts picked while their counts arrive
// (and while a count query fails), the guild page opened by its link (the
// desktop's opener replaced by a recorder), the drop menu opened and an
// entry chosen, a model dragged onto a target, the shy text getting out of
// the pointer's way, the group header toggled, and the meters, bars, stat
// rows and the radial clock following values over time. After each step
// the window's own reports, the controls' shown values and texts and the
// recorded addresses are checked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDragModel.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlList.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Platform/Os/PlatShell.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Tests/Engine/Controls/ColourQuadModel.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Ui/Controls/DistrictLoginFake.h"
#include "Tests/Ui/Controls/DropMenuDrive.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Ui/Controls/GmCharStat.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkImageEffect.h"
#include "Ui/Controls/GmTipCharAttrib.h"
#include "Ui/Controls/UiCtlBullet.h"
#include "Ui/Controls/UiCtlDistrict.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlDropMenuEntry.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Ui/Controls/UiCtlStat.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Controls/UiCtlWebLink.h"
#include "Ui/Controls/UiDistrict.h"
#include "Ui/Controls/UiTabard.h"

using namespace icontest;

namespace {

constexpr int32_t  kMap = 100;
constexpr uint32_t kAgent = 77, kAttr = 7, kTrackStat = 13, kDragValue = 0x5EED;

enum Child : uint32_t {
    kDistrict = 1, kWebLink, kLinkButton, kMenu, kDivider, kMeter, kBar, kMission, kRecharge, kTabard, kStat,
    kLabelledEdit, kHeader, kShy, kBullet, kBubble, kSource, kTarget, kClock, kCharStat, kAttrib, kLast = kAttrib,
};

// What the window heard from its controls, one line per report.
std::vector<std::string>& Reports() {
    static std::vector<std::string> r;
    return r;
}
// The model the drag source lends the pointer, and what the target took.
struct DragState {
    Handle   model = nullptr;
    uint32_t dropped = 0;
};
DragState& Drag() {
    static DragState d;
    return d;
}

// The model's source: a press starts a drag whose pointer frame shows the
// model.
uint32_t SourceProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_MOUSE_DOWN && rec->frame) {
        const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
        if (m->button != FRAME_BUTTON_LEFT) return 0;
        FrameAttachCursorFrame(0, CtlDragModelProc, reinterpret_cast<uintptr_t>(&Drag().model), 32, 32, 16, 16);
        const uint32_t payload = kDragValue;
        FrameBeginDrag(rec->frame, m->button, 0, 1, &payload, sizeof payload);
        return 0;
    }
    if (rec->msg == FRAME_MSG_DRAG_END) {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        FrameNotifyParent(rec->frame, FRAME_NOTIFY_FIRST_USER, d->result, 0);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// The drop target: takes the model's drag.
uint32_t TargetProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_DROP_QUERY) {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        if (d->value == 1) *reinterpret_cast<int32_t*>(d->result) = 1;
        return 0;
    }
    if (rec->msg == FRAME_MSG_DROPPED) {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        Drag().dropped = *static_cast<const uint32_t*>(d->data);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

const uint16_t* Encoded(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

class ControlWindow : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        FrameCreate(frame, UI_DISTRICT_FULL_WIDTH, kDistrict, UiCtlDistrictProc, 0, u"District");
        FrameCreate(frame, 0, kWebLink, UiCtlWebLinkProc, 0, u"WebLink");
        FrameCreate(frame, 0x3000, kLinkButton, UiCtlLinkButtonProc, 0, u"LinkButton");
        static const UiCtlDropMenuCreate kMenuButton{UiCtlDropMenuButtonProc, 3};
        FrameCreate(frame, 0, kMenu, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kMenuButton), u"Menu");
        FrameCreate(frame, 0, kDivider, UiCtlDividerProc, 0, u"Divider");
        struct Bar {
            uint32_t        id;
            FrameProc       proc;
            const char16_t* name;
        } const bars[] = {{kMeter, UiCtlMeterProc, u"Meter"},
                          {kBar, UiCtlProgressBarProc, u"Bar"},
                          {kMission, UiCtlMissionProgressProc, u"Mission"},
                          {kRecharge, UiCtlRechargeBarProc, u"Recharge"}};
        for (const Bar& b : bars) {
            const FrameId f = FrameCreate(frame, 0, b.id, b.proc, 0, b.name);
            FrameSendMessage(f, CTL_PROGRESS_MSG_SET_MAXIMUM, 100, 0);
        }
        static const uint8_t kDesign[UI_TABARD_DESIGN_SIZE] = {3, 1, 4, 1, 5, 9, 2, 6};
        static const UiTabardRequest kRequest{2, kDesign};
        FrameCreate(frame, 0, kTabard, UiTabardProc, reinterpret_cast<uintptr_t>(&kRequest), u"Tabard");
        const FrameId stat = FrameCreate(frame, 0, kStat, UiCtlStatProc, 0, u"Stat");
        FrameSendMessage(stat, UI_STAT_SET_LABEL, reinterpret_cast<uintptr_t>(Encoded(u"Armor")), 0);
        static const UiCtlLabelledEditCreate kEdit{0, Encoded(u"Name")};
        FrameCreate(frame, 0, kLabelledEdit, UiCtlLabelledEditProc, reinterpret_cast<uintptr_t>(&kEdit),
                    u"LabelledEdit");
        FrameCreate(frame, 0, kHeader, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(u"Fire Magic"), u"Header");
        const FrameId shy = FrameCreate(frame, 0, kShy, UiCtlTextShyProc, 0, u"Shy");
        FrameSendMessage(shy, UI_TEXT_SHY_SET_TARGET, kTarget, 0);
        FrameCreate(frame, 0, kBullet, UiCtlBulletProc, 0, u"Bullet");
        FrameCreate(frame, 0, kBubble, UiCtlBubbleEditProc, 0, u"Bubble");
        const FrameId source = FrameCreate(frame, 0, kSource, SourceProc, 0, u"Source");
        FrameSetMouseMask(source, FRAME_MOUSE_LEFT, 0);
        const FrameId target = FrameCreate(frame, 0, kTarget, TargetProc, 0, u"Target");
        FrameSetMouseMask(target, FRAME_MOUSE_DROP | FRAME_MOUSE_HOVER, 0);
        FrameCreate(frame, 0, kClock, GmSkImgClockProc, 0, u"Clock");
        FrameCreate(frame, 0, kCharStat, GmCharStatProc, kTrackStat, u"CharStat");
        const FrameId attrib = FrameCreate(frame, 0, kAttrib, UiCtlStatProc, 0, u"Attrib");
        const GmTipCharAttribParams tip{kAgent, kAttr};
        FrameSetTooltip(attrib, GM_TIP_ATTRIB_RAISE, GmTipCharAttribProc, &tip, sizeof tip);
        FrameApplyForm(frame, u"ControlWindow");
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->code < FRAME_NOTIFY_FIRST_USER || n->childId < kDistrict || n->childId > kLast) return;
        std::ostringstream line;
        line << n->childId << " " << n->code;
        switch (n->childId) {
        case kDistrict:
            if (n->code == UI_DISTRICT_CHOSEN) {
                const auto* c = reinterpret_cast<const DistrictChoice*>(n->wparam);
                line << " " << c->map << "," << c->region << "," << c->language << "," << c->district;
            }
            break;
        case kMenu:
            if (n->code == UI_DROPMENU_FILL) Fill(n->frame);
            else line << " " << n->wparam;
            break;
        case kSource: line << " " << n->wparam; break;
        case kHeader: line << " " << n->wparam; break;
        default: break;
        }
        Reports().push_back(line.str());
    }

private:
    // The menu's entries: two, the divider, and one not offered now.
    static void Fill(FrameId menu) {
        for (uint32_t v : {10u, 20u}) {
            const UiCtlDropMenuAddRec r{v, nullptr, {nullptr, 0, Encoded(u"Entry")}};
            FrameSendMessage(menu, UI_DROPMENU_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        }
        FrameSendMessage(menu, UI_DROPMENU_ADD_SEPARATOR, 0, 0);
        const UiCtlDropMenuAddRec hidden{30, nullptr, {nullptr, 0, Encoded(u"Later")}};
        FrameSendMessage(menu, UI_DROPMENU_ADD_HIDDEN, reinterpret_cast<uintptr_t>(&hidden), 0);
    }
};

using districtfake::Queries;

// The web link's opener as the client wires it: through the shell's
// launcher, which hands only web addresses to the desktop's opener.
void OpenThroughShell(const char* address) { UrlLaunch(address); }
uint32_t IsWiki(const char* address) { return std::strstr(address, "wiki") != nullptr; }
const UiCtlWebLinkServices kLinkServices{OpenThroughShell, IsWiki};

class WindowSession : public IconTest {
protected:
    FrameId win = 0;
    std::string scratch, calls;
    districtfake::Services services;

    void SetUp() override {
        // The context's clock, set by the fixture: the session moves it on.
        TimeUseContextClock();
        IconTest::SetUp();
        Reports().clear();
        Queries().clear();
        Drag() = DragState{};
        // The art of the skins that draw from their own images.
        for (uint32_t id = 205419; id <= 205422; ++id) art->Put(id, SolidTga(256, 16, 0x500000u + id));
        for (uint32_t id = 205426; id <= 205436; ++id) art->Put(id, SolidTga(16, 16, 0x400000u + id));
        for (uint32_t id : {UI_PROGRESS_BAR_BORDER_FILE, UI_PROGRESS_BAR_PULSE0_FILE, UI_PROGRESS_BAR_PULSE1_FILE,
                            UI_METER_BORDER_FILE, UI_METER_HIGHLIGHT0_FILE, UI_METER_HIGHLIGHT1_FILE,
                            UI_METER_HIGHLIGHT_BOTH_FILE, UI_METER_BORDER_WIDE_FILE})
            art->Put(id, SolidTga(32, 32, 0x303030));
        for (uint32_t id : {UI_MISSION_FILL_FILE, UI_MISSION_FLASH_FILE, UI_MISSION_BORDER_FILE})
            art->Put(id, SolidTga(16, 16, 0x606060));
        art->Put(UI_PROGRESS_ARROWS_FILE, SolidTga(32, 16, 0x00FF00));
        art->Put(UI_ART_BULLET, SolidTga(32, 16, 0x40C040));
        art->Put(UI_ART_BUBBLE, SolidTga(32, 32, 0xF0F0E0));
        for (uint32_t id : {uint32_t(UI_DIVIDER_ART_THIN), uint32_t(UI_DIVIDER_ART_ALT), uint32_t(UI_DIVIDER_ART_THICK),
                            uint32_t(UI_ART_TABARD_OVERLAY), uint32_t(UI_FOOTER_PANEL_ART)})
            art->Put(id, SolidTga(32, 8, 0x808080));

        // The services: districts, the character client, the guild client.
        services.Start(kMap);
        UiDistrictCountsContextCreate();
        ConstPlaceholderSetAttribProfession(kAttr, 2);
        ASSERT_EQ(CharCliGet()->attribs->AddSet(kAgent, 0, 0), nullptr);
        CharCliProfessionSet(kAgent, 2, CHARCLI_PROFESSION_NONE, 0);
        GuCliPlaceholderClearTabards();
        UiCtlWebLinkSetServices(&kLinkServices);
        Drag().model = Model(0xFF40C0FFu);

        // The desktop's opener: a recorder writing each address to a file
        // of its own.
        scratch = TestScratchMake("window-session");
        ASSERT_FALSE(scratch.empty());
        calls = scratch + "/calls";
        ASSERT_EQ(mkdir(calls.c_str(), 0700), 0);
        const std::string script = scratch + "/opener";
        {
            std::ofstream s(script);
            s << "#!/bin/sh\nf=$(mktemp \"" << calls << "/call.XXXXXX.part\")\nprintf '%s' \"$1\" > \"$f\"\n"
              << "mv \"$f\" \"${f%.part}\"\n";
        }
        chmod(script.c_str(), 0700);
        PlatSetWebOpener(script.c_str());

        const std::string forms = scratch + "/control-window.ini";
        {
            std::ifstream in(VY_SOURCE_DIR "/Tests/Ui/Controls/control-window.ini", std::ios::binary);
            std::ofstream out(forms, std::ios::binary);
            out << in.rdbuf();
        }
        ASSERT_TRUE(FrameLoadForms(std::u16string(forms.begin(), forms.end()).c_str()));
        win = FrameCreate(root, 0, 1, UiCtlInstance<ControlWindow>::Proc, 0, nullptr);
        FrameSetRect(win, {100, 100}, {760, 560});
        const DistrictChoice here{kMap, 2, 3, 0};
        FrameSendMessage(C(kDistrict), UI_DISTRICT_SET, reinterpret_cast<uintptr_t>(&here), 0);
        FrameSendMessage(C(kWebLink), UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(u"Knights of D\u00e5wn"), 0);
        Settle();
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        Tick();
        if (Drag().model) HandleClose(Drag().model);
        Drag() = DragState{};
        PlatSetWebOpener(nullptr);
        UiCtlWebLinkSetServices(nullptr);
        GuCliPlaceholderClearTabards();
        CharCliAttribStoreClear();
        CharCliProfessionClear();
        UiDistrictCountsContextDestroy();
        TimeUseRealClock();
        services.Stop();
        FrameFormsReset();
        IconTest::TearDown();
        if (!scratch.empty()) TestScratchRemove(scratch);
    }

    FrameId C(uint32_t id) const { return FrameGetChild(win, id); }
    static Handle Model(uint32_t argb) { return ColourQuadModel(argb); }
    static void Settle(int ticks = 4) {
        for (int i = 0; i < ticks; ++i) {
            TextStub::CompleteAll();
            Tick();
        }
    }
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        return {(r.left + r.right) / 2, (r.bottom + r.top) / 2};
    }
    static void ClickAt(FramePoint p) {
        Move(p.x, p.y);
        Tick();
        Click(0, p.x, p.y);
        Tick();
    }
    // The recorder's addresses once `count` calls have finished.
    std::vector<std::string> Recorded(size_t count) const {
        std::vector<std::string> got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            got.clear();
            if (DIR* d = opendir(calls.c_str())) {
                while (const dirent* e = readdir(d)) {
                    const std::string name = e->d_name;
                    if (name.rfind("call.", 0) != 0 || name.find(".part") != std::string::npos)
                        continue;
                    std::ifstream in(calls + "/" + name);
                    got.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
                closedir(d);
            }
            if (got.size() >= count) break;
            usleep(2000);
        } while (std::chrono::steady_clock::now() < deadline);
        return got;
    }
    // A point of the screen over row `row` of a list, found by the list's
    // own hit test over its client area.
    static FramePoint RowPoint(FrameId list, int32_t row) {
        const FrameRect c = FrameGetClientRect(list);
        const float x = (c.left + c.right) / 2;
        for (float y = c.top - 0.5f; y > c.bottom; y -= 1) {
            CtlListHit h{x - c.left, y - c.bottom, -1, -1};
            FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&h), 0);
            if (h.row == row) {
                // The middle of the row's band.
                float bottom = y;
                for (CtlListHit b{x - c.left, bottom - 1 - c.bottom, -1, -1};
                     FrameSendMessage(list, CTL_LIST_MSG_HIT, reinterpret_cast<uintptr_t>(&b), 0), b.row == row;
                     b = {x - c.left, bottom - 1 - c.bottom, -1, -1})
                    bottom -= 1;
                return {x, (y + bottom) / 2};
            }
        }
        ADD_FAILURE() << "no row " << row << " in " << c.left << " " << c.bottom << " " << c.right << " " << c.top;
        return {x, c.top + 100};
    }
    std::vector<std::string> Heard() {
        std::vector<std::string> r = Reports();
        Reports().clear();
        return r;
    }
    static std::u16string Source(FrameId text) {
        Array<char16_t> a;
        CtlTextGetSource(text, &a);
        return a.count ? std::u16string(a.data) : std::u16string();
    }
    static uint32_t Value(FrameId bar) {
        uint32_t v = 0;
        FrameSendMessage(bar, CTL_PROGRESS_MSG_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&v));
        return v;
    }
};

TEST_F(WindowSession, APlayerSessionOverEveryControlOfTheWindow) {
    // ---- the form placed every control inside the window.
    const FrameRect w = FrameGetOuterRect(win);
    for (uint32_t id = kDistrict; id <= kLast; ++id) {
        SCOPED_TRACE(id);
        const FrameId c = C(id);
        ASSERT_NE(c, 0u);
        const FrameRect r = FrameGetOuterRect(c);
        EXPECT_GE(r.left, w.left);
        EXPECT_LE(r.right, w.right);
        EXPECT_GE(r.bottom, w.bottom);
        EXPECT_LE(r.top, w.top);
        EXPECT_GT(r.right - r.left, 0);
    }
    // The district 20 from the window's left and top, 220 x 24.
    const FrameRect d = FrameGetOuterRect(C(kDistrict));
    EXPECT_FLOAT_EQ(d.left - w.left, 20);
    EXPECT_FLOAT_EQ(w.top - d.top, 20);
    EXPECT_FLOAT_EQ(d.right - d.left, 220);
    // Reports of the controls' own start: the header's name was decoded,
    // the link's button measured its text.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"2 7", "13 7 0"}));

    // ---- districts: the list opened by a click asks for the counts and
    // waits; the query fails, the list shows without counts.
    const FrameId list = FrameGetChild(C(kDistrict), UI_DISTRICT_CHILD_LIST);
    ClickAt(Centre(list));
    EXPECT_EQ(Queries(), (std::vector<std::string>{"100 2"}));
    EXPECT_EQ(UiCtlDistrictGetHideBits(C(kDistrict)), UI_DISTRICT_HIDE_COUNTS);
    EXPECT_FALSE(FrameIsVisible(list));
    districtfake::Answer(kMap, 2, {}, 17);
    EXPECT_EQ(UiCtlDistrictGetHideBits(C(kDistrict)), 0u);
    EXPECT_TRUE(CtlDropListIsOpen(list));
    uint32_t n = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
    EXPECT_EQ(n, 5u) << "any German, district 1, any of Europe, international, the dialog";
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLOSE, 0, 0);
    Settle();
    // 31 s later the list asks again; three German districts arrive while
    // it waits and it opens with them.
    TimeAdvance(31000);
    ClickAt(Centre(list));
    EXPECT_EQ(Queries().size(), 2u);
    districtfake::Answer(kMap, 2, {0, 0, 0, 3});
    ASSERT_TRUE(CtlDropListIsOpen(list));
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&n), 0);
    ASSERT_EQ(n, 7u);
    EXPECT_EQ(UiCtlDistrictEntryDecode(CtlDropListGetItemValue(list, 3)).district, 3u);
    // The player clicks district 3 in the open list.
    Settle();
    const FrameId panel = FrameGetChild(list, CTL_DROPLIST_CHILD_PANEL);
    ASSERT_NE(panel, 0u);
    ClickAt(RowPoint(panel, 3));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"1 6 100,2,3,3"}));
    EXPECT_EQ(UiCtlDistrictGetShown(C(kDistrict)).district, 3);
    EXPECT_FALSE(CtlDropListIsOpen(list));

    // ---- the guild's page through its link: the recorder gets the address.
    ClickAt(Centre(FrameGetChild(C(kWebLink), 0)));
    const std::vector<std::string> opened = Recorded(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/Guild:Knights_of_D%C3%A5wn"), std::string::npos) << opened[0];
    EXPECT_EQ(opened[0].rfind("http", 0), 0u) << opened[0];
    // A guild name that cannot make a page is refused: the link keeps the
    // page it had, and a second click opens that page again.
    FrameSendMessage(C(kWebLink), UI_WEB_LINK_SET_GUILD, reinterpret_cast<uintptr_t>(u""), 0);
    ClickAt(Centre(FrameGetChild(C(kWebLink), 0)));
    EXPECT_EQ(Recorded(2), (std::vector<std::string>{opened[0], opened[0]}));
    // The link button reports its button's click.
    ClickAt(Centre(FrameGetChild(C(kLinkButton), 0)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"3 6"}));

    // ---- the drop menu: opened by a press, filled, an entry chosen.
    using namespace dropmenutest;
    ClickAt(Centre(Button(C(kMenu))));
    ASSERT_TRUE(IsOpen(C(kMenu)));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"4 6"}));  // asked to fill it
    EXPECT_EQ(Values(C(kMenu)).size(), 4u);
    const std::vector<FrameId> entries = Entries(C(kMenu));
    EXPECT_TRUE(FrameHasHandler(entries[2], UiCtlDividerProc));
    EXPECT_FALSE(FrameIsEnabled(entries[3]));
    Settle();
    // The pop-up is as wide as its widest entry and as tall as its rows:
    // not the screen's width or an unbounded height.
    const FrameRect menuList = FrameGetOuterRect(dropmenutest::List(C(kMenu)));
    EXPECT_LT(menuList.right - menuList.left, 200);
    EXPECT_LT(menuList.top - menuList.bottom, 200);
    const FramePoint second = Centre(entries[1]);
    Move(second.x, second.y);
    Tick();
    EXPECT_EQ(FrameGetMouseFrame(), entries[1]);
    EXPECT_EQ(UiCtlDropMenuEntryColour(entries[1]), UI_DROPMENU_ENTRY_HOVER);
    Click(0, second.x, second.y);
    Tick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"4 7 20"}));
    EXPECT_FALSE(IsOpen(C(kMenu)));

    // ---- the model dragged from its source onto the target.
    const FramePoint from = Centre(C(kSource)), to = Centre(C(kTarget));
    Move(from.x, from.y);
    Settle();
    const uint32_t liveBefore = HandleLiveCount();
    Down(0, from.x, from.y, 1);
    Tick();
    ASSERT_TRUE(FrameIsDragging());
    const FrameId cursor = FrameCursorGetInfo().attached;
    ASSERT_NE(cursor, 0u);
    EXPECT_EQ(Models(cursor, CTL_DRAG_MODEL_LAYER).size(), 1u);
    for (int i = 1; i <= 4; ++i) {
        Move(from.x + (to.x - from.x) * float(i) / 4, from.y + (to.y - from.y) * float(i) / 4, 1);
        Tick();
    }
    const FrameRect c = FrameGetOuterRect(cursor);
    EXPECT_NEAR(c.left, to.x - 16, 1);
    EXPECT_NEAR(c.top, to.y + 16, 1);
    Up(0, to.x, to.y, 0);
    Tick();
    EXPECT_FALSE(FrameIsDragging());
    EXPECT_EQ(Drag().dropped, kDragValue);
    EXPECT_EQ(FrameCursorGetInfo().attached, 0u);
    EXPECT_FALSE(FrameIsValid(cursor));
    EXPECT_EQ(Heard(), (std::vector<std::string>{"17 6 1"}));
    EXPECT_EQ(HandleLiveCount(), liveBefore) << "the pointer frame let its duplicate go";
    EXPECT_NE(GrModelFromHandle(Drag().model), nullptr) << "and only its duplicate";

    // ---- the shy text fades while the pointer rests on the target.
    Move(to.x + 5, to.y + 5);
    for (int i = 0; i < 40; ++i) Tick(20);
    EXPECT_FLOAT_EQ(FrameGetAlpha(C(kShy)), UI_TEXT_SHY_FAINT);
    Move(w.left + 5, w.bottom + 5);
    for (int i = 0; i < 40; ++i) Tick(20);
    EXPECT_FLOAT_EQ(FrameGetAlpha(C(kShy)), 1.0f);

    // ---- the group header opens and closes by its toggle.
    ClickAt(Centre(FrameGetChild(C(kHeader), UI_GROUP_HEADER_CHILD_TOGGLE)));
    uint32_t open = 7;
    FrameSendMessage(C(kHeader), UI_GROUP_HEADER_GET_OPEN, reinterpret_cast<uintptr_t>(&open), 0);
    EXPECT_EQ(open, 1u);
    ClickAt(Centre(FrameGetChild(C(kHeader), UI_GROUP_HEADER_CHILD_TOGGLE)));
    FrameSendMessage(C(kHeader), UI_GROUP_HEADER_GET_OPEN, reinterpret_cast<uintptr_t>(&open), 0);
    EXPECT_EQ(open, 0u);
    EXPECT_EQ(Heard(), (std::vector<std::string>{"13 6 1", "13 6 0"}));

    // ---- meters, bars, the stat rows and the clock over two seconds of
    // frames, the values changing every frame from the character client.
    FrameSendMessage(C(kMeter), UI_METER_MSG_COLOR_TYPE, UiProgressClampColorType(0), 0);
    FrameSendMessage(C(kMeter), UI_METER_MSG_TEAM, UiProgressClampTeam(200), 0);
    FrameSendMessage(C(kBar), UI_PROGRESS_BAR_MSG_COLOR, 1, 0);
    const GmSkImageTimes times{2.0f, 2.0f};
    FrameSendMessage(C(kClock), 70, reinterpret_cast<uintptr_t>(&times), 0);
    CharCliGet()->stats[kTrackStat + 1][0] = 100;
    const uint32_t gold = 0xFFE0C040u;
    FrameSendMessage(C(kMission), UI_MISSION_MSG_FILL_COLOR, reinterpret_cast<uintptr_t>(&gold), 0);
    FrameSendMessage(C(kRecharge), UI_RECHARGE_MSG_FLASH, 0, 0);
    std::vector<float> shaded;
    for (int frame = 0; frame <= 125; ++frame) {
        const uint32_t v = uint32_t(frame * 4 / 5);
        if (frame == 60) FrameSendMessage(C(kMeter), UI_METER_MSG_COLOR_TYPE, 2, 0);  // health to energy
        for (uint32_t id : {kMeter, kBar, kMission, kRecharge})
            FrameSendMessage(C(id), CTL_PROGRESS_MSG_SET_VALUE, id == kMeter ? 100 - v : v, 0);
        CharCliGet()->stats[kTrackStat][0] = int32_t(v);
        FrameBroadcast(GM_CHAR_STAT_NOTE, kTrackStat, 0);
        Tick(16);
        if (frame % 25 == 0) {
            // The clock's shaded share of its face.
            float area = 0;
            for (HandleRecord* m : Models(C(kClock), 0)) {
                GrModel* gm = GrModelFromHandle(m);
                const auto* dyn = dynamic_cast<const CIGrDynaset*>(gm->parts[0]->dynamic);
                if (!dyn) continue;
                const auto* f = reinterpret_cast<const float*>(dyn->vertices.data);
                for (uint32_t t = 0; t + 3 <= dyn->vertexCount; t += 3) {
                    const float* a = f + 6 * t;
                    const float* b = f + 6 * (t + 1);
                    const float* e = f + 6 * (t + 2);
                    area += std::fabs((b[0] - a[0]) * (e[1] - a[1]) - (e[0] - a[0]) * (b[1] - a[1])) / 2;
                }
            }
            shaded.push_back(area / (64 * 64));
        }
    }
    EXPECT_EQ(Value(C(kMeter)), 0u);
    EXPECT_EQ(Value(C(kBar)), 100u);
    EXPECT_EQ(Value(C(kRecharge)), 100u);
    // The meter's crossfade to the new colour ran out, the mission bar's
    // fill glided to gold, the recharge flash decayed back.
    UiMeterState meter{};
    ASSERT_TRUE(UiMeterGetState(C(kMeter), &meter));
    EXPECT_EQ(meter.cell, UiProgressMeterCell(2, UI_PROGRESS_TEAM_NONE));
    EXPECT_EQ(meter.fadeLeft, 0);
    EXPECT_EQ(meter.fadeModel, nullptr);
    UiMissionState mission{};
    ASSERT_TRUE(UiMissionGetState(C(kMission), &mission));
    EXPECT_EQ(ColourOf(mission.fillModel), gold);
    UiRechargeState recharge{};
    ASSERT_TRUE(UiRechargeGetState(C(kRecharge), &recharge));
    EXPECT_LT(recharge.position, 0.05f);
    UiProgressBarState bar{};
    ASSERT_TRUE(UiProgressBarGetState(C(kBar), &bar));
    EXPECT_EQ(bar.colour, 1u);
    EXPECT_EQ(bar.flashLeft, 0);
    // The stat row shows the client's value: 100 of the track's 100.
    const FrameId statRow = FrameGetChild(C(kCharStat), GM_CHAR_STAT_CHILD_ROW);
    EXPECT_EQ(Source(FrameGetChild(statRow, UI_STAT_CHILD_VALUE)),
              Words(TextEncodeIdArgs(4, TEXT_PARAM_NUM1, 100u, TEXT_PARAM_END)));
    // The clock's shade shrank at every sample and is gone at the end,
    // when the clock told the window.
    ASSERT_EQ(shaded.size(), 6u);
    EXPECT_GT(shaded[0], 0.9f);
    for (size_t i = 1; i < shaded.size(); ++i) EXPECT_LT(shaded[i], shaded[i - 1] + 1e-6f) << i;
    EXPECT_LT(shaded.back(), 1e-3f);
    std::vector<std::string> heard = Heard();
    EXPECT_NE(std::find(heard.begin(), heard.end(), "19 6"), heard.end());

    // ---- the window's own rows: a stat number and a done bullet.
    FrameSendMessage(C(kStat), UI_STAT_SET_NUMBER, uintptr_t(-3), 0);
    FrameSendMessage(C(kBullet), UI_BULLET_SET_VALUE, 1, 0);
    Settle(2);
    EXPECT_EQ(Source(FrameGetChild(C(kStat), UI_STAT_CHILD_VALUE)),
              Words(TextEncodeIdArgs(5, TEXT_PARAM_NUM1, 3u, TEXT_PARAM_END)));
    uintptr_t cell = 99;
    FrameSendMessage(C(kBullet), CTL_IMAGELIST_MSG_GET_CELL, 0, reinterpret_cast<uintptr_t>(&cell));
    EXPECT_EQ(cell, 0u) << "any value but 0 shows picture 0";

    // ---- the attribute's tooltip, shown while the pointer rests on it,
    // follows the character's points and goes when the pointer leaves.
    ASSERT_EQ(CharCliGet()->attribs->SetOne(kAgent, kAttr, 5, 5), nullptr);
    ASSERT_EQ(CharCliGet()->attribs->SetFreePoints(kAgent, 0), nullptr);
    const FramePoint at = Centre(C(kAttrib));
    Move(at.x, at.y);
    Settle(2);
    const FrameId tip = FrameGetChild(root, 0xFFFFFFFFu);
    ASSERT_NE(tip, 0u);
    const auto markup = [&] {
        Array<char16_t> text(16);
        CtlTextMlGetSource(FrameGetChild(tip, 0), &text);
        return text.count ? std::u16string(text.data) : std::u16string();
    };
    EXPECT_EQ(markup(), Words(GmTipCharAttribText(GM_TIP_ATTRIB_RAISE, kAgent, kAttr)));
    const std::u16string poor = markup();
    ASSERT_EQ(CharCliGet()->attribs->SetFreePoints(kAgent, 50), nullptr);
    EXPECT_NE(markup(), poor);
    EXPECT_EQ(markup(), Words(GmTipCharAttribText(GM_TIP_ATTRIB_RAISE, kAgent, kAttr)));
    Move(w.left + 5, w.bottom + 5);
    Settle(2);
    EXPECT_FALSE(FrameIsValid(tip));

    // ---- the tabard took one registry id, released when the window goes.
    const uint32_t tabards = UiTabardLiveCount();
    EXPECT_GE(tabards, 1u);
    FrameDestroy(win);
    Tick();
    EXPECT_EQ(UiTabardLiveCount(), tabards - 1);
}

}  // namespace
