// The salvage window's choice rows (see PlaceholderInvSalvageRow.h).
#include "Ui/Game/Inventory/PlaceholderInvSalvageRow.h"

#include <algorithm>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

constexpr uint32_t kTextStyle = 0x300, kNameTextStyle = 7, kTextFlags = 1, kTipFlags = 255;
constexpr uint32_t kItemNoSalvageText = 0x80000;  // the item's result is told by the materials text
constexpr uint32_t kSelectedCell = 13, kMaterialsPicture = 3;
constexpr uint32_t kIconLayer = 0;

// The two image lists all rows share, made with the first row and released
// with the last.
HFrameImageList s_cells = nullptr, s_pictures = nullptr;
uint32_t        s_rows = 0;

void ListsAcquire() {
    // The count goes up on each call, but only the call that finds it at 0 goes on to make the
    // lists.
    if (s_rows++) return;
    CpsDescription d{};
    // When the description can't be read, the && stops before the appearance lookup and the male
    // file is used.
    const bool female = CpsGetDescription(nullptr, &d) && CharCliAppearanceGetField(6, d.words[0]) != 0;
    char16_t name[4];
    FileNameFromId(female ? INV_SLOT_FILE_FEMALE : INV_SLOT_FILE_MALE, name);
    s_cells = FrameImageListCreateNamed(19, 7, 0, 52, 64, 256, 256, name, 20);
    FileNameFromId(INV_SALVAGE_ROW_PICTURES, name);
    s_pictures = FrameImageListCreateNamed(17, 7, 0x12, 64, 64, 256, 64, name, 11);
}

void ListsRelease() {
    // The first test keeps a release without rows from wrapping the unsigned count; after that,
    // only the release that brings it to 0 closes the lists.
    if (!s_rows || --s_rows) return;
    // A closed list is set back to null because OnContent and ShowCell take null to mean there is
    // nothing to draw from.
    for (HFrameImageList* l : {&s_cells, &s_pictures})
        if (*l) HandleClose(*l), *l = nullptr;
}

