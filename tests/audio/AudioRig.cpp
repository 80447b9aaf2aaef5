/*
 * Runs the sound card and the audio coordinator against OpenAL Soft and measures the wave file it
 * writes. A test writes the configuration first, then builds a Rig, which opens the output and
 * notes the moment; play() runs frames in real time, and close() ends the file for readMix(). Two
 * clocks run side by side: the rig's own counter, which the engine is given, and the wall time
 * since the opening, by which rms() picks its windows.
 */
#include "AudioRig.h"
#include <AL/alc.h>
#include <AL/alext.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sndfile.h>
#include <sstream>
#include <thread>

namespace {
// A steady clock, so that a change of the system time cannot bend a measurement.
double wallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

void configureOpenAL(const char* drivers, const char* general) {
    std::ofstream conf("alsoft.conf");
    // Float samples without dither or limiter, so silence measures as zero.
    conf << "[general]\ndrivers = " << drivers
         << "\nchannels = stereo\nfrequency = 44100\nsample-type = float32\n"
            "stereo-mode = speakers\nhrtf = false\ndither = false\noutput-limiter = false\n"
            "period_size = 512\n"
         << general << "[wave]\nfile = out.wav\n";
    conf.close();
    setenv("ALSOFT_CONF", "alsoft.conf", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    std::filesystem::create_directories("resources/audio");
}

void writeTone(const char* name, double seconds, double hertz, int channels, int format, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    const std::string path = std::string("resources/audio/") + name;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f)
        return;
    // 0.1 s at 22050 Hz makes 2205 frames and, at 440 Hz, 44 whole cycles, so the tone loops
    // without a jump.
    const int frames = static_cast<int>(seconds * rate);
    std::vector<float> data(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; i++)
        for (int c = 0; c < channels; c++)
            data[static_cast<size_t>(i * channels + c)] =
                0.5f * static_cast<float>(std::sin(2 * M_PI * hertz * i / rate));
    sf_writef_float(f, data.data(), frames);
    sf_close(f);
}

void writeBytes(const char* name, const std::string& bytes) {
    std::ofstream(std::string("resources/audio/") + name, std::ios::binary) << bytes;
}

std::string readBytes(const char* name) {
    std::ifstream in(std::string("resources/audio/") + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> errors() {
    // A log that does not exist reads as no lines, which is the state clearErrors() leaves.
    std::vector<std::string> lines;
    std::ifstream log("error.log");
    for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    return lines;
}

void clearErrors() {
    std::remove("error.log");
}

int countErrors(const std::string& line) {
    int n = 0;
    for (const std::string& l : errors())
        n += l == line;
    return n;
}

// The card is built from the context, so the members' order matters. The opening time is taken
// right after setup(), to keep elapsed() close to the start of the file. A failed setup is only
// noted in ready: the coordinator is built all the same, which lets a test run frames without a
// device.
Rig::Rig() : context(CreateContext()), card(CreateSoundCard(context)), audio(nullptr) {
    ready = card->setup(nullptr);
    opened = wallMs();
    audio = CreateAudio(context);
    audio->initialize(clock);
    camera(Vector(0, 0, 0), Vector(0, 0, 1));
}

// After close() both pointers are null and only the context is left to delete.
Rig::~Rig() {
    if (audio)
        audio->Delete();
    if (card)
        card->Delete();
    context->Delete();
}

void Rig::frame(unsigned step) {
    audio->update(clock);
    card->update();
    audio->render(clock);
    clock += step;
}

void Rig::play(int milliseconds) {
    const double end = wallMs() + milliseconds;
    while (wallMs() < end) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A starved mixer thread catches up later, mixing what is due with the state of that later
    // moment: hold every change back until the mix has caught up with the wall clock, so that
    // what the file holds up to now was mixed with the state up to now.
    const double deadline = wallMs() + 30000;
    // Without a device clock mixedMs() is -1 and the wait is skipped. Otherwise a lag of 10 ms is
    // accepted: at 500 ms elapsed, 490 ms mixed is enough. The zero step holds the engine's clock
    // still, and the deadline ends the wait after 30 seconds if the mixer stalls.
    while (mixedMs() >= 0 && mixedMs() < elapsed() - 10 && wallMs() < deadline) {
        frame(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

double Rig::mixedMs() const {
    ALCcontext* const current = alcGetCurrentContext();
    ALCdevice* const device = current ? alcGetContextsDevice(current) : nullptr;
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock"))
        return -1;
    // An extension's function is looked up at run time, once the device has said that it offers
    // it.
    const auto clockOf =
        reinterpret_cast<LPALCGETINTEGER64VSOFT>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    ALCint64SOFT nanoseconds = 0;
    clockOf(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return static_cast<double>(nanoseconds) / 1e6;
}

double Rig::elapsed() const {
    return wallMs() - opened;
}

void Rig::camera(Vector position, Vector heading, Vector up) {
    context->setVector(CameraPosition, position.x, position.y, position.z);
    context->setVector(CameraHeading, heading.x, heading.y, heading.z);
    context->setVector(CameraUp, up.x, up.y, up.z);
}

void Rig::close() {
    audio->Delete();
    audio = nullptr;
    card->Delete();
    card = nullptr;
}

Mix readMix(double onset) {
    Mix mix;
    SF_INFO info{};
    SNDFILE* f = sf_open("out.wav", SFM_READ, &info);
    if (!f)
        return mix;
    mix.rate = info.samplerate;
    std::vector<float> data(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    for (sf_count_t i = 0; i < info.frames; i++) {
        mix.left.push_back(data[static_cast<size_t>(i * info.channels)]);
        // A mono file has no second sample: the index then adds 0 and both channels read the
        // first.
        mix.right.push_back(data[static_cast<size_t>(i * info.channels + (info.channels > 1))]);
    }
    for (size_t i = 0; i < mix.left.size(); i++)
        if (std::fabs(mix.left[i]) + std::fabs(mix.right[i]) > 0.01f) {
            // If the first audible frame is number 8820 at 44100 Hz, it lies at 200 ms in the
            // file; with an onset of 150 the shift is 50. A silent file keeps a shift of 0.
            mix.shift = i * 1000.0 / mix.rate - onset;
            break;
        }
    return mix;
}

double Mix::rms(bool rightChannel, double fromMs, double toMs) const {
    const std::vector<float>& s = rightChannel ? right : left;
    // With a shift of 50, wall time 100 at 44100 Hz becomes sample 6615. The window is cut to the
    // samples there are, and an empty one gives -1, a value no real level can have.
    const size_t from = static_cast<size_t>(std::max(0.0, fromMs + shift) * rate / 1000);
    const size_t to = std::min(s.size(), static_cast<size_t>((toMs + shift) * rate / 1000));
    if (to <= from)
        return -1;
    double sum = 0;
    for (size_t i = from; i < to; i++)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}
