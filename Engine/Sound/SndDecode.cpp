// The decode thread and its tasks (see SndDecode.h).
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndAddon.h"
#include "Engine/Sound/Mp3Api.h"
#include "Engine/Sound/Snd.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndInternal.h"
#include "Base/Exe/ExeThread.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t kTaskKey = HandleKey("sdec");
constexpr uint32_t kInfinite = 0xFFFFFFFF;
// The limit is exclusive: data of exactly 262,144 bytes are still decoded whole.
constexpr uint32_t kStreamThreshold = 262144;
constexpr uint32_t kRingBlocks = 152;
constexpr uint32_t kPrunePeriod = 166;
// Room for the largest MPEG audio frame as 16-bit PCM: 1152 samples x 2 channels x 2 bytes = 4608.
constexpr uint32_t kFramePcmMax = 4608;

// The top byte is widened before its shift, because shifting a promoted int by 24 could reach the
// sign bit.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// The format and the PCM bytes of a 16-bit PCM WAV file; false for anything
// else or a file whose chunks reach past its end.
bool ParseWav(const uint8_t* d, uint32_t size, SndWaveFormat* format, const uint8_t** pcm, uint32_t* bytes) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) || std::memcmp(d + 8, "WAVE", 4)) return false;
    bool haveFormat = false;
    *pcm = nullptr;
    // `at` never exceeds `size` when this condition runs, so the unsigned subtraction cannot wrap.
    // Chunks of other kinds are stepped over, and of repeated chunks the last one counts.
    for (uint32_t at = 12; size - at >= 8;) {
        uint32_t len = Le32(d + at + 4);
        const uint8_t* body = d + at + 8;
        // Comparing against the bytes left, instead of adding `len` to `at`, keeps a huge length
        // from overflowing the sum.
        if (len > size - at - 8) return false;
        if (!std::memcmp(d + at, "fmt ", 4) && len >= 16) {
            format->formatTag = Le16(body);
            format->channels = Le16(body + 2);
            format->samplesPerSec = Le32(body + 4);
            format->avgBytesPerSec = Le32(body + 8);
            format->blockAlign = Le16(body + 12);
            format->bitsPerSample = Le16(body + 14);
            format->extraSize = 0;
            haveFormat = true;
        } else if (!std::memcmp(d + at, "data", 4)) {
            *pcm = body;
            *bytes = len;
        }
        // Chunks are padded to an even length. In a 45-byte file whose last chunk sits at 36 with
        // a length of 1, `at` becomes 36 + 8 + 1 + 1 = 46, past the end. The check below then
        // leaves the loop before `size - at` would wrap.
        at += 8 + len + (len & 1);
        if (at > size) break;
    }
    if (!haveFormat || !*pcm) return false;
    const SndWaveFormat& f = *format;
    // The derived fields must agree with the basic ones: 44,100 Hz stereo passes only with a block
    // of 4 and 176,400 bytes per second. The checks also make the block nonzero for the modulo
    // below.
    if (f.formatTag != 1 || f.bitsPerSample != 16 || (f.channels != 1 && f.channels != 2) || !f.samplesPerSec ||
        f.samplesPerSec > 192000 || f.blockAlign != f.channels * 2 || f.avgBytesPerSec != f.samplesPerSec * f.blockAlign)
        return false;
    *bytes -= *bytes % f.blockAlign;
    return true;
}


struct Task;

// The object of an HDecodeTask handle; closing the last handle detaches it.
struct TaskHandle : HandleObject {
    // Guarded by the module lock; null once the task has been destroyed.
    Task* task = nullptr;
    ~TaskHandle() override;
};

// One unit of work. The decode thread calls Run once per pass; nonzero keeps the task pending and
// zero moves it to the done list, where SndThreadPrune destroys it once nobody holds it. The task
// and its handle object point at each other, and whichever dies first clears the other's pointer.
struct Task {
    TaskHandle*       handle = nullptr;  // guarded by the module lock
    uint32_t          flags = 0;
    // The task's own reference, released by the destructor.
    SndDeviceSound*   voice = nullptr;
    // Set after voice, bytes and format are final. A poller that sees it true may read those three
    // without the lock.
    std::atomic<bool> done{false};
    SndWaveFormat     format{};
    uint32_t          bytes = 0;
    CSndFilter*       meter = nullptr;
    void (*callback)(void*) = nullptr;  // guarded by the module lock
    void*             user = nullptr;
    bool              isFade = false;
    bool              isStream = false;

