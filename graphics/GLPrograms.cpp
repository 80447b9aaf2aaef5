// The device's shader programs: compiled from GLShaders.h, one lit program for each mix of lights
// a draw meets, and the uniforms a draw sets on it.
#include "graphics/GLDevice.h"
#include "graphics/GLShaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

// Shaders are built and chosen here. prepareDraw sorts the lights of a draw by type, works out
// what their shading needs and asks programFor for the program made for that mix. programFor keeps
// each program it built in the device's table, so compileProgram runs for a mix only until it has
// succeeded once. prepareDraw then binds the program and sets its uniforms anew from the device's
// state. The light order it collects is the order in which the shader's loops read their arrays,
// so the two must stay in step. A failed compile or link logs the driver's message and gives 0.
GLuint compileProgram(const char* vertexSource, const char* fragmentSource) {
    auto compile = [](GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(shader, sizeof log, nullptr, log);
            SDL_Log("shader: %s", log);
            glDeleteShader(shader);
            return 0u;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        SDL_Log("program: %s", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// Returns the program for a mix of lights and flags, or null when the key falls outside the table
// or the build fails. A failure is not remembered: the next draw with that mix compiles again.
GLDevice::SceneProgram* GLDevice::programFor(int points, int spots, int directionals,
                                             const ProgramFlags& flags) {
    // The counts are digits in base DEVICE_LIGHTS + 1 and each flag adds one binary digit. If
    // DEVICE_LIGHTS were 8, 2 points, 1 spot and 0 directionals would give (2 * 9 + 1) * 9 = 171;
    // the five flags with only falloff set make it 171 * 32 + 8 = 5480. Key 0 is the program
    // without lights or flags.
    int key = (points * (DEVICE_LIGHTS + 1) + spots) * (DEVICE_LIGHTS + 1) + directionals;
    for (const bool flag : {flags.specularColour, flags.falloff, flags.steadyPoints,
                            flags.lightAmbient, flags.linearSpots})
        key = key * 2 + (flag ? 1 : 0);
    if (key < 0 || key >= PROGRAM_KEYS)
        return nullptr;
    if (programs[key])
        return programs[key];
    char header[256];
    std::snprintf(header, sizeof header,
                  "#version 330 core\n#define POINTS %d\n#define SPOTS %d\n#define DIRECTIONALS "
                  "%d\n#define SPECULAR %d\n#define FALLOFF %d\n#define STEADY_POINTS "
                  "%d\n#define LIGHT_AMBIENT %d\n#define LINEAR_SPOTS %d\n",
                  points, spots, directionals, flags.specularColour ? 1 : 0, flags.falloff ? 1 : 0,
                  flags.steadyPoints ? 1 : 0, flags.lightAmbient ? 1 : 0,
                  flags.linearSpots ? 1 : 0);
    const std::string fragment = std::string(header) + SCENE_FRAGMENT_SHADER;
    const GLuint id = compileProgram(SCENE_VERTEX_SHADER, fragment.c_str());
    if (!id)
        return nullptr;
    auto* p = new SceneProgram();
    p->id = id;
    auto loc = [id](const char* name) { return glGetUniformLocation(id, name); };
    p->world = loc("world");
    p->viewProjection = loc("viewProjection");
    p->normalMatrix = loc("normalMatrix");
    p->diffuse = loc("materialDiffuse");
    p->ambientMaterial = loc("materialAmbient");
    p->specular = loc("materialSpecular");
    p->emissive = loc("materialEmissive");
    p->power = loc("materialPower");
    p->ambient = loc("ambient");
    p->eye = loc("eye");
    p->textured = loc("textured");
    p->picture = loc("picture");
    // A uniform that a program does not use, such as lightAmbient without LIGHT_AMBIENT, gets
    // location -1. OpenGL ignores a write to -1, so prepareDraw can set the whole list for every
    // program.
    for (int i = 0; i < points + spots + directionals; ++i) {
        char name[64];
        auto element = [&](const char* array) {
            std::snprintf(name, sizeof name, "%s[%d]", array, i);
            return loc(name);
        };
        p->lightDiffuse[i] = element("lightDiffuse");
        p->lightSpecular[i] = element("lightSpecular");
        p->lightAmbient[i] = element("lightAmbient");
        p->position[i] = element("lightPosition");
        p->direction[i] = element("lightDirection");
        p->range[i] = element("lightRange");
        p->attenuation[i] = element("lightAttenuation");
        p->cone[i] = element("lightCone");
    }
    // glUniform1i writes to the program in use, so the program is bound first; it stays bound on
    // return.
    glUseProgram(id);
    glUniform1i(p->picture, 0);
    programs[key] = p;
    return p;
}

namespace {

// A light whose strength does not change with distance (within its range).
bool steady(const DeviceLightRecord& l) {
    return l.attenuation1 == 0 && l.attenuation2 == 0;
}

// A light whose strength falls as the inverse of the distance alone.
bool linear(const DeviceLightRecord& l) {
    return l.attenuation0 == 0 && l.attenuation1 > 0 && l.attenuation2 == 0;
}

} // namespace

// Bit i of lightMask lets light i take part. Needs programs[0] to be built already, since it is
// both the fallback and the program compared with below.
void GLDevice::prepareDraw(unsigned lightMask) {
    // The given lights, points first, then spots, then directional lights.
    int count = 0, byType[4] = {};
    ProgramFlags flags;
    // These two start true and are cleared by the first light that breaks the rule; the other
    // flags start false and are raised by the first light that needs them.
    flags.steadyPoints = true;
    flags.linearSpots = true;
    auto coloured = [](const Colour& c) { return c.r > 0 || c.g > 0 || c.b > 0; };
    for (int type = LIGHT_POINT; type <= LIGHT_DIRECTIONAL; ++type)
        for (int i = 0; i < DEVICE_LIGHTS; ++i) {
            const DeviceLightRecord& l = frontEnd.light(i);
            if (!(lightMask & (1u << i)) || l.type != type)
                continue;
            // Slot n of the shader's arrays is filled from device light selected[n].
            selected[count++] = i;
            ++byType[type];
            flags.specularColour |= coloured(l.specular);
            flags.falloff |= type == LIGHT_SPOT && l.falloff != 1.0f;
            flags.steadyPoints &= type != LIGHT_POINT || steady(l);
            flags.linearSpots &= type != LIGHT_SPOT || linear(l);
            flags.lightAmbient |= l.ambient.r != 0 || l.ambient.g != 0 || l.ambient.b != 0;
        }
    flags.specularColour &= specular;
    // With no light of the type the flag would still be true from its start value. Clearing it
    // keeps one mix from being compiled under two keys.
    flags.steadyPoints &= byType[LIGHT_POINT] > 0;
    flags.linearSpots &= byType[LIGHT_SPOT] > 0;
    SceneProgram* chosen =
        programFor(byType[LIGHT_POINT], byType[LIGHT_SPOT], byType[LIGHT_DIRECTIONAL], flags);
    if (!chosen)
        chosen = programs[0];
    const SceneProgram& p = *chosen;
    glUseProgram(p.id);
    glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &frontEnd.viewProjection().m[0][0]);
    const Vector& eye = frontEnd.eye();
    glUniform3f(p.eye, eye.x, eye.y, eye.z);
    glUniformMatrix4fv(p.world, 1, GL_FALSE, &world.m[0][0]);
    float inv[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    inverse3(world, inv);
    // Normals transform by the inverse transpose; for column vectors that is the inverse itself.
    glUniformMatrix3fv(p.normalMatrix, 1, GL_TRUE, &inv[0][0]);
    auto colour = [](GLint l, const Colour& c) { glUniform4f(l, c.r, c.g, c.b, c.a); };
    colour(p.diffuse, material.diffuse);
    colour(p.ambientMaterial, material.ambient);
    colour(p.specular, material.specular);
    colour(p.emissive, material.emissive);
    glUniform1f(p.power, material.power);
    const Colour a = argbColour(ambientColour);
    glUniform3f(p.ambient, a.r, a.g, a.b);
    // The program without lights has no light loop, so there is nothing to set. This also covers
    // the fallback, whose arrays were never given locations for the lights collected above.
    if (p.id == programs[0]->id)
        count = 0;
    for (int n = 0; n < count; ++n) {
        const DeviceLightRecord& l = frontEnd.light(selected[n]);
        // A steady point light's colours come divided by its attenuation, as the shader would.
        const float a = l.attenuation0;
        // With attenuation0 = 2 the colours are halved here, matching the 1 / 2 that the shader's
        // reach would give. For attenuation0 = 0 the scale stays 1, as reach also gives for a zero
        // denominator.
        const float scale = l.type == LIGHT_POINT && flags.steadyPoints && a > 0 ? 1 / a : 1;
        glUniform3f(p.lightDiffuse[n], l.diffuse.r * scale, l.diffuse.g * scale,
                    l.diffuse.b * scale);
        glUniform3f(p.lightSpecular[n], l.specular.r * scale, l.specular.g * scale,
                    l.specular.b * scale);
        glUniform3f(p.lightAmbient[n], l.ambient.r * scale, l.ambient.g * scale,
                    l.ambient.b * scale);
        glUniform3f(p.position[n], l.position.x, l.position.y, l.position.z);
        const float length =
            std::sqrt(l.direction.x * l.direction.x + l.direction.y * l.direction.y +
                      l.direction.z * l.direction.z);
        // A light without a direction sends a zero vector instead of dividing by zero.
        const float s = length > 0 ? 1 / length : 0;
        glUniform3f(p.direction[n], l.direction.x * s, l.direction.y * s, l.direction.z * s);
        glUniform1f(p.range[n], l.range);
        // The flag holds only if every chosen spot has attenuation1 above 0, so the division is
        // sound. With attenuation1 = 0.5, x is 2, and at distance 4 the shader gets 0.25 * 2 =
        // 0.5, the same as 1 / (0.5 * 4).
        if (l.type == LIGHT_SPOT && flags.linearSpots)
            glUniform3f(p.attenuation[n], 1 / l.attenuation1, 0, 0);
        else
            glUniform3f(p.attenuation[n], l.attenuation0, l.attenuation1, l.attenuation2);
        // For theta 60 and phi 90 degrees, outer is about 0.707 and the inverse about 6.3; a pixel
        // 40 degrees off the axis then gets (0.766 - 0.707) * 6.3, about 0.37. The floor of 1e-6
        // keeps the inverse finite and positive when theta is not smaller than phi, which gives
        // the cone a hard edge.
        const float inner = std::cos(l.theta / 2), outer = std::cos(l.phi / 2);
        glUniform3f(p.cone[n], outer, 1 / std::max(inner - outer, 1e-6f), l.falloff);
    }
    glUniform1i(p.textured, stageTexture[0] ? 1 : 0);
}
