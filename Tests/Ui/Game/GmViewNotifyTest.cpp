// The game view's template-window and camera notifications: which window a
// request opens or closes, the load windows staying shut in an explorable
// area, a new template code replacing the shown one, the camera receiving
// each request, and malformed records being logged and refused without
// changing a window or the camera.
#include <cmath>
#include <cstring>
#include <vector>

#include "Client/State/MsCli.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/Overlay/AtOverlayFixture.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "Engine/AgentView/AvSelect.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Ui/Game/GmLabel.h"
#include "Engine/Gr/PostProc.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewNotify.h"
#include "Ui/Game/GmViewNotifyAgents.h"
#include "Shell/Text.h"
#include <fstream>
#include <sstream>
#include "Client/State/CharCli.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CtChat.h"
#include "Tests/Ui/Game/GameData.h"
#include "Ui/Game/GmViewNotifyWindows.h"
#include "Ui/Game/Skills/GmSkCapture.h"
#include "Ui/Game/Skills/GmSkPlace.h"
#include "Ui/Game/Skills/GmSkTome.h"
#include "Ui/Game/GmWindow.h"
#include "Shell/Pr.h"

namespace {

using namespace attest;

// Every test follows one pattern: broadcast a notification to the view the base fixture built,
// then read the outcome straight back from the child windows, the camera, the view state or the
// captured log. Delivery is synchronous, so records may live on the test's stack.
class GmViewNotifyTest : public OverlayFixture {
protected:
    // The base fixture comes first and the text stub second; TearDown runs the other way round, so
    // the stub stays bound while the base fixture takes itself down.
    void SetUp() override {
        OverlayFixture::SetUp();
        frtest::TextStub::Bind();
    }
    // Instance type, map and placeholder mission are set through free functions and outlive a
    // test. Without this reset the map 20 of the label test would still be current in whichever
    // test runs next.
    void TearDown() override {
        MsCliTestSetInstanceType(0);
        MsCliTestSetMap(0);
        ConstMissionPlaceholderReset();
        OverlayFixture::TearDown();
        frtest::TextStub::Unbind();
    }
    // Gives 0 when the window is not open, so callers use the result both as a frame and as a yes
    // or no.
    FrameId Window(uint32_t kind) const { return FrameGetChild(view, GmWindowChildId(kind)); }
    // The template windows (kinds 46..52) that are open.
    std::vector<uint32_t> OpenTemplates() const {
        // Kinds are visited in ascending order, so the expected lists must be written in that
        // order too. The walk also needs the template kinds to stay consecutive: a kind moved out
        // of the range would go unseen.
        std::vector<uint32_t> open;
        for (uint32_t k = GM_WINDOW_TEMPLT_CODE_EQUIP; k <= GM_WINDOW_TEMPLT_SAVE_SKILL; ++k)
            if (Window(k)) open.push_back(k);
        return open;
    }
    // The record's address travels in the first payload word. Passing nullptr therefore sends a
    // payload of 0, which is how the tests make a notification without its record.
    static void Send(uint32_t msg, const void* record) { FrameBroadcast(msg, reinterpret_cast<uintptr_t>(record), 0); }
    // The reply starts at 7, a value that is neither of the two answers, so a returned 7 shows
    // that the view never wrote to the word.
    static uint32_t Query(uint32_t index) {
        uint32_t reply = 7;
        FrameBroadcast(GM_VIEW_NOTE_TEMPLATE_QUERY, index, reinterpret_cast<uintptr_t>(&reply));
        return reply;
    }
    // Records are arrays of 32-bit words, so a float goes in as its bit pattern and not as a
    // converted number: 1.0f becomes 0x3F800000, not 1. Copying the bytes avoids reading a float
    // through an integer pointer.
    static uint32_t W(float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        return w;
    }
};

// Flag 1 selects the equipment window and flag 0 the skill window. Instance type 1 empties the
// expected list for both loads but changes nothing for the saves, so all eight combinations are
// spelled out.
TEST_F(GmViewNotifyTest, LoadAndSaveRequestsOpenTheWindowOfTheirFlagAndLoadsStayShutInExplorableAreas) {
    const struct {
        uint32_t msg, flag, instance;
        std::vector<uint32_t> open;
    } cases[] = {
        {GM_VIEW_NOTE_TEMPLATE_LOAD, 1, 0, {GM_WINDOW_TEMPLT_LOAD_EQUIP}},
        {GM_VIEW_NOTE_TEMPLATE_LOAD, 0, 0, {GM_WINDOW_TEMPLT_LOAD_SKILL}},
        {GM_VIEW_NOTE_TEMPLATE_LOAD, 1, 1, {}},
        {GM_VIEW_NOTE_TEMPLATE_LOAD, 0, 1, {}},
        {GM_VIEW_NOTE_TEMPLATE_SAVE, 1, 0, {GM_WINDOW_TEMPLT_SAVE_EQUIP}},
        {GM_VIEW_NOTE_TEMPLATE_SAVE, 0, 0, {GM_WINDOW_TEMPLT_SAVE_SKILL}},
        {GM_VIEW_NOTE_TEMPLATE_SAVE, 1, 1, {GM_WINDOW_TEMPLT_SAVE_EQUIP}},
        {GM_VIEW_NOTE_TEMPLATE_SAVE, 0, 1, {GM_WINDOW_TEMPLT_SAVE_SKILL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.msg << " flag " << c.flag << " instance " << c.instance);
        MsCliTestSetInstanceType(c.instance);
        const uint32_t record[2] = {c.flag, 5};
        Send(c.msg, record);
        EXPECT_EQ(OpenTemplates(), c.open);
        // A second request leaves the open window as it is.
        const FrameId first = c.open.empty() ? 0 : Window(c.open[0]);
        Send(c.msg, record);
        // A refused load has no frame to compare. For the others an equal id shows that the
        // repeated request neither closed nor rebuilt the window.
        if (first) {
            EXPECT_EQ(Window(c.open[0]), first);
        }
        // Each case expects only its own window. Left open, the equipment load window of the first
        // case would still be in the list that the second case compares.
        for (uint32_t k : c.open) GmViewToggleWindow(view, k, false, 0);
    }
}

TEST_F(GmViewNotifyTest, TheQueryAndCloseFollowTheWindowOfEachTemplateIndex) {
    for (uint32_t i = 0; i < GM_VIEW_TEMPLATE_COUNT; ++i) {
        SCOPED_TRACE(i);
        // The notifications count templates from 0 while windows go by kind, so index 0 is kind 46
        // and the last index, 6, is kind 52.
        const uint32_t kind = GM_WINDOW_TEMPLT_CODE_EQUIP + i;
        ASSERT_TRUE(GmViewToggleWindow(view, kind, true, 0));
        // With one window open, every index is asked, not just its own. This catches an answer
        // that only says whether some template window is open.
        for (uint32_t j = 0; j < GM_VIEW_TEMPLATE_COUNT; ++j) EXPECT_EQ(Query(j), j == i ? 1u : 0u) << j;
        // The close request carries the bare index in the payload word, not a record, and the
        // query afterwards must agree that the window went.
        FrameBroadcast(GM_VIEW_NOTE_TEMPLATE_CLOSE, i, 0);
        EXPECT_FALSE(Window(kind));
        EXPECT_EQ(Query(i), 0u);
    }
}

TEST_F(GmViewNotifyTest, ATemplateCodeReplacesTheShownCodeOfItsKindAndTheManagerOpensOnce) {
    // The second member is the equipment flag. The first two clicks share a kind and differ in
    // their code, so the second must replace the first; the third has flag 0 and belongs to the
    // skill window.
    const GmChatTemplateClick equip{0, 1, u"code-a", u"A"}, equip2{0, 1, u"code-b", u"B"}, skills{0, 0, u"c", u"C"};
    Send(GM_VIEW_NOTE_TEMPLATE_CODE, &equip);
    const FrameId first = Window(GM_WINDOW_TEMPLT_CODE_EQUIP);
    ASSERT_TRUE(first);
    Send(GM_VIEW_NOTE_TEMPLATE_CODE, &equip2);
    const FrameId second = Window(GM_WINDOW_TEMPLT_CODE_EQUIP);
    ASSERT_TRUE(second);
    // A new frame id together with the old one turning invalid shows that the window was rebuilt,
    // not merely given the new code.
    EXPECT_NE(second, first);
    EXPECT_FALSE(FrameIsValid(first));
    Send(GM_VIEW_NOTE_TEMPLATE_CODE, &skills);
    EXPECT_EQ(OpenTemplates(), (std::vector<uint32_t>{GM_WINDOW_TEMPLT_CODE_EQUIP, GM_WINDOW_TEMPLT_CODE_SKILL}));

    const uint32_t manage[1] = {2};
    Send(GM_VIEW_NOTE_TEMPLATE_MANAGE, manage);
    const FrameId manager = Window(GM_WINDOW_TEMPLT_MANAGE);
    ASSERT_TRUE(manager);
    frtest::LogCapture log;
    // Unlike a template code, a repeated manager request keeps the existing frame and leaves only
    // a log line.
    Send(GM_VIEW_NOTE_TEMPLATE_MANAGE, manage);
    EXPECT_EQ(Window(GM_WINDOW_TEMPLT_MANAGE), manager);
    EXPECT_TRUE(log.Has("template manager a second time"));
}

TEST_F(GmViewNotifyTest, MalformedTemplateRequestsAreLoggedAndRefused) {
    // One window is opened beforehand so that the final comparison works in both directions: a
    // malformed request that opened a window or closed this one would change the list.
    ASSERT_TRUE(GmViewToggleWindow(view, GM_WINDOW_TEMPLT_CODE_SKILL, true, 0));
    frtest::LogCapture log;
    EXPECT_EQ(Query(GM_VIEW_TEMPLATE_COUNT), 7u);  // index 7: the reply word is left alone
    // The largest index checks the range test against wrap-around: added to the first kind in 32
    // bits, 46 + 0xffffffff gives 45, which would look like an ordinary window kind.
    EXPECT_EQ(Query(0xffffffffu), 7u);
    FrameBroadcast(GM_VIEW_NOTE_TEMPLATE_QUERY, 1, 0);  // no reply word
    FrameBroadcast(GM_VIEW_NOTE_TEMPLATE_CLOSE, GM_VIEW_TEMPLATE_COUNT, 0);
    FrameBroadcast(GM_VIEW_NOTE_TEMPLATE_CLOSE, 0, 0);  // the equipment code window is not open
    const uint32_t badFlag[2] = {2, 5};
    Send(GM_VIEW_NOTE_TEMPLATE_LOAD, badFlag);
    Send(GM_VIEW_NOTE_TEMPLATE_SAVE, badFlag);
    const GmChatTemplateClick badClick{0, 2, u"x", u"y"};
    Send(GM_VIEW_NOTE_TEMPLATE_CODE, &badClick);
    for (uint32_t msg : {GM_VIEW_NOTE_TEMPLATE_LOAD, GM_VIEW_NOTE_TEMPLATE_SAVE, GM_VIEW_NOTE_TEMPLATE_MANAGE,
                         GM_VIEW_NOTE_TEMPLATE_CODE})
        Send(msg, nullptr);
    EXPECT_EQ(OpenTemplates(), std::vector<uint32_t>{GM_WINDOW_TEMPLT_CODE_SKILL});
    // Each fragment has to turn up at least once. Several requests share a reason, such as the
    // four without a record, so this shows that every reason is reported but does not count the
    // lines.
    for (const char* why : {"reply word", "template index above 6", "not open", "equipment flag other than 0 or 1",
                            "has no record"})
        EXPECT_TRUE(log.Has(why)) << why;
}

TEST_F(GmViewNotifyTest, TheCameraRequestsReachTheCameraAndMalformedOnesAreRefused) {
    // Amplitude comes first and duration second, so the camera's shake time must be 1.5 and not
    // 2.0. The noise record below has three words with the duration last, which is why 3.0 is
    // expected there.
    const uint32_t shake[2] = {W(2.0f), W(1.5f)};
    Send(GM_VIEW_NOTE_CAM_SHAKE, shake);
    EXPECT_FLOAT_EQ(GmCamGetShakeTime(), 1.5f);
    const uint32_t noise[3] = {W(1.0f), W(0.25f), W(3.0f)};
    Send(GM_VIEW_NOTE_CAM_SHAKE_NOISE, noise);
    EXPECT_FLOAT_EQ(GmCamGetShakeTime(), 3.0f);

    // The notification names the agent that went. Only a match with the followed one clears it: 41
    // leaves 42 in place, and 42 resets the camera's agent to 0.
    GmCamSetAgent(42);
    FrameBroadcast(GM_VIEW_NOTE_CAM_AGENT_GONE, 41, 0);
    EXPECT_EQ(GmCamGetAgent(), 42u);
    FrameBroadcast(GM_VIEW_NOTE_CAM_AGENT_GONE, 42, 0);
    EXPECT_EQ(GmCamGetAgent(), 0u);

    // The marker takes the place of a followed agent.
    const AvFocusMarkerRecord marker{77, {}};
    Send(GM_VIEW_NOTE_CAM_MARKER, &marker);
    EXPECT_EQ(GmCamGetMarker(), 77u);

    // The outputs start at 9 so that one the request failed to fill keeps a value the comparison
    // with the camera's own answer can show up.
    Vec3 eye{9, 9, 9}, target{9, 9, 9}, wantEye, wantTarget;
    float fov = 9, wantFov;
    GmCamGetView(&wantEye, &wantTarget, &wantFov);
    // This record holds addresses instead of values, and the view writes its answer through them.
    // The order of the three pointers is the layout the view reads.
    struct {
        Vec3*  eye;
        Vec3*  target;
        float* fov;
    } out{&eye, &target, &fov};
    Send(GM_VIEW_NOTE_CAM_GET_VIEW, &out);
    // The answer must be a plain copy of the camera's view, so the bytes are compared exactly,
    // without a float tolerance.
    EXPECT_EQ(std::memcmp(&eye, &wantEye, sizeof eye), 0);
    EXPECT_EQ(std::memcmp(&target, &wantTarget, sizeof target), 0);
    EXPECT_EQ(fov, wantFov);

    frtest::LogCapture log;
    // Two of the three places are still valid here; a single missing one is enough for the request
    // to be refused and logged.
    out.fov = nullptr;
    Send(GM_VIEW_NOTE_CAM_GET_VIEW, &out);
    Send(GM_VIEW_NOTE_CAM_GET_VIEW, nullptr);
    for (uint32_t msg : {GM_VIEW_NOTE_CAM_MARKER, GM_VIEW_NOTE_CAM_SHAKE, GM_VIEW_NOTE_CAM_SHAKE_NOISE,
                         GM_VIEW_NOTE_CAM_SHAKE_AGENT, GM_VIEW_NOTE_CAM_SHAKE_POINT})
        Send(msg, nullptr);
    // Only the amplitude is not a number; the duration of 1.0 is fine by itself. The shake time
    // staying at 3.0 below shows that the record is refused as a whole and its good half is not
    // applied.
    const uint32_t nanShake[2] = {W(std::nanf("")), W(1.0f)};
    Send(GM_VIEW_NOTE_CAM_SHAKE, nanShake);
    EXPECT_EQ(GmCamGetMarker(), 77u);
    EXPECT_FLOAT_EQ(GmCamGetShakeTime(), 3.0f);
    EXPECT_TRUE(log.Has("lacks a place for the view"));
    EXPECT_TRUE(log.Has("has no record"));
    EXPECT_TRUE(log.Has("shake of amplitude"));
}

TEST_F(GmViewNotifyTest, TheFreeLookQueryAnswersTheViewFlagAndTheRetiredCodeIsOnlyLogged) {
    GmViewState* st = GmViewGetState();
    ASSERT_TRUE(st);
    // Both states are set explicitly, so the test does not depend on the flag's starting value,
    // and the other view flags are kept. The reply word's address goes in the first payload word
    // here, whereas the template query takes it in the second.
    for (bool on : {false, true}) {
        st->flags = on ? (st->flags | GM_VIEW_FLAG_FREE_LOOK) : (st->flags & ~GM_VIEW_FLAG_FREE_LOOK);
        uint32_t reply = 7;
        Send(GM_VIEW_NOTE_FREE_LOOK_QUERY, &reply);
        EXPECT_EQ(reply, on ? 1u : 0u);
    }
    frtest::LogCapture log;
    Send(GM_VIEW_NOTE_FREE_LOOK_QUERY, nullptr);
    FrameBroadcast(GM_VIEW_NOTE_RETIRED_A1, 0, 0);
    EXPECT_TRUE(log.Has("0x1000019a has no reply word"));
    EXPECT_TRUE(log.Has("0x100000a1 is retired"));
    EXPECT_TRUE(FrameIsValid(view));
}

TEST_F(GmViewNotifyTest, AForcedHoverHoldsTheHoverAgentUntilItEnds) {
    Agent(31, {0, 0, 5});
    GmViewState* st = GmViewGetState();
    ASSERT_TRUE(st);
    // The payload is the agent id itself. A nonzero id sets the flag and makes that agent the
    // hover; 0 is the request to end the hold.
    FrameBroadcast(GM_VIEW_NOTE_HOVER_FORCED, 31, 0);
    EXPECT_TRUE(st->flags & GM_VIEW_FLAG_HOVER_FORCED);
    EXPECT_EQ(AvSelectGetHover(), 31u);
    FrameBroadcast(GM_VIEW_NOTE_HOVER_FORCED, 0, 0);
    EXPECT_FALSE(st->flags & GM_VIEW_FLAG_HOVER_FORCED);
}

TEST_F(GmViewNotifyTest, TheWorldLabelsComeBackOnceUnlessACinematicHoldsThem) {
    // A map with a title, shown in an outpost.
    MissionDef def{};
    def.nameTextId = 819;
    def.locationType = 2;
    ConstMissionPlaceholderSet(20, def);
    MsCliTestSetMap(20);
    MsCliTestSetInstanceType(1);
    GmViewState* st = GmViewGetState();
    ASSERT_TRUE(st);
    // The middle number is how many labels the notification should add, the last one which of the
    // two flags remain. With the deferred flag set, the off flag is still cleared but no label
    // appears, and the deferred flag stays.
    const struct {
        uint32_t flags;
        uint32_t labels;
        uint32_t flagsAfter;
    } cases[] = {
        {0, 0, 0},  // labels not off: nothing to bring back
        {GM_VIEW_FLAG_LABELS_OFF, 1, 0},
        {GM_VIEW_FLAG_LABELS_OFF | GM_VIEW_FLAG_LABELS_DEFERRED, 0, GM_VIEW_FLAG_LABELS_DEFERRED},
    };
    const uint32_t mask = GM_VIEW_FLAG_LABELS_OFF | GM_VIEW_FLAG_LABELS_DEFERRED;
    for (uint32_t msg : {GM_VIEW_NOTE_LABELS_ON_A, GM_VIEW_NOTE_LABELS_ON_B}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << msg << " flags " << c.flags);
            // Labels brought back by the previous case are faded and given two seconds to go, so
            // that the count taken next is a steady base for the comparison.
            GmLabelFadeAll();
            frtest::Tick(2000);
            const uint32_t before = GmLabelCount();
            // Only the two label flags are replaced; the rest of the view's state carries on from
            // case to case.
            st->flags = (st->flags & ~mask) | c.flags;
            FrameBroadcast(msg, 0, 0);
            EXPECT_EQ(st->flags & mask, c.flagsAfter);
            EXPECT_EQ(GmLabelCount(), before + c.labels);
            // A second one finds the labels on.
            FrameBroadcast(msg, 0, 0);
            EXPECT_EQ(GmLabelCount(), before + c.labels);
        }
    }
}

