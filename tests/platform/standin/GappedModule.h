#pragma once
// A module linked with pages between its loadable segments holds one of
// these in each kind of segment, by plain C names the tests look up: a
// library built from GappedModule.cpp, and the programs built with it.

extern "C" {

// In the code.
__attribute__((visibility("default"))) int GappedFunction(int value);
// In the writable data.
__attribute__((visibility("default"))) extern int GappedData[16];
// In the read-only data.
__attribute__((visibility("default"))) extern const int GappedConstant[16];
// Written by the loader, then read-only where the module is placed anywhere.
__attribute__((visibility("default"))) extern int* const GappedPointer;
}
