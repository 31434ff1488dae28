// Fuzz target of the game view's notifications from the client modules:
// the input is a script of notifications, each raised with a payload built
// from the input, with frames between them so that the pop-ups' timers,
// fades and queues run. Whatever the payloads (missing records, absent or
// empty texts, texts of any length, ids and colours out of range, a second
// trade prompt), no assertion fails and nothing is read out of bounds.
//
// Script: records of [code index][flags][time step][payload length, two
// bytes little-endian][payload bytes]. The code index picks a row of kCodes; flags bit 0 raises the
// notification without a record, bit 1 makes the text pointer of the record
// null (or the reply word absent); the time step (x 20 ms) runs frames after it. The payload's bytes
// fill the record's number words (little-endian, in order) and the rest is
// its text as UTF-16 units. A view is made for each input and destroyed at
// its end.
//
// Other helpers add the codes their handlers answer as rows of kCodes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/State/CharCliCompletion.h"
#include "Client/State/CtChat.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Dx/DxDdiTestHook.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/FntConvert.h"
#include "Engine/Gr/GrDevice.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Platform/Os/PlatReg.h"
#include "Shell/InInstall.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/PlaceholderPartyHeroes.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewDev.h"
#include "Ui/Game/GmLabel.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "Ui/Game/GmViewNotify.h"
#include "Ui/Game/GmViewNotifyWindows.h"
#include "Ui/Game/Skills/GmSkCapture.h"
#include "Ui/Game/GmViewPopups.h"
#include "Ui/Game/Hud/GmAnim.h"
#include "Ui/Game/Commanders/GmPetCommander.h"
#include "Ui/Game/GmViewNotifyAgents.h"
#include "Ui/Game/Hud/GmAnnouncement.h"
#include "Ui/Game/Hud/GmHint.h"
#include "Ui/Game/Hud/GmNotifyText.h"
#include "Ui/Game/Hud/GmQuestComplete.h"
#include "Ui/Game/Hud/GmUnlockBlurb.h"
#include "Ui/Game/Overlay/AtMonolog.h"
#include "Ui/Game/GmViewNotifyItems.h"

