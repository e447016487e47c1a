// The headless output: no device, no thread. Whenever the mixer is used it
// first mixes exactly as many frames as the process clock has moved on
// (44100 per second), so a test clock decides what has been played, and a
// test can read back every frame that was mixed.
#include "platform/audio/AudioMixer.h"
#include "platform/system/Clock.h"

#include <algorithm>

namespace plat::audio_detail {
namespace {

// At most this many frames are mixed in one go, so a stream is decoded only
// a little ahead of where it is heard.
constexpr uint32_t kStepFrames = 1024;

class HeadlessOutput final : public AudioOutput {
public:
    explicit HeadlessOutput(Mixer& mixer) : mMixer(mixer), mLastTicks(GetTicks()) {}

    void Lock() override { mLock.lock(); }
    void Unlock() override { mLock.unlock(); }
    bool IsHeadless() const override { return true; }
    bool WantsDecoderThread() const override { return false; }

    void CatchUp() override
    {
        std::lock_guard<std::mutex> pump(mPumpLock);
        uint32_t now = GetTicks();
        uint32_t passed = now - mLastTicks;
        mLastTicks = now;
        // A clock set backwards (a difference past half the range) plays
        // nothing rather than weeks of sound.
        if (passed < 0x80000000u)
            mElapsedMs += passed;
        uint64_t target = mElapsedMs * kMixRate / 1000;
        int16_t out[kStepFrames * 2];
        while (mMixedFrames < target) {
            uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(target - mMixedFrames, kStepFrames));
            Lock();
            bool active = mMixer.HasActiveVoicesLocked();
            Unlock();
            if (!active) {
                // Silence until the target: nothing can start on its own.
                if (mCapture)
                    mCaptured.resize(mCaptured.size() + size_t(target - mMixedFrames) * 2, 0);
                mMixedFrames = target;
                break;
            }
            // One frame more than is mixed, so a source that ends exactly
            // here is known to have ended, and its stream stops on time.
            mMixer.FillStreams(n + 1, true);
            Lock();
            mMixer.MixLocked(out, n);
            Unlock();
            if (mCapture)
                mCaptured.insert(mCaptured.end(), out, out + size_t(n) * 2);
            mMixedFrames += n;
        }
    }

    void SetCapture(bool on)
    {
        CatchUp();
        std::lock_guard<std::mutex> pump(mPumpLock);
        mCapture = on;
        mCaptured.clear();
    }

    std::vector<int16_t> TakeCapture()
    {
        CatchUp();
        std::lock_guard<std::mutex> pump(mPumpLock);
        std::vector<int16_t> taken;
        taken.swap(mCaptured);
        return taken;
    }

private:
    Mixer& mMixer;
    std::mutex mLock;
    std::mutex mPumpLock;
    uint32_t mLastTicks;
    uint64_t mElapsedMs = 0;
    uint64_t mMixedFrames = 0;
    bool mCapture = false;
    std::vector<int16_t> mCaptured;
};

} // namespace

std::unique_ptr<AudioOutput> CreateHeadlessAudioOutput(Mixer& mixer)
{
    return std::make_unique<HeadlessOutput>(mixer);
}

void SetHeadlessCapture(AudioOutput& output, bool on)
{
    if (output.IsHeadless())
        static_cast<HeadlessOutput&>(output).SetCapture(on);
}

std::vector<int16_t> TakeHeadlessCapture(AudioOutput& output)
{
    if (!output.IsHeadless())
        return {};
    return static_cast<HeadlessOutput&>(output).TakeCapture();
}

} // namespace plat::audio_detail
