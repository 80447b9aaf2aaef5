// Two-dimensional drawing on the device: the sprite batch, and text through fonts whose glyphs
// SDL2_ttf renders into one atlas texture a typeface and size.
#include "graphics/GLDevice.h"
#include "graphics/GLShaders.h"

#include "platform/Fonts.h"

#include <algorithm>

// Text and sprites both end up as textured quads in one batch. A FontFace opens a typeface at the
// size that fits a cell height and renders glyphs into its atlas as they are asked for; GLFont
// lays out lines and hands each glyph to GLSpriteBatch::drawRegion. The batch gathers quads that
// share a texture and sampler, and flush draws them over the scene and then restores the scene's
// state. Drawing needs begin first and end last; between them a layer can be filled with
// beginLayer and endLayer and then shown by drawLayer.
bool FontFace::open(const char* faceName, int height, int weight_) {
    face = faceName ? faceName : "";
    cellHeight = height;
    weight = weight_;
    if (!TTF_WasInit() && TTF_Init() != 0)
        return false;
    const std::string file = fontFile(face.c_str());
    if (file.empty())
        return false;
    // The height asked for is the cell height: find the point size whose font height it is.
    for (int points = std::max(1, height / 2); points <= height * 2 && !font; ++points) {
        // For a height of 20 the sizes 10 to 40 are tried in rising order, and the first whose
        // font height reaches 20 is kept. The others are closed as the search goes on.
        TTF_Font* candidate = TTF_OpenFont(file.c_str(), points);
        if (!candidate)
            return false;
        if (TTF_FontHeight(candidate) >= height)
            font = candidate;
        else
            TTF_CloseFont(candidate);
    }
    if (!font)
        return false;
    // Glyphs are placed by their own advance alone, and drawText sums the same advances to measure
    // a line, so pair kerning has no part in either.
    TTF_SetFontKerning(font, 0);
    TTF_SetFontHinting(font, TTF_HINTING_NORMAL);
    if (weight >= 700)
        TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    lineHeight = height;
    glGenTextures(1, &atlas);
    glBindTexture(GL_TEXTURE_2D, atlas);
    // Starts fully transparent, so the gaps between glyphs add nothing when drawn.
    std::vector<unsigned char> clear(static_cast<size_t>(ATLAS) * ATLAS * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, ATLAS, ATLAS, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 clear.data());
    // Only level 0 is ever filled; without this limit a mipmapping filter would find the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // Printable ASCII is rendered up front; other characters follow when first used.
    for (Uint32 c = 32; c < 127; ++c)
        glyph(c);
    return true;
}

FontFace::~FontFace() {
    if (font)
        TTF_CloseFont(font);
    if (atlas && liveGeneration)
        glDeleteTextures(1, &atlas);
}

// Returns the glyph's place in the atlas, rendering it on the first request. A glyph that could
// not be rendered or found no room is stored as well, with width 0 but its true advance, so the
// text keeps its spacing. Without metrics the shared missing glyph is returned and nothing is
// stored.
const Glyph& FontFace::glyph(Uint32 c) {
    const auto found = glyphs.find(c);
    if (found != glyphs.end())
        return found->second;
    Glyph g{};
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (!font || TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) != 0)
        return missing;
    g.advance = advance;
    SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, c, SDL_Color{255, 255, 255, 255});
    if (rendered) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
        SDL_FreeSurface(rendered);
        if (rgba && rgba->w > 0 && rgba->h > 0 && rgba->w < ATLAS && rgba->h < ATLAS) {
            // Glyphs fill the atlas in rows, one pixel apart. If ATLAS were 512, a glyph 20 wide
            // at penX 500 would need 521, so it would start a new row at x 1, below the tallest
            // glyph of the row before.
            if (penX + rgba->w + 1 > ATLAS) {
                penX = 1;
                penY += rowHeight + 1;
                rowHeight = 0;
            }
            if (penY + rgba->h + 1 <= ATLAS) {
                glBindTexture(GL_TEXTURE_2D, atlas);
                // SDL may pad its rows, so OpenGL is told their true length in pixels, at 4 bytes
                // each. It is set back to 0 because the setting would also affect later uploads.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
                glTexSubImage2D(GL_TEXTURE_2D, 0, penX, penY, rgba->w, rgba->h, GL_RGBA,
                                GL_UNSIGNED_BYTE, rgba->pixels);
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                g.u0 = static_cast<float>(penX) / ATLAS;
                g.v0 = static_cast<float>(penY) / ATLAS;
                g.u1 = static_cast<float>(penX + rgba->w) / ATLAS;
                g.v1 = static_cast<float>(penY + rgba->h) / ATLAS;
                g.width = rgba->w;
                g.height = rgba->h;
                // Only an overhang to the left of the pen shifts the picture: a minx of -2 gives
                // -2, a minx of 3 gives 0.
                g.offsetX = std::min(0, minx);
                penX += rgba->w + 1;
                rowHeight = std::max(rowHeight, rgba->h);
            }
        }
        if (rgba)
            SDL_FreeSurface(rgba);
    }
    return glyphs.emplace(c, g).first->second;
}

