// The login layer's account cache, the parts that stand apart from the
// transactions filling them: the access masks (raw, and effective after the
// content grant), the feature list sorted by id, the character summaries in
// arrival order, and the ping history of the game channel.
#pragma once
#include <cstdint>
#include "Client/Net/GcAppMsg.h"

// Masks: both raw masks are replaced together and the effective ones redone.
void     GcAccountSetMasks(uint64_t content, uint64_t feature, uint32_t accountType);
uint64_t GcGetContentMask(uint32_t effective);
uint64_t GcGetFeatureMask(uint32_t effective);
uint32_t GcGetAccountType();
// Counts every replacement of the masks, so that data gathered earlier can
// tell whether the masks have changed since.
uint32_t GcAccountMasksSerial();

// Feature list: `count` entries {u16 id (low half), u16 value (high half)}
// replace the list, which is then sorted by id.
void     GcAccountSetFeatures(const uint32_t* entries, uint32_t count);
uint32_t GcGetAccountFeature(uint32_t id);  // 0 when the id is not listed

// Character summaries: the one of that name (exact 20-character comparison),
// appended zeroed with the name when there is none.
GcCharacterSummary* GcAccountAddCharacter(const char16_t* name);
uint32_t GcAccountCharacterCount();
int      GcGetCharacter(uint32_t index, GcCharacterSummary* out);
// Null name: the current character. Zeroed when none matches.
void     GcFindCharacter(const char16_t* name, GcCharacterSummary* out);
void     GcAccountSetCurrentCharacter(const char16_t* name);
const char16_t* GcAccountCurrentCharacter();
void     GcAccountFreeCharacters();

// Ping history: values up to 5000 ms enter at the front, larger ones are
// ignored. Latest = newest slot; average = integer mean of the leading
// non-empty slots (0 when none), also returned.
void     GcAccountAddPing(uint32_t ms);
void     GcAccountClearPings();
uint32_t GcGetPingStats(uint32_t* latest, uint32_t* average);

void GcAccountResetForTest();
