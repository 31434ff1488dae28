/*
 * Shows what acts on one agent as a panel of square icons, and makes the game view's two such
 * panels, one for effects and one for maintained buffs. SetAgent builds the items from the records
 * the character client holds; after that the panel's broadcasts add new ones. Each item has its
 * own procedure and subscriptions, keeps itself up to date, and asks the panel by notification to
 * be sorted or destroyed; the panel does both. An item's child id encodes what it shows, so
 * looking up the id tells whether it exists already. CreateItem, Activate and the appear message
 * together place an item in its sort group and let it pop in.
 */
#include "Ui/Game/Hud/GmEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliBuff.h"
#include "Client/State/CharCliPool.h"
#include "Client/State/CharCliQuest.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/UiCtlProgress.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmEffectFloater.h"
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"
#include "Ui/Game/Skills/GmTipSkill.h"

namespace {
constexpr const char* kSource = "GmEffect";
constexpr uint32_t    kNoteValue = 0x10000046u;         // {agent, value}
constexpr uint32_t    kNoteMorale = 0x10000047u;        // {agent, morale}
constexpr uint32_t    kNoteBuffAdded = 0x10000055u;     // {agent, record}
constexpr uint32_t    kNoteBuffExtended = 0x10000056u;  // {buff id, key, duration}
constexpr uint32_t    kNoteBuffRemoved = 0x10000057u;   // buff id
constexpr uint32_t    kNoteUpkeepAdded = 0x10000062u;   // {agent, record}
constexpr uint32_t    kNoteUpkeepRemoved = 0x10000063u;  // {agent, buff id}
constexpr uint32_t    kNotePref = 0x1000013Eu;          // {preference, value}
constexpr uint32_t    kClickAgent = 0x100000B0u;        // {kind, agent}
// The preference that switches these tooltips off; the items rebuild or clear theirs when it
// changes.
constexpr uint32_t    kPrefNoTips = 51;
// Largest skill id that AddBuff turns into an item.
constexpr uint32_t    kSkillMax = 0xFFFFFF;
// The last buff id whose child id still lies below GM_EFFECT_ITEM_END, so IsItem accepts the
// frame.
constexpr uint32_t    kBuffIdMax = GM_EFFECT_ITEM_END - GM_EFFECT_ITEM_MAINTAINED - 1;
// Skills of this type are not passed to the help guide when their buff is added.
constexpr uint32_t    kTypeNoHelp = 8;
constexpr uint32_t    kPingSkill = 2854;
// The small style is the normal one plus kItemSmallBit, which Keys and the number label read back
// from the item.
constexpr uint32_t    kItemStyle = 0x300, kItemStyleSmall = 0x1300, kItemSmallBit = 0x1000;

// The character client's broadcasts of an added record.
struct BuffAdded {
    AgentId                  agent;
    const CharCliBuffTarget* entry;
};
struct UpkeepAdded {
    AgentId                  agent;
    const CharCliBuffSource* entry;
};

// Reads the object an item or panel stored in its frame's user slot. It is null until the create
// message has stored it and again once the destroy message has cleared it, so the handlers test
// it.
template <class T>
T* Obj(const FrameMsgRecord* rec) {
    return rec->userData ? reinterpret_cast<T*>(*rec->userData) : nullptr;
}
const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

// Without a preference getter the tooltips count as switched on.
bool NoTips() {
    const CtlServices& s = CtlGetServices();
    return s.prGetFlag && s.prGetFlag(kPrefNoTips);
}
bool IsTipPref(uintptr_t w) { return w && Words(w)[0] == kPrefNoTips; }

// ---------------------------------------------------------------- appear animation
// The image child of an item pops in through a floater over it; the image
// shows again when the floater is done.
struct AppearKeys {
    // The three curves of one pop-in, kept together so that they stay alive until the floater has
    // been made from them.
    GmFloatKey  opacity[2];
    GmFloatKey2 position[1];
    GmFloatKey  scale[3];
};
// The picture grows from a quarter to its peak at 0.2 while it turns opaque, then settles at its
// own size at 0.3. The peak is 1.6 times for small items and 4 times for the others.
AppearKeys Keys(bool small) {
    return AppearKeys{{{0, 0, 0}, {0.2f, GM_FLOAT_CURVE_EASE_OUT, 1}},
                      {{0, 0, 0.5f, 0.5f}},
                      {{0, 0, 0.25f}, {0.2f, GM_FLOAT_CURVE_EASE_OUT, small ? 1.6f : 4.0f}, {0.3f, GM_FLOAT_CURVE_EASE_IN, 1}}};
}

// The image child's model and its extent: a skill image says them, an
// image list's cell becomes a unit quad.
HandleRecord* ImageModel(FrameId image, bool skillImage, float rect[4]) {
    // The caller gets a model it has to close, or null. The rectangle may be unset when the result
    // is null, so it must not be read then.
    if (skillImage) {
        GmSkImageModelOut out{};
        FrameSendMessage(image, GM_SK_IMAGE_MSG_GET_MODEL, reinterpret_cast<uintptr_t>(&out), 0);
        rect[0] = out.x0, rect[1] = out.y0, rect[2] = out.x1, rect[3] = out.y1;
        return out.model;
    }
    HFrameImageList list = nullptr;
    uint32_t        cell = 0;
    CtlImageListGetImage(image, &list, &cell);
    if (!list) return nullptr;
    FrameCellCoords c{};
    Handle          material = FrameImageListGetCell(list, cell, &c);
    // Each handle is closed as soon as the next step has been built from it: the list after its
    // cell, the material after the quad.
    HandleClose(list);
    if (!material) return nullptr;
    // The quad's texture corners are the cell's origin and its origin plus extent.
    HandleRecord* quad = FrameModelQuad({0, 0, 1, 1}, c.origin.x, c.origin.y, c.origin.x + c.extent.x,
                                        c.origin.y + c.extent.y, material);
    HandleClose(material);
    rect[0] = 0, rect[1] = 0, rect[2] = 1, rect[3] = 1;
    return quad;
}

// Starts the pop-in of an item. The child ids differ between item kinds: a buff icon has its image
// at 0 and the floater at 1, the other items the other way round.
void Appear(FrameId item, uint32_t imageChild, uint32_t floaterChild, int32_t layer, bool skillImage) {
    // A floater that is still playing is left to finish and not started again.
    if (FrameGetChild(item, floaterChild) && floaterChild != imageChild) return;
    const FrameId image = FrameGetChild(item, imageChild);
    if (!image) return;
    float         rect[4];
    HandleRecord* model = ImageModel(image, skillImage, rect);
    // Leaves before the image is switched off, so an item without a model keeps its plain picture.
    if (!model) return;
    const AppearKeys k = Keys(FrameTestStyle(item, kItemSmallBit) != 0);
    const GmEffectFloaterParam p{model, {rect[0], rect[1], rect[2], rect[3]}, {1, 1}, k.opacity, 2, k.position, 1,
                                 k.scale, 3};
    // Off while the floater plays, or both pictures would be seen; AppearDone switches it on
    // again.
    FrameEnable(image, false);
    const FrameId floater = FrameCreate(item, GM_FLOATER_STYLE_RELATIVE | FRAME_STYLE_COVER_PARENT, floaterChild,
                                        GmEffectFloaterProc, reinterpret_cast<uintptr_t>(&p), nullptr);
    HandleClose(model);
    FrameSetLayer(floater, layer);
}

// The floater's end: the image shows again and the floater goes. True when
// the notification was the floater's.
bool AppearDone(FrameId item, uintptr_t w, uint32_t imageChild, uint32_t floaterChild) {
    // Checks child id, code and procedure, since other children notify through the same message. A
    // true result tells the caller not to pass the notification on.
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
    if (!n || n->childId != floaterChild || n->code != GM_FLOATER_NOTIFY_DONE) return false;
    if (!FrameHasHandler(n->frame, GmEffectFloaterProc)) return false;
    if (const FrameId image = FrameGetChild(item, imageChild)) FrameEnable(image, true);
    FrameDestroy(n->frame);
    return true;
}

// Sets the side on which the item's tooltip opens, from the panel's orientation bits.
void Anchor(FrameId item, uint32_t orientation) {
    uint32_t a = 0, b = 0;
    GmEffectTooltipAnchors(orientation, &a, &b);
    FrameSetTooltipPlacement(item, a, b, {0, 0});
}

// ---------------------------------------------------------------- buff icon
struct Instance {
    // One buff on the agent. Several buffs of the same skill share one icon and are told apart by
    // their buff id.
    uint32_t buffId;
    AgentId  source;
    int32_t  key;
};
// The state of one buff icon. It stands for a skill on an agent and lives as long as it has
// instances or until the panel drops it.
struct Icon {
    FrameId               frame = 0;
    AgentId               agent = 0;
    uint32_t              skill = 0;
    int32_t               level = 0;
    // The countdown in seconds: end is its length, elapsed the part that is over, total the
    // longest countdown so far, and nextBlink the elapsed time of the next change of opacity.
    float                 total = 0, elapsed = 0, end = 0, nextBlink = 0;
    // True while the frame is registered for FRAME_MSG_TIME_ADVANCED. The two must change
    // together, or the registration would be doubled or left behind.
    bool                  ticking = false;
    std::vector<Instance> instances;  // ascending keys
};
struct IconParam {
    AgentId  agent;
    uint32_t skill;
};


// The tooltip data contains the level, so the tooltip has to be set again whenever the level
// changes.
void IconTooltip(const Icon* ic) {
    if (NoTips()) {
        FrameClearTooltip(ic->frame);
        return;
    }
    const GmTipSkillData data{ic->skill, 0, GM_TIP_SKILL_MODE_RANK, 0, uint32_t(ic->level)};
    FrameSetTooltip(ic->frame, 0, GmTipSkillProc, &data, sizeof data);
}

// Takes the level from the last instance, the one with the highest key. Keys from 100 up lose 100
// after sorting: with keys 15 and 103 the second wins and the level is 3. With no instance the
// level is 0.
void IconLevel(Icon* ic) {
    int32_t level = 0;
    if (!ic->instances.empty()) {
        level = ic->instances.back().key;
        if (level >= 100) level -= 100;
    }
    if (level == ic->level) return;
    ic->level = level;
    IconTooltip(ic);
}

// Starts a countdown of d seconds unless the one running lasts at least as long. With 10 seconds
// of which 4 are over, 6 are left: a call with 5 changes nothing, a call with 8 starts again at 8.
void IconTimer(Icon* ic, float d) {
    if (ic->ticking && ic->end - ic->elapsed >= d) return;
    ic->total = std::max(ic->total, d);
    ic->elapsed = 0;
    ic->end = d;
    // Undoes a dimmed blink or the faded look of a countdown that had run out.
    FrameSetAlpha(ic->frame, 1.0f);
    // Blinking takes the last fifth, but no less than 2 and no more than 4 seconds. 30 seconds
    // blink from 26 on, 10 seconds from 8 on, and 1 second from the very start, as the result is
    // kept from going below 0.
    ic->nextBlink = std::max(d - std::clamp(0.2f * d, 2.0f, 4.0f), 0.0f);
    if (const FrameId image = FrameGetChild(ic->frame, 0)) {
        const GmSkImageTimes t{ic->end - ic->elapsed, ic->total};
        FrameSendMessage(image, GM_SK_IMAGE_MSG_ACTIVATION, reinterpret_cast<uintptr_t>(&t), 0);
    }
    // A restart while the clock runs must not register a second time.
    if (!ic->ticking) FrameRegisterBroadcast(ic->frame, FRAME_MSG_TIME_ADVANCED);
    ic->ticking = true;
}

void IconTick(Icon* ic, float seconds) {
    ic->elapsed += seconds;
    // A countdown that has run out leaves the icon dimmed. The icon does not remove itself here;
    // it waits for the removed broadcast or for a new countdown.
    if (ic->elapsed > ic->end) {
        FrameSetAlpha(ic->frame, 0.25f);
        FrameUnregisterBroadcast(ic->frame, FRAME_MSG_TIME_ADVANCED);
        ic->ticking = false;
        return;
    }
    if (ic->elapsed < ic->nextBlink) return;
    FrameSetAlpha(ic->frame, FrameGetAlpha(ic->frame) > 0.25f ? 0.25f : 1.0f);
    // The next change comes after an eighth of the time left, held between 0.0625 and 0.333
    // seconds, so the blinking speeds up: with 4 seconds left the step is 0.333, with 1 second
    // left 0.125.
    ic->nextBlink += std::clamp((ic->end - ic->nextBlink) * 0.125f, 0.0625f, 0.333f);
}

// Keeps the keys ascending, which IconLevel and IconClick rely on. A new instance goes in front of
// one with an equal key.
void IconInsert(Icon* ic, const Instance& in) {
    const auto at = std::find_if(ic->instances.begin(), ic->instances.end(),
                                 [&](const Instance& i) { return i.key >= in.key; });
    ic->instances.insert(at, in);
}

void IconAdd(Icon* ic, const CharCliBuffTarget& r) {
    // One instance per buff: the panel's add and the icon's own
    // subscription can both bring the same record.
    for (const Instance& i : ic->instances)
        if (i.buffId == r.buffId) return;
    IconInsert(ic, Instance{r.buffId, r.source, int32_t(r.value)});
    const float d = CharCliBuffDurationSeconds(r.duration);
    // A duration that is not positive starts no countdown; such a buff just stays until it is
    // removed.
    if (d > 0) {
        // The record may be older than the icon: 20 seconds that began 5000 ms ago leave 15. If
        // nothing is left, no countdown starts.
        const float left = d - float(TimeGetMs() - r.start) * 0.001f;
        if (left > 0) IconTimer(ic, left);
    }
    IconLevel(ic);
    // Makes the panel run Activate for this icon, which moves it only when it is out of place.
    FrameNotifyParent(ic->frame, GM_EFFECT_NOTIFY_SORT, 0, 0);
}

// The words are {buff id, key, duration}. The broadcast reaches every buff icon, so an id that is
// not among the instances is the normal case and is ignored.
void IconExtend(Icon* ic, const uint32_t* w) {
    const auto it = std::find_if(ic->instances.begin(), ic->instances.end(),
                                 [&](const Instance& i) { return i.buffId == w[0]; });
    if (it == ic->instances.end()) return;
    // Copied before the erase and put in again, because the new key may belong at another place in
    // the order.
    Instance in = *it;
    in.key = int32_t(w[1]);
    ic->instances.erase(it);
    IconInsert(ic, in);
    // Counts the duration from now. IconTimer keeps a running countdown that lasts longer.
    IconTimer(ic, CharCliBuffDurationSeconds(w[2]));
    IconLevel(ic);
    FrameNotifyParent(ic->frame, GM_EFFECT_NOTIFY_SORT, 0, 0);
}

// The last step may destroy the icon: nothing of it is touched afterwards.
void IconRemove(Icon* ic, uint32_t buffId) {
    const auto it = std::find_if(ic->instances.begin(), ic->instances.end(),
                                 [&](const Instance& i) { return i.buffId == buffId; });
    if (it == ic->instances.end()) return;
    // The countdown is left as it is when other instances remain; only the level is worked out
    // again.
    ic->instances.erase(it);
    IconLevel(ic);
    if (ic->instances.empty()) FrameNotifyParent(ic->frame, GM_EFFECT_NOTIFY_DESTROY, 0, 0);
}

// Offers the source of the buff to whoever handles agent clicks. It goes from the highest key down
// and stops at the first source that is still valid. The kind is 7 for a double click and 6 for a
// single one.
void IconClick(const Icon* ic, const FrameMouseRecord* m) {
    for (auto it = ic->instances.rbegin(); it != ic->instances.rend(); ++it) {
        if (!it->source || !AvIsAgentValid(it->source)) continue;
        const uint32_t words[2] = {m->doubleClick ? 7u : 6u, it->source};
        FrameBroadcast(kClickAgent, reinterpret_cast<uintptr_t>(words), 0);
        break;
    }
    // With the call key held the click also goes to the team, in a ping of its own for kPingSkill
    // and in the general message for the other skills.
    if (!GmChatIsCallKeyDown()) return;
    if (ic->skill == kPingSkill) CharCliSendTeamPing(8, ic->agent);
    else CharCliSendMsg39(ic->agent, ic->skill);
}

// One list for both subscribing and unsubscribing, so the two cannot drift apart.
constexpr uint32_t kIconNotes[] = {kNoteBuffAdded, kNoteBuffExtended, kNoteBuffRemoved, kNotePref};

// Procedure of a buff icon. Records reach it directly from the panel when it is made and through
// its own subscriptions later; each ends in one of the Icon functions.
uint32_t BuffIconProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Icon* ic = Obj<Icon>(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            const auto* p = reinterpret_cast<const IconParam*>(w);
            ASSERT_AT(p && p->agent && p->skill, kSource, __LINE__);
            ic = GmLive<Icon>::Add(new Icon);
            ic->frame = rec->frame;
            ic->agent = p->agent;
            ic->skill = p->skill;
            *rec->userData = reinterpret_cast<uintptr_t>(ic);
            // The picture lets the mouse through, so clicks and tooltip belong to the icon frame.
            const FrameId image = FrameCreate(rec->frame, 0x1080, 0, GmCtlSkImageProc, 0, nullptr);
            FrameSetMouseMask(image, 0, 0xFFFFFFFFu);
            FrameSendMessage(image, GM_SK_IMAGE_MSG_SET_SKILL, ic->skill, 0);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            IconTooltip(ic);
            GmSubscribe(rec->frame, kIconNotes, true);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (ic) {
                GmSubscribe(rec->frame, kIconNotes, false);
                // The clock is not in kIconNotes and is registered only while a countdown runs, so
                // it is taken off separately.
                if (ic->ticking) FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
                GmLive<Icon>::Remove(ic);
                *rec->userData = 0;
            }
            return FrameCallNext(rec, w, l);
        case GM_EFFECT_ITEM_MSG_APPEAR:
            Appear(rec->frame, 0, 1, 1, true);
            return 0;
        case GM_EFFECT_ITEM_MSG_ORIENT:
            Anchor(rec->frame, uint32_t(w));
            return 0;
        case GM_EFFECT_ICON_MSG_ADD:
            if (ic && w) IconAdd(ic, *reinterpret_cast<const CharCliBuffTarget*>(w));
            return 0;
        case kNoteBuffAdded: {
            const auto* b = reinterpret_cast<const BuffAdded*>(w);
            // Both agent and skill must match, as icons of other panels and other skills hear the
            // same broadcast.
            if (ic && b && b->entry && b->agent == ic->agent && b->entry->skill == ic->skill) IconAdd(ic, *b->entry);
            return 0;
        }
        case kNoteBuffExtended:
            if (ic && w) IconExtend(ic, Words(w));
            return 0;
        case kNoteBuffRemoved:
            // The icon may be gone when this returns, so nothing of it may be used below.
            if (ic) IconRemove(ic, uint32_t(w));
            return 0;
        case kNotePref:
            if (ic && IsTipPref(w)) IconTooltip(ic);
            return 0;
        case FRAME_MSG_TIME_ADVANCED:
            if (ic && ic->ticking && w) IconTick(ic, reinterpret_cast<const FrameTimeRecord*>(w)->smoothedSeconds);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (ic && m && m->button == FRAME_BUTTON_LEFT) IconClick(ic, m);
            return 0;
        }
        case FRAME_MSG_NOTIFY:
            if (AppearDone(rec->frame, w, 0, 1)) return 0;
            return FrameCallNext(rec, w, l);
        default: return FrameCallNext(rec, w, l);
    }
}

