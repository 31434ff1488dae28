// The completion overlay (see GmQuestComplete.h).
#include "Ui/Game/Hud/GmQuestComplete.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliCompletion.h"
#include "Client/State/CommCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Text.h"
#include "Ui/Controls/Ctl3dModel.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmCine.h"

namespace {

constexpr const char* kSource = "GmQuestComplete";
// The one list behind both subscriptions and IsRequest, so a message added here is subscribed to
// and recognised; GmCompletionPick needs a case for it too.
constexpr uint32_t    kMsgs[] = {CHARCLI_COMPLETE_QUEST, CHARCLI_COMPLETE_REWARD, CHARCLI_COMPLETE_RANKED,
                                 CHARCLI_COMPLETE_FLAGGED, CHARCLI_COMPLETE_BIT};
constexpr uint32_t    kClassStyle = FRAME_STYLE_CLIP_CHILDREN;  // the frame gets its viewport pass
constexpr uint32_t    kTitleStyle = 0x80100, kRewardsStyle = 0x100;
constexpr uint32_t    kModelFlags = 50, kPlayOnce = 16;
enum : uint32_t { kTimerAnimation = 0, kTimerTitle = 1, kTimerRewards = 2, kTimerCheck = 3 };
constexpr float kCheckSeconds = 1.0f;
constexpr float kTitleGap = 70, kRewardsGap = 60;
const Ctl3dModelCamera kCamera{{0, 250, -35}, {0, 0, 0}, 1.3089969f, 1000};
const Ctl3dModelLight  kLight{{255, 255, 255}, 0.5f, {1, -1, 1}, {255, 255, 255}, 1.0f};

// Texts.
enum : uint32_t {
    kTextLiteral = 8,
    kTextBreak = 2,
    kTextNone = 3,
    kTextRewardsHead = 33631,
    kTextRewardLine = 33630,
    kTextRewardChat = 33632,
    kTextSummaryAll = 61803,
    kTextSummary12 = 61802,
    kTextSummary13 = 64899,
    kTextSummary1 = 1237,
    kTextFlag1 = 1235,
    kTextFlag2 = 1236,
};
// Gives the text id for a reward kind, or 0 for an unknown one, which the callers replace with
// kTextNone.
uint32_t KindName(uint32_t kind) {
    switch (kind) {
        case 1: return 33633;
        case 2: return 33635;
        case 3: return 33634;
        default: return 0;
    }
}

// The state of one overlay frame. A null model means that no animation is playing; the model, zone
// and light are owned here and given back by ReleaseModel.
struct Overlay {
    FrameId              frame = 0;
    HModel               model = nullptr;
    HandleRecord*        zone = nullptr;
    HandleRecord*        light = nullptr;
    uint32_t             modelFile = 0, sequence = 0;
    Array<HandleRecord*> list{16};
};

// Copes with a partly filled or empty overlay and clears what it closes, so it can run from a new
// request, the animation timer and the frame's destruction without closing a handle twice.
void ReleaseModel(Overlay* o) {
    if (o->model) ModelClose(o->model);
    if (o->light) HandleClose(o->light);
    if (o->zone) HandleClose(o->zone);
    o->model = nullptr;
    o->light = o->zone = nullptr;
    o->modelFile = o->sequence = 0;
}

float SequenceSeconds(HModel model, uint32_t id) {
    // The first call, without a buffer, gives the count that sizes the vector; the second fills
    // it.
    std::vector<uint32_t> ids(ModelGetSequenceIds(model, nullptr, 0));
    if (!ids.empty()) ModelGetSequenceIds(model, ids.data(), uint32_t(ids.size()));
    for (uint32_t i = 0; i < ids.size(); ++i) {
        if (ids[i] != id) continue;
        ModelSequenceInfo info{};
        // The position in the id list, not the id itself, is the index that ModelGetSequence
        // takes.
        ModelGetSequence(model, i, &info);
        return info.duration > 0 ? info.duration : 0.0f;
    }
    // A sequence the model lacks counts as 0 seconds, so the animation timer set from it has no
    // time to wait and the model is soon released.
    return 0.0f;
}

void Animate(Overlay* o, const GmCompletionAnimation& a) {
    // Whatever was playing goes first, so a failure below leaves the overlay without a model and
    // with file and sequence 0.
    ReleaseModel(o);
    char16_t name[4];
    FileNameFromId(a.modelFile, name);
    o->model = ModelCreate(name, Vec3{0, 0, 0}, kModelFlags);
    // A model without its light is given up at once, because the viewport pass draws only when
    // both are there.
    if (o->model && !Ctl3dModelMakeLight(kLight, &o->zone, &o->light)) {
        ModelClose(o->model);
        o->model = nullptr;
    }
    if (!o->model) {
        LogMsgA(LOG_LEVEL_ERROR, "Completion overlay: model file %u could not be made", a.modelFile);
        return;
    }
    o->modelFile = a.modelFile;
    o->sequence = a.sequence;
    ModelPlaySequenceId(o->model, a.sequence, kPlayOnce);
    FrameSetTimer(o->frame, kTimerAnimation, SequenceSeconds(o->model, a.sequence));
}

// Replaces the text child with this id. A null text still removes the old child and its timer, so
// a request without a title or rewards clears what the previous one showed.
FrameId ShowText(Overlay* o, uint32_t childId, uint32_t style, const uint16_t* text, uint32_t timer) {
    // The old text's timer would otherwise fire early and fade out the new text, which has the
    // same child id.
    FrameKillTimer(o->frame, timer);
    if (const FrameId old = FrameGetChild(o->frame, childId)) FrameDestroy(old);
    if (!text) return 0;
    const FrameId t = FrameCreate(o->frame, style, childId, CtlTextMlProc, 0, nullptr);
    if (!t) return 0;
    FrameAddHandler(t, UiCtlTipProc, 0);
    FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    CtlTextMlSetText(t, text);
    FrameFade(t, 0.0f, 1.0f, GM_COMPLETION_FADE_SECONDS, 4);
    FrameSetTimer(o->frame, timer, GM_COMPLETION_TEXT_SECONDS);
    return t;
}

const uint16_t* MapName() {
    const uint32_t map = MsCliGetMapId();
    // The range check keeps a map id outside the table from reaching ConstMissionGet; such a map,
    // or one without a name, reads as kTextNone.
    const uint32_t id = map < MISSION_MAP_COUNT ? ConstMissionGet(map)->nameTextId : 0;
    return TextEncodeId(id ? id : uint32_t(kTextNone));
}

// Encodes one reward record: r[0] is the kind, already turned into name by the caller, and r[1] to
// r[3] are the numbers. Without a map the second segment is left out.
const uint16_t* Amounts(uint32_t id, const uint32_t* r, const uint16_t* name, const uint16_t* map) {
    return map ? TextEncodeIdArgs(id, TEXT_PARAM_NUM1, r[1], TEXT_PARAM_NUM2, r[2], TEXT_PARAM_NUM3, r[3],
                                  TEXT_PARAM_SEG1, name, TEXT_PARAM_SEG2, map, TEXT_PARAM_END)
               : TextEncodeIdArgs(id, TEXT_PARAM_NUM1, r[1], TEXT_PARAM_NUM2, r[2], TEXT_PARAM_NUM3, r[3],
                                  TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
}

// Carries out one request: starts the animation, replaces both texts, then posts to the chat. Both
// ShowText calls are made even with nothing to show, so that no old text stays beside the new
// animation.
void Request(Overlay* o, uint32_t msg, const CharCliCompletion& c) {
    const uint32_t map = MsCliGetMapId();
    const uint32_t kind = map < MISSION_MAP_COUNT ? ConstMissionGet(map)->mapType : 0;
    // The party's alternative mode comes with the party client's state; until
    // it is in the tree no party is in it.
    Animate(o, GmCompletionPick(msg, c.rank, c.flags, kind, false));
    // A missing title and an empty one are treated alike: no title child and no chat line.
    const uint16_t* title =
        c.title && c.title[0] ? TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, c.title, TEXT_PARAM_END) : nullptr;
    ShowText(o, GM_COMPLETION_CHILD_TITLE, kTitleStyle, title, kTimerTitle);
    if (title) CommCliPostText(GM_COMPLETION_CHAT_CHANNEL, title);
    if (msg == CHARCLI_COMPLETE_FLAGGED) {
        if (c.flags & 0x1) CommCliPostText(GM_COMPLETION_CHAT_CHANNEL, TextEncodeId(kTextFlag1));
        if (c.flags & 0x2) CommCliPostText(GM_COMPLETION_CHAT_CHANNEL, TextEncodeId(kTextFlag2));
    }
    // Without a reward array the count is taken as 0, whatever the request says.
    const uint32_t count = c.rewards ? c.count : 0;
    const uint16_t* rewards = GmCompletionRewardText(count, c.rewards);
    ShowText(o, GM_COMPLETION_CHILD_REWARDS, kRewardsStyle, rewards, kTimerRewards);
    // Rewards of CHARCLI_COMPLETE_QUEST are shown in the overlay but not posted. Past this line
    // the reward array is known to be present and to hold at least one record.
    if (!rewards || msg == CHARCLI_COMPLETE_QUEST) return;
    // A summary is posted as the same text that is on screen. Other rewards get one chat line per
    // record, which unlike the screen text also names the map.
    if (c.rewards[0] == CHARCLI_REWARD_SUMMARY) {
        CommCliPostText(GM_COMPLETION_CHAT_CHANNEL, rewards);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* r = c.rewards + i * CHARCLI_REWARD_WORDS;
        const uint32_t name = KindName(r[0]);
        CommCliPostText(GM_COMPLETION_CHAT_CHANNEL,
                        Amounts(kTextRewardChat, r, TextEncodeId(name ? name : uint32_t(kTextNone)), MapName()));
    }
}

// Centres both texts and keeps them clear of the letterbox bars. With a 1024 x 768 area, bars of
// 50 and rewards of 300 x 100, the rewards go to x = (1024 - 300) / 2 = 362 and y = 768 - 50 - 60
// - 100 = 558.
void Layout(Overlay* o, float w, float h) {
    const float bar = GmCineLetterboxSize(w, h);
    if (const FrameId t = FrameGetChild(o->frame, GM_COMPLETION_CHILD_TITLE)) {
        const FrameSize s = FrameMeasure(t, {w, h});
        FrameSetRect(t, {(w - s.width) / 2, bar + kTitleGap}, s);
    }
    if (const FrameId r = FrameGetChild(o->frame, GM_COMPLETION_CHILD_REWARDS)) {
        const FrameSize s = FrameMeasure(r, {w, h});
        FrameSetRect(r, {(w - s.width) / 2, h - bar - kRewardsGap - s.height}, s);
    }
}

void Timer(Overlay* o, uint32_t timer) {
    // Stops the timer that fired, so the animation and text timers act once per request; the check
    // timer is set again below.
    FrameKillTimer(o->frame, timer);
    switch (timer) {
        case kTimerAnimation: ReleaseModel(o); break;
        case kTimerTitle:
        case kTimerRewards:
            if (const FrameId t = FrameGetChild(o->frame, timer == kTimerTitle ? GM_COMPLETION_CHILD_TITLE
                                                                               : GM_COMPLETION_CHILD_REWARDS))
                FrameFade(t, 1.0f, 0.0f, GM_COMPLETION_FADE_SECONDS, 1);
            break;
        case kTimerCheck:
            if (!o->model && !FrameGetChild(o->frame, GM_COMPLETION_CHILD_TITLE) &&
                !FrameGetChild(o->frame, GM_COMPLETION_CHILD_REWARDS)) {
                FrameDestroy(o->frame);
                // Destroying the frame sends it through FRAME_MSG_DESTROY, where the overlay's
                // state is removed, so o must not be touched after this.
                return;
            }
            FrameSetTimer(o->frame, kTimerCheck, kCheckSeconds);
            break;
        default: break;
    }
}

bool IsRequest(uint32_t msg) { return std::find(std::begin(kMsgs), std::end(kMsgs), msg) != std::end(kMsgs); }

}  // namespace

