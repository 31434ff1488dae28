// Sounds and their queues (see SndSound.h).
//
// A positional loop that is made audible but gets no voice goes back to
// being virtual, so the next ranking tries again instead of leaving it
// voiceless outside the virtual set for good. A new positional loop asks
// for a listener update, so that it is ranked in the next frame even while
// the listener stands still.
#include "Engine/Sound/SndSound.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndEnv.h"
#include "Engine/Sound/SndScript.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Creates, starts, ranks, updates and destroys sounds, which live on the heap and are tracked only
// through the shared queues. A new sound enters the priority queue in its constructor; then Start
// gives it a voice or makes it a virtual loop, or StartScript queues its script. The per-frame
// functions walk the queues to reap, run scripts, rank loops and move envelopes. Destroy is the
// single way out: it takes the sound off every queue and deletes it, so no caller may touch the
// sound afterwards.
constexpr uint32_t kQueueLimit = 256;

class CSoundImp;

// One sound can sit in several of these at once, but at most once in each. Every live sound is in
// `priority` or, while virtual, in `loops`.
struct Queues {
    std::vector<CSoundImp*> priority;   // holds or wants a voice
    std::vector<CSoundImp*> oneShots;   // started, not looping; oldest first
    std::vector<CSoundImp*> envelopes;
    std::vector<CSoundImp*> loops;      // looping positional, voiced or virtual
    std::vector<CSoundImp*> scripts;    // by next step time
    uint32_t                streamed = 0;
    uint32_t                live = 0;
};

Queues& Q() {
    static Queues q;
    return q;
}

template <class T>
bool Contains(const std::vector<T*>& v, const T* e) {
    return std::find(v.begin(), v.end(), e) != v.end();
}

// Does nothing when the element is absent, which lets Destroy call it on every queue without
// knowing where the sound is.
template <class T>
void Remove(std::vector<T*>& v, const T* e) {
    auto it = std::find(v.begin(), v.end(), e);
    if (it != v.end()) v.erase(it);
}