// ---------------------------------------------------------------- maintained-buff icon
struct Upkeep {
    // The state of one maintained buff. The values are taken out of the record on create, so the
    // record need not live on.
    FrameId  frame = 0;
    AgentId  agent = 0;
    uint32_t skill = 0, value = 0, buffId = 0;
    AgentId  target = 0;
};
struct UpkeepParam {
    AgentId                  agent;
    const CharCliBuffSource* record;
};

// A double click sends the buff id in its own request and does nothing else. A single click
// selects the target if it is still valid, and with the call key also announces the buff.
void UpkeepClick(const Upkeep* u, const FrameMouseRecord* m) {
    if (m->doubleClick) {
        CharCliSendMsg47(u->buffId);
        return;
    }
    if (!u->target || !AvIsAgentValid(u->target)) return;
    AvSetTargetAgent(u->target);
    if (GmChatIsCallKeyDown()) CharCliSendMsg38(u->agent, u->buffId);
}

// Procedure of a maintained-buff icon. It shows a fixed picture without countdown and watches for
// the removal of its buff.
uint32_t UpkeepIconProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Upkeep* u = Obj<Upkeep>(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            const auto* p = reinterpret_cast<const UpkeepParam*>(w);
            // AddUpkeep turns away records without skill or buff id before this point, so a
            // failure here means a wrong caller.
            ASSERT_AT(p && p->agent && p->record && p->record->skill && p->record->buffId, kSource, __LINE__);
            u = new Upkeep{rec->frame, p->agent, p->record->skill, p->record->value, p->record->buffId,
                           p->record->target};
            *rec->userData = reinterpret_cast<uintptr_t>(u);
            // The image is child 1 here, because child 0 is kept for the pop-in floater.
            const FrameId image = FrameCreate(rec->frame, 0x80, 1, GmCtlSkImageProc, 0, nullptr);
            FrameSetLayer(image, 0);
            FrameSetMouseMask(image, 0, 0xFFFFFFFFu);
            FrameSendMessage(image, GM_SK_IMAGE_MSG_SET_SKILL, u->skill, 0);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            const GmUpkeepTipData tip{u->buffId, u->skill, u->target};
            FrameSetTooltip(rec->frame, 0, GmUpkeepTipProc, &tip, sizeof tip);
            FrameRegisterBroadcast(rec->frame, kNoteUpkeepRemoved);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (u) {
                FrameUnregisterBroadcast(rec->frame, kNoteUpkeepRemoved);
                delete u;
                *rec->userData = 0;
            }
            return FrameCallNext(rec, w, l);
        case GM_EFFECT_ITEM_MSG_APPEAR:
            Appear(rec->frame, 1, 0, 1, true);
            return 0;
        case GM_EFFECT_ITEM_MSG_ORIENT:
            Anchor(rec->frame, uint32_t(w));
            return 0;
        case kNoteUpkeepRemoved:
            // The second word is the buff id. The panel answers by destroying this frame, so the
            // object must not be touched after the call.
            if (u && w && Words(w)[1] == u->buffId) FrameNotifyParent(rec->frame, GM_EFFECT_NOTIFY_DESTROY, 0, 0);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (u && m && m->button == FRAME_BUTTON_LEFT) UpkeepClick(u, m);
            return 0;
        }
        case FRAME_MSG_NOTIFY:
            if (AppearDone(rec->frame, w, 1, 0)) return 0;
            return FrameCallNext(rec, w, l);
        default: return FrameCallNext(rec, w, l);
    }
}

