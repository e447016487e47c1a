#pragma once
// The fonts' renderer, for parts that need pictures of text too (a title,
// a button label) and for the manifest, which names every font.
#include "Paint.h"

#include <string>
#include <utility>
#include <vector>

namespace sampledata {

class SampleTree;

struct FontFaceFiles {
    std::string regular;  // DejaVu Sans, as fontconfig finds it
    std::string bold;
};
// Exits with a message when the DejaVu face is missing.
FontFaceFiles FindFaces();

struct FontFiles {
    std::string descriptor;  // "data/fonts/NAME.txt"
    std::string picture;     // "data/fonts/NAME.png"
};
// Renders printable ASCII and the Windows-1252 letters 192 to 255 into "data/fonts/<file>.png" and its descriptor.
// A pixel width other than 0 renders the face narrower (or wider) than it
// is high.
FontFiles RenderFont(SampleTree& tree, const FontFaceFiles& faces, const std::string& file, bool bold, int pixelSize,
                     Rgba top, Rgba bottom, Rgba outline, int outlineWidth, int pixelWidth = 0);

// Each font's resource name and descriptor path, in the manifest's order.
std::vector<std::pair<std::string, std::string>> FontResources();

} // namespace sampledata