    virtual ~Task();
    virtual int      Run() = 0;
    // The longest wait in milliseconds before the next Run; asked for only when Run returned
    // nonzero.
    virtual uint32_t Period() = 0;
};

// State shared by the main thread and the decode thread. `lock` guards both lists, the wake event,
// the pass count, the exit flag, the fade count and the links between tasks and handles. A running
// task is in neither list, so only the decode thread can reach it then.
struct Module {
    std::mutex              lock;
    std::condition_variable wake;
    bool                    signalled = false;  // the auto-reset wake event
    std::atomic<bool>       run{false};
    ExeThreadHandle         thread = 0;
    std::list<Task*>        pending;
    std::list<Task*>        done;
    // lastPrune and pruned are used by SndThreadPrune alone, without the lock.
    uint32_t                lastPrune = 0;
    bool                    pruned = false;
    std::atomic<uint32_t>   now{0};  // the frame clock as the main thread last saw it
    uint64_t                passes = 0;
    bool                    exited = false;  // the thread left its loop
    std::condition_variable passed;
    std::atomic<uint32_t>   barrenLoops{0};
    uint32_t                fades = 0;
};

Module& M() {
    static Module m;
    return m;
}

// Takes the module lock, which is not recursive, so a handle must not be closed while that lock is
// held.
TaskHandle::~TaskHandle() {
    std::lock_guard<std::mutex> lock(M().lock);
    if (task) task->handle = nullptr;
}

// Takes the module lock too, so tasks are deleted only after the lists have been unlocked. The
// callback is copied under the lock but called after it is dropped, which lets it call back into
// this module. Once the module has stopped running, callbacks are no longer made.
Task::~Task() {
    if (meter) SndFilterRelease(meter);
    if (voice) SndGetDevice()->ReleaseSound(voice);
    void (*cb)(void*) = nullptr;
    {
        std::lock_guard<std::mutex> lock(M().lock);
        if (handle) handle->task = nullptr;
        handle = nullptr;
        cb = callback;
        if (isFade) --M().fades;
    }
    if (cb && M().run) cb(user);
}

void Queue(Task* t) {
    Module& m = M();
    {
        std::lock_guard<std::mutex> lock(m.lock);
        m.pending.push_back(t);
        // The flag stays set if the thread is busy, so a task queued in the middle of a pass
        // cannot be missed: at worst one extra pass follows.
        m.signalled = true;
    }
    m.wake.notify_one();
}

// Names the file by its id when the name yields one, otherwise by the name itself. `what` is
// widened byte by byte, so it must be plain ASCII.
void LogBad(const char16_t* name, const char* what) {
    uint32_t id = FileIdFromName(name);
    if (id) LogMsgA(LOG_LEVEL_ERROR, "Sound: file %#08x %s", id, what);
    else {
        std::u16string w(what, what + std::strlen(what));
        LogMsg(LOG_LEVEL_ERROR, u"Sound: '%s' %s", name, w.c_str());
    }
}

// Fades a voice out: its level falls from the start level to silence.
struct FadeTask : Task {
    uint32_t ms, start;
    int32_t  startLevel;
    // Takes a reference of its own, so the voice outlives the caller's release until the fade is
    // done and destroyed.
    FadeTask(SndDeviceSound* v, uint32_t m, int32_t level) : ms(m), start(M().now), startLevel(level) {
        isFade = true;
        SndGetDevice()->AddRefSound(v);
        voice = v;
    }
    int Run() override {
        const uint32_t now = M().now;
        // The clock is the one SndThreadPrune stores, so a fade advances only while the main
        // thread keeps pruning. With ms = 400 and 100 elapsed, a is 0.75; a fade of 0 ms is silent
        // on its first run. The unsigned subtraction survives a wrap of the clock.
        float a = ms ? 1.0f - float(now - start) / float(ms) : 0.0f;
        a = std::max(a, 0.0f);
        SndGetDevice()->SetSoundVolume(voice, SndLinearToLevel(a) + startLevel);
        // The run that sets silence is also the last one.
        return a != 0.0f;
    }
    uint32_t Period() override { return 50; }
};

