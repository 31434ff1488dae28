/*
 * Drives a speech bubble from creation to fade-out. The creation step gives the encoded text to a
 * hidden text child; when that child reports it decoded, the plain text is stored in `raw`,
 * cleaned and filtered into `processed`, and the bubble is shown. Measuring and drawing read only
 * `processed`, while a change of filter mode rebuilds it from `raw`. Timer 0, started either from
 * the record's time or from the processed text, begins the fade that ends the frame.
 */
#include "Ui/Game/Overlay/AtMonolog.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Client/State/CtChatFilter.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrText.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Pr.h"
#include "Ui/Game/GmApi.h"

namespace {
constexpr uint32_t kTextStyle = 0x100001;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kLayerContent = 0x1;
constexpr uint32_t kTextureFlags = 0x30;
constexpr int32_t  kStageOp = 7;
constexpr uint32_t kStageFlags = 402;
constexpr uint32_t kSortOrder = 11;
constexpr float    kInsets[4] = {4, 10, 4, 4};  // left, bottom (the tail), right, top
constexpr float    kCorner = 4.0f;
constexpr float    kTail = 8.0f;
constexpr float    kTailBand = 10.0f;
constexpr float    kFadeSeconds = 1.0f;
constexpr uint32_t kFadeDestroy = 1;

// The bubble mesh's texture columns and rows (the band v 27/32..1 holds the
// tail between u 7/16 and 9/16).
constexpr float kU[6] = {0, 1.0f / 16, 7.0f / 16, 9.0f / 16, 15.0f / 16, 1};
constexpr float kV[4] = {0, 1.0f / 16, 27.0f / 32, 1};

// Stops at the first terminator or at the count, whichever comes first, so the array may be
// terminated or not; an empty array gives an empty string.
std::u16string Text(const Array<char16_t>& a) {
    std::u16string s;
    for (uint32_t i = 0; i < a.count && a.data[i]; ++i) s.push_back(a.data[i]);
    return s;
}

void Assign(Array<char16_t>* a, const std::u16string& s) { CtTextAssign(a, s.data(), uint32_t(s.size())); }

// "[label;data]" shows as "[label]", scanning from the start; the scan ends
// at the first bracket without a later semicolon and closing bracket, or
// with nothing between the bracket and the semicolon or between the
// semicolon and the closing bracket.
void StripLinks(std::u16string& s) {
    size_t from = 0;
    for (;;) {
        const size_t open = s.find(u'[', from);
        if (open == std::u16string::npos) return;
        const size_t semi = s.find(u';', open + 1);
        if (semi == std::u16string::npos) return;
        const size_t close = s.find(u']', semi + 1);
        // A bracket that fails here ends the whole scan, not just its own link: "[;x] [a;b]" is
        // left exactly as it was, second link included.
        if (close == std::u16string::npos || semi == open + 1 || close == semi + 1) return;
        // Erases from the semicolon up to, but not including, the closing bracket. In "[Sword;abc]
        // x" the semicolon is at 6 and the bracket at 10, so 4 characters go and "[Sword] x"
        // remains. The bracket now stands at 6, and the scan goes on at 7, just behind it.
        s.erase(semi, close - semi);
        from = semi + 1;
    }
}

// Every "<p>" goes, up to the first '<' that starts another tag.
void StripParagraphs(std::u16string& s) {
    size_t from = 0;
    for (;;) {
        const size_t lt = s.find(u'<', from);
        if (lt == std::u16string::npos) return;
        // Any other tag ends the scan, so "<p>Hi<b>x<p>" becomes "Hi<b>x<p>". A cut-off "<p" at
        // the end of the text compares as unequal and also ends it.
        if (s.compare(lt, 3, u"<p>") != 0) return;
        s.erase(lt, 3);
        // Searching again from the same place catches a second tag that has just moved up, as in
        // "<p><p>".
        from = lt;
    }
}

// The caller owns the returned material, and the bubble's destructor closes it. Null is a valid
// result that AtMonologDraw checks for. The texture handle is only needed to build the material,
// so it is closed here whether or not the material was made.
Handle BubbleMaterial() {
    char16_t name[4];
    FileNameFromId(AT_MONOLOG_TEXTURE_FILE, name);
    HGrTexture t = GrTextureCreateFromFile(name, kTextureFlags);
    if (!t) {
        LogMsgA(LOG_LEVEL_ERROR, "AtMonolog: the bubble texture (file %u) is missing; bubbles show their text only",
                AT_MONOLOG_TEXTURE_FILE);
        return nullptr;
    }
    HGrMaterial m = GrMaterialCreate(1, &t, &kStageOp, &kStageFlags, nullptr, nullptr, AT_MATERIAL_FLAGS, kSortOrder);
    HandleClose(t);
    return m;
}

// The count includes the terminator: 0 means nothing was processed yet, 1 means an empty text, and
// neither has anything to measure or draw.
bool HasText(const AtMonolog* o) { return o->processed.count > 1; }

// Starts over from `raw` each time, because the processing works in place and what one filter mode
// removed could not be brought back for another.
void Process(AtMonolog* o, uint32_t mode) {
    ArrayAssign(&o->processed, o->raw);
    AtMonologProcessText(&o->processed, mode, (o->flags & AT_FLAG_SHORTEN) != 0);
}
}  // namespace

