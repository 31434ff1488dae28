// The sound cache (see SndCache.h).
//
// Loading that is not allowed yet (the category is silent, or too many
// decodes run) leaves the file open and the entry loading: it is read when
// loading is allowed again. While the category is silent the one-shots
// waiting for it are dropped, as they could not be heard; the entry itself
// stays loadable, so later plays are heard once the volume is up. An entry
// that has lost its file (its data were given up after a failed duplicate)
// opens it again.
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Engine/Sound/SndSound.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/util/Riff.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Turns each sound file into something playable, a decoded master voice, a parsed script or a
// stream, and shares it between the sounds that use it. SndCachePlay finds or makes the entry,
// creates the sound on it and runs the entry's upkeep, which loads and then starts what waits.
// Entries with sounds still waiting stay in the loading list, and SndCacheUpdateLoading must keep
// calling their upkeep until they settle. An entry that loses its last sound joins the idle list,
// from which SndCacheEvict destroys the oldest while memory is at or over the budget. All
// functions share one module state without a lock.
class CSndCacheImp;

// total is the sum of the entries' m_memory, and tasks counts the decodes started by Load that are
// neither finished nor closed. An entry in idle has no sounds; one in loading has sounds that
// still wait.
struct Module {
    std::unordered_map<std::u16string, CSndCacheImp*> table;
    std::vector<CSndCacheImp*> loading;
    std::vector<CSndCacheImp*> idle;  // oldest first
    uint64_t                   total = 0;
    uint64_t                   budget = 64ull << 20;
    uint32_t                   tasks = 0;
};

Module& M() {
    static Module m;
    return m;
}

// Does nothing when the element is absent, so callers can remove an entry from a list without
// knowing whether it is there.
template <class T>
void Remove(std::vector<T*>& v, const T* e) {
    auto it = std::find(v.begin(), v.end(), e);
    if (it != v.end()) v.erase(it);
}

template <class T>
bool Contains(const std::vector<T*>& v, const T* e) {
    return std::find(v.begin(), v.end(), e) != v.end();
}

// Only a to z are folded to upper case. The zero unit separates the name from the control flags,
// and 0x100 keeps the last unit non-zero when no flag is set. For example, a play with SND_FLAG_3D
// (0x400) ends in 0x104, so its entry differs from the one for a play of the same file without
// control flags, which ends in 0x100.
std::u16string Key(const char16_t* name, uint32_t flags) {
    std::u16string k;
    for (const char16_t* p = name; *p && k.size() < 260; ++p) k.push_back(*p >= u'a' && *p <= u'z' ? char16_t(*p - 32) : *p);
    k.push_back(u'\0');
    k.push_back(char16_t(0x100 | ((flags & SND_FLAG_CONTROL_MASK) >> 8)));
    return k;
}

enum class Allowed { Yes, Wait, Silent };

// Silence is tested before the task limit, because the two answers differ for the waiting sounds:
// Upkeep destroys them on Silent and keeps them on Wait.
Allowed LoadAllowed(uint32_t flags) {
    if (!SndSoundIsCacheThrottled(flags)) return Allowed::Yes;
    if (SndGetCategoryVolume(flags & SND_FLAG_CATEGORY_MASK) < 0.01f) return Allowed::Silent;
    if (M().tasks >= SndGetQualityRecord().concurrentLoads) return Allowed::Wait;
    return Allowed::Yes;
}

void LogNotFound(const char16_t* name) {
    uint32_t id = FileIdFromName(name);
    if (id) LogMsgA(LOG_LEVEL_ERROR, "Sound '%#08x' not found", id);
    else LogMsg(LOG_LEVEL_ERROR, u"Sound '%s' not found", name);
}

class CSndCacheImp final : public CSndCache {
public:
    // The entry registers itself even when the file cannot be opened. It is then unloadable, and
    // later plays with the same key find it and do not try the file again until the entry is
    // destroyed.
    CSndCacheImp(const char16_t* name, uint32_t flags, std::u16string key) : m_key(std::move(key)), m_flags(flags) {
        size_t n = 0;
        while (name[n] && n < 260) ++n;
        m_name.assign(name, n);
        M().table.emplace(m_key, this);
        if (flags & SND_FLAG_METER) m_meter = SndFilterCreate(nullptr);
        OpenFile();
    }

