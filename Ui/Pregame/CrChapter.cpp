/*
 * Builds the chapter and profession steps of character creation and the picture that opens for a
 * chapter not owned. Both steps fill a card carousel child and turn its select notification into a
 * call on the creation context. The context answers with broadcasts, on which the profession step
 * rebuilds its cards or refreshes its texts. The choice itself lives in the context, which the
 * frames hold by plain pointer, so it must outlive them.
 */
#include "Ui/Pregame/CrChapter.h"

#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Pregame/CrContext.h"
#include "Client/State/PlaceholderChNames.h"
#include "Ui/Controls/UiCtlUrl.h"
#include "Ui/Pregame/UiCardSelect.h"

namespace {

// Row chapter - 1, which is also the card index and the advertisement's creation parameter; the
// columns follow CrChapterCard: picture, advert, caption.
constexpr CrChapterCard kChapters[3] = {
    {164429, 205458, 41845},
    {164431, 164433, 41846},
    {205456, 205460, 41847},
};
// Indexed by profession - 1, as is kProfessionTexts.
constexpr uint32_t kProfessionPictures[10] = {164455, 164451, 164447, 164449, 164445,
                                              164443, 164441, 164453, 205464, 205462};
// The ids do not run in step with the professions, so they can't be computed: profession 2 has 428
// while profession 7 has 426.
constexpr uint32_t kProfessionTexts[10] = {425, 428, 429, 430, 431, 432, 426, 427, 31546, 31547};

constexpr uint32_t kCardsStyle = 0x80, kCardsTextStyle = 9;
constexpr int32_t  kCardsLayer = -1;
constexpr uint32_t kChapterPictureFlags = 64, kChapterMaterialFlags = 0x100;
constexpr uint32_t kProfessionPictureFlags = 32, kProfessionMaterialFlags = 0x180;
constexpr uint32_t kDescriptionStyle = 0x24100, kNameStyle = 0x24000, kNameTextStyle = 8;
constexpr float    kDescriptionY = 68;

constexpr uint32_t kAdvertStyleBits = 0x30, kAdvertImageStyle = 0x80, kOkStyle = 0x26000, kOkText = 23;
constexpr uint32_t kComingSoonStyle = 0x4000, kComingSoonText = 181, kAdvertTextStyle = 8, kWhite = 0xFFFFFFFF;
constexpr uint32_t kAdvertLinkKind = 11,  // the web link button's kind 11
                    kAdvertPictureFlags = 48, kAdvertMaterialFlags = 0x3E0;

// Returns a new material whose handle the caller must close. With `dim` the texture's colours are
// changed before the material is made from it.
HGrMaterial PictureMaterial(uint32_t fileId, uint32_t textureFlags, uint32_t materialFlags, bool dim) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    HGrTexture texture = GrTextureCreateFromFile(name, textureFlags);
    ASSERT(texture != nullptr);
    if (dim) GrTextureAdjustColors(texture, 0.0f, 1.0f, 0.0f, 0.3f, 0.8f);
    const int32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, materialFlags, 0);
    // The texture handle ends here, so the material is the one handle that leaves the function.
    HandleClose(texture);
    ASSERT(material != nullptr);
    return material;
}

// The old carousel is destroyed first because the new one takes the same child id. `params` goes
// in by address and the profession step passes a local, so the pointer is good only while
// FrameCreate runs.
FrameId NewCarousel(FrameId frame, const UiCardSelectParams& params) {
    if (const FrameId old = FrameGetChild(frame, CR_STEP_CHILD_CARDS)) FrameDestroy(old);
    const FrameId cards = FrameCreate(frame, kCardsStyle, CR_STEP_CHILD_CARDS, UiCardSelectProc,
                                      reinterpret_cast<uintptr_t>(&params), nullptr);
    FrameSetLayer(cards, kCardsLayer);
    FrameSetTextStyle(cards, kCardsTextStyle);
    return cards;
}

// Adds the card, then sets its caption. The caption finds its card by `index`, so the add must
// come first and `index` must equal the number of cards already added. Both records are locals,
// valid only during their message.
void AddCard(FrameId cards, uint32_t index, bool enabled, HGrMaterial material, float uMax, float vMax,
             uint32_t captionFlags, const TextWord* caption, FrameId frame) {
    const UiCardAddRecord add{enabled ? 1u : 0u, material, 0.0f, 0.0f, uMax, vMax};
    FrameSendMessage(cards, UI_CARD_MSG_ADD, reinterpret_cast<uintptr_t>(&add), 0);
    const UiCardCaptionRecord c{index, captionFlags, uint32_t(frame), caption};
    FrameSendMessage(cards, UI_CARD_MSG_SET_CAPTION, reinterpret_cast<uintptr_t>(&c), 0);
}

