// Sound categories (see SndCategory.h).
//
// Values from the category file are outside data: negative budgets are
// raised to 0 and a minimum above the maximum lowers the minimum to the
// maximum, and a sound type that is not a mixer category (0 to 4) becomes
// 0, each with a level-2 log line, so a budget is never negative and
// the headroom scaling stays between the two. A count never goes below 0.
#include "Engine/Sound/SndCategory.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Profile.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/Snd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Codes of a..z.
constexpr uint8_t kLetterCode[26] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 15, 20, 21, 22, 21};

// Keeps the limits on how many sounds of a kind may play, one object per numeric key made from a
// short name. SndCategoryLoadFile fills the objects from a profile file, one per section, and
// Reevaluate then moves each allowed count between its minimum and maximum as voice headroom
// changes. SndCategoryUpdateAll has to be called for later headroom changes to take effect. The
// objects only hold the running count and the limit; comparing the two is left to the caller.
class CSndCategoryImp;

// The table finds categories by key and the list holds the same objects for walking. noFile
// selects the built-in limits for new categories, and soloActive silences those that are not solo.
struct Module {
    std::unordered_map<uint32_t, CSndCategoryImp*> table;
    std::vector<CSndCategoryImp*>                  list;  // creation order
    uint32_t                                       noFile = 0;
    uint32_t                                       soloActive = 0;
};

Module& Mod() {
    static Module m;
    return m;
}

class CSndCategoryImp final : public CSndCategory {
public:
    // Registers itself, so creating the object is enough to make it findable. Without a category
    // file it gets limits of 4 to 12, starting at 8; with one, the counts start at 0 and the
    // loader fills them in.
    explicit CSndCategoryImp(uint32_t key) : m_key(key) {
        if (Mod().noFile) {
            m_maxSounds = 12;
            m_allowed = 8;
            m_minSounds = 4;
        }
        Mod().table.emplace(key, this);
        Mod().list.push_back(this);
    }
    // Leaves both containers, which SndCategoryDestroyAll relies on to reach its end.
    ~CSndCategoryImp() override {
        Module& m = Mod();
        m.table.erase(m_key);
        m.list.erase(std::find(m.list.begin(), m.list.end(), this));
    }
    CSndCategoryImp(const CSndCategoryImp&) = delete;
    CSndCategoryImp& operator=(const CSndCategoryImp&) = delete;

    int32_t     GetVolume() override { return m_volume; }
    int32_t     GetEffects() override { return m_effects; }
    int32_t     GetAllowed() override { return m_allowed; }
    uint32_t    GetCount() override { return m_count; }
    uint32_t    AddCount() override { return ++m_count; }
    // An unmatched call returns 0 instead of wrapping to 4294967295.
    uint32_t    RemoveCount() override { return m_count ? --m_count : 0; }
    uint32_t    GetSoundType() override { return m_soundType; }
    uint32_t    Get3dMode() override { return m_3dMode; }
    uint32_t    GetSolo() override { return m_solo; }
    uint32_t    GetMute() override { return m_mute; }
    const char* GetName() override { return m_name; }

    // Mute, or solo on another category, forces the limit to 0 whatever the headroom.
    void Reevaluate() {
        if ((Mod().soloActive && !m_solo) || m_mute) {
            m_allowed = 0;
            return;
        }
        float headroom = std::clamp(SndGetVoiceHeadroom(), 0.0f, 1.0f);
        double v = std::lround(m_minSounds + double(m_maxSounds - m_minSounds) * headroom);
        // A change of one is ignored so that small headroom movements do not make the limit
        // flicker. With limits 4 to 12 and 8 allowed, headroom 0.625 gives 9 and the limit stays
        // 8, while 0.75 gives 10 and is taken.
        if (std::fabs(v - m_allowed) > 1.0) m_allowed = int32_t(v);
    }

    uint32_t m_key;
    int32_t  m_volume = 0;
    int32_t  m_effects = 0;
    uint32_t m_count = 0;
    int32_t  m_maxSounds = 0;
    int32_t  m_allowed = 0;
    int32_t  m_minSounds = 0;
    uint32_t m_soundType = 0;
    uint32_t m_3dMode = 0;
    uint32_t m_solo = 0;
    uint32_t m_mute = 0;
    char     m_name[8] = {};
};

// The new object is not lost, as its constructor puts it in the table and the list.
CSndCategoryImp* FindOrCreate(uint32_t key) {
    auto it = Mod().table.find(key);
    return it != Mod().table.end() ? it->second : new CSndCategoryImp(key);
}

}  // namespace

// Reads at most seven characters and nothing past the terminator. Each letter a to z is a base-23
// digit, the first one lowest; any other character adds nothing and does not shift, so "ab" and
// "a_b" give the same key. Seven digits stay below 3404825447, so adding 0x30000000 still fits in
// 32 bits; an eighth would not.
uint32_t SndNameKey(const char* name) {
    uint32_t codes[7] = {}, mult[7] = {};
    bool ended = false;
    for (int i = 0; i < 7; ++i) {
        char c = ended ? 0 : name[i];
        if (!c) ended = true;
        if (c >= 'a' && c <= 'z') {
            codes[i] = kLetterCode[c - 'a'];
            mult[i] = 23;
        } else {
            mult[i] = 1;
        }
    }
    uint32_t v = codes[6];
    for (int i = 5; i >= 0; --i) v = v * mult[i] + codes[i];
    return 0x30000000u + v;
}