AtMonolog::~AtMonolog() {
    if (material) HandleClose(material);
}

void AtMonologProcessText(Array<char16_t>* text, uint32_t filterMode, bool shorten) {
    std::u16string s = Text(*text);
    StripLinks(s);
    StripParagraphs(s);
    Assign(text, s);
    CtFilterText(text, filterMode);
    if (!shorten) return;
    // The filter works on the array and may change the text, so the string is read back before its
    // length is judged. Shortening comes last, which makes the limit apply to the text as it will
    // be drawn.
    s = Text(*text);
    // A text of 31 passes unchanged; one of 32 is cut to 28 and gains three dots, which makes 31
    // again, so a shortened text fits the same limit.
    if (s.size() <= AT_MONOLOG_SHORT_LIMIT) return;
    s.resize(AT_MONOLOG_SHORT_KEEP);
    s += u"...";
    Assign(text, s);
}

void AtMonologCreate(AtMonolog* o, const AtMonologRecord* rec) {
    if (!rec) {
        // The game view checks its payload; a bubble without one stays hidden.
        LogMsgA(LOG_LEVEL_ERROR, "AtMonolog: a speech bubble came without its record; nothing is shown");
        AtBaseHide(o);
        return;
    }
    o->agent = uint32_t(rec->agent);
    if (rec->shorten) o->flags |= AT_FLAG_SHORTEN;
    // A time from the record starts running now, before the text is decoded; 2500 ms becomes 2.5
    // seconds. For a bubble AT_FLAG_KIND means that this timer is set, and it keeps
    // AtMonologOnText from replacing it with a time of its own.
    if (rec->displayMs) {
        FrameSetTimer(o->frame, 0, float(rec->displayMs) / 1000.0f);
        o->flags |= AT_FLAG_KIND;
    }
    const FrameId text = FrameCreate(o->frame, kTextStyle, AT_MONOLOG_CHILD_TEXT, CtlTextProc, 0, nullptr);
    FrameSetMouseMask(text, 0, 0xFFFFFFFFu);
    FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kWhite), 0);
    // The control only decodes: the bubble draws the text itself.
    FrameShow(text, false);
    // The decoded text comes back as a notification from this child, which the frame procedure
    // passes to AtMonologOnText.
    if (rec->text) CtlTextSetText(text, rec->text);
    else LogMsgA(LOG_LEVEL_ERROR, "AtMonolog: the speech of agent %u has no text; an empty bubble is shown", o->agent);
    o->material = BubbleMaterial();
    FrameRegisterBroadcast(o->frame, FRAME_MSG_FRAME_UPDATE);
    FrameRegisterBroadcast(o->frame, AT_MSG_CHAT_FILTER);
    AtBaseHide(o);
    o->flags |= AT_FLAG_ABOVE_HEAD;
    // Without a text no decoding will report back, so the step is run by hand; otherwise the
    // bubble would stay hidden and, with no time in the record, would have no timer to end it. It
    // must follow the hide above, since it shows the bubble.
    if (!rec->text) AtMonologOnText(o);
}

