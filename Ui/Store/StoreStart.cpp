/*
 * Builds the store's start page: a title, an information box, a banner and two sections of item
 * tiles. What it shows follows the offers of the cart, which is asked for by broadcast; ordered
 * tables turn them into a banner code, a featured item and the item list of the second section. A
 * click on the banner travels as notification 6 to the page, which broadcasts the featured item's
 * category and then the item, while a section header broadcasts its own category. The controls
 * create their children on creation and place them when the client rectangle arrives, which
 * PlacingProc passes on to them.
 */
#include "Ui/Store/StoreStart.h"

#include <algorithm>
#include <iterator>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Store/StoreCart.h"
#include "Ui/Store/StoreCatalogue.h"
#include "Ui/Store/StoreFile.h"
#include "Ui/Store/StoreHelpers.h"
#include "Ui/Store/StoreMsg.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF, kAmber = 0xFFFFBA00;
constexpr uint32_t kFeatureAltered = 0x20000;
constexpr uint32_t kTextTitle = 73491, kTextInfo = 73493, kTextLink = 73492, kTextMore = 80950;
constexpr uint32_t kTextCategory[2] = {73494, 73495};
constexpr uint32_t kPanelImage = 296979, kSidePiece = 296965;
constexpr uint32_t kLinkStyle = 0x20300;
constexpr float    kPictureWidth = 1024, kPictureHeight = 256, kSideSize = 64;

// One line of a priority table: the first row whose offer the cart has gives the value. A row with
// onlyWithoutFeature set is passed over while kFeatureAltered is on.
struct FlagRow {
    uint32_t flag;
    bool     onlyWithoutFeature;
    uint32_t value;
};
// Order is priority. Offer 256 stands here twice: with offers 256 and 128 the code is 10 while
// kFeatureAltered is off, but 9 while it is on, because the early row is then skipped and 128
// comes before the second one.
constexpr FlagRow kBannerRows[] = {
    {4, false, 1},       {8, false, 4},       {32, false, 7},      {64, false, 8},   {0x40000, false, 20},
    {256, true, 10},     {128, false, 9},     {0x80000, false, 21}, {256, false, 10}, {512, false, 11},
    {1024, false, 12},   {0x4000, false, 16}, {0x8000, false, 17}, {0x10000, false, 18}, {0x20000, false, 19},
};
// Offer 256 has a single row here, so with kFeatureAltered on it features nothing and the search
// goes on to the rows below it.
constexpr FlagRow kFeaturedRows[] = {
    {32, false, 73},  {8, false, 61},   {64, false, 76},    {0x40000, false, 95}, {256, true, 17},
    {128, false, 79}, {0x80000, false, 98}, {512, false, 83}, {1024, false, 87},  {0x20000, false, 92},
};

template <size_t N>
uint32_t FirstOf(const FlagRow (&rows)[N], const CStoreCart& cart, uint32_t featureLow, uint32_t otherwise) {
    // The scan stops at the first row that fits, so moving a row changes the result for carts with
    // several offers.
    for (const FlagRow& r : rows) {
        if (!cart.HasOffer(r.flag)) continue;
        if (r.onlyWithoutFeature && (featureLow & kFeatureAltered)) continue;
        return r.value;
    }
    return otherwise;
}

const uint32_t kSection0[] = {67, 63, 64, 0, 1, 2, 3, 4, 5, 31, 32, 33, 34, 35, 36, 65, 7, 8, 9, 10, 11, 12, 66, 14, 16, 17, 18};
struct SectionRow {
    uint32_t flag;
    uint32_t items[6];
};
// Also in priority order: a cart with offers 4096 and 0x4000 gets the list that starts with 70.
// Each row must fill all six places, as the count handed out is fixed at 6.
constexpr SectionRow kSection1[] = {
    {2048, {87, 49, 50, 51, 52, 53}},    {4096, {70, 79, 98, 100, 100, 100}}, {8192, {19, 61, 87, 89, 58, 49}},
    {0x4000, {59, 58, 87, 89, 61, 19}},  {0x10000, {19, 87, 88, 89, 61, 58}},
};
constexpr uint32_t kSection1Default[6] = {61, 58, 49, 87, 89, 19};

