// Placeholder of the skill icon control until it is built: it keeps the
// skill its set-skill message names; it draws nothing.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum : uint32_t { GM_SK_IMAGE_MSG_SET_SKILL = 87 };  // wparam: skill id

uint32_t GmCtlSkImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The skill shown (0 for none), or -1 for a frame without the procedure.
int64_t PlaceholderGmCtlSkImageSkill(FrameId frame);
