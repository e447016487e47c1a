#pragma once
// Game text files (INI files, text property records) write numbers with a
// '.' whatever language the player's machine uses, so they are read and
// written in the C locale regardless of the process's locale.
#include <cstddef>

// strtod in the C locale.
double StrToDoubleC(const char* text, char** end);
// vsnprintf in the C locale: same result and truncation rules as snprintf.
int FormatC(char* out, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