// Indexed by banner code. A 0, as for code 3, leaves the picture control without an image, since
// SetImage ignores file 0.
constexpr uint32_t kBannerPictures[STORE_BANNER_CODES] = {
    337049, 347722, 341300, 0,      352364, 353690, 354847, 357498, 361133, 368340, 353690,
    365004, 369093, 369569, 369567, 369559, 369565, 369563, 369561, 371688, 373561, 375812,
};

// The cast keeps the low 32 bits of the mask, in which kFeatureAltered is tested.
uint32_t FeatureLow() { return uint32_t(GcGetFeatureMask(0)); }

// The message carries the address of a local, so the answer has to be written before the broadcast
// returns. If nobody answers, the result stays null and the caller must cope with it.
CStoreCart* AskCart() {
    CStoreCart* cart = nullptr;
    FrameBroadcast(StoreMsgGetCart, reinterpret_cast<uintptr_t>(&cart), 0);
    return cart;
}

// Creates a text control and sets its style, colour and text. The colour goes by address and that
// address is good only during the call. Returns 0 if the control could not be created.
FrameId MarkupText(FrameId parent, uint32_t style, uint32_t id, uint32_t text, uint32_t textStyle, uint32_t colour,
                   const char16_t* name) {
    const FrameId t = FrameCreate(parent, style, id, CtlTextMlProc, 0, name);
    if (!t) return 0;
    FrameSetTextStyle(t, textStyle);
    FrameSendMessage(t, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    CtlTextMlSetText(t, TextEncodeId(text));
    return t;
}

// Accepts 0, so the result of a creation that failed can be passed straight in. Used on children
// that lie over a clickable frame, so that the press reaches the frame itself.
void PassClicks(FrameId f) {
    if (f) FrameSetMouseMask(f, 0, 0xFFFFFFFFu);
}

// A region of a picture stretched over the content; the picture's texel
// size is the region's rounded up to powers of two, the wider side first.
void DrawPanel(FrameMsgRecord* rec, uintptr_t w, uint32_t file, FrameImageSize region) {
    // Handlers call this for every message they get; all but paint messages with a record end
    // here.
    if (rec->msg != FRAME_MSG_PAINT || !w) return;
    const auto& c = *reinterpret_cast<const FrameContentRecord*>(w);
    if (!(c.layers & 1)) return;
    // The smallest power of two that is not below v: 24 gives 32, and 32 stays 32.
    auto pow2 = [](uint32_t v) {
        uint32_t p = 1;
        while (p < v) p *= 2;
        return p;
    };
    // The width takes the larger of the two rounded sides: a region of 32 by 24 gives 32 by 32
    // texels, one of 20 by 40 gives 64 by 64.
    const uint32_t side = std::max(pow2(region.width), pow2(region.height));
    const FrameImageSize texels{side, pow2(region.height)};
    char16_t       name[4];
    const uint32_t source[4] = {0, 0, region.width, region.height};
    FileNameFromId(file, name);
    FrameAddImageFile(rec->frame, FrameRect{c.client[0], c.client[1], c.client[2], c.client[3]}, name, texels, source, 0,
                      0, 0, nullptr);
}

// Does nothing for a missing control or file 0, and leaves the control as it was if no material
// could be made from the image.
void SetImage(FrameId control, uint32_t file, float w, float h) {
    if (!control || !file) return;
    char16_t name[4];
    FileNameFromId(file, name);
    if (HGrMaterial m = StoreMaterialFromImage(name, 0)) {
        CtlImgImage image{m, {1, 1}, {0, 0}, w, h};
        StoreShowImage(control, image);
    }
}

bool Button0(uintptr_t w) { return w && reinterpret_cast<const FrameMouseRecord*>(w)->button == 0; }

// Yields the layout record for a client rectangle message that carries one and null for any other,
// so handlers can use it directly as their condition.
const FrameClientInfo* Client(const FrameMsgRecord* rec, uintptr_t w) {
    return rec->msg == FRAME_MSG_CLIENT_RECT && w ? reinterpret_cast<const FrameClientInfo*>(w) : nullptr;
}

}  // namespace