class CInvSalvageRow : public CUiFrame {
public:
    // Makes the name child for both sorts of row, but the description child only for an item that
    // shows its own texts. OnRect later picks its layout by whether that child exists.
    void OnCreate(uintptr_t w) override {
        ListsAcquire();
        if (w) item_ = *reinterpret_cast<const uint32_t*>(w);
        // An id the item client doesn't know becomes 0 here, so the row falls back to the
        // materials picture and text, and the item lookups below are skipped.
        if (item_ && !ItemCliItemExists(item_)) item_ = 0;
        const FrameId name = Text(INV_SALVAGE_ROW_CHILD_NAME);
        if (name) FrameSetTextStyle(name, kNameTextStyle);
        if (item_) {
            const GmCtlItemImageParams params{0, 0, 0, 0};
            FrameCreate(frame, 0, INV_SALVAGE_ROW_CHILD_ICON, GmCtlItemImageProc, reinterpret_cast<uintptr_t>(&params),
                        nullptr);
            const GmCtlItemImageShow show{0, item_, GM_ITEM_SOURCE_ITEM};
            if (const FrameId icon = FrameGetChild(frame, INV_SALVAGE_ROW_CHILD_ICON))
                FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SHOW, reinterpret_cast<uintptr_t>(&show), 0);
        } else if (const FrameId picture = FrameCreate(frame, 0, INV_SALVAGE_ROW_CHILD_ICON, CtlImgProc, 0, nullptr)) {
            ShowCell(picture, s_pictures, kMaterialsPicture);
        }
        // The test for 0 has to come first: it keeps the item info from being looked up and
        // dereferenced for the materials row.
        const bool plain = !item_ || (ItemCliItemGetInfo(item_)->itemFlags & kItemNoSalvageText);
        if (plain) {
            if (name) CtlTextMlSetText(name, TextEncodeId(INV_SALVAGE_ROW_TEXT_MATERIALS));
        } else {
            const FrameId desc = Text(INV_SALVAGE_ROW_CHILD_DESC);
            // Both start null, and a text still null after the call is not set on its child.
            const ItemCliText16 *d = nullptr, *n = nullptr;
            ItemCliItemGetTextsDefault(item_, kTextFlags, 0, &d, &n);
            if (name && n) CtlTextMlSetText(name, n);
            if (desc && d) CtlTextMlSetText(desc, d);
        }
        FrameRegisterBroadcast(frame, INV_NOTIFY_ITEM_REDRAW);
        SetTooltip();
    }
    // Undoes OnCreate: the broadcast registration ends, and one ListsRelease balances the one
    // ListsAcquire. An extra release would close the lists while other rows still draw from them.
    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, INV_NOTIFY_ITEM_REDRAW);
        ListsRelease();
    }

    // Handled messages answer 0 through result; the selected state goes out through lparam
    // instead.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case CTL_FRAMELIST_ITEM_MSG_UNSELECTED: Select(false); return true;
        case CTL_FRAMELIST_ITEM_MSG_SELECTED: Select(true); return true;
        case INV_SALVAGE_ROW_MSG_SET_ITEM:
            // Stored before SetTooltip runs, which reads item_ to choose between setting and
            // clearing the tip.
            item_ = uint32_t(w);
            SetTooltip();
            FrameInvalidate(frame);
            return true;
        case INV_SALVAGE_ROW_MSG_GET_SELECTED:
            if (l) *reinterpret_cast<uint32_t*>(l) = selected_;
            return true;
        case INV_NOTIFY_ITEM_REDRAW: FrameInvalidate(frame); return true;
        default: return false;
        }
    }

    // Selected: the slot's selected cell behind the icon, its bottom half a
    // font height above the row's lower edge, and the selection art around
    // the row.
    void OnContent(uintptr_t w) override {
        const auto* r = reinterpret_cast<const FrameContentRecord*>(w);
        if (!r || !selected_) return;
        // The same inset as in OnRect, so the cell lies exactly behind the icon: with a font
        // height of 16 it runs from y 8 to y 56.
        const float inset = FrameGetFontHeight(frame) / 2;
        if (s_cells)
            FrameAddImageListCell(frame, {0, inset, INV_SALVAGE_ROW_ICON_WIDTH, inset + INV_SALVAGE_ROW_ICON_HEIGHT},
                                  s_cells, kSelectedCell, kIconLayer, nullptr);
        if (const GmCtlSelectionArtProc art = GmCtlSelectionGetArt())
            art(frame, {0, 0, r->width, r->height}, kIconLayer, 1, FrameIsMouseOver(frame) ? 1 : 0, nullptr);
    }

    // A press doesn't select the row by itself. It only asks the parent, and selected_ changes
    // when the selected or unselected message comes back to Handle.
    void OnMouseDown(uintptr_t) override { FrameNotifyParent(frame, CTL_FRAMELIST_ITEM_SELECT, 0, 0); }

    // The icon at the left, half a font height in; beside it the name with
    // the description below it, or the single text centred across the row.
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info || info->width <= 0 || info->height <= 0) return;
        const float inset = FrameGetFontHeight(frame) / 2;
        Place(INV_SALVAGE_ROW_CHILD_ICON, 0, inset, INV_SALVAGE_ROW_ICON_WIDTH, INV_SALVAGE_ROW_ICON_HEIGHT);
        // With a font height of 16 the inset is 8 and the texts start at x 47, which leaves 193 of
        // a 240 wide row. The clamp keeps the width from going negative in a row narrower than
        // that.
        const float left = INV_SALVAGE_ROW_ICON_WIDTH + inset, width = std::max(0.0f, info->width - left);
        const FrameSize name = Measure(INV_SALVAGE_ROW_CHILD_NAME, width);
        // No description child means a single text, centred in the height: a text 16 high in a row
        // of 64 sits at y 24.
        if (!FrameGetChild(frame, INV_SALVAGE_ROW_CHILD_DESC)) {
            Place(INV_SALVAGE_ROW_CHILD_NAME, left, (info->height - name.height) / 2, width, name.height);
            return;
        }
        const FrameSize desc = Measure(INV_SALVAGE_ROW_CHILD_DESC, width);
        // y grows upwards, so the texts are stacked by subtracting from the top. In a row of 64
        // with inset 8, a name 16 high goes to y 40 and a description 20 high below it to y 20.
        const float top = info->height - inset;
        Place(INV_SALVAGE_ROW_CHILD_NAME, left, top - name.height, width, name.height);
        Place(INV_SALVAGE_ROW_CHILD_DESC, left, top - name.height - desc.height, width, desc.height);
    }
    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float inset = FrameGetFontHeight(frame) / 2;
        // Without a positive available width the row assumes 240. The texts are measured at the
        // width OnRect will give them, so that their wrapped height fits.
        const float width = q->availWidth > 0 ? q->availWidth : 240.0f, textWidth = width - INV_SALVAGE_ROW_ICON_WIDTH - inset;
        const float texts = Measure(INV_SALVAGE_ROW_CHILD_NAME, textWidth).height +
                            Measure(INV_SALVAGE_ROW_CHILD_DESC, textWidth).height;
        q->answer[0] = width;
        // The taller of icon and texts decides, with an inset above and below: for inset 8, texts
        // 40 high give 48 + 16 = 64, and texts 60 high give 76.
        q->answer[1] = std::max(INV_SALVAGE_ROW_ICON_HEIGHT, texts) + 2 * inset;
    }

