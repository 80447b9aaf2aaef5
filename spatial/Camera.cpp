#include "spatial/Camera.h"

#include "core/Error.h"
#include "spatial/Viewing.h"

#include <algorithm>

namespace {

constexpr int STEP_PER_MS = 25; // movement amount per millisecond a key is held
// A frame walks at most this long: after a stall (a busy machine, a slow driver) a held key would
// otherwise carry the player through walls and out of the level in one step.
constexpr int MAX_WALK_MS = 100;
constexpr float FLOOR = -50;           // the camera never walks below this height
constexpr float TURN_FACTOR = 0.03f;   // with the constants below: 0.0675 degrees per mouse count
constexpr int PAD_FULL = 100;          // a stick at full deflection
constexpr float PAD_TURN_RATE = 0.12f; // degrees per millisecond with the look stick at full

// The player's sensitivity in hundredths as a factor of the mouse's turn, held to 0.25 to 4.
double mouseScale(int hundredths) {
    return std::clamp(hundredths, MIN_MOUSE_SENSITIVITY, MAX_MOUSE_SENSITIVITY) / 100.0;
}

enum MoveAction { FORWARD = 0, BACKWARD = 1, LEFT = 2, RIGHT = 3 };

class Camera : public iCamera {
    iContext* const context;
    iFrame* parent = nullptr;
    float yaw = 0;
    float pitch = 0;

public:
    explicit Camera(iContext* c) : context(c) {
        iViewing* const viewing = ViewingAddress();
        if (!viewing)
            error(L"Camera::00 Couldn't access the Viewing Coordinator");
        else if (!viewing->add(this))
            error(L"Camera::01 Couldn't add the camera to the Viewing Coordinator");
    }
    ~Camera() override {
        if (iViewing* const viewing = ViewingAddress())
            viewing->remove(this);
        else
            error(L"Camera::90 Couldn't access the Viewing Coordinator");
    }
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    void attachTo(iFrame* p) override { parent = p; }
    void Delete() override { delete this; }
    void update(int delta) override;
};

void Camera::update(int delta) {
    if (context->cameraLocked())
        return;

    const int walked = std::min(delta, MAX_WALK_MS);
    int forward = 0, sideways = 0;
    if (context->pressed(FORWARD))
        forward += STEP_PER_MS * walked;
    if (context->pressed(BACKWARD))
        forward -= STEP_PER_MS * walked;
    if (context->pressed(LEFT))
        sideways -= STEP_PER_MS * walked;
    if (context->pressed(RIGHT))
        sideways += STEP_PER_MS * walked;
    // A stick walks as far as its deflection, never faster than a key, keys and stick together.
    const int fullStep = STEP_PER_MS * walked;
    const auto walk = [fullStep](int steps, int deflection) {
        // No time walked (the clock did not move on): the stick adds nothing, and there is no
        // range to hold the keys' steps to.
        if (fullStep <= 0)
            return steps;
        const int total = steps + fullStep * deflection / PAD_FULL;
        return total > fullStep ? fullStep : (total < -fullStep ? -fullStep : total);
    };
    forward = walk(forward, context->get(PadForward));
    sideways = walk(sideways, context->get(PadSideways));

    Vector right(1, 0, 0), up(0, 1, 0), heading(0, 0, 1);

    // Worked in double from the single-precision factor, stored back as float.
    const double turn = static_cast<double>(TURN_FACTOR) * 10 / 1000 * 225 *
                        mouseScale(context->get(MouseSensitivity));
    const float mouseY = static_cast<float>(context->get(MouseY));
    yaw = static_cast<float>(yaw + degToRad(static_cast<float>(context->get(MouseX))) * turn);
    pitch =
        static_cast<float>(pitch + degToRad(context->get(InvertMouse) ? -mouseY : mouseY) * turn);
    // A stick turns at a rate: the angle grows with the time it is held.
    const float padTurn = PAD_TURN_RATE * static_cast<float>(delta) / PAD_FULL;
    yaw += degToRad(padTurn * static_cast<float>(context->get(PadYaw)));
    pitch += degToRad(padTurn * static_cast<float>(context->get(PadPitch)));

    if (yaw != 0 || pitch != 0) {
        Matrix m = ::rotation(up, yaw);
        heading *= m;
        right *= m;
        m = ::rotation(right, pitch);
        heading *= m;
        up *= m;
    }

    // Both steps stay in the horizontal plane: the y of the direction is dropped.
    if (sideways != 0) {
        const Vector w = (static_cast<float>(sideways) * 0.01f) * right;
        translate(w.x, 0, w.z * zDirection);
    }
    if (forward != 0) {
        // In floating point, so that short frames move as far per millisecond as long ones.
        const Vector w = (static_cast<float>(forward) * 10.0f / 1000.0f) * heading;
        translate(w.x, 0, w.z * zDirection);
        const float y = position().y;
        if (y <= FLOOR)
            translate(0, FLOOR - y, 0);
    }

    const Vector p = parent ? position() * parent->world() : position();
    context->setVector(CameraPosition, p.x, p.y, p.z);
    context->setVector(CameraHeading, heading.x, heading.y, heading.z);
    context->setVector(CameraUp, up.x, up.y, up.z);
}

} // namespace

iCamera* CreateCamera(iContext* context) {
    return new Camera(context);
}
