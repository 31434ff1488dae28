// The game view's notifications about the controlled character and the
// player's heroes (see GmViewNotifyAgents.h).
#include "Ui/Game/GmViewNotifyAgents.h"

#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/MsCli.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/CtChat.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Text.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmWalk.h"

namespace {

constexpr uint32_t kMsgs[] = {GM_VIEW_NOTE_BUFF_ADDED, GM_VIEW_NOTE_BUFF_REMOVED, GM_VIEW_NOTE_DIED,
                              GM_VIEW_NOTE_REVIVED, GM_VIEW_NOTE_HERO_BEHAVIOUR, GM_VIEW_NOTE_HERO_ACTIVATED};
constexpr uint32_t kNoticeChannel = 10;
constexpr uint32_t kTeamColourMaps = 0x40000;
constexpr int32_t  kFewPoints = 9;
constexpr uint32_t kBarSlots = 8;
constexpr uint32_t kInstanceExplorable = 1;
constexpr uint32_t kSoundFlags = 65;
constexpr uint32_t kHeroChannel = 11;
constexpr uint32_t kBlack = 0xFF000000u;

void Refuse(uint32_t msg, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "Game view: notification 0x%08x %s; refused", unsigned(msg), why);
}

void PlaySound(uint32_t file) {
    char16_t name[4];
    FileNameFromId(file, name);
    if (HSound s = SndPlay(name, kSoundFlags)) HandleClose(s);  // it plays on without our handle
}

// The own character died (on) or came back (off): the camera's orbit
// request follows, and unless the player only observes, the screen darkens
// or clears with the matching sound.
void Death(bool died) {
    GmCamSetRequest(GM_CAM_REQUEST_ORBIT, died ? 1 : 0);
    if (!died) GmWalkStopAutorun();
    if (MsCliIsObserving()) return;
    if (PostProcManagerIsInitialized()) {
        if (died) {
            PostProcManagerSetTint(kBlack, GM_VIEW_DEATH_TINT, 1.0f);
            PostProcManagerFadeIn(GM_VIEW_DEATH_FADE_IN);
        } else {
            PostProcManagerFadeOut(GM_VIEW_DEATH_FADE_OUT);
        }
    }
    PlaySound(died ? GM_VIEW_SOUND_DIED : GM_VIEW_SOUND_REVIVED);
}

void BuffAdded(uintptr_t w) {
    struct Added {
        AgentId                  agent;
        const CharCliBuffTarget* entry;
    };
    const auto* a = reinterpret_cast<const Added*>(w);
    if (!a || !a->entry) return Refuse(GM_VIEW_NOTE_BUFF_ADDED, "has no buff record");
    if (!a->agent || a->agent != CharCliGetControlledAgent()) return;
    GmCamBuffAdded({a->entry->skill, a->entry->value, a->entry->buffId});
}

// A hero's name from the pool, whose name field need not be terminated.
std::u16string HeroName(uint32_t hero) {
    std::u16string name;
    if (const CharCliHeroPoolRecord* pool = CharCliHeroFindInPool(hero))
        for (size_t i = 0; i < sizeof pool->name / sizeof pool->name[0] && pool->name[i]; ++i)
            name.push_back(pool->name[i]);
    return name;
}

// A line in the hero's voice on the chat's hero channel.
void HeroSays(uint32_t hero, const uint16_t* text) {
    const std::u16string speaker = HeroName(hero);
    const ChatSenderRecord line{kHeroChannel, text, speaker.c_str(), nullptr};
    FrameBroadcast(CT_UI_CHAT_SENDER, reinterpret_cast<uintptr_t>(&line), 0);
}

void HeroBehaviour(uintptr_t w) {
    const auto* h = reinterpret_cast<const CharCliHeroRecord*>(w);
    if (!h) return Refuse(GM_VIEW_NOTE_HERO_BEHAVIOUR, "has no hero record");
    if (h->behaviour > 2) return Refuse(GM_VIEW_NOTE_HERO_BEHAVIOUR, "names a hero behaviour above 2");
    HeroSays(h->hero, TextEncodeId(GM_VIEW_TEXT_HERO_BEHAVIOUR_FIRST + h->behaviour));
}

// The name of the first key bound to an action, or of the key whose code
// is the action's when none is bound.
const uint16_t* KeyOfAction(uint32_t action) {
    uint32_t iterator = 0, slot = 0;
    return ConstKeyGetName(FrameFindKeyTableEntry(action, &iterator, &slot) ? slot : action);
}