// ---------------------------------------------------------------- value and morale items
HFrameImageList s_valueIcon = nullptr, s_moraleIcons[2] = {nullptr, nullptr};

// Loads one picture by file id as an image list with a single cell; the caller owns the handle.
HFrameImageList OneIconList(uint32_t fileId) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameImageListCreateNamed(0, 7, 0, 56, 56, 64, 64, name, 1);
}

// The value (child 2) and morale (child 3) items: an image (child 1) and a
// number (child 2); they go when their number is back to 0 or 100.
struct Figure {
    // The state of a value or morale item; the flag tells which of the two it is.
    FrameId  frame = 0;
    AgentId  agent = 0;
    bool     morale = false;
    int32_t  shown = 0;
    // Kept in the item because the tooltip gets a pointer into it; it stays good until
    // FigureTooltip builds the next text.
    std::vector<uint16_t> tip;
};

// Copies an encoded text up to and with its zero word. A null text becomes an empty one.
std::vector<uint16_t> Copy(const uint16_t* encoded) {
    std::vector<uint16_t> out;
    for (; encoded && *encoded; ++encoded) out.push_back(*encoded);
    out.push_back(0);
    return out;
}

// Builds the tooltip for the number last shown, so it has to run after FigureUpdate has stored it.
void FigureTooltip(Figure* f) {
    if (NoTips()) {
        FrameClearTooltip(f->frame);
        return;
    }
    const bool own = f->agent == CharCliGetControlledAgent();
    const uint16_t* name = CharCliCharacterGetName(f->agent);
    static const uint16_t kNone[1] = {0};
    if (!name) name = kNone;
    // Picks the text by kind, by whether the agent is the controlled character, and for morale by
    // the side of 100. Own morale of 85 gives 50503 and of 110 gives 50501; for another agent
    // these are 50502 and 50500.
    uint32_t id;
    if (!f->morale) id = own ? 50499 : 50498;
    else if (own) id = f->shown <= 100 ? 50503 : 50501;
    else id = f->shown <= 100 ? 50502 : 50500;
    const uint16_t* text = f->morale
                               ? (own ? TextEncodeId(id) : TextEncodeIdArgs(id, TEXT_PARAM_SEG1, name, TEXT_PARAM_END))
                               : (own ? TextEncodeIdArgs(id, TEXT_PARAM_NUM1, uint32_t(f->shown), TEXT_PARAM_END)
                                      : TextEncodeIdArgs(id, TEXT_PARAM_NUM1, uint32_t(f->shown), TEXT_PARAM_SEG1,
                                                         name, TEXT_PARAM_END));
    f->tip = Copy(text);
    UiTipSetText(f->frame, 0, f->tip.data());
}

