#include "world/WorldGlobals.h"

#include "world/CameraGlobals.h"
#include "world/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/Instance.h"
#include "world/LevelFile.h"
#include "world/ObjectFactory.h"
#include "world/RandomSeed.h"
#include "world/SinCos.h"

void ResetWorldGlobals()
{
    ResetIniReaderGlobals();
    ResetImageCacheGlobals();
    ResetSinCosTables();
    ResetCameraGlobals();
    ResetObjectGlobals();
    ResetObjectFactory();
    ResetRandomSeedGlobals();
    ResetContextGlobals();
    ResetLevelFileGlobals();
}