float DistanceSq(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

class CSoundImp final : public CSound {
public:
    // The description is copied, with `flags` replacing its own. The order matters: the category
    // key must be settled before the category is fetched, the category supplies missing type bits
    // and is needed by ApplyLevel, and the priority class is taken from the completed flags.
    CSoundImp(CSndCache* source, CSoundHandle* handle, const SndPlayDesc* desc, uint32_t flags)
        : m_source(source), m_handle(handle), m_desc(*desc) {
        ++Q().live;
        SndEnvGetSoundDefaults(&m_environment);
        m_desc.flags = flags;
        if (m_handle) m_handle->sound = this;
        m_source->AddSound(this);
        if (!(m_desc.flags & SND_FLAG_CATEGORY_KEY)) {
            m_desc.categoryKey = SndCategoryGetDefaultKey();
            m_desc.flags |= SND_FLAG_CATEGORY_KEY;
        }
        if (!(m_desc.flags & SND_FLAG_LEVEL_OFFSET)) m_desc.levelOffset = 0;
        // Envelopes may start part way in, so the first values are read at their stored elapsed
        // time and replace the plain ratio, pan and level offset before the level is worked out.
        if (m_desc.flags & SND_FLAG_ENVELOPE_LIST) {
            Q().envelopes.push_back(this);
            if (m_desc.flags & SND_FLAG_FREQ_ENV)
                m_desc.frequencyRatio = SndEnvelopeValue(&m_desc.frequencyEnvelope, m_desc.frequencyEnvelope.elapsed);
            if (m_desc.flags & SND_FLAG_PAN_ENV)
                m_desc.pan = SndEnvelopeValue(&m_desc.panEnvelope, m_desc.panEnvelope.elapsed);
            if (m_desc.flags & SND_FLAG_LEVEL_ENV)
                m_desc.levelOffset = SndEnvelopeLevel(&m_desc.levelEnvelope, m_desc.levelEnvelope.elapsed);
        }
        m_category = SndCategoryGet(m_desc.categoryKey);
        if (!(m_desc.flags & SND_FLAG_CATEGORY_MASK)) m_desc.flags |= m_category->GetSoundType();
        ApplyLevel();
        m_class = SndSoundPriorityClass(m_desc.flags);
        Q().priority.push_back(this);
    }

    // Slot 0.
    void Destroy() override {
        Queues& q = Q();
        // Clears the handle's pointer first, so whoever still holds the handle finds null instead
        // of a deleted sound.
        Detach();
        SndEnvRemoveSource(this);
        if ((m_desc.flags & SND_FLAG_STREAMED) && m_voice) {
            m_source->OnStreamEnd(m_streamBytes);
            --q.streamed;
        }
        m_source->RemoveSound(this);
        if (m_voice) SndGetDevice()->ReleaseSound(m_voice);
        m_voice = nullptr;
        // Start sets this flag when it adds to the category's count. A sound refused before that
        // point, or a positional loop, therefore takes nothing off.
        if (m_desc.flags & SND_FLAG_COUNTED) {
            ASSERT(m_category->GetCount() > 0);
            m_category->RemoveCount();
        }
        if (m_script) HandleClose(m_script);
        if (m_task) HandleClose(m_task);
        Remove(q.priority, this);
        Remove(q.oneShots, this);
        Remove(q.envelopes, this);
        Remove(q.loops, this);
        Remove(q.scripts, this);
        --q.live;
        delete this;
    }

    void Detach() override {
        if (m_handle) m_handle->sound = nullptr;
        m_handle = nullptr;
    }

    void SetPosition(const Vec3& position) override {
        if (!(m_desc.flags & SND_FLAG_MOVABLE)) return;
        // Compares with the last accepted position, so small steps add up. With a threshold of 2
        // units (square 4), steps of 0.5 along a line are dropped at 0.5, 1 and 1.5 and accepted
        // at 2, where 4 < 4 is false.
        if (DistanceSq(position, m_desc.position) < SndGetQualityRecord().movementThresholdSq) return;
        m_desc.position = position;
        SndForceListenerUpdate();
        if (m_voice) SndGetDevice()->SetSoundPosition(m_voice, position);
        if (m_script) SndScriptSetPosition(m_script, position);
    }

    void SetVolume(float volume) override {
        m_desc.volumeLevel = SndLinearToLevel(volume);
        ApplyLevel();
        if (m_script) SndScriptSetVolume(m_script, volume);
    }

    HandleRecord*   GetScript() override { return m_script; }
    SndDeviceSound* GetVoice() override { return m_voice; }
    int32_t         GetLevel() override { return m_desc.effectiveLevel; }
    int             IsVirtual() override { return m_virtual; }

    // Has to be called repeatedly: the first call only starts the read and answers 0, later ones
    // answer 0 until the cache reports it finished. Start takes no voice of its own for a streamed
    // sound, so it must come after the answer 1.
    int PollStream() override {
        if (!m_task) {
            ASSERT(!(m_desc.flags & SND_FLAG_STREAMED));
            m_task = m_source->StartStream(m_desc.flags);
            m_desc.flags |= SND_FLAG_STREAMED;
            return 0;
        }
        SndDeviceSound* voice = nullptr;
        uint32_t bytes = 0;
        if (!m_source->PollStream(&m_task, &voice, &bytes)) return 0;
        m_voice = voice;
        if (!m_voice) m_source->SetUnloadable();
        m_streamBytes = bytes;
        m_source->OnStreamStart(bytes);
        ++Q().streamed;
        return 1;
    }

    int Start() override {
        ASSERT(m_category);
        const uint32_t now = SndGetFrameTime();
        m_startTime = m_lastEnvelope = m_lastMeter = now;
        if ((m_desc.flags & (SND_FLAG_3D | SND_FLAG_MOVABLE)) && m_source->GetFormat()->channels > 1) {
            uint32_t id = FileIdFromName(m_source->GetFileName());
            if (id) LogMsgA(LOG_LEVEL_DEBUG, "CSoundImp: 3d sound not mono (%#08x)", id);
            else LogMsg(LOG_LEVEL_DEBUG, u"CSoundImp: 3d sound not mono (%s)", m_source->GetFileName());
            // Sound with more than one channel cannot be placed in space, so it goes on as a plain
            // sound: no range test, no ranking and no later SetPosition.
            m_desc.flags &= ~(SND_FLAG_3D | SND_FLAG_MOVABLE);
        }
        const bool positional = (m_desc.flags & SND_FLAG_3D) != 0;
        // A positional loop gets no voice here and is not added to the category's count. It waits
        // as virtual until SndSoundRankLoops picks it.
        if (positional && (m_desc.flags & SND_FLAG_LOOP)) {
            Q().loops.push_back(this);
            MakeVirtual();
            SndForceListenerUpdate();  // ranked, and voiced, in the next update
            return 1;
        }
        if (positional && !(m_desc.flags & SND_FLAG_STREAMED) && !InRange()) return 0;
        if (!MakeRoom()) return 0;
        // The limit is raised to at least 0 before the cast, because a negative one would turn
        // into a huge unsigned number and let every sound through.
        if (m_category->GetCount() >= uint32_t(std::max(m_category->GetAllowed(), 0))) return 0;
        if (!(m_desc.flags & SND_FLAG_STREAMED)) {
            m_voice = m_source->TakeVoice();
            if (!m_voice) return 0;
        }
        m_desc.flags |= SND_FLAG_COUNTED;
        m_category->AddCount();
        if (!(m_desc.flags & SND_FLAG_LOOP)) Q().oneShots.push_back(this);
        ApplyLevel();
        if (positional) {
            SendEnvironment();
            SndForceListenerUpdate();
        }
        SndGetDevice()->Play(&m_desc, m_source->GetFormat(), m_voice);
        return 1;
    }

    int IsAlive() override {
        // A virtual loop and a script have no voice of their own to ask about, yet must not be
        // taken for finished.
        if (m_virtual || m_script) return 1;
        if (!m_voice) return 0;
        return SndGetDevice()->IsPlaying(m_voice);
    }

    void StartScript(HandleRecord* code) override {
        m_script = SndScriptCreateContext(code, m_desc.position, m_desc.distanceScale, m_desc.flags);
        if (!m_script) return;
        // Due at once: the next SndSoundRunScripts in this frame or later runs the first step.
        m_nextScript = SndGetFrameTime();
        InsertScript();
    }

    void OnCategoryVolume(uint32_t category) override {
        if ((m_desc.flags & SND_FLAG_CATEGORY_MASK) == category) ApplyLevel();
    }

    int32_t GetVolumeLevel() override { return m_desc.volumeLevel; }

    float GetAmplitude() override {
        if (m_script) return SndScriptGetLevel(m_script);
        if (m_desc.flags & SND_FLAG_METER) return m_source->GetMeterValue();
        return 0.0f;
    }

    void ResetScript() override {
        if (m_script) SndScriptRestart(m_script);
    }

    // ------------------------------------------------ module helpers
    uint32_t Flags() const { return m_desc.flags; }
    uint32_t Class() const { return m_class; }
    float    Distance() const { return m_d2; }
    uint32_t CategoryKey() const { return m_desc.categoryKey; }
    uint32_t NextScript() const { return m_nextScript; }
    bool     Streamed() const { return (m_desc.flags & SND_FLAG_STREAMED) != 0; }

    bool StillPlaying() {
        // A timed sound lasts for its duration whatever the voice does. The unsigned difference
        // survives a clock wrap: started at 0xFFFFFFF0 and asked at 0x10, it is 32 ms old.
        if (m_desc.flags & SND_FLAG_TIMED) return SndGetFrameTime() - m_startTime < m_desc.duration;
        return IsAlive() != 0;
    }

    // Talks to the device only when the level changes. Without a voice the new level is just
    // stored, and it reaches the device later in the description given to Play.
    void ApplyLevel() {
        const int32_t level = SndEffectiveLevel(m_desc, m_category);
        if (level == m_desc.effectiveLevel) return;
        m_desc.effectiveLevel = level;
        if (m_voice) SndGetDevice()->SetSoundVolume(m_voice, level);
    }

    void ComputeDistance() { m_d2 = DistanceSq(m_desc.position, SndGetListenerPosition()); }

    // Also refreshes the stored distance that SndSoundRankLoops sorts by. All values are squares:
    // an own scale of 0.5 and a maximum distance of 100 give 2500, so a sound at 49 (2401) is in
    // range and one at 50 is not. An own scale of 0 falls back to the global range.
    bool InRange() {
        if (!(m_desc.flags & SND_FLAG_3D)) return true;
        ComputeDistance();
        float rangeSq = SndGetAudibleRangeSq();
        if ((m_desc.flags & SND_FLAG_OWN_SCALE) && m_desc.distanceScale != 0.0f) {
            float max = SndGetMaxDistance();
            rangeSq = m_desc.distanceScale * m_desc.distanceScale * max * max;
        }
        return m_d2 < rangeSq;
    }

    // This sound is already in the queue, so with 255 others the size is 256 and one must go. The
    // victim is the earliest entry of the lowest class, and only if that class is strictly below
    // this sound's; equals are kept, so a sound can never evict itself.
    bool MakeRoom() {
        std::vector<CSoundImp*>& p = Q().priority;
        if (p.size() < kQueueLimit) return true;
        CSoundImp* top = p.front();
        for (CSoundImp* s : p)
            if (s->m_class < top->m_class) top = s;
        if (top->m_class >= m_class) return false;
        top->Destroy();
        return true;
    }

    // Leaving the priority queue frees a place there for other sounds. Repeated calls do nothing,
    // so ranking may call this for each losing loop in every pass.
    void MakeVirtual() {
        if (m_virtual) return;
        m_virtual = 1;
        Remove(Q().priority, this);
        if (m_voice && !Streamed()) {
            SndGetDevice()->ReleaseSound(m_voice);
            m_voice = nullptr;
        }
    }

    int MakeAudible() {
        if (!m_virtual || m_script) return 0;
        m_virtual = 0;
        Q().priority.push_back(this);
        if (m_voice) return SndGetDevice()->IsPlaying(m_voice);
        m_voice = m_source->TakeVoice();
        if (!m_voice) {
            m_virtual = 1;
            Remove(Q().priority, this);
            return 0;
        }
        m_desc.effectiveLevel = 1;  // force the level out to the new voice
        ApplyLevel();
        SendEnvironment();
        SndForceListenerUpdate();
        SndGetDevice()->Play(&m_desc, m_source->GetFormat(), m_voice);
        return 1;
    }

    void SendEnvironment() {
        if (!m_voice) return;
        SndEnvUpdateSound(m_desc.position, m_category->GetEffects(), &m_environment, &m_environmentResults[0],
                          &m_environmentResults[1]);
        SndGetDevice()->SetSoundEnvironment(m_voice, &m_environment);
    }

    // Envelopes and the level meter; false once the sound leaves the list.
    bool UpdateEnvelopes() {
        const uint32_t now = SndGetFrameTime();
        // Time is measured from the last applied step, so skipped frames lose nothing. With a
        // period of 50 and frames of 16 ms, the calls at 16, 32 and 48 do nothing and the one at
        // 64 advances by the full 64.
        if ((m_desc.flags & SND_FLAG_ENVELOPE_MASK) && now - m_lastEnvelope >= SndGetQualityRecord().updatePeriod) {
            const uint32_t dt = now - m_lastEnvelope;
            m_lastEnvelope = now;
            if (m_desc.flags & SND_FLAG_LEVEL_ENV) {
                SndEnvelope& e = m_desc.levelEnvelope;
                e.elapsed += dt;
                int32_t v = SndEnvelopeLevel(&e, e.elapsed);
                if (v != m_desc.levelOffset) {
                    m_desc.levelOffset = v;
                    ApplyLevel();
                }
                // Ends only the movement: the last value stays in the description. The test relies
                // on the index that the evaluation above has just moved.
                if (SndEnvelopeAtEnd(&e)) m_desc.flags &= ~SND_FLAG_LEVEL_ENV;
            }
            if (m_desc.flags & SND_FLAG_FREQ_ENV) {
                SndEnvelope& e = m_desc.frequencyEnvelope;
                e.elapsed += dt;
                float v = SndEnvelopeValue(&e, e.elapsed);
                if (v != m_desc.frequencyRatio) {
                    m_desc.frequencyRatio = v;
                    if (m_voice)
                        SndGetDevice()->SetFrequency(m_voice, uint32_t(v * float(m_source->GetFormat()->samplesPerSec)));
                }
                if (SndEnvelopeAtEnd(&e)) m_desc.flags &= ~SND_FLAG_FREQ_ENV;
            }
            if (m_desc.flags & SND_FLAG_PAN_ENV) {
                SndEnvelope& e = m_desc.panEnvelope;
                e.elapsed += dt;
                float v = SndEnvelopeValue(&e, e.elapsed);
                if (v != m_desc.pan) {
                    m_desc.pan = v;
                    if (m_voice) SndGetDevice()->SetPan(m_voice, v);
                }
                if (SndEnvelopeAtEnd(&e)) m_desc.flags &= ~SND_FLAG_PAN_ENV;
            }
        }
        if ((m_desc.flags & SND_FLAG_METER) && IsAlive()) {
            m_source->AdvanceMeter(std::max<uint32_t>(now - m_lastMeter, 1));
            m_lastMeter = now;
        }
        return (m_desc.flags & (SND_FLAG_METER | SND_FLAG_ENVELOPE_MASK)) != 0;
    }

    void InsertScript() {
        std::vector<CSoundImp*>& s = Q().scripts;
        Remove(s, this);
        // The signed difference keeps the order across a clock wrap: another script due at 5 sorts
        // after this one due at 0xFFFFFFF0, since the difference is 21. Scripts due at the same
        // time run in the order they were inserted.
        auto at = std::find_if(s.begin(), s.end(),
                               [&](CSoundImp* o) { return int32_t(o->m_nextScript - m_nextScript) > 0; });
        s.insert(at, this);
    }

    void RunScriptStep() {
        uint32_t next = SndScriptRun(m_script);
        if (!next) {
            // Deletes this object, so nothing may follow but the return.
            Destroy();
            return;
        }
        if (SndScriptTakePresetChange(m_script)) SndEnvAddSource(this);
        m_nextScript = SndGetFrameTime() + next;
        InsertScript();
    }

    void StopScript(uint32_t fadeMs) {
        if (m_script) SndScriptStop(m_script, fadeMs);
    }

    void SetParam(uint32_t key, uint32_t value) {
        if (m_script) SndScriptSetParam(m_script, key, value);
    }

private:
    ~CSoundImp() = default;

    CSndCache*          m_source;
    CSoundHandle*       m_handle;
    // The sound's own working copy. Its flags also hold running state, such as streamed, counted
    // and which envelopes still move.
    SndPlayDesc         m_desc;
    uint32_t            m_class = 0;
    uint32_t            m_nextScript = 0;
    // Squared distance to the listener, valid only after ComputeDistance.
    float               m_d2 = 0.0f;
    SndDeviceSound*     m_voice = nullptr;
    HandleRecord*       m_script = nullptr;
    HandleRecord*       m_task = nullptr;
    uint32_t            m_streamBytes = 0;
    uint32_t            m_startTime = 0, m_lastEnvelope = 0, m_lastMeter = 0;
    int                 m_virtual = 0;
    SndSoundEnvironment m_environment{};
    float               m_environmentResults[2] = {0.0f, 1.0f};
    CSndCategory*       m_category = nullptr;
};

// The cast holds because SndSoundCreate makes nothing but CSoundImp objects.
CSoundImp* Imp(CSound* s) { return static_cast<CSoundImp*>(s); }

}  // namespace

