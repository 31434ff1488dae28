/*
 * Builds a carousel of two cards with back and next buttons and turns their notifications into
 * messages to the parent frame. The two chapter masks are read once at creation and decide from
 * then on which card is open: AddCard dims the picture of a closed one, and ShowNotice reacts to
 * closed ones alone. The selection itself lives in the carousel, and Next asks for it at the
 * moment it is needed. Card indices 0 and 1 run through the masks, the card table and the carousel
 * alike, so their order must agree everywhere.
 */
#include "Ui/Pregame/UiPvpChoice.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Pregame/UiArt.h"
#include "Ui/Pregame/UiCardSelect.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr const char16_t* kForm = u"CharCreate-PvpPvm";
constexpr uint32_t kTextTitle = 379, kTextBack = 27, kTextNext = 28;
constexpr uint32_t kTextPveCaption = 380, kTextPvpCaption = 382;
constexpr uint32_t kTextPveNotice = 384, kTextPvpNotice = 85988;
constexpr uint32_t kStyleBack = 0x22000, kStyleNext = 0x24000, kStyleText = 0x24000, kStyleCards = 128;
constexpr int32_t  kCardsLayer = -1, kTitleLayer = 1;
constexpr uint32_t kCardsTextStyle = 9;
// Pictures are editable textures (a closed card's copy is dimmed) in a
// one-texture material.
constexpr uint32_t kPictureFlags = 64, kPictureMaterialFlags = 0x380;
constexpr float    kNoticeFade = 0.5f;
constexpr uint32_t kFadeFromStart = 4;

// The sound handle is closed as soon as playing has started; a null handle, when nothing could be
// played, is skipped.
void PlaySound(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

struct CardDef {
    uint32_t        picture, caption, notice, noticeText;
    const char16_t* noticeName;
};
// Indexed by card, so the rows must stay in the order of UI_PVP_CHOICE_CARD_PVE (0) and
// UI_PVP_CHOICE_CARD_PVP (1), the same order as masks_.
constexpr CardDef kCards[2] = {
    {UI_PVP_CHOICE_PICTURE_PVE, kTextPveCaption, UI_PVP_CHOICE_PVE_NOTICE, kTextPveNotice, u"TxtPvmRestrict"},
    {UI_PVP_CHOICE_PICTURE_PVP, kTextPvpCaption, UI_PVP_CHOICE_PVP_NOTICE, kTextPvpNotice, u"TxtPvpRestrict"},
};

class CUiPvpChoice : public CUiFrame {
public:
    void OnCreate(uintptr_t) override {
        // The masks come first because AddCard below asks Open() whether to dim a picture.
        masks_[0] = MsCliGetChapterMask();
        masks_[1] = MsCliGetPvpChapterMask();
        FrameCreate(frame, kStyleBack, UI_PVP_CHOICE_BACK, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(kTextBack)), u"Back");
        FrameCreate(frame, kStyleNext, UI_PVP_CHOICE_NEXT, UiCtlBtnProc,
                    reinterpret_cast<uintptr_t>(TextEncodeId(kTextNext)), u"Next");
        const FrameId title = FrameCreate(frame, kStyleText, UI_PVP_CHOICE_TITLE, CtlTextProc, 0, u"Title");
        CtlTextSetText(title, TextEncodeId(kTextTitle));
        FrameSetLayer(title, kTitleLayer);
        // The carousel gets a pointer to this local, which is gone once OnCreate returns.
        const UiCardSelectParams params{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};
        // Style 128 covers the whole frame: the carousel needs no form entry.
        cards_ = FrameCreate(frame, kStyleCards, UI_PVP_CHOICE_CARDS, UiCardSelectProc,
                             reinterpret_cast<uintptr_t>(&params), nullptr);
        FrameSetLayer(cards_, kCardsLayer);
        FrameSetTextStyle(cards_, kCardsTextStyle);
        // Cards are added in index order after cards_ is set: captions address a card by this
        // index, and notifications are matched to kCards with it.
        for (uint32_t i = 0; i < 2; ++i) AddCard(i);
        int32_t first = -1;
        // The first open card is preselected, the PvE one winning if both are open. With masks 0
        // and 5, for example, card 1 is selected; with both zero no select message is sent.
        if (masks_[0]) first = UI_PVP_CHOICE_CARD_PVE;
        else if (masks_[1]) first = UI_PVP_CHOICE_CARD_PVP;
        if (first >= 0) FrameSendMessage(cards_, UI_CARD_MSG_SELECT, uintptr_t(first), 0);
        FrameApplyForm(frame, kForm);
    }
    void OnContent(uintptr_t w) override {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
        if (c && (c->layers & 1)) UiArtAddBanner(frame, c->width, 0);
    }
    void OnEnable(uintptr_t w) override {
        // cards_ is 0 until OnCreate has made the carousel, so being enabled before that sends
        // nothing.
        if (w && cards_) FrameSendMessage(cards_, UI_CARD_MSG_RESTART, 0, 0);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->code < FRAME_NOTIFY_FIRST_USER) return;
        switch (n->childId) {
        case UI_PVP_CHOICE_CARDS: {
            const auto* r = reinterpret_cast<const UiCardNotifyRecord*>(n->wparam);
            if (!r) return;
            // Highlight carries the hover state in its flag. A select notification moves on only
            // with a non-zero flag, and then without the button sound.
            if (n->code == UI_CARD_NOTIFY_HIGHLIGHT) ShowNotice(r->index, r->flag != 0);
            else if (n->code == UI_CARD_NOTIFY_SELECT && r->flag) Next(false);
            return;
        }
        case UI_PVP_CHOICE_BACK:
            if (n->code != 6) return;
            // Hiding has to come before the notification, since the frame may no longer exist
            // after it.
            FrameShow(frame, false);
            // The parent destroys this frame as it hears back: nothing of
            // the controller is used after the notification.
            FrameNotifyParent(frame, UI_PVP_CHOICE_NOTIFY_BACK, 0, 0);
            PlaySound(UI_PVP_CHOICE_SOUND);
            return;
        case UI_PVP_CHOICE_NEXT:
            // Code 6 is the button's press; its other notifications are ignored.
            if (n->code == 6) Next(true);
            return;
        default: return;
        }
    }