iSpriteBatch* GLDevice::createSprite() {
    if (!ready())
        return nullptr;
    auto* b = new GLSpriteBatch(this);
    b->generation = generation;
    return b;
}

// Fonts of the same name, height and weight share one FontFace and so one atlas. The device's list
// owns the face; the font only points to it.
iDeviceFont* GLDevice::createFont(const char* face, int height, int weight) {
    if (!ready())
        return nullptr;
    FontFace* shared = nullptr;
    // A null name is compared as an empty one, because open stores it that way.
    for (const auto& known : fontFaces)
        if (known->face == (face ? face : "") && known->cellHeight == height &&
            known->weight == weight)
            shared = known.get();
    if (!shared) {
        auto made = std::make_unique<FontFace>();
        // A face that fails to open is dropped, so a later request tries again.
        if (!made->open(face, height, weight))
            return nullptr;
        shared = made.get();
        fontFaces.push_back(std::move(made));
    }
    auto* f = new GLFont(shared);
    f->generation = generation;
    return f;
}

// ---------------------------------------------------------------------------------------------
GLSpriteBatch::GLSpriteBatch(GLDevice* device_) : device(device_) {
    // drawRegion takes the vector's capacity as the limit of a batch, so this reserve must agree
    // with the size of the vertex buffer.
    vertices.reserve(MAX_QUADS * 4);
    program = compileProgram(SPRITE_VERTEX_SHADER, SPRITE_FRAGMENT_SHADER);
    bufferSizeLocation = glGetUniformLocation(program, "bufferSize");
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, MAX_QUADS * 4 * sizeof(SpriteVertex), nullptr, GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(8));
    glEnableVertexAttribArray(2);
    // The vertex holds the position at byte 0, the texture coordinates at 8 and four colour bytes
    // at 16, which arrive in the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SpriteVertex),
                          reinterpret_cast<void*>(16));
    std::vector<unsigned short> quadIndices;
    quadIndices.reserve(MAX_QUADS * 6);
    // Two triangles a quad: quad 2 gives 8, 9, 10 and 8, 10, 11. The indices are 16 bits wide, so
    // MAX_QUADS * 4 must not exceed 65536.
    for (unsigned short q = 0; q < MAX_QUADS; ++q) {
        const unsigned short b = static_cast<unsigned short>(q * 4);
        quadIndices.insert(quadIndices.end(), {b, static_cast<unsigned short>(b + 1),
                                               static_cast<unsigned short>(b + 2), b,
                                               static_cast<unsigned short>(b + 2),
                                               static_cast<unsigned short>(b + 3)});
    }
    // The vertex array remembers its index buffer, so this is bound while vao is still bound;
    // flush relies on it and binds only vao.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(quadIndices.size() * sizeof(unsigned short)),
                 quadIndices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    auto makeSampler = [](GLuint& name, GLint filter) {
        glGenSamplers(1, &name);
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    // Sprites from draw may be scaled and blend neighbouring texels; text and layers use the
    // nearest one, since their texels match the screen's pixels one to one.
    makeSampler(sampler, GL_LINEAR);
    makeSampler(exactSampler, GL_NEAREST);
    device->restoreSceneState();
}

// The object is always freed, but its OpenGL names only while the generation it was made in is
// still live; in a later one the same numbers could belong to other objects.
void GLSpriteBatch::Delete() {
    if (generation == liveGeneration) {
        if (device->openBatch == this)
            device->openBatch = nullptr;
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteSamplers(1, &sampler);
        glDeleteSamplers(1, &exactSampler);
        if (inLayer)
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &layerFramebuffer);
        glDeleteTextures(1, &layerTexture);
    }
    delete this;
}

// Fails if the batch is already open or belongs to a past generation. A layer finished in an
// earlier batch stays available to drawLayer.
bool GLSpriteBatch::begin() {
    if (open || generation != liveGeneration)
        return false;
    // The scene is under the sprites: drawn (or shown again) before them.
    device->settleScene();
    open = true;
    device->openBatch = this;
    vertices.clear();
    texture = 0;
    return true;
}

void GLSpriteBatch::draw(iSurface* surface, float x, float y, unsigned colour) {
    if (!open || !device->owns(surface))
        return;
    auto* s = static_cast<GLSurface*>(surface);
    drawRegion(s->name, x, y, x + static_cast<float>(s->w), y + static_cast<float>(s->h), 0, 0, 1,
               1, colour, nullptr);
}