    // The sounds must be gone first, as they point into this entry. It takes itself out of the
    // table and both lists before deleting itself, so callers walking those containers need a copy
    // or must start again from the front.
    void Destroy() override {
        Module& m = M();
        ASSERT(m_sounds.empty());
        if (m_meter) SndFilterRelease(m_meter);
        m_meter = nullptr;
        if (m_master) SndGetDevice()->ReleaseSound(m_master);
        m_master = nullptr;
        ASSERT(m.total >= m_memory);
        m.total -= m_memory;
        ReleaseData();
        CloseFile();
        if (m_script) HandleClose(m_script);
        if (m_task) {
            HandleClose(m_task);
            --m.tasks;
        }
        Remove(m.idle, this);
        Remove(m.loading, this);
        m.table.erase(m_key);
        delete this;
    }

    void AddSound(CSound* sound) override {
        m_sounds.push_back(sound);
        Remove(M().idle, this);
    }

    // Pushing at the back when the last sound leaves is what keeps idle ordered by age; the check
    // prevents a second listing, which would leave a dangling pointer after Destroy.
    void RemoveSound(CSound* sound) override {
        Remove(m_sounds, sound);
        if (m_sounds.empty() && !Contains(M().idle, this)) M().idle.push_back(this);
    }

    // The cast comes before the minus: negating the unsigned value 100 directly would give
    // 4294967196 and add memory instead of returning it.
    void OnStreamEnd(uint32_t bytes) override { Account(-int64_t(bytes)); }
    const SndWaveFormat* GetFormat() override { return &m_format; }
    const char16_t*      GetFileName() override { return m_name.c_str(); }
    uint32_t             GetFlags() override { return m_flags; }

    // Sounds get a duplicate and the master stays with the entry. When duplication fails, the
    // master and its memory are given back and null is returned, but m_loadable stays 1, so
    // Loading() is true again and the next upkeep decodes the file anew.
    SndDeviceSound* TakeVoice() override {
        if (!m_loadable || !m_master) return nullptr;
        ASSERT(!m_streamed);
        if (SndDeviceSound* voice = SndGetDevice()->DuplicateSound(m_master)) return voice;
        SndGetDevice()->ReleaseSound(m_master);
        m_master = nullptr;
        Account(-int64_t(m_decoded));
        m_decoded = 0;
        return nullptr;
    }

    // Relies on Load having kept the file and its data for a streamed entry; each stream of the
    // entry reads the same m_data.
    HandleRecord* StartStream(uint32_t flags) override {
        return SndDecodeStart(m_file, m_data, m_size, flags | SND_FLAG_STREAMED, m_meter, m_name.c_str());
    }

    int PollStream(HandleRecord** task, SndDeviceSound** voice, uint32_t* bytes) override {
        SndWaveFormat format{};
        return SndDecodePoll(task, voice, bytes, &format);
    }

    void  SetUnloadable() override { m_loadable = 0; }
    void  OnStreamStart(uint32_t bytes) override { Account(bytes); }
    // The meter steps by the milliseconds since its last read, in step
    // with playback.
    void AdvanceMeter(uint32_t ms) override {
        if (!m_meter) return;
        SndFilterSetStepChain(m_meter, ms);
        m_meter->Read(&m_meterValue);
    }
    float GetMeterValue() override { return m_meterValue; }
    int   IsScript() override { return m_script ? 1 : 0; }

    // The entry's upkeep: loading, then its waiting sounds.
    void Upkeep() {
        Allowed allowed = Load();
        bool waiting = false;
        // Starting or destroying a sound changes m_sounds, so the loop walks a copy and checks
        // each pointer against the live list before using it.
        std::vector<CSound*> sounds = m_sounds;
        for (CSound* s : sounds) {
            if (!Contains(m_sounds, s)) continue;  // a start made room by destroying it
            if (s->GetVoice() || s->GetScript() || s->IsVirtual()) continue;
            if (m_streamed) {
                if (!s->PollStream()) {
                    waiting = true;
                    continue;
                }
            } else if (Loading()) {
                if (allowed == Allowed::Silent) s->Destroy();
                else waiting = true;
                continue;
            }
            // The entry's sounds share one meter, so it is reset whenever one of them starts.
            if (m_meter) SndFilterResetChain(m_meter);
            if (m_script) {
                s->StartScript(m_script);
                if (!s->GetScript()) s->Destroy();
            } else if (!s->Start()) {
                s->Destroy();
            }
        }
        Module& m = M();
        // Membership of the loading list is decided afresh on each upkeep: one waiting sound is
        // enough to stay on it.
        if (waiting && !Contains(m.loading, this)) m.loading.push_back(this);
        if (!waiting) Remove(m.loading, this);
    }

