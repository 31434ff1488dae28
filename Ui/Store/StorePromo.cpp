/*
 * Draws and lays out a poster page: twelve texts from a table, five image controls and three
 * pictures painted straight onto the frame. OnCreate makes the children and fixes the texts'
 * currency; OnContent paints the banner, band and background, sized as fractions of the page
 * width. OnRect takes the same fractions off a rectangle q and then spends the rest of q child by
 * child, so the order of its steps is the layout. OnQuerySize adds up the same pieces to ask for a
 * height, and so has to follow any change made in OnRect.
 */
#include "Ui/Store/StorePromo.h"

#include <algorithm>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrView.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreDecoration.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreMsg.h"

namespace {
constexpr uint32_t kPictureImage = 327193, kIconImage = 327191, kBannerImage = 341300, kBandImage = 296979;
constexpr uint32_t kBackgroundImage = 327189, kStripImage = 200548;
constexpr uint32_t kBaseStyle = 0x300, kWhite = 0xFFFFFFFF, kFont = 16;
constexpr float    kBandFraction = 0.0234375f;  // the band's height per unit of width (24 / 1024)

// ids is indexed by currency slot, style is added to the base frame style and textStyle goes to
// FrameSetTextStyle. kTexts[2] is child 5 + 2 = 7, which shows 75240 for slots 0 and 1, 75241 for
// slot 2 and 75242 for slot 3.
struct Text {
    uint32_t ids[4];
    uint32_t style, textStyle;
};
// Children 5..16.
constexpr Text kTexts[12] = {
    {{63737, 63737, 63737, 63737}, 0x24000, 8}, {{75236, 75236, 75236, 75236}, 0x4000, 9},
    {{75240, 75240, 75241, 75242}, 0x4000, 7},  {{63494, 63494, 63494, 63494}, 0, 0},
    {{63611, 63611, 63611, 63611}, 0, 0},       {{63728, 63728, 63728, 63728}, 0, 0},
    {{63729, 63729, 63729, 63729}, 0, 0},       {{63438, 63438, 63438, 63438}, 0, 7},
    {{63731, 63731, 63732, 63733}, 0, 0},       {{63730, 63730, 63730, 63730}, 0, 7},
    {{63736, 63736, 63736, 63736}, 0, 0},       {{63735, 63735, 63735, 63735}, 0, 7},
};

uint32_t Currency() {
    // Stays null when no frame answers; that and a slot above 3 both give slot 0.
    CStoreCart* cart = nullptr;
    FrameBroadcast(StoreMsgGetCart, reinterpret_cast<uintptr_t>(&cart), 0);
    return cart && cart->Currency() <= 3 ? cart->Currency() : 0;
}

// A caller that passes model gets a handle it must close; null asks for none.
void AddImage(FrameId frame, const FrameRect& rect, uint32_t file, FrameImageSize texels, const uint32_t source[4],
              int32_t stageOp, uint32_t materialFlags, uint32_t layer, HandleRecord** model) {
    char16_t name[4];
    FileNameFromId(file, name);
    FrameAddImageFile(frame, rect, name, texels, source, stageOp, materialFlags, layer, model);
}

void ShowPicture(FrameId control, uint32_t file, float side) {
    if (!control) return;
    char16_t name[4];
    FileNameFromId(file, name);
    if (HGrMaterial m = StoreMaterialFromImage(name, 0)) StoreShowImage(control, CtlImgImage{m, {1, 1}, {0, 0}, side, side});
}

// Height of a text wrapped to width. The 1e6 leaves the height practically unlimited, the width is
// at least 1, and a missing child counts as 0 high.
float Height(FrameId f, float width) { return f ? FrameMeasure(f, {std::max(1.0f, width), 1e6f}).height : 0.0f; }
FrameSize Size(FrameId f) { return f ? FrameGetPreferredSize(f) : FrameSize{0, 0}; }

FramePlaceRequest Exact(float w, float h) { return FramePlaceRequest{0x1 | 0x8, w, h, 0, 0, 0, 0}; }
}  // namespace

