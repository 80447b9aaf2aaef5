// quorvel_assetgen: writes the game's level, pictures and sounds into its run directory, or its
// desktop icon into an icon theme's folder.
//   quorvel_assetgen <run directory> <espeak-ng> <sox> <scratch directory>
//   quorvel_assetgen --icons <hicolor directory>
// The same inputs give the same bytes on every run.
#include "Icon.h"
#include "Level.h"
#include "Pictures.h"
#include "Sounds.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") {
        if (assetgen::writeIcons(argv[2]))
            return 0;
        std::fprintf(stderr, "assetgen: cannot write the icons into %s\n", argv[2]);
        return 1;
    }
    if (argc != 5) {
        std::fprintf(stderr, "usage: quorvel_assetgen <run directory> <espeak-ng> <sox> <scratch>\n"
                             "       quorvel_assetgen --icons <hicolor directory>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path run = argv[1];
    const fs::path textures = run / "resources" / "textures";
    const fs::path audio = run / "resources" / "audio";
    std::error_code ec;
    for (const fs::path& dir : {textures, audio, fs::path(argv[4])}) {
        fs::create_directories(dir, ec);
        if (ec) {
            std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dir.c_str(),
                         ec.message().c_str());
            return 1;
        }
    }
    if (!assetgen::writeLevel(run.string())) {
        std::fprintf(stderr, "assetgen: cannot write the level into %s\n", run.c_str());
        return 1;
    }
    if (!assetgen::writePictures(textures.string())) {
        std::fprintf(stderr, "assetgen: cannot write the pictures into %s\n", textures.c_str());
        return 1;
    }
    if (!assetgen::writeSounds(audio.string(), {argv[2], argv[3], argv[4]}))
        return 1;
    return 0;
}