// ---------------------------------------------------------------- chapter
class CCrChapter : public CUiFrame {
public:
    // The context is stored before Build, which reads it for the mode and writes the chapter into
    // it.
    void OnCreate(uintptr_t w) override {
        ASSERT(w != 0);
        context_ = reinterpret_cast<CrContext*>(w);
        Build();
        FrameRegisterBroadcast(frame, CR_MSG_CHAPTER_MASKS_CHANGED);
    }
    // A rebuild also chooses anew, so a mask change replaces a clicked chapter with the highest
    // open one.
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t*) {
        if (rec->msg == CR_MSG_CHAPTER_MASKS_CHANGED) Build();
        return false;
    }
    void OnEnable(uintptr_t w) override {
        if (w) Restart();
    }
    // The meaning of n->wparam depends on the code: a pointer to a UiCardNotifyRecord for a
    // selection, the plain card index for a disabled card.
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->childId != CR_STEP_CHILD_CARDS) return;
        if (n->code == UI_CARD_NOTIFY_SELECT) {
            const auto* r = reinterpret_cast<const UiCardNotifyRecord*>(n->wparam);
            ASSERT(r && r->index < 3);
            // Card 0..2 is chapter 1..3. The context is set before the parent hears of the
            // confirmation, so the next step starts from the new chapter.
            context_->SetChapter(r->index + 1);
            if (r->flag) FrameNotifyParent(frame, CR_STEP_NOTIFY_NEXT, 0, 0);
        } else if (n->code == UI_CARD_NOTIFY_DISABLED) {
            // One advertisement at a time: while it is open, further clicks on dimmed cards do
            // nothing. The index check keeps CrAdvertProc inside kChapters.
            if (n->wparam >= 3 || FrameGetChild(frame, CR_CHAPTER_CHILD_ADVERT)) return;
            FrameCreate(frame, 0, CR_CHAPTER_CHILD_ADVERT, CrAdvertProc, n->wparam, u"Advertisement");
            FrameApplyForm(frame, u"CharCreate-Chapter");
        }
    }

private:
    void Restart() {
        if (const FrameId cards = FrameGetChild(frame, CR_STEP_CHILD_CARDS))
            FrameSendMessage(cards, UI_CARD_MSG_RESTART, 0, 0);
    }
    // Recreates all three cards, open or not, then selects the last open one. With no chapter
    // open, `selected` stays 0 and chapter 1 is set.
    void Build() {
        static const UiCardSelectParams kParams{0.5f, 0.5f, 0.0f, 0.5f, 1.0f, 5};
        const FrameId  cards = NewCarousel(frame, kParams);
        const uint32_t mask = context_->IsPvp() ? MsCliGetPvpChapterMask() : MsCliGetChapterMask();
        int32_t        selected = 0;
        for (uint32_t c = 1; c <= 3; ++c) {
            // Bit n of the mask stands for chapter n, and bit 0 is not read. Mask 0xA (bits 1 and
            // 3) opens chapters 1 and 3, dims card 1 and leaves `selected` at 2, so chapter 3 is
            // set.
            const bool        available = (mask >> c) & 1;
            const CrChapterCard& def = kChapters[c - 1];
            HGrMaterial m = PictureMaterial(def.picture, kChapterPictureFlags, kChapterMaterialFlags, !available);
            AddCard(cards, c - 1, available, m, 1.0f, 1.0f, 0, TextEncodeId(def.caption), frame);
            // Each turn makes a new material, so its handle has to be closed each turn or it would
            // leak.
            HandleClose(m);
            if (available) selected = int32_t(c - 1);
        }
        FrameSendMessage(cards, UI_CARD_MSG_SELECT, uintptr_t(selected), 0);
        // Set here directly, so the context agrees with the selected card without waiting for a
        // notification from the carousel.
        context_->SetChapter(uint32_t(selected) + 1);
    }

    // Borrowed from the creation parameter; not freed here.
    CrContext* context_ = nullptr;
};