TEST_F(GmViewNotifyTest, WindowRequestsOpenToggleOrRebuildTheirWindow) {
    const uint32_t vote[2] = {0, 0};
    const uint32_t agents[1] = {31}, skills[1] = {1};
    // The record holds counts and pointers to the arrays, here one agent and one skill, so both
    // arrays must stay alive through each broadcast.
    const GmSkCaptureParams capture{1, agents, 1, skills};
    const auto P = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const struct {
        uint32_t  msg;
        uintptr_t payload;
        uint32_t  kind;
        bool      openAfterSecond;  // the window after the same request again
        bool      rebuilt;          // the second request makes a new frame
    } cases[] = {
        {GM_VIEW_NOTE_OPEN_AUTO_TOURN, 3, GM_WINDOW_AUTO_TOURN, true, true},  // a parameter builds it again
        {GM_VIEW_NOTE_OPEN_HAIR_STYLE, 0, GM_WINDOW_HAIR_STYLE, true, false},
        {GM_VIEW_NOTE_OPEN_HAIR_STYLE_B, 0, GM_WINDOW_HAIR_STYLE, true, false},
        {GM_VIEW_NOTE_OPEN_MERCENARIES, 0, GM_WINDOW_MERCENARY_ROSTER, true, false},
        {GM_VIEW_NOTE_OPEN_HELP_GUIDE, 0, GM_WINDOW_HELP_GUIDE, true, false},
        {GM_VIEW_NOTE_OPEN_VOTE, P(vote), GM_WINDOW_VOTE, true, true},
        {GM_VIEW_NOTE_TOGGLE_AUTO_TOURN, 0, GM_WINDOW_AUTO_TOURN, false, false},
        {GM_VIEW_NOTE_AUTO_TOURN_VALUE, 4, GM_WINDOW_AUTO_TOURN, true, false},
        {GM_VIEW_NOTE_SKILL_CAPTURE, P(&capture), GM_WINDOW_DLG_SKILL_CAPTURE, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.msg);
        FrameBroadcast(c.msg, c.payload, 0);
        const FrameId first = Window(c.kind);
        ASSERT_TRUE(first);
        FrameBroadcast(c.msg, c.payload, 0);
        const FrameId second = Window(c.kind);
        // For the toggle the second request closes the window, so there is no second frame, and
        // whether it was rebuilt is only asked when one exists.
        EXPECT_EQ(second != 0, c.openAfterSecond);
        if (c.openAfterSecond) {
            EXPECT_EQ(second != first, c.rebuilt);
        }
        // Kinds recur in the table: the tournament window comes up three times. Left open by an
        // earlier case, it would be closed by the first toggle request instead of opened.
        GmViewToggleWindow(view, c.kind, false, 0);
    }
}