// Reads the number again; false when the item has to go (the panel is
// told unless the item is still being made).
bool FigureUpdate(Figure* f, bool notify) {
    const int32_t v = f->morale ? CharCliGetMorale(f->agent) : int32_t(CharCliAgentTagGet(f->agent));
    // 100 is the neutral morale and 0 the neutral value; at these there is nothing to show.
    if (f->morale ? v == 100 : v == 0) {
        // The panel destroys the item in answer, so after a false result the caller must not use
        // it.
        if (notify) FrameNotifyParent(f->frame, GM_EFFECT_NOTIFY_DESTROY, 0, 0);
        return false;
    }
    f->shown = v;
    const FrameId text = FrameGetChild(f->frame, 2);
    if (f->morale) {
        if (const FrameId image = FrameGetChild(f->frame, 1); image && s_moraleIcons[v < 100 ? 1 : 0]) {
            const CtlImageListCell cell{s_moraleIcons[v < 100 ? 1 : 0], 0};
            FrameSendMessage(image, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
        }
        char16_t buf[7];
        // Shows the distance from 100 with its sign: 85 becomes -15% and 110 becomes +10%.
        StrPrintf(buf, 7, u"%+i%%", v - 100);
        if (text) CtlTextSetLiteral(text, buf);
    } else if (text) {
        CtlTextSetText(text, TextEncodeIdArgs(4, TEXT_PARAM_NUM1, uint32_t(v), TEXT_PARAM_END));
    }
    FigureTooltip(f);
    if (notify) FrameNotifyParent(f->frame, GM_EFFECT_NOTIFY_SORT, 0, 0);
    return true;
}

// Shared procedure of the value and the morale item. Frameless messages load and free the pictures
// used by all items of the kind; the rest concerns a single item.
uint32_t FigureProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, bool morale) {
    if (!rec->frame) {
        // Sent when the procedure comes into use; the asserts hold that the pictures of the last
        // use have been released.
        if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
            if (morale) {
                ASSERT_AT(!s_moraleIcons[0], kSource, __LINE__);
                s_moraleIcons[0] = OneIconList(GM_EFFECT_MORALE_DOWN_FILE);
                s_moraleIcons[1] = OneIconList(GM_EFFECT_MORALE_UP_FILE);
            } else {
                ASSERT_AT(!s_valueIcon, kSource, __LINE__);
                s_valueIcon = OneIconList(GM_EFFECT_VALUE_ICON_FILE);
            }
        } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE) {
            for (HFrameImageList* h : morale ? std::vector<HFrameImageList*>{&s_moraleIcons[0], &s_moraleIcons[1]}
                                             : std::vector<HFrameImageList*>{&s_valueIcon}) {
                if (*h) HandleClose(*h);
                *h = nullptr;
            }
        }
        return FrameCallNext(rec, w, l);
    }
    Figure* f = Obj<Figure>(rec);
    const uint32_t note = morale ? kNoteMorale : kNoteValue;
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            // The parameter is the agent id itself, not a pointer.
            ASSERT_AT(w != 0, kSource, __LINE__);
            f = new Figure{rec->frame, AgentId(w), morale, 0, {}};
            *rec->userData = reinterpret_cast<uintptr_t>(f);
            const FrameId image = FrameCreate(rec->frame, 0, 1, CtlImageListProc, 0, nullptr);
            FrameSetMouseMask(image, 0, 0xFFFFFFFFu);
            // The value picture is fixed and set once. The morale picture depends on the number
            // and is set in FigureUpdate.
            if (!morale && s_valueIcon) {
                const CtlImageListCell cell{s_valueIcon, 0};
                FrameSendMessage(image, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
            }
            const FrameId text = FrameCreate(rec->frame, 0x94080, 2, CtlTextProc, 0, nullptr);
            FrameSendMessage(text, CTL_TEXT_SET_STYLE, FrameTestStyle(rec->frame, kItemSmallBit) ? 0 : 8, 0);
            FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            // The result is not needed: AddFigure makes the item only when its number is not the
            // neutral one. Nothing is sent to the panel, as the item is not yet sorted in.
            FigureUpdate(f, false);
            FrameRegisterBroadcast(rec->frame, note);
            FrameRegisterBroadcast(rec->frame, kNotePref);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (f) {
                FrameUnregisterBroadcast(rec->frame, note);
                FrameUnregisterBroadcast(rec->frame, kNotePref);
                delete f;
                *rec->userData = 0;
            }
            return FrameCallNext(rec, w, l);
        case GM_EFFECT_ITEM_MSG_APPEAR:
            Appear(rec->frame, 1, 0, 2, false);
            return 0;
        case GM_EFFECT_ITEM_MSG_ORIENT:
            Anchor(rec->frame, uint32_t(w));
            return 0;
        case kNoteValue:
        case kNoteMorale:
            // The broadcast says whose number changed; the number itself is read from the
            // character client again.
            if (f && w && Words(w)[0] == f->agent) FigureUpdate(f, true);
            return 0;
        case kNotePref:
            if (f && IsTipPref(w)) FigureTooltip(f);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            // A click does something only with the call key held: ping 7 for morale, 6 for the
            // value.
            if (f && m && m->button == FRAME_BUTTON_LEFT && GmChatIsCallKeyDown())
                CharCliSendTeamPing(morale ? 7 : 6, f->agent);
            return 0;
        }
        case FRAME_MSG_NOTIFY:
            if (AppearDone(rec->frame, w, 1, 0)) return 0;
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (!info) return 0;
            // Image and number both cover the whole item, so the number lies over the picture.
            for (uint32_t c : {1u, 2u})
                if (const FrameId child = FrameGetChild(rec->frame, c)) FrameSetRect(child, {0, 0}, {info->width, info->height});
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}
// Two procedures instead of one, so that each kind has its own first use and last frame and loads
// its pictures by itself.
uint32_t ValueItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FigureProc(rec, w, l, false); }
uint32_t MoraleItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return FigureProc(rec, w, l, true); }