// ---------------------------------------------------------------- profession
class CCrProfession : public CUiFrame {
public:
    // The two text children come first because Texts and FontRule look them up by id. The
    // broadcasts are registered last, when Handle can rely on the context, the cards and the
    // texts.
    void OnCreate(uintptr_t w) override {
        ASSERT(w != 0);
        context_ = reinterpret_cast<CrContext*>(w);
        const FrameId description =
            FrameCreate(frame, kDescriptionStyle, CR_PROFESSION_CHILD_DESCRIPTION, CtlTextProc, 0, nullptr);
        FrameAddHandler(description, UiCtlTipProc, 0);
        const FrameId name = FrameCreate(frame, kNameStyle, CR_PROFESSION_CHILD_NAME, CtlTextProc, 0, u"Name");
        FrameSetTextStyle(name, kNameTextStyle);
        FrameAddHandler(name, UiCtlTipProc, 0);
        Build();
        Texts();
        FrameApplyForm(frame, u"CharCreate-Profession");
        // The language gives the first font set; later ones arrive through OnFontChanged and pass
        // the same rule.
        FontRule(TextGetLanguage());
        FrameRegisterBroadcast(frame, CR_MSG_SEX_CHANGED);
        FrameRegisterBroadcast(frame, CR_MSG_CHAPTER_SET);
        FrameRegisterBroadcast(frame, CR_MSG_PROFESSION_CHANGED);
    }
    // Sex and chapter change the row of cards. A new profession refreshes the texts alone, since
    // Build selects card 0 again and would lose the card the player has just clicked.
    bool Handle(FrameMsgRecord* rec, uintptr_t, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case CR_MSG_SEX_CHANGED:
        case CR_MSG_CHAPTER_SET: Build(); Texts(); break;
        case CR_MSG_PROFESSION_CHANGED: Texts(); break;
        default: break;
        }
        return false;
    }
    void OnFontChanged(uintptr_t w) override { FontRule(uint32_t(w)); }
    void OnEnable(uintptr_t w) override {
        if (!w) return;
        if (const FrameId cards = FrameGetChild(frame, CR_STEP_CHILD_CARDS))
            FrameSendMessage(cards, UI_CARD_MSG_RESTART, 0, 0);
    }
    void OnRect(uintptr_t w) override {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        const FrameId d = FrameGetChild(frame, CR_PROFESSION_CHILD_DESCRIPTION);
        if (!info || !d) return;
        // The text may take up to half the client width, and the measured size is then centred.
        // With a width of 1000 it is offered 500; if it needs 400, it stands at x = 300.
        const FrameSize size = FrameMeasure(d, {info->width / 2, info->height});
        FrameSetRect(d, {(info->width - size.width) / 2, kDescriptionY}, size);
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!n || n->childId != CR_STEP_CHILD_CARDS || n->code != UI_CARD_NOTIFY_SELECT) return;
        const auto* r = reinterpret_cast<const UiCardNotifyRecord*>(n->wparam);
        ASSERT(r && r->index < professions_.size());
        // The card index counts open professions, so it goes through professions_: with {1, 3, 7},
        // card 1 requests profession 3. The texts don't change yet; they follow
        // CR_MSG_PROFESSION_CHANGED once the context has the new profession.
        context_->RequestProfession(professions_[r->index]);
        if (r->flag) FrameNotifyParent(frame, CR_STEP_NOTIFY_NEXT, 0, 0);
    }
    const std::vector<uint32_t>& Professions() const { return professions_; }

private:
    // Refills the carousel and professions_ together, so that entry i stays the profession of card
    // i. Changing one without the other would make clicks request the wrong profession.
    void Build() {
        const UiCardSelectParams params{0.33296212f, 1.3f, 0.0f, 0.98898900f, 1.0f,
                                        CrProfessionSlots(context_->GetChapter())};
        const FrameId cards = NewCarousel(frame, params);
        professions_.clear();
        for (uint32_t p = 1; p <= 10; ++p) {
            // Professions of other chapters get no card at all, unlike closed chapters, which are
            // shown dimmed.
            if (!context_->IsProfessionOpen(p)) continue;
            const uint32_t index = uint32_t(professions_.size());
            professions_.push_back(p);
            HGrMaterial m = PictureMaterial(kProfessionPictures[p - 1], kProfessionPictureFlags,
                                            kProfessionMaterialFlags, false);
            // The texture limits are 230/256 and 449/512, so the card shows just that upper left
            // part of the picture.
            AddCard(cards, index, true, m, 0.8984375f, 0.876953125f, 1, TextEncodeId(ConstCharGetProfessionCardTextId(p)),
                    frame);
            HandleClose(m);
        }
        FrameSendMessage(cards, UI_CARD_MSG_SELECT, 0, 0);
    }
    void Texts() {
        const uint32_t p = context_->GetProfession();
        // Without a profession in 1..10 there is no text to look up, and both lines keep what they
        // showed.
        if (p < 1 || p > 10) return;
        const uint32_t nameId = ConstCharGetProfessionNameId(p);
        CtlTextSetText(FrameGetChild(frame, CR_PROFESSION_CHILD_NAME), TextEncodeId(nameId));
        // The description takes the profession's name as its first text argument; TEXT_PARAM_END
        // closes the argument list.
        CtlTextSetText(FrameGetChild(frame, CR_PROFESSION_CHILD_DESCRIPTION),
                       TextEncodeIdArgs(CrProfessionDescription(p), TEXT_PARAM_SEG1, TextEncodeId(nameId),
                                        TEXT_PARAM_END));
    }
    // Called at creation and at each font change; a missing name line is passed over.
    void FontRule(uint32_t fontSet) {
        if (const FrameId name = FrameGetChild(frame, CR_PROFESSION_CHILD_NAME))
            FrameEnable(name, CrProfessionNameShown(fontSet));
    }

    CrContext*            context_ = nullptr;
    // Profession number by card index, in the order the cards were added.
    std::vector<uint32_t> professions_;
};

