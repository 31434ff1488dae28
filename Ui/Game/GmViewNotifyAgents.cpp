// The game view's notifications about the controlled character and the
// player's heroes (see GmViewNotifyAgents.h).
#include "Ui/Game/GmViewNotifyAgents.h"

#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliQuery.h"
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
                              GM_VIEW_NOTE_REVIVED, GM_VIEW_NOTE_HERO_BEHAVIOUR};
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

// A hero's behaviour, told in the hero's voice on the chat's hero channel.
void HeroBehaviour(uintptr_t w) {
    const auto* h = reinterpret_cast<const CharCliHeroRecord*>(w);
    if (!h) return Refuse(GM_VIEW_NOTE_HERO_BEHAVIOUR, "has no hero record");
    if (h->behaviour > 2) return Refuse(GM_VIEW_NOTE_HERO_BEHAVIOUR, "names a hero behaviour above 2");
    // The pool's name field need not be terminated.
    std::u16string speaker;
    if (const CharCliHeroPoolRecord* pool = CharCliHeroFindInPool(h->hero))
        for (size_t i = 0; i < sizeof pool->name / sizeof pool->name[0] && pool->name[i]; ++i)
            speaker.push_back(pool->name[i]);
    const ChatSenderRecord line{kHeroChannel, TextEncodeId(GM_VIEW_TEXT_HERO_BEHAVIOUR_FIRST + h->behaviour),
                                speaker.c_str(), nullptr};
    FrameBroadcast(CT_UI_CHAT_SENDER, reinterpret_cast<uintptr_t>(&line), 0);
}

}  // namespace

void GmViewNotifyAgentsSubscribe(FrameId view, bool on) { GmSubscribe(view, kMsgs, on); }

bool GmViewNotifyAgentsMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
    case GM_VIEW_NOTE_BUFF_ADDED: BuffAdded(w); return true;
    case GM_VIEW_NOTE_BUFF_REMOVED: GmCamBuffRemoved(uint32_t(w)); return true;
    case GM_VIEW_NOTE_DIED: Death(true); return true;
    case GM_VIEW_NOTE_REVIVED: Death(false); return true;
    case GM_VIEW_NOTE_HERO_BEHAVIOUR: HeroBehaviour(w); return true;
    default: return false;
    }
}
