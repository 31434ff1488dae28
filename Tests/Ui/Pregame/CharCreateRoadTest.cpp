// The creation road through the real creation screen, its requests going out
// through the character, item and mission clients on a loopback game
// connection and the server's answers coming back on it: a PvE character in
// a free slot, campaign 2 from its card, the campaign's own profession
// (each choice asks the server, which answers), the other sex, face, hair
// and skin moved on their grids, three equipment pieces dyed (each answered
// by the piece's record), the doll waiting for its pieces' files until they
// are delivered, the height raised, a name typed (Create shows once it
// passes the rules), and Create. What the server reads is client message
// 102 for each profession choice, 138 for each dye and 145 with the name and
// the appearance chosen on screen; its created record sends the screen on
// to enter the game, and the login layer's answer hands the new character
// to the screen's owner.
#include <gtest/gtest.h>

#include <chrono>

#include "Base/rtl/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcAccount.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Agent/agint.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Frame/FrSystem.h"
#include "Net/Msg/MsgChannel.h"
#include "Shell/ClientStateBind.h"
#include "Shell/Options.h"
#include "Shell/CharCliTextBinding.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Pregame/CrFlowHarness.h"
#include "Ui/Pregame/CharCreate.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/CrAppearanceDoll.h"
#include "Ui/Pregame/CrBodyScale.h"
#include "Ui/Pregame/CrChapter.h"
#include "Ui/Pregame/CrItemColor.h"
#include "Ui/Pregame/CrName.h"
#include "Ui/Pregame/UiCardSelect.h"

