// The null and mute devices.
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMuteDevice.h"
#include "Base/rtl/RtlMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Checks that a device with no output still keeps play positions, reference counts and lock
// buffers the way callers rely on. Time comes from one millisecond clock moved by hand: the
// fixture gives it to the device, Frames advances it and calls Update, and positions follow from
// the time passed and the format's byte rate. The clock is not set back between tests, so only
// elapsed time matters. The last test uses neither fixture nor clock.
std::atomic<uint32_t> g_now{5000};
uint32_t TestClock() { return g_now.load(); }

// 16-bit stereo PCM at 44.1 kHz: 4 bytes a frame and 176400 bytes a second, so 176.4 bytes a
// millisecond.
const SndWaveFormat kCd = {1, 2, 44100, 176400, 4, 16, 0};

class SndMuteDeviceTest : public ::testing::Test {
protected:
    SndMuteDeviceTest() : dev(TestClock) {}
    void SetUp() override { ASSERT_TRUE(dev.Init()); }
    // Frames of `step` ms up to `total` ms, each ending with the device update.
    void Frames(uint32_t total, uint32_t step) {
        for (uint32_t t = 0; t < total; t += step) {
            g_now += std::min(step, total - t);
            dev.Update();
        }
    }
    SndMuteDevice dev;
};

TEST_F(SndMuteDeviceTest, OneSecondOneShotEndsAfterOneSecondOfFrames) {
    // No listener change in any frame: positions follow the clock alone.
    for (uint32_t step : {16u, 33u, 100u, 250u, 1000u}) {
        SndDeviceSound* s = dev.CreateSound(0, &kCd, 176400, nullptr);
        dev.Play(nullptr, &kCd, s);
        Frames(999, step);
        EXPECT_TRUE(dev.IsPlaying(s)) << step;
        uint32_t pos = 0;
        EXPECT_TRUE(dev.GetPlayPosition(s, &pos));
        EXPECT_EQ(pos, 176223u) << step;  // 999 ms of 176.4 bytes
        Frames(1, 1);
        EXPECT_FALSE(dev.IsPlaying(s)) << step;
        dev.GetPlayPosition(s, &pos);
        // A sound that ended rests on its last byte, length - 1, not on 176400 or 0.
        EXPECT_EQ(pos, 176399u) << step;
        EXPECT_EQ(dev.ReleaseSound(s), 0);
    }
}

TEST_F(SndMuteDeviceTest, LoopingSoundWrapsUntilItStopsLooping) {
    SndDeviceSound* s = dev.CreateSound(SND_DEVICE_LOOP, &kCd, 176400, nullptr);
    SndDeviceSound* stream = dev.CreateSound(SND_DEVICE_STREAM, &kCd, 17640, nullptr);
    dev.Play(nullptr, &kCd, s);
    dev.Play(nullptr, &kCd, stream);
    Frames(1500, 20);
    uint32_t pos = 0;
    dev.GetPlayPosition(s, &pos);
    // 1500 ms is 264600 bytes; less one round of 176400 that leaves 88200.
    EXPECT_EQ(pos, 88200u);
    dev.GetPlayPosition(stream, &pos);
    EXPECT_EQ(pos, 0u);  // 1.5 s is fifteen rounds of 0.1 s
    EXPECT_TRUE(dev.IsPlaying(s));
    dev.StopLooping(s);
    // The 88200 bytes left are exactly 500 ms, so the sound ends with the last of these frames.
    // The stream wraps on although it was created without SND_DEVICE_LOOP.
    Frames(500, 20);
    EXPECT_FALSE(dev.IsPlaying(s));
    EXPECT_TRUE(dev.IsPlaying(stream));
    dev.ReleaseSound(s);
    dev.ReleaseSound(stream);
}

TEST_F(SndMuteDeviceTest, ListenerMovesDoNotMovePositions) {
    SndDeviceSound* s = dev.CreateSound(0, &kCd, 176400, nullptr);
    dev.Play(nullptr, &kCd, s);
    g_now += 100;
    for (int i = 0; i < 10; ++i) dev.SetListener(Vec3{float(i), 0, 0}, Vec3{0, 1, 0});
    uint32_t pos = 1;
    dev.GetPlayPosition(s, &pos);
    EXPECT_EQ(pos, 0u);
    // Only Update takes in the 100 ms that passed: 100 * 176.4 = 17640.
    dev.Update();
    dev.GetPlayPosition(s, &pos);
    EXPECT_EQ(pos, 17640u);
    dev.ReleaseSound(s);
}

TEST_F(SndMuteDeviceTest, DuplicateIsTheSameSoundUntilBothAreReleased) {
    SndDeviceSound* s = dev.CreateSound(0, &kCd, 400, nullptr);
    // Creating, duplicating and AddRefSound hold one reference each, three in total; ReleaseSound
    // returns how many remain.
    EXPECT_EQ(dev.DuplicateSound(s), s);
    dev.AddRefSound(s);
    EXPECT_EQ(dev.ReleaseSound(s), 2);
    EXPECT_EQ(dev.ReleaseSound(s), 1);
    EXPECT_EQ(dev.SoundCount(), 1u);
    EXPECT_EQ(dev.ReleaseSound(s), 0);
    EXPECT_EQ(dev.SoundCount(), 0u);
}

