// The content of an upgrade offer dialog: which offer fits the account
// (the first row of the offer table whose conditions all hold, else offer
// 100), its title and body texts, and its picture. The dialog's owner sets
// the kind flags; the dialog calls UiOfferTexts when it is created and
// UiOfferPicture when its content layers are filled. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t {
    UI_OFFER_DEFAULT = 100,
    UI_OFFER_KIND_NONE = 0xFFFFFFFFu,
    UI_OFFER_CHILD_BUTTON = 0,
    UI_OFFER_CHILD_TITLE = 1,
    UI_OFFER_CHILD_BODY = 2,
    UI_OFFER_PICTURE_LAYER = 1,
};

struct CUiOfferContent {
    FrameId  frame = 0;
    uint32_t offer = UI_OFFER_DEFAULT;
    uint32_t kindFlags = UI_OFFER_KIND_NONE;
};

// The offer for the current account's content, features and feature values.
uint32_t UiOfferChoose();

// Title and body text ids of an offer (body 0: none).
struct UiOfferTextIds {
    uint32_t title, body;
};
UiOfferTextIds UiOfferTextsOf(uint32_t offer);

// The picture of an offer for the kind flags: its archive file id, the
// image's size and the region of it shown.
struct UiOfferPictureChoice {
    uint32_t fileId;
    uint32_t imageSize;  // square, in texels
    uint32_t region[4];  // x, y, width, height
};
UiOfferPictureChoice UiOfferPictureOf(uint32_t offer, uint32_t kindFlags);

// At the dialog's creation: chooses and stores the offer, creates the title,
// the body and the button.
void UiOfferTexts(CUiOfferContent* content, FrameId dialog);
// At message 8 with layer 1 to fill and kind flags set: the picture on the
// dialog's layer 1, at the left of the client area, top aligned.
void UiOfferPicture(const CUiOfferContent* content, const FrameContentRecord* record);
