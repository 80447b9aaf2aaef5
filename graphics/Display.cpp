/*
 * Owns the graphics system and device and runs each frame on them. The calls build on one another:
 * interrogate lists the usable modes in the context, configure turns the player's choice into a
 * size, and setup creates the device, falling back to a window, then loads the level. A frame runs
 * from beginDrawFrame to endDrawFrame, with the level drawn once in between, at the latest just
 * before blending, the HUD or the end. The display also keeps the table of light slots that device
 * lights borrow from, and is reached by the rest of the program through DisplayAddress.
 */
#include "graphics/Display.h"

#include "core/Error.h"
#include "graphics/DisplaySeam.h"
#include "graphics/FullScreen.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Set by the constructor, so the display made last is the one found; a display being destroyed
// clears it only if it is still its own.
iDisplay* displayAddress = nullptr;
PresentObserver presentObserver = nullptr;

constexpr int FORMAT_COUNT = PIXEL_FORMAT_COUNT;
const wchar_t* const FORMAT_NAMES[FORMAT_COUNT] = {L"X32", L"A32", L"A30+2", L"X15", L"A16", L"16"};
constexpr int MIN_WIDTH = 1280;
constexpr int MIN_HEIGHT = 800;
constexpr int WINDOWED_WIDTH = 1280;
constexpr int WINDOWED_HEIGHT = 800;
constexpr unsigned OPAQUE_BLACK = 0xFF000000;
constexpr unsigned CLEAR_COLOUR = 0xFFC8C8C8;
constexpr float FIELD_OF_VIEW = 0.9f;
constexpr float NEAR_PLANE = 1.0f;
constexpr float FAR_PLANE = 2000.0f;
constexpr int DEFAULT_LIGHTS = 8;

struct ModeSize {
    int width = 0;
    int height = 0;
};

// The depth buffers tried for a device, in order of preference.
struct DepthChoice {
    int type;
    int bits;
};
// chooseDepth and depthExists both walk this list. A 16-bit buffer in hardware is preferred to a
// 32-bit one on the reference device.
constexpr DepthChoice DEPTH_CHOICES[] = {
    {DEVICE_HARDWARE, 32}, {DEVICE_HARDWARE, 16}, {DEVICE_REFERENCE, 32}, {DEVICE_REFERENCE, 16}};

class Display : public iDisplay {
    iContext* const context;
    WindowHandle window = nullptr;
    iGraphicsSystem* system;
    iGraphicsDevice* device = nullptr;
    // What the device was created with. It is kept because restore resets the device with it, and
    // switchFullScreen reads from it whether the game started in a window.
    PresentSettings presentation;
    iSpriteBatch* fontManager = nullptr;
    std::vector<ModeSize> modeTable;
    int adapter = 0, mode = 0, format = 0;
    bool windowed = true;
    int width = 0, height = 0;
    float aspect = 1;
    int maxLights = 0;
    std::vector<unsigned char> lightSlots; // 1 free, 0 taken; empty: no table
    iMesh* levelMesh = nullptr;
    bool levelPending = false; // begun frame whose level is not drawn yet
    std::vector<DeviceMaterial> levelMaterials;
    // Runs parallel to levelMaterials: entry i belongs to material i, and is null where that
    // material names no texture.
    std::vector<iSurface*> levelTextures;
    unsigned materialCount = 0;

