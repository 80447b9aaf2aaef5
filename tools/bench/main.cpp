// Frame benchmark: the real game scene (window, display, level, lights, design, HUD, sounds on
// OpenAL's null output) run for a fixed number of frames along a scripted camera path and in
// three views standing still, measured against reference frames drawn on the same window by the
// same device: the bare frame (clear and present), the bound frame (clear, one screen-filling
// quad lit by the game's own lights through the game's lit shader, present) and the fill frame
// (the same quad showing one of the level's pictures, no light on), which every view is measured
// against. The game's dialog is skipped: the start-up figure runs from process start to the first
// presented frame.
#include "audio/Audio.h"
#include "audio/SoundCard.h"
#include "core/Context.h"
#include "design/DesignProbe.h"
#include "design/FrameRun.h"
#include "design/GameDesign.h"
#include "engine/Window.h"
#include "graphics/DeviceProbe.h"
#include "graphics/Display.h"
#include "graphics/FrameCapture.h"
#include "graphics/GLCompile.h"
#include "graphics/Graphic.h"
#include "graphics/Platform.h"
#include "hud/HUD.h"
#include "platform/MessageBoxSeam.h"
#include "scene/Lighting.h"
#include "scene/Object.h"
#include "scene/Scene.h"
#include "spatial/Camera.h"
#include "spatial/Viewing.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// Every heap allocation of the process is counted: C++ allocations through operator new, and
// C allocations (the drivers' too) through malloc, calloc and realloc, which this binary
// interposes on glibc's. Counts of the main thread, where the game runs, are kept apart.
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);

namespace {
std::atomic<unsigned long> cAllocations{0};   // malloc/calloc/realloc, all threads
std::atomic<unsigned long> cxxAllocations{0}; // operator new, all threads
thread_local bool mainThread = false;
unsigned long mainCAllocations = 0;
unsigned long mainCxxAllocations = 0;

// With --trace-malloc FILE, every 50th C allocation (--trace-every N: every Nth) of the main
// thread while tracing is on writes its call stack there, to find who allocates per frame.
int traceFile = -1;
unsigned long traceEvery = 50;
bool tracing = false;
thread_local bool inTrace = false;

void countC() {
    cAllocations.fetch_add(1, std::memory_order_relaxed);
    if (mainThread) {
        ++mainCAllocations;
        if (tracing && !inTrace && mainCAllocations % traceEvery == 0) {
            inTrace = true;
            void* stack[24];
            const int depth = backtrace(stack, 24);
            backtrace_symbols_fd(stack, depth, traceFile);
            const char end[] = "--\n";
            (void)!write(traceFile, end, sizeof end - 1);
            inTrace = false;
        }
    }
}
void countCxx() {
    cxxAllocations.fetch_add(1, std::memory_order_relaxed);
    if (mainThread) {
        ++mainCxxAllocations;
        if (tracing && !inTrace) { // every C++ allocation while tracing: there should be none
            inTrace = true;
            void* stack[24];
            const int depth = backtrace(stack, 24);
            const char start[] = "new\n";
            (void)!write(traceFile, start, sizeof start - 1);
            backtrace_symbols_fd(stack, depth, traceFile);
            const char end[] = "--\n";
            (void)!write(traceFile, end, sizeof end - 1);
            inTrace = false;
        }
    }
}
} // namespace

extern "C" void* malloc(size_t n) {
    countC();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m) {
    countC();
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n) {
    countC();
    return __libc_realloc(p, n);
}

void* operator new(size_t n) {
    countCxx();
    if (void* p = __libc_malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    countCxx();
    return __libc_malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds since the kernel started this process.
double sinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long start = 0;
    for (int i = 3; i <= 22 && fields >> field; ++i)
        if (i == 22)
            start = std::stoull(field);
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9 - start / ticks) * 1000.0;
}

// CPU time of the whole process (every thread: the game's and the software renderer's), ms.
double processCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0);
}

struct Stats {
    double median = 0, p95 = 0, mean = 0;
};

Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p95 = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / static_cast<double>(v.size());
    return s;
}