// ------------------------------------------------------------ tables
uint32_t StoreBannerCode(const CStoreCart& cart, uint32_t featureLow) { return FirstOf(kBannerRows, cart, featureLow, 12); }

// STORE_ITEM_NONE means that no offer has an item to feature; a click on the banner then opens
// nothing.
uint32_t StoreFeaturedItem(const CStoreCart& cart, uint32_t featureLow) {
    return FirstOf(kFeaturedRows, cart, featureLow, STORE_ITEM_NONE);
}

// Returns a pointer into static tables, so the caller must neither free nor change it. Section 0
// is the same for every cart; section 1 takes the row of the first offer found, or the default
// list.
const uint32_t* StoreStartSectionItems(uint32_t section, const CStoreCart& cart, uint32_t* count) {
    ASSERT(section <= 1);
    if (section == 0) {
        *count = uint32_t(std::size(kSection0));
        return kSection0;
    }
    *count = 6;
    for (const SectionRow& r : kSection1)
        if (cart.HasOffer(r.flag)) return r.items;
    return kSection1Default;
}

StoreBannerTexts StoreBannerTextsOf(uint32_t code) {
    // Starts from the defaults, which are no title, body 94706, style 9 and amber; the cases
    // change only what differs. Codes without a case, such as 13, keep all of them, and a code
    // past the picture table gets picture 0 instead of a read beyond its end.
    StoreBannerTexts t{code < STORE_BANNER_CODES ? kBannerPictures[code] : 0, 0, 94706, 9, kAmber};
    static const uint32_t k5to9[] = {88928, 89037, 90035, 92286, 92295};
    static const uint32_t k19to21[] = {96305, 97690, 97841};
    switch (code) {
    case 0: t.body = 0; break;
    case 1: t.title = 78769, t.body = 78771, t.bodyColour = kWhite; break;
    case 2: t.title = 80948, t.body = 80949, t.bodyColour = kWhite; break;
    case 3: t.title = 78770, t.body = 78772, t.bodyColour = kWhite; break;
    case 4: t.body = 88095, t.bodyStyle = 10, t.bodyColour = kWhite; break;
    case 5: case 6: case 7: case 8: case 9: t.body = k5to9[code - 5], t.bodyColour = kWhite; break;
    case 10: t.title = 93367, t.body = 92304, t.bodyStyle = 10, t.bodyColour = kWhite; break;
    case 11: t.body = 93056, t.bodyColour = kWhite; break;
    case 12: t.body = 94066, t.bodyColour = kWhite; break;
    // Consecutive title ids: code 17 gives 94704. The colour is left amber here.
    case 16: case 17: case 18: t.title = 94703 + (code - 16), t.body = 94699; break;
    case 19: case 20: case 21: t.body = k19to21[code - 19], t.bodyColour = kWhite; break;
    default: break;
    }
    return t;
}

StoreBannerPlace StoreBannerPlaceOf(uint32_t code, float w) {
    // Here right is the distance from the text's left edge to the picture's right edge, as a share
    // of w, and the margin c follows from it. For code 5 and w = 1024, d is 358.4 and c is 384 -
    // 358.4 = 25.6, so the text starts 640 from the picture's left edge.
    auto inset = [w](float f, float d, float right) { return StoreBannerPlace{f, d, right * w - d}; };
    switch (code) {
    case 1: return inset(0.85f, 0.375f * w, 0.95f);
    // With w = 1024 the text is about 290.1 wide with a margin of 51.2, so it starts two thirds of
    // the way across the picture.
    case 2: case 3: return {0.6f, 0.33333f * w - 0.05f * w, 0.05f * w};
    case 4: return {0.6f, 0.6f * w, 0.4f * w};
    case 5: return inset(0.37f, 0.35f * w, 0.375f);
    case 6: return inset(0.47f, 0.35f * w, 0.375f);
    case 10: return inset(0.45f, 0.75f * w, 0.59f);
    case 13: case 14: case 15: case 16: case 17: case 18: return inset(0.47f, 0.4f * w, 0.425f);
    default: return inset(0.5f, 0.35f * w, 0.375f);
    }
}