TEST_F(SndMuteDeviceTest, LocksOnTwoThreadsGetScratchOfTheirOwn) {
    // The decode thread holds a lock on a stream while the main thread locks
    // another sound.
    SndDeviceSound* a = dev.CreateSound(SND_DEVICE_STREAM, &kCd, 8192, nullptr);
    SndDeviceSound* b = dev.CreateSound(0, &kCd, 4096, nullptr);
    std::mutex m;
    std::condition_variable cv;
    int stage = 0;
    void* partA = nullptr;
    std::thread decode([&] {
        // The second part starts out non-null and non-zero, so the checks below show that the lock
        // itself clears it.
        uint32_t n1 = 0, n2 = 1;
        void* p2 = &n2;
        ASSERT_TRUE(dev.LockSound(a, 0, 8192, &partA, &n1, &p2, &n2));
        EXPECT_EQ(n1, 8192u);
        EXPECT_EQ(p2, nullptr);
        EXPECT_EQ(n2, 0u);
        std::memset(partA, 0xA, n1);
        std::unique_lock<std::mutex> hold(m);
        stage = 1;
        cv.notify_all();
        // Waiting gives m back, so the main thread can see stage 1 and lock its sound while this
        // lock is still held.
        cv.wait(hold, [&] { return stage == 2; });
        EXPECT_EQ(static_cast<uint8_t*>(partA)[8191], 0xA);  // the other lock did not touch it
        EXPECT_TRUE(dev.UnlockSound(a, partA, 8192, nullptr, 0));
    });
    {
        std::unique_lock<std::mutex> hold(m);
        cv.wait(hold, [&] { return stage == 1; });
    }
    void* partB = nullptr;
    uint32_t n1 = 0;
    ASSERT_TRUE(dev.LockSound(b, 0, 4096, &partB, &n1, nullptr, nullptr));
    EXPECT_NE(partB, partA);
    std::memset(partB, 0xB, n1);
    dev.Update();  // the main thread's frame goes on meanwhile
    EXPECT_TRUE(dev.UnlockSound(b, partB, n1, nullptr, 0));
    {
        // m has to be free again before the join, because the decode thread needs it to return
        // from its wait.
        std::lock_guard<std::mutex> hold(m);
        stage = 2;
        cv.notify_all();
    }
    decode.join();
    // One scratch for each thread that locked; the decode thread's still counts after it has
    // ended.
    EXPECT_EQ(dev.ScratchCount(), 2u);
    dev.ReleaseSound(a);
    dev.ReleaseSound(b);
}

TEST_F(SndMuteDeviceTest, LockLargerThanTheScratchGrowsIt) {
    SndDeviceSound* s = dev.CreateSound(0, &kCd, 5000000, nullptr);
    void* p = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(dev.LockSound(s, 0, 5000000, &p, &n, nullptr, nullptr));
    static_cast<uint8_t*>(p)[4999999] = 1;
    EXPECT_TRUE(dev.UnlockSound(s, p, n, nullptr, 0));
    dev.ReleaseSound(s);
    dev.Shutdown();
    EXPECT_EQ(dev.ScratchCount(), 0u);
    EXPECT_TRUE(dev.Init());  // the device starts again
}

TEST_F(SndMuteDeviceTest, SecondLockOfOneSoundIsACallerError) {
    SndDeviceSound* s = dev.CreateSound(0, &kCd, 100, nullptr);
    void* p = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(dev.LockSound(s, 0, 100, &p, &n, nullptr, nullptr));
    // The death test makes this call in a child process, so the first lock is still held here and
    // must be undone below.
    EXPECT_DEATH(dev.LockSound(s, 0, 100, &p, &n, nullptr, nullptr), "locked");
    dev.UnlockSound(s, p, n, nullptr, 0);
    dev.ReleaseSound(s);
}

TEST(SndNullDevice, AnswersNothing) {
    SndDevice* d = SndGetNullDevice();
    EXPECT_FALSE(d->Init());
    EXPECT_EQ(d->CreateSound(0, &kCd, 100, nullptr), nullptr);
    EXPECT_EQ(d->DuplicateSound(nullptr), nullptr);
    EXPECT_EQ(d->GetError(), 0);
    EXPECT_STREQ(d->GetDeviceName(), "Unknown Device");
    EXPECT_STREQ(d->GetVendorName(), "Unknown Vendor");
    uint32_t pos = 7;
    EXPECT_EQ(d->GetPlayPosition(nullptr, &pos), 0);
    EXPECT_EQ(d->GetEaxLevel() + d->GetHardwareChannels2d() + d->GetHardwareChannels3d() + d->GetSpeakerMode() +
                  d->GetHardwareBufferCount(),
              0);
    SndDevice* mute = SndGetMuteDevice();
    EXPECT_STREQ(mute->GetDeviceName(), "Unknown Device");
    EXPECT_STREQ(mute->GetVendorName(), "Unknown Vendor");
}

}  // namespace