    // Flattens adapter, mode and format into one index, with the format varying fastest. With 50
    // modes and 6 formats, adapter 1, mode 2, format 3 gives (1 * 50 + 2) * 6 + 3 = 315. The
    // counts come from the context, so they must be set there first, and whoever reads the Modes
    // strings must use the same formula.
    int modeIndex(int a, int m, int f) const {
        return (a * context->get(ModeCount) + m) * context->get(FormatCount) + f;
    }
    bool depthExists(int a, int f) const;
    DepthChoice chooseDepth(int adapterUsed, int backBufferFormat) const;
    int windowFormat() const;
    void loadLevel();
    void freeLevel();
    void setProjection();
    // A 1280 x 800 window on the first adapter, in the desktop's format.
    void setWindowedPresentation();
    void setLightingStates();
    void setBlendingStates();

public:
    Display(iContext* context_, iGraphicsSystem* system_);
    ~Display() override;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool interrogate(WindowHandle hwnd) override;
    void configure() override;
    bool setup(WindowHandle hwnd) override;
    int allocateLightSlot() override;
    bool restore() override;
    void beginDrawFrame() override;
    void alphaBlendOn() override {
        // Blended objects mix with what is already on the screen, so the level has to be there
        // before blending starts.
        drawLevel();
        if (device)
            device->setAlphaBlend(true);
    }
    void alphaBlendOff() override {
        if (device)
            device->setAlphaBlend(false);
    }
    void beginDrawHUD() override {
        // Sprites go over the finished scene, so a level still waiting is drawn before the batch
        // opens.
        drawLevel();
        if (fontManager)
            fontManager->begin();
    }
    void endDrawFrame() override;
    // The level of the frame begun, once, with the identity world transform.
    void drawLevel();
    iGraphicsDevice* getDevice() const override { return device; }
    int getWidth() const override { return width; }
    int getHeight() const override { return height; }
    iSpriteBatch* getFontManager() const override { return fontManager; }
    void resize() override;
    bool switchFullScreen() override;
    void suspend() override {
        if (fontManager)
            fontManager->onLostDevice();
    }
    void releaseLightSlot(int index) override {
        // The range check also covers a light that gives its slot back after release has emptied
        // the table, and an index of -1.
        if (index >= 0 && index < static_cast<int>(lightSlots.size()))
            lightSlots[static_cast<size_t>(index)] = 1;
    }
    void release() override;
    void Delete() override { delete this; }
};

Display::Display(iContext* context_, iGraphicsSystem* system_)
    : context(context_), system(system_) {
    if (!system)
        error(L"Display::01 Failed to make Direct3D object");
    displayAddress = this;
}

// The device is released before the system that created it. The display owns the system it was
// given, so a caller must not delete that itself.
Display::~Display() {
    release();
    if (system)
        system->Delete();
    if (displayAddress == this)
        displayAddress = nullptr;
}

bool Display::depthExists(int a, int f) const {
    for (const DepthChoice& choice : DEPTH_CHOICES)
        if (system->checkDepthFormat(a, choice.type, f, choice.bits))
            return true;
    return false;
}

// Returns the first supported entry. Only the first three are tested; the last is returned
// untested, so callers get a choice even when nothing matches.
DepthChoice Display::chooseDepth(int adapterUsed, int backBufferFormat) const {
    for (int i = 0; i < 3; ++i)
        if (system->checkDepthFormat(adapterUsed, DEPTH_CHOICES[i].type, backBufferFormat,
                                     DEPTH_CHOICES[i].bits))
            return DEPTH_CHOICES[i];
    return DEPTH_CHOICES[3];
}

// A window shares the desktop's pixel format, taken from the first adapter; X32 stands in when the
// desktop mode can't be read.
int Display::windowFormat() const {
    DisplayMode desktop;
    if (system && system->adapterDisplayMode(0, desktop))
        return desktop.format;
    return FORMAT_X32;
}