// Adds one quad, cut to clip if one is given. Nothing reaches the screen until the next flush.
void GLSpriteBatch::drawRegion(GLuint name, float x0, float y0, float x1, float y1, float u0,
                               float v0, float u1, float v1, unsigned colour, const PixelRect* clip,
                               bool exactly) {
    if (!open)
        return;
    if (clip) {
        const float cl = static_cast<float>(clip->left), ct = static_cast<float>(clip->top),
                    cr = static_cast<float>(clip->right), cb = static_cast<float>(clip->bottom);
        if (x1 <= cl || x0 >= cr || y1 <= ct || y0 >= cb)
            return;
        // Texture coordinates a pixel, so that a cut edge keeps its texels in place. A quad from x
        // 0 to 10 with u 0 to 1, clipped at 4, has du 0.1 and starts at x 4 with u 0.4. It also
        // holds where v runs backwards, as in drawLayer.
        const float du = (u1 - u0) / (x1 - x0), dv = (v1 - v0) / (y1 - y0);
        if (x0 < cl) {
            u0 += (cl - x0) * du;
            x0 = cl;
        }
        if (x1 > cr) {
            u1 -= (x1 - cr) * du;
            x1 = cr;
        }
        if (y0 < ct) {
            v0 += (ct - y0) * dv;
            y0 = ct;
        }
        if (y1 > cb) {
            v1 -= (y1 - cb) * dv;
            y1 = cb;
        }
    }
    // The waiting quads belong to the old texture and sampler, so they are drawn before either
    // changes. This also keeps the sprites in the order they were given.
    if (name != texture || exactly != exact || vertices.size() + 4 > vertices.capacity()) {
        flush();
        texture = name;
        exact = exactly;
    }
    // The colour comes as ARGB and is stored as r, g, b, a: 0x80FF0000 becomes 255, 0, 0, 128.
    const unsigned char a = (colour >> 24) & 0xFF, r = (colour >> 16) & 0xFF,
                        g = (colour >> 8) & 0xFF, b = colour & 0xFF;
    vertices.push_back({x0, y0, u0, v0, r, g, b, a});
    vertices.push_back({x1, y0, u1, v0, r, g, b, a});
    vertices.push_back({x1, y1, u1, v1, r, g, b, a});
    vertices.push_back({x0, y1, u0, v1, r, g, b, a});
}

// Draws the waiting quads with the blend mode of the moment, so a change of blend or framebuffer
// needs a flush before it.
void GLSpriteBatch::flush() {
    if (vertices.empty() || generation != liveGeneration)
        return;
    glUseProgram(program);
    glUniform2f(bufferSizeLocation, static_cast<float>(device->bufferWidth()),
                static_cast<float>(device->bufferHeight()));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Into a layer, colour is weighted by alpha while alpha itself is added up unweighted. White
    // at alpha 0.5 over the cleared layer leaves 0.5 in colour and alpha; the straight blend would
    // leave an alpha of 0.25. The layer then holds premultiplied colour, which is why it is drawn
    // with GL_ONE.
    if (blend == Blend::IntoLayer)
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else if (blend == Blend::Premultiplied)
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(0, exact ? exactSampler : sampler);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Orphan the old storage so a flush never waits for the previous one to be drawn.
    glBufferData(GL_ARRAY_BUFFER, MAX_QUADS * 4 * sizeof(SpriteVertex), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(vertices.size() * sizeof(SpriteVertex)),
                    vertices.data());
    // Four vertices make six indices: 3 quads are 12 vertices and 18 indices.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(vertices.size() / 4 * 6), GL_UNSIGNED_SHORT,
                   nullptr);
    glBindVertexArray(0);
    vertices.clear();
    device->restoreSceneState();
}

bool GLSpriteBatch::end() {
    if (!open)
        return false;
    // A layer left open is closed first, so that the screen is the target again once the batch
    // ends.
    if (inLayer)
        endLayer();
    flush();
    open = false;
    if (device->openBatch == this)
        device->openBatch = nullptr;
    return true;
}

