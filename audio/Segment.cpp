#include "audio/Segment.h"
#include "audio/Sound.h"
#include "audio/SoundCard.h"
#include "audio/SoundOutput.h"
#include "core/Error.h"

#include <set>
#include <string>

namespace {

constexpr float MIN_DISTANCE = 10.0f;
constexpr int CONE_OUTSIDE_VOLUME = -10000; // silent outside the cone
constexpr float CONE_INSIDE_SHARE = 0.67f;

// A sound that cannot be played is reported once and the game goes on without it until the next
// reconfiguration: a box at every start (and a looping sound starts again at every focus gain)
// would leave the player nothing but boxes. The files that failed to load are not read again;
// the other failures (no voice left) are retried quietly.
std::set<std::wstring> failedFiles; // full paths
std::set<std::wstring> reported;    // message and file name

void reportOnce(const wchar_t* text, const wchar_t* file) {
    if (reported.insert(std::wstring(text) + file).second)
        error(text, file);
}

class Segment : public iSegment {
    iSoundClip* segment = nullptr;
    iSoundPath* path = nullptr;
    // The path's 3-D voice; held only for a path of the segment's own.
    iSoundPath* buffer3D = nullptr;

public:
    Segment() = default;
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;

    ~Segment() override {
        // The shared ambient bus carries other sounds on: only a path of our own is silenced.
        if (path && buffer3D)
            path->activate(false);
        release();
    }

    iSegment* clone() const override { return new Segment(); }

    bool load(iSound* sound, bool ambient, bool continuous) override {
        iSoundOutput* performance = soundCardPerformance();
        if (!performance)
            return false;
        bool ok = true;
        if (ambient) {
            if (!path) {
                path = soundCardAmbientPath();
                if (path)
                    path->addRef();
            }
        } else {
            if (!path) {
                path = performance->create3DPath();
                if (!path) {
                    reportOnce(L"Segment::10 Couldn't make audio path for sound file ",
                               sound->fileName());
                    release();
                    ok = false;
                }
            }
            if (ok && !buffer3D) {
                buffer3D = path;
                buffer3D->addRef();
            }
        }
        if (ok && !segment) {
            if (failedFiles.count(sound->fullPath()))
                return false;
            iSoundLoader* loader = soundCardLoader();
            std::string reason = "no sound loader";
            segment = loader ? loader->load(filePath(sound->fullPath()).c_str(), reason) : nullptr;
            if (!segment) {
                failedFiles.insert(sound->fullPath());
                // The file's name, then why, as the picture reports say it.
                const std::wstring named =
                    std::wstring(sound->fileName()) + L": " + fromUtf8(reason);
                reportOnce(L"Segment::14 Couldn't load sound file ", named.c_str());
                return false;
            }
        }
        if (ok) {
            segment->setRepeats(continuous);
        }
        if (ok && buffer3D) {
            buffer3D->setMinDistance(MIN_DISTANCE);
            buffer3D->setConeOutsideVolume(CONE_OUTSIDE_VOLUME);
            const float a = sound->coneAngle();
            if (a != 0)
                buffer3D->setConeAngles(static_cast<int>(a * CONE_INSIDE_SHARE),
                                        static_cast<int>(a));
            sound->update();
        }
        return ok;
    }

    void update(iSound* sound) override {
        if (buffer3D) {
            buffer3D->setPosition(sound->position());
            buffer3D->setConeOrientation(sound->direction());
        }
    }

    void play(iSound* sound, bool ambient, bool continuous) override {
        if (!segment)
            load(sound, ambient, continuous);
        iSoundOutput* performance = soundCardPerformance();
        if (segment && path && performance) {
            // The shared ambient bus needs a voice of the output for every clip it plays.
            if (performance->play(segment, path))
                sound->showState(true);
            else
                reportOnce(L"Segment::10 Couldn't make audio path for sound file ",
                           sound->fileName());
        }
    }

    void stop(iSound* sound) override {
        iSoundOutput* performance = soundCardPerformance();
        if (segment) {
            if (performance)
                performance->stop(segment);
            sound->showState(false);
        }
    }

    void markStopped(iSound* sound) override { sound->showState(false); }

    void release() override {
        auto drop = [](auto*& p) {
            if (p)
                p->Release();
            p = nullptr;
        };
        drop(segment);
        drop(buffer3D);
        drop(path);
    }

    void Delete() override { delete this; }
};

} // namespace

iSegment* CreateSegment() {
    return new Segment();
}

void forgetSoundFailures() {
    failedFiles.clear();
    reported.clear();
}
