#pragma once
// The pictures of the user interface that the layout file's resource table
// names: button faces with their state cels, plates, bars and knobs, check
// boxes, list and edit fields, screen backgrounds, the cursor, the HUD's
// icons and plates and the shop's pieces. Each is drawn here from shapes and
// gradients (the particle images are the object part's).
#include <string>
#include <vector>

#include "Paint.h"

namespace sampledata {

struct UiImage {
    std::string key;     // the resource table's key
    std::string path;    // the game path the picture is written to
    int columns = 1;     // cel grid
    int rows = 1;
    bool preload = false;
    bool alpha = true;   // 32-bit TGA with alpha, else 24-bit
    Canvas picture;
};

std::vector<UiImage> BuildUiImages();

} // namespace sampledata