CSoundHandle::~CSoundHandle() {
    CSound* s = sound;
    if (!s) return;
    // Detaching first means the sound no longer points at this dying handle, whether it is
    // destroyed next or plays on as a one-shot.
    s->Detach();
    if (s->GetScript() || (Imp(s)->Flags() & SND_FLAG_LOOP)) s->Destroy();
}

// ---------------------------------------------------------------- envelopes

float SndEnvelopeValue(SndEnvelope* e, uint32_t t) {
    // The index only moves forward, so `t` must not go back between calls. With points (0, 1.0)
    // and (100, 3.0), 25 gives a fraction of 0.25 and the value 1.5; from 100 on the last point's
    // 3.0 is returned without interpolation.
    ASSERT(e && !e->points.empty());
    const uint32_t last = uint32_t(e->points.size() - 1);
    while (e->index < last && e->points[e->index + 1].time <= t) ++e->index;
    const SndEnvelopePoint& p = e->points[e->index];
    if (e->index == last) return p.value;
    const SndEnvelopePoint& n = e->points[e->index + 1];
    float f = float(int64_t(t) - int64_t(p.time)) / float(n.time - p.time);
    return p.value + f * (n.value - p.value);
}

int32_t SndEnvelopeLevel(SndEnvelope* e, uint32_t t) {
    ASSERT(e && !e->points.empty());
    const uint32_t last = uint32_t(e->points.size() - 1);
    while (e->index < last && e->points[e->index + 1].time <= t) ++e->index;
    const SndEnvelopePoint& p = e->points[e->index];
    if (e->index == last) return p.level;
    const SndEnvelopePoint& n = e->points[e->index + 1];
    float f = float(int64_t(t) - int64_t(p.time)) / float(n.time - p.time);
    // The cast drops the fraction towards zero: from 0 to -1000 over 300 ms, the level at 100 is
    // -333.
    return int32_t(float(p.level) + f * float(n.level - p.level));
}

