// The mute device (see SndMuteDevice.h).
#include "Engine/Sound/SndMuteDevice.h"
#include "Engine/Sound/Snd.h"
#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Assert.h"

#include <algorithm>
#include <cstring>

// Stands in for a device buffer: it holds the format, length and play state but no sample data.
// While length is not zero, position stays below it.
struct SndMuteDevice::Sound : SndDeviceSound {
    uint32_t      refs = 1;
    SndWaveFormat format{};
    uint32_t      flags = 0;
    bool          playing = false;
    bool          looping = false;
    bool          locked = false;
    uint32_t      length = 0;
    uint32_t      position = 0;
    uint32_t      remainder = 0;  // byte-milliseconds not yet a whole byte
};

namespace {
// Bytes in the block that Init makes; a lock of up to this size needs no allocation while that
// block is free.
constexpr uint32_t kInitialScratch = 4410000;
}

// Reading the clock here keeps the first Update from counting all the time since the clock's zero.
SndMuteDevice::SndMuteDevice(Clock clock) : m_clock(clock ? clock : ExeTimeGetMs) { m_lastAdvance = m_clock(); }

SndMuteDevice::~SndMuteDevice() {
    for (Sound* s : m_sounds) delete s;
}

uint32_t SndMuteDevice::SoundCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return uint32_t(m_sounds.size());
}

uint32_t SndMuteDevice::ScratchCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return uint32_t(m_scratch.size());
}

// Takes no lock itself: std::mutex is not recursive, so locking again under a caller's lock would
// hang. For the same reason no method here may call another one that locks.
SndMuteDevice::Sound* SndMuteDevice::Find(SndDeviceSound* snd) {
    auto* s = static_cast<Sound*>(snd);
    ASSERT(s && std::find(m_sounds.begin(), m_sounds.end(), s) != m_sounds.end());
    return s;
}

void SndMuteDevice::AddRefSound(SndDeviceSound* snd) {
    std::lock_guard<std::mutex> hold(m_lock);
    ++Find(snd)->refs;
}

// The record is filled before the lock is taken, since no other thread can reach it until it is in
// the list.
SndDeviceSound* SndMuteDevice::CreateSound(uint32_t flags, const SndWaveFormat* format, uint32_t bytes, const void*) {
    ASSERT(format);
    auto* s = new Sound;
    s->format = *format;
    s->flags = flags;
    s->looping = (flags & SND_DEVICE_LOOPING_MASK) != 0;
    s->length = bytes;
    std::lock_guard<std::mutex> hold(m_lock);
    m_sounds.push_back(s);
    return s;
}

// Every sound must be unlocked by now, because a block still lent out would be freed under its
// writer. The sounds themselves stay listed until released.
void SndMuteDevice::Shutdown() {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const Scratch& b : m_scratch) ASSERT(!b.owner);
    m_scratch.clear();
}

// The duplicate is the same record with one more reference, so both share one position and play
// state, and each needs its own ReleaseSound.
SndDeviceSound* SndMuteDevice::DuplicateSound(SndDeviceSound* snd) {
    std::lock_guard<std::mutex> hold(m_lock);
    ++Find(snd)->refs;
    return snd;
}

int SndMuteDevice::GetPlayPosition(SndDeviceSound* snd, uint32_t* position) {
    ASSERT(position);
    std::lock_guard<std::mutex> hold(m_lock);
    *position = Find(snd)->position;
    return 1;
}

int SndMuteDevice::Init() {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_scratch.empty()) {
        Scratch b;
        b.bytes.reset(new uint8_t[kInitialScratch]);
        b.size = kInitialScratch;
        m_scratch.push_back(std::move(b));
    }
    // Time that passed before Init must not move positions at the next Update.
    m_lastAdvance = m_clock();
    return 1;
}

