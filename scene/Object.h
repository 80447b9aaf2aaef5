#pragma once
// A drawable frame: a colour, an optional texture, the parent of an attached camera, light and
// sound, and up to five heads-up-display texts kept up to date from its placement. The vertex
// data belongs to the shapes (Box, Cylinder, Grid).
#include "core/Frame.h"

class iCamera;
class iLight;
class iSound;
class iText;
class iTexture;

// Writes the text to show for a frame into a 256-character buffer and returns it; the axis text
// forms of core/Frame.h fit.
using TextProducer = wchar_t* (*)(wchar_t* buffer, const iFrame* frame);

class iObject : public Frame {
public:
    virtual iObject* clone() const = 0;
    virtual void bindText(iText* text, TextProducer producer) = 0;
    virtual void attachCamera(iCamera* camera) = 0;
    virtual void attachLight(iLight* light) = 0;
    virtual void attachSound(iSound* sound) = 0;
    // flags 0 keeps the previous texture filter flags.
    virtual void attachTexture(iTexture* texture, unsigned flags = 0) = 0;
    // Draws when the object's opacity matches the pass: opaque objects in the opaque pass only.
    virtual void draw(bool opaque) = 0;
    virtual Colour colour() const = 0;
    virtual void refreshTexts() = 0;
    virtual void suspend() = 0;
    virtual void release() = 0;
    virtual void Delete() = 0;
    virtual void drawShape(iTexture* texture, unsigned flags) = 0;
};

iObject* Clone(const iObject* object);

constexpr unsigned DEFAULT_TEXTURE_FLAGS = 18; // linear minification and magnification
constexpr int MAX_OBJECT_TEXTS = 5;

// The part every shape shares; the shapes add the vertex data and the drawing.
class Object : public iObject {
    iTexture* texture = nullptr; // owned by the Scene
    iSound* sound = nullptr;
    iLight* light = nullptr;
    iCamera* camera = nullptr;
    Colour colour_;
    unsigned textureFlags = DEFAULT_TEXTURE_FLAGS;
    int textCount = 0;
    iText* texts[MAX_OBJECT_TEXTS] = {};
    TextProducer producers[MAX_OBJECT_TEXTS] = {};

    void registerWithScene();

protected:
    explicit Object(const Colour& colour);
    // A copy is registered anew and shares the texture; it has no attachments and no bindings.
    Object(const Object& source);

public:
    Object& operator=(const Object&) = delete;
    ~Object() override;

    iObject* clone() const override { return nullptr; }
    void bindText(iText* text, TextProducer producer) override;
    void attachCamera(iCamera* camera) override;
    void attachLight(iLight* light) override;
    void attachSound(iSound* sound) override;
    void attachTexture(iTexture* texture, unsigned flags = 0) override;
    void draw(bool opaque) override;
    Colour colour() const override { return colour_; }
    void refreshTexts() override;
    void Delete() override { delete this; }

    // For tests and the game's own checks.
    unsigned getTextureFlags() const { return textureFlags; }
    iTexture* getTexture() const { return texture; }
    int getTextCount() const { return textCount; }
};