// ------------------------------------------------------------ the page
void CStoreStartPage::OnCreate(Ui::CCtlLayout*) {
    MarkupText(frame, 0, STORE_START_CHILD_TITLE, kTextTitle, 9, kWhite, u"TxtTitle");
    FrameCreate(frame, 0, STORE_START_CHILD_INFO, StoreInfoBoxProc, 0, u"InfoBox");
    const CStoreCart* cart = AskCart();
    // Without a cart the page takes code 12, the same one StoreBannerCode falls back to. The code
    // is fixed at creation and handed to the banner as its parameter.
    const uint32_t    code = cart ? StoreBannerCode(*cart, FeatureLow()) : 12;
    FrameCreate(frame, 0, STORE_START_CHILD_BANNER, StoreBannerProc, code, u"Banner");
    // The section number serves both as child id, by which the layout finds the section, and as
    // creation parameter.
    if (const FrameId view = FrameCreate(frame, 0, STORE_START_CHILD_SECTIONS, CtlDefProc, 0, u"Sections"))
        for (uint32_t s = 0; s < 2; ++s) FrameCreate(view, 0, s, StoreSectionProc, s, u"Section");
    FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
}

bool CStoreStartPage::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (n->childId == STORE_START_CHILD_BANNER && n->code == 6) {
            // The item is looked up in the cart at the moment of the click; the banner code that
            // comes with the notification is not used.
            const CStoreCart* cart = AskCart();
            const uint32_t    item = cart ? StoreFeaturedItem(*cart, FeatureLow()) : STORE_ITEM_NONE;
            if (item != STORE_ITEM_NONE) {
                // The category goes out first and the item after it, so the selection follows the
                // opening of the category the item belongs to.
                FrameBroadcast(StoreMsgShowCategory, ConstStoreGetItem(item)->category, 0);
                FrameBroadcast(StoreMsgSelectItem, item, 0);
            }
        }
    } else if (const FrameClientInfo* c = Client(rec, w)) {
        // Title on top, the information box and the banner under it, the
        // sections below them.
        const float    font = FrameGetFontHeight(frame);
        // Heights count upwards from the lower edge, so y runs down from the top. With height 600
        // and font 16 the title stands at 560, the information box at 512 and the banner at 256,
        // which leaves 253 for the sections.
        const float    top = c->height - font / 2, width = std::max(0.0f, c->width - font / 2);
        const float    titleH = 2 * font, infoH = 3 * font, bannerH = kPictureHeight;
        float          y = top - titleH;
        if (const FrameId t = FrameGetChild(frame, STORE_START_CHILD_TITLE)) FrameSetRect(t, {0, y}, {width, titleH});
        y -= infoH;
        if (const FrameId i = FrameGetChild(frame, STORE_START_CHILD_INFO)) FrameSetRect(i, {0, y}, {width, infoH});
        y -= bannerH;
        if (const FrameId b = FrameGetChild(frame, STORE_START_CHILD_BANNER)) FrameSetRect(b, {0, y}, {c->width, bannerH});
        y -= 3;
        if (const FrameId v = FrameGetChild(frame, STORE_START_CHILD_SECTIONS)) {
            FrameSetRect(v, {0, 0}, {width, std::max(0.0f, y)});
            // Section 0 takes the upper half and section 1 the lower one. In a page too low for
            // the parts above, y goes negative and both halves shrink to 0.
            const float half = std::max(0.0f, y) / 2;
            for (uint32_t s = 0; s < 2; ++s)
                if (const FrameId sec = FrameGetChild(v, s)) FrameSetRect(sec, {0, s == 0 ? half : 0}, {width, half});
        }
    }
    return false;
}

// ------------------------------------------------------------ sections
void CStoreSection::OnCreate(Ui::CCtlLayout*) {
    // The category picks the item list, the tile style and the header text, each of which knows
    // two cases.
    ASSERT(m_category <= 1);
    FrameCreate(frame, 0, STORE_SECTION_CHILD_HEADER, StoreSectionHeaderProc, m_category, u"Header");
    FrameCreate(frame, 0, STORE_SECTION_CHILD_STRIP, CtlDefProc, 0, u"Strip");
    Fill();
}