// Each message reads rank and flags in its own way: as a place for CHARCLI_COMPLETE_RANKED, as bit
// masks for CHARCLI_COMPLETE_FLAGGED, and not at all for the others.
GmCompletionAnimation GmCompletionPick(uint32_t msg, uint32_t rank, uint32_t flags, uint32_t mapKind, bool altMode) {
    switch (msg) {
        case CHARCLI_COMPLETE_QUEST: return {301094, 0x35E6AE29u};
        case CHARCLI_COMPLETE_REWARD: return {301107, 0x35E6AE29u};
        case CHARCLI_COMPLETE_RANKED:
            if (altMode) return {293044, rank == 1 ? 0xEED59343u : rank == 2 ? 0x36375250u : 0x3000A470u};
            // The map kind picks the model and the rank picks the sequence, separately: kind 2
            // with rank 3 gives file 175190 and sequence 0x3000A470. Rank 1 and unexpected ranks
            // share the last sequence.
            return {mapKind == 2 ? 175190u : 229493u,
                    rank == 2 ? 0x36375250u : rank == 3 ? 0x3000A470u : 0x31E4DA33u};
        case CHARCLI_COMPLETE_FLAGGED: {
            const uint32_t a = rank, b = flags;
            if (altMode) {
                // Here it does not matter which word a bit came from: rank 1 with flags 2 gives 3,
                // the case for both bits.
                const uint32_t c = a | b;
                if ((c & 3) == 3) return {293044, 0x36375250u};
                return {293044, (c & 1) ? 0xEED59343u : 0xEFFC3528u};
            }
            // Bit 0 of flags decides first, then a different bit of rank in each branch. Flags 1
            // with rank 2 gives 0xCB8A2E7F; flags 0 with rank 1 gives 0xB23844D1.
            if (b & 1) return {9179, (a & 2) ? 0xCB8A2E7Fu : 0xEED59343u};
            return {9179, (a & 1) ? 0xB23844D1u : 0xEFFC3528u};
        }
        case CHARCLI_COMPLETE_BIT: return {293044, 0xD08981E2u};
        // If execution goes on after the assertion, file 0 and sequence 0 are returned.
        default: ASSERT_AT(false, kSource, __LINE__); return {0, 0};
    }
}

