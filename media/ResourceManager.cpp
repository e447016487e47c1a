/*
 * Keeps the application pointer it is given; construction loads nothing.
 */
#include "media/ResourceManager.h"

namespace Zest {

ResourceManager::ResourceManager(ZestAppBase* app) : mApp(app) {}

ResourceManager::~ResourceManager() = default;

} // namespace Zest
