/*
 * Gives the module code that reads both its arrays, and a constant pointer into the writable one.
 */
#include "tests/platform/standin/GappedModule.h"

extern "C" {

__attribute__((noinline)) int GappedFunction(int value)
{
    for (int i = 0; i < value; ++i)
        value ^= GappedData[i & 15] + GappedConstant[i & 15];
    return value;
}

int GappedData[16] = {1, 2, 3};

const int GappedConstant[16] = {4, 5, 6};

int* const GappedPointer = &GappedData[2];
}