uint32_t StorePromoTextId(uint32_t child, uint32_t currency) {
    // This test also keeps the unsigned subtraction below from wrapping for child ids under 5.
    if (child < STORE_PROMO_CHILD_TEXTS || child >= STORE_PROMO_CHILDREN) return 0;
    return kTexts[child - STORE_PROMO_CHILD_TEXTS].ids[currency <= 3 ? currency : 0];
}

void CStorePromo::CreatePictures() {
    ShowPicture(FrameCreate(frame, kBaseStyle, STORE_PROMO_CHILD_PICTURE, CtlImgProc, 0, u"ImgPicture"), kPictureImage, 256);
    for (uint32_t i = 0; i < 4; ++i)
        ShowPicture(FrameCreate(frame, kBaseStyle, STORE_PROMO_CHILD_ICONS + i, CtlImgProc, 0, u"ImgIcon"), kIconImage, 32);
}

void CStorePromo::CreateTexts() {
    // Read once, when the page is made; the texts do not follow a later change of currency.
    const uint32_t currency = Currency();
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t child = STORE_PROMO_CHILD_TEXTS + i;
        const FrameId  t = FrameCreate(frame, kBaseStyle | kTexts[i].style, child, CtlTextProc, 0, u"TxtPromo");
        if (!t) continue;
        CtlTextSetText(t, TextEncodeId(StorePromoTextId(child, currency)));
        FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kWhite), 0);
        FrameSendMessage(t, CTL_TEXT_SET_STYLE, kFont, 0);
        FrameSetTextStyle(t, kTexts[i].textStyle);
    }
    if (const FrameId leave = FrameGetChild(frame, STORE_PROMO_CHILD_LEAVE)) {
        FrameAddHandler(leave, StoreHoverHighlight, 0);
        // Hover is the one mouse bit left on, for the highlight. A press therefore goes to the
        // page, and OnMouseDown tests the text's rectangle itself.
        FrameSetMouseMask(leave, FRAME_MOUSE_HOVER, ~uint32_t(FRAME_MOUSE_HOVER));
    }
    for (uint32_t child : {16u, 14u})
        if (const FrameId t = FrameGetChild(frame, child)) FrameAddHandler(t, StorePromoStripHandler, 0);
}

void CStorePromo::OnCreate(uintptr_t) {
    CreatePictures();
    CreateTexts();
    FrameAddHandler(frame, StoreFrameDecoration, 0);
}

void CStorePromo::OnContent(uintptr_t w) {
    const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
    if (!c || !(c->layers & (1u << 5))) return;
    const float x0 = c->client[0], y0 = c->client[1], x1 = c->client[2], y1 = c->client[3];
    const float width = x1 - (x0 + 5);
    // With x0 = y0 = 0, x1 = 1029 and y1 = 800 the width is 1024: the banner spans y 534 to 790,
    // the band 510 to 534 and the background 5 to 510.
    const FrameRect banner{x0 + 5, y1 - 10 - width / 4, x1, y1 - 10};
    const FrameRect band{x0 + 5, banner.bottom - kBandFraction * width, x1, banner.bottom};
    const FrameRect background{x0 + 5, y0 + 5, x1, band.bottom};
    const uint32_t  all[4] = {0, 0, 1024, 256}, bandPart[4] = {0, 0, 32, 24}, square[4] = {0, 0, 256, 256};
    AddImage(frame, banner, kBannerImage, {1024, 256}, all, 0, 18, 5, nullptr);
    AddImage(frame, band, kBandImage, {32, 32}, bandPart, 0, 18, 5, nullptr);
    // On a page too low for the banner and band the background would have its top below its
    // bottom, so it is left out.
    if (background.top > background.bottom) AddImage(frame, background, kBackgroundImage, {256, 256}, square, 0, 18, 5, nullptr);
}

