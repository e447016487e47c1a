#pragma once
// A level object with a template of its own: attaching copies the level's
// template into it, so the object may change its flags and images without
// touching the objects that share the level's template. Every object the
// factory makes is one.
#include "world/objects/Instance.h"

class cDynamic : public cInstance {
public:
    cDynamic();

    // Copies the given template (when there is one) into the embedded one
    // and attaches with the copy.
    void Attach(cLevel* level, cProto* proto) override;

    cProto mOwnProto{kPlainObjectType};
};
