#include "world/CLocale.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

locale_t CLocaleHandle()
{
    // Made once and kept for the whole run; newlocale with the "C" name does
    // not fail short of running out of memory, and then the calling
    // thread's locale is used as the fallback.
    static locale_t handle = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return handle;
}

} // namespace

double StrToDoubleC(const char* text, char** end)
{
    locale_t c = CLocaleHandle();
    if (c == static_cast<locale_t>(nullptr))
        return std::strtod(text, end);
    return strtod_l(text, end, c);
}

int FormatC(char* out, size_t size, const char* format, ...)
{
    locale_t c = CLocaleHandle();
    locale_t old = c != static_cast<locale_t>(nullptr) ? uselocale(c) : static_cast<locale_t>(nullptr);
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(out, size, format, args);
    va_end(args);
    if (old != static_cast<locale_t>(nullptr))
        uselocale(old);
    return written;
}
