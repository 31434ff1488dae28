// The character view: the visual side of one character agent (player,
// hero, henchman, pet or non-player character). It mirrors the character's
// state from its character data record and plays the character's model.
// One spare view of agent 0 (the default view) lives from the views' start
// to their shutdown and receives the events of actors without a view.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvCharData.h"
#include "Engine/AgentView/CharBar.h"

struct AnimSet;
struct HandleRecord;

enum : uint32_t {
    CVF_COMBAT = 0x1,
    CVF_QUEST_MARKER = 0x2,
    CVF_LOCAL_PLAYER = 0x4,
    CVF_DEAD = 0x8,
    CVF_EMOTE_PROP = 0x40,
    CVF_GHOST_INDEXED = 0x80,
    CVF_SEX_FIELD = 0x200,
    CVF_TEAM_VARIANT = 0x400,
    CVF_GLOW = 0x800,
    CVF_TEAM_COLOUR_OFF = 0x1000,
    CVF_HIT_FLASH = 0x2000,
    CVF_UNDER_WATER = 0x4000,
    CVF_WADING = 0x8000,
    CVF_DEATH_PENDING = 0x10000,
    CVF_PARTY = 0x20000,
    CVF_POSE = 0x40000,
    CVF_RESTART_SEQ = 0x100000,
    CVF_RESCHEDULE_SEQ = 0x200000,
    CVF_CONTROLLED = 0x400000,
};

enum : int32_t { CV_ACTION_NONE = 63 };
enum : uint32_t { AV_MSG_CHAR_VIEW_MADE = 0x10000007 };

struct CharViewCreateInfo {
    uint32_t agentId;
    uint32_t type;  // AV_TYPE_CHAR
    uint32_t characterId;
    uint8_t  relation;
    uint32_t playerNumber;
};

class CharView : public AgentView {
public:
    explicit CharView(const CharViewCreateInfo& info);

    void GetMarker(uint32_t selected, AvMarkerInfo* out) override;
    void GetDisplayInfo(AvDisplayInfo* display, AvDisplayInfo* selection) override;
    void Update(float elapsed) override;
    void Refresh() override;
    int  Intersect(const Vec3& origin, const Vec3& dir, float* distance) override;
    int  Animate(int culled, float elapsed, void* drawList) override;
    uint32_t Match(uint32_t query, float* weight) override;
    void HandleEvent(IAgentView::CTrigger* trigger) override;

    List     actions;
    List     releasedEffects;
    int32_t  currentAction = CV_ACTION_NONE;
    float    timeScale = 1.0f;
    AnimSet* animSet = nullptr;
    AnimSet* transformAnimSet = nullptr;
    float    attackDelay = 0.0f, attackSpeed = 1.0f;
    uint32_t characterId = 0;
    uint32_t transformId = 0;
    HModel   composite = nullptr;
    HModel   transformComposite = nullptr;
    // A player's or hero's composite player (null for a character built
    // from its definition); `composite` is its model.
    HandleRecord* compositePlayer = nullptr;
    IAgentView::CCharData* charData = nullptr;
    IAgentView::CCharData  charCopy;
    List     effects;
    float    charAlpha = 1.0f, alphaRate = 0.0f, alphaTarget = 1.0f;
    uint32_t animState = 0;
    uint32_t viewFlags = 0;
    CharBar  bar;  // the overhead health bar and selection marker
    List     linkObjects;
    void*    loopSound = nullptr;
    uint32_t playerNumber = 0;
    float    seqDuration = 1.0f;  // natural length of the playing sequence; 1 when none
    uint32_t seqName = 0;
    int32_t  seqIndex = -1;
    void*    shadow = nullptr;
    void*    soundSlot = nullptr;
    List     triggers;
    uint8_t  effectMark = 0;
    uint8_t  relation = 0;
    uint8_t  weaponSoundClass = 0;
    uint8_t  attackDamageType = 0;
    uint16_t castingSkill = 0;
    uint8_t  stance = 0;
    uint8_t  mainHandType = 46, offHandType = 46;
    uint16_t mainHandItem = 0, offHandItem = 0;
    // Actions started and waiting for their moment (through their view link).
    List     inProgress;

protected:
    ~CharView() override;
};

// The view of agent 0, made at the views' start; null before and after.
void      CharViewCreateDefault();
CharView* CharViewGetDefault();
// Allocates, registers and announces the view of a character agent; null
// (and logged) when the agent is unknown to the agent world or already has
// a view.
CharView* CharViewCreate(const CharViewCreateInfo& info);
// Whether the overhead bar shows this frame: another character than the
// local player's, alive, outside outposts and towns, 100 to 3000 units from
// the camera, and selected, hovered, a candidate or hurt.
bool CharViewShowsBar(const CharView* view);
// Shutdown of the character views' statics (the default view among them).
void CharViewDestroyAll();
// The manager's focus handling: the controlled character follows the focus.
void CharViewSetControlled(AgentView* view, int on);
void CharViewSetTeamColourShown(CharView* view, int on);
// Seconds from swing start to hit and a speed factor; a zero or not finite
// value is refused with a log line.
void CharViewSetAttackTiming(CharView* view, float delay, float speed);
// The character record's flag word (0 while the character client has not
// sent the record).
uint32_t CharViewRecordFlags(uint32_t characterId);
// The character client's calls of the character views (bound while the
// views run: on at the views' start, off at their shutdown).
void CharViewInstallHooks(int on);

#include "Engine/AgentView/CharViewPlay.h"
#include "Engine/AgentView/CharViewQueue.h"