// ---------------------------------------------------------------- counter item
// Child 1: the counter pair of skill 1912's buff {count, remaining} with an
// image (child 1), a bar (child 2) and the count (child 3).
constexpr uint32_t kNoteCounter = 0x1000006Cu;     // {count, remaining}
constexpr uint32_t kNoteMissionBit = 0x10000153u;  // a mission bit was set
// Shared by the counter items: cell 0 for an open goal, cell 1 for a complete one.
HFrameImageList    s_counterCells = nullptr;

// The state of the counter item. Count and remaining are refreshed together from the client, and
// complete and tip follow from them and the current map.
struct Counter {
    FrameId  frame = 0;
    AgentId  agent = 0;
    uint32_t count = 0, remaining = 0;
    bool     complete = false, barShown = false;
    uint32_t tip = 0;
    std::vector<uint16_t> tipText;
};

// Whether the counted goal of the current map is reached, and the tooltip
// text that says so.
void CounterCompletion(Counter* c) {
    // A map id beyond the table has no definition and falls through to the case where no goal
    // applies.
    const uint32_t    map = MsCliGetMapId();
    const MissionDef* def = map < MISSION_MAP_COUNT ? ConstMissionGet(map) : nullptr;
    // On a counted mission only the remaining number decides, and both texts take the count as
    // their argument.
    if (def && (def->flags & MISSION_FLAG_COUNTED)) {
        c->complete = c->remaining == 0;
        c->tip = c->remaining == 0 ? 64879 : 64880;
        return;
    }
    const bool applies = def && (def->mapType == 5 || def->mapType == 6);
    bool       progress = false, pending = false;
    if (applies) {
        switch (def->kind) {
            case 0:
                // For kind 0 the goal is pending while the map's bit is set in both bit sets.
                pending = CharCliBitGet(CharCliGetMissionBitsAlt(), map) && CharCliBitGet(CharCliGetMissionBitsAlt2(), map);
                break;
            case 2: case 4: case 5: case 6:
                progress = true;
                // For these kinds the goal is pending while the progress is exactly 3.
                pending = CharCliMissionGetProgressAlt(map) == 3;
                break;
            default:
                // The kind word is the game data's: one without a rule counts
                // as no goal.
                LogMsgA(LOG_LEVEL_ERROR, "GmEffect: map %u has kind word %u, which has no counted goal", map, def->kind);
                break;
        }
    }
    // Everything not found pending counts as complete, also a map without a goal. Kind 2 with
    // progress 3 is open with text 64876, kind 0 with both bits set is open with 64877, and a map
    // of another type is complete with 64878.
    c->complete = !pending;
    c->tip = !applies ? 64878 : c->complete ? 64875 : progress ? 64876 : 64877;
}

void CounterTooltip(Counter* c) {
    if (NoTips()) {
        FrameClearTooltip(c->frame);
        return;
    }
    // Just the two texts of counted missions contain the number.
    const uint16_t* text = c->tip == 64879 || c->tip == 64880
                               ? TextEncodeIdArgs(c->tip, TEXT_PARAM_NUM1, c->count, TEXT_PARAM_END)
                               : TextEncodeId(c->tip);
    c->tipText = Copy(text);
    UiTipSetText(c->frame, 0, c->tipText.data());
}

// Reads both numbers from the character client, not from the broadcast, so it can serve create,
// counter changes, mission bits and the end of the pop-in alike.
void CounterUpdate(Counter* c) {
    const uint32_t before = c->count;
    c->count = CharCliGetMsg253First();
    c->remaining = CharCliGetMsg253Second();
    CounterCompletion(c);
    if (const FrameId image = FrameGetChild(c->frame, 1); image && s_counterCells) {
        const CtlImageListCell cell{s_counterCells, c->complete ? 1u : 0u};
        FrameSendMessage(image, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
    }
    const bool appearing = FrameGetChild(c->frame, 0) != 0;  // the pop-in keeps bar and text off
    if (const FrameId text = FrameGetChild(c->frame, 3)) {
        // With nothing remaining the number is blanked and the picture alone tells the state.
        if (c->remaining) CtlTextSetText(text, TextEncodeIdArgs(4, TEXT_PARAM_NUM1, c->count, TEXT_PARAM_END));
        else CtlTextSetLiteral(text, u"");
        FrameEnable(text, !appearing);
    }
    if (const FrameId bar = FrameGetChild(c->frame, 2)) {
        // With 3 done and 7 to go the bar runs to 10 and stands at 3. With both at 0 there is
        // nothing to measure and the bar is off.
        c->barShown = c->count + c->remaining != 0;
        FrameEnable(bar, c->barShown && !appearing);
        FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_MAXIMUM, c->count + c->remaining, 0);
        FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, c->count, 0);
        // Flashes on a rise only. A new item starts from 0, so it flashes at once if the count is
        // already above that.
        if (c->count > before) FrameSendMessage(bar, UI_RECHARGE_MSG_FLASH, 0, 0);
        const uint32_t argb = c->complete ? GM_EFFECT_COUNTER_DONE : GM_EFFECT_COUNTER_OPEN;
        uint8_t        bytes[4];
        // The bar wants a pointer to the four bytes of the colour, in the order they have in
        // memory.
        std::memcpy(bytes, &argb, 4);
        FrameSendMessage(bar, UI_RECHARGE_MSG_COLOR, reinterpret_cast<uintptr_t>(bytes), 0);
    }
    CounterTooltip(c);
}

void CounterLayout(const Counter* c, float w, float h) {
    if (const FrameId image = FrameGetChild(c->frame, 1)) FrameSetRect(image, {0, 0}, {w, h});
    const float px = FrameGetPixelSize();
    if (const FrameId bar = FrameGetChild(c->frame, 2)) {
        // The bar covers 85 percent of the width, which leaves 7.5 percent on each side, and is
        // never higher than the item.
        const float barH = std::min(FrameMeasure(bar, {w * 0.85f, h}).height, h);
        // The gap above the bar is 4 percent of the height, rounded down to whole pixels: 56 units
        // with a pixel size of 1 give 2.24 and so 2. An unknown pixel size gives no gap.
        const float top = px > 0 ? std::floor(h * 0.04f / px) * px : 0.0f;
        FrameSetRect(bar, {w * 0.075f, h - top - barH}, {w * 0.85f, barH});
    }
    if (const FrameId text = FrameGetChild(c->frame, 3)) {
        const FrameSize t = FrameMeasure(text, {w, h});
        // The right edge of the number stays at 89 percent of the width, so it grows to the left;
        // its top is an eighth of the height below the item's.
        FrameSetRect(text, {w * 0.89f - t.width, h - h / 8 - t.height}, {t.width, t.height});
    }
}

constexpr uint32_t kCounterNotes[] = {kNoteCounter, kNoteMissionBit, kNotePref};