void CStoreSection::Fill() {
    const FrameId strip = FrameGetChild(frame, STORE_SECTION_CHILD_STRIP);
    if (!strip) return;
    // A tile's child id is its item id, so walking the item numbers finds the old tiles. They go
    // first, as the new ones reuse the same ids.
    for (uint32_t item = 0; item < STORE_ITEM_COUNT; ++item)
        if (const FrameId t = FrameGetChild(strip, item)) FrameDestroy(t);
    const CStoreCart* cart = AskCart();
    // The old tiles are gone by now, so without a cart the strip stays empty.
    if (!cart) return;
    uint32_t        n = 0;
    const uint32_t* items = StoreStartSectionItems(m_category, *cart, &n);
    const uint32_t  style = m_category == 0 ? STORE_TILE_STYLE_SECTION0 : STORE_TILE_STYLE_SECTION1;
    const uint32_t  region = StoreRegion();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t item = items[i];
        // Keeps ids outside the item range away from ConstStoreGetItem below.
        if (item >= STORE_ITEM_COUNT) continue;
        const uint32_t r = ConstStoreGetItem(item)->region;
        // Region 0 fits everywhere; an item of region 2, say, gets a tile only while StoreRegion
        // gives 2.
        if (r != 0 && r != region) continue;
        if (cart->IsListed(item)) FrameCreate(strip, style, item, StoreItemTileProc, item, u"Tile");
    }
}

bool CStoreSection::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    if (const FrameClientInfo* c = Client(rec, w)) {
        const float headerH = 2 * FrameGetFontHeight(frame);
        if (const FrameId h = FrameGetChild(frame, STORE_SECTION_CHILD_HEADER))
            FrameSetRect(h, {0, std::max(0.0f, c->height - headerH)}, {c->width, headerH});
        if (const FrameId s = FrameGetChild(frame, STORE_SECTION_CHILD_STRIP)) {
            // The header takes two font heights at the top and the strip gets what is left, never
            // less than 0.
            const float h = std::max(0.0f, c->height - headerH);
            FrameSetRect(s, {0, 0}, {c->width, h});
            // The tiles side by side, each at the running x.
            float x = 0;
            // Fill only creates tiles; they get their places here when a client rectangle arrives.
            // Items without a tile leave no gap, because x moves on only for tiles that exist.
            for (uint32_t item = 0; item < STORE_ITEM_COUNT; ++item)
                if (const FrameId t = FrameGetChild(s, item)) {
                    // A tile is three quarters as wide as it is high: a strip 120 high places its
                    // tiles at 0, 90, 180 and so on, without wrapping.
                    const float tw = h * 0.75f;
                    FrameSetRect(t, {x, 0}, {tw, h});
                    x += tw;
                }
        }
    }
    return false;
}

void CStoreSectionHeader::OnCreate(Ui::CCtlLayout*) {
    // The category text lets presses through to the header, which opens the category on them. The
    // link keeps its mouse input and reports by notification instead.
    PassClicks(MarkupText(frame, 0, 1, kTextCategory[m_category & 1], 8, kWhite, u"TxtCategory"));
    MarkupText(frame, kLinkStyle, 0, kTextLink, 1, kWhite, u"TxtLink");
}

bool CStoreSectionHeader::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    bool open = false;
    if (rec->msg == FRAME_MSG_MOUSE_DOWN) open = Button0(w);
    if (rec->msg == FRAME_MSG_NOTIFY && w) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Child 0 is the link. Its notification 7 opens the category just as a press of button 0
        // on the header does.
        open = n->childId == 0 && n->code == 7;
    }
    if (open) {
        FrameBroadcast(StoreMsgShowCategory, m_category, 0);
        StorePlayClick();
    }
    DrawPanel(rec, w, kPanelImage, {32, 24});
    if (const FrameClientInfo* c = Client(rec, w)) {
        const float font = FrameGetFontHeight(frame);
        const float titleW = c->width / 2;
        if (const FrameId t = FrameGetChild(frame, 1)) FrameSetRect(t, {font / 2, 0}, {titleW, c->height - font / 2});
        // The link starts 50 after the title's column and ends half a font height before the right
        // edge: with width 600 and font 16 it runs from 358 to 592.
        if (const FrameId l = FrameGetChild(frame, 0))
            FrameSetRect(l, {font / 2 + titleW + 50, 0}, {std::max(0.0f, c->width - titleW - 50 - font), c->height});
    }
    return false;
}