void SndCategoryLoadFile(const char16_t* fileName) {
    Module& m = Mod();
    // Cleared before anything is created, so that categories made during the load start from zero
    // counts. A missing name or a failed load sets it again, and categories created afterwards use
    // the built-in limits.
    m.noFile = 0;
    if (!fileName || !*fileName) {
        m.noFile = 1;
        return;
    }
    HProfile profile = ProfileCreate();
    if (!ProfileLoad(profile, fileName)) {
        uint32_t id = FileIdFromName(fileName);
        if (id) LogMsgA(LOG_LEVEL_ERROR, "Sound: Failed to load category init file %#08x", id);
        else LogMsg(LOG_LEVEL_ERROR, u"Sound: Failed to load category init file %s", fileName);
        m.noFile = 1;
        HandleClose(profile);
        return;
    }
    Handle sections = ProfileSectionEnumOpen(profile);
    while (const char16_t* section = ProfileSectionEnumNext(sections)) {
        // Seven characters are all that m_name can hold with its terminator and all that
        // SndNameKey reads.
        if (StrLen(section) > 7) {
            LogMsg(LOG_LEVEL_ERROR, u"Sound: Category name '%s' is longer than seven characters", section);
            continue;
        }
        int32_t volume = ProfileGetInt(profile, section, u"Volume", 0, 0);
        int32_t effects = ProfileGetInt(profile, section, u"Effects", -10000, 0);
        int32_t minSounds = ProfileGetInt(profile, section, u"MinSounds", 4, 0);
        int32_t maxSounds = ProfileGetInt(profile, section, u"MaxSounds", 8, 0);
        int32_t soundType = ProfileGetInt(profile, section, u"SoundType", 0, 0);
        int32_t mode3d = ProfileGetInt(profile, section, u"3DMode", 0, 0);
        int32_t solo = ProfileGetInt(profile, section, u"Solo", 0, 0);
        int32_t mute = ProfileGetInt(profile, section, u"Mute", 0, 0);
        if (minSounds < 0 || maxSounds < 0) {
            LogMsg(LOG_LEVEL_ERROR, u"Sound: Category '%s' has a negative sound count (min %d, max %d); using 0",
                   section, minSounds, maxSounds);
            minSounds = std::max(minSounds, 0);
            maxSounds = std::max(maxSounds, 0);
        }
        if (soundType < 0 || soundType > 4) {
            LogMsg(LOG_LEVEL_ERROR, u"Sound: Category '%s' has SoundType %d outside 0 to 4; using 0", section,
                   soundType);
            soundType = 0;
        }
        // Both counts are at least 0 by now. MinSounds 10 with MaxSounds 6 becomes 6 and 6, and
        // MinSounds 3 with MaxSounds -1 becomes 0 and 0 after two log lines.
        if (minSounds > maxSounds) {
            LogMsg(LOG_LEVEL_ERROR, u"Sound: Category '%s' has MinSounds %d above MaxSounds %d; using %d for both",
                   section, minSounds, maxSounds, maxSounds);
            minSounds = maxSounds;
        }
        char name[8] = {};
        OsStrToNarrow(name, section, sizeof name);
        // The terminator is forced before strlen runs, and the tail is zeroed because all eight
        // bytes are copied into m_name.
        name[7] = 0;
        std::memset(name + std::strlen(name), 0, sizeof name - std::strlen(name));
        // A section whose key already exists overwrites that category's settings and leaves its
        // running count alone.
        CSndCategoryImp* c = FindOrCreate(SndNameKey(name));
        c->m_volume = volume;
        c->m_effects = effects;
        c->m_minSounds = minSounds;
        c->m_maxSounds = maxSounds;
        // Starts at the maximum, so Reevaluate lowers it only when the headroom calls for at least
        // two fewer sounds.
        c->m_allowed = maxSounds;
        c->m_soundType = uint32_t(soundType);
        c->m_3dMode = uint32_t(mode3d);
        c->m_solo = uint32_t(solo);
        c->m_mute = uint32_t(mute);
        std::memcpy(c->m_name, name, sizeof name);
        // Set before Reevaluate so that this category and the later ones see it; categories read
        // earlier take it into account at the next SndCategoryUpdateAll.
        if (solo) m.soloActive = 1;
        c->Reevaluate();
    }
    HandleClose(sections);
    HandleClose(profile);
}

CSndCategory* SndCategoryFindOrCreate(uint32_t key) { return FindOrCreate(key); }

// Unlike SndCategoryFindOrCreate, an unknown key does not create its own category: it gets the
// default one, which is made on first need, so the result is not null.
CSndCategory* SndCategoryGet(uint32_t key) {
    auto it = Mod().table.find(key);
    return it != Mod().table.end() ? it->second : FindOrCreate(SND_CATEGORY_DEFAULT_KEY);
}

uint32_t SndCategoryGetDefaultKey() { return SND_CATEGORY_DEFAULT_KEY; }
uint32_t SndCategoryGetMusicKey() { return SND_CATEGORY_MUSIC_KEY; }

void SndCategoryUpdateAll() {
    for (CSndCategoryImp* c : Mod().list) c->Reevaluate();
}

// Each delete removes the object from the list, so the loop takes the front until none is left.
// Pointers handed out earlier are invalid afterwards.
void SndCategoryDestroyAll() {
    while (!Mod().list.empty()) delete Mod().list.front();
}

// Also clears the two flags, which SndCategoryDestroyAll leaves as they are.
void SndCategoryResetForTests() {
    SndCategoryDestroyAll();
    Mod().noFile = 0;
    Mod().soloActive = 0;
}
