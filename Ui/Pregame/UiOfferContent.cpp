// Upgrade offer content (see UiOfferContent.h).
#include "Ui/Pregame/UiOfferContent.h"

#include <initializer_list>

#include "Base/rtl/File.h"
#include "Client/Net/GcAccount.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"

namespace {

// One row of the offer table. An empty mask, a zero required feature and an
// empty list are conditions that hold.
struct FeatureMin {
    // A feature of 0 marks an unused slot, which Holds passes over.
    uint32_t feature, minimum;
};
// The conditions of a row must all hold together. Alternatives are written as further rows with
// the same offer: 50 is reached through content bit 0x1 or, in its second row, through feature 27.
struct OfferRow {
    uint32_t   offer;
    uint64_t   contentAny, featureAny;          // the mask has one of these bits
    // Such a condition fails only when all bits of the mask are present: 0x3F80 has seven bits,
    // and six of them still count as lacking.
    uint64_t   contentLacking, featureLacking;  // the mask misses one of these bits
    uint32_t   requiredFeature;                 // the account has this feature
    FeatureMin skip[4];                         // skipped when a feature is at least its minimum
};

// The shift is done on a 64-bit one, as shifting a 32-bit value by 33 is undefined.
constexpr uint64_t kBit33 = uint64_t(1) << 33;

// clang-format off
const OfferRow kOffers[] = {
    {31, 0, 0, 0x1, 0x3F80, 0, {}},
    {14, 0, 0, 0x4, 0, 0, {}},
    {7,  0, 0, 0x2, 0, 0, {}},
    {17, 0x1, 0, 0, 0x20000, 0, {}}, {17, 0x2, 0, 0, 0x20000, 0, {}}, {17, 0x4, 0, 0, 0x20000, 0, {}},
    {87, 0x1, 0, 0, 0, 0, {{91, 2}}}, {87, 0x2, 0, 0, 0, 0, {{91, 2}}}, {87, 0x4, 0, 0, 0, 0, {{91, 2}}},
    {61, 0x1, 0, 0, 0, 0, {{90, 2}}}, {61, 0x2, 0, 0, 0, 0, {{90, 2}}}, {61, 0x4, 0, 0, 0, 0, {{90, 2}}},
    {58, 0x1, 0, 0, 0, 0, {{91, 2}}}, {58, 0x2, 0, 0, 0, 0, {{91, 2}}}, {58, 0x4, 0, 0, 0, 0, {{91, 2}}},
    {62, 0x1, 0, 0, 0, 0, {{93, 1}}}, {62, 0x2, 0, 0, 0, 0, {{93, 1}}}, {62, 0x4, 0, 0, 0, 0, {{93, 1}}},
    {19, 0x1, 0, 0, 0, 0, {{1, 5}}},  {19, 0x2, 0, 0, 0, 0, {{1, 5}}},  {19, 0x4, 0, 0, 0, 0, {{1, 5}}},
    {56, 0x1, 0, 0, kBit33, 0, {}},   {56, 0x2, 0, 0, kBit33, 0, {}},   {56, 0x4, 0, 0, kBit33, 0, {}},
    {49, 0x1, 0, 0, 0, 0, {{28, 1}, {15, 1}, {17, 1}, {18, 1}}},
    {49, 0x2, 0, 0, 0, 0, {{28, 1}, {15, 1}, {17, 1}, {18, 1}}},
    {49, 0x4, 0, 0, 0, 0, {{28, 1}, {15, 1}, {17, 1}, {18, 1}}},
    {50, 0x1, 0, 0, 0, 0, {{29, 1}, {15, 1}}},  {50, 0, 0, 0, 0, 27, {{29, 1}, {15, 1}}},
    {51, 0x2, 0, 0, 0, 0, {{30, 1}, {17, 1}}},  {51, 0, 0, 0, 0, 27, {{30, 1}, {17, 1}}},
    {52, 0x4, 0, 0, 0, 0, {{31, 1}, {18, 1}}},  {52, 0, 0, 0, 0, 27, {{31, 1}, {18, 1}}},
    {53, 0, 0x20000, 0, 0, 0, {{32, 1}}},       {53, 0, 0, 0, 0, 27, {{32, 1}}},
};
// clang-format on

bool Holds(const OfferRow& r, uint64_t content, uint64_t feature) {
    if (r.contentAny && !(content & r.contentAny)) return false;
    if (r.featureAny && !(feature & r.featureAny)) return false;
    // An empty mask would always equal its own intersection and refuse the row, hence the test for
    // a nonzero mask first.
    if (r.contentLacking && (content & r.contentLacking) == r.contentLacking) return false;
    if (r.featureLacking && (feature & r.featureLacking) == r.featureLacking) return false;
    if (r.requiredFeature && GcGetAccountFeature(r.requiredFeature) == 0) return false;
    // One match is enough to drop the row. With {91, 2}, a value of 2 or more for feature 91
    // refuses it, while 0 or 1 lets it stand.
    for (const FeatureMin& s : r.skip)
        if (s.feature && GcGetAccountFeature(s.feature) >= s.minimum) return false;
    return true;
}

bool In(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

constexpr uint32_t kTitleStyle = 0x4300, kButtonStyle = 0x220100, kButtonText = 60;
constexpr uint32_t kTitleTextStyle = 9, kBodyTextStyle = 7, kFontFlags = 8, kWhite = 0xFFFFFFFFu;
constexpr uint32_t kTextTitleWithItem = 81805;

// The child is created even when text is null, so a dialog without a body text still has its body
// child.
FrameId Text(FrameId dialog, uint32_t id, const TextWord* text, uint32_t textStyle, bool styled) {
    const FrameId f = FrameCreate(dialog, kTitleStyle, id, CtlTextProc, 0, nullptr);
    FrameSetTextStyle(f, textStyle);
    if (styled) {
        CtlSet75(f, kFontFlags);
        FrameSendMessage(f, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kWhite), 0);
    }
    if (text) CtlTextSetText(f, text);
    return f;
}

}  // namespace