uint32_t StorePromoStripHandler(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PAINT && wparam) {
        const auto& c = *reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c.layers & (1u << 5)) {
            const float     q = FrameGetFontHeight(rec->frame) / 4;
            const uint32_t  part[4] = {0, 3, 256, 58};
            HandleRecord*   model = nullptr;
            AddImage(rec->frame, {c.client[0], c.client[1] - q, c.client[2], c.client[3] + q}, kStripImage, {256, 64}, part,
                     7, 3090, 5, &model);
            if (model) {
                // Mirrored left to right: u' = 1 - u.
                GrTransPush(GR_STACK_TEXTURE);
                // The push and pop around these lines leave the texture stack as it was found. As
                // an example, u = 0.25 becomes -0.25 + 1 = 0.75.
                GrTransIdentity(GR_STACK_TEXTURE);
                GrTransScaleTranslate(GR_STACK_TEXTURE, Vec3{-1, 1, 1}, Vec3{1, 0, 0});
                GrModelSetTexTransform(model, 0);
                GrTransPop(GR_STACK_TEXTURE, 1);
                HandleClose(model);
            }
        }
    }
    // Passed on after the strip has been added, so that the text control still paints its text.
    return FrameCallNext(rec, wparam, lparam);
}

void CStorePromo::OnMouseDown(uintptr_t w) {
    const auto* m = reinterpret_cast<const FrameMouseRecord*>(w);
    if (!m || m->button != FRAME_BUTTON_LEFT) return;
    if (const FrameId leave = FrameGetChild(frame, STORE_PROMO_CHILD_LEAVE)) {
        const FrameRect r = FrameGetOuterRect(leave), own = FrameGetClientRect(frame);
        // The mouse position is relative to the client area while outer rectangles are not, so the
        // client corner is added first. The right and top edges do not count as inside. The click
        // sound below plays for any left press on the page.
        const float     x = m->x + own.left, y = m->y + own.bottom;
        if (x >= r.left && x < r.right && y >= r.bottom && y < r.top) FrameNotifyParent(frame, STORE_PROMO_NOTIFY_LEAVE, 0, 0);
    }
    StorePlayClick();
}

// Centres icon and text on each other within a row as high as the taller one. With the icon 32
// high, the text 48 and q's top at 300, the icon starts at 292 and the text at 300, and q goes on
// at 300 - 48 - g. If either child is missing, q stays as it was.
void CStorePromo::PlaceRow(uint32_t iconId, uint32_t textId, FrameRect* q, float g) {
    const FrameId icon = FrameGetChild(frame, iconId), text = FrameGetChild(frame, textId);
    if (!icon || !text) return;
    const float iconH = Size(icon).height, iconW = Size(icon).width;
    const float textH = Height(text, (q->right - q->left) - iconW);
    const float r = std::max(iconH, textH), top = q->top, left = q->left;
    q->top = std::max(q->bottom, top - (r - iconH) / 2);
    FramePlace(icon, 0x94, q, nullptr);
    q->top = std::max(q->bottom, top - (r - textH) / 2);
    FramePlace(text, 0x14, q, nullptr);
    q->top = std::max(q->bottom, top - r - g);
    // Placing the icon moves q's left edge to make room for the text; the next row needs the full
    // width back.
    q->left = left;
}