// Works in two passes: the first finds the largest mode count over the adapters and formats, which
// sizes the tables, and the second fills them in. Adapters that can't be identified are passed
// over in both.
bool Display::interrogate(WindowHandle) {
    if (!system)
        return false;
    int nAdapters = system->adapterCount();
    int maxModes = 0;
    int nFormats = FORMAT_COUNT;
    char description[256];
    for (int a = 0; a < nAdapters; ++a) {
        if (!system->adapterIdentifier(a, description, sizeof description))
            continue;
        for (int f = 0; f < nFormats; ++f) {
            const int n = system->adapterModeCount(a, f);
            if (n > maxModes)
                maxModes = n;
        }
    }
    wchar_t text[STRING_LENGTH];
    if (nAdapters > MAX_ADAPTERS) {
        error(countText(text, nAdapters, L" Adapters found - increase MAX_ADAPTERS"));
        nAdapters = MAX_ADAPTERS;
    }
    if (maxModes > MAX_MODES) {
        error(countText(text, maxModes, L" Modes found - increase MAX_MODES"));
        maxModes = MAX_MODES;
    }
    if (nFormats > MAX_FORMATS) {
        error(countText(text, nFormats, L" Pixel Formats found - increase MAX_P_FORMATS"));
        nFormats = MAX_FORMATS;
    }
    // These must be stored before the second pass, because modeIndex reads the mode and format
    // counts back from the context. The values are the capped ones, so indexes stay within the
    // table made below.
    context->set(AdapterCount, nAdapters);
    context->set(ModeCount, maxModes);
    context->set(FormatCount, nFormats);
    // Entries start as 0 x 0, and a mode rejected below keeps that size, so the table has gaps but
    // an index still follows directly from adapter, mode and format.
    modeTable.assign(static_cast<size_t>(nAdapters) * maxModes * nFormats, ModeSize{});

    bool found = false;
    for (int a = 0; a < nAdapters; ++a) {
        if (!system->adapterIdentifier(a, description, sizeof description))
            continue;
        found = false;
        for (int f = 0; f < nFormats; ++f) {
            // An adapter may have more modes than the cap allows; going on past maxModes would run
            // into the next adapter's entries.
            const int n = std::min(maxModes, system->adapterModeCount(a, f));
            for (int m = 0; m < n; ++m) {
                DisplayMode dm;
                // Modes that can't be read or are smaller than 1280 x 800 in either direction are
                // left out: 1280x720 fails on its height.
                if (!system->enumAdapterModes(a, f, m, dm) || dm.width < MIN_WIDTH ||
                    dm.height < MIN_HEIGHT)
                    continue;
                if (!depthExists(a, f))
                    continue;
                // A rate of 0 leaves this text empty. Otherwise an entry reads like "1920x1080 (60
                // Hz) X32 bits".
                wchar_t refresh[32] = L"";
                if (dm.refresh != 0)
                    std::swprintf(refresh, 32, L"(%d Hz)", dm.refresh);
                std::swprintf(text, STRING_LENGTH, L"%dx%d %ls %ls bits", dm.width, dm.height,
                              refresh, FORMAT_NAMES[f]);
                found = true;
                const int i = modeIndex(a, m, f);
                context->setString(Modes, i, text);
                modeTable[static_cast<size_t>(i)] = {dm.width, dm.height};
            }
        }
        if (found) {
            // The description is 8-bit text; each byte becomes one character.
            wchar_t name[STRING_LENGTH];
            int k = 0;
            for (; description[k] && k < STRING_LENGTH - 1; ++k)
                name[k] = static_cast<wchar_t>(static_cast<unsigned char>(description[k]));
            name[k] = L'\0';
            context->setString(Adapters, a, name);
        }
    }
    return found;
}

// Reads the player's choice from the context and publishes the resulting size there. It has to
// follow interrogate, which fills modeTable, and come before setup, which relies on the adapter,
// mode, format and windowed values set here.
void Display::configure() {
    adapter = context->get(Adapter);
    mode = context->get(Mode);
    format = context->get(Format);
    windowed = context->get(Windowed) == 1;
    if (windowed) {
        width = WINDOWED_WIDTH;
        height = WINDOWED_HEIGHT;
    } else {
        const int i = modeIndex(adapter, mode, format);
        if (i >= 0 && i < static_cast<int>(modeTable.size())) {
            width = modeTable[static_cast<size_t>(i)].width;
            height = modeTable[static_cast<size_t>(i)].height;
        } else {
            // A choice outside the listed modes has no size; setup falls back to a window.
            width = 0;
            height = 0;
        }
    }
    context->set(Width, width);
    context->set(Height, height);
    // The window is made before the device and fixes the depth buffer the device can have.
    if (system) {
        const DepthChoice depth =
            windowed ? chooseDepth(0, windowFormat()) : chooseDepth(adapter, format);
        system->prepareWindows(depth.bits);
    }
}

void Display::setWindowedPresentation() {
    presentation.windowed = true;
    presentation.width = WINDOWED_WIDTH;
    presentation.height = WINDOWED_HEIGHT;
    presentation.format = windowFormat();
    width = WINDOWED_WIDTH;
    height = WINDOWED_HEIGHT;
}

