#include "graphics/MeshImport.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The child's answers; a sanitizer's report after a wild read ends the child with another code.
constexpr int READ = 0;
constexpr int REFUSED = 3;
} // namespace

bool meshReadsSafely(const char* path, const char*& reason) {
    const pid_t child = fork();
    if (child < 0)
        return true; // no child to be had: read it here as before
    if (child == 0) {
        int code = REFUSED;
        {
            Assimp::Importer importer;
            if (importer.ReadFile(path, MESH_IMPORT_FLAGS))
                code = READ;
        }
        _exit(code); // no exit handlers: they belong to the game
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            reason = "the file could not be checked";
            return false;
        }
    if (WIFEXITED(status) && (WEXITSTATUS(status) == READ || WEXITSTATUS(status) == REFUSED))
        return true;
    reason = "the file is damaged (its reader broke down on it)";
    return false;
}