bool SndEnvelopeAtEnd(const SndEnvelope* e) { return e->points.empty() || e->index + 1 >= e->points.size(); }

// ---------------------------------------------------------------- module

uint32_t SndSoundPriorityClass(uint32_t flags) {
    // Looping outranks everything, and the category outranks the raised bit: raised dialogue is
    // still 5, while a raised effect is 2 and a plain one 1.
    if (flags & SND_FLAG_LOOP) return 6;
    switch (flags & SND_FLAG_CATEGORY_MASK) {
        case SND_CAT_DIALOGUE: return 5;
        case SND_CAT_MUSIC: return 4;
        case SND_CAT_INTERFACE: return 3;
        default: break;
    }
    if (flags & SND_FLAG_RAISED) return 2;
    return (flags & SND_FLAG_CATEGORY_MASK) == SND_CAT_EFFECTS ? 1 : 0;
}

CSound* SndSoundCreate(CSndCache* source, CSoundHandle* handle, const SndPlayDesc* desc, uint32_t flags) {
    ASSERT(source && desc);
    return new CSoundImp(source, handle, desc, flags);
}

void SndSoundReapOneShots() {
    std::vector<CSoundImp*>& list = Q().oneShots;
    while (!list.empty()) {
        CSoundImp* head = list.front();
        // A call ends at the first sound still playing and moves it to the back, so the next call
        // tests a different one and finished sounds behind it get their turn.
        if (head->StillPlaying()) {
            list.erase(list.begin());
            list.push_back(head);
            return;
        }
        head->Destroy();
    }
}

