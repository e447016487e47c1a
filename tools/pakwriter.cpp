// pakwriter ARCHIVE FOLDER: packs every file under FOLDER into ARCHIVE, each
// named by its path below FOLDER ("data\images\cat.png").
#include <cstdio>
#include <vector>

#include "tools/PakWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: pakwriter ARCHIVE FOLDER\n");
        return 2;
    }
    std::vector<paktools::PakSource> files;
    if (!paktools::CollectFolder(argv[2], files)) {
        std::fprintf(stderr, "pakwriter: cannot read the folder %s\n", argv[2]);
        return 1;
    }
    if (!paktools::WritePak(argv[1], files)) {
        std::fprintf(stderr, "pakwriter: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %zu files\n", argv[1], files.size());
    return 0;
}