// Builds a single summary text or a heading with one line per record. The array must hold count
// records of CHARCLI_REWARD_WORDS words each.
const uint16_t* GmCompletionRewardText(uint32_t count, const uint32_t* rewards) {
    if (!count || !rewards) return nullptr;
    // The first record decides the form; a summary stands alone.
    if (rewards[0] == CHARCLI_REWARD_SUMMARY) {
        // The amounts that are not zero choose the text, so that no zero is displayed. Without the
        // first amount the other two are ignored and the result is kTextNone.
        const uint32_t a1 = rewards[1], a2 = rewards[2], a3 = rewards[3];
        if (a1 && a2 && a3)
            return TextEncodeIdArgs(kTextSummaryAll, TEXT_PARAM_NUM1, a1, TEXT_PARAM_NUM2, a2, TEXT_PARAM_NUM3, a3,
                                    TEXT_PARAM_END);
        if (a1 && a2 && !a3)
            return TextEncodeIdArgs(kTextSummary12, TEXT_PARAM_NUM1, a1, TEXT_PARAM_NUM2, a2, TEXT_PARAM_END);
        if (a1 && !a2 && a3)
            return TextEncodeIdArgs(kTextSummary13, TEXT_PARAM_NUM1, a1, TEXT_PARAM_NUM2, a3, TEXT_PARAM_END);
        if (a1) return TextEncodeIdArgs(kTextSummary1, TEXT_PARAM_NUM1, a1, TEXT_PARAM_END);
        return TextEncodeId(kTextNone);
    }
    const uint16_t* text = TextEncodeId(kTextRewardsHead);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t* r = rewards + i * CHARCLI_REWARD_WORDS;
        const uint32_t name = KindName(r[0]);
        // The break goes before each line, which parts the first from the heading and leaves none
        // at the end.
        text = TextConcatId(text, kTextBreak);
        text = TextConcat(text, Amounts(kTextRewardLine, r, TextEncodeId(name ? name : uint32_t(kTextNone)), nullptr));
    }
    return text;
}