void CStoreInfoBox::OnCreate(Ui::CCtlLayout*) {
    // The text takes no clicks. It is not disabled: the frame system draws
    // no disabled frame, so a disabled text would never show.
    PassClicks(MarkupText(frame, 0, 0, kTextInfo, 9, kWhite, u"TxtInfo"));
}

bool CStoreInfoBox::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    DrawPanel(rec, w, kPanelImage, {32, 24});
    if (const FrameClientInfo* c = Client(rec, w))
        if (const FrameId t = FrameGetChild(frame, 0)) FrameSetRect(t, {0, 0}, {c->width, c->height});
    return false;
}

// ------------------------------------------------------------ the banner
void CStoreBanner::OnCreate(Ui::CCtlLayout*) {
    const StoreBannerTexts t = StoreBannerTextsOf(m_code);
    const FrameId          picture = FrameCreate(frame, 0, STORE_BANNER_CHILD_PICTURE, CtlImgProc, 0, u"ImgBanner");
    PassClicks(picture);
    SetImage(picture, t.picture, kPictureWidth, kPictureHeight);
    // The side pieces fill the space beside the picture in a wide page. Layer -1 puts them behind
    // it, while the texts and the button go to layer 1 in front.
    for (uint32_t side : {STORE_BANNER_CHILD_LEFT, STORE_BANNER_CHILD_RIGHT})
        if (const FrameId s = FrameCreate(frame, 0, side, CtlImgProc, 0, u"ImgSide")) {
            FrameSetLayer(s, -1);
            PassClicks(s);
            SetImage(s, kSidePiece, kSideSize, kSideSize);
        }
    // Code 0 is a picture alone. Its body text id is 0, and the body below is created without a
    // test for that, so this return has to come first.
    if (m_code == 0) return;
    if (t.title)
        if (const FrameId title = MarkupText(frame, 0, STORE_BANNER_CHILD_TITLE, t.title, 9, kWhite, u"TxtTitle")) {
            FrameSendMessage(title, CTL_TEXTML_SET_TEXT_FLAGS, 16, 0);
            FrameSetLayer(title, 1);
            PassClicks(title);
        }
    if (const FrameId body = MarkupText(frame, 0, STORE_BANNER_CHILD_BODY, t.body, t.bodyStyle, t.bodyColour, u"TxtBody")) {
        FrameSendMessage(body, CTL_TEXTML_SET_TEXT_FLAGS, 16, 0);
        FrameSetLayer(body, 1);
        PassClicks(body);
    }
    if (m_code == 2 || m_code == 3)
        if (const FrameId more = FrameCreate(frame, 0, STORE_BANNER_CHILD_MORE, StoreMoreButtonProc, 0, u"BtnMore"))
            FrameSetLayer(more, 1);
}

