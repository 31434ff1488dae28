/*
 * Plays music one stream at a time from a list whose front is the current stream. SndMusicUpdate
 * moves that stream on by one state per call, through opening, loading, playing and stopping, and
 * the streams behind it wait untouched. A stream and its handle point at each other, and whichever
 * goes first clears the other's pointer. Volume, category and envelope changes meet in ApplyLevel,
 * which reaches the device only when the resulting level differs.
 */
#include "Engine/Sound/SndMusic.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/util/Riff.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndAddon.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndInternal.h"

namespace {

constexpr uint32_t kMusicKey = HandleKey("amus");
constexpr uint32_t kLongestFade = 3500;
constexpr uint32_t kFirstFade = 1000;
// The level envelope steps when more than this many ms passed.
constexpr uint32_t kLevelPeriod = 49;

// A stream with no decode task goes straight to kStopped. A failed open or load skips both stop
// states, because Step reports it finished at once.
enum State : int { kOpening, kLoading, kPlaying, kStopping, kStopped };

class CMusicHandle;

// Owns its task, file and voice until Stop or Destroy gives them up. The handle pointer is only a
// back link.
struct Stream {
    CMusicHandle*   handle = nullptr;
    HDecodeTask     task = nullptr;
    SndPlayDesc     desc;
    CSndCategory*   category = nullptr;
    SndDeviceSound* voice = nullptr;
    SndWaveFormat   format{};
    int             state = kOpening;
    HFile           file = nullptr;
    uint32_t        lastLevel = 0;
    uint32_t        fadeMs = kFirstFade;
    std::u16string  name;
};

struct Module {
    std::vector<Stream*> list;  // the first is the current stream
    // The setters at the end fill words 1 to 5; word 0 has no setter.
    uint32_t             addon[6] = {1, 0, 0, 0, 0, 0};
};

Module& M() {
    static Module m;
    return m;
}

Stream* Current() { return M().list.empty() ? nullptr : M().list.front(); }

void Stop(Stream* s);

class CMusicHandle final : public HandleObject {
public:
    Stream* stream = nullptr;
    // Closing the handle stops the music. The back link is cleared first because the stream can
    // outlive the handle while its task ends, and Destroy would write through it.
    ~CMusicHandle() override {
        if (!stream) return;
        stream->handle = nullptr;
        Stop(stream);
    }
};

// Without a voice only the stored level changes; Step computes it again just before Play.
void ApplyLevel(Stream* s) {
    const int32_t level = SndEffectiveLevel(s->desc, s->category);
    if (level == s->desc.effectiveLevel) return;
    s->desc.effectiveLevel = level;
    if (s->voice) SndGetDevice()->SetSoundVolume(s->voice, level);
}

void LogOpenFailure(const Stream* s, uint32_t error) {
    if (const uint32_t id = FileIdFromName(s->name.c_str()))
        LogMsgA(LOG_LEVEL_ERROR, "Music '%#08x' failed to open (%d)", id, int(error));
    else LogMsg(LOG_LEVEL_ERROR, u"Music '%s' failed to open (%d)", s->name.c_str(), int(error));
}

// Runs when the stopped stream's decode task is destroyed.
void OnTaskGone(void* user) {
    auto* s = static_cast<Stream*>(user);
    if (s == Current() && s->state == kStopping) s->state = kStopped;
}

// Repeated calls do nothing, so a handle may be closed after its music was already stopped. The
// stream stays in the list until SndMusicUpdate destroys it.
void Stop(Stream* s) {
    if (s->state == kStopping || s->state == kStopped) return;
    if (s->voice) {
        if (SndGetDevice()->IsPlaying(s->voice)) SndDecodeFadeOut(s->voice, s->fadeMs, s->desc.effectiveLevel);
        SndGetDevice()->ReleaseSound(s->voice);
        s->voice = nullptr;
    }
    if (s->task) {
        // Setting the callback also tells a stream task to end.
        s->state = kStopping;
        // OnTaskGone acts only on a stream in kStopping, so the state has to be set before the
        // callback is registered.
        SndDecodeSetCallback(s->task, OnTaskGone, s);
    } else {
        s->state = kStopped;
    }
}

void Destroy(Stream* s) {
    if (s->handle) s->handle->stream = nullptr;
    if (s->task) {
        // The callback is removed before the task is closed, or OnTaskGone could run with a stream
        // that is being deleted.
        SndDecodeSetCallback(s->task, nullptr, nullptr);
        HandleClose(s->task);
    }
    if (s->file) HandleClose(s->file);
    if (s->voice) SndGetDevice()->ReleaseSound(s->voice);
    std::vector<Stream*>& list = M().list;
    list.erase(std::remove(list.begin(), list.end(), s), list.end());
    delete s;
}

// One step of the current stream; true when it is finished.
bool Step(Stream* s) {
    SndDevice* device = SndGetDevice();
    switch (s->state) {
        case kOpening: {
            if (!(s->desc.flags & SND_MUSIC_FLAG_NO_ADDON)) {
                // A nonzero serial selects the addon and the file is never opened; zero falls
                // through to the file.
                if (const uint32_t serial = SndAddonStart(M().addon)) {
                    s->desc.levelOffset = SndAddonGetVolume(serial);
                    s->task = SndDecodeStartAddon(serial);
                    s->state = kLoading;
                    return false;
                }
            }
            uint32_t error = 0;
            s->file = FileOpen(s->name.c_str(), FILE_FLAG_READ, &error);
            if (!s->file) {
                LogOpenFailure(s, error);
                return true;
            }
            s->state = kLoading;
            return false;
        }
        case kLoading: {
            // Loading has two phases: with no task yet, wait for the file and start decoding it;
            // with a task, poll until it delivers a voice. An addon stream enters with its task
            // set and skips the first phase.
            if (s->task) {
                uint32_t bytes = 0;
                SndDeviceSound* voice = nullptr;
                if (!SndDecodePoll(&s->task, &voice, &bytes, &s->format)) return false;
                // Decoding that ends without a voice finishes the stream.
                if (!voice) return true;
                s->voice = voice;
                s->desc.effectiveLevel = SndEffectiveLevel(s->desc, s->category);
                device->Play(&s->desc, &s->format, s->voice);
                s->lastLevel = SndGetFrameTime();
                s->state = kPlaying;
                return false;
            }
            if (!FileIsAvailable(s->file)) return false;
            uint32_t size = 0;
            void*    data = FileReadAll(s->file, &size);
            // A sound script is no music file.
            const bool playable = data && size && RiffGetType(size, data) != 8;
            if (playable) s->task = SndDecodeStart(s->file, data, size, SND_FLAG_STREAMED, nullptr, s->name.c_str());
            if (data) FileFreeData(s->file, data);
            if (!playable) return true;
            ASSERT(s->task);
            return false;
        }
        case kPlaying: {
            const uint32_t now = SndGetFrameTime();
            // With lastLevel 1000, a time of 1049 does nothing and 1050 steps with dt 50. The
            // unsigned difference stays right when the clock wraps.
            if (now - s->lastLevel > kLevelPeriod) {
                const uint32_t dt = now - s->lastLevel;
                s->lastLevel = now;
                if (s->desc.flags & SND_FLAG_LEVEL_ENV) {
                    SndEnvelope& e = s->desc.levelEnvelope;
                    // The whole elapsed time is added, so a slow frame rate does not stretch the
                    // envelope.
                    e.elapsed += dt;
                    const int32_t v = SndEnvelopeLevel(&e, e.elapsed);
                    if (v != s->desc.levelOffset) {
                        s->desc.levelOffset = v;
                        ApplyLevel(s);
                    }
                    // The last envelope value stays in levelOffset after the flag is cleared.
                    if (SndEnvelopeAtEnd(&e)) s->desc.flags &= ~SND_FLAG_LEVEL_ENV;
                }
            }
            // A voice that ran out takes the same way out as a stopped one; a later step reports
            // the end.
            if (!device->IsPlaying(s->voice)) Stop(s);
            return false;
        }
        case kStopping: return false;
        case kStopped: return true;
        default: ASSERT(!"music stream state"); return true;
    }
}

// Destroys every stream but the current one.
void DestroyQueued() {
    // Works on a copy because Destroy erases from the list.
    std::vector<Stream*> queued(M().list.begin() + (M().list.empty() ? 0 : 1), M().list.end());
    for (Stream* s : queued) Destroy(s);
}

}  // namespace

