#include "world/WorldGlobals.h"

#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/SinCos.h"

void ResetWorldGlobals()
{
    ResetIniReaderGlobals();
    ResetImageCacheGlobals();
    ResetSinCosTables();
}