// Creates the device for the window and everything that lives on it. False means there is no
// graphics system, a device already exists, or none could be created even in a window; failures of
// the level or the font manager are reported but don't stop it.
bool Display::setup(WindowHandle hwnd) {
    window = hwnd;
    if (!system)
        return false;
    // Starts from defaults so that nothing from an earlier setup, such as a full-screen refresh
    // rate, carries over into a window.
    presentation = PresentSettings{};
    int adapterUsed = 0;
    if (!windowed) {
        DisplayMode dm;
        if (!system->enumAdapterModes(adapter, format, mode, dm)) {
            error(L"Display::10 Failed to get selected display mode");
            error(L"Display::11 Defaulting to windowed mode");
            windowed = true;
        } else {
            presentation.windowed = false;
            presentation.width = dm.width;
            presentation.height = dm.height;
            presentation.format = dm.format;
            presentation.refresh = dm.refresh;
            width = dm.width;
            height = dm.height;
            adapterUsed = adapter;
        }
    }
    if (windowed) {
        adapterUsed = 0;
        setWindowedPresentation();
    }
    aspect = static_cast<float>(width) / static_cast<float>(height);
    const DepthChoice depth = chooseDepth(adapterUsed, presentation.format);
    presentation.depthBits = depth.bits;
    DeviceCaps caps;
    system->deviceCaps(adapterUsed, depth.type, caps);
    // Needs hardware transform and vertex shaders of at least version 1.1: 1.0 fails, while 1.1
    // and 2.0 pass.
    presentation.hardwareVertexProcessing =
        caps.hardwareTransform && (caps.vertexShaderMajor > 1 ||
                                   (caps.vertexShaderMajor == 1 && caps.vertexShaderMinor >= 1));
    // An existing device is never replaced here; release must be called first.
    if (device) {
        error(L"Display::11 Pointer to Direct3D interface is not NULL");
        return false;
    }
    device = system->createDevice(adapterUsed, depth.type, hwnd, presentation);
    if (!device && !windowed) {
        // The window system refused the chosen full-screen mode: the game is played in a window
        // rather than not at all, and F1 can choose again.
        error(L"Display::15 Failed to set the selected full-screen mode, defaulting to windowed "
              L"mode");
        windowed = true;
        setWindowedPresentation();
        aspect = static_cast<float>(width) / static_cast<float>(height);
        // The first adapter and the desktop's format may support a different depth buffer from the
        // one picked for full screen, so it is chosen again before the second attempt.
        const DepthChoice windowDepth = chooseDepth(0, presentation.format);
        presentation.depthBits = windowDepth.bits;
        device = system->createDevice(0, windowDepth.type, hwnd, presentation);
    }
    if (!device) {
        error(L"Display::12 Failed to create Direct3D device");
        return false;
    }
    // A device that reports 0 active lights gets 8. This must be set before setLightingStates,
    // which sizes the slot table from it.
    maxLights = caps.maxActiveLights ? caps.maxActiveLights : DEFAULT_LIGHTS;
    if (!device->setMaxAnisotropy(0, caps.maxAnisotropy - 1))
        error(L"Display::13 Failed to set up anisotropic filtering");
    if (!fontManager) {
        fontManager = device->createSprite();
        if (!fontManager)
            error(L"Display::14 Failed to create the font manager");
    }
    loadLevel();
    setProjection();
    setLightingStates();
    setBlendingStates();
    return true;
}

void Display::loadLevel() {
    // Drops the previous mesh and textures first, so loading again doesn't leak them and a failed
    // load leaves no level at all.
    freeLevel();
    // The design names its level; a display set up without a game has none to load.
    const std::wstring file = context->getString(LevelFiles, 0);
    if (file.empty())
        return;
    char reason[512] = {};
    levelMesh = device->loadMesh(filePath(file.c_str()).c_str(), reason, sizeof reason);
    if (!levelMesh) {
        // The game goes on without a level; say why, as the loader knows it.
        wchar_t extra[600];
        widen(extra, reason, 511);
        error((L"Display::20 Failed to load the level mesh " + file + L": ").c_str(), extra);
        return;
    }
    materialCount = levelMesh->materialCount();
    levelMaterials.resize(materialCount);
    levelTextures.assign(materialCount, nullptr);
    for (unsigned i = 0; i < materialCount; ++i) {
        const iMesh::Material& m = levelMesh->material(i);
        levelMaterials[i] = m.material;
        // Ambient light is reflected in the diffuse colour, replacing whatever ambient value the
        // mesh file gave, so unlit parts keep the material's own tint.
        levelMaterials[i].ambient = m.material.diffuse;
        if (m.textureFile && *m.textureFile) {
            // Names are as written in the mesh file, relative to the working directory.
            wchar_t wide[STRING_LENGTH];
            widen(wide, m.textureFile, STRING_LENGTH - 1);
            levelTextures[i] =
                device->createTexture(filePath(wide).c_str(), 0, 0, OPAQUE_BLACK, nullptr, 0);
        }
    }
}