void SndSoundRunScripts() {
    std::vector<CSoundImp*>& s = Q().scripts;
    // Each step either destroys the front sound or queues it again at a later time, so the front
    // must be read afresh on every turn.
    const uint32_t now = SndGetFrameTime();
    while (!s.empty() && int32_t(s.front()->NextScript() - now) <= 0) s.front()->RunScriptStep();
}

void SndSoundRankLoops() {
    std::vector<CSoundImp*> loops = Q().loops;
    std::map<uint32_t, std::vector<CSoundImp*>> groups;
    for (CSoundImp* s : loops) {
        if (s->InRange()) groups[s->CategoryKey()].push_back(s);
        else s->MakeVirtual();
    }
    // Each category key has its own allowance, and the nearest win. With 2 allowed and squared
    // distances 9, 4 and 25, the first two become audible and the third virtual. The stable sort
    // keeps equally distant loops from swapping places.
    for (auto& [key, group] : groups) {
        std::stable_sort(group.begin(), group.end(),
                         [](CSoundImp* a, CSoundImp* b) { return a->Distance() < b->Distance(); });
        int32_t allowed = std::max(SndCategoryGet(key)->GetAllowed(), 0);
        for (size_t i = 0; i < group.size(); ++i) {
            if (int32_t(i) < allowed) group[i]->MakeAudible();
            else group[i]->MakeVirtual();
        }
    }
}

