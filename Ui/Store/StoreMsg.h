// The store's broadcasts: store pages talk to the store frame and to each
// other only through these (FrameBroadcast) and notifications to their
// parent. A query broadcast carries a pointer that the answering frame
// writes through; a caller that gets no answer keeps the value it put there.
#pragma once
#include <cstdint>

enum StoreMsg : uint32_t {
    StoreMsgCartItemAdded    = 0x20000000,  // item
    StoreMsgCategoryChanged  = 0x20000001,  // category
    StoreMsgPurchaseDone     = 0x20000002,  // success
    StoreMsgShopReset        = 0x20000003,
    StoreMsgGetCart          = 0x20000004,  // out: CStoreCart*
    StoreMsgGetCategory      = 0x20000005,  // out: category
    StoreMsgImageReady       = 0x20000006,  // archive file id
    StoreMsgSelectItem       = 0x20000007,  // item
    StoreMsgBuyByPhone       = 0x20000008,  // item
    StoreMsgPhoneWait        = 0x20000009,
    StoreMsgCartItemRemoved  = 0x2000000A,  // item, -1 after clearing
    StoreMsgCartQuantity     = 0x2000000B,  // item, quantity
    StoreMsgShowCategory     = 0x2000000C,  // category
    StoreMsgShowPromo        = 0x2000000D,
    StoreMsgCartItemReplaced = 0x2000000E,  // old item, new item
    StoreMsgCartRegionDone   = 0x2000000F,
    StoreMsgLinkPageShown    = 0x20000010,
};

// Store item indices: 0..99; 100 means none.
constexpr uint32_t STORE_ITEM_COUNT = 100, STORE_ITEM_NONE = 100;