// Decodes the whole file, a few steps per pass, then makes the voice.
struct DecodeAllTask : Task {
    std::vector<uint8_t> out;
    uint32_t             decodeSteps = SndGetQualityRecord().decodeSteps;  // taken on the main thread
    int Run() override {
        // At least one step, or a setting of 0 would leave the task pending for ever without
        // progress.
        const uint32_t steps = std::max<uint32_t>(decodeSteps, 1);
        for (uint32_t i = 0; i < steps; ++i)
            if (!Step()) return Finish();
        return 1;
    }
    uint32_t Period() override { return 1; }
    virtual int Step() = 0;
    // Ends the task whether or not there is sound: with no PCM, or when the device refuses the
    // sound, the voice stays null and the poll still reports completion.
    int Finish() {
        if (!out.empty()) {
            voice = SndGetDevice()->CreateSound(flags, &format, uint32_t(out.size()), out.data());
            if (voice) {
                bytes = uint32_t(out.size());
                if (meter) {
                    // One meter value per millisecond of the whole sound.
                    const uint32_t perMs = std::max<uint32_t>(format.samplesPerSec / 1000, 1) * format.blockAlign;
                    // At 44,100 Hz stereo a millisecond counts as 44 x 4 = 176 bytes, so one
                    // second (176,400 bytes) opens the meter with 1002 + 1 = 1003 values; the
                    // extra one covers the partial last millisecond.
                    meter->Open(&format, bytes / std::max<uint32_t>(perMs, 1) + 1);
                    SndFilterProcessChain(meter, reinterpret_cast<const int16_t*>(out.data()), bytes);
                }
            }
        }
        out.clear();
        out.shrink_to_fit();
        // Must come after voice and bytes are written, since it is what publishes them to
        // SndDecodePoll.
        done = true;
        return 0;
    }
};

struct WavTask : DecodeAllTask {
    // The PCM was put into `out` when the task was made, so the first step already leads to
    // Finish.
    int Step() override { return 0; }
};

// Decodes MPEG data into one growing buffer, of which the first `used` bytes are valid; the rest
// is spare room until the final trim.
struct Mp3AllTask : DecodeAllTask {
    std::vector<uint8_t> data;
    Mp3State             st{};
    uint32_t             delay = 0, padding = 0;
    uint32_t             used = 0;
    int Step() override {
        // Resizing may move the buffer, so the write pointer is rebuilt from `used` on each step.
        if (out.size() < used + kFramePcmMax) out.resize(used + kFramePcmMax);
        uint8_t* at = out.data() + used;
        uint32_t room = uint32_t(out.size()) - used;
        const int r = Mp3Read(&st, &at, &room);
        used = uint32_t(at - out.data());
        if (r == MP3_READ_PCM || r == MP3_READ_SKIPPED) return 1;
        if (r == MP3_READ_NO_ROOM) {
            out.resize(out.size() + kFramePcmMax);
            return 1;
        }
        // The trim values count frames of every channel: a frame is one
        // block of the format.
        const uint64_t block = format.blockAlign;
        // Each cut is capped by what is there, so an oversized trim leaves an empty result and no
        // wrapped size. With 46,080 bytes used, a block of 4, delay 576 and padding 1000, 2304
        // bytes go from the front and 4000 from the back, leaving 39,776. The products are 64-bit
        // because the header values may be any 32-bit number.
        const uint64_t front = std::min<uint64_t>(uint64_t(delay) * block, used);
        const uint64_t back = std::min<uint64_t>(uint64_t(padding) * block, used - front);
        // Drops the unused spare room together with the padding; the front goes second, so `used`
        // still marks the end here.
        out.resize(used - back);
        out.erase(out.begin(), out.begin() + long(front));
        return 0;
    }
};

