// The salvage window (see InvSalvage.h).
#include "Ui/Game/Inventory/InvSalvage.h"

#include <algorithm>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/PlaceholderInvSalvageRow.h"

// Offers the salvage of one item with one kit: up to three choices and, where allowed, the plain
// materials. OnCreate turns the offer into list rows, and the list's selection reaches Select,
// which rewrites the note and its chance. The salvage button runs Salvage, which sends the chosen
// row, sends the request for materials, or asks first with a box whose answer comes back through
// OnChildNotify. Target and kit are kept as ids and may vanish while the window is open, so they
// are looked up again at each use.
uint32_t InvSalvageChance(uint32_t rank45, uint32_t rank46, uint32_t kitKind) {
    if (kitKind == INV_SALVAGE_KIND_NO_MATERIALS) return 0;
    // 50 % less 3 % per rank, in whole percent counted in integers, never
    // below none (ranks of 9 and 8 would otherwise give a negative chance).
    const uint64_t less = 3ull * (uint64_t(rank45) + rank46);
    // Ranks of 5 and 4 give 27 less, a chance of 23; ranks of 9 and 8 give 51, so the test comes
    // before the subtraction, which would wrap. The sum is made in 64 bits, so no pair of ranks
    // overflows it.
    return less >= 50 ? 0 : uint32_t(50 - less);
}

namespace {

constexpr const char* kSource = "InvSalvage";
constexpr uint32_t kTextStyle = 0x300, kCancelStyle = 0x20000, kSalvageStyle = 0x20300, kListStyle = 0x18300,
                   kRowStyle = 0x200;
constexpr uint32_t kOfferNoMaterials = 0x100 | 0x1000, kTargetShownInRow = 0x80000, kModelNoMaterials = 1498;
constexpr uint32_t kNameFlags = 255, kTargetNameFlags = 1;
constexpr uint32_t kHandSlots = 2;  // equipment slots 0 and 1 hold the weapons
constexpr uint32_t kTrackA = 45, kTrackB = 46;
// The buttons Confirm labels yes and no; the box reports them under these codes, so the two must
// be changed together.
constexpr uint32_t kBoxYes = DLG_MSG_RESULT_BUTTON6, kBoxNo = DLG_MSG_RESULT_BUTTON4;

// Shared by the salvage windows: made on FRAME_MSG_PROC_FIRST_USE, closed on
// FRAME_MSG_LAST_FRAME_GONE, and null if the images could not be made, which ShowCell tests.
HFrameImageList s_images = nullptr;

bool Known(uint32_t item) { return item && ItemCliItemExists(item); }

// The current rank number of a title track, 0 for a track the character
// does not hold.
uint32_t RankOf(uint32_t track) {
    const CharCliTitleTrackRecord* t = CharCliTitleTrack(track);
    if (!t) return 0;
    // The third word of the track record is the key of its rank record. A missing record counts as
    // rank 0, which takes nothing off the chance.
    const CharCliTitleRankRecord* r = CharCliTitleRank(t->words[2]);
    return r ? r->rank : 0;
}

class CInvSalvage : public CUiFrame {
public:
    void OnCreate(uintptr_t w) override {
        InvSalvageRecord r{};
        if (const auto* p = reinterpret_cast<const InvSalvageRecord*>(w)) r = *p;
        else LogMsgA(LOG_LEVEL_ERROR, "%s: opened without an offer; it offers nothing", kSource);
        // Set before anything else, as the checks for the note and the materials row and Select
        // read them.
        target_ = r.target, kit_ = r.kit;
        multi_ = Known(target_) && ItemCliItemGetQuantity(target_) > 1;
        const uint16_t* name = Known(r.offer) ? ItemCliItemGetDescription(r.offer, kNameFlags, 0) : TextEncodeId(1);
        // The note and the image are created before the list gets its rows: adding the first row
        // selects it, and Select then looks up both to bring them up to date.
        if (NoteAllowed()) Text(INV_SALVAGE_CHILD_NOTE);
        Button(INV_SALVAGE_CHILD_CANCEL, kCancelStyle, INV_SALVAGE_TEXT_CANCEL);
        Button(INV_SALVAGE_CHILD_SALVAGE, kSalvageStyle, INV_SALVAGE_TEXT_TITLE);
        if (const FrameId image = FrameCreate(frame, kTextStyle, INV_SALVAGE_CHILD_IMAGE, CtlImgProc, 0, nullptr))
            ShowCell(image, 0);
        const FrameId list = FrameCreate(frame, kListStyle, INV_SALVAGE_CHILD_LIST, CtlSelFrameListProc, 0, nullptr);
        bool any = false;
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t item = r.choices[i];
            // An empty choice gets no row, and the others keep their index as row id: {0, x, 0}
            // makes one row with id 1, and Salvage sends that 1.
            if (!item) continue;
            // Stored before the row is added, because the selection it causes reaches Select,
            // which ignores a row whose choice is still 0.
            choices_[i] = item;
            if (list) CtlFrameListAddItem(list, kRowStyle, i, InvSalvageRowProc, reinterpret_cast<uintptr_t>(&item));
            any = true;
        }
        // Added last, so that a choice, if there is one, is selected at first.
        if (MaterialsAllowed(r.offer) && list) {
            const uint32_t shown = Known(target_) && (ItemCliItemGetInfo(target_)->itemFlags & kTargetShownInRow) ? target_ : 0;
            CtlFrameListAddItem(list, kRowStyle, INV_SALVAGE_ROW_MATERIALS, InvSalvageRowProc,
                                reinterpret_cast<uintptr_t>(&shown));
        }
        const uint32_t header = multi_ ? INV_SALVAGE_TEXT_HEADER_MULTI
                                : any  ? INV_SALVAGE_TEXT_HEADER_CHOICE
                                       : INV_SALVAGE_TEXT_HEADER_NONE;
        if (const FrameId h = Text(INV_SALVAGE_CHILD_HEADER))
            CtlTextMlSetText(h, TextEncodeIdArgs(header, TEXT_PARAM_SEG1, name, TEXT_PARAM_END));
        FrameRegisterBroadcast(frame, ITEMCLI_NOTE_SLOT_LEFT);
        // The list selects its first row as it is added (and tells it);
        // without rows the note tells of the materials.
        uint32_t row = 0;
        if (!list || !CtlFrameListGetSelection(list, &row)) Select(INV_SALVAGE_ROW_MATERIALS);
    }

