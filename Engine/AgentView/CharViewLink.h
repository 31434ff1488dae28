// The extra models of a character view: link objects fixed to points of
// its skeleton (auras, markers, substitute and sheathed weapons, emote
// props), one-shot effect models that wait for their file (pending ghosts)
// and become ghosts or children of the character model, the profession
// effect ghost of each character and the items characters carry.
#pragma once
#include <cstdint>

#include "Base/rtl/List.h"
#include "Base/rtl/RtlMath.h"

class CharView;
struct HModelRec;
using HModel = HModelRec*;
struct AvGhost;

namespace IAgentView {

struct LinkObject {
    uint32_t kind;
    uint32_t name;      // tells objects of one kind apart; 0 when unused
    uint32_t removing;  // waiting for its models to finish
    HModel   models[2];
    uint32_t keys[2];   // where each model is linked
    ListLink viewLink;  // the view's linkObjects
};

struct PendingGhost {
    CharView* owner;
    float     time;
    uint32_t  fileId;
    char16_t  fileName[4];
    uint32_t  placement;  // PG_PLACE_*
    uint32_t  sequenceId;
    uint32_t  teamTint;
    uint32_t  ghostFlags;
    uint32_t  modelFlags;
    Vec3      position;
    uint32_t  targetAgent;
    ListLink  link;  // the waiting list
};

}  // namespace IAgentView

enum : uint32_t {
    PG_PLACE_LINK = 0x1,    // linked to the owner's model when the effect model has a link key
    PG_PLACE_SCALE = 0x2,   // scaled by the owner's radius / 14
    PG_PLACE_ANCHOR = 0x4,  // the ghost is anchored to the owner's agent
    PG_PLACE_WORLD = 0x8,   // placed in the world at the request's point
};

enum : uint32_t {
    CV_ATTACH_UNIQUE = 0x1,   // no second object of the same kind and name
    CV_ATTACH_NO_WAIT = 0x2,  // attach without waiting for the file
};

constexpr uint32_t CV_LINK_ALL = 0xFFFFFFFFu;  // "every kind" for CharViewDetachAllBut

// The character model's link key of a link object kind (0 for kinds that
// use the attached model's own key).
uint32_t CharViewLinkKey(uint32_t kind, uint32_t model);
void     CharViewLinkInit(CharView* v);
// Attaches a link object of the model file (an archive file id); the number
// of objects attached (0 or 1).
uint32_t CharViewAttach(CharView* v, uint32_t kind, uint32_t name, uint32_t fileId, float scale, uint32_t flags);
void     CharViewDetach(CharView* v, uint32_t kind, uint32_t name);
// Removes every object of another kind (CV_LINK_ALL: of every kind); when
// not at once, objects that still fade are removed when they have finished.
void     CharViewDetachAllBut(CharView* v, int atOnce, uint32_t kind);
// The handler of the link-fade event: removes the faded objects of (kind, name).
void     CharViewDetachFaded(CharView* v, uint32_t kind, uint32_t name);
uint32_t CharViewLinkCount(CharView* v, uint32_t kind);
IAgentView::LinkObject* CharViewFindLink(CharView* v, uint32_t kind, uint32_t name);

// An effect model at the character. The parameter is the effect's ghost
// flags as the effect queue gives them (0x1 at chest height, 0x4 the
// controlled character's); other bits are not taken.
void CharViewShowEffect(CharView* v, uint32_t fileId, uint32_t parameter);
void CharViewShowEffectSeq(CharView* v, uint32_t fileId, uint32_t targetAgent, uint32_t sequenceId, float time,
                           uint32_t ghostFlags);
// The model file of an effect id (its territory variant's when in use); 0
// for an effect without one.
uint32_t CharViewEffectFile(uint32_t effect);
// An effect of the effect table on the ground at a point: a world ghost
// with the time (seconds) and ghost flags the effect queue gives.
void CharViewShowGroundEffect(CharView* v, uint32_t effect, const Vec3& point, uint32_t time, uint32_t flags);
// An aura on (a link object named by the aura, scaled by the character's
// radius / 14) or off.
void CharViewAttachAura(CharView* v, uint32_t aura, uint32_t on);
// A blood effect on the target, towards the attacker.
void CharViewShowBlood(CharView* target, CharView* attacker, uint32_t fileId);

// A request for the owner; null (logged) without a file. The caller may set
// the other fields before starting it.
IAgentView::PendingGhost* PendingGhostCreate(CharView* owner, uint32_t fileId, uint32_t sequenceId, float time,
                                             uint32_t placement);
void     PendingGhostStart(IAgentView::PendingGhost* request);
void     PendingGhostUpdate();
// Waiting requests (of an owner and a file when given).
uint32_t PendingGhostCount(const CharView* owner = nullptr, uint32_t fileId = 0);
// The first waiting request of the owner for the file, or null.
const IAgentView::PendingGhost* PendingGhostFind(const CharView* owner, uint32_t fileId);
// The view's waiting requests are freed (the view goes).
void     PendingGhostDropOwner(CharView* owner);

void     ProfessionEffectAdd(uint32_t agent, AvGhost* ghost);
void     ProfessionEffectRemove(uint32_t agent);
void     ProfessionEffectClear();
AvGhost* ProfessionEffectFind(uint32_t agent);

void     CarriedItemAdd(uint32_t itemAgent, uint32_t characterAgent);
void     CarriedItemsDrop(uint32_t characterAgent);
uint32_t CarriedItemsCount();

void CharViewShowEmoteProp(CharView* v);
void CharViewShowProfessionEffect(CharView* v);
void CharViewShowProfessionAura(CharView* v);

// Everything of the view's: its link objects at once, its requests, its
// profession ghost (the view goes).
void CharViewLinksRelease(CharView* v);
// The shutdown of the indexes and the waiting list.
void CharViewLinkShutdown();