// Sends the following sprites into an off-screen picture as large as the back buffer. Layers do
// not nest. A rectangle that is empty after clamping is refused before anything has changed.
bool GLSpriteBatch::beginLayer(const PixelRect& rect) {
    if (!open || inLayer || generation != liveGeneration)
        return false;
    const int w = device->bufferWidth(), h = device->bufferHeight();
    const PixelRect r{std::clamp(rect.left, 0, w), std::clamp(rect.top, 0, h),
                      std::clamp(rect.right, 0, w), std::clamp(rect.bottom, 0, h)};
    if (w <= 0 || h <= 0 || r.left >= r.right || r.top >= r.bottom)
        return false;
    // Sprites given before the layer belong on the screen, so they are drawn before the target
    // changes.
    flush();
    if (!layerFramebuffer || layerWidth != w || layerHeight != h) {
        if (!colourTarget(layerTexture, layerFramebuffer, w, h)) {
            layerWidth = layerHeight = 0;
            return false;
        }
        layerWidth = w;
        layerHeight = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer);
    // Only the rectangle is cleared and drawn: the rest of the picture is never shown.
    glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom: in a buffer 600 high, a rectangle from 100 to 250 starts
    // at 350 and is 150 high.
    glScissor(r.left, h - r.bottom, r.right - r.left, r.bottom - r.top);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    layerRect = r;
    layerReady = false;
    inLayer = true;
    blend = Blend::IntoLayer;
    return true;
}

void GLSpriteBatch::endLayer() {
    if (!inLayer)
        return;
    // Must come before the lines below, while the layer's framebuffer, scissor and blend are still
    // in force.
    flush();
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    inLayer = false;
    layerReady = true;
    blend = Blend::Straight;
}

// Shows the finished layer at the place where it was made, as often as wanted. It refuses once the
// back buffer's size has changed, since the layer would no longer match it pixel for pixel.
bool GLSpriteBatch::drawLayer() {
    if (!open || inLayer || !layerReady || generation != liveGeneration ||
        layerWidth != device->bufferWidth() || layerHeight != device->bufferHeight())
        return false;
    flush();
    // The picture's rows run from the bottom; the rectangle's from the top.
    const float w = static_cast<float>(layerWidth), h = static_cast<float>(layerHeight);
    const PixelRect& r = layerRect;
    const float x0 = static_cast<float>(r.left), x1 = static_cast<float>(r.right);
    const float y0 = static_cast<float>(r.top), y1 = static_cast<float>(r.bottom);
    blend = Blend::Premultiplied;
    // With a height of 600, y0 = 150 reads from v = 0.75. White leaves the layer's colours as they
    // are.
    drawRegion(layerTexture, x0, y0, x1, y1, x0 / w, 1 - y0 / h, x1 / w, 1 - y1 / h, 0xFFFFFFFF,
               nullptr, true);
    // Drawn at once, because the premultiplied blend applies to this quad alone.
    flush();
    blend = Blend::Straight;
    return true;
}

// ---------------------------------------------------------------------------------------------
int GLFont::drawText(iSpriteBatch* batch, const wchar_t* text, const PixelRect& rect,
                     unsigned format, unsigned colour) {
    // The result is the height of all lines in pixels, also where rect cuts part of them off; 0
    // means that nothing was attempted.
    if (!batch || !text || generation != liveGeneration)
        return 0;
    auto* b = static_cast<GLSpriteBatch*>(batch);
    int lines = 1;
    for (const wchar_t* p = text; *p; ++p)
        if (*p == L'\n')
            ++lines;
    const int lineHeight = face->lineHeight;
    const int total = lines * lineHeight;
    int y = rect.top;
    // For a rectangle from 0 to 100 and three lines of 20, the text starts at 40 when set to the
    // bottom and at 20 when centred.
    if (format & FORMAT_BOTTOM)
        y = rect.bottom - total;
    else if (format & FORMAT_VCENTER)
        y = rect.top + (rect.bottom - rect.top - total) / 2;
    const wchar_t* line = text;
    while (true) {
        const wchar_t* end = line;
        int width = 0;
        // The line is measured before it is drawn, as right and centred text need its width.
        // Carriage returns are skipped here and in the drawing loop alike, or the two would
        // disagree.
        for (; *end && *end != L'\n'; ++end)
            if (*end != L'\r')
                width += face->glyph(static_cast<Uint32>(*end)).advance;
        int x = rect.left;
        if (format & FORMAT_RIGHT)
            x = rect.right - width;
        else if (format & FORMAT_CENTER)
            x = rect.left + (rect.right - rect.left - width) / 2;
        for (const wchar_t* p = line; p < end; ++p) {
            if (*p == L'\r')
                continue;
            const Glyph& g = face->glyph(static_cast<Uint32>(*p));
            // A glyph without a picture only moves the pen.
            if (g.width > 0) {
                const float gx = static_cast<float>(x + g.offsetX), gy = static_cast<float>(y);
                b->drawRegion(face->texture(), gx, gy, gx + static_cast<float>(g.width),
                              gy + static_cast<float>(g.height), g.u0, g.v0, g.u1, g.v1, colour,
                              &rect, true);
            }
            x += g.advance;
        }
        y += lineHeight;
        // Tested after the line is drawn, so a text ending in a line break has an empty last line,
        // in keeping with the count above.
        if (!*end)
            break;
        line = end + 1;
    }
    return total;
}