TEST_F(GmViewNotifyTest, TheSkillDialogsOpenFromTheirRecordsAndRefuseMissingOnes) {
    GmViewState* st = GmViewGetState();
    ASSERT_TRUE(st);
    // Opened only so that the skill placement below has a window to close.
    ASSERT_TRUE(GmViewToggleWindow(view, GM_WINDOW_NPC_INTERACT, true, 0));
    // The middle value is the agent, which the view must keep as its remembered agent; it is
    // checked again after the refused records.
    const GmSkPlaceParams place{1, 31, 1};
    Send(GM_VIEW_NOTE_SKILL_PLACE, &place);
    EXPECT_TRUE(Window(GM_WINDOW_DLG_SKILL_PLACE));
    EXPECT_FALSE(Window(GM_WINDOW_NPC_INTERACT));  // the transient windows close
    EXPECT_EQ(st->rememberedAgent, 31u);

    const GmSkTomeParams tome{900, 1, 0}, noItem{0, 1, 0};
    Send(GM_VIEW_NOTE_SKILL_TOME, &tome);
    const FrameId first = Window(GM_WINDOW_SKILL_TOME);
    ASSERT_TRUE(first);
    Send(GM_VIEW_NOTE_SKILL_TOME, &tome);
    EXPECT_TRUE(Window(GM_WINDOW_SKILL_TOME));
    EXPECT_NE(Window(GM_WINDOW_SKILL_TOME), first);

    frtest::LogCapture log;
    Send(GM_VIEW_NOTE_SKILL_TOME, &noItem);  // closes the open tome and opens none
    EXPECT_FALSE(Window(GM_WINDOW_SKILL_TOME));
    // The placement dialog is still open from the first step. It is closed here so that the checks
    // after the empty requests show whether any of them opened a window.
    GmViewToggleWindow(view, GM_WINDOW_DLG_SKILL_PLACE, false, 0);
    for (uint32_t msg : {GM_VIEW_NOTE_SKILL_TOME, GM_VIEW_NOTE_SKILL_PLACE, GM_VIEW_NOTE_SKILL_CAPTURE,
                         GM_VIEW_NOTE_OPEN_VOTE})
        Send(msg, nullptr);
    for (uint32_t k : {GM_WINDOW_SKILL_TOME, GM_WINDOW_DLG_SKILL_PLACE, GM_WINDOW_DLG_SKILL_CAPTURE, GM_WINDOW_VOTE})
        EXPECT_FALSE(Window(k)) << k;
    EXPECT_EQ(st->rememberedAgent, 31u);
    EXPECT_TRUE(log.Has("names no tome item"));
    EXPECT_TRUE(log.Has("0x100000a2 has no record"));
    EXPECT_TRUE(log.Has("0x10000052 has no record"));
    EXPECT_TRUE(log.Has("0x1000006d has no record"));
}