    bool HasSounds() const { return !m_sounds.empty(); }
    const std::vector<CSound*>& Sounds() const { return m_sounds; }

private:
    ~CSndCacheImp() = default;

    // False once the entry has settled as a master, a script or a stream, or can't be loaded.
    bool Loading() const { return m_loadable && !m_master && !m_script && !m_streamed; }

    // Changes the entry's share and the module total together, so that Destroy can subtract
    // m_memory from the total in one step. Negative amounts give memory back and must not exceed
    // what was charged.
    void Account(int64_t bytes) {
        Module& m = M();
        if (bytes < 0) {
            ASSERT(m_memory >= uint64_t(-bytes) && m.total >= uint64_t(-bytes));
        }
        m_memory = uint64_t(int64_t(m_memory) + bytes);
        m.total = uint64_t(int64_t(m.total) + bytes);
    }

    void OpenFile() {
        uint32_t error = 0;
        m_file = FileOpen(m_name.c_str(), FILE_FLAG_READ, &error);
        if (!m_file) {
            LogNotFound(m_name.c_str());
            m_loadable = 0;
        }
    }

    void CloseFile() {
        if (m_file) HandleClose(m_file);
        m_file = nullptr;
    }

    // FileFreeData needs the file handle, so this has to run before CloseFile.
    void ReleaseData() {
        if (m_data) FileFreeData(m_file, m_data);
        m_data = nullptr;
        m_size = 0;
    }

    // The result says only whether loading is allowed, not whether it is done: Yes also comes back
    // while the file is not yet available or a decode still runs. Callers ask Loading() for that.
    Allowed Load() {
        if (!Loading()) return Allowed::Yes;
        if (!m_task) {
            if (!m_file) OpenFile();
            if (!m_file || !FileIsAvailable(m_file)) return Allowed::Yes;
            Allowed allowed = LoadAllowed(m_flags);
            if (allowed != Allowed::Yes) return allowed;
            m_data = FileReadAll(m_file, &m_size);
            if (!m_data || !m_size) {
                LogNotFound(m_name.c_str());
                ReleaseData();
                CloseFile();
                m_loadable = 0;
                return Allowed::Yes;
            }
            // Type 8 is a sound script. It is parsed at once without a decode task and charged at
            // its file size, after which the raw data are not needed.
            if (RiffGetType(m_size, m_data) == 8) {
                m_script = SndScriptLoad(m_data, m_size, m_name.c_str());
                if (m_script) Account(m_size);
                else m_loadable = 0;
                ReleaseData();
                CloseFile();
                return Allowed::Yes;
            }
            // The file and its data stay open here, unlike on the other paths, because StartStream
            // reads from them later.
            if (SndDecodeShouldStream(m_data, m_size, m_flags)) {
                m_streamed = 1;
                return Allowed::Yes;
            }
            m_task = SndDecodeStart(m_file, m_data, m_size, m_flags, m_meter, m_name.c_str());
            ++M().tasks;
        }
        SndDeviceSound* voice = nullptr;
        uint32_t bytes = 0;
        // The poll must clear m_task when it finishes, since Destroy closes and counts down any
        // task still set.
        if (!SndDecodePoll(&m_task, &voice, &bytes, &m_format)) return Allowed::Yes;
        --M().tasks;
        m_master = voice;
        // A decode without a voice makes the entry unloadable, so the waiting sounds go on to
        // Start instead of waiting forever.
        m_loadable = voice ? 1 : 0;
        m_decoded = voice ? bytes : 0;
        Account(m_decoded);
        ReleaseData();
        CloseFile();
        return Allowed::Yes;
    }

