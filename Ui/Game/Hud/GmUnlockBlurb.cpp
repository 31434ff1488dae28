/*
 * Turns unlock notices into pop-ups that wait in a frame queue of the game view and also post a
 * chat line. A notice is checked and wrapped in a request, the queue is asked to create a frame
 * from it, and the frame's procedure keeps a heap record in the frame's user data until the frame
 * is destroyed. Showing needs two things that may come in either order: the queue making the item
 * current, and a display time, which for a described item is known once the text control has
 * decoded the description. Whichever comes second starts the display.
 */
#include "Ui/Game/Hud/GmUnlockBlurb.h"

#include <algorithm>

#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CommCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/UiFrameQueue.h"
#include "Ui/Controls/UiMissionImage.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmNotifyText.h"

namespace {
constexpr uint32_t kStyleQuery = 0x20;
constexpr uint32_t kHeadBits = 0x80300;
constexpr uint32_t kDescBits = 0x300;
constexpr uint32_t kTitleStyle = 9, kNameStyle = 8, kDescStyle = 0;
constexpr float    kGap = 8.0f, kNameGap = 2.0f, kMinDescWidth = 200.0f;
constexpr float    kPicture = 64.0f, kGenericWidth = 52.0f;

// Belongs to one frame: allocated on FRAME_MSG_CREATE, deleted on FRAME_MSG_DESTROY, and reached
// through the frame's user data in between.
struct Blurb {
    FrameId  frame = 0;
    uint32_t kind = 0;
    float    duration = 0;  // 0 until known
    // Owned here and closed on FRAME_MSG_DESTROY; stays null for each kind but the generic one.
    Handle   material = nullptr;
    std::u16string nameSource;  // the name's encoded words, for the chat line
};

// Null for a message without a frame or user data, and also before creation and after destruction,
// when the stored word is 0. Handlers that can run at those times must test the result.
Blurb* Of(FrameMsgRecord* rec) { return rec->frame && rec->userData ? reinterpret_cast<Blurb*>(*rec->userData) : nullptr; }

FrameId Text(FrameId blurb, uint32_t id, uint32_t bits, uint32_t style, const uint16_t* text) {
    const FrameId t = FrameCreate(blurb, bits, id, CtlTextMlProc, 0, nullptr);
    FrameSetTextStyle(t, style);
    // No mouse bits set and all of them cleared, so the text takes no part in mouse handling and
    // the blurb can get the double click that closes it.
    FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    if (text) CtlTextMlSetText(t, text);
    return t;
}

// Create makes at most one of these children, so the first one found is the picture; 0 means the
// blurb has text only.
FrameId Picture(FrameId blurb) {
    for (uint32_t id : {uint32_t(GM_UNLOCK_CHILD_GENERIC_PICTURE), uint32_t(GM_UNLOCK_CHILD_DOLL),
                        uint32_t(GM_UNLOCK_CHILD_SKILL), uint32_t(GM_UNLOCK_CHILD_MAP)})
        if (const FrameId p = FrameGetChild(blurb, id)) return p;
    return 0;
}

// The child id alone decides the size: the generic picture is 52 by 64, the others are 64 by 64,
// and no picture takes no room.
FrameSize PictureSize(FrameId picture) {
    if (!picture) return {0, 0};
    return FrameGetChildId(picture) == GM_UNLOCK_CHILD_GENERIC_PICTURE ? FrameSize{kGenericWidth, kPicture}
                                                                        : FrameSize{kPicture, kPicture};
}

bool Empty(const uint16_t* t) { return !t || !t[0]; }

// Fills a new blurb from its request. The request and the data behind it are only borrowed, so
// whatever is needed after creation has to be copied into the blurb here.
void Create(Blurb* b, const GmUnlockRequest* r) {
    b->kind = r->kind;
    uint32_t titleId = 0, chatId = 0;
    GmUnlockTexts(b->kind, &titleId, &chatId);
    const uint16_t* name = nullptr;
    const uint16_t* desc = nullptr;
    switch (b->kind) {
        case GM_UNLOCK_KIND_GENERIC: {
            const auto* g = static_cast<const GmUnlockGeneric*>(r->data);
            name = g->name;
            desc = g->description;
            // Without a description nothing tells the reading time.
            if (Empty(desc)) b->duration = GM_UNLOCK_MIN_SECONDS;
            // Null both when the notice names no picture and when the file cannot be had. Only the
            // second case is logged, and the blurb is still made, with its text using the full
            // width.
            b->material = g->pictureFile ? GmQueuedPictureMaterial(uint32_t(g->pictureFile)) : nullptr;
            if (b->material) {
                const FrameId pic = FrameCreate(b->frame, 0, GM_UNLOCK_CHILD_GENERIC_PICTURE, CtlImgProc, 0, nullptr);
                CtlImgSetImage(pic, b->material, FrameSize{kGenericWidth, kPicture}, FramePoint{1, 1}, FramePoint{0, 0});
            } else if (g->pictureFile) {
                LogMsgA(LOG_LEVEL_ERROR, "Unlock blurb: its picture (file %u) is not in the data",
                        uint32_t(g->pictureFile));
            }
            break;
        }
        case GM_UNLOCK_KIND_MAP: {
            const uint32_t map = *static_cast<const uint32_t*>(r->data);
            name = TextEncodeId(ConstMissionGet(map)->nameTextId);
            FrameCreate(b->frame, 0, GM_UNLOCK_CHILD_MAP, UiMissionImageProc, map, nullptr);
            break;
        }
        case GM_UNLOCK_KIND_SKILL: {
            const uint32_t skill = *static_cast<const uint32_t*>(r->data);
            const SkillDef* def = ConstSkillGet(skill);
            name = TextEncodeId(def->nameText);
            desc = TextEncodeId(def->descriptionText);
            const FrameId card = FrameCreate(b->frame, 0, GM_UNLOCK_CHILD_SKILL, GmCtlSkImageProc, 0, nullptr);
            FrameSetMouseMask(card, 0, 0xFFFFFFFFu);
            // The card is created without a skill and told which one to show by message.
            FrameSendMessage(card, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
            break;
        }
        default:
            break;
    }
    // Show needs the name long after the notice's own buffer may be gone, so its words are copied
    // up to, but without, the closing zero.
    if (name)
        for (const uint16_t* w = name; *w; ++w) b->nameSource.push_back(char16_t(*w));
    Text(b->frame, GM_UNLOCK_CHILD_TITLE, kHeadBits, kTitleStyle, TextEncodeId(titleId));
    const FrameId n = Text(b->frame, GM_UNLOCK_CHILD_NAME, kHeadBits, kNameStyle, name);
    FrameSetUserData(n, b->kind);
    Text(b->frame, GM_UNLOCK_CHILD_DESC, kDescBits, kDescStyle, Empty(desc) ? nullptr : desc);
    // Starts fully transparent, as the item may still have to wait for its turn or for its
    // description.
    FrameSetAlpha(b->frame, 0.0f);
}

// Call it only with the duration known and the item current in the queue. The two callers, the
// decode notice and UI_QUEUE_CHILD_SHOWN, check this between them, so the chat line is not posted
// while the blurb still waits.
void Show(Blurb* b) {
    GmQueuedItemShow(b->frame, b->duration, 0.0f);
    uint32_t titleId = 0, chatId = 0;
    GmUnlockTexts(b->kind, &titleId, &chatId);
    // The copy must outlive the encoding below, because words points into it; c_str supplies the
    // closing zero that nameSource leaves out.
    std::u16string name = b->nameSource;
    const uint16_t* words = reinterpret_cast<const uint16_t*>(name.c_str());
    const uint16_t* line = b->nameSource.empty() ? TextEncodeId(chatId)
                                                 : TextEncodeIdArgs(chatId, TEXT_PARAM_SEG1, words, TEXT_PARAM_END);
    CommCliPostText(GM_UNLOCK_CHAT_CHANNEL, line);
    FrameBringToFront(b->frame);
}

// The picture at the bottom left, 8 units beside it; the title at the
// bottom of the rest, the name 2 units above it, a font height's gap, then
// the description above.
FrameSize Layout(Blurb* b, float width, float height, bool place) {
    const FrameId pic = Picture(b->frame);
    const FrameSize p = PictureSize(pic);
    const float left = pic ? p.width + kGap : 0.0f;
    const float w = std::max(width - left, 0.0f);
    const FrameId title = FrameGetChild(b->frame, GM_UNLOCK_CHILD_TITLE), name = FrameGetChild(b->frame, GM_UNLOCK_CHILD_NAME),
                  desc = FrameGetChild(b->frame, GM_UNLOCK_CHILD_DESC);
    const float font = FrameGetFontHeight(b->frame);
    const FrameSize t = FrameMeasure(title, FrameSize{w, height}), n = FrameMeasure(name, FrameSize{w, height});
    // The description is measured at 200 units or more even when less is left. With 230 available
    // beside a 64 wide picture, w is 158 but the text is measured at 200, so the size answered can
    // reach 272 and ask for more than was offered.
    const FrameSize d = FrameMeasure(desc, FrameSize{std::max(w, kMinDescWidth), height});
    if (place) {
        if (pic) FrameSetRect(pic, FramePoint{0, 0}, p);
        FrameSetRect(title, FramePoint{left, 0}, FrameSize{w, t.height});
        FrameSetRect(name, FramePoint{left, t.height + kNameGap}, FrameSize{w, n.height});
        // With a title 20 high, a name 16 high and a font height of 12, the name starts at 22 and
        // the description at 20 + 2 + 16 + 12 = 50. It takes the height left above that, but not
        // less than it measured.
        const float y = t.height + kNameGap + n.height + font;
        FrameSetRect(desc, FramePoint{left, y}, FrameSize{w, std::max(height - y, d.height)});
    }
    return {left + std::max({t.width, n.width, d.width}),
            std::max(p.height, t.height + n.height + 4 + font + d.height)};
}
}  // namespace

// The rows of the table follow the order of the GM_UNLOCK_KIND values, title first: a map, kind 2,
// gives 1155 and 1158. A kind past the table gives 0 for both, so a new kind needs its row here.
void GmUnlockTexts(uint32_t kind, uint32_t* title, uint32_t* chat) {
    static const uint32_t kTexts[GM_UNLOCK_KIND_COUNT][2] = {{55785, 55786}, {1154, 1157}, {1155, 1158}, {1156, 1159}};
    *title = kind < GM_UNLOCK_KIND_COUNT ? kTexts[kind][0] : 0;
    *chat = kind < GM_UNLOCK_KIND_COUNT ? kTexts[kind][1] : 0;
}

uint32_t GmUnlockBlurbProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    Blurb* b = Of(rec);
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= kStyleQuery;
            break;
        case FRAME_MSG_CREATE:
            b = new Blurb;
            // The record must be complete with its frame and stored in the user data before Create
            // runs, since Create parents its children to b->frame and their messages to this
            // procedure look the record up.
            b->frame = rec->frame;
            *rec->userData = reinterpret_cast<uintptr_t>(b);
            Create(b, reinterpret_cast<const GmUnlockRequest*>(w));
            break;
        case FRAME_MSG_DESTROY:
            if (b && b->material) HandleClose(b->material);
            delete b;
            *rec->userData = 0;
            break;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Only the description's first decode counts. A duration already set, as for a generic
            // unlock without a description, is kept; the minimum below is above 0, so a later
            // decode cannot start the blurb a second time.
            if (!b || !n || n->childId != GM_UNLOCK_CHILD_DESC || n->code != CTL_TEXTML_NOTIFY_DECODED || b->duration != 0)
                break;
            Array<char16_t> shown;
            CtlTextMlGetText(n->frame, &shown);
            // The reading time must come from the visible characters, so counting stops at the
            // first zero or at the end of the array.
            uint32_t length = 0;
            while (length < shown.count && shown.data[length]) ++length;
            b->duration = std::max(GmQueuedTextSeconds(length), GM_UNLOCK_MIN_SECONDS);
            // If the item is still waiting, the duration is just kept and UI_QUEUE_CHILD_SHOWN
            // starts the display later.
            if (GmQueuedItemIsCurrent(rec->frame)) Show(b);
            return 0;
        }
        case UI_QUEUE_CHILD_SHOWN:
            // A duration of 0 means the description is not decoded yet; the decode notice then
            // calls Show itself.
            if (b && b->duration != 0) Show(b);
            return 0;
        case UI_QUEUE_CHILD_CLOSING:
            GmQueuedItemClose(rec->frame, false);
            if (w) *reinterpret_cast<uint32_t*>(w) = 0;
            return 0;
        case FRAME_MSG_TIMER:
            if (w && reinterpret_cast<const FrameTimerInfo*>(w)->timerId == 0) GmQueuedItemClose(rec->frame, true);
            return 0;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
            if (m && m->button == FRAME_BUTTON_LEFT && (m->doubleClick & 1)) {
                // Destroying the frame deletes b through FRAME_MSG_DESTROY, so nothing of the
                // blurb may be touched after this call.
                FrameDestroy(rec->frame);
                return 0;
            }
            break;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (b && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                Layout(b, info->width, info->height, true);
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (b && w) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                // The large height keeps the measured text from being limited by height; the
                // answer comes from the content alone.
                const FrameSize s = Layout(b, q->availWidth, 10000.0f, false);
                q->answer[0] = s.width;
                q->answer[1] = s.height;
            }
            return 0;
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}