namespace {

using charclitest::R;
using charclitest::Wire;

constexpr uint32_t kChan = 0x3D;
constexpr uint32_t kPlayer = 5;

// What the server read, one text a request: "102 chapter.profession",
// "138 slot.dye", "145 name appearance second"; the bytes of anything else
// end the list with "? code".
std::vector<std::string> Requests(const std::vector<uint8_t>& b) {
    std::vector<std::string> out;
    size_t at = 0;
    const auto u16 = [&](size_t i) { return uint32_t(b[i] | b[i + 1] << 8); };
    const auto u32 = [&](size_t i) { return u16(i) | u16(i + 2) << 16; };
    while (at + 2 <= b.size()) {
        const uint32_t code = u16(at);
        if (code == 102 && at + 4 <= b.size()) {
            out.push_back("102 " + std::to_string(b[at + 2]) + "." + std::to_string(b[at + 3]));
            at += 4;
        } else if (code == 138 && at + 10 <= b.size()) {
            out.push_back("138 " + std::to_string(u32(at + 2)) + "." + std::to_string(u32(at + 6)));
            at += 10;
        } else if (code == 145 && at + 4 <= b.size() && at + 4 + 2 * u16(at + 2) + 8 <= b.size()) {
            const uint32_t n = u16(at + 2);
            std::string name;
            for (uint32_t i = 0; i < n; ++i) name.push_back(char(u16(at + 4 + 2 * i)));
            const size_t f = at + 4 + 2 * n;
            out.push_back("145 " + name + " " + std::to_string(u32(f)) + " " + std::to_string(u32(f + 4)));
            at = f + 8;
        } else {
            out.push_back("? " + std::to_string(code));
            break;
        }
    }
    return out;
}
std::string Join(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += x + "\n";
    return s;
}

MsgConn* g_conn = nullptr;
void NoTransfer(uint32_t, uint32_t, uint32_t, int32_t, const char16_t*, const uint8_t*, const uint8_t*, uint32_t) {}
void NoConnect(uint32_t, uint32_t, const uint8_t*, uint32_t, uint32_t, uint32_t) {}
void NoCancel() {}
int  NoStep() { return 0; }
MsgConn* GameConn() { return g_conn; }
void NoListen(void (*)(uint32_t, const void*, uint32_t)) {}
const MsCliLoginHooks kHooks = {NoTransfer, NoConnect, NoCancel, NoStep, GameConn, NoListen};
// The pieces' files are not this road's: the item client's download
// requests go nowhere.
void NoRequest(uint32_t, const uint32_t*, uint32_t) {}
void NoCallback(void (*)(), uint32_t) {}
void NoRemove(void (*)()) {}
const ItemCliDownloadHooks kNoDownloads = {NoRequest, NoCallback, NoRemove};
// The doll's downloads: the files the downloader is asked for, which the
// test then delivers into the archive as the file server would.
std::vector<uint32_t> g_asked;
uint32_t AskFiles(const uint32_t* ids, uint32_t count, uint32_t) {
    g_asked.insert(g_asked.end(), ids, ids + count);
    return uint32_t(g_asked.size());
}

class CharCreateRoad : public crflow::StepTest {
protected:
    CharCreateRoad() : StepTest("charcreateroad") {}
    void SetUp() override {
        StepTest::SetUp();
        // The context's requests take the clients' own senders.
        CrContextSetRequestSink(nullptr);
        static const bool once = [] {
            AgMsgRegister(kChan);
            CharCliMsgRegister(kChan);
            ItemCliMsgRegister(kChan);
            MsCliMsgRegister(kChan);
            return true;
        }();
        (void)once;
        CharCliBindTextSystem();
        ItemCliBindTextSystem();
        CharCliGet();
        ItemCliGet();
        channel = MsgChannelAcquire(kChan, 0, &largest);
        ASSERT_NE(channel, nullptr);
        lb = std::make_unique<charclitest::Loopback>(kChan, channel);
        g_conn = lb->conn;
        CharCliSetConnection(lb->conn);
        CharCliSetSender(CharCliCatalogueSend);
        ItemCliSetConnection(lb->conn);
        ItemCliSetDownloadHooks(&kNoDownloads);
        g_asked.clear();
        static DnFileClient files;
        files = DnFc();
        files.requestFiles = AskFiles;
        DnSetFileClient(&files);
        MsCliSetLoginHooks(&kHooks);
        GcApiCache()->territory = 0;
        GcAccountResetForTest();
        GcTransResetForTest();
        ParamSetFlag(PARAM_NET_CANCEL, 1);
        // Campaigns 1 to 3 are the account's; professions 7 and 8 are
        // campaign 2's.
        MsCliTestSetChapterMasks(0xE, 0xE);
        for (uint32_t p : {7u, 8u}) ConstPlaceholderSetProfessionChapter(p, 2);
        frtest::On(scene, UI_PREGAME_MSG_GET_CREATION_SLOT, [](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
            *reinterpret_cast<int32_t*>(w) = 2;  // the free slot the player chose
            return 0;
        });
        host = Box("host", root, 0, 0, 1024, 768);
        frtest::On(host, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 3 && n->code == CHAR_CREATE_NOTIFY_CREATED)
                std::memcpy(&handed, reinterpret_cast<const void*>(n->wparam), sizeof handed), ++created;
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        if (screen && FrameIsValid(screen)) FrameDestroy(screen);
        ParamSetFlag(PARAM_NET_CANCEL, 0);
        GcTransResetForTest();
        GcAccountResetForTest();
        MsCliSetLoginHooks(nullptr);
        DnSetFileClient(nullptr);
        ItemCliSetDownloadHooks(nullptr);
        ItemCliSetConnection(nullptr);
        CharCliSetSender(nullptr);
        CharCliSetConnection(nullptr);
        g_conn = nullptr;
        lb.reset();
        if (channel) MsgChannelRelease(channel);
        StepTest::TearDown();
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(screen, id); }
    void    Next() { FrameNotifyParent(Child(CHAR_CREATE_CHILD_STATE_NEXT), 6, 0, 0); }
    // A card of a step's carousel clicked once.
    void Card(uint32_t step, uint32_t index) {
        const FrameId cards = FrameGetChild(Child(step), CR_STEP_CHILD_CARDS);
        ASSERT_NE(cards, 0u) << step;
        UiCardNotifyRecord r{0, index};
        FrameNotifyParent(cards, UI_CARD_NOTIFY_SELECT, reinterpret_cast<uintptr_t>(&r), 0);
    }
    // The server answers a profession request: the player's profession as
    // the character client hears it.
    void AnswerProfession(uint32_t profession) {
        lb->Send(R(184).U(MsCliGetPlayerAgent()).U(profession).U(0).U(0));
        Later();
    }
    // A frame after the requests' spacing, which lets a waiting request go.
    static void Later() {
        TimeAdvance(1000);
        frtest::Tick();
    }
    // What the server read since the last look, but the dyes every
    // profession request brings along (one per equipment piece).
    std::vector<std::string> Read(bool withDyes = false) {
        std::vector<std::string> r = Requests(lb->Sent());
        if (!withDyes && !r.empty() && r[0].rfind("102 ", 0) == 0)
            r.erase(std::remove_if(r.begin() + 1, r.end(), [](const std::string& x) { return x.rfind("138 ", 0) == 0; }),
                    r.end());
        return r;
    }
    // The player's equipment: an inventory whose equipment bag holds piece
    // k + 1 in equipment slot k.
    void Equip() {
        lb->Send(R(327).U(kPlayer).U(0));
        lb->Send(R(322).U(kPlayer).U(2).U(0).U(102).U(9).U(0));
        for (uint32_t k = 0; k < 7; ++k) {
            Piece(k + 1);
            lb->Send(R(321).U(kPlayer).U(k + 1).U(102).U(k));
        }
    }
    // A piece's item record, as the server sends it again once it is dyed.
    void Piece(uint32_t item) {
        R r(357);
        r.U(item).U(0x1234).U(1).U(0).U(0).U(11).U(2).U(0).U(0);
        r.U(0).U(1).S(u"", 64).L({}, 64).U(0);  // no name: the doll reads none
        lb->Send(r);
    }
    // The server answers dye requests: the pieces dyed come back.
    void AnswerDyes(const std::vector<std::string>& requests) {
        for (const std::string& q : requests)
            if (q.rfind("138 ", 0) == 0) Piece(uint32_t(std::stoul(q.substr(4, q.find('.') - 4))) + 1);
        Later();
    }
    // The option a grid shows selected (99 for none).
    static uint32_t SelectedOption(FrameId grid) {
        for (uint32_t o = 0; o < 64; ++o) {
            const FrameId cell = FrameGetChild(grid, CR_PICK_FIRST_CELL + o);
            CrCellView v{};
            if (cell && CrAppearanceCellGetView(cell, &v) && v.selected) return o;
        }
        return 99;
    }
    // The files the doll asked for arrive in the archive.
    static void Deliver() {
        for (uint32_t id : g_asked) {
            char16_t name[4];
            FileNameFromId(id, name);
            HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
            ASSERT_NE(f, nullptr) << id;
            const char bytes[] = "piece";
            FileWrite(f, bytes, sizeof bytes);
            HandleClose(f);
        }
    }
    uint32_t Field(uint32_t field) const { return CharCliAppearanceGetField(field, appearance); }
    void Key(FrameId f, uint32_t code) {
        const FrameKeyRecord k{code, 0, 0};
        FrameDispatch(f, FRAME_MSG_KEY_DOWN, reinterpret_cast<uintptr_t>(&k), 0);
    }
    void Click(FrameId f) {
        FrameMouseRecord m{FRAME_BUTTON_LEFT, 0, 1, 1, 1, 1, 0};
        FrameDispatch(f, FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    }
    static void PointAt(FrameId f) {
        frtest::Tick(16);
        const FrameRect r = FrameGetOuterRect(f);
        const float     p = FrameGetPixelSize();
        frtest::Move((r.left + r.right) / 2 / p, (r.bottom + r.top) / 2 / p);
    }
    static void PlayResult(uint32_t result) {
        GcPlayResult r{};
        r.result = result;
        std::vector<uint8_t> event(12 + sizeof r);
        const uint32_t header[3] = {GC_APP_PLAY_CHARACTER, 0, sizeof r};
        std::memcpy(event.data(), header, 12);
        std::memcpy(event.data() + 12, &r, sizeof r);
        frtest::Send(FRAME_EVT_APP_MSG, event.data(), uint32_t(event.size()));
    }

    MsgChannel*                            channel = nullptr;
    uint32_t                               largest = 0;
    std::unique_ptr<charclitest::Loopback> lb;
    FrameId                                host = 0, screen = 0;
    CharCreateCreatedRecord                handed{};
    uint32_t                               created = 0;
    uint32_t                               appearance = 0;  // the word the create request sent
};

TEST_F(CharCreateRoad, TheScreensChoicesReachTheServerAndTheCreatedCharacterEntersTheGame) {
    const CharCreateParam p{0, scene};  // PvE
    screen = FrameCreate(host, 0x80, 3, CharCreateProc, reinterpret_cast<uintptr_t>(&p), u"CharCreate");
    ASSERT_NE(screen, 0u);
    FrameSetRect(screen, {0, 0}, {1024, 768});
    frtest::TextStub::CompleteAll();
    Equip();
    frtest::Tick();
    // The newest campaign is chosen at the start: its first profession and
    // the dyes of the equipment pieces go out at once.
    const std::vector<std::string> start = Read(true);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start[0], "102 3.1");
    EXPECT_EQ(std::count_if(start.begin(), start.end(), [](const std::string& x) { return x.rfind("138 ", 0) == 0; }),
              7);
    AnswerProfession(1);
    // Campaign 2 from its card.
    Card(CHAR_CREATE_CHILD_CHAPTER, 1);
    Later();
    EXPECT_EQ(Read(), (std::vector<std::string>{"102 2.1"}));
    AnswerProfession(1);
    Next();
    // The campaign's own profession, its seventh card.
    Card(CHAR_CREATE_CHILD_PROFESSION, 6);
    Later();
    EXPECT_EQ(Read(), (std::vector<std::string>{"102 2.7"}));
    AnswerProfession(7);
    Next();
    // The other sex from its card.
    Card(CHAR_CREATE_CHILD_SEX, 1);
    Later();
    Next();
    // Face, hair and skin: each grid opened by pointing at it and moved on
    // by its bound key.
    const FrameId looks = Child(CHAR_CREATE_CHILD_APPEARANCE);
    ASSERT_NE(looks, 0u);
    // Where the client's form puts the group (this test loads no forms).
    FrameSetRect(looks, {0, 0}, {1024, 768});
    frtest::Tick();
    const uint32_t grids[3] = {CR_GRID_FACE, CR_GRID_HAIR_STYLE, CR_GRID_SKIN_COLOR};
    const uint32_t fields[3] = {CR_FIELD_FACE, CR_FIELD_HAIR_STYLE, CR_FIELD_SKIN_COLOR};
    uint32_t chosen[3];
    for (uint32_t k = 0; k < 3; ++k) {
        const FrameId g = FrameGetChild(looks, grids[k]);
        ASSERT_NE(g, 0u) << grids[k];
        PointAt(g);
        CrPickView v{};
        ASSERT_TRUE(CrAppearancePickGetView(g, &v));
        ASSERT_EQ(v.open, 1u) << grids[k];
        const uint32_t before = SelectedOption(g);
        Key(g, CR_KEY_RIGHT);
        for (int i = 0; i < 10; ++i) frtest::Tick(32);
        chosen[k] = SelectedOption(g);
        EXPECT_NE(chosen[k], before) << grids[k];
        EXPECT_NE(chosen[k], 99u) << grids[k];
    }
    Later();
    EXPECT_TRUE(Read().empty());
    Next();
    // Three pieces dyed, one request each, each answered by the piece's
    // record before the next goes.
    const FrameId dyes = Child(CHAR_CREATE_CHILD_ITEM_COLOR);
    ASSERT_NE(dyes, 0u);
    std::vector<std::string> dyed, want;
    for (const auto& [slot, swatch] : {std::pair<uint32_t, uint32_t>{CR_SLOT_HEAD, 2}, {CR_SLOT_TORSO, 3}, {CR_SLOT_FEET, 4}}) {
        const FrameId colours = FrameGetChild(FrameGetChild(dyes, slot), CR_PICK_COLORS);
        ASSERT_NE(colours, 0u) << slot;
        Click(FrameGetChild(colours, swatch));
        Later();
        const std::vector<std::string> asked = Read();
        dyed.insert(dyed.end(), asked.begin(), asked.end());
        want.push_back("138 " + std::to_string(CrContext::GetEquipSlot(slot)) + "." +
                       std::to_string(ConstItemColorGetDyeChoice(swatch)));
        AnswerDyes(asked);
    }
    EXPECT_EQ(dyed, want);
    // The doll waits for its pieces' files, which the downloader was asked
    // for, and wears them once they are in.
    ASSERT_FALSE(g_asked.empty());
    EXPECT_FALSE(CrItemFilesReady(1));
    Deliver();
    const auto allReady = [] {
        for (uint32_t item = 1; item <= 7; ++item)
            if (!CrItemFilesReady(item)) return false;
        return true;
    };
    // The pieces' records come over the loopback connection's own thread:
    // the frames run until they and the files are in, within a generous
    // bound for a loaded machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!allReady() && std::chrono::steady_clock::now() < deadline) frtest::Tick();
    EXPECT_TRUE(allReady()) << "the doll never took its delivered files";
    // The height two steps up.
    const FrameId slider = FrameGetChild(Child(CHAR_CREATE_CHILD_BODY_SCALE), CR_BODY_CHILD_SLIDER);
    ASSERT_NE(slider, 0u);
    Key(slider, CTL_SLIDER_KEY_UP_A);
    Key(slider, CTL_SLIDER_KEY_UP_A);
    uintptr_t height = 99;
    FrameSendMessage(slider, CTL_SLIDER_GET_VALUE, 0, reinterpret_cast<uintptr_t>(&height));
    Next();
    // The name, typed into the name step's box; Create shows once it
    // passes the rules.
    ASSERT_FALSE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
    for (char16_t ch : std::u16string(u"Mira Dune")) {
        const uint32_t rec[3] = {ch, 0, 0};
        FrameDispatch(FrameGetFocus(), FRAME_MSG_CHAR, reinterpret_cast<uintptr_t>(rec), 0);
    }
    frtest::Tick();
    ASSERT_TRUE(FrameIsShown(Child(CHAR_CREATE_CHILD_STATE_CREATE)));
    FrameNotifyParent(Child(CHAR_CREATE_CHILD_STATE_CREATE), 6, 0, 0);
    // The create request carries the name and the appearance chosen.
    const std::vector<std::string> create = Read();
    ASSERT_EQ(create.size(), 1u) << Join(create);
    ASSERT_EQ(create[0].rfind("145 Mira Dune ", 0), 0u) << create[0];
    appearance = uint32_t(std::stoul(create[0].substr(14)));
    EXPECT_EQ(Field(CR_FIELD_SEX), 1u);
    EXPECT_EQ(CrBodyHeightOf(Field(CR_FIELD_HEIGHT)), int32_t(height));
    const uint32_t slot = CrContextChapterSlot(0, 2);
    for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(CrValueToOption(fields[k], Field(fields[k]), slot, 1, 7), chosen[k]) << fields[k];
    // The server's created record sends the screen on to enter the game;
    // the login layer's answer hands the character to the screen's owner.
    R record(463);
    for (uint8_t i = 0; i < 16; ++i) record.b.push_back(uint8_t(0xC0 + i));
    record.S(u"Mira Dune", 20).U(148).U(3);
    for (uint8_t i = 0; i < 64; ++i) record.b.push_back(0);
    lb->Send(record);
    frtest::Tick();
    EXPECT_NE(Child(CHAR_CREATE_CHILD_WAIT), 0u);
    EXPECT_EQ(GcTransCount(), 1u);
    PlayResult(0);
    EXPECT_EQ(created, 1u);
    EXPECT_EQ(std::u16string(handed.name), u"Mira Dune");
}

}  // namespace