// Takes the decoded text over from the child and makes the bubble visible. A missing child counts
// as an empty text.
void AtMonologOnText(AtMonolog* o) {
    const FrameId text = FrameGetChild(o->frame, AT_MONOLOG_CHILD_TEXT);
    if (text) CtlTextGetText(text, &o->raw);
    else ArrayTruncate(&o->raw, 0);
    Process(o, PrGetChatFilterMode());
    // The time is derived from the processed text, so link data and paragraph tags that were
    // stripped do not lengthen it. An empty text is passed as a lone terminator rather than as the
    // array's own pointer.
    if (!(o->flags & AT_FLAG_KIND)) {
        const char16_t empty = 0;
        const char16_t* p = HasText(o) ? o->processed.data : &empty;
        FrameSetTimer(o->frame, 0, GmApiTextDisplayTime(reinterpret_cast<const uint16_t*>(p)));
    }
    AtBaseShow(o);
    FrameInvalidateLayers(o->frame, 0xFFFFFFFFu);
}

void AtMonologRefilter(AtMonolog* o, uint32_t mode) {
    // Both arrays are empty until the text has been decoded. A mode change in that time loses
    // nothing, because AtMonologOnText asks for the current mode itself. The running display time
    // is not touched by a refilter.
    if (!o->processed.count || !o->raw.count) return;
    Process(o, mode);
    FrameInvalidate(o->frame);
}

FrameSize AtMonologMeasure(AtMonolog* o, FrameSize available) {
    // A width of zero or less counts as no limit given: 0 and 400 both yield 256, while 100 stays
    // 100. A height of zero or less is likewise replaced by a very large one.
    const float w = std::min(available.width > 0 ? available.width : AT_MONOLOG_MAX_WIDTH, AT_MONOLOG_MAX_WIDTH);
    FrameSize m{0, 0};
    if (HasText(o))
        m = FrameMeasureText(o->frame, o->processed.data, o->processed.count - 1,
                             FrameRect{0, 0, w, available.height > 0 ? available.height : 10000.0f}, 0, -1, 0,
                             nullptr);
    // One unit of room for each side, so an empty text still measures 2 by 2.
    return {m.width + 2, m.height + 2};
}

// Centres the tail on the anchor but keeps it clear of both corners. For a bubble from 100 to 200,
// an anchor of 50 gives 146, so the tail spans 146 to 154. An anchor of 95 is held at 188, ending
// 4 short of the right edge, and an anchor of 2 is held at 104.
float AtMonologTailLeft(float left, float right, float anchor) {
    const float width = right - left;
    const float a = std::max(std::min(anchor, width), 0.0f);
    const float t = std::min(a - kCorner, width - (kCorner + kTail));
    return left + std::max(t, kCorner);
}