private:
    void Select(bool on) {
        selected_ = on;
        // The selected cell drawn behind the icon takes the place of the
        // icon's own background.
        if (item_)
            if (const FrameId icon = FrameGetChild(frame, INV_SALVAGE_ROW_CHILD_ICON))
                FrameSendMessage(icon, GM_ITEM_IMAGE_MSG_SET_FLAGS, on ? uint32_t(GM_ITEM_IMAGE_NO_BACKGROUND) : 0u, 0);
        FrameInvalidate(frame);
    }
    // Brings the tooltip in line with item_; it must run again whenever the item changes, as
    // OnCreate and the set-item message do. Without an item the old tip is cleared, so none stays
    // behind.
    void SetTooltip() {
        if (!item_) {
            FrameClearTooltip(frame);
            return;
        }
        const GmTipItemParams tip{item_, kTipFlags};
        FrameSetTooltip(frame, 0, GmTipItemProc, &tip, sizeof tip);
        FrameSetTooltipPlacement(frame, 12, 3, {0, 0});
    }
    FrameId Text(uint32_t id) {
        const FrameId t = FrameCreate(frame, kTextStyle, id, CtlTextMlProc, 0, nullptr);
        if (t) FrameSetMouseMask(t, 0, ~0u);
        return t;
    }
    // Shows one cell of a list in an image control. A missing list or cell leaves the control as
    // it was.
    static void ShowCell(FrameId image, HFrameImageList list, uint32_t cell) {
        if (!list) return;
        FrameCellCoords coords{};
        HandleRecord* material = FrameImageListGetCell(list, cell, &coords);
        if (!material) return;
        CtlImgSetImage(image, material, {64, 64}, coords.extent, coords.origin);
        // The cell lookup hands over a handle that is closed here, after the image has been set
        // from it.
        HandleClose(material);
    }
    // A missing child measures as 0 by 0, which lets OnQuerySize add the description's height
    // without asking whether there is one.
    FrameSize Measure(uint32_t id, float width) const {
        const FrameId f = FrameGetChild(frame, id);
        return f ? FrameMeasure(f, {width, 0}) : FrameSize{0, 0};
    }
    // Skips a child that doesn't exist, so OnRect need not check that each creation succeeded.
    void Place(uint32_t id, float x, float y, float w, float h) const {
        if (const FrameId f = FrameGetChild(frame, id)) FrameSetRect(f, {x, y}, {w, h});
    }

    // 0 stands for the materials row throughout the class.
    uint32_t item_ = 0;
    bool     selected_ = false;
};

}  // namespace

uint32_t InvSalvageRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvSalvageRow>::Proc(rec, wparam, lparam);
}