void GmViewAddUnlock(FrameId view, uint32_t msg, uintptr_t value) {
    // The count serves as "no kind", so an unlisted message falls into the refusal below.
    uint32_t kind = GM_UNLOCK_KIND_COUNT;
    switch (msg) {
        case GM_UNLOCK_MSG_HERO: kind = GM_UNLOCK_KIND_HERO; break;
        case GM_UNLOCK_MSG_GENERIC: kind = GM_UNLOCK_KIND_GENERIC; break;
        case GM_UNLOCK_MSG_MAP: kind = GM_UNLOCK_KIND_MAP; break;
        case GM_UNLOCK_MSG_SKILL: kind = GM_UNLOCK_KIND_SKILL; break;
        default: break;
    }
    if (kind >= GM_UNLOCK_KIND_COUNT) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: unlock notification 0x%x of no known kind; refused", msg);
        return;
    }
    if (!value) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: an unlock notice of kind %u without its data; refused", kind);
        return;
    }
    // Only maps and heroes are read as words here; a generic notice's value points to a
    // GmUnlockGeneric. The map range is tested now because Create looks the map up without a test
    // of its own.
    const auto* words = reinterpret_cast<const uint32_t*>(value);
    if (kind == GM_UNLOCK_KIND_MAP && !words[1]) return;  // the map's unlock shows only with its second word set
    if (kind == GM_UNLOCK_KIND_MAP && words[0] >= MISSION_MAP_COUNT) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: an unlocked map %u out of range; refused", words[0]);
        return;
    }
    if (kind == GM_UNLOCK_KIND_HERO) {
        // The hero table and the composite model its doll shows are not in
        // the client yet.
        LogMsgA(LOG_LEVEL_NOTICE, "Game view: the unlock of hero %u is not shown (no hero table yet)", words[0]);
        return;
    }
    // Looked up for each notice and not remembered, since the queue removes itself when it runs
    // empty and has to be made again.
    FrameId area = FrameGetChild(view, GM_VIEW_CHILD_UNLOCK_QUEUE);
    if (!area) {
        // Static because the queue receives its address, which must stay valid after this function
        // returns.
        static const uint32_t priority = GM_UNLOCK_QUEUE_PRIORITY;
        area = GmViewCreateChild(view, UI_QUEUE_STYLE_AUTO_DESTROY, GM_VIEW_CHILD_UNLOCK_QUEUE, 0, UiFrameQueueProc,
                                 reinterpret_cast<uintptr_t>(&priority), u"UnlockBlurb");
        if (!area) return;
        FrameApplyForm(view, u"GmView-Popup");
    }
    // Both records live on this stack and are passed by address, so the blurb has to be created
    // from them before the send returns.
    const GmUnlockRequest request{kind, reinterpret_cast<const void*>(value)};
    const UiPlacementChild item{0, 0, GmUnlockBlurbProc, reinterpret_cast<uintptr_t>(&request)};
    FrameSendMessage(area, UI_QUEUE_ADD_CHILD, reinterpret_cast<uintptr_t>(&item), 0);
}