// Keeps a ring of the device filled from the data.
struct StreamTask : Task {
    // All in bytes. `write` is where the next refill starts, and it is 0 after Start because the
    // whole ring was filled.
    uint32_t ring = 0, block = 0, write = 0;
    StreamTask() { isStream = true; }
    int Run() override {
        bool closed;
        {
            std::lock_guard<std::mutex> lock(M().lock);
            // A stream lives only while its handle is open and no completion callback is set;
            // either event ends it at its next run.
            closed = !handle || callback;
        }
        if (!voice) {
            const int r = Start();
            // Set even when Start failed, so that a poll learns of the null voice instead of
            // waiting.
            done = true;
            return r && !closed;
        }
        // No further refill: the task goes to the done list, and its destructor releases the
        // voice.
        if (closed) return 0;
        return Refill();
    }
    uint32_t Period() override { return 166; }
    virtual int  Open() = 0;
    virtual int  Fill(uint8_t* dst, uint32_t n) = 0;
    virtual void OnEnd() {}

    // Opens the source, makes the looping buffer and fills all of it before the voice is
    // published. The derived Open must set format, ring and block.
    int Start() {
        if (!Open()) return 0;
        voice = SndGetDevice()->CreateSound(flags | SND_DEVICE_STREAM, &format, ring, nullptr);
        if (!voice) return 0;
        if (meter) {
            const uint32_t perMs = std::max<uint32_t>(format.samplesPerSec / 1000, 1) * format.blockAlign;
            meter->Open(&format, ring / perMs + 1);
        }
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t b1 = 0, b2 = 0;
        if (!SndGetDevice()->LockSound(voice, 0, ring, &p1, &b1, &p2, &b2)) {
            SndGetDevice()->ReleaseSound(voice);
            voice = nullptr;
            return 0;
        }
        FillParts(p1, b1, p2, b2);
        SndGetDevice()->UnlockSound(voice, p1, b1, p2, b2);
        bytes = ring;
        return 1;
    }
    // Fills both parts (the second only when the first was filled whole);
    // the rest is zeroed. 1 while the data continue.
    int FillParts(void* p1, uint32_t b1, void* p2, uint32_t b2) {
        int more = Fill(static_cast<uint8_t*>(p1), b1);
        if (more && p2 && b2) more = Fill(static_cast<uint8_t*>(p2), b2);
        else if (p2 && b2) std::memset(p2, 0, b2);
        if (meter) {
            // The meter sees what was written to the ring, including zeroed silence, in playing
            // order.
            SndFilterProcessChain(meter, static_cast<const int16_t*>(p1), b1);
            if (p2 && b2) SndFilterProcessChain(meter, static_cast<const int16_t*>(p2), b2);
        }
        return more;
    }
    // Tops up the ring behind the play position in whole blocks. Returns 1 to be run again and 0
    // when the stream is over.
    int Refill() {
        SndDevice* d = SndGetDevice();
        uint32_t play = 0;
        if (!d->GetPlayPosition(voice, &play)) return 1;
        // The distance from the write position forward to the play position, round the ring. With
        // a ring of 1000, write 900 and play 100, it is -800 + 1000 = 200. Equal positions give 0,
        // which counts as a full ring.
        int64_t free = int64_t(play) - int64_t(write);
        if (free < 0) free += ring;
        if (free <= int64_t(block) + 32) return 1;
        // The 32 bytes held back keep `write` from catching up with the play position, where a
        // full ring would look like an empty one. With blocks of 4608 and 10,000 bytes free, 9968
        // rounds down to 9216, two blocks.
        uint32_t size = uint32_t(free - 32);
        size -= size % block;
        if (!size || size > ring) return 1;
        void *p1 = nullptr, *p2 = nullptr;
        uint32_t b1 = 0, b2 = 0;
        if (!d->LockSound(voice, write, size, &p1, &b1, &p2, &b2)) return 0;
        const int more = FillParts(p1, b1, p2, b2);
        d->UnlockSound(voice, p1, b1, p2, b2);
        if (more || write + size < ring) {
            // After the data end, silence goes on up to the ring's end.
            write = (write + size) % ring;
            return 1;
        }
        d->StopLooping(voice);
        OnEnd();
        return 0;
    }
};

