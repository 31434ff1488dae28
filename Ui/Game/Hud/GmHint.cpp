/*
 * Shows queued hints, one frame per hint, with a text and at most one picture beside it. A request
 * becomes a child of the view's hint queue; its frame builds its children from the record and
 * stays transparent until its turn. Showing needs two things that may come in either order: the
 * queue reaching the hint, and a known duration, given by the request or worked out from the
 * decoded text's length. Hint.duration, 0 while unknown, ties the two together. A timer or a
 * closing message from the queue then ends the hint.
 */
#include "Ui/Game/Hud/GmHint.h"

#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmNotifyText.h"

namespace {
constexpr uint32_t kStyleQuery = 0x20;
constexpr uint32_t kTextBits = 0x300;
constexpr uint32_t kPictureBits = 0x8000;
constexpr uint32_t kTextureFlags = 0;
constexpr uint32_t kMaterialFlags = 0x3e0;
constexpr float    kTallest = 10000.0f;

struct Hint {
    FrameId  frame = 0;
    float    duration = 0;  // seconds; 0 until known
    uint32_t kind = 0;
    // False lays the hint out for the right half until a move message finds its centre in the left
    // one.
    bool     leftHalf = false;
    Handle   material = nullptr;
};

Hint* Of(FrameMsgRecord* rec) { return rec->frame && rec->userData ? reinterpret_cast<Hint*>(*rec->userData) : nullptr; }

// Create makes at most one of these two children, so the order of the lookups does not matter.
FrameId Picture(FrameId frame) {
    if (const FrameId p = FrameGetChild(frame, GM_HINT_CHILD_PICTURE)) return p;
    return FrameGetChild(frame, GM_HINT_CHILD_SKILL);
}

float PictureWidth(FrameId picture) {
    if (!picture) return 0;
    return FrameGetChildId(picture) == GM_HINT_CHILD_PICTURE ? GM_HINT_PICTURE_SIZE : GM_HINT_SKILL_SIZE;
}

// Null if there is no default archive, the file is missing or the texture fails. Otherwise the
// material goes to Hint.material, which the destroy case closes; the texture handle is closed here
// even if no material was made.
Handle PictureMaterial(uint32_t fileId) {
    if (!FileHasDefaultArchive() || !FileHasStream(nullptr, fileId, 0)) return nullptr;
    char16_t name[4];
    FileNameFromId(fileId, name);
    HGrTexture t = GrTextureCreateFromFile(name, kTextureFlags);
    if (!t) return nullptr;
    const int32_t op = 0;
    HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, kMaterialFlags, 0);
    HandleClose(t);
    return m;
}