    std::u16string       m_key;
    std::u16string       m_name;
    std::vector<CSound*> m_sounds;
    HFile                m_file = nullptr;
    int                  m_loadable = 1;
    SndWaveFormat        m_format{};
    uint32_t             m_flags;
    SndDeviceSound*      m_master = nullptr;
    uint64_t             m_memory = 0;
    // The master's part of m_memory, kept apart so that TakeVoice can return just that amount.
    uint32_t             m_decoded = 0;
    HandleRecord*        m_script = nullptr;
    void*                m_data = nullptr;
    uint32_t             m_size = 0;
    HandleRecord*        m_task = nullptr;
    int                  m_streamed = 0;
    float                m_meterValue = 0.0f;
    CSndFilter*          m_meter = nullptr;
};

// Entries for which keep returns true survive; a null keep destroys all. Destroy erases from the
// table, so the pointers are collected first.
void DestroyIf(bool (*keep)(CSndCacheImp*)) {
    std::vector<CSndCacheImp*> all;
    for (auto& [key, e] : M().table) all.push_back(e);
    for (CSndCacheImp* e : all)
        if (!keep || !keep(e)) e->Destroy();
}

}  // namespace

void SndCachePlay(const char16_t* fileName, CSoundHandle* handle, uint32_t flags, SndPlayDesc* desc) {
    ASSERT(fileName && desc);
    Module& m = M();
    std::u16string key = Key(fileName, flags);
    auto it = m.table.find(key);
    CSndCacheImp* entry;
    if (it == m.table.end()) {
        entry = new CSndCacheImp(fileName, flags, key);
        m.loading.push_back(entry);
    } else {
        entry = it->second;
        // A sound that is still waiting to start counts too. The call then returns without
        // touching the handle.
        if ((flags & SND_FLAG_SINGLE) && entry->HasSounds()) return;
    }
    SndSoundCreate(entry, handle, desc, flags);
    entry->Upkeep();
}

void SndCacheUpdateLoading() {
    // An upkeep can change the loading list, so each pointer from the copy is looked up in the
    // live list before it is used.
    std::vector<CSndCacheImp*> list = M().loading;
    for (CSndCacheImp* e : list)
        if (Contains(M().loading, e)) e->Upkeep();
}

// Entries with sounds are not touched, so the total can stay over the budget once idle is empty.
void SndCacheEvict() {
    Module& m = M();
    while (m.total >= m.budget && !m.idle.empty()) m.idle.front()->Destroy();
}

void SndCacheOnCategoryVolume(uint32_t category) {
    // The sounds are gathered first so that a callback that alters an entry's list does not
    // disturb the walk.
    std::vector<CSound*> sounds;
    for (auto& [key, e] : M().table) sounds.insert(sounds.end(), e->Sounds().begin(), e->Sounds().end());
    for (CSound* s : sounds) s->OnCategoryVolume(category);
}

void SndCacheSetBudget() {
    // The machine's physical memory in MB, as the system information reports it.
    long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
    // Adding half a megabyte rounds to the nearest one: 271.5 MB counts as 272 and gets the 32 MB
    // budget. If sysconf fails, mb is 0 and the smallest budget applies.
    uint64_t mb = pages > 0 && page > 0 ? (uint64_t(pages) * uint64_t(page) + (1u << 19)) >> 20 : 0;
    SndCacheSetBudgetForTests(mb < 272 ? 16ull << 20 : mb < 400 ? 32ull << 20 : 64ull << 20);
}

void SndCacheSetBudgetForTests(uint64_t bytes) { M().budget = bytes; }

// Scripts hold no device voice and are kept. The other entries must have no sounds left by now, as
// Destroy asserts it.
void SndCacheDropDeviceData() {
    DestroyIf([](CSndCacheImp* e) { return e->IsScript() != 0; });
}

void SndCacheFlush() {
    DestroyIf(nullptr);
    ASSERT(M().loading.empty() && M().idle.empty());
}

uint32_t SndCacheLoadingTasks() { return M().tasks; }
// Covers decoded masters, scripts and running streams, but not the raw file data held in m_data.
uint64_t SndCacheTotalMemory() { return M().total; }
uint32_t SndCacheEntryCount() { return uint32_t(M().table.size()); }
uint32_t SndCacheLoadingCount() { return uint32_t(M().loading.size()); }
uint32_t SndCacheIdleCount() { return uint32_t(M().idle.size()); }