// A stream the adaptive-music add-on supplies: four seconds of ring in 100
// blocks; a fill the add-on cannot serve is silence.
struct AddonStreamTask : StreamTask {
    uint32_t serial = 0;
    // Runs before the base destructor, so the add-on's stream is stopped before the voice is
    // released.
    ~AddonStreamTask() override { SndAddonStop(serial); }
    int Open() override {
        if (!SndAddonGetFormat(serial, &format) || !format.blockAlign) return 0;
        flags |= SND_DEVICE_STREAM;
        ring = format.avgBytesPerSec * 4;
        ring -= ring % format.blockAlign;
        block = ring / 100;
        return ring != 0;
    }
    int Fill(uint8_t* dst, uint32_t n) override {
        const uint32_t got = SndAddonGetData(serial, dst, n);
        if (!got) std::memset(dst, 0, n);
        else if (got < n) std::memset(dst + got, 0, n - got);
        // The data never end from the stream's side, so this task stops when its handle is closed
        // or a callback is set.
        return 1;
    }
};

struct Mp3StreamTask : StreamTask {
    std::vector<uint8_t> data;
    Mp3State             st{};
    std::u16string       name;
    bool                 barren = false;  // its looping data gave no PCM
    int Open() override {
        if (!Mp3Open(&st, data.data(), uint32_t(data.size()), &format)) {
            LogBad(name.c_str(), "is not MPEG audio data");
            return 0;
        }
        flags |= SND_DEVICE_STREAM;
        block = Mp3GetFrameBytes(format.samplesPerSec, format.channels, 2);
        ring = block * kRingBlocks;
        return 1;
    }
    // Writes exactly n bytes, with silence after the data. Returns 0 only when the data ran out
    // before n bytes were reached; an end that falls exactly on n is noticed by the next call.
    int Fill(uint8_t* dst, uint32_t n) override {
        uint8_t* at = dst;
        uint32_t room = n;
        // A reopen that reaches the end again without one frame of PCM
        // would loop for ever on barren data: the stream ends instead.
        bool sinceReopen = false, pcmSinceReopen = false;
        // Once barren, later calls skip decoding and deliver silence with a result of 0.
        while (room && !barren) {
            const int r = Mp3Read(&st, &at, &room);
            if (r == MP3_READ_PCM) {
                pcmSinceReopen = true;
                continue;
            }
            if (r == MP3_READ_SKIPPED) continue;
            if (r == MP3_READ_NO_ROOM) {
                // Less than a frame is left: decode into scratch and copy.
                uint8_t scratch[kFramePcmMax];
                uint8_t* s = scratch;
                uint32_t sroom = sizeof scratch;
                const int r2 = Mp3Read(&st, &s, &sroom);
                const uint32_t got = uint32_t(s - scratch);
                const uint32_t take = std::min(got, room);
                std::memcpy(at, scratch, take);
                at += take;
                room -= take;
                // Fills are whole blocks of frames, so a cut frame is rare
                // (a frame of another length after the format was locked);
                // its tail is dropped.
                if (r2 == MP3_READ_PCM) {
                    pcmSinceReopen = true;
                    continue;
                }
                if (r2 == MP3_READ_SKIPPED) continue;
            }
            // Reached at the end of the data or on a decode failure. Sounds with either flag start
            // again from the first byte.
            if ((flags & SND_DEVICE_LOOP) || (flags & SND_DEVICE_DURATION)) {
                if (sinceReopen && !pcmSinceReopen) {
                    M().barrenLoops.fetch_add(1);
                    barren = true;
                    LogBad(name.c_str(), "gives no sound in a whole loop; its stream ends");
                    break;
                }
                // The reopened format goes into a throwaway, because the device buffer was made
                // with the format found first.
                SndWaveFormat f{};
                if (!Mp3Open(&st, data.data(), uint32_t(data.size()), &f)) break;
                sinceReopen = true;
                pcmSinceReopen = false;
                continue;
            }
            break;
        }
        if (room) {
            std::memset(at, 0, room);
            return 0;
        }
        return 1;
    }
};


