// The first creation steps, each a row of cards on the card carousel: the
// chapter ("Chapter"), the profession ("Profession") and the sex ("Sex").
// A click chooses; a double click chooses and tells the creation screen
// CR_STEP_NOTIFY_NEXT. A chapter the account does not own is a dimmed card;
// clicking it opens the chapter's advertisement. Each step's creation
// parameter is the creation context (CrContext*, not null). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

// The step's notification to the creation screen: the choice is confirmed.
constexpr uint32_t CR_STEP_NOTIFY_NEXT = 6;
// The mission client's broadcast that the chapter masks changed.
constexpr uint32_t CR_MSG_CHAPTER_MASKS_CHANGED = 0x10000006;

enum : uint32_t {
    CR_STEP_CHILD_CARDS  = 0,
    CR_CHAPTER_CHILD_ADVERT = 1,
    CR_PROFESSION_CHILD_DESCRIPTION = 1,
    CR_PROFESSION_CHILD_NAME = 2,
};
// Children of the advertisement.
enum : uint32_t { CR_ADVERT_CHILD_COMING_SOON = 0, CR_ADVERT_CHILD_IMAGE = 1, CR_ADVERT_CHILD_OK = 2, CR_ADVERT_CHILD_URL = 3 };

// A chapter's (1..3) card picture, advertisement picture and caption text.
struct CrChapterCard {
    uint32_t picture, advert, caption;
};
// A profession's (1..10) description text.
uint32_t CrProfessionDescription(uint32_t profession);
// The carousel's slot count of the profession step for a chapter.
uint32_t CrProfessionSlots(uint32_t chapter);
// Whether the profession's name line shows with a font set (or language).
bool     CrProfessionNameShown(uint32_t fontSet);

uint32_t CrChapterProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t CrProfessionProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The advertisement of a chapter the account does not own: creation
// parameter the card index (chapter - 1).
uint32_t CrAdvertProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