uint32_t GmCompletionProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Answered ahead of the state lookup, as a class query concerns the style and needs no
    // overlay.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(w)->style |= kClassStyle;
        return FrameCallNext(rec, w, l);
    }
    if (!rec->frame) return FrameCallNext(rec, w, l);
    // Null before creation and after destruction, which is why the cases below test o.
    Overlay* o = GmLive<Overlay>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!o, kSource, __LINE__);
            o = GmLive<Overlay>::Add(new Overlay);
            o->frame = rec->frame;
            const uint32_t r = FrameCallNext(rec, w, l);
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            GmSubscribe(rec->frame, kMsgs, true);
            // Starts the check that ends the overlay, so one that never receives a request also
            // goes away.
            FrameSetTimer(rec->frame, kTimerCheck, kCheckSeconds);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (o) {
                GmSubscribe(rec->frame, kMsgs, false);
                // Must come before Remove, while the overlay's handles can still be reached.
                ReleaseModel(o);
                GmLive<Overlay>::Remove(o);
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_VIEWPORT:
            if (o && o->model && o->light && w)
                Ctl3dModelRender(rec->frame, o->model, o->zone, o->light, kCamera,
                                 reinterpret_cast<const FrameViewportRecord*>(w)->frameTime, &o->list);
            return 0;
        case FRAME_MSG_CLIENT_RECT:
            if (o && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                Layout(o, info->width, info->height);
            }
            return 0;
        case FRAME_MSG_TIMER:
            if (o && w) Timer(o, reinterpret_cast<const FrameTimerInfo*>(w)->timerId);
            return 0;
        default:
            // The request ids are matched through kMsgs instead of case labels, which keeps the
            // list in one place.
            if (IsRequest(rec->msg)) {
                if (o && w) {
                    Request(o, rec->msg, *reinterpret_cast<const CharCliCompletion*>(w));
                    // The texts just made have no rectangle yet; Layout gives them one when the
                    // client area is next worked out.
                    FrameInvalidateLayout(rec->frame);
                }
                return 0;
            }
            return FrameCallNext(rec, w, l);
    }
}

