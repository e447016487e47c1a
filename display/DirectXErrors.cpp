#include "display/DirectXErrors.h"

#include <cstdio>
#include <iterator>

namespace Zest {

namespace {

struct ErrorName {
    const char* name;
    HResult code;
};

#define ZEST_DIRECTX_ERROR_ROW(name, value) {#name, value},
constexpr ErrorName kErrorNames[] = {
    ZEST_DIRECTX_OWN_ERRORS(ZEST_DIRECTX_ERROR_ROW)
    // A code the headers give several names is reported under one of them.
    {"DDERR_UNSUPPORTED", E_NOTIMPL},
    {"DSERR_NOINTERFACE", E_NOINTERFACE},
    {"DSERR_GENERIC", E_FAIL},
    {"E_OUTOFMEMORY", E_OUTOFMEMORY},
    {"DDERR_INVALIDPARAMS", E_INVALIDARG},
    {"DSERR_NOAGGREGATION", CLASS_E_NOAGGREGATION},
    {"DDERR_NOTINITIALIZED", CO_E_NOTINITIALIZED},
};
#undef ZEST_DIRECTX_ERROR_ROW

static_assert(std::size(kErrorNames) == 193);

// Every code appears once, so the order of the rows never decides a name.
constexpr bool CodesAreDistinct() {
    for (size_t i = 0; i < std::size(kErrorNames); ++i) {
        if (kErrorNames[i].code == 0) return false;
        for (size_t j = i + 1; j < std::size(kErrorNames); ++j) {
            if (kErrorNames[i].code == kErrorNames[j].code) return false;
        }
    }
    return true;
}
static_assert(CodesAreDistinct());

} // namespace

std::string DirectXErrorName(HResult code) {
    for (const ErrorName& row : kErrorNames) {
        if (row.code == code) return row.name;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(static_cast<uint32_t>(code)));
    return text;
}

} // namespace Zest