void SndSoundUpdateEnvelopesAll() {
    // Works on a copy, because finished sounds are removed from the real list during the walk.
    std::vector<CSoundImp*> list = Q().envelopes;
    for (CSoundImp* s : list)
        if (!s->UpdateEnvelopes()) Remove(Q().envelopes, s);
}

void SndSoundUpdateEnvironments() {
    SndEnvTick();
    for (CSoundImp* s : Q().priority) s->SendEnvironment();
}

void SndSoundReapplyLevels() {
    for (CSoundImp* s : Q().priority) s->ApplyLevel();
}

void SndSoundFadeAll(uint32_t fadeMs) {
    for (CSoundImp* s : Q().priority)
        if (!s->IsVirtual() && s->GetVoice()) SndDecodeFadeOut(s->GetVoice(), fadeMs, s->GetLevel());
}

void SndSoundDestroyAll() {
    Queues& q = Q();
    while (!q.scripts.empty()) q.scripts.front()->Destroy();
    while (!q.priority.empty()) q.priority.front()->Destroy();
    while (!q.loops.empty()) q.loops.front()->Destroy();
}

void SndSoundResetForRestart() {
    Queues& q = Q();
    // Restarting comes before the collecting below, since a script that releases its children can
    // destroy looping ones, and their pointers would be left behind in `doomed`.
    for (CSoundImp* s : q.scripts) s->ResetScript();
    std::vector<CSoundImp*> doomed;
    for (CSoundImp* s : q.priority)
        if (!Contains(q.scripts, s)) doomed.push_back(s);
    // A voiced loop is in both queues, and the check against `doomed` keeps it from being
    // destroyed twice.
    for (CSoundImp* s : q.loops)
        if (!Contains(doomed, s) && !Contains(q.scripts, s)) doomed.push_back(s);
    for (CSoundImp* s : doomed) s->Destroy();
}

