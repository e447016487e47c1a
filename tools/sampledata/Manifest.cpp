// "data/data.xml", the resource manifest: group "Loading" holds the fonts the
// loading screen needs first, group "Game" the sounds, which the loading
// thread loads while the loading bar runs.
#include "Fonts.h"
#include "SampleTree.h"
#include "Sounds.h"

#include <string>

namespace sampledata {

void AddManifest(SampleTree& tree)
{
    std::string xml = "<ResourceManifest>\n";
    xml += "  <Resources id=\"Loading\">\n";
    for (const auto& [id, path] : FontResources())
        xml += "    <Font id=\"" + id + "\" path=\"" + path + "\"/>\n";
    xml += "  </Resources>\n";
    xml += "  <Resources id=\"Game\">\n";
    for (const auto& [id, path] : SoundResources())
        xml += "    <Sound id=\"" + id + "\" path=\"" + path + "\"/>\n";
    xml += "  </Resources>\n";
    xml += "</ResourceManifest>\n";
    tree.AddText("data/data.xml", xml);
}

} // namespace sampledata
