// Placeholder of the credits category row of the world map, journal, book,
// observer and tournament windows until they are built: a row that keeps
// its credits record (a null record is a caller error) and shows nothing.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

struct CreditsCategoryDef;

uint32_t CreditsCategoryProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The record a row was created with.
const CreditsCategoryDef* CreditsCategoryGetRecord(FrameId row);