uint32_t SndSoundCountMemoryVoices() {
    uint32_t p = uint32_t(Q().priority.size()), st = Q().streamed;
    // A streamed loop that turns virtual leaves the priority queue but stays in the streamed
    // count, so the difference could drop below zero and wrap.
    return p > st ? p - st : 0;
}

int SndSoundIsCacheThrottled(uint32_t flags) {
    if (flags & SND_FLAG_LOOP) return 0;
    uint32_t c = flags & SND_FLAG_CATEGORY_MASK;
    return (c == SND_CAT_MUSIC || c == SND_CAT_DIALOGUE) ? 0 : 1;
}

void SndSoundStop(CSound* sound, uint32_t fadeMs) {
    CSoundImp* s = Imp(sound);
    s->StopScript(fadeMs);
    // The fade needs the voice and level, so it is set up before Destroy releases the voice and
    // deletes the sound.
    if (fadeMs && s->GetVoice()) SndDecodeFadeOut(s->GetVoice(), fadeMs, s->GetLevel());
    s->Destroy();
}

void SndSoundSetParam(CSound* sound, uint32_t key, uint32_t value) { Imp(sound)->SetParam(key, value); }

uint32_t SndSoundStreamedCount() { return Q().streamed; }
uint32_t SndSoundScriptQueueCount() { return uint32_t(Q().scripts.size()); }
uint32_t SndSoundOneShotCount() { return uint32_t(Q().oneShots.size()); }
uint32_t SndSoundPositionalLoopCount() { return uint32_t(Q().loops.size()); }
uint32_t SndSoundLiveCount() { return Q().live; }