// The first row that holds wins, so the table's order is its priority. Content 0x3 with no feature
// bits fails the row of 31, which needs 0x1 missing, and gives 14 because 0x4 is missing, although
// the first row of 17 would hold too.
uint32_t UiOfferChoose() {
    const uint64_t content = GcGetContentMask(0), feature = GcGetFeatureMask(0);
    for (const OfferRow& r : kOffers)
        if (Holds(r, content, feature)) return r.offer;
    return UI_OFFER_DEFAULT;
}

// A body of 0 means no body text. Title kTextTitleWithItem is a template that UiOfferTexts
// completes with an item name; unlisted offers fall through to the title at the end.
UiOfferTextIds UiOfferTextsOf(uint32_t o) {
    if (o == 7 || o == 14) return {kTextTitleWithItem, 0};
    if (o == 17) return {82399, 0};
    if (o == 19) return {82394, 82397};
    if (o == 31) return {82398, 0};
    if (In(o, 49, 53)) return {82393, 82396};
    if (o == 56) return {82392, 82395};
    if (o == 58) return {87710, 82396};
    if (o == 61) return {87712, 82396};
    if (o == 62) return {87711, 82396};
    if (In(o, 64, 66)) return {88927, 88925};
    if (o == 68 || o == 69) return {89043, 0};
    if (o == 71 || o == 72) return {90032, 0};
    if (o == 87) return {82397, 94065};
    if (o == 90 || o == 91) return {96311, 0};
    if (o == 93 || o == 94) return {97696, 0};
    return {33141, 0};
}

