#pragma once
// One hexadecimal digit's value, for every reader of hexadecimal text.

namespace base {

// '0' ... '9', 'a' ... 'f' and 'A' ... 'F' give 0 ... 15; any other
// character gives -1.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace base
