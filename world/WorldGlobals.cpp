#include "world/WorldGlobals.h"

#include "world/CameraGlobals.h"
#include "world/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/Instance.h"
#include "world/LevelFile.h"
#include "world/ObjectFactory.h"
#include "world/ParticleTypes.h"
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
    ResetSoundTableGlobals();
}