// More than nine unspent attribute points, and more than half of the
// hero's point figure, are pointed out in its voice. The points may come
// after the hero itself.
void RemindPoints(const CharCliHeroRecord& h) {
    CharCliAttribStore* points = CharCliGet()->attribs;
    const int32_t free = points && points->Find(h.agent) ? points->GetFreePoints(h.agent) : 0;
    if (free > kFewPoints && free > points->GetTotalPoints(h.agent) / 2)
        HeroSays(h.hero, TextEncodeIdArgs(GM_VIEW_TEXT_HERO_POINTS, TEXT_PARAM_NUM1, uint32_t(free), TEXT_PARAM_SEG1,
                                          KeyOfAction(GM_VIEW_ACTION_ATTRIBUTES), TEXT_PARAM_END));
}

// The one hero with a note of its own gives it on maps of team colours.
void RemindNote(const CharCliHeroRecord& h) {
    const uint32_t mapId = MsCliGetMapId();  // 877 between maps
    const MissionDef* map = mapId < MISSION_MAP_COUNT ? ConstMissionGet(mapId) : nullptr;
    if (h.hero != GM_VIEW_HERO_WITH_NOTE || !map || !(map->flags & kTeamColourMaps)) return;
    const ChatLineRecord line{kNoticeChannel, TextEncodeIdArgs(GM_VIEW_TEXT_HERO_NOTE, TEXT_PARAM_SEG1,
                                                               TextEncodeId(GM_VIEW_TEXT_HERO_NOTE_ARG), TEXT_PARAM_END)};
    FrameBroadcast(CT_UI_CHAT_TEXT, reinterpret_cast<uintptr_t>(&line), 0);
}

// In an explorable area: a hero with an empty skill bar or without a
// weapon in hand says so.
void RemindEquipment(const CharCliHeroRecord& h) {
    if (MsCliGetInstanceType() != kInstanceExplorable || !h.agent) return;
    bool empty = true;
    for (uint32_t slot = 0; slot < kBarSlots && empty; ++slot) {
        uint32_t skill = 0, copy = 0;
        CharCliSkillbarGet(h.agent, slot, &skill, &copy);
        empty = skill == 0;
    }
    if (empty)
        HeroSays(h.hero, TextEncodeIdArgs(GM_VIEW_TEXT_HERO_NO_SKILLS, TEXT_PARAM_SEG1,
                                          KeyOfAction(GM_VIEW_ACTION_ATTRIBUTES), TEXT_PARAM_END));
    const ItemCliInventory* inv = ItemCliFindInventory(h.agent);
    if (!inv || (!inv->weaponRef[0] && !inv->weaponRef[1]))
        HeroSays(h.hero, TextEncodeIdArgs(GM_VIEW_TEXT_HERO_NO_WEAPON, TEXT_PARAM_SEG1,
                                          KeyOfAction(GM_VIEW_ACTION_INVENTORY), TEXT_PARAM_END));
}

void HeroActivated(uintptr_t w) {
    const auto* h = reinterpret_cast<const CharCliHeroRecord*>(w);
    if (!h) return Refuse(GM_VIEW_NOTE_HERO_ACTIVATED, "has no hero record");
    RemindPoints(*h);
    RemindNote(*h);
}

}  // namespace

void GmViewNotifyAgentsSubscribe(FrameId view, bool on) { GmSubscribe(view, kMsgs, on); }

void GmViewHeroReminders() {
    if (!PropGetSlot(CHARCLI_SLOT)) return;  // no character client, no heroes
    uint32_t cursor = 0;
    for (const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor); h; h = CharCliHeroEnumActive(&cursor)) {
        RemindPoints(*h);
        RemindEquipment(*h);
        RemindNote(*h);
    }
}

bool GmViewNotifyAgentsMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
    case GM_VIEW_NOTE_BUFF_ADDED: BuffAdded(w); return true;
    case GM_VIEW_NOTE_BUFF_REMOVED: GmCamBuffRemoved(uint32_t(w)); return true;
    case GM_VIEW_NOTE_DIED: Death(true); return true;
    case GM_VIEW_NOTE_REVIVED: Death(false); return true;
    case GM_VIEW_NOTE_HERO_BEHAVIOUR: HeroBehaviour(w); return true;
    case GM_VIEW_NOTE_HERO_ACTIVATED: HeroActivated(w); return true;
    default: return false;
    }
}
