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

// The fixed-function lighting of the game's device, evaluated per pixel in world space.
constexpr const char* SCENE_FRAGMENT_SHADER = R"(#version 330 core
const int MAX_LIGHTS = 8;
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 uv;
uniform vec4 materialDiffuse;
uniform vec4 materialAmbient;
uniform vec4 materialSpecular;
uniform vec4 materialEmissive;
uniform float materialPower;
uniform vec3 ambient;
uniform bool specularEnable;
uniform vec3 eye;
uniform int lightCount;
uniform int lightType[MAX_LIGHTS];
uniform vec3 lightDiffuse[MAX_LIGHTS];
uniform vec3 lightSpecular[MAX_LIGHTS];
uniform vec3 lightAmbient[MAX_LIGHTS];
uniform vec3 lightPosition[MAX_LIGHTS];
uniform vec3 lightDirection[MAX_LIGHTS];
uniform float lightRange[MAX_LIGHTS];
uniform vec3 lightAttenuation[MAX_LIGHTS];
uniform vec3 lightCone[MAX_LIGHTS]; // cos(theta / 2), cos(phi / 2), falloff
uniform bool textured;
uniform sampler2D picture;
out vec4 fragColour;
void main() {
    vec3 n = normalize(worldNormal);
    vec3 toEye = normalize(eye - worldPosition);
    vec3 diffuseSum = vec3(0.0);
    vec3 ambientSum = vec3(0.0);
    vec3 specularSum = vec3(0.0);
    for (int i = 0; i < lightCount; ++i) {
        vec3 l;
        float attenuation = 1.0;
        float spot = 1.0;
        if (lightType[i] == 3) {
            l = -normalize(lightDirection[i]);
        } else {
            vec3 d = lightPosition[i] - worldPosition;
            float distance = length(d);
            if (distance > lightRange[i])
                continue;
            l = d / max(distance, 1e-6);
            vec3 a = lightAttenuation[i];
            float denominator = a.x + a.y * distance + a.z * distance * distance;
            attenuation = denominator > 0.0 ? 1.0 / denominator : 1.0;
            if (lightType[i] == 2) {
                float rho = dot(-l, normalize(lightDirection[i]));
                vec3 cone = lightCone[i];
                if (rho <= cone.y)
                    spot = 0.0;
                else if (rho < cone.x)
                    spot = pow((rho - cone.y) / (cone.x - cone.y), cone.z);
            }
        }
        float scale = attenuation * spot;
        float lambert = max(dot(n, l), 0.0);
        diffuseSum += lightDiffuse[i] * lambert * scale;
        ambientSum += lightAmbient[i] * scale;
        if (specularEnable && lambert > 0.0) {
            vec3 h = normalize(toEye + l);
            specularSum += lightSpecular[i] * pow(max(dot(n, h), 0.0), materialPower) * scale;
        }
    }
    vec4 colour;
    colour.rgb = materialAmbient.rgb * (ambient + ambientSum) + materialDiffuse.rgb * diffuseSum +
                 materialEmissive.rgb;
    colour.a = materialDiffuse.a;
    colour = clamp(colour, 0.0, 1.0);
    if (textured)
        colour *= texture(picture, uv);
    if (specularEnable)
        colour.rgb = clamp(colour.rgb + materialSpecular.rgb * specularSum, 0.0, 1.0);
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