// Procedure of the counter item. All changes run through CounterUpdate; in addition bar and number
// are kept off while the picture pops in.
uint32_t CounterItemProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) {
        if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
            ASSERT_AT(!s_counterCells, kSource, __LINE__);
            char16_t name[4];
            FileNameFromId(GM_EFFECT_COUNTER_FILE, name);
            s_counterCells = FrameImageListCreateNamed(0, 7, 26, 56, 56, 128, 64, name, 2);
        } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE && s_counterCells) {
            HandleClose(s_counterCells);
            s_counterCells = nullptr;
        }
        return FrameCallNext(rec, w, l);
    }
    Counter* c = GmLive<Counter>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(w != 0, kSource, __LINE__);
            c = GmLive<Counter>::Add(new Counter);
            c->frame = rec->frame;
            c->agent = AgentId(w);
            const FrameId image = FrameCreate(rec->frame, 0, 1, CtlImageListProc, 0, nullptr);
            FrameSetMouseMask(image, 0, 0xFFFFFFFFu);
            const FrameId bar = FrameCreate(rec->frame, 0, 2, UiCtlRechargeBarProc, 0, nullptr);
            FrameSetMouseMask(bar, 0, 0xFFFFFFFFu);
            const FrameId text = FrameCreate(rec->frame, 0, 3, CtlTextProc, 0, nullptr);
            const uint32_t white = 0xFFFFFFFFu;
            FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&white), 0);
            FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            // Needs the three children above, as it fills them at once.
            CounterUpdate(c);
            GmSubscribe(rec->frame, kCounterNotes, true);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (c) {
                GmSubscribe(rec->frame, kCounterNotes, false);
                GmLive<Counter>::Remove(c);
            }
            return FrameCallNext(rec, w, l);
        case GM_EFFECT_ITEM_MSG_APPEAR:
            // Tested before bar and number are switched off, so a second request during a pop-in
            // changes nothing.
            if (FrameGetChild(rec->frame, 0)) return 0;
            for (uint32_t child : {2u, 3u})
                if (const FrameId f = FrameGetChild(rec->frame, child)) FrameEnable(f, false);
            Appear(rec->frame, 1, 0, 3, false);
            return 0;
        case GM_EFFECT_ITEM_MSG_ORIENT:
            Anchor(rec->frame, uint32_t(w));
            return 0;
        case kNoteCounter:
            if (c) {
                CounterUpdate(c);
                // Something counted and nothing left means that the goal has just been reached,
                // and the item pops once more.
                if (w && Words(w)[0] && !Words(w)[1]) FrameSendMessage(rec->frame, GM_EFFECT_ITEM_MSG_APPEAR, 0, 0);
            }
            return 0;
        case kNoteMissionBit:
            if (c) CounterUpdate(c);
            return 0;
        case kNotePref:
            if (c && IsTipPref(w)) CounterTooltip(c);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (c && m && m->button == FRAME_BUTTON_LEFT && GmChatIsCallKeyDown()) CharCliSendTeamPing(4, c->agent);
            return 0;
        }
        case FRAME_MSG_NOTIFY:
            if (AppearDone(rec->frame, w, 1, 0)) {
                if (c) CounterUpdate(c);  // bar and text as their values ask
                return 0;
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_CLIENT_RECT:
            if (c && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                CounterLayout(c, info->width, info->height);
            }
            return 0;
        default: return FrameCallNext(rec, w, l);
    }
}

// ---------------------------------------------------------------- panel
struct Panel {
    // The state of one panel. An agent of 0 means an empty panel that takes no records.
    FrameId  frame = 0;
    uint32_t style = 0;
    AgentId  agent = 0;
    float    maxIcon = GM_EFFECT_ICON_SIZE;
    // Counts up with each item made or moved, so the latest one lies above its neighbours while it
    // pops in.
    int32_t  layer = 0;
    uint32_t orientation = 0;
};

// Child ids from GM_EFFECT_ITEM_END up are not items and are left out of layout, sorting and
// notifications.
bool IsItem(uint32_t childId) { return childId < GM_EFFECT_ITEM_END; }

std::vector<FrameId> Children(FrameId panel) {
    // The first call asks only for the number of children; the second fills the list and the size
    // is cut to what it returned.
    std::vector<FrameId> all(FrameGetChildren(panel, nullptr, 0));
    if (!all.empty()) all.resize(FrameGetChildren(panel, all.data(), uint32_t(all.size())));
    return all;
}
std::vector<FrameId> Items(FrameId panel) {
    std::vector<FrameId> items;
    for (FrameId c : Children(panel))
        if (IsItem(FrameGetChildId(c))) items.push_back(c);
    return items;
}

// The sort group that Activate stored in the frame; GM_EFFECT_GROUP_UNSET until then.
int32_t GroupOf(FrameId item) { return int32_t(FrameGetUserData(item)); }

void NextLayer(Panel* p, FrameId item) { FrameSetLayer(item, ++p->layer); }

// Places an item among the groups: after the items of its group, before the
// first of a later group; an item already in place stays.
void Activate(Panel* p, FrameId item, uint32_t childId) {
    // The group is worked out once and then kept, so later sort requests usually find the item in
    // place. An item whose skill type has no group is tried again on each request.
    bool assigned = false;
    if (GroupOf(item) == int32_t(GM_EFFECT_GROUP_UNSET)) {
        const uint32_t group = GmEffectSortGroup(childId);
        FrameSetUserData(item, group);
        assigned = group != GM_EFFECT_GROUP_UNSET;
    }
    const int32_t group = GroupOf(item);
    const std::vector<FrameId> items = Items(p->frame);
    const auto self = std::find(items.begin(), items.end(), item);
    ASSERT_AT(self != items.end(), kSource, __LINE__);
    // In place means no higher group before the item and no lower one after it; the order inside a
    // group does not matter.
    bool inPlace = true;
    for (auto it = items.begin(); it != self; ++it) inPlace = inPlace && GroupOf(*it) <= group;
    for (auto it = self + 1; it != items.end(); ++it) inPlace = inPlace && GroupOf(*it) >= group;
    bool moved = false;
    if (!inPlace) {
        // Stays 0, which puts the item at the end, when no later group exists. With groups 0, 2,
        // 4, 4, 13 a new item of group 4 goes in front of the 13.
        FrameId before = 0;
        for (FrameId c : items)
            if (c != item && GroupOf(c) > group) {
                before = c;
                break;
            }
        FrameReorder(item, 1, before);
        FrameInvalidateLayout(p->frame);
        moved = true;
    }
    // The pop-in marks a new or moved item. A sort request that changes nothing passes without a
    // visible effect.
    if (assigned || moved) {
        FrameSendMessage(item, GM_EFFECT_ITEM_MSG_APPEAR, 0, 0);
        NextLayer(p, item);
    }
}

// Makes any kind of item. The id must be free, which the callers check first.
FrameId CreateItem(Panel* p, uint32_t childId, FrameProc proc, uintptr_t param) {
    ASSERT_AT(!FrameGetChild(p->frame, childId), kSource, __LINE__);
    const uint32_t style = (p->style & GM_EFFECT_STYLE_SMALL_POP) ? kItemStyleSmall : kItemStyle;
    const FrameId item = FrameCreate(p->frame, style, childId, proc, param, nullptr);
    NextLayer(p, item);
    // Sent before Activate, so the tooltip already opens to the right side when the item appears.
    FrameSendMessage(item, GM_EFFECT_ITEM_MSG_ORIENT, p->orientation, 0);
    // Has to be unset before Activate, which otherwise would take the item as sorted and not let
    // it pop in.
    FrameSetUserData(item, GM_EFFECT_GROUP_UNSET);
    FrameReorder(item, 1, 0);
    FrameInvalidateLayout(p->frame);
    Activate(p, item, childId);
    return item;
}