TEST_F(GmViewNotifyTest, TheHeroPageRequestBecomesItsBroadcast) {
    // The frame procedure is a lambda without captures, so what it hears has to go into a static.
    // That outlives the test, hence the clear before use.
    static std::vector<uint32_t> heard;
    heard.clear();
    const FrameId ear = FrameCreate(root, 0, 2,
                                    [](FrameMsgRecord* rec, uintptr_t w, uintptr_t) -> uint32_t {
                                        if (rec->msg == GM_VIEW_NOTE_BROADCAST_HERO_PAGE && w)
                                            heard.push_back(*reinterpret_cast<const uint32_t*>(w));
                                        return 0;
                                    },
                                    0, nullptr);
    // The listener must be registered before the request goes out, since the view turns the
    // request into the second broadcast while the first is being delivered. The request carries 0,
    // and the heard record must begin with 1.
    FrameRegisterBroadcast(ear, GM_VIEW_NOTE_BROADCAST_HERO_PAGE);
    FrameBroadcast(GM_VIEW_NOTE_HERO_PAGE, 0, 0);
    FrameDestroy(ear);
    EXPECT_EQ(heard, std::vector<uint32_t>{1});
}

TEST_F(GmViewNotifyTest, AScreenEffectAppliesItsPresetScaledByTheIntensityAndBadOnesAreRefused) {
    PostProcManagerInit();
    ASSERT_TRUE(PostProcManagerIsInitialized());
    // A reference, not a copy, so each check below reads the values the latest notification left.
    const PostProcManagerState& pp = PostProcManagerGetState();
    // Preset 2: tint 1.0 and blur vector a 0.01, scaled by the square of the
    // intensity; preset 0: tint 0.75, scaled by the intensity itself.
    const struct {
        uint32_t preset;
        float    intensity, tint, vectorA;
    } cases[] = {{2, 0.5f, 0.25f, 0.0025f}, {0, 0.5f, 0.375f, 0.0075f}, {6, 1.0f, 0.75f, 0.02f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // At intensity 0.5 preset 2 gives 1.0 × 0.25 = 0.25 because its factor is squared, while
        // preset 0 gives 0.75 × 0.5 = 0.375. Preset 6 runs at 1.0, where both rules give the same
        // result.
        const uint32_t r[2] = {c.preset, W(c.intensity)};
        Send(GM_VIEW_NOTE_SCREEN_EFFECT, r);
        EXPECT_FLOAT_EQ(pp.tintAmounts.target[0], c.tint);
        EXPECT_FLOAT_EQ(pp.distortion.target[0], c.vectorA);
    }
    frtest::LogCapture log;
    const uint32_t preset9[2] = {9, W(1.0f)}, nan[2] = {1, W(std::nanf(""))};
    Send(GM_VIEW_NOTE_SCREEN_EFFECT, preset9);
    Send(GM_VIEW_NOTE_SCREEN_EFFECT, nan);
    Send(GM_VIEW_NOTE_SCREEN_EFFECT, nullptr);
    // 0.75 is what preset 6, the last accepted effect, left behind, so none of the three refused
    // records touched the tint.
    EXPECT_FLOAT_EQ(pp.tintAmounts.target[0], 0.75f);
    EXPECT_TRUE(log.Has("screen effect above 8"));
    EXPECT_TRUE(log.Has("intensity that is not a number"));
    EXPECT_TRUE(log.Has("0x10000034 has no record"));
    PostProcManagerShutdown();
}

// The controlled character (agent 5 of player 7) and the chat lines the
// view posts.
// A stored placement that changes places its pane again (the preference
// store tells of each change); a change of a placement no pane uses, or
// one without its record, leaves the panes where they are.
TEST_F(GmViewNotifyTest, AChangedPlacementPreferencePlacesItsPaneAgain) {
    uint32_t n = 0;
    const GmViewPane* list = GmViewPaneList(false, &n);
    const GmViewPane* pane = nullptr;
    // Not every listed pane need have a frame in this view, so the first one that does is taken.
    for (uint32_t i = 0; i < n && !pane; ++i)
        if (FrameGetChild(view, list[i].childId)) pane = &list[i];
    ASSERT_NE(pane, nullptr);
    const FrameId frame = FrameGetChild(view, pane->childId);
    PrWindowRecord record;
    PrGetWindow(pane->placementPref, &record);
    // The stored position is shifted so that the write is a real change. No notification is sent
    // by hand here: storing the preference alone must move the pane.
    record.number[0] += 37;
    PrSetWindow(pane->placementPref, &record);
    PrFramePlacement expected;
    PrWindowToPlacement(&record, &expected);
    FramePlacement at;
    FrameGetPlacement(frame, &at);
    EXPECT_FLOAT_EQ(at.left, expected.number[0]);
    // Moved away by hand: only a change of its own placement brings it back.
    FrameSetPlacement(frame, FramePlacement{at.anchors, 5, at.bottom, at.right, at.top});
    // The first word names the changed preference. This one is not the pane's, so the pane must
    // stay at the 5 it was moved to.
    const uint32_t other[2] = {101, 0};
    FrameBroadcast(GM_VIEW_NOTE_PLACEMENT_CHANGED, reinterpret_cast<uintptr_t>(other), 0);
    FrameBroadcast(GM_VIEW_NOTE_PLACEMENT_CHANGED, 0, 0);
    FrameGetPlacement(frame, &at);
    EXPECT_FLOAT_EQ(at.left, 5);
    const uint32_t own[2] = {pane->placementPref, 0};
    FrameBroadcast(GM_VIEW_NOTE_PLACEMENT_CHANGED, reinterpret_cast<uintptr_t>(own), 0);
    FrameGetPlacement(frame, &at);
    EXPECT_FLOAT_EQ(at.left, expected.number[0]);
}

// Adds a controlled character and a frame that listens for chat lines, so tests can send agent,
// hero and buff notifications and check what the view says in reply.
class GmViewAgentNotes : public GmViewNotifyTest {
protected:
    // Static because the chat listener is a plain frame procedure with no access to the fixture
    // object. This list and the texts below grow together, so the same index in both describes one
    // chat line.
    static inline std::vector<std::pair<uint32_t, std::u16string>> lines;  // {channel, sender}
    static inline std::vector<std::vector<uint16_t>> texts;
    FrameId chat = 0;
    // The base set-up has to run first, as the listener is created under its root frame. The lists
    // are cleared last, dropping whatever an earlier test left in them.
    void SetUp() override {
        GmViewNotifyTest::SetUp();
        MsCliTestSetPlayerNumber(7);
        CharCliGet()->players.Grow(7)->agent = 5;
        chat = FrameCreate(root, 0, 2, Chat, 0, nullptr);
        FrameRegisterBroadcast(chat, CT_UI_CHAT_SENDER);
        lines.clear();
        texts.clear();
    }
    void TearDown() override {
        FrameDestroy(chat);
        GmCamReset();
        MsCliPlaceholderSetObserving(0);
        MsCliTestSetPlayerNumber(0);
        GmViewNotifyTest::TearDown();
    }
    // Copies the sender and text out during the call, so the lists do not depend on how long the
    // record lives. A missing sender becomes an empty string, a missing text an empty list, and
    // the closing zero is not stored. Other messages go on to the next handler.
    static uint32_t Chat(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
        if (rec->msg == CT_UI_CHAT_SENDER && w) {
            const auto* r = reinterpret_cast<const ChatSenderRecord*>(w);
            lines.push_back({r->channel, r->sender ? std::u16string(r->sender) : std::u16string()});
            std::vector<uint16_t> t;
            for (const uint16_t* p = r->text; p && *p; ++p) t.push_back(*p);
            texts.push_back(t);
            return 0;
        }
        return FrameCallNext(rec, w, l);
    }
    // Yields the same form the listener stores, without the closing zero, so the two can be
    // compared directly.
    static std::vector<uint16_t> Encoded(uint32_t id) {
        std::vector<uint16_t> t;
        for (const uint16_t* p = TextEncodeId(id); *p; ++p) t.push_back(*p);
        return t;
    }
};

TEST_F(GmViewAgentNotes, OnlyTheControlledAgentsBuffsReachTheCamera) {
    // On map 686 a buff of skill 2310 asks the camera for its pair mode.
    MsCliTestSetMap(686);
    // The third value, 40, is the id under which the buff is later removed: removing 41 leaves the
    // camera's request standing, and removing 40 ends it.
    const CharCliBuffTarget special{2310, 0, 40, 0, 0, 0};
    struct Added {
        AgentId                  agent;
        const CharCliBuffTarget* entry;
    };
    // Both records carry the same buff and differ only in the agent, so the agent alone decides
    // whether the camera hears of it.
    const Added other{9, &special}, own{5, &special};
    Send(GM_VIEW_NOTE_BUFF_ADDED, &other);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), 0);
    Send(GM_VIEW_NOTE_BUFF_ADDED, &own);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), 1);
    FrameBroadcast(GM_VIEW_NOTE_BUFF_REMOVED, 41, 0);  // not the camera's
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), 1);
    FrameBroadcast(GM_VIEW_NOTE_BUFF_REMOVED, 40, 0);
    EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_PAIR), 0);
    frtest::LogCapture log;
    const Added empty{5, nullptr};
    Send(GM_VIEW_NOTE_BUFF_ADDED, &empty);
    Send(GM_VIEW_NOTE_BUFF_ADDED, nullptr);
    EXPECT_TRUE(log.Has("0x10000055 has no buff record"));
}

