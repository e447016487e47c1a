/*
 * Defines the one change counter that all class words share.
 */
#include "world/objects/ClassWord.h"

std::atomic<uint32_t> cClassWord::sChanges{0};