// The buff records come from the server: a record no item can show is
// refused with a log line, never taken for one of ours.
void AddBuff(Panel* p, const CharCliBuffTarget& r) {
    // The skill becomes part of the child id, so its range is checked before it is added.
    if (!r.skill || r.skill > kSkillMax) {
        LogMsgA(LOG_LEVEL_ERROR, "GmEffect: buff %u on agent %u names skill %u, which no icon can show; refused",
                r.buffId, p->agent, r.skill);
        return;
    }
    if (r.skill == GM_EFFECT_COUNTER_SKILL) {
        // There is one counter per panel; a further record for it changes nothing here, as the
        // counter reads its numbers itself.
        if (!FrameGetChild(p->frame, GM_EFFECT_ITEM_COUNTER)) CreateItem(p, GM_EFFECT_ITEM_COUNTER, CounterItemProc, p->agent);
    } else if (const FrameId icon = FrameGetChild(p->frame, GM_EFFECT_ITEM_BUFF + r.skill)) {
        (void)icon;  // the icon takes the record through its own subscription
    } else {
        const IconParam param{p->agent, r.skill};
        const FrameId created = CreateItem(p, GM_EFFECT_ITEM_BUFF + r.skill, BuffIconProc, reinterpret_cast<uintptr_t>(&param));
        // Handed over directly because SetAgent goes through stored records, for which no
        // broadcast comes. If one does come as well, the icon drops the second copy by its buff
        // id.
        FrameSendMessage(created, GM_EFFECT_ICON_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
    }
    if (ConstSkillGet(r.skill)->type != kTypeNoHelp) GmHelpGuideNoteSkill(r.skill);
}

void AddUpkeep(Panel* p, const CharCliBuffSource& r) {
    if (!r.skill || !r.buffId || r.buffId > kBuffIdMax) {
        LogMsgA(LOG_LEVEL_ERROR,
                "GmEffect: maintained buff %u of agent %u (skill %u) has no item id or skill; refused", r.buffId,
                p->agent, r.skill);
        return;
    }
    const uint32_t id = GM_EFFECT_ITEM_MAINTAINED + r.buffId;
    // Each maintained buff has an item of its own, so a repeated buff id would break the free id
    // that CreateItem asserts.
    if (FrameGetChild(p->frame, id)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmEffect: maintained buff %u of agent %u is shown already; refused", r.buffId,
                p->agent);
        return;
    }
    // Points to the caller's record, which the icon reads only while it is being created.
    const UpkeepParam param{p->agent, &r};
    CreateItem(p, id, UpkeepIconProc, reinterpret_cast<uintptr_t>(&param));
}

void AddFigure(Panel* p, bool morale) {
    const uint32_t id = morale ? GM_EFFECT_ITEM_MORALE : GM_EFFECT_ITEM_VALUE;
    // An existing item follows its number by itself, so the broadcast needs nothing more from the
    // panel.
    if (FrameGetChild(p->frame, id)) return;
    // The same neutral numbers as in FigureUpdate. They are tested here because the item cannot
    // send itself away while it is being made.
    if (morale ? CharCliGetMorale(p->agent) == 100 : CharCliAgentTagGet(p->agent) == 0) return;
    CreateItem(p, id, morale ? MoraleItemProc : ValueItemProc, p->agent);
}

// Switches the panel to another agent, 0 for none. All old items go first, since their ids could
// clash with those of the new agent. The same agent again leaves the items as they are.
void SetAgent(Panel* p, AgentId agent) {
    if (agent == p->agent) return;
    FrameDestroyChildren(p->frame);
    p->agent = agent;
    if (!agent) return;
    uint32_t it = 0;
    // A maintained panel shows upkeep records and nothing else; the other kind shows value, morale
    // and effects. The order of adding is free, as Activate sorts by group.
    if (p->style & GM_EFFECT_STYLE_MAINTAINED) {
        while (const CharCliBuffSource* r = CharCliEnumAgentMaintained(agent, &it)) AddUpkeep(p, *r);
        return;
    }
    AddFigure(p, false);
    AddFigure(p, true);
    while (const CharCliBuffTarget* r = CharCliEnumAgentEffects(agent, &it)) AddBuff(p, *r);
}

// The side of one square item: the panel's shorter side, at most maxIcon. A panel of 200 x 40 with
// a maximum of 50 gives 40. The lower limit of 1 keeps the divisions by it from failing when the
// panel has no size.
float Edge(const Panel* p, float w, float h) { return std::max(std::min({w, h, p->maxIcon}), 1.0f); }

void Layout(const Panel* p, float w, float h) {
    const float e = Edge(p, w, h);
    const bool  tall = h > w;
    const bool  right = (p->orientation & GM_EFFECT_ORIENT_RIGHT) != 0, up = (p->orientation & GM_EFFECT_ORIENT_UP) != 0;
    // Along a line and from line to line, from the corner nearest the
    // screen's edge: x leftwards from the right, y downwards from the top.
    const float xStart = right ? w - e : 0, xStep = right ? -e : e;
    const float yStart = up ? h - e : 0, yStep = up ? -e : e;
    const float along = tall ? h : w, across = tall ? w : h;
    const uint32_t perLine = std::max(uint32_t(std::floor(along / e)), 1u);
    // Goes on to further lines only where at least two fit. Otherwise all items stay on one line,
    // even past the panel's end.
    const bool     wrap = std::floor(across / e) > 1;
    uint32_t       n = 0;
    for (FrameId item : Items(p->frame)) {
        const uint32_t line = wrap ? n / perLine : 0, pos = wrap ? n % perLine : n;
        const float    x = tall ? xStart + xStep * float(line) : xStart + xStep * float(pos);
        const float    y = tall ? yStart + yStep * float(pos) : yStart + yStep * float(line);
        FrameSetRect(item, {x, y}, {e, e});
        ++n;
    }
}

// Must use the same line rule as Layout, or the size asked for would not match what is laid out.
void Size(const Panel* p, FrameSizeQuery* q) {
    if (p->style & GM_EFFECT_STYLE_FILL) {
        q->answer[0] = q->availWidth;
        q->answer[1] = q->availHeight;
        return;
    }
    const float w = q->availWidth, h = q->availHeight;
    const float e = Edge(p, w, h);
    const bool  tall = h > w;
    const uint32_t n = uint32_t(Items(p->frame).size());
    // At least one item per line, however narrow the panel.
    const uint32_t perLine = std::max(uint32_t(std::floor((tall ? h : w) / e)), 1u);
    const bool     wrap = std::floor((tall ? w : h) / e) > 1;
    // Six items of 50 with 4 to a line give 200 along and (6 + 3) / 4 = 2 lines, so 100 across.
    // Fewer items than a line holds shorten the line.
    const float    alongSize = float(std::min(perLine, n)) * e;
    const float    acrossSize = float(wrap ? (n + perLine - 1) / perLine : 1u) * e;
    q->answer[0] = tall ? acrossSize : alongSize;
    q->answer[1] = tall ? alongSize : acrossSize;
}

// Works out from the panel's centre which half of the screen it is in; y grows upwards here. On a
// screen of 1600 x 900 a centre at 1500, 800 gives right and up. A centre exactly in the middle
// counts as right but not as up.
void Orient(Panel* p) {
    const FrameRect r = FrameGetOuterRect(p->frame);
    const FrameSize screen = FrameGetScreenSize();
    const float     cx = (r.left + r.right) / 2, cy = (r.bottom + r.top) / 2;
    uint32_t        o = 0;
    if (cx >= screen.width / 2) o |= GM_EFFECT_ORIENT_RIGHT;
    if (cy > screen.height / 2) o |= GM_EFFECT_ORIENT_UP;
    if (r.top - r.bottom > r.right - r.left) o |= GM_EFFECT_ORIENT_TALL;
    // Also stops a loop: the client rectangle message calls this, and a change asks for a new
    // layout, which brings that message again.
    if (o == p->orientation) return;
    p->orientation = o;
    for (FrameId item : Items(p->frame)) FrameSendMessage(item, GM_EFFECT_ITEM_MSG_ORIENT, o, 0);
    FrameInvalidateLayout(p->frame);
}

// For broadcasts whose first word is the agent; a panel without an agent takes none.
bool ForPanel(const Panel* p, uintptr_t w) { return p->agent && w && Words(w)[0] == p->agent; }

// The panel listens for additions and number changes. Removal is noticed by the item concerned,
// which then asks to be destroyed.
constexpr uint32_t kPanelNotes[] = {kNoteValue, kNoteMorale, kNoteBuffAdded, kNoteUpkeepAdded};
}  // namespace