uint32_t ThreadProc(ThreadRecord*) {
    Module& m = M();
    // Above-normal priority is asked for; a refusal changes nothing.
    setpriority(PRIO_PROCESS, 0, -1);
    // With nothing pending the thread sleeps until it is signalled.
    uint32_t wait = kInfinite;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m.lock);
            if (wait == kInfinite) m.wake.wait(lock, [&] { return m.signalled; });
            else m.wake.wait_for(lock, std::chrono::milliseconds(wait), [&] { return m.signalled; });
            m.signalled = false;
        }
        if (!m.run) break;
        // The shortest period among the tasks that go on decides the wait, and every pass runs all
        // of them. With a fade (50) and a stream (166) pending, the stream is also looked at about
        // every 50 ms.
        wait = kInfinite;
        // One pass: every pending task runs once, tasks queued meanwhile too.
        std::unique_lock<std::mutex> lock(m.lock);
        std::list<Task*> again;
        while (!m.pending.empty()) {
            Task* t = m.pending.front();
            m.pending.pop_front();
            // Run is called without the lock: tasks take it themselves, and other threads can
            // queue work meanwhile.
            lock.unlock();
            const int more = t->Run();
            const uint32_t period = more ? t->Period() : kInfinite;
            lock.lock();
            if (more) {
                // Kept aside until the pass ends; put straight back into pending, an unfinished
                // task would keep this loop from ending.
                again.push_back(t);
                wait = std::min(wait, period);
            } else {
                m.done.push_back(t);
            }
        }
        m.pending.splice(m.pending.begin(), again);
        ++m.passes;
        lock.unlock();
        m.passed.notify_all();
        // A device error ends the thread by itself. The thread handle stays set, so SndThreadStop
        // still waits for it and destroys the tasks left over.
        if (!m.run || SndGetDevice()->GetError()) break;
    }
    {
        std::lock_guard<std::mutex> lock(m.lock);
        m.exited = true;
    }
    m.passed.notify_all();
    return 0;
}

// Swaps the list out under the lock and deletes outside it, because the task destructor takes the
// same lock.
void DestroyAll(std::list<Task*>& list) {
    std::list<Task*> all;
    {
        std::lock_guard<std::mutex> lock(M().lock);
        all.swap(list);
    }
    for (Task* t : all) delete t;
}

}  // namespace

int SndThreadStart() {
    Module& m = M();
    Mp3Init();
    SndAddonInit();
    // Gives fades a valid start time even before the first prune.
    m.now = SndGetFrameTime();
    // Must be set before the thread exists, since the thread leaves its loop when it finds this
    // false.
    m.run = true;
    m.exited = false;
    ASSERT(!m.thread);
    m.thread = ExeThreadCreate(ThreadProc, 0, u"DsDecodeThread");
    if (!m.thread) {
        m.run = false;
        return 0;
    }
    return 1;
}

void SndThreadStop() {
    Module& m = M();
    if (m.thread) {
        m.run = false;
        {
            std::lock_guard<std::mutex> lock(m.lock);
            // Set under the lock, so the signal cannot fall between the thread's check of the flag
            // and its going to sleep.
            m.signalled = true;
        }
        m.wake.notify_one();
        ExeWaitThreadHandle(m.thread);
        m.thread = 0;
    }
    // The thread has ended, so no task is running. Tasks go before the add-on is unloaded, because
    // destroying an add-on stream still calls into it.
    DestroyAll(m.pending);
    DestroyAll(m.done);
    SndAddonUnload();
}

