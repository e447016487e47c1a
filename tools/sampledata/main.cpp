// sampledata ROOT: writes the sample data tree, plain files and "main.pak",
// under ROOT. Every part adds its files; a second run gives the same bytes.
#include "SampleTree.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sampledata ROOT\n");
        return 2;
    }
    sampledata::SampleTree tree;
    sampledata::AddFonts(tree);
    sampledata::AddSounds(tree);
    sampledata::AddMusic(tree);
    sampledata::AddManifest(tree);
    sampledata::AddLayout(tree);
    sampledata::AddObjects(tree);
    sampledata::AddLevels(tree);
    return sampledata::WriteTree(tree, argv[1]) ? 0 : 1;
}