int SndMuteDevice::LockSound(SndDeviceSound* snd, uint32_t, uint32_t bytes, void** part1, uint32_t* bytes1,
                             void** part2, uint32_t* bytes2) {
    ASSERT(part1 && bytes1);
    std::lock_guard<std::mutex> hold(m_lock);
    Sound* s = Find(snd);
    ASSERT(!s->locked);
    Scratch* use = nullptr;
    // Takes the largest free block, so a block is grown only when no free one is big enough.
    for (Scratch& b : m_scratch)
        if (!b.owner && (!use || b.size > use->size)) use = &b;
    // Growing the vector moves the Scratch records but not their byte arrays, so pointers handed
    // out by other open locks stay valid.
    if (!use) use = &m_scratch.emplace_back();
    if (use->size < bytes) {
        use->size = bytes + 4096;
        use->bytes.reset(new uint8_t[use->size]);
    }
    use->owner = s;
    s->locked = true;
    *part1 = use->bytes.get();
    *bytes1 = bytes;
    if (part2) *part2 = nullptr;
    if (bytes2) *bytes2 = 0;
    return 1;
}

void SndMuteDevice::Play(const SndPlayDesc*, const SndWaveFormat*, SndDeviceSound* snd) {
    std::lock_guard<std::mutex> hold(m_lock);
    Sound* s = Find(snd);
    s->playing = true;
    s->position = 0;
    s->remainder = 0;
}

int SndMuteDevice::IsPlaying(SndDeviceSound* snd) {
    std::lock_guard<std::mutex> hold(m_lock);
    return Find(snd)->playing;
}

// Returns the references left, 0 once the record is gone. A lock must be closed before the last
// release, as its scratch block still points to the sound.
int SndMuteDevice::ReleaseSound(SndDeviceSound* snd) {
    std::lock_guard<std::mutex> hold(m_lock);
    Sound* s = Find(snd);
    if (--s->refs) return int(s->refs);
    ASSERT(!s->locked);
    m_sounds.erase(std::find(m_sounds.begin(), m_sounds.end(), s));
    delete s;
    return 0;
}

void SndMuteDevice::StopLooping(SndDeviceSound* snd) {
    std::lock_guard<std::mutex> hold(m_lock);
    Find(snd)->looping = false;
}

void SndMuteDevice::Update() {
    std::lock_guard<std::mutex> hold(m_lock);
    uint32_t now = m_clock();
    uint64_t elapsed = now - m_lastAdvance;  // wraps with the clock
    m_lastAdvance = now;
    for (Sound* s : m_sounds) {
        if (!s->playing) continue;
        // The remainder keeps rounding from adding up: at 22050 bytes per second, 33 ms gives
        // 727650, so 727 bytes and 650 left over; the next 33 ms gives 728300, so 728 bytes and
        // 300 left.
        uint64_t step = elapsed * s->format.avgBytesPerSec + s->remainder;
        s->remainder = uint32_t(step % 1000);
        uint64_t pos = s->position + step / 1000;
        if (pos < s->length) {
            s->position = uint32_t(pos);
        } else if (s->looping && s->length) {
            // The modulo also covers a gap longer than the sound: 2500 in a length of 1000 lands
            // on 500.
            s->position = uint32_t(pos % s->length);
        } else {
            // A finished sound rests on its last byte, which keeps the position inside the sound.
            s->playing = false;
            s->position = s->length ? s->length - 1 : 0;
        }
    }
}

int SndMuteDevice::UnlockSound(SndDeviceSound* snd, void* part1, uint32_t, void*, uint32_t) {
    std::lock_guard<std::mutex> hold(m_lock);
    Sound* s = Find(snd);
    ASSERT(s->locked);
    auto it = std::find_if(m_scratch.begin(), m_scratch.end(), [&](const Scratch& b) { return b.owner == s; });
    ASSERT(it != m_scratch.end() && it->bytes.get() == part1);
    it->owner = nullptr;
    s->locked = false;
    return 1;
}

SndDevice* SndGetMuteDevice() {
    // Positions follow the sound system's frame clock.
    static SndMuteDevice device(SndGetFrameTime);
    return &device;
}