// Stores the frame clock on each call, but scans at most once per prune period. Tasks are
// destroyed on the calling thread, and completion callbacks run there too.
void SndThreadPrune() {
    Module& m = M();
    const uint32_t now = SndGetFrameTime();
    m.now = now;
    if (m.pruned && now - m.lastPrune < kPrunePeriod) return;
    m.pruned = true;
    m.lastPrune = now;
    std::vector<Task*> dead;
    {
        std::lock_guard<std::mutex> lock(m.lock);
        for (auto it = m.done.begin(); it != m.done.end();) {
            Task* t = *it;
            // A task is finished with when its handle is gone or a callback awaits its
            // destruction; fades never have a handle, so they qualify at once.
            if (!t->handle || t->callback) {
                dead.push_back(t);
                it = m.done.erase(it);
                continue;
            }
            // A task still held stays, at the tail, and the scan stops.
            m.done.erase(it);
            m.done.push_back(t);
            break;
        }
    }
    for (Task* t : dead) delete t;
}

int SndDecodeShouldStream(const void* data, uint32_t size, uint32_t flags) {
    if (!data || size <= kStreamThreshold) return 0;
    SndWaveFormat f{};
    const uint8_t* pcm = nullptr;
    uint32_t bytes = 0;
    if (SndDecodeParseWav(data, size, &f, &pcm, &bytes)) return 0;
    uint32_t delay = 0, padding = 0;
    SndDecodeReadTrim(data, size, &delay, &padding);
    // Trim values are applied only by the whole-file decode, so a looping sound that has them is
    // not streamed. For 300,000 bytes of MPEG data with a delay of 576, the result is 0 with the
    // loop flag and 1 without either flag.
    return (!delay && !padding) || !(flags & (SND_DEVICE_LOOP | SND_DEVICE_DURATION)) ? 1 : 0;
}

HDecodeTask SndDecodeStart(HFile, const void* data, uint32_t size, uint32_t flags, CSndFilter* meter,
                           const char16_t* name) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    Task* task = nullptr;
    SndWaveFormat wf{};
    const uint8_t* pcm = nullptr;
    uint32_t pcmBytes = 0;
    bool failed = false;
    // The streamed flag is tested first, so such data go to the MPEG decoder without a WAV check.
    if (flags & SND_FLAG_STREAMED) {
        auto* t = new Mp3StreamTask;
        t->data.assign(d, d + size);
        t->name = name ? name : u"";
        task = t;
    } else if (SndDecodeParseWav(data, size, &wf, &pcm, &pcmBytes)) {
        auto* t = new WavTask;
        t->format = wf;
        t->out.assign(pcm, pcm + pcmBytes);
        task = t;
    } else {
        auto* t = new Mp3AllTask;
        // The header is 3 + 4 + 4 = 11 bytes; the decoder gets the data after it.
        uint32_t skip = SndDecodeReadTrim(data, size, &t->delay, &t->padding) ? 11 : 0;
        t->data.assign(d + skip, d + size);
        if (Mp3Open(&t->st, t->data.data(), uint32_t(t->data.size()), &t->format)) {
            // Only a guess to save reallocations; the buffer still grows when needed.
            t->out.reserve(size_t(size) * 16);
        } else {
            // Finished at once without a voice; the poll sees that.
            LogBad(name ? name : u"", "is not MPEG audio data");
            t->data.clear();
            t->done = true;
            failed = true;
        }
        task = t;
    }
    task->flags = flags;
    if (meter) {
        SndFilterAddRef(meter);
        task->meter = meter;
    }
    auto* h = new TaskHandle;
    h->task = task;
    // Both links must stand before the task is queued: a stream without a handle counts as closed,
    // and a finished task without one is pruned.
    task->handle = h;
    HDecodeTask handle = HandleCreate(h, "HDecodeTask", kTaskKey);
    if (failed) {
        std::lock_guard<std::mutex> lock(M().lock);
        // The thread never sees this task; the first poll finds it done with a null voice.
        M().done.push_back(task);
    } else {
        Queue(task);
    }
    return handle;
}

HDecodeTask SndDecodeStartAddon(uint32_t serial) {
    auto* task = new AddonStreamTask;
    task->serial = serial;
    task->flags = SND_FLAG_STREAMED;
    auto* h = new TaskHandle;
    h->task = task;
    task->handle = h;
    HDecodeTask handle = HandleCreate(h, "HDecodeTask", kTaskKey);
    Queue(task);
    return handle;
}

