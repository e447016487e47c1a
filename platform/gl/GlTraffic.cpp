// Texels that crossed between memory and the card, and the primary's
// presents from either side: what the GL device's tests and measurements
// read.
#include "platform/gl/GlDevice3D.h"
#include "platform/gl/GlInternal.h"

namespace plat {

namespace {

std::atomic<uint64_t> gTexelsRead{0};
std::atomic<uint64_t> gTexelsSent{0};
std::atomic<uint64_t> gCardPresents{0};
std::atomic<uint64_t> gMemoryPresents{0};
std::atomic<uint64_t> gForeignTextureSends{0};
std::atomic<uint64_t> gConversionBuffers{0};

} // namespace

void GlCountRead(uint64_t texels) { gTexelsRead += texels; }
void GlCountSent(uint64_t texels) { gTexelsSent += texels; }
void GlCountForeignTextureSent(uint64_t texels)
{
    gTexelsSent += texels;
    ++gForeignTextureSends;
}

void GlCountCardPresent() { ++gCardPresents; }
void GlCountMemoryPresent() { ++gMemoryPresents; }
void GlCountConversionBuffer() { ++gConversionBuffers; }

GlTraffic GetGlTraffic()
{
    GlTraffic t;
    t.texelsRead = gTexelsRead;
    t.texelsSent = gTexelsSent;
    t.cardPresents = gCardPresents;
    t.memoryPresents = gMemoryPresents;
    t.foreignTextureSends = gForeignTextureSends;
    t.conversionBuffers = gConversionBuffers;
    return t;
}

} // namespace plat