// Kind flags are tried before the offer id. When several flags are set, the first one listed wins,
// not the lowest bit: kind 0x28 gives file 357496, since 0x20 stands ahead of 0x8.
UiOfferPictureChoice UiOfferPictureOf(uint32_t offer, uint32_t kind) {
    // Pictures chosen by a kind flag: 256 x 256, the middle 244 columns.
    const auto byKind = [](uint32_t file) { return UiOfferPictureChoice{file, 256, {6, 0, 244, 256}}; };
    if (kind & 0x4) return {347724, 512, {249, 0, 263, 392}};
    struct KindPicture {
        uint32_t kind, file;
    };
    // Decides the rank of flag 0x100. Without feature bit 17 it is tested ahead of 0x80; with it,
    // the early entry has mask 0, matches nothing, and the later 0x100 entry applies. Kind 0x180
    // thus gives 353692 without the bit and 368342 with it.
    const bool feature17 = (GcGetFeatureMask(0) >> 17) & 1;
    for (const KindPicture& k : std::initializer_list<KindPicture>{
             {0x20, 357496}, {0x8, 350610}, {0x40, 361131}, {0x40000, 373559}, {feature17 ? 0u : 0x100u, 353692},
             {0x80, 368342}, {0x80000, 375814}, {0x100, 353692}, {0x200, 365006}})
        if (kind & k.kind) return byKind(k.file);
    // Three flags borrow the picture of a fixed offer by replacing the local offer id, and then
    // bypass the second flag list. Kind 0x4800 ends at offer 87's picture, 369091, not at 369579.
    bool byOffer = false;
    if (kind & 0x800) offer = 87, byOffer = true;
    else if (kind & 0x1000) offer = 68, byOffer = true;
    else if (kind & 0x2000) offer = 61, byOffer = true;
    if (!byOffer)
        for (const KindPicture& k : std::initializer_list<KindPicture>{
                 {0x4000, 369579}, {0x8000, 369577}, {0x10000, 369573}, {0x20000, 371690}})
            if (kind & k.kind) return byKind(k.file);
    // By offer id: a 256 x 256 picture without an inset on each side.
    uint32_t file = 344384, inset = 20;
    struct OfferPicture {
        uint32_t lo, hi, file, inset;
    };
    // Ranges are inclusive and do not overlap. An offer outside them keeps file 344384 with inset
    // 20.
    static const OfferPicture kByOffer[] = {
        {7, 7, 344374, 48},     {14, 14, 344376, 48},   {17, 17, 344378, 48},   {19, 19, 344382, 48},
        {31, 31, 344372, 48},   {49, 53, 344380, 48},   {56, 56, 344370, 48},   {58, 58, 350614, 48},
        {61, 61, 350610, 48},   {62, 62, 350612, 48},   {64, 66, 353692, 6},    {68, 69, 354845, 6},
        {71, 72, 357496, 6},    {74, 75, 361131, 6},    {83, 83, 365006, 6},    {87, 87, 369091, 6},
        {90, 91, 371690, 6},
    };
    for (const OfferPicture& p : kByOffer)
        if (In(offer, p.lo, p.hi)) {
            file = p.file, inset = p.inset;
            break;
        }
    // The inset is taken off both sides: 48 leaves 160 columns, 20 leaves 216 and 6 leaves 244.
    return {file, 256, {inset, 0, 256 - 2 * inset, 256}};
}

// Must run before UiOfferPicture, which needs the frame and offer stored here and draws nothing
// while the frame is unset.
void UiOfferTexts(CUiOfferContent* content, FrameId dialog) {
    content->frame = dialog;
    content->offer = UiOfferChoose();
    const UiOfferTextIds ids = UiOfferTextsOf(content->offer);
    // Only the template title, used by offers 7 and 14, looks up the store item, with the offer
    // number as its key.
    const TextWord* title = ids.title == kTextTitleWithItem
                                ? TextEncodeIdArgs(kTextTitleWithItem, TEXT_PARAM_SEG1,
                                                   TextEncodeId(ConstStoreGetItem(content->offer)->nameText),
                                                   TEXT_PARAM_END)
                                : TextEncodeId(ids.title);
    // Offer 87 shows its title in the body's style and its body in the
    // title's, the body in its own font and colour.
    const bool swapped = content->offer == 87;
    Text(dialog, UI_OFFER_CHILD_TITLE, title, swapped ? kBodyTextStyle : kTitleTextStyle, true);
    Text(dialog, UI_OFFER_CHILD_BODY, ids.body ? TextEncodeId(ids.body) : nullptr,
         swapped ? kTitleTextStyle : kBodyTextStyle, !swapped);
    FrameCreate(dialog, kButtonStyle, UI_OFFER_CHILD_BUTTON, UiCtlBtnProc,
                reinterpret_cast<uintptr_t>(TextEncodeId(kButtonText)), nullptr);
}

void UiOfferPicture(const CUiOfferContent* content, const FrameContentRecord* record) {
    if (!content->frame || content->kindFlags == UI_OFFER_KIND_NONE) return;
    // Adds the picture only when the record asks for its layer.
    if (!record || !(record->layers & (1u << UI_OFFER_PICTURE_LAYER))) return;
    const UiOfferPictureChoice p = UiOfferPictureOf(content->offer, content->kindFlags);
    char16_t name[4];
    FileNameFromId(p.fileId, name);
    // The region's width and height are also the drawn size, so the picture is not scaled. It
    // hangs from the top left of the client area with y growing upwards: a top of 600 and a height
    // of 392 put its lower edge at 208.
    const float w = float(p.region[2]), h = float(p.region[3]);
    const FrameRect rect{record->client[0], record->client[3] - h, record->client[0] + w, record->client[3]};
    FrameAddImageFile(content->frame, rect, name, {p.imageSize, p.imageSize}, p.region, 0, 0,
                      UI_OFFER_PICTURE_LAYER, nullptr);
}
