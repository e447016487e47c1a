#include "platform/Backend.h"

namespace plat {
namespace {

// In order of preference, as SDL's own video bootstrap tries its drivers.
const Backend* const kCandidates[] = {&kSdlBackend, &kHeadlessBackend};

std::mutex gBackendMutex;
const Backend* gBackend = nullptr;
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
    if (gBackend == nullptr) {
        gBackend = &kHeadlessBackend;
        std::string reason;
        for (const Backend* candidate : gCandidates) {
            if (candidate->available()) {
                gBackend = candidate;
                break;
            }
            const char* why = candidate->whyUnavailable != nullptr ? candidate->whyUnavailable() : nullptr;
            if (reason.empty() && why != nullptr)
                reason = why;
        }
        gNoDisplayReason = gBackend->headless ? reason : std::string();
    }
    return *gBackend;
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