int argument(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

const char* textArgument(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    return fallback;
}

// "WxH", e.g. "1920x1080"; false when it is not two positive numbers.
bool sizeArgument(const char* text, int& width, int& height) {
    char x = 0;
    return std::sscanf(text, "%d%c%d", &width, &x, &height) == 3 && (x == 'x' || x == 'X') &&
           width > 0 && height > 0;
}

// The first display's mode of that size, as the game's dialog lists it (format, then mode within
// the format); false when the display has none.
bool fullScreenMode(int width, int height, int& format, int& mode) {
    iGraphicsSystem* const system = CreateGraphicsSystem();
    bool found = false;
    for (int f = 0; f < PIXEL_FORMAT_COUNT && !found; ++f)
        for (int m = 0; m < system->adapterModeCount(0, f) && !found; ++m) {
            DisplayMode dm;
            if (system->enumAdapterModes(0, f, m, dm) && dm.width == width && dm.height == height) {
                format = f;
                mode = m;
                found = true;
            }
        }
    system->Delete();
    return found;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The least textured frame, beside the game's fill frame: one full-screen quad with one lookup a
// pixel of a 256 x 256 picture (bilinear, no mipmaps, no lights, no material), drawn by a program
// of its own straight on OpenGL, between the device's clear and present. It shows what the game's
// texture path adds to the fill frame. The OpenGL state it changes is put back after each frame.
class MinimalFrame {
    GLuint program = 0, vao = 0, texture = 0, sampler = 0;

public:
    MinimalFrame() {
        const char* vertexSource = R"(#version 330 core
const vec2 corners[4] = vec2[4](vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, 1));
out vec2 uv;
void main() {
    uv = corners[gl_VertexID] * 0.5 + 0.5;
    gl_Position = vec4(corners[gl_VertexID], 0.5, 1.0);
})";
        const char* fragmentSource = R"(#version 330 core
in vec2 uv;
uniform sampler2D picture;
out vec4 colour;
void main() { colour = texture(picture, uv); })";
        program = compileProgram(vertexSource, fragmentSource);
        GLint oldTexture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
        std::vector<unsigned char> texels(256 * 256 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = static_cast<unsigned char>((i * 37 + (i >> 10) * 11) & 0xFF);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     texels.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
        glGenSamplers(1, &sampler);
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenVertexArrays(1, &vao);
    }
    ~MinimalFrame() {
        glDeleteVertexArrays(1, &vao);
        glDeleteSamplers(1, &sampler);
        glDeleteTextures(1, &texture);
        glDeleteProgram(program);
    }
    MinimalFrame(const MinimalFrame&) = delete;
    MinimalFrame& operator=(const MinimalFrame&) = delete;
    bool ready() const { return program != 0; }
    void draw(iGraphicsDevice* device) {
        GLint oldProgram = 0, oldVao = 0, oldTexture = 0, oldSampler = 0, oldUnit = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &oldProgram);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &oldVao);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &oldUnit);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
        glGetIntegerv(GL_SAMPLER_BINDING, &oldSampler);
        const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND),
                        cull = glIsEnabled(GL_CULL_FACE);
        // Cleared here rather than by the device, which would clear at the end of its scene.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(program);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBindSampler(0, sampler);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(static_cast<GLuint>(oldVao));
        glBindSampler(0, static_cast<GLuint>(oldSampler));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
        glActiveTexture(static_cast<GLenum>(oldUnit));
        glUseProgram(static_cast<GLuint>(oldProgram));
        if (depth)
            glEnable(GL_DEPTH_TEST);
        if (blend)
            glEnable(GL_BLEND);
        if (cull)
            glEnable(GL_CULL_FACE);
        device->present();
    }
};

void presentBox(WindowHandle, const wchar_t* caption, const wchar_t* text) {
    std::fprintf(stderr, "error box: %ls: %ls\n", caption, text);
}

} // namespace