HMusic SndMusicPlay(const char16_t* fileName, const SndPlayDesc& desc) {
    ASSERT(fileName);
    ASSERT(!(desc.flags & SND_FLAG_FIRE_FORGET));
    auto*  object = new CMusicHandle;
    HMusic handle = HandleCreate(object, "HMusic", kMusicKey);
    // With the null device the caller still gets a handle, but it has no stream and reports not
    // playing.
    if (SndIsNullDevice()) return handle;
    auto* s = new Stream;
    s->desc = desc;
    s->desc.flags |= SND_FLAG_STREAMED | SND_FLAG_CATEGORY_KEY;
    s->desc.categoryKey = SND_CATEGORY_MUSIC_KEY;
    s->category = SndCategoryGet(s->desc.categoryKey);
    s->name = fileName;
    s->handle = object;
    object->stream = s;
    // The flag of the current stream decides, not that of the new one. This must come before
    // push_back: with an empty list the new stream would be the current one and stop itself.
    if (Stream* current = Current(); current && !(current->desc.flags & SND_MUSIC_FLAG_KEEP)) Stop(current);
    M().list.push_back(s);
    return handle;
}

void SndMusicSetVolume(HMusic music, float volume) {
    auto* object = HandleGetAs<CMusicHandle>(music, kMusicKey);
    ASSERT(object);
    if (!object->stream) return;
    object->stream->desc.volumeLevel = SndLinearToLevel(std::clamp(volume, 0.0f, 1.0f));
    ApplyLevel(object->stream);
}

