// The local group of the preferences store in the "Prefs" section of the
// profile kept as entry 3 of the data archive: the start-up load of the whole
// store, the profile's reading and writing, and the save on quit.
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Client/State/CharCli.h"
#include "Shell/PrInternal.h"

namespace {

// Fills the preference store at start-up and moves its local rows to and from a named section of
// the profile. PrLoad lays down the defaults of all groups first, then lets PrProfileLoad override
// the local ones, using the values already in g_pr as fallbacks. PrSaveNow writes the local group
// back only when it has unsaved changes.
const char16_t kSection[] = u"Prefs";
constexpr uint32_t kProfileFileId = 3;

// A flag without a name has no key to be looked up or written under, so it is left out even in the
// local group.
bool IsLocalFlag(uint32_t i) { return kPrFlagDefs[i].group == PR_GROUP_LOCAL && kPrFlagDefs[i].name; }

}  // namespace

void PrLoad() {
    if (g_pr.loaded) return;
    // Set before the rest, so a second call returns at once and does not put defaults over live
    // settings.
    g_pr.loaded = 1;
    PrResetSaveState();
    PrApplyWindowDefaults();
    PrApplyAccountDefaults();
    PrApplyCharacterDefaults();
    PrApplyLocalDefaults();
    // Must follow the defaults: a key missing from the profile falls back to what the store holds
    // at this moment.
    PrProfileLoad();
    // From now on the game server's preference changes reach the store.
    static const CharCliPrefHooks hooks = {PrSetValue, PrSetFlag, PrApplyCharacterBlob};
    // Registered last, so a change from the server meets a filled store; `hooks` is static so that
    // its address outlives this call.
    CharCliSetPrefHooks(&hooks);
}

void PrProfileLoad() {
    char16_t name[4];
    FileNameFromId(kProfileFileId, name);
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, name)) {  // no profile yet: the defaults stay
        HandleClose(profile);
        return;
    }
    for (uint32_t i = 0; i < PR_FLAG_COUNT; ++i)
        if (IsLocalFlag(i))
            PrStoreFlag(i, ProfileGetUnsigned(profile, kSection, kPrFlagDefs[i].name, g_pr.flags[i], 0));
    // The profile holds a position in the value list, not the value; a position beyond the list
    // becomes 0 in the store.
    for (uint32_t i = 0; i < PR_CHOICE_COUNT; ++i)
        PrStoreChoicePosition(i, ProfileGetUnsigned(profile, kSection, kPrChoiceDefs[i].name, g_pr.choices[i], 0));
    for (uint32_t i = 0; i < PR_VALUE_COUNT; ++i)
        if (kPrValueDefs[i].group == PR_GROUP_LOCAL)
            PrStoreValueCode(i, ProfileGetUnsigned(profile, kSection, kPrValueDefs[i].name, PrGetValueCode(i), 0));
    for (uint32_t i = 0; i < PR_STRING_COUNT; ++i) {
        if (kPrStringDefs[i].group != PR_GROUP_LOCAL) continue;
        if (const char16_t* text = ProfileGetString(profile, kSection, kPrStringDefs[i].name, g_pr.strings[i], 0))
            PrStoreString(i, text);
    }
    HandleClose(profile);
}

void PrProfileSave() {
    HProfile profile = ProfileCreate();
    for (uint32_t i = 0; i < PR_FLAG_COUNT; ++i)
        if (IsLocalFlag(i)) ProfileSetInt(profile, kSection, kPrFlagDefs[i].name, g_pr.flags[i] ? 1 : 0, 0);
    for (uint32_t i = 0; i < PR_CHOICE_COUNT; ++i)
        ProfileSetInt(profile, kSection, kPrChoiceDefs[i].name, g_pr.choices[i], 0);
    for (uint32_t i = 0; i < PR_VALUE_COUNT; ++i)
        if (kPrValueDefs[i].group == PR_GROUP_LOCAL)
            ProfileSetInt(profile, kSection, kPrValueDefs[i].name, g_pr.values[i], 0);
    for (uint32_t i = 0; i < PR_STRING_COUNT; ++i)
        if (kPrStringDefs[i].group == PR_GROUP_LOCAL)
            ProfileSetString(profile, kSection, kPrStringDefs[i].name, g_pr.strings[i], 0);
    char16_t name[4];
    FileNameFromId(kProfileFileId, name);
    // Failure is only logged; the handle is closed on either path.
    if (!ProfileSave(profile, name)) LogMsg(LOG_LEVEL_ERROR, u"Failed to write preferences file to archive.");
    HandleClose(profile);
}

void PrSaveNow() {
    // Nothing is written before the load, without local changes, or while an event record is
    // replayed.
    if (!g_pr.loaded || !g_pr.save[PR_GROUP_LOCAL].dirty || PrIsReplaying()) return;
    PrProfileSave();
    PrSaveDone(PR_GROUP_LOCAL);
}