// Gives an item its place in the panel, lower groups first: counter, morale, value, maintained
// buffs, then buffs by skill type. Type 4 gives group 5, while a type without its own case, such
// as 7, gives 13.
uint32_t GmEffectSortGroup(uint32_t childId) {
    ASSERT_AT(childId != 0 && childId < GM_EFFECT_ITEM_END, kSource, __LINE__);
    switch (childId) {
        case GM_EFFECT_ITEM_COUNTER: return 0;
        case GM_EFFECT_ITEM_VALUE: return 2;
        case GM_EFFECT_ITEM_MORALE: return 1;
        default: break;
    }
    // Must come before the subtraction below, which holds for buff ids alone.
    if (childId >= GM_EFFECT_ITEM_MAINTAINED) return 3;
    const uint32_t skill = childId - GM_EFFECT_ITEM_BUFF;
    const uint32_t type = ConstSkillGet(skill)->type;
    switch (type) {
        case 8: return 4;
        case 4: return 5;
        case 22: return 6;
        case 5: return 7;
        case 10: return 8;
        case 3: return 9;
        case 19: return 10;
        case 12: return 11;
        case 6: return 12;
        default: break;
    }
    // Type 0 and types above 29 end in the log line and stay without a group.
    if (type >= 1 && type <= 29) return 13;
    LogMsgA(LOG_LEVEL_ERROR,
            "GmEffect::ActivateEffect() ERROR: Skill type %u could not be assigned to a sort group. (Skill: %u) \n "
            "PLEASE REPORT THIS ERROR IN THE FORUMS!",
            type, skill);
    return GM_EFFECT_GROUP_UNSET;
}

// Looks up the tooltip's two anchor values by the panel's shape and screen half. A wide panel on
// the right and up gives 10 and 3, a tall one there 10 and 12. Both outputs are written, so
// neither pointer may be null.
void GmEffectTooltipAnchors(uint32_t o, uint32_t* first, uint32_t* second) {
    const bool right = o & GM_EFFECT_ORIENT_RIGHT, up = o & GM_EFFECT_ORIENT_UP;
    static const uint32_t kTall[2][2][2] = {{{5, 3}, {12, 10}}, {{3, 5}, {10, 12}}};  // [right][up]
    static const uint32_t kWide[2][2][2] = {{{5, 12}, {12, 5}}, {{3, 10}, {10, 3}}};
    const auto& t = (o & GM_EFFECT_ORIENT_TALL) ? kTall : kWide;
    *first = t[right][up][0];
    *second = t[right][up][1];
}

// Procedure of the panel. Its messages set the agent and the icon size, broadcasts bring records,
// and notifications from the items lead to Activate or FrameDestroy.
uint32_t GmEffectPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Panel* p = Obj<Panel>(rec);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!p, kSource, __LINE__);
            p = GmLive<Panel>::Add(new Panel);
            p->frame = rec->frame;
            // Kept for later, as it decides which records the panel takes, how it is sized and
            // which style its items get.
            p->style = rec->style;
            *rec->userData = reinterpret_cast<uintptr_t>(p);
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            GmSubscribe(rec->frame, kPanelNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (p) {
                GmSubscribe(rec->frame, kPanelNotes, false);
                GmLive<Panel>::Remove(p);
                *rec->userData = 0;
            }
            return FrameCallNext(rec, w, l);
        case GM_EFFECT_MSG_SET_AGENT:
            if (p) SetAgent(p, AgentId(w));
            return 0;
        case GM_EFFECT_MSG_SET_ICON_SIZE:
            // An unchanged size costs no layout; a new one is laid out at once and not left for
            // later.
            if (p && w && *reinterpret_cast<const float*>(w) != p->maxIcon) {
                p->maxIcon = *reinterpret_cast<const float*>(w);
                FrameInvalidateLayout(rec->frame);
                FrameUpdateLayout(rec->frame);
            }
            return 0;
        case FRAME_MSG_MOVED:
            if (p) Orient(p);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_CLIENT_RECT:
            if (p && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                Orient(p);  // the layout starts from the corner the panel is in now
                Layout(p, info->width, info->height);
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (p && w) Size(p, reinterpret_cast<FrameSizeQuery*>(w));
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Codes from children that are not items end here and are not passed on.
            if (!p || !n || !IsItem(n->childId) || n->frame == 0) return 0;
            // A destroy request is carried out while the item's own procedure is still running,
            // which is why the senders touch nothing of the item after notifying.
            if (n->code == GM_EFFECT_NOTIFY_SORT) Activate(p, n->frame, n->childId);
            else if (n->code == GM_EFFECT_NOTIFY_DESTROY) FrameDestroy(n->frame);
            return 0;
        }
        case kNoteValue:
        case kNoteMorale:
            if (p && !(p->style & GM_EFFECT_STYLE_MAINTAINED) && ForPanel(p, w)) AddFigure(p, rec->msg == kNoteMorale);
            return 0;
        case kNoteBuffAdded: {
            const auto* b = reinterpret_cast<const BuffAdded*>(w);
            // The two record broadcasts go to both panels, and the style decides which one takes
            // them; here the maintained panel steps aside.
            if (p && b && b->entry && !(p->style & GM_EFFECT_STYLE_MAINTAINED) && p->agent && b->agent == p->agent)
                AddBuff(p, *b->entry);
            return 0;
        }
        case kNoteUpkeepAdded: {
            const auto* b = reinterpret_cast<const UpkeepAdded*>(w);
            if (p && b && b->entry && (p->style & GM_EFFECT_STYLE_MAINTAINED) && p->agent && b->agent == p->agent)
                AddUpkeep(p, *b->entry);
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

// Copies the icon's state out for inspection; false, with the output untouched, for a frame that
// is no buff icon.
bool GmEffectIconGet(FrameId icon, GmEffectIconState* out) {
    const Icon* ic = GmLive<Icon>::Find(icon);
    if (!ic) return false;
    *out = GmEffectIconState{ic->skill, ic->level, uint32_t(ic->instances.size()), ic->total, ic->elapsed, ic->end,
                             ic->nextBlink, ic->ticking};
    return true;
}

// As above for the counter. The text id reads 0 while tooltips are switched off, although the item
// still keeps it.
bool GmEffectCounterGet(FrameId item, GmEffectCounterState* out) {
    const Counter* c = GmLive<Counter>::Find(item);
    if (!c) return false;
    *out = GmEffectCounterState{c->count, c->remaining, c->complete, c->barShown, NoTips() ? 0u : c->tip};
    return true;
}

// Gives 0 for a frame that is no panel, which is also the value of a wide panel at the lower left.
uint32_t GmEffectPanelOrientation(FrameId panel) {
    const Panel* p = GmLive<Panel>::Find(panel);
    return p ? p->orientation : 0;
}

// Makes both panels for the agent controlled at this moment. Setting the agent fills them with the
// records already held, and with no controlled agent they stay empty; a later change has to come
// through GM_EFFECT_MSG_SET_AGENT.
void GmViewCreateEffects(FrameId view) {
    const AgentId own = CharCliGetControlledAgent();
    if (const FrameId panel = GmViewCreateChild(view, GM_EFFECT_STYLE_FILL, GM_EFFECT_CHILD_ID, -2, GmEffectPanelProc, 0,
                                                u"Effects")) {
        FrameSetTitle(panel, TextEncodeId(GM_EFFECT_TITLE));
        FrameSendMessage(panel, GM_EFFECT_MSG_SET_AGENT, own, 0);
    }
    if (const FrameId panel = GmViewCreateChild(view, GM_EFFECT_STYLE_FILL | GM_EFFECT_STYLE_MAINTAINED,
                                                GM_EFFECT_UPKEEP_CHILD_ID, 0, GmEffectPanelProc, 0, u"SkillUpkeep")) {
        FrameSetTitle(panel, TextEncodeId(GM_EFFECT_UPKEEP_TITLE));
        FrameSendMessage(panel, GM_EFFECT_MSG_SET_AGENT, own, 0);
    }
}