    void OnDestroy() override {
        FrameUnregisterBroadcast(frame, ITEMCLI_NOTE_SLOT_LEFT);
        // The game view forgets the target and kit it remembered at the drop;
        // a stack keeps them for the next item of the stack.
        if (!multi_) {
            const uint32_t none[2] = {0, 0};
            FrameBroadcast(INV_NOTIFY_SALVAGE, reinterpret_cast<uintptr_t>(none), 0);
        }
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
        *result = 0;
        switch (rec->msg) {
        case FRAME_MSG_PROC_FIRST_USE: {
            char16_t file[4];
            FileNameFromId(INV_SALVAGE_IMAGES, file);
            s_images = FrameImageListCreateNamed(17, 7, 0, 64, 64, 256, 64, file, 3);
            return false;
        }
        case FRAME_MSG_LAST_FRAME_GONE:
            if (s_images) HandleClose(s_images), s_images = nullptr;
            return false;
        case FRAME_MSG_CLOSE_QUERY:
            // A close (the close box, Escape) is the cancel button's.
            if (l) *reinterpret_cast<uint32_t*>(l) = 1;
            // Pressing the button instead of destroying the window here makes a close also send
            // the cancel message.
            if (const FrameId b = FrameGetChild(frame, INV_SALVAGE_CHILD_CANCEL)) FrameSendMessage(b, CTL_BTN_ACTIVATE, 0, 0);
            return true;
        case ITEMCLI_NOTE_SLOT_LEFT: {
            // The kit used up or moved: nothing can be salvaged with it.
            const auto* n = reinterpret_cast<const uint32_t*>(w);
            // The second word is the item that left its slot. A window already being destroyed is
            // left alone, so it is not destroyed twice.
            if (n && kit_ && n[1] == kit_ && !FrameIsDestroying(frame)) FrameDestroy(frame);
            return true;
        }
        default: return false;
        }
    }

    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n) return;
        switch (n->childId) {
        case INV_SALVAGE_CHILD_LIST:
            if (n->code == CTL_FRAMELIST_NOTIFY_SELECTED) Select(uint32_t(n->wparam));
            break;
        case INV_SALVAGE_CHILD_CANCEL:
            if (n->code != 6) break;
            // The item client's message 126 cancels a salvage offer.
            ItemCliSendSalvageConfirm();
            FrameDestroy(frame);
            break;
        case INV_SALVAGE_CHILD_SALVAGE:
            if (n->code == 6) Salvage();
            break;
        case INV_SALVAGE_CHILD_BOX:
            // Salvage hid the window before it asked, so a no has to show it again.
            if (n->code == kBoxYes) Materials();
            else if (n->code == kBoxNo) FrameShow(frame, true);
            break;
        default: break;
        }
    }

    // Gaps of half a font height: the header along the top, the list below
    // it, the materials image and the note below the list, and the two
    // buttons along the lower edge at the right (cancel rightmost).
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        if (!info) return;
        const float gap = FrameGetFontHeight(frame) / 2, width = info->width;
        const FrameSize cancel = Measure(INV_SALVAGE_CHILD_CANCEL, 0), salvage = Measure(INV_SALVAGE_CHILD_SALVAGE, 0);
        // y grows upwards from the buttons at 0. With a width of 320, a gap of 8, cancel 80 and
        // salvage 100 wide, cancel starts at 240 and salvage at 132.
        Place(INV_SALVAGE_CHILD_CANCEL, width - cancel.width, 0, cancel);
        Place(INV_SALVAGE_CHILD_SALVAGE, width - cancel.width - gap - salvage.width, 0, salvage);
        float top = info->height;
        const FrameSize header = Measure(INV_SALVAGE_CHILD_HEADER, width);
        Place(INV_SALVAGE_CHILD_HEADER, 0, top - header.height, {width, header.height});
        top -= header.height + gap;
        const FrameSize list = Measure(INV_SALVAGE_CHILD_LIST, width);
        Place(INV_SALVAGE_CHILD_LIST, 0, top - list.height, {width, list.height});
        top -= list.height + gap;
        Place(INV_SALVAGE_CHILD_IMAGE, 0, top - 32, {32, 32});
        const FrameSize note = Measure(INV_SALVAGE_CHILD_NOTE, std::max(0.0f, width - 32 - gap));
        Place(INV_SALVAGE_CHILD_NOTE, 32 + gap, top - note.height, {std::max(0.0f, width - 32 - gap), note.height});
    }

    void OnQuerySize(uintptr_t w) override {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        if (!q || !q->answer) return;
        const float gap = FrameGetFontHeight(frame) / 2;
        const FrameSize cancel = Measure(INV_SALVAGE_CHILD_CANCEL, 0), salvage = Measure(INV_SALVAGE_CHILD_SALVAGE, 0);
        const float width = std::max(320.0f, cancel.width + gap + salvage.width);
        const float note = std::max(32.0f, Measure(INV_SALVAGE_CHILD_NOTE, width - 32 - gap).height);
        q->answer[0] = width;
        // Adds up the parts OnRect stacks, so the two must change together. With a gap of 8, a
        // header of 30, a list of 60, a note of 20 (raised to the image's 32) and buttons of 24,
        // the height is 170.
        q->answer[1] = Measure(INV_SALVAGE_CHILD_HEADER, width).height + gap + Measure(INV_SALVAGE_CHILD_LIST, width).height +
                       gap + note + gap + std::max(cancel.height, salvage.height);
    }

