#pragma once
// A shader program from its two sources, for the device and for the bench's own reference frame.
#include <epoxy/gl.h>

// Null when a shader does not compile or the program does not link (the log says why).
GLuint compileProgram(const char* vertexSource, const char* fragmentSource);