private:
    // Any bit set in the mask opens the card. There is no range check here, so callers must pass 0
    // or 1.
    bool Open(uint32_t card) const { return masks_[card] != 0; }

    // Sends one card to the carousel in two steps, picture first and caption second, because the
    // caption refers to a card already added. It relies on cards_ and masks_ being filled in.
    void AddCard(uint32_t i) {
        char16_t name[4];
        FileNameFromId(kCards[i].picture, name);
        HGrTexture texture = GrTextureCreateFromFile(name, kPictureFlags);
        ASSERT(texture != nullptr);
        // Recolours this copy of the texture, before it goes into the material.
        if (!Open(i)) GrTextureAdjustColors(texture, 0.0f, 1.0f, 0.0f, 0.3f, 0.8f);
        const int32_t op = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kPictureMaterialFlags, 0);
        ASSERT(material != nullptr);
        const UiCardAddRecord add{Open(i) ? 1u : 0u, material, 0.0f, 0.0f, 1.0f, 1.0f};
        FrameSendMessage(cards_, UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&add), 0);
        // These are the handles this function created; it gives them up once the add message has
        // been handled.
        HandleClose(material);
        HandleClose(texture);
        const UiCardCaptionRecord caption{i, 0, 0, TextEncodeId(kCards[i].caption)};
        FrameSendMessage(cards_, UI_CARD_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(&caption), 0);
    }

    // The pointer moved onto (or off) a card: a closed card's restriction
    // notice fades in (created on first use) or out.
    void ShowNotice(uint32_t card, bool hovered) {
        // Guards the two-entry tables: an index of -1 converted to unsigned becomes 4294967295 and
        // is turned away before Open reads masks_.
        if (card > 1 || Open(card)) return;
        const CardDef& def = kCards[card];
        FrameId notice = FrameGetChild(frame, def.notice);
        if (!hovered) {
            // The notice is faded, not destroyed, so the next hover finds it through FrameGetChild
            // and skips creation.
            if (notice) FrameFade(notice, 1.0f, 0.0f, kNoticeFade, 0);
            return;
        }
        bool created = false;
        if (!notice) {
            notice = FrameCreate(frame, kStyleText, def.notice, CtlTextProc, 0, def.noticeName);
            FrameAddHandler(notice, UiCtlTipProc, 0);
            CtlTextSetText(notice, TextEncodeId(def.noticeText));
            created = true;
        }
        // The form is applied again because a notice just created was not there when OnCreate
        // applied it.
        FrameApplyForm(frame, kForm);
        FrameFade(notice, 0.0f, 1.0f, kNoticeFade, created ? kFadeFromStart : 0);
    }

    // "Next" or a double click: the selected card goes to the parent, which
    // may destroy this frame while it hears it.
    void Next(bool sound) {
        // Starts at -1 so that the parent still gets a defined "none" if the carousel writes no
        // index.
        int32_t selected = -1;
        FrameSendMessage(cards_, UI_CARD_MSG_GET_SELECTED, 0, reinterpret_cast<uintptr_t>(&selected));
        FrameNotifyParent(frame, UI_PVP_CHOICE_NOTIFY_CARD, uintptr_t(intptr_t(selected)), 0);
        // Allowed after the notification because PlaySound is a free function and `sound` a
        // parameter: no member is read here.
        if (sound) PlaySound(UI_PVP_CHOICE_SOUND);
    }

    uint32_t masks_[2] = {};
    FrameId  cards_ = 0;
};

}  // namespace

uint32_t UiPvpChoiceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CUiPvpChoice>::Proc(rec, wparam, lparam);
}
