/*
 * Counts found secrets, as the default that screens may override.
 */
#include "world/Context.h"

void cContext::OnSecretFound()
{
    ++mSecretsFound;
}
