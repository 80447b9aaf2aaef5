/* Preloaded into the game by tools/bench/cpu: counts presented frames (SDL_GL_SwapWindow) and
   keeps the count in the file named by QUORVEL_SWAP_COUNT, so CPU time can be set against
   frames from outside the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = 0;
    static int file = -2;
    static unsigned long frames = 0;
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (file == -2) {
        const char* path = getenv("QUORVEL_SWAP_COUNT");
        file = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    }
    real(window);
    ++frames;
    if (file >= 0) {
        char text[32];
        const int n = snprintf(text, sizeof text, "%20lu\n", frames);
        (void)!pwrite(file, text, (size_t)n, 0);
    }
}
