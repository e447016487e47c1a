#include "platform/Backend.h"

namespace plat {
namespace {

// In order of preference, as SDL's own video bootstrap tries its drivers.
const Backend* const kCandidates[] = {&kSdlBackend, &kHeadlessBackend};

std::mutex gBackendMutex;
const Backend* gBackend = nullptr;
std::span<const Backend* const> gCandidates = kCandidates;

} // namespace

const Backend& GetBackend()
{
    // Held while SDL probes the display, so a second thread waits for the
    // one answer instead of making its own.
    std::lock_guard<std::mutex> lock(gBackendMutex);
    if (gBackend == nullptr) {
        gBackend = &kHeadlessBackend;
        for (const Backend* candidate : gCandidates) {
            if (candidate->available()) {
                gBackend = candidate;
                break;
            }
        }
    }
    return *gBackend;
}

void SetBackend(const Backend* backend)
{
    std::lock_guard<std::mutex> lock(gBackendMutex);
    gBackend = backend;
}

void ChooseBackendAgain(std::span<const Backend* const> candidates)
{
    std::lock_guard<std::mutex> lock(gBackendMutex);
    gBackend = nullptr;
    gCandidates = candidates.empty() ? std::span<const Backend* const>(kCandidates) : candidates;
}

} // namespace plat