void GmViewCompletionSubscribe(FrameId view, bool on) { GmSubscribe(view, kMsgs, on); }

// Returns true for every request, even if the overlay could not be made, and sets the result to 0.
// For other messages it returns false and leaves the result alone.
bool GmViewCompletionMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
    if (!IsRequest(rec->msg)) return false;
    *result = 0;
    // Once the overlay exists it hears the requests itself.
    if (FrameGetChild(rec->frame, GM_COMPLETION_CHILD_ID)) return true;
    const FrameId overlay = GmViewCreateChild(rec->frame, GM_COMPLETION_STYLE, GM_COMPLETION_CHILD_ID,
                                              GM_COMPLETION_LAYER, GmCompletionProc, 0, u"QuestComplete");
    // The overlay subscribes during its creation, after this request was sent out, so the request
    // is passed to it directly.
    if (overlay) FrameSendMessage(overlay, rec->msg, w, l);
    return true;
}

// An overlay whose animation has ended gives the same answer as a frame without an overlay: no
// model, file 0 and sequence 0.
GmCompletionState GmCompletionGetState(FrameId overlay) {
    const Overlay* o = GmLive<Overlay>::Find(overlay);
    if (!o) return {false, 0, 0};
    return {o->model != nullptr, o->modelFile, o->sequence};
}
