#pragma once
// The text of a failed save of registry.txt under a folder path of twelve
// 80-byte names in UTF-8 (1,870 bytes of path): one line far wider than any
// screen, which a box wraps into some 25 rows.
#include <string>

namespace testutil {

inline std::string UnsavedFileBoxText()
{
    std::string segment;
    while (segment.size() < 80)
        segment += "Gr\xC3\xB6\xC3\x9F" "e_\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1_";
    std::string path = "/home/player/.config";
    for (int i = 0; i < 12; ++i)
        path += "/" + segment;
    return path + "/catgame/registry.txt could not be written: Permission denied.\n\nThe file that was there before "
                  "is kept as it was; what changed in this run is not saved in it.";
}

} // namespace testutil