void Create(Hint* h, const GmHintRequest* r) {
    h->duration = float(r->durationMs) * 0.001f;
    h->kind = uint32_t(r->kind);
    FrameSetTextStyle(h->frame, GM_HINT_TEXT_STYLE);
    // Skill kinds map onto the controlled agent's skill bar: the first kind plus 2 reads index 2.
    // With no agent or an empty slot skill stays 0 and the hint has no picture; the request's
    // picture file is not tried.
    if (h->kind >= GM_HINT_KIND_SKILL_FIRST && h->kind <= GM_HINT_KIND_SKILL_LAST) {
        uint32_t skill = 0, copy = 0;
        if (const AgentId agent = CharCliGetControlledAgent())
            CharCliSkillbarGet(agent, h->kind - GM_HINT_KIND_SKILL_FIRST, &skill, &copy);
        if (skill) {
            const FrameId card = FrameCreate(h->frame, 0, GM_HINT_CHILD_SKILL, GmCtlSkImageProc, 0, nullptr);
            FrameSetMouseMask(card, 0, 0xFFFFFFFFu);
            FrameSendMessage(card, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
        }
    } else if (r->pictureFile) {
        // The picture file comes from the server's request: one the data
        // lacks leaves the hint with its text only.
        h->material = PictureMaterial(uint32_t(r->pictureFile));
        if (h->material) {
            const FrameId pic = FrameCreate(h->frame, kPictureBits, GM_HINT_CHILD_PICTURE, CtlImgProc, 0, nullptr);
            CtlImgSetImage(pic, h->material, FrameSize{GM_HINT_PICTURE_SIZE, GM_HINT_PICTURE_SIZE}, FramePoint{1, 1},
                           FramePoint{0, 0});
        } else {
            LogMsgA(LOG_LEVEL_ERROR, "Hint %u: its picture (file %u) is not in the data; the text is shown alone",
                    uint32_t(r->hintId), uint32_t(r->pictureFile));
        }
    }
    if (r->text && r->text[0]) {
        const FrameId text = FrameCreate(h->frame, kTextBits, GM_HINT_CHILD_TEXT, CtlTextMlProc, 0, nullptr);
        FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
        CtlTextMlSetText(text, r->text);
    } else if (h->duration == 0) {
        // Nothing would ever say how long it stays, and a hint that never
        // shows holds up every queue behind it.
        h->duration = GmQueuedTextSeconds(0);
    }
    // Invisible until Show, but the frame already exists and can receive its text's decode
    // notification.
    FrameSetAlpha(h->frame, 0.0f);
}

// Call it only once the duration is known, since that is passed on as the time to stay.
void Show(Hint* h) {
    GmQueuedItemShow(h->frame, h->duration, 0.0f);
    FrameBroadcast(GM_HINT_MSG_SHOWN, h->kind, 0);
    FrameBringToFront(h->frame);
}

// The picture at the bottom on the side of the nearer screen edge, 4 units
// beside it cut off, the text in the rest of the width at the bottom.
FrameSize Layout(Hint* h, float width, float height, bool place) {
    const FrameId pic = Picture(h->frame);
    const float pw = PictureWidth(pic);
    const float cut = pic ? pw + GM_HINT_GAP : 0.0f;
    // With a picture 64 wide, a gap of 4 and a width of 300, the text gets 232. In the left half
    // the picture sits at 0 and the text at 68; in the right half the text starts at 0 and the
    // picture at 236. A width below the cut gives the text 0, not a negative width.
    const float textWidth = width > cut ? width - cut : 0.0f;
    FrameSize text{0, 0};
    if (const FrameId t = FrameGetChild(h->frame, GM_HINT_CHILD_TEXT)) {
        text = FrameMeasure(t, FrameSize{textWidth, height});
        if (place) FrameSetRect(t, FramePoint{h->leftHalf ? cut : 0.0f, 0}, FrameSize{textWidth, text.height});
    }
    if (pic && place) FrameSetRect(pic, FramePoint{h->leftHalf ? 0.0f : width - pw, 0}, FrameSize{pw, pw});
    return {cut + text.width, std::max(text.height, pw)};
}
}  // namespace