// Returns 1 as long as the stream exists, so also while it waits, loads or fades out.
int SndMusicIsPlaying(HMusic music) {
    auto* object = HandleGetAs<CMusicHandle>(music, kMusicKey);
    return object && object->stream ? 1 : 0;
}

void SndMusicStopAll() {
    // Waiting streams go first, so none of them starts once the current one has ended.
    DestroyQueued();
    if (Stream* s = Current()) Stop(s);
}

void SndMusicStopAllFade(uint32_t ms) {
    ms = std::min(ms, kLongestFade);
    // Stop reads fadeMs, so the time is stored before stopping. A request of 5000 becomes 3500.
    for (Stream* s : M().list) s->fadeMs = ms;
    SndMusicStopAll();
}

void SndMusicUpdate() {
    Stream* s = Current();
    if (!s || !Step(s)) return;
    // With A finished and B, C, D waiting, A is destroyed here and the loop removes B and C,
    // leaving D. A must go first, since the loop keeps the last entry even if it is the finished
    // one.
    Destroy(s);
    // Of the streams that waited, only the most recently requested one
    // stays; it starts in the next frame.
    std::vector<Stream*>& list = M().list;
    while (list.size() > 1) Destroy(list.front());
}

void SndMusicOnCategoryVolume(uint32_t category) {
    if (category == SND_CAT_MUSIC) SndMusicReapplyLevel();
}

// Waiting streams need no update, as their level is computed when they start to play.
void SndMusicReapplyLevel() {
    if (Stream* s = Current()) ApplyLevel(s);
}

// Releases voices at once, with no fade.
void SndMusicDestroyAll() {
    while (!M().list.empty()) Destroy(M().list.back());
}

void SndMusicSetAddonMode(uint32_t mode) { M().addon[1] = mode; }
void SndMusicSetAddonMap(uint32_t map) { M().addon[2] = map; }

void SndMusicSetAddonWords(uint32_t w3, uint32_t w4, uint32_t w5) {
    M().addon[3] = w3;
    M().addon[4] = w4;
    M().addon[5] = w5;
}

// Points at the live block, so later setter calls show through it.
const uint32_t* SndMusicAddonBlock() { return M().addon; }

uint32_t SndMusicStreamCountForTests() { return uint32_t(M().list.size()); }
// -1 means no stream, since 0 is kOpening.
int      SndMusicCurrentStateForTests() { return Current() ? Current()->state : -1; }
uint32_t SndMusicCurrentFadeForTests() { return Current() ? Current()->fadeMs : 0; }