int main(int argc, char** argv) {
    mainThread = true;
    const int frames = argument(argc, argv, "--frames", 1200);
    const int warmup = argument(argc, argv, "--warmup", 200);
    const int reference = argument(argc, argv, "--reference", 300);
    const char* json = textArgument(argc, argv, "--json", nullptr);
    // Every 100th measured frame saved as a picture into this folder, to compare looks.
    const char* shots = textArgument(argc, argv, "--shots", nullptr);
    if (const char* trace = textArgument(argc, argv, "--trace-malloc", nullptr)) {
        traceFile = open(trace, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        traceEvery =
            static_cast<unsigned long>(std::max(1, argument(argc, argv, "--trace-every", 50)));
        void* warm[1];
        backtrace(warm, 1); // loads the unwinder now, not inside an allocation
    }
    setenv("ALSOFT_DRIVERS", "null", 0);
    setMessageBoxPresenter(presentBox);

    // The game's window (1280 x 800) unless --size asks for another: then full screen in the
    // display's mode of that size, as a player who chose it in the dialog plays.
    int wantedWidth = 1280, wantedHeight = 800;
    if (const char* size = textArgument(argc, argv, "--size", nullptr);
        size && !sizeArgument(size, wantedWidth, wantedHeight)) {
        std::fprintf(stderr, "bench: --size takes WxH, e.g. 1920x1080\n");
        return 1;
    }
    const bool fullScreen = wantedWidth != 1280 || wantedHeight != 800;
    int modeFormat = 0, modeNumber = 0;
    if (fullScreen && !fullScreenMode(wantedWidth, wantedHeight, modeFormat, modeNumber)) {
        std::fprintf(stderr, "bench: the display has no %dx%d mode (start the X server at it)\n",
                     wantedWidth, wantedHeight);
        return 1;
    }

    iContext* const context = CreateContext();
    context->set(Windowed, fullScreen ? 0 : 1);
    iWindow* const window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
    GameParts parts = GameParts::make(context, true);
    iDisplay* const display = parts.display;
    iSoundCard* const card = parts.soundCard;
    iDesign* const design = parts.design;
    iLighting* const lighting = parts.lighting;
    iViewing* const viewing = parts.viewing;

    if (fullScreen) {
        display->interrogate(nullptr); // the dialog's list of modes, which the choice indexes
        context->set(Adapter, 0);
        context->set(Format, modeFormat);
        context->set(Mode, modeNumber);
    }
    display->configure();
    const WindowHandle hwnd = window->setup();
    if (!hwnd || !display->setup(hwnd) || !card->setup(hwnd)) {
        std::fprintf(stderr, "bench: the window, display or sound card did not set up\n");
        return 1;
    }
    if (display->getDevice()->bufferWidth() != wantedWidth ||
        display->getDevice()->bufferHeight() != wantedHeight) {
        std::fprintf(stderr, "bench: the back buffer is %dx%d, not %dx%d\n",
                     display->getDevice()->bufferWidth(), display->getDevice()->bufferHeight(),
                     wantedWidth, wantedHeight);
        return 1;
    }
    unsigned t = now();
    parts.initialize(t);
    window->activate();

    const int forwardKey = context->binding(0);
    // One game frame in the engine's order. The camera path: a slow steady turn, walking ahead
    // for two seconds in every eight, so the view sweeps the start room and beyond. Off the
    // walk (the scenarios) the player stands still and only presses keys.
    int frameNumber = 0;
    bool walking = true;
    int turnCounts = 0;
    auto gameFrame = [&](unsigned time) {
        int exitCode = 0;
        bool keepGoing = true;
        while (window->processMessage(exitCode, keepGoing)) {
        }
        context->set(MouseX, walking ? 3 : turnCounts);
        if (forwardKey >= 0)
            context->setState(KeyStates, forwardKey,
                              walking && (frameNumber / 100) % 4 == 0 ? 1 : 0);
        runFrame(parts, time);
        ++frameNumber;
    };

    // The game clock runs at the gate's pace (5 ms a frame) whatever the drawing costs, so the
    // path and the animations are the same on every machine. It goes on from the game's start
    // rather than from the clock: the time the window took to come up (longer full screen, and
    // never the same) would otherwise be the first frame's, and turn the whole walk by it.
    gameFrame(t += 5);
    const double firstFrame = sinceProcessStart();

    // The fill frame: one quad over the whole screen in clip space, facing the eye, textured with
    // one of the level's pictures, no light on, the material passing the picture through
    // unchanged: one texture lookup a pixel, the least a frame that shows a picture on every
    // pixel can cost. It is measured in blocks spread over the run (before the walk, after it
    // and after each scenario): on a shared machine the load changes within a run, and a
    // reference measured only at the end compares the views with another moment's machine.
    iGraphicsDevice* const device = display->getDevice();
    iVertexBuffer* const quad = device->createVertexBuffer(6 * static_cast<int>(sizeof(Vertex)));
    if (auto* v = static_cast<Vertex*>(quad ? quad->lock() : nullptr)) {
        const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, 1}, {-1, -1}, {1, 1}, {1, -1}};
        for (int i = 0; i < 6; ++i)
            v[i] = Vertex{corners[i][0],           corners[i][1],          0.5f, 0, 0, -1,
                          (corners[i][0] + 1) / 2, (1 - corners[i][1]) / 2};
        quad->unlock();
    }
    char message[256] = {};
    iSurface* const picture = device->createTexture("lab_concrete.bmp", 0, 0, 0, message, 256);
    DeviceMaterial plain;
    plain.diffuse = {0, 0, 0, 1};
    plain.emissive = {1, 1, 1, 1};
    auto fillFrame = [&]() {
        device->setCullMode(CULL_NONE);
        device->clear(0xFF000000u, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        device->setTransform(TRANSFORM_VIEW, Matrix(1));
        device->setTransform(TRANSFORM_PROJECTION, Matrix(1));
        device->setAmbient(0xFF000000u);
        device->setMaterial(plain);
        device->setTexture(0, picture);
        device->setVertexFormat(VERTEX_FORMAT);
        device->setStreamSource(quad, static_cast<int>(sizeof(Vertex)));
        device->drawPrimitive(TRIANGLE_LIST, 0, 2);
        device->endScene();
    };
    // Each view is measured between two fill blocks, one taken just before it and one just
    // after, and set against those two: the load of a shared machine moves within a run. A block
    // is a fifth of --reference frames; the least textured frame (MinimalFrame) follows each.
    const int fillBlock = std::max(1, reference / 5);
    std::vector<std::vector<double>> fillBlocks, minimalBlocks;
    std::vector<double> fillCpu; // CPU time a fill frame, every thread, each block
    MinimalFrame minimal;
    if (!minimal.ready())
        std::fprintf(stderr, "bench: the minimal frame's program did not build\n");
    // The game's lights are given up and taken back as when the game loses and regains the
    // focus; the display then sets its projection and states again.
    // The reference frames are drawn anew every frame, as the game draws a scene that changes:
    // the same quad frame after frame would otherwise be shown again from the last picture.
    auto measureFill = [&]() {
        setSceneReuse(device, false);
        lighting->suspend();
        std::vector<double> block, least;
        block.reserve(static_cast<size_t>(fillBlock));
        least.reserve(static_cast<size_t>(fillBlock));
        const double cpuStart = processCpu();
        for (int i = 0; i < fillBlock; ++i) {
            const Clock::time_point a = Clock::now();
            fillFrame();
            device->present();
            block.push_back(ms(Clock::now() - a));
        }
        fillCpu.push_back((processCpu() - cpuStart) / fillBlock);
        for (int i = 0; i < fillBlock && minimal.ready(); ++i) {
            const Clock::time_point a = Clock::now();
            minimal.draw(device);
            least.push_back(ms(Clock::now() - a));
        }
        fillBlocks.push_back(std::move(block));
        minimalBlocks.push_back(std::move(least));
        display->restore();
        lighting->update();
        setSceneReuse(device, true);
        return fillBlocks.size() - 1;
    };
    // The fill frame's median over the blocks just before and just after a view.
    auto neighbours = [&](size_t before, size_t after) {
        std::vector<double> both(fillBlocks[before]);
        both.insert(both.end(), fillBlocks[after].begin(), fillBlocks[after].end());
        return median(std::move(both));
    };

    for (int i = 1; i < warmup; ++i)
        gameFrame(t += 5);
    // The fill and minimal programs are made before their first measured frame.
    for (int i = 0; i < 3; ++i) {
        fillFrame();
        device->present();
        minimal.draw(device);
    }
    display->restore();
    lighting->update();
    const size_t walkBefore = measureFill();

    // The bench's own storage is made before counting starts.
    std::vector<double> game;
    game.reserve(static_cast<size_t>(frames));
    const unsigned long c0 = cAllocations, x0 = cxxAllocations, mc0 = mainCAllocations,
                        mx0 = mainCxxAllocations;
    tracing = traceFile >= 0;
    const unsigned walkReusedBefore = scenesReused(device);
    const double cpu0 = processCpu();
    for (int i = 0; i < frames; ++i) {
        if (shots && i % 100 == 0) {
            char path[512];
            std::snprintf(path, sizeof path, "%s/frame%04d.png", shots, i);
            SaveNextFrame(display, path);
        }
        const Clock::time_point a = Clock::now();
        gameFrame(t += 5);
        game.push_back(ms(Clock::now() - a));
    }
    tracing = false;
    const unsigned walkReused = scenesReused(device) - walkReusedBefore;
    const double n = frames > 0 ? frames : 1;
    const double cpuPerFrame = (processCpu() - cpu0) / n;
    const double cPerFrame = static_cast<double>(cAllocations - c0) / n;
    const double cxxPerFrame = static_cast<double>(cxxAllocations - x0) / n;
    const double mainCPerFrame = static_cast<double>(mainCAllocations - mc0) / n;
    const double mainCxxPerFrame = static_cast<double>(mainCxxAllocations - mx0) / n;
    const size_t walkAfter = measureFill();
    const double walkFill = neighbours(walkBefore, walkAfter);
    const double walkFillCpu = (fillCpu[walkBefore] + fillCpu[walkAfter]) / 2;

    // The scenarios past the walk, brought up as a player brings them up: standing in the
    // room's zone and pressing the examine key, answering, turning the discs, walking out.
    const DesignProbe probe(*static_cast<Design*>(design));
    walking = false;
    auto press = [&](int action) {
        const int key = context->binding(action);
        t += 250; // past the game's key gap
        context->setState(KeyStates, key, 1);
        gameFrame(t);
        context->setState(KeyStates, key, 0);
        gameFrame(t += 5); // let go, as a key is
    };
    auto standAt = [&](const Vector& spot) {
        iCamera* const camera = probe.getCamera();
        const Vector p = camera->position();
        camera->translate(spot.x - p.x, 0, spot.z - p.z);
        // Published at once, as a player's steps are: the game places its pictures by the
        // camera's published place.
        viewing->update(t);
        gameFrame(t += 5);
    };
    const int scenarioFrames = argument(argc, argv, "--scenario-frames", 400);
    // Each view is measured as the game runs it (a frame whose scene did not change shows the
    // last picture of it again), then with every frame drawn anew: what a frame in which
    // something changed costs.
    struct Measured {
        std::vector<double> times, redrawn;
        unsigned reused = 0;
        double fill = 0, redrawnFill = 0;            // the neighbouring fill blocks' median
        double cpu = 0, redrawnCpu = 0, fillCpu = 0; // CPU time a frame, every thread
    };
    // Standing still, frame by frame; the middle frame saved as DIR/<name><suffix>.png.
    auto standStill = [&](const char* name, const char* suffix, std::vector<double>& times) {
        times.reserve(static_cast<size_t>(scenarioFrames));
        const double cpuStart = processCpu();
        for (int i = 0; i < scenarioFrames; ++i) {
            if (shots && i == scenarioFrames / 2) {
                char path[512];
                std::snprintf(path, sizeof path, "%s/%s%s.png", shots, name, suffix);
                SaveNextFrame(display, path);
            }
            const Clock::time_point a = Clock::now();
            gameFrame(t += 5);
            times.push_back(ms(Clock::now() - a));
        }
        return (processCpu() - cpuStart) / std::max(1, scenarioFrames);
    };
    auto measure = [&](const char* name) {
        for (int i = 0; i < 40; ++i) // the new view's first frames make its programs
            gameFrame(t += 5);
        Measured m;
        const size_t first = measureFill();
        const unsigned reusedBefore = scenesReused(device);
        m.cpu = standStill(name, "", m.times);
        m.reused = scenesReused(device) - reusedBefore;
        const size_t between = measureFill();
        setSceneReuse(device, false);
        m.redrawnCpu = standStill(name, "-redrawn", m.redrawn);
        setSceneReuse(device, true);
        const size_t last = measureFill();
        m.fillCpu = (fillCpu[first] + fillCpu[between] + fillCpu[last]) / 3;
        m.fill = neighbours(first, between);
        m.redrawnFill = neighbours(between, last);
        return m;
    };
    constexpr int ROTATE = 6, SELECT = 7, EXAMINE = 8, ANSWER_1 = 9, ANSWER_2 = 10, ANSWER_3 = 11;
    auto solvePuzzle = [&]() {
        if (probe.getDiscTurns(0) == 0 && probe.getDiscTurns(1) == 0 && probe.getDiscTurns(2) == 0)
            for (int i = 0; i < 4; ++i) // a full turn of a disc also solves it
                press(ROTATE);
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < 3 && probe.getSelectedDisc() != d; ++i)
                press(SELECT);
            for (int i = 0; i < 4 && probe.getDiscTurns(d) != 0; ++i)
                press(ROTATE);
        }
    };
    const Vector zombieSpot{156, 90, 60}, riddleSpot{190, 90, 980}, pyramidSpot{1150, 90, 1865},
        exitSpot{438, 90, -331};
    bool scenariosReached = true;
    // The player faces the room's pictures (60 degrees right of +z) to examine them, and walks
    // into the exit zone facing +z, as the walkthrough plays it.
    auto turnTo = [&](const Vector& target) {
        for (int i = 0; i < 8; ++i) {
            const Vector h = context->getVector(CameraHeading);
            const float off = std::atan2(h.x, h.z) - std::atan2(target.x, target.z);
            const float wrapped = std::remainder(off, 6.2831853f);
            if (std::fabs(wrapped) < 0.01f)
                return;
            turnCounts = static_cast<int>(std::lround(-wrapped * 57.29578f / 0.0675f));
            gameFrame(t += 5);
            turnCounts = 0;
        }
    };
    const Vector facePictures{0.866f, 0, 0.5f};
    standAt(zombieSpot);
    turnTo(facePictures);
    press(EXAMINE);
    scenariosReached &= probe.isPanelShown() && probe.getRoom() == ZOMBIE_ROOM;
    const Measured puzzle = measure("puzzle");
    solvePuzzle();
    press(EXAMINE);
    standAt(riddleSpot);
    turnTo(facePictures);
    press(EXAMINE);
    scenariosReached &= probe.isPanelShown() && !probe.getRiddlePicture().empty();
    const Measured riddle = measure("riddle");
    press(ANSWER_2);
    press(ANSWER_1);
    press(ANSWER_3);
    press(EXAMINE);
    standAt(pyramidSpot);
    turnTo(facePictures);
    press(EXAMINE);
    solvePuzzle();
    press(EXAMINE);
    turnTo({0, 0, 1});
    standAt(exitSpot);
    scenariosReached &= probe.hasEnded() && probe.getBoardPicture() == END;
    const Measured ending = measure("ending");
    if (!scenariosReached)
        std::fprintf(stderr,
                     "bench: a scenario did not come up as the game shows it (rooms solved: %d "
                     "%d %d, ended: %d)\n",
                     probe.isSolved(0), probe.isSolved(1), probe.isSolved(2), probe.hasEnded());

    // The game's lights as the device holds them.
    std::vector<DeviceLightRecord> lights;
    for (int i = 0; i < 8; ++i) {
        DeviceLightRecord l;
        if (device->getLight(i, l) && l.type != 0)
            lights.push_back(l);
    }

    setSceneReuse(device, false);
    // The bare frame.
    std::vector<double> bare;
    bare.reserve(static_cast<size_t>(reference));
    const unsigned long bareStart = mainCAllocations + mainCxxAllocations;
    for (int i = 0; i < reference; ++i) {
        const Clock::time_point a = Clock::now();
        device->clear(0xFF000000u, 1.0f);
        device->beginScene();
        device->endScene();
        device->present();
        bare.push_back(ms(Clock::now() - a));
    }

    const double bareAllocations =
        static_cast<double>(mainCAllocations + mainCxxAllocations - bareStart) /
        std::max(1, reference);

    // The bound frame: the fill frame's quad, lit by the game's lights moved onto it so that
    // every light reaches every pixel.
    const int lightCount = static_cast<int>(lights.size());
    for (int i = 0; i < 8; ++i)
        device->lightEnable(i, false);
    for (int i = 0; i < lightCount; ++i) {
        DeviceLightRecord l = lights[static_cast<size_t>(i)];
        l.position = {0.1f * static_cast<float>(i) - 0.3f, 0, 0.2f};
        l.direction = {0, 0, 1};
        l.range = std::max(l.range, 10.0f);
        device->setLight(i, l);
        device->lightEnable(i, true);
    }
    DeviceMaterial material;
    material.diffuse = {0.8f, 0.8f, 0.8f, 1};
    material.ambient = {0.8f, 0.8f, 0.8f, 1};
    material.specular = {0.3f, 0.3f, 0.3f, 1};
    material.power = 16;
    std::vector<double> bound;
    bound.reserve(static_cast<size_t>(reference));
    const unsigned long boundStart = mainCAllocations + mainCxxAllocations;
    for (int i = 0; i < reference; ++i) {
        const Clock::time_point a = Clock::now();
        device->setCullMode(CULL_NONE);
        device->clear(0xFF000000u, 1.0f);
        device->beginScene();
        device->setTransform(TRANSFORM_WORLD, Matrix(1));
        device->setTransform(TRANSFORM_VIEW, Matrix(1));
        device->setTransform(TRANSFORM_PROJECTION, Matrix(1));
        device->setMaterial(material);
        device->setTexture(0, nullptr);
        device->setVertexFormat(VERTEX_FORMAT);
        device->setStreamSource(quad, static_cast<int>(sizeof(Vertex)));
        device->drawPrimitive(TRIANGLE_LIST, 0, 2);
        device->endScene();
        device->present();
        bound.push_back(ms(Clock::now() - a));
    }
    const double boundAllocations =
        static_cast<double>(mainCAllocations + mainCxxAllocations - boundStart) /
        std::max(1, reference);
    // Proof that the bound frame lit the screen: the centre pixel is not black.
    std::vector<unsigned char> pixels(static_cast<size_t>(device->bufferWidth()) *
                                      device->bufferHeight() * 4);
    device->clear(0xFF000000u, 1.0f);
    device->beginScene();
    device->setStreamSource(quad, static_cast<int>(sizeof(Vertex)));
    device->drawPrimitive(TRIANGLE_LIST, 0, 2);
    device->endScene();
    ReadFrame(device, pixels.data(), device->bufferWidth(), device->bufferHeight());
    const size_t centre = (static_cast<size_t>(device->bufferHeight() / 2) * device->bufferWidth() +
                           device->bufferWidth() / 2) *
                          4;
    const bool boundLit = pixels[centre] + pixels[centre + 1] + pixels[centre + 2] > 0;

    for (int i = 0; i < 8; ++i)
        device->lightEnable(i, false);
    // Proof that the fill frame showed the picture: the centre pixel is not black.
    fillFrame();
    ReadFrame(device, pixels.data(), device->bufferWidth(), device->bufferHeight());
    const bool fillShown = picture && pixels[centre] + pixels[centre + 1] + pixels[centre + 2] > 0;
    if (!picture)
        std::fprintf(stderr, "bench: the fill picture did not load: %s\n", message);
    if (picture)
        picture->Delete();
    if (quad)
        quad->Delete();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const int width = device->bufferWidth(), height = device->bufferHeight();

    parts.Delete();
    window->Delete();
    context->Delete();

    std::vector<double> fill, least;
    for (size_t i = 0; i < fillBlocks.size(); ++i) {
        fill.insert(fill.end(), fillBlocks[i].begin(), fillBlocks[i].end());
        least.insert(least.end(), minimalBlocks[i].begin(), minimalBlocks[i].end());
    }
    const Stats g = stats(game), b = stats(bound), z = stats(bare), f = stats(fill),
                fm = stats(least);
    const struct {
        const char* name;
        Stats s, redrawn;
        unsigned reused;
        double fill, redrawnFill, cpu, redrawnCpu, fillCpu;
    } scenarios[] = {
        {"walk", g, g, walkReused, walkFill, walkFill, cpuPerFrame, cpuPerFrame, walkFillCpu},
        {"puzzle", stats(puzzle.times), stats(puzzle.redrawn), puzzle.reused, puzzle.fill,
         puzzle.redrawnFill, puzzle.cpu, puzzle.redrawnCpu, puzzle.fillCpu},
        {"riddle", stats(riddle.times), stats(riddle.redrawn), riddle.reused, riddle.fill,
         riddle.redrawnFill, riddle.cpu, riddle.redrawnCpu, riddle.fillCpu},
        {"ending", stats(ending.times), stats(ending.redrawn), ending.reused, ending.fill,
         ending.redrawnFill, ending.cpu, ending.redrawnCpu, ending.fillCpu}};
    auto ratio = [](double v, double to) { return to > 0 ? v / to : 0; };
    std::string scenarioJson;
    for (const auto& sc : scenarios) {
        char part[800];
        std::snprintf(
            part, sizeof part,
            "%s\"%s\":{\"median_ms\":%.3f,\"p95_ms\":%.3f,\"median_fill_ratio\":%.3f,"
            "\"p95_fill_ratio\":%.3f,\"fill_neighbours_median_ms\":%.3f,\"cpu_ms\":%.3f,"
            "\"cpu_fill_ratio\":%.3f,\"frames_reused\":%u,\"redrawn\":{\"median_ms\":%.3f,"
            "\"p95_ms\":%.3f,\"median_fill_ratio\":%.3f,\"p95_fill_ratio\":%.3f,"
            "\"fill_neighbours_median_ms\":%.3f,\"cpu_ms\":%.3f,\"cpu_fill_ratio\":%.3f}}",
            scenarioJson.empty() ? "" : ",", sc.name, sc.s.median, sc.s.p95,
            ratio(sc.s.median, sc.fill), ratio(sc.s.p95, sc.fill), sc.fill, sc.cpu,
            ratio(sc.cpu, sc.fillCpu), sc.reused, sc.redrawn.median, sc.redrawn.p95,
            ratio(sc.redrawn.median, sc.redrawnFill), ratio(sc.redrawn.p95, sc.redrawnFill),
            sc.redrawnFill, sc.redrawnCpu, ratio(sc.redrawnCpu, sc.fillCpu));
        scenarioJson += part;
    }
    char load[64] = "";
    if (FILE* l = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(load, sizeof load, l))
            load[0] = 0;
        std::fclose(l);
    }
    std::string loadText(load, std::strcspn(load, " "));
    std::string blockText;
    for (const auto& block : fillBlocks) {
        char part[32];
        std::snprintf(part, sizeof part, "%s%.3f", blockText.empty() ? "" : ",", median(block));
        blockText += part;
    }
    char line[4096];
    std::snprintf(
        line, sizeof line,
        "{\"width\":%d,\"height\":%d,\"frames\":%d,\"game_median_ms\":%.3f,\"game_p95_ms\":%.3f,"
        "\"game_mean_ms\":%.3f,\"game_cpu_ms\":%.3f,\"bound_median_ms\":%.3f,\"bound_p95_ms\":%.3f,"
        "\"bare_median_ms\":"
        "%.3f,\"bare_p95_ms\":%.3f,\"median_ratio\":%.3f,\"p95_ratio\":%.3f,\"game_fps\":%.1f,"
        "\"lights\":%d,\"bound_lit\":%s,\"allocations_per_frame\":{\"cxx_main\":%.3f,\"c_main\":%."
        "3f,"
        "\"cxx_all\":%.3f,\"c_all\":%.3f,\"bare_main\":%.3f,\"bound_main\":%.3f},\"first_frame_ms_"
        "from_process_start\":%.1f,"
        "\"peak_rss_kib\":%ld,\"fill_median_ms\":%.3f,\"fill_p95_ms\":%.3f,"
        "\"fill_minimal_median_ms\":%.3f,\"fill_cpu_ms\":%.3f,\"fill_shown\":%s,"
        "\"fill_block_medians_ms\":[%s],\"scenario_frames\":%d,\"scenarios_reached\":%s,"
        "\"load_1min\":%s,\"scenarios\":{%s}}",
        width, height, frames, g.median, g.p95, g.mean, cpuPerFrame, b.median, b.p95, z.median,
        z.p95, b.median > 0 ? g.median / b.median : 0, b.p95 > 0 ? g.p95 / b.p95 : 0,
        g.median > 0 ? 1000.0 / g.median : 0, lightCount, boundLit ? "true" : "false",
        mainCxxPerFrame, mainCPerFrame, cxxPerFrame, cPerFrame, bareAllocations, boundAllocations,
        firstFrame, usage.ru_maxrss, f.median, f.p95, fm.median, median(fillCpu),
        fillShown ? "true" : "false", blockText.c_str(), scenarioFrames,
        scenariosReached ? "true" : "false", loadText.empty() ? "null" : loadText.c_str(),
        scenarioJson.c_str());
    std::printf("%s\n", line);
    if (json) {
        if (FILE* f = std::fopen(json, "w")) {
            std::fprintf(f, "%s\n", line);
            std::fclose(f);
        }
    }
    std::printf("\n%-28s %10s %10s %8s\n", "frame", "median ms", "p95 ms", "fps");
    std::printf("%-28s %10.3f %10.3f %8.1f\n", "game", g.median, g.p95, 1000.0 / g.median);
    std::printf("%-28s %10.3f %10.3f %8.1f\n", "bound (quad, game lights)", b.median, b.p95,
                1000.0 / b.median);
    std::printf("%-28s %10.3f %10.3f %8.1f\n", "bare (clear, present)", z.median, z.p95,
                1000.0 / z.median);
    std::printf("%-28s %10.3f %10.3f %8.1f\n", "fill (quad, one picture)", f.median, f.p95,
                1000.0 / f.median);
    std::printf("%-28s %10.3f %10.3f %8.1f\n", "minimal (256x256, bilinear)", fm.median, fm.p95,
                1000.0 / fm.median);
    for (const auto& sc : scenarios) {
        std::printf("scenario %-19s %10.3f %10.3f %8.1f   / fill: median %.2f, p95 %.2f; "
                    "%u frames reused\n",
                    sc.name, sc.s.median, sc.s.p95, 1000.0 / sc.s.median,
                    ratio(sc.s.median, sc.fill), ratio(sc.s.p95, sc.fill), sc.reused);
        std::printf("  drawn anew every frame     %10.3f %10.3f %8.1f   / fill: median %.2f, p95 "
                    "%.2f\n",
                    sc.redrawn.median, sc.redrawn.p95, 1000.0 / sc.redrawn.median,
                    ratio(sc.redrawn.median, sc.redrawnFill),
                    ratio(sc.redrawn.p95, sc.redrawnFill));
    }
    std::printf("game frame CPU time, all threads: %.3f ms\n", cpuPerFrame);
    std::printf("game / bound: median %.2f, p95 %.2f   (%d lights, %dx%d)\n",
                b.median > 0 ? g.median / b.median : 0, b.p95 > 0 ? g.p95 / b.p95 : 0, lightCount,
                width, height);
    std::printf("allocations per frame (main thread): operator new %.3f, malloc %.3f; "
                "all threads: %.3f, %.3f\n",
                mainCxxPerFrame, mainCPerFrame, cxxPerFrame, cPerFrame);
    std::printf("allocations per reference frame (main thread, all kinds): bare %.3f, bound %.3f\n",
                bareAllocations, boundAllocations);
    std::printf("first presented frame %.1f ms after process start; peak RSS %ld KiB\n", firstFrame,
                usage.ru_maxrss);
    return 0;
}
