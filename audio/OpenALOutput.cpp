// The sound output on OpenAL Soft, the wave loader on libsndfile.
//
// One device and context make the output. A 3-D path is one source; the ambient bus gives every
// clip it plays a source of its own, relative to the listener and at its origin, and applies the
// bus's gain and pitch to all of them. 3-D settings wait in the paths and the listener until the
// sound card's commit applies them together inside one deferred-update batch.
#define AL_ALEXT_PROTOTYPES
#include "audio/SoundOutput.h"
#include "audio/SoundOutputSeam.h"
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sndfile.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int SILENCE = -10000; // hundredths of a decibel
constexpr int MAX_CHANNELS = 8; // more is no sound file of ours but a damaged header

// A new source, or 0 when the output has none left (OpenAL Soft's source limit).
ALuint newSource() {
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    return alGetError() == AL_NO_ERROR ? source : 0;
}

// Volume in hundredths of a decibel to a linear gain; the bottom of the range is true silence.
float gainOf(int volume) {
    if (volume <= SILENCE)
        return 0.0f;
    return std::min(1.0f, std::pow(10.0f, static_cast<float>(volume) / 2000.0f));
}

// The world is left-handed, OpenAL right-handed: z turns round on the way in.
void toAL(const Vector& v, ALfloat out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

template <typename T> class Counted : public T {
    int refs = 1;

public:
    void addRef() override { refs++; }
    void Release() override {
        if (--refs == 0)
            delete this;
    }
};

class Output;
class Clip;

// One OpenAL source and the clip it currently carries.
struct Voice {
    ALuint source = 0;
    Clip* clip = nullptr;
};

class Clip : public Counted<iSoundClip> {
    Output* output;
    std::vector<short> samples; // interleaved, 1 or 2 channels
    int channels;
    int rate;
    ALuint native = 0; // the file's own channels, for the ambient bus
    ALuint mono = 0;   // a mono mix-down: OpenAL places only mono sources in 3-D

    ALuint upload(const std::vector<short>& data, int count) {
        ALuint b = 0;
        alGenBuffers(1, &b);
        alBufferData(b, count == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(),
                     static_cast<ALsizei>(data.size() * sizeof(short)), rate);
        return b;
    }

public:
    bool forever = false;

    Clip(Output* o, std::vector<short> data, int ch, int r);
    ~Clip() override;
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    void dropBuffers() {
        if (native)
            alDeleteBuffers(1, &native);
        if (mono)
            alDeleteBuffers(1, &mono);
        native = mono = 0;
    }
    void setRepeats(bool f) override { forever = f; }

    ALuint buffer(bool positioned) {
        if (positioned && channels > 1) {
            if (!mono) {
                std::vector<short> mix(samples.size() / 2);
                for (size_t i = 0; i < mix.size(); i++)
                    mix[i] = static_cast<short>((samples[2 * i] + samples[2 * i + 1]) / 2);
                mono = upload(mix, 1);
            }
            return mono;
        }
        if (!native)
            native = upload(samples, channels);
        return native;
    }
};

class Path : public Counted<iSoundPath> {
protected:
    Output* output;

public:
    explicit Path(Output* o);
    ~Path() override;
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;
    virtual std::vector<Voice>& voices() = 0;
    virtual Voice* voiceFor(Clip* clip) = 0;
    virtual bool positioned() const = 0;
    virtual void applyPending() {}
    void activate(bool active) override;
};

class AmbientBus : public Path {
    std::vector<Voice> playing;
    float gain = 1.0f;
    float pitch = 1.0f;
    unsigned rate;

    void applyTo(ALuint source) const {
        alSourcef(source, AL_GAIN, gain);
        alSourcef(source, AL_PITCH, pitch);
    }

public:
    AmbientBus(Output* o, unsigned outputRate) : Path(o), rate(outputRate) {}
    ~AmbientBus() override;
    std::vector<Voice>& voices() override { return playing; }
    bool positioned() const override { return false; }
    Voice* voiceFor(Clip* clip) override;
    void setVolume(int volume) override;
    void setFrequency(unsigned frequency) override;
    unsigned frequency() const override { return rate; }
    void setMinDistance(float) override {}
    void setConeOutsideVolume(int) override {}
    bool setConeAngles(int, int) override { return false; }
    void setPosition(const Vector&) override {}
    void setConeOrientation(const Vector&) override {}
};

class Path3D : public Path {
    std::vector<Voice> one;
    unsigned rate;
    bool applied = false;
    std::optional<float> minDistance, outsideGain;
    std::optional<std::pair<int, int>> cone;
    std::optional<Vector> place, heading;

public:
    Path3D(Output* o, unsigned outputRate);
    ~Path3D() override;
    bool hasVoice() const { return one[0].source != 0; }
    std::vector<Voice>& voices() override { return one; }
    bool positioned() const override { return true; }
    Voice* voiceFor(Clip*) override { return &one[0]; }
    void applyPending() override;
    bool needsFirstPlacement() const { return !applied; }
    void setVolume(int volume) override;
    void setFrequency(unsigned frequency) override;
    unsigned frequency() const override { return rate; }
    void setMinDistance(float d) override { minDistance = d; }
    void setConeOutsideVolume(int v) override { outsideGain = gainOf(v); }
    bool setConeAngles(int inside, int outside) override {
        // Cone angles are whole turns at most, as the original output required.
        if (inside < 0 || outside < 0 || inside > 360 || outside > 360)
            return false;
        cone = {inside, outside};
        return true;
    }
    void setPosition(const Vector& p) override { place = p; }
    void setConeOrientation(const Vector& d) override { heading = d; }
};

class Listener : public Counted<iSoundListener> {
    Output* output;
    std::optional<Vector> place;
    std::optional<std::pair<Vector, Vector>> pose;
    std::optional<float> metres;

public:
    explicit Listener(Output* o);
    ~Listener() override;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    void setDistanceFactor(float m) override { metres = m; }
    void setPosition(const Vector& p) override { place = p; }
    void setOrientation(const Vector& front, const Vector& top) override { pose = {front, top}; }
    void setGain(float gain) override;
    void applyPending(bool efx);
};

class Output : public Counted<iSoundOutput> {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    unsigned rate = 0;
    bool efx = false;
    std::vector<Path*> paths;
    std::vector<Clip*> clips;
    Listener* ear = nullptr;

public:
    Output() = default;
    ~Output() override { closeDown(); }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Every call into OpenAL goes through here first: true while the device is open.
    bool use() const {
        if (!context)
            return false;
        if (alcGetCurrentContext() != context)
            alcMakeContextCurrent(context);
        return true;
    }

    void adopt(Path* p) { paths.push_back(p); }
    void forget(Path* p) { paths.erase(std::remove(paths.begin(), paths.end(), p), paths.end()); }
    void adopt(Clip* c) { clips.push_back(c); }
    void forget(Clip* c) {
        clips.erase(std::remove(clips.begin(), clips.end(), c), clips.end());
        // No source may keep a buffer that is about to go.
        for (Path* p : paths)
            for (Voice& v : p->voices())
                if (v.clip == c) {
                    if (use()) {
                        alSourceStop(v.source);
                        alSourcei(v.source, AL_BUFFER, 0);
                    }
                    v.clip = nullptr;
                }
    }
    void forget(Listener* l) {
        if (ear == l)
            ear = nullptr;
    }

    bool open() override {
        if (context)
            return true;
        device = alcOpenDevice(nullptr);
        if (!device)
            return false;
        context = alcCreateContext(device, nullptr);
        if (!context || !alcMakeContextCurrent(context)) {
            if (context)
                alcDestroyContext(context);
            context = nullptr;
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        rate = frequency > 0 ? static_cast<unsigned>(frequency) : 44100;
        efx = alcIsExtensionPresent(device, "ALC_EXT_EFX");
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return true;
    }

    bool connected() override {
        if (!device)
            return false;
        // Without the extension a device cannot tell it was lost.
        if (!alcIsExtensionPresent(device, "ALC_EXT_disconnect"))
            return true;
        ALCint there = ALC_TRUE;
        alcGetIntegerv(device, ALC_CONNECTED, 1, &there);
        return there != ALC_FALSE;
    }

    iSoundPath* createAmbientPath() override {
        return use() ? new AmbientBus(this, rate) : nullptr;
    }
    iSoundPath* create3DPath() override {
        if (!use())
            return nullptr;
        auto* const path = new Path3D(this, rate);
        if (path->hasVoice())
            return path;
        path->Release();
        return nullptr;
    }
    iSoundListener* listener() override {
        if (!use())
            return nullptr;
        if (ear) {
            ear->addRef();
            return ear;
        }
        return ear = new Listener(this);
    }

    bool play(iSoundClip* c, iSoundPath* p) override {
        auto* clip = static_cast<Clip*>(c);
        auto* path = static_cast<Path*>(p);
        if (!use() || !clip || !path)
            return false;
        // A voice heard for the first time starts where it belongs, not at the origin.
        if (path->positioned() && static_cast<Path3D*>(path)->needsFirstPlacement())
            path->applyPending();
        Voice* v = path->voiceFor(clip);
        if (!v)
            return false;
        alSourceStop(v->source);
        alSourcei(v->source, AL_BUFFER, static_cast<ALint>(clip->buffer(path->positioned())));
        alSourcei(v->source, AL_LOOPING, clip->forever ? AL_TRUE : AL_FALSE);
        v->clip = clip;
        alSourcePlay(v->source);
        return true;
    }

    void stop(iSoundClip* c) override {
        if (!use())
            return;
        for (Path* p : paths)
            for (Voice& v : p->voices())
                if (v.clip == c)
                    alSourceStop(v.source);
    }

    void stopAll() override {
        if (!use())
            return;
        for (Path* p : paths)
            for (Voice& v : p->voices())
                alSourceStop(v.source);
    }

    void commit() override {
        if (!use())
            return;
        alDeferUpdatesSOFT();
        for (Path* p : paths)
            p->applyPending();
        if (ear)
            ear->applyPending(efx);
        alProcessUpdatesSOFT();
    }

    void closeDown() override {
        if (!context)
            return;
        stopAll();
        // Objects still held elsewhere stay valid but inert; their OpenAL names go with the
        // context.
        for (Path* p : paths)
            for (Voice& v : p->voices()) {
                alSourcei(v.source, AL_BUFFER, 0);
                alDeleteSources(1, &v.source);
                v.source = 0;
                v.clip = nullptr;
            }
        for (Clip* c : clips)
            c->dropBuffers();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        context = nullptr;
        alcCloseDevice(device);
        device = nullptr;
    }
};

// Paths, clips and the listener each hold the output, so it outlives them.

Clip::Clip(Output* o, std::vector<short> data, int ch, int r)
    : output(o), samples(std::move(data)), channels(ch), rate(r) {
    output->addRef();
    output->adopt(this);
}

Clip::~Clip() {
    output->forget(this);
    if (output->use())
        dropBuffers();
    output->Release();
}

Path::Path(Output* o) : output(o) {
    output->addRef();
    output->adopt(this);
}

Path::~Path() {
    output->forget(this);
    output->Release();
}

void Path::activate(bool active) {
    if (!active && output->use())
        for (Voice& v : voices())
            alSourceStop(v.source);
}

AmbientBus::~AmbientBus() {
    if (output->use())
        for (Voice& v : playing) {
            alSourceStop(v.source);
            alDeleteSources(1, &v.source);
        }
}

Voice* AmbientBus::voiceFor(Clip* clip) {
    for (Voice& v : playing)
        if (v.clip == clip)
            return &v;
    // A stopped voice whose clip has gone is reused before a new source is made.
    for (Voice& v : playing)
        if (!v.clip)
            return &v;
    Voice v;
    v.source = newSource();
    if (!v.source)
        return nullptr;
    alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(v.source, AL_POSITION, 0, 0, 0);
    alSourcef(v.source, AL_ROLLOFF_FACTOR, 0);
    applyTo(v.source);
    playing.push_back(v);
    return &playing.back();
}

void AmbientBus::setVolume(int volume) {
    gain = gainOf(volume);
    if (output->use())
        for (Voice& v : playing)
            applyTo(v.source);
}

void AmbientBus::setFrequency(unsigned frequency) {
    // 0 plays at the original rate.
    pitch = frequency ? static_cast<float>(frequency) / static_cast<float>(rate) : 1.0f;
    if (output->use())
        for (Voice& v : playing)
            applyTo(v.source);
}

Path3D::Path3D(Output* o, unsigned outputRate) : Path(o), one(1), rate(outputRate) {
    one[0].source = newSource();
}

Path3D::~Path3D() {
    if (output->use() && one[0].source) {
        alSourceStop(one[0].source);
        alDeleteSources(1, &one[0].source);
    }
}

void Path3D::applyPending() {
    const ALuint s = one[0].source;
    ALfloat v[3];
    if (minDistance)
        alSourcef(s, AL_REFERENCE_DISTANCE, *minDistance);
    if (outsideGain)
        alSourcef(s, AL_CONE_OUTER_GAIN, *outsideGain);
    if (cone) {
        alSourcef(s, AL_CONE_INNER_ANGLE, static_cast<float>(cone->first));
        alSourcef(s, AL_CONE_OUTER_ANGLE, static_cast<float>(cone->second));
    }
    if (place) {
        toAL(*place, v);
        alSourcefv(s, AL_POSITION, v);
    }
    if (heading) {
        toAL(*heading, v);
        alSourcefv(s, AL_DIRECTION, v);
    }
    minDistance.reset();
    outsideGain.reset();
    cone.reset();
    place.reset();
    heading.reset();
    applied = true;
}

void Path3D::setVolume(int volume) {
    if (output->use())
        alSourcef(one[0].source, AL_GAIN, gainOf(volume));
}

void Path3D::setFrequency(unsigned frequency) {
    if (output->use())
        alSourcef(one[0].source, AL_PITCH,
                  frequency ? static_cast<float>(frequency) / static_cast<float>(rate) : 1.0f);
}

Listener::Listener(Output* o) : output(o) {
    output->addRef();
}

Listener::~Listener() {
    output->forget(this);
    output->Release();
}

void Listener::setGain(float gain) {
    if (output->use())
        alListenerf(AL_GAIN, std::clamp(gain, 0.0f, 1.0f));
}

void Listener::applyPending(bool efx) {
    ALfloat v[6];
    if (metres && efx)
        alListenerf(AL_METERS_PER_UNIT, *metres);
    if (place) {
        toAL(*place, v);
        alListenerfv(AL_POSITION, v);
    }
    // A heading without a usable up direction (a camera not placed yet) keeps the last pose.
    if (pose && length(cross(pose->first, pose->second)) > 1e-6f) {
        toAL(pose->first, v);
        toAL(pose->second, v + 3);
        alListenerfv(AL_ORIENTATION, v);
    }
    metres.reset();
    place.reset();
    pose.reset();
}

// Clips are made for the output the loader reads for.
class Loader : public Counted<iSoundLoader> {
    Output* current;

public:
    explicit Loader(Output* o) : current(o) { current->addRef(); }
    ~Loader() override { current->Release(); }
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    iSoundClip* load(const char* file, std::string& reason) override;
};

iSoundClip* Loader::load(const char* file, std::string& reason) {
    if (!current->use()) {
        reason = "the sound output is closed";
        return nullptr;
    }
    // The system's own words for a file that cannot be opened, as the other file reports give.
#ifdef O_CLOEXEC
    const int probe = open(file, O_RDONLY | O_CLOEXEC);
#else // Windows: the one child the game starts inherits only the handles it is given
    const int probe = open(file, O_RDONLY);
#endif
    if (probe < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    ::close(probe);
    SF_INFO info{};
    SNDFILE* f = sf_open(file, SFM_READ, &info);
    if (!f) {
        reason = sf_strerror(nullptr);
        if (!reason.empty() && reason.back() == '.') // as the system's own reasons read
            reason.pop_back();
        return nullptr;
    }
    if (info.channels < 1 || info.channels > MAX_CHANNELS) {
        sf_close(f);
        reason = "it has " + std::to_string(info.channels) + " channels";
        return nullptr;
    }
    std::vector<short> data;
    int channels = info.channels;
    if (info.frames > 0 && channels > 0 && info.samplerate > 0) {
        std::vector<float> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(channels));
        const sf_count_t got = sf_readf_float(f, raw.data(), info.frames);
        // More than two channels are mixed down to one.
        const int out = channels > 2 ? 1 : channels;
        data.resize(static_cast<size_t>(got) * static_cast<size_t>(out));
        for (sf_count_t i = 0; i < got; i++)
            for (int c = 0; c < out; c++) {
                float s = 0;
                if (out == channels)
                    s = raw[static_cast<size_t>(i * channels + c)];
                else {
                    for (int k = 0; k < channels; k++)
                        s += raw[static_cast<size_t>(i * channels + k)];
                    s /= static_cast<float>(channels);
                }
                s = std::clamp(s, -1.0f, 1.0f);
                data[static_cast<size_t>(i * out + c)] =
                    static_cast<short>(std::lround(s * 32767.0f));
            }
        channels = out;
    }
    const int rate = info.samplerate;
    sf_close(f);
    if (data.empty()) {
        reason = "it holds no sound";
        return nullptr;
    }
    return new Clip(current, std::move(data), channels, rate);
}

} // namespace

namespace {
SoundOutputFactory replaced;
} // namespace

SoundOutputFactory setSoundOutputFactory(SoundOutputFactory factory) {
    const SoundOutputFactory previous = replaced;
    replaced = factory;
    return previous;
}

iSoundOutput* CreateSoundOutput() {
    return replaced.output ? replaced.output() : new Output();
}
iSoundLoader* CreateSoundLoader(iSoundOutput* output) {
    if (replaced.loader)
        return replaced.loader(output);
    return output ? new Loader(static_cast<Output*>(output)) : nullptr;
}
