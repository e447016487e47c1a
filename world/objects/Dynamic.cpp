#include "world/objects/Dynamic.h"

cDynamic::cDynamic()
{
    // Until it is attached the object already answers with its own template.
    mProto = &mOwnProto;
}

void cDynamic::Attach(cLevel* level, cProto* proto)
{
    if (proto != nullptr && proto != &mOwnProto)
        mOwnProto = *proto;
    cInstance::Attach(level, &mOwnProto);
}
