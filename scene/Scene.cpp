#include "scene/Scene.h"

#include "core/Context.h"
#include "core/Math.h"
#include "core/Slots.h"
#include "scene/Object.h"
#include "scene/Texture.h"

#include <utility>

namespace {

iScene* address = nullptr;

class Scene : public iScene {
    iContext* const context; // kept for the items' sake; the scene reads the camera's place
    struct Near {
        float distance; // squared, from the eye
        iObject* object;
    };
    Near byDistance[MAX_OBJECTS] = {};
    Slots<iObject, MAX_OBJECTS> objects;
    Slots<iTexture, MAX_TEXTURES> textures;

public:
    explicit Scene(iContext* c) : context(c) { address = this; }
    ~Scene() override {
        // Each item is taken out before it goes, so an item held twice is deleted once.
        objects.each([this](iObject* object) {
            objects.remove(object);
            object->Delete();
        });
        textures.each([this](iTexture* texture) {
            textures.remove(texture);
            texture->Delete();
        });
        if (address == this)
            address = nullptr;
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool addTexture(iTexture* texture) override { return texture && textures.add(texture); }
    bool addObject(iObject* object) override { return object && objects.add(object); }
    bool removeTexture(iTexture* texture) override { return textures.remove(texture); }
    bool removeObject(iObject* object) override { return objects.remove(object); }

    void draw(bool opaque) override {
        if (!opaque) {
            objects.each([](iObject* object) { object->draw(false); });
            return;
        }
        // Opaque objects nearest first, so that the depth test spares the shading of what they
        // hide (the pictures brought up in front of the player stand before one another).
        const Vector eye = context->getVector(CameraPosition);
        int n = 0;
        objects.each([&](iObject* object) {
            const Vector p = object->position();
            const Vector d{p.x - eye.x, p.y - eye.y, p.z - eye.z};
            byDistance[n++] = {dot(d, d), object};
        });
        // Insertion sort: few objects, nothing allocated, equal distances keep the slot order.
        for (int i = 1; i < n; ++i)
            for (int j = i; j > 0 && byDistance[j].distance < byDistance[j - 1].distance; --j)
                std::swap(byDistance[j], byDistance[j - 1]);
        for (int i = 0; i < n; ++i)
            byDistance[i].object->draw(true);
    }
    void suspend() override {
        objects.each([](iObject* object) { object->suspend(); });
        textures.each([](iTexture* texture) { texture->suspend(); });
    }
    void release() override {
        objects.each([](iObject* object) { object->release(); });
        textures.each([](iTexture* texture) { texture->release(); });
    }
    int objectCount() const { return objects.count(); }
    iObject* objectAt(int slot) const {
        return slot >= 0 && slot < objects.count() ? objects[slot] : nullptr;
    }
    int textureCount() const { return textures.count(); }
    iTexture* textureAt(int slot) const {
        return slot >= 0 && slot < textures.count() ? textures[slot] : nullptr;
    }
    void Delete() override { delete this; }
};

} // namespace

// Declared for the tests in the probe header, which the game does not include.
int objectCount(const iScene* scene) {
    const auto* real = dynamic_cast<const Scene*>(scene);
    return real ? real->objectCount() : 0;
}
iObject* objectAt(const iScene* scene, int slot) {
    const auto* real = dynamic_cast<const Scene*>(scene);
    return real ? real->objectAt(slot) : nullptr;
}
int textureCount(const iScene* scene) {
    const auto* real = dynamic_cast<const Scene*>(scene);
    return real ? real->textureCount() : 0;
}
iTexture* textureAt(const iScene* scene, int slot) {
    const auto* real = dynamic_cast<const Scene*>(scene);
    return real ? real->textureAt(slot) : nullptr;
}

iScene* CreateScene(iContext* context) {
    return new Scene(context);
}
iScene* SceneAddress() {
    return address;
}