uint32_t GmHintProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    Hint* h = Of(rec);
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= kStyleQuery;
            break;
        case FRAME_MSG_CREATE: {
            h = new Hint;
            h->frame = rec->frame;
            *rec->userData = reinterpret_cast<uintptr_t>(h);
            // The record is already in the user data, so a notification from a child made inside
            // Create finds it.
            Create(h, reinterpret_cast<const GmHintRequest*>(w));
            break;
        }
        case FRAME_MSG_DESTROY:
            if (h && h->material) HandleClose(h->material);
            delete h;
            *rec->userData = 0;
            break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // A duration that is already known is left alone, so a repeated decode neither changes
            // it nor shows the hint again.
            if (!h || !n || n->childId != GM_HINT_CHILD_TEXT || n->code != CTL_TEXTML_NOTIFY_DECODED || h->duration != 0)
                break;
            Array<char16_t> shown;
            CtlTextMlGetText(n->frame, &shown);
            uint32_t length = 0;
            while (length < shown.count && shown.data[length]) ++length;
            h->duration = GmQueuedTextSeconds(length);
            // The queue may have reached this hint before its text was decoded; the shown message
            // did nothing then, so the hint is shown here.
            if (GmQueuedItemIsCurrent(rec->frame)) Show(h);
            return 0;
        }
        case UI_QUEUE_CHILD_SHOWN:
            if (h && h->duration != 0) Show(h);
            return 0;
        case UI_QUEUE_CHILD_CLOSING:
            GmQueuedItemClose(rec->frame, false);
            if (w) *reinterpret_cast<uint32_t*>(w) = 0;
            return 0;
        case FRAME_MSG_TIMER:
            if (w && reinterpret_cast<const FrameTimerInfo*>(w)->timerId == 0) GmQueuedItemClose(rec->frame, true);
            return 0;
        case FRAME_MSG_MOVED:
            if (h && w) {
                const auto* m = reinterpret_cast<const FrameMoveInfo*>(w);
                // Compares centres: x 300 and width 200 in a parent 1000 wide give 400 < 500, the
                // left half; the exact middle counts as right. Layout is redone just when the side
                // changes.
                const bool left = m->x + m->width * 0.5f < m->parentWidth * 0.5f;
                if (left != h->leftHalf) {
                    h->leftHalf = left;
                    FrameInvalidateLayout(rec->frame);
                }
            }
            break;
        case FRAME_MSG_CLIENT_RECT:
            if (h && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                Layout(h, info->width, info->height, true);
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (h && w) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                // Measures without placing, so that answering a query moves no child.
                const FrameSize s = Layout(h, q->availWidth, kTallest, false);
                q->answer[0] = s.width;
                q->answer[1] = s.height;
            }
            return 0;
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

void GmViewCreateHintArea(FrameId view) {
    // Static, so the address passed on stays valid after this function returns.
    static const uint32_t priority = GM_HINT_QUEUE_PRIORITY;
    if (const FrameId area = GmViewCreateChild(view, 0, GM_VIEW_CHILD_HINT_QUEUE, 0, UiFrameQueueProc,
                                               reinterpret_cast<uintptr_t>(&priority), u"Hint"))
        FrameSetTitle(area, TextEncodeId(GM_HINT_QUEUE_TITLE));
}

void GmViewAddHint(FrameId view, uintptr_t value) {
    const auto* r = reinterpret_cast<const GmHintRequest*>(value);
    if (!r) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a hint request without its record; ignored");
        return;
    }
    const FrameId area = FrameGetChild(view, GM_VIEW_CHILD_HINT_QUEUE);
    if (!area || !GmViewIsChildAllowed(GM_VIEW_CHILD_HINT_QUEUE, GM_VIEW_REASON_PANE_PREF)) return;
    // The queue item takes a 32-bit id; a larger one would be cut by the cast below and could
    // match another hint.
    if (r->hintId > 0xFFFFFFFFu) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a hint id out of range; ignored");
        return;
    }
    // Preset to 0 so that a query left unanswered counts as not found.
    FrameId existing = 0;
    FrameSendMessage(area, UI_QUEUE_GET_CHILD, r->hintId, reinterpret_cast<uintptr_t>(&existing));
    if (existing) return;  // the same hint is queued or shown
    const UiPlacementChild item{0, uint32_t(r->hintId), GmHintProc, value};
    FrameSendMessage(area, UI_QUEUE_ADD_CHILD, reinterpret_cast<uintptr_t>(&item), 0);
}

void GmViewRemoveHint(FrameId view, uintptr_t value) {
    // The value points to the id and is not the id itself. A null pointer, a missing area or a
    // disallowed pane makes the call do nothing.
    const auto* id = reinterpret_cast<const uint32_t*>(value);
    const FrameId area = FrameGetChild(view, GM_VIEW_CHILD_HINT_QUEUE);
    if (!id || !area || !GmViewIsChildAllowed(GM_VIEW_CHILD_HINT_QUEUE, GM_VIEW_REASON_PANE_PREF)) return;
    FrameSendMessage(area, UI_QUEUE_CLOSE_CHILD, *id, 0);
}