void SndDecodeFadeOut(SndDeviceSound* voice, uint32_t ms, int32_t startLevel) {
    ASSERT(voice);
    auto* t = new FadeTask(voice, ms, startLevel);
    {
        std::lock_guard<std::mutex> lock(M().lock);
        // Counted before queueing, so the destructor's decrement cannot come first.
        ++M().fades;
    }
    Queue(t);
}

int SndDecodePoll(HDecodeTask* handle, SndDeviceSound** voice, uint32_t* bytes, SndWaveFormat* format) {
    ASSERT(handle && *handle);
    *voice = nullptr;
    *bytes = 0;
    TaskHandle* h = HandleGetAs<TaskHandle>(*handle, kTaskKey);
    Task* task;
    {
        std::lock_guard<std::mutex> lock(M().lock);
        task = h ? h->task : nullptr;
    }
    // The handle is invalid or its task has been destroyed: reported as done with no voice, and
    // `format` is left untouched.
    if (!task) {
        HandleClose(*handle);
        *handle = nullptr;
        return 1;
    }
    // The task is read here without the lock, so polling belongs on the thread that calls
    // SndThreadPrune, which deletes tasks.
    if (!task->done) return 0;
    // The done flag orders the task's voice, bytes and format before here.
    *voice = task->voice;
    // The caller must release this reference; it keeps the voice alive when the task is pruned.
    if (*voice) SndGetDevice()->AddRefSound(*voice);
    *bytes = task->bytes;
    *format = task->format;
    // A playing stream keeps its handle open, because closing it would end the refills.
    if (!(task->isStream && task->voice)) {
        HandleClose(*handle);
        *handle = nullptr;
    }
    return 1;
}

void SndDecodeSetCallback(HDecodeTask handle, void (*callback)(void*), void* user) {
    TaskHandle* h = HandleGetAs<TaskHandle>(handle, kTaskKey);
    {
        std::lock_guard<std::mutex> lock(M().lock);
        if (h && h->task) {
            // This also lets go of the task: a stream stops at its next run, and a finished task
            // is destroyed at the next prune scan even with the handle still open.
            h->task->callback = callback;
            h->task->user = user;
            return;
        }
    }
    // Called after the lock is dropped, so the callback may use this module.
    if (callback) callback(user);
}

uint32_t SndDecodeFadeCount() {
    std::lock_guard<std::mutex> lock(M().lock);
    return M().fades;
}

int SndDecodeReadTrim(const void* data, uint32_t size, uint32_t* delay, uint32_t* padding) {
    const uint8_t* d = static_cast<const uint8_t*>(data);
    *delay = *padding = 0;
    // A header needs all 11 bytes. One whose two values are 0 still returns 1, so callers that
    // care about trimming must look at the values.
    if (!d || size <= 10 || std::memcmp(d, "AMP", 3)) return 0;
    *delay = Le32(d + 3);
    *padding = Le32(d + 7);
    return 1;
}

int SndDecodeParseWav(const void* data, uint32_t size, SndWaveFormat* format, const uint8_t** pcm, uint32_t* bytes) {
    *bytes = 0;
    // `format` may already have been overwritten when the result is 0.
    return data && ParseWav(static_cast<const uint8_t*>(data), size, format, pcm, bytes) ? 1 : 0;
}

void SndThreadSyncForTests() {
    Module& m = M();
    std::unique_lock<std::mutex> lock(m.lock);
    if (!m.thread || !m.run) return;
    // A pass may be under way now, and its end counts as one; only the second is sure to have
    // begun after the call. With 7 passes counted, the wait lasts until 9.
    const uint64_t target = m.passes + 2;
    while (m.passes < target && m.run && !m.exited) {
        // Signalled again on each turn, because every pass uses up one signal and an idle thread
        // would otherwise sleep on.
        m.signalled = true;
        m.wake.notify_one();
        m.passed.wait(lock);
    }
}

uint32_t SndDecodeBarrenLoopsForTests() { return M().barrenLoops; }