TEST_F(GmViewAgentNotes, DeathTurnsTheCameraAndDarkensTheScreenUnlessObserving) {
    PostProcManagerInit();
    const PostProcManagerState& pp = PostProcManagerGetState();
    struct Case {
        bool  observing;
        float tint, master;  // after the death
    };
    const Case cases[] = {{false, GM_VIEW_DEATH_TINT, 1.0f}, {true, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.observing ? "observing" : "playing");
        // Fade and tint go back to zero before each case. The observing case expects zeros, which
        // would otherwise be spoilt by the tint the first case applied.
        PostProcManagerFadeOut(0);
        PostProcManagerSetTint(0xFF000000u, 0, 1.0f);
        MsCliPlaceholderSetObserving(c.observing ? 1 : 0);
        Send(GM_VIEW_NOTE_DIED, nullptr);
        // The orbit is asked for in both cases; observing only spares the screen its darkening.
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_ORBIT), 1);
        EXPECT_FLOAT_EQ(pp.tintAmounts.target[0], c.tint);
        EXPECT_FLOAT_EQ(pp.master.target[0], c.master);
        Send(GM_VIEW_NOTE_REVIVED, nullptr);
        EXPECT_EQ(GmCamGetRequest(GM_CAM_REQUEST_ORBIT), 0);
        EXPECT_FLOAT_EQ(pp.master.target[0], 0.0f);
    }
    PostProcManagerShutdown();
}