// Leaves the level empty with null pointers and a count of 0, so it can be called repeatedly or
// when nothing was loaded.
void Display::freeLevel() {
    for (iSurface* t : levelTextures)
        if (t)
            t->Delete();
    levelTextures.clear();
    levelMaterials.clear();
    materialCount = 0;
    if (levelMesh)
        levelMesh->Delete();
    levelMesh = nullptr;
}

void Display::setProjection() {
    if (!device)
        return;
    // FIELD_OF_VIEW is the vertical angle in radians; the horizontal scale follows from the
    // aspect. In a 1280 x 800 window the aspect is 1.6, so ys is about 2.07 and xs about 1.29.
    const float ys = 1.0f / std::tan(FIELD_OF_VIEW / 2);
    const float xs = ys / aspect;
    // Maps depth to the range 0 to 1 after the divide by z: at z = 1, q - q gives 0, and at z =
    // 2000, q * 1999 / 2000 gives 1.
    const float q = FAR_PLANE / (FAR_PLANE - NEAR_PLANE);
    const Matrix projection(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, q, 1, 0, 0, -q * NEAR_PLANE, 0);
    device->setTransform(TRANSFORM_PROJECTION, projection);
}

void Display::setLightingStates() {
    if (device)
        device->setSpecular(true);
    // Marks every slot free, whoever held it. Lights should have given up their indexes before
    // this runs, or a slot still in use can be handed out a second time.
    lightSlots.assign(static_cast<size_t>(maxLights), 1);
}

void Display::setBlendingStates() {
    if (!device)
        return;
    device->setDither(true);
    device->setBlendSourceAlpha();
}

