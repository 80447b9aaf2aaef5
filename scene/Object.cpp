/*
 * Enrols objects with the scene, remembers what is attached to them and picks the pass in which
 * they draw. Building or copying an object registers it, and destroying it takes it out again. In
 * the pass that matches the opacity, draw reaches the shape's drawShape, which calls refreshTexts
 * once the graphic is drawn.
 */
#include "scene/Object.h"

#include "audio/Sound.h"
#include "core/Error.h"
#include "hud/Text.h"
#include "scene/Light.h"
#include "scene/Scene.h"
#include "spatial/Camera.h"

iObject* Clone(const iObject* object) {
    return object ? object->clone() : nullptr;
}

Object::Object(const Colour& colour) : colour_(colour) {
    registerWithScene();
}

Object::Object(const Object& source) : iObject(source) {
    registerWithScene();
    colour_ = source.colour_;
    textureFlags = source.textureFlags;
    texture = source.texture;
}

// Runs while the derived shape is still unbuilt, so the scene may store the pointer here but not
// call the object.
void Object::registerWithScene() {
    iScene* const scene = SceneAddress();
    if (!scene)
        error(L"Object::00 Couldn't access the Scene Coordinator");
    else if (!scene->addObject(this))
        error(L"Object::01 Couldn't add the object to the Scene Coordinator");
}

Object::~Object() {
    // The scene clears its address only after deleting its items, so objects deleted at its
    // shutdown still find it.
    if (iScene* const scene = SceneAddress())
        scene->removeObject(this);
    else
        error(L"Object::90 Couldn't access the Scene Coordinator");
}

void Object::bindText(iText* text, TextProducer producer) {
    if (textCount >= MAX_OBJECT_TEXTS)
        return;
    texts[textCount] = text;
    producers[textCount] = producer;
    ++textCount;
}

void Object::attachCamera(iCamera* c) {
    camera = c;
    if (c)
        c->attachTo(this);
}

void Object::attachLight(iLight* l) {
    light = l;
    if (l)
        l->attachTo(this);
}

void Object::attachSound(iSound* s) {
    sound = s;
    if (s)
        s->attachTo(this);
}

void Object::attachTexture(iTexture* t, unsigned flags) {
    texture = t;
    if (flags)
        textureFlags = flags;
}

void Object::draw(bool opaque) {
    // Exactly 1.0 is opaque; anything else, even above 1, goes to the blended pass.
    const bool isOpaque = colour_.a == 1.0f;
    if (isOpaque == opaque)
        drawShape(texture, textureFlags);
}

void Object::refreshTexts() {
    for (int i = 0; i < textCount; ++i)
        if (texts[i] && producers[i]) {
            // Lives for one text only, so the producer's result is valid just until this iteration
            // ends.
            wchar_t buffer[256] = {};
            texts[i]->set(producers[i](buffer, this));
        }
}
