// The Windows game's level reader (graphics/MeshImportWindows.cpp starts it for each level file):
// Assimp reads the file named by the one argument here, in a process of its own, and the answer
// goes to the standard output, a pipe to the game.
#include "graphics/LevelAnswer.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    // The handle the game gave as standard output, as a descriptor that passes bytes unchanged.
    const auto output = reinterpret_cast<intptr_t>(GetStdHandle(STD_OUTPUT_HANDLE));
    const int fd = _open_osfhandle(output, _O_BINARY | _O_WRONLY);
    if (fd < 0)
        return 3;
    writeLevelAnswer(argv[1], fd);
    return 0;
}