// Hands out the lowest free slot and marks it taken. Returns -1 when all are taken, and also
// before setup or after release, when the table is empty.
int Display::allocateLightSlot() {
    for (size_t i = 0; i < lightSlots.size(); ++i) {
        if (lightSlots[i]) {
            lightSlots[i] = 0;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Brings a lost device back, and can be called again until it returns true. The font manager
// should have been told of the loss through suspend before the reset.
bool Display::restore() {
    if (!device)
        return false;
    bool ok;
    const int level = device->testCooperativeLevel();
    // Only a device that is ready for it is reset. One already fine passes as it is, and any other
    // state returns false.
    if (level == DEVICE_NOT_RESET)
        ok = device->reset(presentation);
    else
        ok = level == DEVICE_FINE;
    if (ok) {
        if (fontManager)
            fontManager->onResetDevice();
        // These states are sent again because a reset device does not keep them.
        setProjection();
        setLightingStates();
        setBlendingStates();
    }
    return ok;
}

void Display::beginDrawFrame() {
    if (!device)
        return;
    // Before the camera has published its vectors there is no heading: look along +z.
    Vector heading = context->getVector(CameraHeading);
    Vector up = context->getVector(CameraUp);
    if (length(heading) == 0)
        heading = {0, 0, 1};
    // The cross product is zero when up is zero or parallel to the heading, which would leave the
    // view without a sideways axis. World up replaces it unless the heading is itself nearly
    // vertical: looking along (0, 1, 0) uses (0, 0, 1).
    if (length(cross(up, heading)) == 0)
        up = std::fabs(heading.y) < 0.9f ? Vector{0, 1, 0} : Vector{0, 0, 1};
    device->setTransform(TRANSFORM_VIEW, view(context->getVector(CameraPosition), heading, up));
    const Vector a = context->getVector(AmbientColour);
    // Expects a component from 0 to 1 and cuts off the fraction: 0.5 becomes 127. An ambient
    // colour of (1, 0.5, 0) therefore packs to 0xFFFF7F00.
    auto channel = [](float c) {
        return static_cast<unsigned>(static_cast<int>(c * 255.0f)) & 0xFFu;
    };
    device->setCullMode(CULL_CCW);
    device->setAmbient(0xFF000000u | channel(a.x) << 16 | channel(a.y) << 8 | channel(a.z));
    device->clear(CLEAR_COLOUR, 1.0f);
    device->beginScene();
    device->setTransform(TRANSFORM_WORLD, Matrix(1));
    // The level waits for the opaque objects: the pictures brought up close to the player cover
    // most of the screen, and drawn first they let the depth test reject the level behind them
    // before it is shaded. The picture is the same; the level is drawn before anything blended.
    levelPending = true;
}

void Display::drawLevel() {
    if (!levelPending || !device)
        return;
    // Cleared before drawing, so later calls in the same frame do nothing and each caller can ask
    // for the level without checking.
    levelPending = false;
    // Objects drawn earlier in the frame may have left their own world transform and cull mode
    // behind, so both are set again for the level.
    device->setTransform(TRANSFORM_WORLD, Matrix(1));
    device->setCullMode(CULL_CCW);
    if (levelMesh)
        levelMesh->drawAll(levelMaterials.data(), levelTextures.data(), materialCount);
    // Objects without a texture must not pick up the level's last one.
    device->setTexture(0, nullptr);
}

void Display::endDrawFrame() {
    // Catches a frame that had neither blended objects nor a HUD, whose level is still waiting.
    drawLevel();
    if (fontManager)
        fontManager->end();
    if (!device)
        return;
    device->endScene();
    // Called when the scene is complete but not yet presented, so the observer can still look at
    // the back buffer.
    if (presentObserver)
        presentObserver(this);
    if (!device->present())
        error(L"Display::40 Failed to flip backbuffer");
}

// Only the projection follows a window's new size; width and height keep their values. A size of
// zero leaves the last aspect in place, which also avoids dividing by zero.
void Display::resize() {
    if (!windowed)
        return;
    const int ww = context->get(WindowWidth), wh = context->get(WindowHeight);
    if (ww > 0 && wh > 0)
        aspect = static_cast<float>(ww) / static_cast<float>(wh);
    setProjection();
}

// Switches the window itself between full screen and windowed while keeping the device, so
// textures, meshes and light slots stay as they are. False, with nothing changed here, when there
// is no device or window or the switch is refused.
bool Display::switchFullScreen() {
    if (!device || !window)
        return false;
    iScreen& screen = SystemScreen();
    // Started full screen, the game goes back to the mode the player chose; started in a window,
    // it takes the desktop as it is.
    ScreenMode chosen;
    // presentation still describes how the device was created, however often the screen has been
    // switched since. For a game started in a window, chosen keeps its default, and the width test
    // below then picks the desktop's mode.
    if (!presentation.windowed)
        chosen = {presentation.width, presentation.height, presentation.refresh,
                  sdlPixelFormat(presentation.format)};
    const ScreenMode full =
        chosen.width > 0 ? chosen : screen.desktopMode(screen.displayOf(window));
    if (!switchScreen(screen, window, chosen, WINDOWED_WIDTH, WINDOWED_HEIGHT))
        return false;
    // The window is asked for its actual state instead of flipping the flag, so the size, aspect
    // and context values match what the screen did.
    windowed = !screen.isFullScreen(window);
    width = windowed ? WINDOWED_WIDTH : full.width;
    height = windowed ? WINDOWED_HEIGHT : full.height;
    context->set(Windowed, windowed ? 1 : 0);
    context->set(Width, width);
    context->set(Height, height);
    aspect = static_cast<float>(width) / static_cast<float>(height);
    setProjection();
    return true;
}

// Frees what lives on the device before the device itself. The system is kept, so setup can create
// a new device afterwards, and calling this twice does no harm because the pointers are nulled.
void Display::release() {
    suspend();
    // The level's pictures and mesh live on the device, so they go with it.
    freeLevel();
    if (fontManager)
        fontManager->Delete();
    fontManager = nullptr;
    if (device)
        device->Delete();
    device = nullptr;
    lightSlots.clear();
}

} // namespace

iDisplay* CreateDisplay(iContext* context) {
    return new Display(context, CreateGraphicsSystem());
}

// Takes over the given system, which the display deletes when it is destroyed.
iDisplay* CreateDisplay(iContext* context, iGraphicsSystem* system) {
    return new Display(context, system);
}

iDisplay* DisplayAddress() {
    return displayAddress;
}

// Returns the observer it replaces, so a caller can put that one back when done; null turns
// observing off.
PresentObserver setPresentObserver(PresentObserver observer) {
    const PresentObserver previous = presentObserver;
    presentObserver = observer;
    return previous;
}