namespace {

// How a notification's record is laid out.
enum Shape : uint32_t {
    SHAPE_WORDS,          // uint32_t words
    SHAPE_TEXT,           // an encoded text
    SHAPE_TEXT_POINTER,   // a pointer to an encoded text
    SHAPE_CHAT_LINE,      // ChatLineRecord
    SHAPE_HINT,           // GmHintRequest
    SHAPE_MONOLOG,        // AtMonologRecord
    SHAPE_ANIM,           // GmAnimReport
    SHAPE_VALUE,          // the first word as the value itself
    SHAPE_UNLOCK,         // GmUnlockGeneric
    SHAPE_HERO_JOINED,    // {party, const PyCliHeroEntry*}; the entry also becomes the own party's list
    SHAPE_LABEL,          // GmLabelShowParams
    SHAPE_COMPLETION,     // CharCliCompletion with up to three reward records
    SHAPE_INDEX_REPLY,    // the first word (0..8) as the value, a reply word as the second parameter
    SHAPE_REPLY,          // a reply word
    SHAPE_CAM_VIEW,       // three places for the camera's eye, target and field of view
    SHAPE_TEMPLATE_CLICK, // GmChatTemplateClick
    SHAPE_CAPTURE,        // GmSkCaptureParams: counts of any size over the payload's words
};
struct Code {
    uint32_t msg;
    Shape    shape;
};
constexpr Code kCodes[] = {
    {GM_NOTIFY_MSG_NOTICE, SHAPE_TEXT_POINTER}, {GM_ANNOUNCEMENT_MSG, SHAPE_TEXT},
    {GM_HINT_MSG_ADD, SHAPE_HINT},              {GM_HINT_MSG_REMOVE, SHAPE_WORDS},
    {GM_VIEW_MSG_ERROR_LINE, SHAPE_CHAT_LINE},  {GM_VIEW_MSG_TRADE, SHAPE_WORDS},
    {GM_FLASH_MSG, SHAPE_WORDS},                {GM_ANIM_MSG_REPORT, SHAPE_ANIM},
    {GM_ANIM_MSG_REMOVE, SHAPE_VALUE},          {AT_MSG_MONOLOG_CREATE, SHAPE_MONOLOG},
    {AT_MSG_MONOLOG_REMOVE, SHAPE_VALUE},       {AT_MSG_CHAT_FILTER, SHAPE_WORDS},
    {GM_UNLOCK_MSG_HERO, SHAPE_WORDS},          {GM_UNLOCK_MSG_GENERIC, SHAPE_UNLOCK},
    {GM_UNLOCK_MSG_MAP, SHAPE_WORDS},           {GM_UNLOCK_MSG_SKILL, SHAPE_WORDS},
    // The party's heroes and their commander windows.
    {GM_HERO_COMMANDER_NOTE_PARTY, SHAPE_VALUE},       {GM_HERO_COMMANDER_NOTE_JOINED, SHAPE_HERO_JOINED},
    {GM_HERO_COMMANDER_NOTE_LEFT, SHAPE_WORDS},        {GM_HERO_COMMANDER_NOTE_CLOSE, SHAPE_VALUE},
    {GM_HERO_COMMANDER_NOTE_OPEN, SHAPE_VALUE},        {GM_HERO_COMMANDER_NOTE_TOGGLE, SHAPE_VALUE},
    // The developer instance's notifications: instance flags, examine mode
    // and the skill events.
    {GM_VIEW_NOTE_INSTANCE_FLAGS, SHAPE_WORDS},        {GM_VIEW_NOTE_EXAMINE_KEY, SHAPE_WORDS},
    {GM_VIEW_NOTE_EXAMINE_TOGGLE, SHAPE_WORDS},        {GM_VIEW_NOTE_SKILL_CANCELED, SHAPE_WORDS},
    {GM_VIEW_NOTE_SKILL_CANCELED + 1, SHAPE_WORDS},    {GM_VIEW_NOTE_SKILL_CANCELED + 2, SHAPE_WORDS},
    {GM_VIEW_NOTE_SKILL_CANCELED + 3, SHAPE_WORDS},    {GM_VIEW_NOTE_SKILL_WARMING, SHAPE_WORDS},
    // The view's label text and the completion overlay's five requests.
    {GM_VIEW_MSG_LABEL_TEXT, SHAPE_LABEL},             {CHARCLI_COMPLETE_QUEST, SHAPE_COMPLETION},
    {CHARCLI_COMPLETE_REWARD, SHAPE_COMPLETION},       {CHARCLI_COMPLETE_RANKED, SHAPE_COMPLETION},
    {CHARCLI_COMPLETE_FLAGGED, SHAPE_COMPLETION},      {CHARCLI_COMPLETE_BIT, SHAPE_COMPLETION},
    // The template windows, the camera and the free-look question.
    {GM_VIEW_NOTE_TEMPLATE_CLOSE, SHAPE_VALUE},        {GM_VIEW_NOTE_TEMPLATE_QUERY, SHAPE_INDEX_REPLY},
    {GM_VIEW_NOTE_TEMPLATE_LOAD, SHAPE_WORDS},         {GM_VIEW_NOTE_TEMPLATE_MANAGE, SHAPE_WORDS},
    {GM_VIEW_NOTE_TEMPLATE_SAVE, SHAPE_WORDS},         {GM_VIEW_NOTE_TEMPLATE_CODE, SHAPE_TEMPLATE_CLICK},
    {GM_VIEW_NOTE_CAM_AGENT_GONE, SHAPE_VALUE},        {GM_VIEW_NOTE_CAM_GET_VIEW, SHAPE_CAM_VIEW},
    {GM_VIEW_NOTE_CAM_MARKER, SHAPE_WORDS},            {GM_VIEW_NOTE_CAM_SHAKE, SHAPE_WORDS},
    {GM_VIEW_NOTE_CAM_SHAKE_NOISE, SHAPE_WORDS},       {GM_VIEW_NOTE_CAM_SHAKE_AGENT, SHAPE_WORDS},
    {GM_VIEW_NOTE_CAM_SHAKE_POINT, SHAPE_WORDS},       {GM_VIEW_NOTE_RETIRED_A1, SHAPE_WORDS},
    {GM_VIEW_NOTE_FREE_LOOK_QUERY, SHAPE_REPLY},       {GM_VIEW_NOTE_HOVER_FORCED, SHAPE_VALUE},
    {GM_VIEW_NOTE_LABELS_ON_A, SHAPE_WORDS},           {GM_VIEW_NOTE_LABELS_ON_B, SHAPE_WORDS},
    // The windows the view opens from notifications.
    {GM_VIEW_NOTE_OPEN_AUTO_TOURN, SHAPE_VALUE},       {GM_VIEW_NOTE_OPEN_HAIR_STYLE, SHAPE_WORDS},
    {GM_VIEW_NOTE_OPEN_MERCENARIES, SHAPE_WORDS},      {GM_VIEW_NOTE_HERO_PAGE, SHAPE_WORDS},
    {GM_VIEW_NOTE_SKILL_CAPTURE, SHAPE_CAPTURE},       {GM_VIEW_NOTE_OPEN_VOTE, SHAPE_WORDS},
    {GM_VIEW_NOTE_SKILL_PLACE, SHAPE_WORDS},           {GM_VIEW_NOTE_SKILL_TOME, SHAPE_WORDS},
    {GM_VIEW_NOTE_TOGGLE_AUTO_TOURN, SHAPE_WORDS},     {GM_VIEW_NOTE_AUTO_TOURN_VALUE, SHAPE_VALUE},
    {GM_VIEW_NOTE_OPEN_HAIR_STYLE_B, SHAPE_WORDS},     {GM_VIEW_NOTE_OPEN_HELP_GUIDE, SHAPE_WORDS},
    {GM_VIEW_NOTE_SCREEN_EFFECT, SHAPE_WORDS},
    // The pet commanders: the requests that open and close them and the
    // pet news their windows follow.
    {GM_PET_COMMANDER_NOTE_CLOSE, SHAPE_WORDS},        {GM_PET_COMMANDER_NOTE_OPEN, SHAPE_WORDS},
    {GM_PET_COMMANDER_NOTE_TOGGLE, SHAPE_VALUE},       {0x1000004Au, SHAPE_VALUE},
    {0x1000004Bu, SHAPE_WORDS},                        {0x1000004Cu, SHAPE_WORDS},
    {0x100000AAu, SHAPE_VALUE},
    // The controlled character's buffs, death and return, and the heroes'
    // behaviour.
    {GM_VIEW_NOTE_BUFF_REMOVED, SHAPE_VALUE},          {GM_VIEW_NOTE_DIED, SHAPE_WORDS},
    {GM_VIEW_NOTE_REVIVED, SHAPE_WORDS},               {GM_VIEW_NOTE_HERO_BEHAVIOUR, SHAPE_WORDS},
    {GM_VIEW_NOTE_HERO_ACTIVATED, SHAPE_WORDS},
    // Salvage offers and the upgrade's steps, and the show-item request.
    {GM_VIEW_NOTE_SALVAGE_PAIR, SHAPE_WORDS},          {GM_VIEW_NOTE_SALVAGE_OFFER, SHAPE_WORDS},
    {GM_VIEW_NOTE_SALVAGE_CLOSE, SHAPE_WORDS},         {GM_VIEW_NOTE_SALVAGE_MATERIALS, SHAPE_WORDS},
    {GM_VIEW_NOTE_SALVAGE_MATERIALS_B, SHAPE_WORDS},   {GM_VIEW_NOTE_UPGRADE_START, SHAPE_WORDS},
    {GM_VIEW_NOTE_UPGRADE_VALUE, SHAPE_WORDS},         {GM_VIEW_NOTE_UPGRADE_OPEN, SHAPE_WORDS},
    {GM_VIEW_NOTE_SHOW_ITEM, SHAPE_VALUE},             {GM_VIEW_NOTE_PLACEMENT_CHANGED, SHAPE_WORDS},
};
constexpr size_t kCodeCount = sizeof(kCodes) / sizeof(kCodes[0]);

const FrameEventServices kEvents{
    [](uint32_t) {},
    [](uint32_t) {},
    [] { return 0u; },
    [](uint32_t* w, uint32_t* h) { *w = 1024, *h = 768; },
    [](HandleRecord*) {},
    [](uint32_t) {},
};

uint32_t Done(DxDevice*, const DdiCommand*) { return DDI_OK; }

PropBlock* g_block = nullptr;
HGrDevice  g_device = nullptr;

// The frame system, the device and the interactive block go before the
// process's timers stop.
void TearDownProcess() {
    GmContextDestroy();
    AvShutdown();
    FrameShutdown();
    FrameFlushImageCache();  // what the frames released as they went
    FrameReleaseDeadIds();
    FrameSetEventServices(nullptr);
    FrameSetTextServices(nullptr);
    FntColorTableSweep(1);
    HandleClose(g_device);
    DxDdiTestReset();
    ExeSetContext(nullptr);
    PropDestroy(g_block);
}

void SetUpProcess() {
    const std::string folder = TestScratchForProcess("gvnotify");
    const std::string archivePath = folder + "/Vy.dat";
    const std::u16string wide(archivePath.begin(), archivePath.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    if (!archive) abort();
    FileSetDefaultArchive(archive);
    // No file server: what the windows ask for is the archive's or nothing
    // (a map picture of an unlock asks the downloader for its file).
    DnSetEnabled(0);
    PlatRegSetHiveFile(PLAT_REG_USER, (folder + "/user").c_str(), false);
    PlatRegSetHiveFile(PLAT_REG_MACHINE, (folder + "/machine").c_str(), false);
    InTestEnsureInit();
    PrResetForTest();
    PrLoad();
    g_block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(g_block);
    TimeSet(0x10000, TIME_FILETIME_2001);
    ParamParseText(u"");
    GfxMachine machine = GfxMachineUsual();
    machine.hasD3D8 = machine.hasD3D9 = false;
    GfxSetMachine(machine);
    for (uint32_t op = 0; op < DDI_OPCODE_COUNT; ++op) DxDdiTestSetHandler(op, Done);
    DxDdiTestSetRelease([](DxDevice*, uint32_t, uint32_t) {});
    g_device = GrDeviceCreate(DDI_BACKEND_DX8, 0, nullptr);
    if (!g_device) abort();
    frtest::TextStub::Bind();
    FrameSetEventServices(&kEvents);
    FrameInit(g_device);
    AvInit();
    GmContextCreate();
    // The interactive block's character client gets heroes 1 to 3 in the
    // pool, active as agents 101 to 103, for the commander registry's lookups.
    for (uint32_t hero = 1; hero <= 3; ++hero) {
        CharCliHeroPoolRecord pool{};
        pool.hero = hero;
        HeroDataAdd(pool);
        HeroActivate(hero, 100 + hero, 0, 0);
    }
}

void Frames(uint32_t steps) {
    for (uint32_t i = 0; i < steps; ++i) {
        uint32_t ms = 20;
        frtest::TextStub::CompleteRounds();
        FrameOnEvent(FRAME_EVT_TIME, 4, &ms);
        FrameOnEvent(FRAME_EVT_FRAME, 4, &ms);
    }
}

uint32_t Word(const std::vector<uint8_t>& p, size_t i) {
    uint32_t w = 0;
    for (size_t b = 0; b < 4; ++b)
        if (i * 4 + b < p.size()) w |= uint32_t(p[i * 4 + b]) << (8 * b);
    return w;
}

// The payload's text: its units after the first `skipWords` words.
std::vector<uint16_t> Text(const std::vector<uint8_t>& p, size_t skipWords) {
    std::vector<uint16_t> t;
    for (size_t i = skipWords * 4; i + 1 < p.size(); i += 2) {
        const uint16_t u = uint16_t(p[i] | p[i + 1] << 8);
        if (!u) break;
        t.push_back(u);
    }
    t.push_back(0);
    return t;
}

void Raise(const Code& code, uint8_t flags, const std::vector<uint8_t>& p) {
    if (flags & 1) {
        FrameBroadcast(code.msg, 0, 0);
        return;
    }
    const bool nullText = flags & 2;
    std::vector<uint32_t> words;
    for (size_t i = 0; i < 8; ++i) words.push_back(Word(p, i));
    switch (code.shape) {
        case SHAPE_WORDS:
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(words.data()), 0);
            return;
        case SHAPE_VALUE:
            FrameBroadcast(code.msg, words[0], 0);
            return;
        case SHAPE_TEXT: {
            std::vector<uint16_t> t = Text(p, 0);
            FrameBroadcast(code.msg, nullText ? 0 : reinterpret_cast<uintptr_t>(t.data()), 0);
            return;
        }
        case SHAPE_TEXT_POINTER: {
            std::vector<uint16_t> t = Text(p, 0);
            const uint16_t* text = nullText ? nullptr : t.data();
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&text), 0);
            return;
        }
        case SHAPE_CHAT_LINE: {
            std::vector<uint16_t> t = Text(p, 1);
            const ChatLineRecord line{words[0] & 15, nullText ? nullptr : t.data()};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&line), 0);
            return;
        }
        case SHAPE_HINT: {
            std::vector<uint16_t> t = Text(p, 4);
            const GmHintRequest r{words[0], nullText ? nullptr : t.data(), words[1], words[2] % 120000, words[3]};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&r), 0);
            return;
        }
        case SHAPE_MONOLOG: {
            std::vector<uint16_t> t = Text(p, 3);
            const AtMonologRecord r{words[0], nullText ? nullptr : t.data(), words[1] % 60000, words[2] & 1};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&r), 0);
            return;
        }
        case SHAPE_UNLOCK: {
            std::vector<uint16_t> t = Text(p, 2);
            const GmUnlockGeneric g{words[0], nullText ? nullptr : t.data(), (words[1] & 1) ? t.data() : nullptr,
                                    words[1] >> 1};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&g), 0);
            return;
        }
        case SHAPE_HERO_JOINED: {
            // The hero joins the own party's list (at most eight kept, so
            // that more than seven heroes of one player come up), then is told.
            static std::vector<PyCliHeroEntry> party;
            if (party.size() == 8) party.erase(party.begin());
            party.push_back({words[1], words[2], words[3], {}});
            PyCliPlaceholderSetHeroes(party);
            struct {
                uint32_t              party;
                const PyCliHeroEntry* hero;
            } joined{words[0] & 1, nullText ? nullptr : &party.back()};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&joined), 0);
            return;
        }
        case SHAPE_LABEL: {
            std::vector<uint16_t> t = Text(p, 3);
            const GmLabelShowParams l{nullText ? nullptr : t.data(), (words[0] & 1) ? t.data() : nullptr, words[0] >> 1,
                                      float(words[1] % 20000) / 1000.0f, words[2]};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&l), 0);
            return;
        }
        case SHAPE_COMPLETION: {
            // The client builds these records itself: the count always
            // matches the records given.
            std::vector<uint16_t> t = Text(p, 4);
            const std::u16string title(t.begin(), t.end() - 1);
            const uint32_t count = words[0] % 4;
            std::vector<uint32_t> rewards(count * CHARCLI_REWARD_WORDS);
            for (size_t i = 0; i < rewards.size(); ++i) rewards[i] = Word(p, 4 + i) % 8;
            const CharCliCompletion c{nullText ? nullptr : title.c_str(), count, count ? rewards.data() : nullptr,
                                      words[1], words[2]};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&c), 0);
            return;
        }
        case SHAPE_INDEX_REPLY: {
            uint32_t reply = 0;
            FrameBroadcast(code.msg, words[0] % 9, nullText ? 0 : reinterpret_cast<uintptr_t>(&reply));
            return;
        }
        case SHAPE_REPLY: {
            uint32_t reply = 0;
            FrameBroadcast(code.msg, nullText ? 0 : reinterpret_cast<uintptr_t>(&reply), 0);
            return;
        }
        case SHAPE_CAM_VIEW: {
            Vec3  eye{}, target{};
            float fov = 0;
            struct {
                Vec3*  eye;
                Vec3*  target;
                float* fov;
            } out{(words[0] & 1) ? nullptr : &eye, (words[0] & 2) ? nullptr : &target, (words[0] & 4) ? nullptr : &fov};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&out), 0);
            return;
        }
        case SHAPE_TEMPLATE_CLICK: {
            std::vector<uint16_t> t = Text(p, 2);
            const std::u16string text(t.begin(), t.end());
            const GmChatTemplateClick c{words[0], words[1] % 4, nullText ? nullptr : text.c_str(), text.c_str()};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&c), 0);
            return;
        }
        case SHAPE_CAPTURE: {
            // The counts may claim more than the words given: the dialog
            // refuses an offer above its limits, and the lists it reads
            // are kept at those limits.
            static std::vector<uint32_t> list(GM_SKCAPTURE_MAX_SKILLS);
            for (size_t i = 0; i < list.size(); ++i) list[i] = Word(p, 2 + i % 6);
            const GmSkCaptureParams c{words[0] % (GM_SKCAPTURE_MAX_AGENTS * 2), list.data(),
                                      words[1] % (GM_SKCAPTURE_MAX_SKILLS * 2), list.data()};
            FrameBroadcast(code.msg, nullText ? 0 : reinterpret_cast<uintptr_t>(&c), 0);
            return;
        }
        case SHAPE_ANIM: {
            std::vector<uint16_t> t = Text(p, 1);
            const GmAnimReport r{words[0], nullText ? nullptr : t.data(), t.data(), nullText ? t.data() : nullptr};
            FrameBroadcast(code.msg, reinterpret_cast<uintptr_t>(&r), 0);
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (SetUpProcess(), true);
    static const bool tornDownAtExit = (atexit(TearDownProcess), true);
    (void)ready;
    (void)tornDownAtExit;
    if (size > 1 << 16) return 0;
    const FrameId view = FrameCreate(FrameGetRoot(), GM_VIEW_STYLE, 6, GmViewProc, 0, u"GmView");
    if (!view) abort();
    FrameSetRect(view, {0, 0}, FrameGetScreenSize());
    Frames(1);
    for (size_t at = 0; at + 5 <= size;) {
        const Code& code = kCodes[data[at] % kCodeCount];
        const uint8_t flags = data[at + 1], step = data[at + 2];
        const size_t length = size_t(data[at + 3]) | size_t(data[at + 4]) << 8;
        at += 5;
        const size_t n = length < size - at ? length : size - at;
        const std::vector<uint8_t> payload(data + at, data + at + n);
        at += n;
        Raise(code, flags, payload);
        Frames(step % 64);
    }
    Frames(8);
    FrameDestroy(view);
    Frames(2);
    return 0;
}