// ---------------------------------------------------------------- advertisement
class CCrAdvert : public CUiFrame {
public:
    // Adds bits to the style the creator gave and keeps the others.
    static void StyleQuery(FrameClassInfo* info) { *info->style |= kAdvertStyleBits; }
    // The creation parameter is the card index itself, 0..2, not a pointer as in the two steps. A
    // picture that can't be loaded leaves the image child without a picture, and the button and
    // texts are still created.
    void OnCreate(uintptr_t w) override {
        ASSERT(w < 3);
        const CrChapterCard& def = kChapters[w];
        const FrameId image = FrameCreate(frame, kAdvertImageStyle, CR_ADVERT_CHILD_IMAGE, CtlImgProc, 0, nullptr);
        char16_t name[4];
        FileNameFromId(def.advert, name);
        // The image control draws a material: the picture goes in as one,
        // with the advertisement's blend.
        if (HGrTexture texture = GrTextureCreateFromFile(name, kAdvertPictureFlags)) {
            const int32_t op = 0;
            HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kAdvertMaterialFlags, 0);
            // Closed before the material is checked, so the texture handle is released even when
            // no material could be made.
            HandleClose(texture);
            if (material) {
                // 0.7802734375 of 1024 is 799, so the image shows 799 columns and the full 512
                // rows.
                CtlImgSetImage(image, material, {1024, 512}, {0.7802734375f, 1.0f}, {0, 0});
                HandleClose(material);
            }
        }
        FrameCreate(frame, kOkStyle, CR_ADVERT_CHILD_OK, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(kOkText)),
                    u"Ok");
        const FrameId soon = FrameCreate(frame, kComingSoonStyle, CR_ADVERT_CHILD_COMING_SOON, CtlTextProc, 0,
                                         u"ComingSoon");
        FrameSendMessage(soon, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kWhite), 0);
        CtlTextSetText(soon, TextEncodeId(kComingSoonText));
        FrameSetTextStyle(soon, kAdvertTextStyle);
        FrameSetLayer(soon, 1);
        const FrameId url = FrameCreate(frame, 0, CR_ADVERT_CHILD_URL, UiCtlUrlProc, kAdvertLinkKind, u"Url");
        FrameSetTextStyle(url, kAdvertTextStyle);
        FrameSetLayer(url, 1);
        FrameApplyForm(frame, u"CharCreate-AdFactions");
    }
    void OnChildNotify(uintptr_t w) override {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // The frame destroys itself, so nothing may use its members after this call. Once it is
        // gone, the chapter step can open another advertisement.
        if (n && n->childId == CR_ADVERT_CHILD_OK && n->code == FRAME_NOTIFY_FIRST_USER) FrameDestroy(frame);
    }
};

}  // namespace

// Professions outside 1..10 are a caller's error, caught by the assert before the table is read.
uint32_t CrProfessionDescription(uint32_t profession) {
    ASSERT(profession >= 1 && profession <= 10);
    return kProfessionTexts[profession - 1];
}
// Every chapter but 1 gets ten slots, and so does 0, no chapter.
uint32_t CrProfessionSlots(uint32_t chapter) { return chapter == 1 ? 8 : 10; }
// Both a language number and a font set number are passed in here, so the two must share one
// numbering.
bool     CrProfessionNameShown(uint32_t fontSet) { return fontSet == 1 || fontSet == 6 || fontSet == 7 || fontSet == 8; }

uint32_t CrChapterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CCrChapter>::Proc(rec, wparam, lparam);
}
uint32_t CrProfessionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CCrProfession>::Proc(rec, wparam, lparam);
}
uint32_t CrAdvertProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CCrAdvert>::Proc(rec, wparam, lparam);
}
