// The name step of character creation ("Name"): a prompt over the name
// creator in which the player types the new character's name. Every change
// plays a sound and hands the name's validity to the creation context, which
// decides whether the Create button shows. The creation screen reads the
// typed name with CR_NAME_MSG_GET_TEXT. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum CrNameChild : uint32_t { CR_NAME_CHILD_PROMPT = 0, CR_NAME_CHILD_CREATOR = 1 };

// wparam the capacity in characters (20 for a character name, with the
// terminator), lparam the char16_t buffer: the name creator's text.
constexpr uint32_t CR_NAME_MSG_GET_TEXT = 70;
constexpr uint32_t CR_NAME_CAPACITY = 20;

constexpr uint32_t CR_NAME_SOUND = 175334;  // archive file played on every change

// Creation parameter: the creation context (CrContext*, not null).
uint32_t CrNameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