void CStoreBanner::Place(float width, float height) {
    const float   w = kPictureWidth, H = std::min(kPictureHeight, height);
    // The picture keeps its width of 1024 and is centred: in a width of 1400 it starts at 188 and
    // each side piece is 188 wide. In a narrower frame it starts at 0, runs past the right edge,
    // and the side pieces have no width.
    const float   px = std::max(0.0f, (width - w) / 2);
    const float   font = FrameGetFontHeight(frame);
    if (const FrameId p = FrameGetChild(frame, STORE_BANNER_CHILD_PICTURE)) FrameSetRect(p, {px, height - H}, {w, H});
    if (const FrameId l = FrameGetChild(frame, STORE_BANNER_CHILD_LEFT)) FrameSetRect(l, {0, height - H}, {px, H});
    if (const FrameId r = FrameGetChild(frame, STORE_BANNER_CHILD_RIGHT))
        FrameSetRect(r, {px + w, height - H}, {std::max(0.0f, width - px - w), H});
    // Reckoned from the picture's width, not the frame's, so the texts keep their place on the
    // picture when the page is resized.
    const StoreBannerPlace pl = StoreBannerPlaceOf(m_code, w);
    const float            x = px + w - pl.d - pl.c;
    // The body's lower edge stands f of the picture's height below its top
    // edge, so every text stays on the picture.
    const float            bodyBottom = height - pl.f * H;
    const float            bodyH = 4 * font, titleH = 2 * font;
    if (const FrameId b = FrameGetChild(frame, STORE_BANNER_CHILD_BODY)) FrameSetRect(b, {x, bodyBottom}, {pl.d, bodyH});
    // Leaves font - 10 between body and title. For code 2, height 256 and font 16, the body runs
    // from 102.4 to 166.4 and the title from 172.4 to 204.4.
    const float titleTop = bodyBottom + bodyH + titleH + font - 10;
    if (const FrameId t = FrameGetChild(frame, STORE_BANNER_CHILD_TITLE)) FrameSetRect(t, {x, titleTop - titleH}, {pl.d, titleH});
    if (const FrameId m = FrameGetChild(frame, STORE_BANNER_CHILD_MORE)) {
        const float bw = 120 + font, bh = 2 * font;
        // Centred under the text column, which ends c before the picture's right edge, and one
        // font height below the body.
        FrameSetRect(m, {px + w - pl.c - (pl.d + bw) / 2, bodyBottom - bh - font}, {bw, bh});
    }
}

bool CStoreBanner::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    if (rec->msg == FRAME_MSG_MOUSE_DOWN && Button0(w)) {
        // Code 6 is what CStoreStartPage::Handle waits for from its banner child; the two must
        // stay in step.
        FrameNotifyParent(frame, 6, m_code, 0);
        StorePlayClick();
    } else if (const FrameClientInfo* c = Client(rec, w)) {
        Place(c->width, c->height);
    }
    return false;
}

void CStoreMoreButton::OnCreate(Ui::CCtlLayout*) {
    if (const FrameId t = FrameCreate(frame, 0, 0, CtlTextProc, 0, u"TxtMore")) {
        CtlTextSetText(t, TextEncodeId(kTextMore));
        // The label covers the whole button, so it must let the mouse through for the button to
        // get it.
        PassClicks(t);
    }
}

bool CStoreMoreButton::Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
    // A change of hover asks for a repaint.
    if (rec->msg == FRAME_MSG_HOVER) FrameInvalidate(frame);
    if (const FrameClientInfo* c = Client(rec, w))
        if (const FrameId t = FrameGetChild(frame, 0)) FrameSetRect(t, {0, 0}, {c->width, c->height});
    return false;
}

namespace {
// The dialog template answers the layout message (51) with its layout
// object alone and never hands it to the class; these controls place their
// children themselves, so each hears it after the template.
template <class T>
uint32_t PlacingProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const uint32_t result = CtlInstance<T>::Proc(rec, w, l);
    // The template has run by now, so the frame and its instance are checked again before use.
    // Only the client rectangle is passed on, which keeps other messages from being handled twice.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w && FrameIsValid(rec->frame) && rec->userData && *rec->userData) {
        uint32_t ignored = 0;
        CtlInstance<T>::Get(rec)->Handle(rec, w, l, &ignored);
    }
    // The caller gets the template's answer; what Handle returns or writes to its result is
    // dropped.
    return result;
}
}  // namespace

// The frame procedures given to FrameCreate; each ties one class to PlacingProc. A control whose
// Handle places children needs this route, or they would never get their rectangles.
uint32_t StoreStartPageProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlacingProc<CStoreStartPage>(rec, w, l); }
uint32_t StoreSectionProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlacingProc<CStoreSection>(rec, w, l); }
uint32_t StoreSectionHeaderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return PlacingProc<CStoreSectionHeader>(rec, w, l);
}
uint32_t StoreInfoBoxProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlacingProc<CStoreInfoBox>(rec, w, l); }
uint32_t StoreBannerProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) { return PlacingProc<CStoreBanner>(rec, w, l); }
uint32_t StoreMoreButtonProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    return PlacingProc<CStoreMoreButton>(rec, w, l);
}
