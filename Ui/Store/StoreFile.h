// The store's pictures by archive file id. They may not be on the player's
// disk yet: the first request of a file asks the downloader for it, later
// requests check whether it has arrived and, the first time it has, tell
// every store page with the broadcast StoreMsgImageReady(file id). The table
// lives until the store frame is destroyed (StoreFileReleaseAll).
#pragma once
#include <cstdint>

#include "Base/rtl/Hash.h"

struct HandleRecord;
using HGrMaterial = HandleRecord*;

struct StoreFileEntry {
    uint32_t      fileId;  // the key: first word
    HandleRecord* handle;  // the open archive file, none at first
    uint32_t      ready;
    HashLink      link;
};

// 1 when the file is available, else 0; id 0 is never looked up. With
// `closeWhenReady` the file's handle is closed once it is ready, otherwise it
// stays open until StoreFileReleaseAll.
uint32_t StoreFileRequest(uint32_t fileId, uint32_t closeWhenReady);
uint32_t StoreFileRequestOnce(uint32_t fileId);
// Every picture of the items of a catalogue category (0 or 1) that belong to
// the store region or to every region, in category order.
void     StoreFileRequestCategory(uint32_t category);
// The store frame's requests before each render: both categories (0, then 1)
// on the start page (state 8), the state's category in the catalogue
// states 9 and 10, nothing in the others.
void     StorePrepareImages(uint32_t state);
void     StoreFileReleaseAll();
// The table itself: its entries and buckets (benchmarks and tests).
const Hash* StoreFileTable();

// Materials of an archive picture: texture flags 48 (112 and its colours
// adjusted with `adjust`), one stage of blend mode 7, stage option 18, or
// 2578 / 402 for the staged form by `flag`; material flags 992. Null when the
// picture cannot be made into a texture or material (logged).
HGrMaterial StoreMaterialFromImage(const char16_t* imageName, uint32_t adjust);
// Gives a picture control its image and closes the caller's handle of the
// material (the control keeps its own), so that no material outlives the
// control that shows it.
struct CtlImgImage;
void StoreShowImage(uint32_t control, const CtlImgImage& image);  // control: a FrameId
HGrMaterial StoreMaterialFromImageStaged(const char16_t* imageName, uint32_t flag);
