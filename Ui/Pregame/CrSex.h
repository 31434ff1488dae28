// The sex step of character creation ("Sex"): two cards on the card
// carousel, each showing the creation character in that sex, drawn into a
// render target of its own every frame while the step is shown (a fixed
// picture per sex on devices without render targets). A click chooses the
// sex, a double click chooses and tells the creation screen
// CR_STEP_NOTIFY_NEXT (CrChapter.h). The step holds the preview lights
// while it exists. Creation parameter: the creation context (CrContext*,
// not null). UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

class CUiChModel;

constexpr uint32_t CR_SEX_TARGET_WIDTH = 256, CR_SEX_TARGET_HEIGHT = 512;
// Archive files of the fixed pictures of sex 0 and 1.
enum : uint32_t { CR_SEX_PICTURE_0 = 164467, CR_SEX_PICTURE_1 = 164465 };

// The outfit set the previews wear: the chapter slot + 1 for a PvP
// character, else the chapter (1 when none is chosen).
uint32_t CrSexOutfitSet(bool pvp, uint32_t chapter, uint32_t chapterSlot);

uint32_t CrSexProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The step's state, for its pre-render step and for tests.
struct CrSexStep;
CrSexStep*  CrSexGet(FrameId step);
CUiChModel* CrSexPreview(const CrSexStep* step, uint32_t sex);
// Draws both previews into their render targets (remade first after a
// device reset): frame message 67 of the step while it is enabled.
void        CrSexRenderPreviews(CrSexStep* step, float dt);