void CStorePromo::OnRect(uintptr_t w) {
    const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
    if (!info || info->width <= 0 || info->height <= 0) return;
    const float W = info->width, H = info->height, s = W / STORE_PROMO_DESIGN_WIDTH, g = FrameGetFontHeight(frame) / 2;
    auto child = [&](uint32_t id) { return FrameGetChild(frame, id); };
    // The banner's texts, placed on the design's grid scaled to the width.
    if (const FrameId t = child(6)) FrameSetRect(t, {28 * s, H - 150 * s - Height(t, 364 * s)}, {364 * s, std::max(1.0f, Height(t, 364 * s))});
    if (const FrameId t = child(7)) FrameSetRect(t, {675 * s, H - 40 * s - Height(t, 319 * s)}, {319 * s, std::max(1.0f, Height(t, 319 * s))});
    if (const FrameId t = child(5)) FrameSetRect(t, {720 * s, H - 179 * s - 34 * s}, {220 * s, 34 * s});

    FrameRect q{0, 0, W, H};
    // On a width of 1024 the banner and band take 256 + 24 units before the rest is laid out.
    FrameRectTrim(0x10, &q, W / 4);
    FrameRectTrim(0x10, &q, kBandFraction * W);
    FrameRectTrim(0x10, &q, 2 * g);
    FrameRectTrim(0x1 | 0x8, &q, g);
    FrameRectTrim(0x4, &q, 2 * g);
    if (const FrameId t = child(12)) FramePlace(t, 0x114, &q, nullptr);
    FrameRectTrim(0x10 | 0x1, &q, g);
    if (const FrameId t = child(15)) FramePlace(t, 0x105, &q, nullptr);
    if (const FrameId p = child(STORE_PROMO_CHILD_PICTURE)) {
        // The picture is a square as high as what the texts placed before it have left, so those
        // must come first.
        const float side = q.top - q.bottom;
        FramePlaceRequest exact = Exact(side, side);
        FramePlace(p, 0x98, &q, &exact);
    }
    FrameRectTrim(0x1, &q, g);
    if (const FrameId t = child(16)) FramePlace(t, 0x121, &q, nullptr);
    for (uint32_t i = 1; i <= 4; ++i) PlaceRow(STORE_PROMO_CHILD_ICONS + i - 1, 7 + i, &q, g);
    FrameRectTrim(0x10, &q, g);
    const FrameId t13 = child(13), t14 = child(14);
    const float   width = q.right - q.left, h13 = Height(t13, width), h14 = Height(t14, width);
    // Half the spare height goes off first, which centres texts 13 and 14 as a block: 200 high
    // with texts of 40 and 60 and g = 8 gives (200 - 108) / 2 = 46. Too little room gives 0, not a
    // negative trim.
    FrameRectTrim(0x1, &q, std::max(0.0f, (q.top - q.bottom) - h13 - h14 - g) / 2);
    if (t13) FramePlace(t13, 0x105, &q, nullptr);
    FrameRectTrim(0x1, &q, g);
    if (t14) FramePlace(t14, 0x121, &q, nullptr);
}

void CStorePromo::OnQuerySize(uintptr_t w) {
    const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
    if (!q || !q->answer) return;
    const float W = q->availWidth, g = FrameGetFontHeight(frame) / 2, d = W - 3 * g;
    auto child = [&](uint32_t id) { return FrameGetChild(frame, id); };
    const FrameSize picture = Size(child(STORE_PROMO_CHILD_PICTURE));
    float           rows = g;
    for (uint32_t i = 1; i <= 4; ++i) {
        const FrameSize icon = Size(child(STORE_PROMO_CHILD_ICONS + i - 1));
        rows += std::max(icon.height, Height(child(7 + i), d - picture.width - icon.width)) + g;
    }
    rows += g + Height(child(14), d - picture.width) + g + Height(child(13), d - picture.width);
    const FrameRect parent = FrameGetClientRect(FrameGetParent(frame));
    // The width comes from the parent: 900 wide asks for 860, 1400 for the limit of 1024. The
    // height is worked out for the width on offer.
    q->answer[0] = std::min((parent.right - parent.left) - 40, STORE_PROMO_DESIGN_WIDTH);
    // Picture and rows stand side by side, so the taller of the two counts.
    q->answer[1] = W / 4 + kBandFraction * W + g + Height(child(12), d) + 2 * g + Height(child(15), d) + g +
                   Height(child(16), d) + std::max(picture.height, rows) + g;
}

uint32_t StorePromoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return UiCtlInstance<CStorePromo>::Proc(rec, wparam, lparam);
}