TEST_F(GmViewAgentNotes, AHerosBehaviourIsToldInItsNameAndABadOneIsRefused) {
    CharCliHeroPoolRecord pool{};
    pool.hero = 2;
    // Five units are the four letters and the closing zero.
    std::copy_n(u"Mira", 5, pool.name);
    ASSERT_EQ(HeroDataAdd(pool), nullptr);
    for (uint32_t behaviour = 0; behaviour <= 2; ++behaviour) {
        const CharCliHeroRecord hero{2, 20, 0, behaviour, 0, 0, 0, 0, 0};
        Send(GM_VIEW_NOTE_HERO_BEHAVIOUR, &hero);
    }
    ASSERT_EQ(lines.size(), 3u);
    for (uint32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(lines[b].first, 11u);
        EXPECT_EQ(lines[b].second, u"Mira");
        // The text ids run in step with the behaviour, so behaviour 2 uses the first id plus 2.
        // Behaviour 3 would run past them, which is why it is refused below.
        EXPECT_EQ(texts[b], Encoded(GM_VIEW_TEXT_HERO_BEHAVIOUR_FIRST + b));
    }
    frtest::LogCapture log;
    const CharCliHeroRecord bad{2, 20, 0, 3, 0, 0, 0, 0, 0};
    Send(GM_VIEW_NOTE_HERO_BEHAVIOUR, &bad);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(log.Has("hero behaviour above 2"));
    CharCliHeroStoreClear();
}

