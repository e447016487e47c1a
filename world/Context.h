#pragma once
// The interface between a running level and the screen that hosts it. The
// screens derive from it and override its operations; level objects reach
// it through their level. Only what the level objects built so far ask of
// it is here: the hero, and the report of a secret found.
#include <cstdint>

class cLevelHero;

class cContext {
public:
    virtual ~cContext() = default;

    // A secret trigger fired: secrets found + 1.
    virtual void OnSecretFound();

    cLevelHero* mHero = nullptr;  // the hero of the loaded level, not owned; null without one
    int32_t mSecretsFound = 0;
};