void AtMonologDraw(AtMonolog* o, const FrameContentRecord* content) {
    if (!(content->layers & kLayerContent)) return;
    const float left = content->outer[0], lower = content->outer[1], right = content->outer[2],
                upper = content->outer[3];
    if (o->material) {
        // The speaker's projected x minus the bubble's own x is the anchor within the bubble. The
        // result is made relative to the left edge again for the columns below.
        const float tail = AtMonologTailLeft(left, right, o->projected.x - o->pos.x) - left;
        // Six columns by four rows stretch the texture without distorting corners or tail: only
        // the columns on both sides of the tail and the middle row change size. A bubble from 0 to
        // 100 with its tail at 46 has columns at 0, 4, 46, 54, 96 and 100. The order must match kU
        // and kV.
        const float xs[6] = {left, left + kCorner, left + tail, left + tail + kTail, right - kCorner, right};
        // Rows run from the top down while y grows upwards. The lowest band is as high as the
        // bottom inset, so the text area ends above the tail.
        const float ys[4] = {upper, upper - kCorner, lower + kTailBand, lower};
        struct Vertex {
            float x, y, z, u, v;
        };
        Vertex v[24];
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 6; ++c) v[r * 6 + c] = {xs[c], ys[r], 0, kU[c], kV[r]};
        uint16_t idx[90];
        uint32_t n = 0;
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 5; ++c) {
                // The cell's corners are a and b on the upper row, d and e below them. The first
                // cell gives the triangles 0, 1, 7 and 0, 7, 6; 15 cells of 6 indices fill the 90
                // exactly.
                const uint16_t a = uint16_t(r * 6 + c), b = uint16_t(a + 1), d = uint16_t(a + 6), e = uint16_t(a + 7);
                for (uint16_t i : {a, b, e, a, e, d}) idx[n++] = i;
            }
        Fvf fvf{};
        uint32_t size = 0;
        GrFvfCompose(false, 1, 0, &fvf, &size);
        HGrGeoset geoset = GrGeosetCreate(24, fvf, v, 90, idx, 0);
        if (geoset) {
            Handle material = o->material;
            HGrModel model = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
            HandleClose(geoset);
            if (model) {
                GrModelSetTag(model, FRAME_MODEL_TAG);
                GrModelSetLayer(model, FRAME_MODEL_LAYER);
                // The mesh takes the frame's alpha through its model colour: 0.5 gives 127, so
                // 0x7FFFFFFF. The limit of 255 keeps larger values from losing bits in the shift.
                const uint32_t alpha = uint32_t(std::floor(FrameGetAlpha(o->frame) * 255.0f));
                const uint32_t colour = (std::min(alpha, 255u) << 24) | 0xFFFFFFu;
                GrModelSetColor(model, &colour);
                HandleRecord* m = model;
                FrameAddModels(o->frame, 1, &m, 0);
            }
        }
    }
    // Stands outside the material check, so the text is drawn even when there is no mesh.
    if (HasText(o))
        FrameAddText(o->frame, o->processed.data, uint32_t(-1), FrameRect{0, 0, content->width, content->height}, 0,
                     -1, 0, kWhite, nullptr, nullptr, 0);
}

uint32_t AtMonologFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // Looked up before the switch, so the creation case cannot rely on it and uses what AtBaseMake
    // returns; the other cases check it for null.
    auto* o = rec->frame ? static_cast<AtMonolog*>(AtBaseFromFrame(rec->frame)) : nullptr;
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= 1;
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT:
            if (o && w) AtMonologDraw(o, reinterpret_cast<const FrameContentRecord*>(w));
            return 0;
        case FRAME_MSG_CREATE:
            AtMonologCreate(AtBaseMake<AtMonolog>(rec->frame), reinterpret_cast<const AtMonologRecord*>(w));
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            AtBaseRelease(rec->frame);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_INSETS_QUERY:
            if (w) std::copy(kInsets, kInsets + 4, reinterpret_cast<float*>(w));
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (o && n && n->childId == AT_MONOLOG_CHILD_TEXT && n->code == CTL_TEXT_NOTIFY_DECODED)
                AtMonologOnText(o);
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY:
            if (o && w) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                AtBaseAnswerSize(w, AtMonologMeasure(o, FrameSize{q->availWidth, q->availHeight}));
            }
            return 0;
        case FRAME_MSG_TIMER:
            if (w && reinterpret_cast<const FrameTimerInfo*>(w)->timerId == 0) {
                // Stopping the timer first keeps a further expiry from starting the fade again
                // from full alpha.
                FrameKillTimer(rec->frame, 0);
                FrameFade(rec->frame, 1.0f, 0.0f, kFadeSeconds, kFadeDestroy);
            }
            return 0;
        case FRAME_MSG_FRAME_UPDATE:
            return 0;
        case AT_MSG_CHAT_FILTER:
            if (o && w) AtMonologRefilter(o, *reinterpret_cast<const uint32_t*>(w));
            return 0;
        default:
            return AtBaseProc(rec, w, l);
    }
}