TEST_F(GmViewAgentNotes, AnArrivingHeroPointsOutItsUnspentAttributePoints) {
    CharCliHeroPoolRecord pool{};
    pool.hero = 2;
    std::copy_n(u"Mira", 5, pool.name);
    ASSERT_EQ(HeroDataAdd(pool), nullptr);
    struct Case {
        bool    points;  // the points arrived before the hero
        int32_t free, total;
        bool    told;
    };
    // The reminder needs more than half of the points unspent: 10 of 19 is told, 10 of 20 is
    // exactly half and is not. A total of 0 says nothing, even with 9 free, and neither does a
    // hero whose points have not arrived.
    const Case cases[] = {
        {false, 0, 0, false}, {true, 10, 19, true}, {true, 10, 20, false}, {true, 9, 0, false}, {true, 30, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.free << " of " << c.total);
        lines.clear();
        texts.clear();
        // Takes away the previous case's set, so the first case really has none and the later ones
        // start afresh.
        CharCliGet()->attribs->RemoveSet(20);
        if (c.points) {
            ASSERT_EQ(CharCliGet()->attribs->AddSet(20, c.free, c.total), nullptr);
        }
        const CharCliHeroRecord hero{2, 20, 0, 0, 0, 0, 0, 0, 0};
        Send(GM_VIEW_NOTE_HERO_ACTIVATED, &hero);
        ASSERT_EQ(lines.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(lines[0], (std::pair<uint32_t, std::u16string>{11, u"Mira"}));
        }
    }
    CharCliGet()->attribs->RemoveSet(20);
    CharCliHeroStoreClear();
}

