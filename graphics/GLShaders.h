#pragma once
// The two shader programs of the OpenGL device: the lit scene and the sprite batch.

// Matrices arrive as the game builds them (row vectors, rows stored first); uploaded without
// transposing, GLSL sees their transpose, so "m * v" is the game's "v * m".
constexpr const char* SCENE_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUv;
uniform mat4 world;
uniform mat4 viewProjection;
uniform mat3 normalMatrix;
out vec3 worldPosition;
out vec3 worldNormal;
out vec2 uv;
void main() {
    vec4 p = world * vec4(inPosition, 1.0);
    worldPosition = p.xyz;
    worldNormal = normalMatrix * inNormal;
    uv = inUv;
    vec4 clip = viewProjection * p;
    // The projection gives depth 0..1 of w; OpenGL clips -1..1.
    clip.z = 2.0 * clip.z - clip.w;
    gl_Position = clip;
}
)";

// The fixed-function lighting of the game's device, evaluated per pixel in world space. Each
// draw gets the program made for the lights that can reach it (so many point, spot and
// directional lights, in that order, with or without specular colour and spot falloff): a
// software rasteriser then pays only for what shines there. Follows the defines POINTS, SPOTS,
// DIRECTIONALS, SPECULAR and FALLOFF, and two that spare work the lights do not need:
// STEADY_POINTS (no point light fades with distance: its colours come already divided by its
// constant attenuation, and only its range is tested, on the squared distance) and LIGHT_AMBIENT
// (some light has an ambient colour) and LINEAR_SPOTS (every spot fades as 1 / (a1 * distance),
// the flashlight's way: its attenuation comes as 1 / a1 in x, and no pixel divides). The spot's
// cone comes as cos(phi / 2) and the inverse of cos(theta / 2) - cos(phi / 2), so that no pixel
// divides.
constexpr const char* SCENE_FRAGMENT_SHADER = R"(
const int LIGHT_COUNT = POINTS + SPOTS + DIRECTIONALS;
const int ARRAY_SIZE = LIGHT_COUNT > 0 ? LIGHT_COUNT : 1;
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 uv;
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialSpecular;
uniform vec4 materialEmissive;
uniform float materialPower;
uniform vec3 ambient;
uniform vec3 eye;
uniform vec3 lightDiffuse[ARRAY_SIZE];
uniform vec3 lightSpecular[ARRAY_SIZE];
uniform vec3 lightAmbient[ARRAY_SIZE];
uniform vec3 lightPosition[ARRAY_SIZE];
uniform vec3 lightDirection[ARRAY_SIZE]; // normalised
uniform float lightRange[ARRAY_SIZE];
uniform vec3 lightAttenuation[ARRAY_SIZE];
uniform vec3 lightCone[ARRAY_SIZE]; // cos(phi / 2), 1 / (cos(theta / 2) - cos(phi / 2)), falloff
uniform bool textured;
uniform sampler2D picture;
out vec4 fragColour;

vec3 diffuseSum = vec3(0.0);
vec3 ambientSum = vec3(0.0);
vec3 specularSum = vec3(0.0);

void add(vec3 n, int i, vec3 l, float scale) {
    float lambert = max(dot(n, l), 0.0);
    diffuseSum += lightDiffuse[i] * (lambert * scale);
#if LIGHT_AMBIENT
    ambientSum += lightAmbient[i] * scale;
#endif
#if SPECULAR
    vec3 h = normalize(normalize(eye - worldPosition) + l);
    float facing = lambert > 0.0 ? 1.0 : 0.0;
    specularSum += lightSpecular[i] * (pow(max(dot(n, h), 0.0), materialPower) * scale * facing);
#endif
}

// Attenuation within range, 0 beyond; l becomes the unit vector towards the light.
float reach(int i, out vec3 l) {
    vec3 d = lightPosition[i] - worldPosition;
    float distance = length(d);
    l = d * (1.0 / max(distance, 1e-6));
    vec3 a = lightAttenuation[i];
    float denominator = a.x + a.y * distance + a.z * distance * distance;
    float scale = denominator > 0.0 ? 1.0 / denominator : 1.0;
    return distance > lightRange[i] ? 0.0 : scale;
}

void main() {
    vec3 n = normalize(worldNormal);
    vec3 l;
    for (int i = 0; i < POINTS; ++i) {
#if STEADY_POINTS
        vec3 d = lightPosition[i] - worldPosition;
        float squared = dot(d, d);
        l = d * inversesqrt(max(squared, 1e-12));
        float range = lightRange[i];
        add(n, i, l, squared > range * range ? 0.0 : 1.0);
#else
        float scale = reach(i, l);
        add(n, i, l, scale);
#endif
    }
    for (int i = POINTS; i < POINTS + SPOTS; ++i) {
#if LINEAR_SPOTS
        vec3 d = lightPosition[i] - worldPosition;
        float squared = max(dot(d, d), 1e-12);
        float inverse = inversesqrt(squared);
        l = d * inverse;
        float range = lightRange[i];
        float scale = squared > range * range ? 0.0 : inverse * lightAttenuation[i].x;
#else
        float scale = reach(i, l);
#endif
        vec3 cone = lightCone[i];
        float t = clamp((dot(-l, lightDirection[i]) - cone.x) * cone.y, 0.0, 1.0);
#if FALLOFF
        t = pow(t, cone.z);
#endif
        add(n, i, l, scale * t);
    }
    for (int i = POINTS + SPOTS; i < LIGHT_COUNT; ++i)
        add(n, i, -lightDirection[i], 1.0);
    vec4 colour;
    colour.rgb = materialAmbient.rgb * (ambient + ambientSum) + materialDiffuse.rgb * diffuseSum +
                 materialEmissive.rgb;
    colour.a = materialDiffuse.a;
    colour = clamp(colour, 0.0, 1.0);
    if (textured)
        colour *= texture(picture, uv);
#if SPECULAR
    colour.rgb = clamp(colour.rgb + materialSpecular.rgb * specularSum, 0.0, 1.0);
#endif
    fragColour = colour;
}
)";

constexpr const char* SPRITE_VERTEX_SHADER = R"(#version 330 core
layout(location = 0) in vec2 inPosition;
layout(location = 1) in vec2 inUv;
layout(location = 2) in vec4 inColour;
uniform vec2 bufferSize;
out vec2 uv;
out vec4 colour;
void main() {
    gl_Position = vec4(inPosition.x / bufferSize.x * 2.0 - 1.0,
                       1.0 - inPosition.y / bufferSize.y * 2.0, 0.0, 1.0);
    uv = inUv;
    colour = inColour;
}
)";

constexpr const char* SPRITE_FRAGMENT_SHADER = R"(#version 330 core
in vec2 uv;
in vec4 colour;
uniform sampler2D picture;
out vec4 fragColour;
void main() { fragColour = texture(picture, uv) * colour; }
)";
