// Sound categories: named rules shared by every sound of a category (level
// adjustment, reverb send, a voice budget scaled by the voice headroom, the
// mixer category for sounds that name none, a 3D mode for scripted sounds,
// solo and mute), read from a profile file at start-up; and the name key
// that packs names of up to seven letters into 32 bits.
#pragma once
#include <cstdint>

// Lower-case letters count (23 codes; j/k, q/v and x/z share theirs), the
// first letter least significant; other characters drop out.
uint32_t SndNameKey(const char* name);

class CSndCategory {
public:
    virtual ~CSndCategory() = default;
    virtual int32_t     GetVolume() = 0;
    virtual int32_t     GetEffects() = 0;
    virtual int32_t     GetAllowed() = 0;
    virtual uint32_t    GetCount() = 0;
    virtual uint32_t    AddCount() = 0;
    virtual uint32_t    RemoveCount() = 0;
    virtual uint32_t    GetSoundType() = 0;
    virtual uint32_t    Get3dMode() = 0;
    virtual uint32_t    GetSolo() = 0;
    virtual uint32_t    GetMute() = 0;
    virtual const char* GetName() = 0;
};

constexpr uint32_t SND_CATEGORY_DEFAULT_KEY = 0x300A2B5B;
constexpr uint32_t SND_CATEGORY_MUSIC_KEY = 1;

void          SndCategoryLoadFile(const char16_t* fileName);
CSndCategory* SndCategoryFindOrCreate(uint32_t key);
CSndCategory* SndCategoryGet(uint32_t key);
uint32_t      SndCategoryGetDefaultKey();
uint32_t      SndCategoryGetMusicKey();
void          SndCategoryUpdateAll();
void          SndCategoryDestroyAll();
// Destroys every category and clears the no-file and solo-active flags,
// which otherwise last for the process: a fresh module for each test.
void          SndCategoryResetForTests();
