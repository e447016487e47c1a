#include "platform/Backend.h"

#include <atomic>

namespace plat {
namespace {

// In order of preference, as SDL's own video bootstrap tries its drivers.
const Backend* const kCandidates[] = {&kSdlBackend, &kHeadlessBackend};

std::mutex gBackendMutex;
// Written under the lock; ChosenBackend reads it without.
std::atomic<const Backend*> gBackend{nullptr};
// What the candidates passed over said, when the choice fell to a headless
// one; empty otherwise.
std::string gNoDisplayReason;
std::span<const Backend* const> gCandidates = kCandidates;

} // namespace

const Backend& GetBackend()
{
    // Held while SDL probes the display, so a second thread waits for the
    // one answer instead of making its own.
    std::lock_guard<std::mutex> lock(gBackendMutex);
    if (gBackend.load() == nullptr) {
        const Backend* chosen = &kHeadlessBackend;
        std::string reason;
        for (const Backend* candidate : gCandidates) {
            if (candidate->available()) {
                chosen = candidate;
                break;
            }
            const char* why = candidate->whyUnavailable != nullptr ? candidate->whyUnavailable() : nullptr;
            if (reason.empty() && why != nullptr)
                reason = why;
        }
        gNoDisplayReason = chosen->headless ? reason : std::string();
        gBackend.store(chosen);
    }
    return *gBackend.load();
}

const Backend* ChosenBackend()
{
    return gBackend.load();
}

std::string NoDisplayReason()
{
    GetBackend();
    std::lock_guard<std::mutex> lock(gBackendMutex);
    return gNoDisplayReason;
}

void SetBackend(const Backend* backend)
{
    std::lock_guard<std::mutex> lock(gBackendMutex);
    gBackend = backend;
    gNoDisplayReason.clear();
}

void ChooseBackendAgain(std::span<const Backend* const> candidates)
{
    std::lock_guard<std::mutex> lock(gBackendMutex);
    gBackend = nullptr;
    gNoDisplayReason.clear();
    gCandidates = candidates.empty() ? std::span<const Backend* const>(kCandidates) : candidates;
}

} // namespace plat
