// The headless launcher: accepted addresses are only recorded, for tests.
#include "platform/system/Shell.h"

#include <mutex>

namespace plat {
namespace {

class RecordingUrlLauncher final : public HeadlessUrlLauncher {
public:
    bool IsHeadless() const override { return true; }

    bool OpenUrl(std::string_view url) override
    {
        // A refused address is not recorded, so Opened lists only those that passed this check.
        if (!IsWebAddress(url))
            return false;
        std::lock_guard<std::mutex> lock(mMutex);
        mOpened.emplace_back(url);
        // The address is recorded even when a failed launch is being played; SetLaunchSucceeds
        // changes the answer, not the record.
        return mSucceeds;
    }

    std::vector<std::string> Opened() const override
    {
        // The caller gets a copy of the list, which later launches do not change.
        std::lock_guard<std::mutex> lock(mMutex);
        return mOpened;
    }

    void SetLaunchSucceeds(bool succeeds) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSucceeds = succeeds;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mOpened;
    bool mSucceeds = true;
};

} // namespace

std::unique_ptr<HeadlessUrlLauncher> CreateHeadlessUrlLauncher()
{
    return std::make_unique<RecordingUrlLauncher>();
}

} // namespace plat
