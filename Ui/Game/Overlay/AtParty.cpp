/*
 * Builds a small clickable tag over a player's agent: a count with an icon when the record counts
 * more than one, otherwise a name label for the player. The choice is not stored; layout and
 * measuring find it out from which children exist. The icons come from one image list shared by
 * the tags, which has to be created before a tag that is to show its icon.
 */
#include "Ui/Game/Overlay/AtParty.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Game/Commanders/GmNameProfLabel.h"

namespace {
constexpr const char* kSource = "AtParty";
constexpr uint32_t    kCountStyle = 0xA4000;
constexpr uint32_t    kIconStyle = 0x300;
constexpr uint32_t    kLabelStyle = 0xA300;
constexpr uint32_t    kLayoutFlags = 16;
constexpr float       kIcon = 16.0f;

Handle s_icons = nullptr;

// A tag has either the count or the label, so the first one found is the one to measure. Zero
// means that neither child exists.
FrameId Main(const AtParty* o) {
    const FrameId count = FrameGetChild(o->frame, AT_PARTY_CHILD_COUNT);
    return count ? count : FrameGetChild(o->frame, AT_PARTY_CHILD_LABEL);
}
}  // namespace

void AtPartyImageListCreate() {
    // A second creation without a close in between would overwrite the handle and lose the first
    // list.
    ASSERT_AT(!s_icons, kSource, 40);
    char16_t name[4];
    FileNameFromId(AT_PARTY_ICON_FILE, name);
    s_icons = FrameImageListCreateNamed(0, 7, 0, 16, 16, 16, 16, name, 1);
}

void AtPartyImageListClose() {
    if (s_icons) HandleClose(s_icons);
    // Clearing the handle makes a repeated close harmless and lets the list be created again.
    s_icons = nullptr;
}

// The handle is lent: AtPartyImageListClose closes it, not the caller.
Handle AtPartyImageList() { return s_icons; }

void AtPartyCreate(AtParty* o, const AtPartyRecord* rec) {
    ASSERT_AT(rec, kSource, 65);
    o->agent = CharCliPlayerGetAgent(rec->player);
    // Kept in the object and set first, because the colour messages below pass the address of this
    // field.
    o->colour = rec->colour;
    // Counts of 0 and 1 both take the label branch.
    if (rec->count > 1) {
        const FrameId count = FrameCreate(o->frame, kCountStyle, AT_PARTY_CHILD_COUNT, CtlTextProc, 0, nullptr);
        FrameSendMessage(count, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&o->colour), 0);
        CtlTextSetText(count, TextEncodeIdArgs(AT_PARTY_COUNT_TEXT, TEXT_PARAM_NUM1, rec->count, TEXT_PARAM_END));
        FrameSendMessage(count, CTL_TEXT_SET_STYLE, kLayoutFlags, 0);
        const FrameId icon = FrameCreate(o->frame, kIconStyle, AT_PARTY_CHILD_ICON, CtlImageListProc, 0, nullptr);
        // Without the shared list the icon child gets no image, but it exists and so still takes
        // its room in the layout.
        if (s_icons) {
            const CtlImageListCell cell{s_icons, 0};
            FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
        }
    } else {
        const FrameId label = FrameCreate(o->frame, kLabelStyle, AT_PARTY_CHILD_LABEL, GmNameProfLabelProc, 0, nullptr);
        FrameSendMessage(label, GM_NAME_PROF_SET_PLAYER, rec->player, 0);
        FrameSendMessage(label, GM_NAME_PROF_SET_COLOUR, reinterpret_cast<uintptr_t>(&o->colour), 0);
        FrameSendMessage(label, GM_NAME_PROF_SET_FLAGS, kLayoutFlags, 0);
    }
    FrameSetTextStyle(o->frame, 0);
    AtBaseHide(o);
    o->flags |= AT_FLAG_CLICKABLE | AT_FLAG_ABOVE_HEAD;
}

void AtPartyOnRect(AtParty* o, FrameSize size) {
    const FrameId main = Main(o);
    if (!main) return;
    const FrameSize m = FrameMeasure(main, size);
    // Both children are centred vertically on their own: in a height of 24, a text 14 high sits at
    // 5 and the icon at 4. The icon starts one unit after the text's right edge.
    FrameSetRect(main, {2, (size.height - m.height) / 2}, m);
    if (const FrameId icon = FrameGetChild(o->frame, AT_PARTY_CHILD_ICON))
        FrameSetRect(icon, {m.width + 3, (size.height - kIcon) / 2}, {kIcon, kIcon});
}

FrameSize AtPartyMeasure(AtParty* o, FrameSize available) {
    const FrameId main = Main(o);
    FrameSize s = main ? FrameMeasure(main, available) : FrameSize{0, 0};
    if (FrameGetChild(o->frame, AT_PARTY_CHILD_ICON)) {
        // The icon's 16 units and the one between it and the text; this has to match the positions
        // in AtPartyOnRect.
        s.width += 17;
        s.height = std::max(s.height, kIcon);
    }
    // Two units of margin on each side. A count of 10 by 12 with its icon gives 31 by 20, and the
    // icon then ends at 29.
    return {s.width + 4, s.height + 4};
}

uint32_t AtPartyFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    auto* o = rec->frame ? static_cast<AtParty*>(AtBaseFromFrame(rec->frame)) : nullptr;
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            AtPartyCreate(AtBaseMake<AtParty>(rec->frame), reinterpret_cast<const AtPartyRecord*>(w));
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            AtBaseRelease(rec->frame);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT:
            return 0;  // a tag draws nothing of its own
        case FRAME_MSG_CLIENT_RECT:
            if (o && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                AtPartyOnRect(o, {info->width, info->height});
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (o && w) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                AtBaseAnswerSize(w, AtPartyMeasure(o, {q->availWidth, q->availHeight}));
            }
            return 0;
        default:
            return AtBaseProc(rec, w, l);
    }
}
