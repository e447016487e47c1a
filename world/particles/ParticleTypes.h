#pragma once
// The game's particle looks, made once while the game loads and shared by
// every emitter of the level, the screens and the flyers. Emitters name a
// look by its entry in gParticleTypes; the entries are fixed (entry 35 is
// the flyer's glow wherever it is used), so the table keeps two empty
// entries, 49 and 50, rather than close up.
#include <cstdint>

namespace Zest {
class Image;
}

class cParticleType;

constexpr int32_t kParticleTypeCount = 84;

// Null until CreateParticleTypes; entries 49 and 50 stay null.
extern cParticleType* gParticleTypes[kParticleTypeCount];

// How a particle image is found by its key. The images are those of the
// user-interface file, which only the game above the world can read, so the
// game hands its lookup in; a key it does not know gives null.
using ParticleImageLookup = Zest::Image* (*)(const char* key);

// Builds the 82 types, each with the image the lookup gives for its key (a
// missing image leaves the type without one: it runs but is not drawn),
// replacing any built before. Also points the level context's coin
// appearance effect at its three entries. Without a lookup every type is
// built without an image.
void CreateParticleTypes(ParticleImageLookup lookup);
// Deletes every type and empties the table (and the coin effect's types).
void DeleteParticleTypes();