private:
    // The note exists for a target that is not equipped, is in a hand slot
    // or is worn by the player's own character.
    bool NoteAllowed() const {
        if (!Known(target_)) return true;
        const uint32_t slot = ItemCliItemGetEquipSlot(target_);
        if (slot == ITEMCLI_EQUIP_NONE || slot < kHandSlots) return true;
        // What remains is a target worn in a slot from 2 on: a helm (slot 4) on another agent
        // leaves the window without a note.
        return ItemCliHasControlledInventory() && ItemCliItemGetInventoryAgent(target_) == ItemCliGetInventoryAgent();
    }
    bool MaterialsAllowed(uint32_t offer) const {
        // Either flag is enough. An offer that is not known blocks nothing by itself; the kit's
        // kind still decides.
        if (Known(offer) && ((ItemCliItemGetInfo(offer)->itemFlags & kOfferNoMaterials) ||
                             ItemCliItemGetModelId(offer) == kModelNoMaterials))
            return false;
        return KitKind() != INV_SALVAGE_KIND_NO_MATERIALS;
    }
    uint32_t KitKind() const { return Known(kit_) ? ItemCliItemGetSalvageKind(kit_) : 0; }

    void Select(uint32_t row) {
        // Keeps selected_ from ever naming an empty choice, so Salvage can send it unchecked.
        if (row < 3 && !choices_[row]) return;
        selected_ = row;
        const FrameId note = FrameGetChild(frame, INV_SALVAGE_CHILD_NOTE);
        const FrameId image = FrameGetChild(frame, INV_SALVAGE_CHILD_IMAGE);
        if (row == INV_SALVAGE_ROW_MATERIALS) {
            if (image) FrameEnable(image, true);
            if (note) CtlTextMlSetText(note, TextEncodeId(INV_SALVAGE_TEXT_NOTE_MATERIALS));
        } else {
            const uint16_t* target = Known(target_) ? ItemCliItemGetDescription(target_, kTargetNameFlags, 0) : TextEncodeId(1);
            const uint32_t chance = InvSalvageChance(RankOf(kTrackA), RankOf(kTrackB), KitKind());
            if (note)
                CtlTextMlSetText(note, TextEncodeIdArgs(INV_SALVAGE_TEXT_NOTE_CHANCE, TEXT_PARAM_NUM1, chance,
                                                        TEXT_PARAM_SEG1, target, TEXT_PARAM_END));
            if (image) FrameEnable(image, false);
        }
        // The new text can have another height, and OnRect places the note by its measured height.
        FrameInvalidateLayout(frame);
    }

    // The kit may have left while the player chose (the notification of
    // its slot still in flight): nothing is asked of a salvage without it.
    bool KitGone() {
        // On true the window has been destroyed, so the caller returns at once and touches no
        // member.
        if (Known(kit_)) return false;
        LogMsgA(LOG_LEVEL_NOTICE, "%s: kit %u is gone; nothing salvaged", kSource, kit_);
        FrameDestroy(frame);
        return true;
    }

    void Salvage() {
        if (KitGone()) return;
        FrameShow(frame, false);
        // Rows 0 to 2 are sent as they are. The materials row with choices {0, x, 0} goes through
        // Confirm, and without choices it is sent directly.
        if (selected_ < 3) {
            ItemCliSendMsg129(selected_);
            FrameDestroy(frame);
            return;
        }
        if (choices_[0] || choices_[1] || choices_[2]) {
            Confirm();
            return;
        }
        ItemCliSendSalvageEnd();
        // A stack stays hidden until the game view replaces or removes it.
        if (!multi_) FrameDestroy(frame);
    }

    void Materials() {
        // Asked again, as the kit may have left while the box was open. Unlike Salvage, this
        // destroys the window for a stack too.
        if (KitGone()) return;
        ItemCliSendSalvageEnd();
        FrameDestroy(frame);
    }

    void Confirm() {
        // The box has the same child id each time, so one still there is removed first.
        if (const FrameId old = FrameGetChild(frame, INV_SALVAGE_CHILD_BOX)) FrameDestroy(old);
        const FrameId box = DlgMsg(frame, INV_SALVAGE_BOX_STYLE, INV_SALVAGE_CHILD_BOX, TextEncodeId(INV_SALVAGE_TEXT_CONFIRM));
        if (!box) return;
        FrameAddHandler(box, UiCtlDlgProc, 0);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON6, INV_SALVAGE_TEXT_YES);
        DlgMsgSetTextId(box, DLG_MSG_SET_BUTTON4, INV_SALVAGE_TEXT_NO);
    }

    FrameId Text(uint32_t id) { return FrameCreate(frame, kTextStyle, id, CtlTextMlProc, 0, nullptr); }
    void Button(uint32_t id, uint32_t style, uint32_t text) {
        FrameCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
    }
    static void ShowCell(FrameId image, uint32_t cell) {
        if (!s_images) return;
        FrameCellCoords coords{};
        HandleRecord* material = FrameImageListGetCell(s_images, cell, &coords);
        if (!material) return;
        CtlImgSetImage(image, material, {32, 32}, coords.extent, coords.origin);
        // The cell's handle is given back once the image has been set, so it must not be used
        // after this.
        HandleClose(material);
    }
    // A child that was not created, such as the note, measures 0 x 0, so the layout needs no case
    // for it.
    FrameSize Measure(uint32_t id, float width) const {
        const FrameId f = FrameGetChild(frame, id);
        return f ? FrameMeasure(f, {width, 0}) : FrameSize{0, 0};
    }
    void Place(uint32_t id, float x, float y, FrameSize size) const {
        if (const FrameId f = FrameGetChild(frame, id)) FrameSetRect(f, {x, y}, size);
    }

    uint32_t target_ = 0, kit_ = 0, choices_[3] = {};
    uint32_t selected_ = INV_SALVAGE_ROW_MATERIALS;
    bool     multi_ = false;
};

}  // namespace

uint32_t InvSalvageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CInvSalvage>::Proc(rec, wparam, lparam);
}