TEST_F(GmViewAgentNotes, ANewViewRemindsOfEachHerosPointsSkillsAndWeapon) {
    CharCliHeroPoolRecord pool{};
    pool.hero = 2;
    std::copy_n(u"Mira", 5, pool.name);
    ASSERT_EQ(HeroDataAdd(pool), nullptr);
    ASSERT_EQ(HeroActivate(2, 20, 0, 0), nullptr);
    // 12 of 20 is above half, so the points reminder is due in both cases; the missing skills and
    // weapon are only mentioned with instance type 1.
    ASSERT_EQ(CharCliGet()->attribs->AddSet(20, 12, 20), nullptr);
    struct Case {
        uint32_t                           instance;
        std::vector<std::vector<uint16_t>> said;
    };
    const Case cases[] = {
        {0, {Encoded(GM_VIEW_TEXT_HERO_POINTS)}},
        {1, {Encoded(GM_VIEW_TEXT_HERO_POINTS), Encoded(GM_VIEW_TEXT_HERO_NO_SKILLS), Encoded(GM_VIEW_TEXT_HERO_NO_WEAPON)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instance);
        MsCliTestSetInstanceType(c.instance);
        lines.clear();
        texts.clear();
        // The reminders are posted while a view is being created, so the view is built anew for
        // each case. The new frame goes back into the fixture's member, because the old id is dead
        // from here on.
        FrameDestroy(view);
        view = FrameCreate(root, GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
        ASSERT_EQ(texts.size(), c.said.size());
        // Each line's text starts with its text id's words.
        for (size_t i = 0; i < texts.size(); ++i) {
            // Words may follow the text id, so only the beginning is compared. The length check
            // must stop the test first, or the comparison would read past the end of a shorter
            // text.
            ASSERT_GE(texts[i].size(), c.said[i].size()) << i;
            EXPECT_TRUE(std::equal(c.said[i].begin(), c.said[i].end(), texts[i].begin())) << i;
            EXPECT_EQ(lines[i].second, u"Mira") << i;
        }
    }
    CharCliGet()->attribs->RemoveSet(20);
    CharCliHeroStoreClear();
}

TEST(GmViewAgentNotesData, TheHeroTextsAndTheDeathSoundsAreInTheGameData) {
    std::map<uint32_t, std::string> texts = GameDataTexts();
    // Looking up an absent id in the map inserts an empty string, so a missing text and an empty
    // one both fail here.
    for (uint32_t b = 0; b < 3; ++b) EXPECT_FALSE(texts[GM_VIEW_TEXT_HERO_BEHAVIOUR_FIRST + b].empty()) << b;
    for (uint32_t id : {uint32_t(GM_VIEW_TEXT_HERO_POINTS), uint32_t(GM_VIEW_TEXT_HERO_NOTE),
                        uint32_t(GM_VIEW_TEXT_HERO_NOTE_ARG), uint32_t(GM_VIEW_TEXT_HERO_NO_SKILLS),
                        uint32_t(GM_VIEW_TEXT_HERO_NO_WEAPON)})
        EXPECT_FALSE(texts[id].empty()) << id;
    // If the file cannot be opened the text stays empty and the searches below fail, so a moved
    // file does not pass unnoticed.
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/sounds.py");
    std::stringstream all;
    all << in.rdbuf();
    for (uint32_t id : {uint32_t(GM_VIEW_SOUND_DIED), uint32_t(GM_VIEW_SOUND_REVIVED)})
        EXPECT_NE(all.str().find(std::to_string(id)), std::string::npos) << id;
}

}  // namespace
