/*
 * Clears the world library's global state by calling the reset of each part in turn.
 */
#include "world/WorldGlobals.h"

#include "world/CameraGlobals.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/objects/Instance.h"
#include "world/level/LevelFile.h"
#include "world/objects/ObjectFactory.h"
#include "world/particles/ParticleTypes.h"
#include "world/RandomSeed.h"
#include "world/ResourceIds.h"
#include "world/SinCos.h"
#include "world/SoundTable.h"

void ResetWorldGlobals()
{
    ResetIniReaderGlobals();
    ResetImageCacheGlobals();
    ResetSinCosTables();
    ResetCameraGlobals();
    ResetObjectGlobals();
    ResetObjectFactory();
    ResetRandomSeedGlobals();
    DeleteParticleTypes();
    ResetContextGlobals();
    ResetLevelFileGlobals();
    ResetResourceIdGlobals();
    // The table's entries hold copies of the sound ids zeroed just above, so these two resets
    // belong together.
    ResetSoundTableGlobals();
}
