#pragma once
// Loads the resource manifest's groups of images, sounds and fonts and hands
// them out by id. Grows with the resource loader; the application owns it.
#include <string>

namespace Zest {

class ZestAppBase;

class ResourceManager {
public:
    explicit ResourceManager(ZestAppBase* app);
    virtual ~ResourceManager();

    // Only the first error since the last reset survives.
    const std::string& GetErrorText() const { return mError; }
    bool HadError() const { return mHasFailed; }

    ZestAppBase* mApp = nullptr;
    std::string mError;
    bool mHasFailed = false;
};

} // namespace Zest
