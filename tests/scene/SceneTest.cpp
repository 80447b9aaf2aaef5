// Objects and the Scene coordinator without a device: the slot rule, the two passes, ownership,
// attachments, text bindings and the registration messages.
#include "scene/Scene.h"
#include "audio/Sound.h"
#include "core/Context.h"
#include "core/Slots.h"
#include "hud/HUD.h"
#include "hud/Text.h"
#include "scene/Light.h"
#include "scene/Lighting.h"
#include "scene/Object.h"
#include "scene/SceneProbe.h"
#include "scene/Shapes.h"
#include "scene/Texture.h"
#include "spatial/Camera.h"
#include "spatial/Viewing.h"
#include "tests/scene/ErrorLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An object whose shape only counts what the scene asks of it.
class Probe : public Object {
public:
    // These counters are read through the Probe pointers a test keeps, so a probe must still be
    // alive when they are checked. Deletion is counted outside the object, through the pointer
    // below.
    int drawn = 0, suspended = 0, released = 0;
    // Points at a counter owned by the test. The destructor writes through it, so the counter must
    // outlive every probe that holds it, including those the scene deletes.
    int* deletions = nullptr;
    explicit Probe(const Colour& c, int* d = nullptr) : Object(c), deletions(d) {}
    ~Probe() override {
        if (deletions)
            ++*deletions;
    }
    void suspend() override { ++suspended; }
    void release() override { ++released; }
    // Counts the draws that reach this shape and, when a shared list is set, appends the probe to
    // it. Comparing that list with an expected one checks the order across several probes, which
    // separate counters could not show.
    void drawShape(iTexture*, unsigned) override {
        ++drawn;
        if (order)
            order->push_back(this);
    }
    std::vector<Probe*>* order = nullptr; // every probe's draw, in turn
};

// Gives each test a fresh context and scene. Objects register themselves with the scene when
// constructed, which is why the tests create probes without ever adding them by hand.
class SceneTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iScene* scene = nullptr;

    void SetUp() override {
        // The log is shared between tests, so it is emptied first; otherwise the exact message
        // counts would include earlier reports.
        errorlog::clear();
        context = CreateContext();
        scene = CreateScene(context);
    }
    void TearDown() override {
        // A test may delete the scene itself and set the pointer to null; the check then prevents
        // a second deletion.
        if (scene)
            scene->Delete();
        context->Delete();
    }
};

// count() is one past the last occupied slot, not the number of items held. A hole in the middle
// therefore leaves it unchanged, while emptying the last slot pulls it back over every empty slot
// before it.
TEST(SlotRule, HolesAreFilledFirstAndTrailingHolesDropOut) {
    int items[6] = {};
    Slots<int, 5> slots;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(slots.add(&items[i]));
    EXPECT_FALSE(slots.add(&items[5]));
    EXPECT_EQ(slots.count(), 5);

    EXPECT_TRUE(slots.remove(&items[2]));
    EXPECT_EQ(slots.count(), 5);
    EXPECT_FALSE(slots.remove(&items[2]));
    // The only free slot is the hole at 2, so the sixth item lands there although the count
    // already stands at the capacity of 5.
    EXPECT_TRUE(slots.add(&items[5]));
    EXPECT_EQ(slots[2], &items[5]);

    EXPECT_TRUE(slots.remove(&items[4]));
    EXPECT_EQ(slots.count(), 4);
    EXPECT_TRUE(slots.remove(&items[3]));
    EXPECT_EQ(slots.count(), 3);

    // An item held twice leaves both of its slots at once.
    EXPECT_TRUE(slots.add(&items[0]));
    // Slots 0 to 2 are taken, so the second copy of items[0] goes to slot 3. Removing the item
    // then empties slot 0, which stays as a hole, and slot 3, which trails, so the count returns
    // to 3.
    EXPECT_EQ(slots.count(), 4);
    EXPECT_TRUE(slots.remove(&items[0]));
    EXPECT_EQ(slots[0], nullptr);
    EXPECT_EQ(slots.count(), 3);
    slots.remove(&items[1]);
    slots.remove(&items[5]);
    // Slots 0 and 1 were already holes, so emptying slot 2 drops the count from 3 straight to 0.
    EXPECT_EQ(slots.count(), 0);
    EXPECT_FALSE(slots.remove(&items[1]));
    EXPECT_EQ(slots.count(), 0);
    EXPECT_TRUE(slots.add(&items[3]));
    EXPECT_EQ(slots[0], &items[3]);
}

// Only an alpha of exactly 1 belongs to the opaque pass, draw(true). Both 0.999 and 1.5 go to the
// blended pass, draw(false), so no object is drawn in both passes or in neither.
TEST_F(SceneTest, EachObjectDrawsInItsOwnPass) {
    Probe* const opaque = new Probe(Colour(1, 1, 1, 1.0f));
    Probe* const nearly = new Probe(Colour(1, 1, 1, 0.999f));
    Probe* const over = new Probe(Colour(1, 1, 1, 1.5f));
    scene->draw(true);
    EXPECT_EQ(opaque->drawn, 1);
    EXPECT_EQ(nearly->drawn, 0);
    EXPECT_EQ(over->drawn, 0);
    scene->draw(false);
    EXPECT_EQ(opaque->drawn, 1);
    EXPECT_EQ(nearly->drawn, 1);
    EXPECT_EQ(over->drawn, 1);
}

TEST_F(SceneTest, OpaqueObjectsDrawNearestFirstBlendedInSlotOrder) {
    // The scene takes the eye position from the context, so distances are measured from x = 100
    // and not from the origin.
    context->setVector(CameraPosition, 100, 0, 0);
    std::vector<Probe*> order;
    // (x of the opaque ones' places: distances 60, 5, 30, 30 from the eye; the tie keeps slots)
    const float places[] = {160, 95, 130, 70};
    Probe* opaque[4];
    for (int i = 0; i < 4; ++i) {
        opaque[i] = new Probe(Colour(1, 1, 1, 1));
        opaque[i]->translate(places[i], 0, 0);
        opaque[i]->order = &order;
    }
    Probe* blended[2] = {new Probe(Colour(1, 1, 1, 0.5f)), new Probe(Colour(1, 1, 1, 0.5f))};
    // This one is 200 from the eye and the next is 1, so sorting nearest first would swap them.
    // Keeping slot order leaves the 300 one in front.
    blended[0]->translate(300, 0, 0);
    blended[1]->translate(101, 0, 0);
    for (Probe* b : blended)
        b->order = &order;
    scene->draw(true);
    EXPECT_EQ(order, (std::vector<Probe*>{opaque[1], opaque[2], opaque[3], opaque[0]}));
    order.clear();
    scene->draw(false);
    EXPECT_EQ(order, (std::vector<Probe*>{blended[0], blended[1]}));
}

TEST_F(SceneTest, FiftyFirstObjectIsRefusedNeverDrawnNorDeletedByTheScene) {
    int deletions = 0;
    std::vector<Probe*> probes;
    for (int i = 0; i < MAX_OBJECTS; ++i)
        probes.push_back(new Probe(Colour(), &deletions));
    EXPECT_EQ(objectCount(scene), 50);
    Probe* const refused = new Probe(Colour(), &deletions);
    EXPECT_EQ(errorlog::count("Object::01 Couldn't add the object to the Scene Coordinator"), 1);
    // One opaque pass is enough to draw every registered probe, because a default Colour falls in
    // that pass.
    scene->draw(true);
    scene->suspend();
    scene->release();
    EXPECT_EQ(refused->drawn, 0);
    EXPECT_EQ(refused->suspended, 0);
    EXPECT_EQ(refused->released, 0);
    for (Probe* p : probes) {
        EXPECT_EQ(p->drawn, 1);
        EXPECT_EQ(p->suspended, 1);
        EXPECT_EQ(p->released, 1);
    }
    // The scene never held this probe, so the test must delete it. Its removal finds no slot to
    // empty and leaves the other fifty where they were.
    refused->Delete();
    EXPECT_EQ(objectCount(scene), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(objectAt(scene, i), probes[i]);
    EXPECT_EQ(deletions, 1);

    scene->Delete(); // deletes the fifty
    // Cleared so that TearDown does not delete the scene again.
    scene = nullptr;
    // One for the refused probe and fifty for those the scene owned.
    EXPECT_EQ(deletions, 51);
    EXPECT_EQ(SceneAddress(), nullptr);
}

TEST_F(SceneTest, RemovingKeepsHolesUntilTheyTrail) {
    Probe* p[5];
    for (auto& x : p)
        x = new Probe(Colour());
    p[2]->Delete();
    EXPECT_EQ(objectCount(scene), 5);
    EXPECT_EQ(objectAt(scene, 2), nullptr);
    scene->draw(true); // the hole is skipped
    Probe* const next = new Probe(Colour());
    EXPECT_EQ(objectAt(scene, 2), next);
    // Slot 2 is occupied again, so the count falls from 5 to 4 to 3 and stops there.
    p[4]->Delete();
    p[3]->Delete();
    EXPECT_EQ(objectCount(scene), 3);
    EXPECT_FALSE(scene->removeObject(p[4]));
    // The first two deletions leave holes at 0 and 1 below the probe in slot 2. Deleting that one
    // last lets the count fall from 3 to 0.
    p[0]->Delete();
    p[1]->Delete();
    next->Delete();
    EXPECT_EQ(objectCount(scene), 0);
}

TEST_F(SceneTest, TexturesFollowTheSameRuleAndGoWithTheScene) {
    iTexture* textures[MAX_TEXTURES];
    for (auto& t : textures)
        t = CreateTexture(L"riddle1.bmp");
    EXPECT_EQ(textureCount(scene), 50);
    iTexture* const refused = CreateTexture(L"riddle2.bmp");
    EXPECT_EQ(errorlog::count("Texture 01: Couldn't add the texture to the Scene Coordinator"), 1);
    textures[10]->Delete();
    EXPECT_EQ(textureCount(scene), 50);
    EXPECT_EQ(textureAt(scene, 10), nullptr);
    // A clone registers itself like a new texture, so it takes the hole at 10 even though its
    // source was refused.
    iTexture* const filler = refused->clone();
    EXPECT_EQ(textureAt(scene, 10), filler);
    refused->Delete();
    scene->suspend();
    scene->release();
    // The scene deletes the other fifty (the sanitizer run checks none leaks or goes twice).
}

TEST_F(SceneTest, TextureFlagsAndTextBindings) {
    iObject* const box = CreateBox(0, 0, 0, 1, 1, 1, Colour());
    Object* const object = dynamic_cast<Object*>(box);
    ASSERT_NE(object, nullptr);
    iTexture* const texture = CreateTexture(L"zombie_1.bmp");
    EXPECT_EQ(object->getTextureFlags(), DEFAULT_TEXTURE_FLAGS);
    box->attachTexture(texture, 0);
    // A flags argument of 0 is not stored as it stands: the object reports 18 afterwards, whereas
    // the explicit 8 below is kept.
    EXPECT_EQ(object->getTextureFlags(), 18u);
    EXPECT_EQ(object->getTexture(), texture);
    box->attachTexture(texture, 8);
    EXPECT_EQ(object->getTextureFlags(), 8u);
    // Passing null detaches the texture but leaves the flags at 8.
    box->attachTexture(nullptr, 0);
    EXPECT_EQ(object->getTexture(), nullptr);
    EXPECT_EQ(object->getTextureFlags(), 8u);

    iHUD* const hud = CreateHUD(context);
    iText* texts[6];
    for (auto& t : texts)
        t = CreateText(0, 0, 1, 1, 0, nullptr);
    box->bindText(texts[0], xAxisText);
    box->bindText(texts[1], zAxisText);
    box->bindText(texts[2], nullptr); // skipped when refreshed
    box->bindText(nullptr, xAxisText);
    box->bindText(texts[4], positionText);
    box->bindText(texts[5], positionText); // a sixth: ignored
    // The binding with a null function and the one with a null text each use up one of the five
    // places, which is why the sixth call finds none left.
    EXPECT_EQ(object->getTextCount(), 5);
    // A quarter turn takes the box's x axis to +z and its z axis to -x, and the axis texts show
    // them multiplied by 100. The box turns about its own centre, so the position text is
    // unaffected.
    box->rotateY(3.14159265f / 2);
    box->translate(1, 2, 3);
    // The centre is now at (1.5, 2.5, 3.5) and the text drops the fractions, giving 1, 2, 3.
    box->refreshTexts();
    EXPECT_STREQ(texts[0]->getText(), L"0, 0, 100");
    EXPECT_STREQ(texts[1]->getText(), L"-100, 0, 0");
    EXPECT_EQ(texts[2]->getText(), nullptr);
    EXPECT_STREQ(texts[4]->getText(), L"1, 2, 3"); // the box's centre was at (0.5, 0.5, 0.5)
    EXPECT_EQ(texts[5]->getText(), nullptr);
    hud->Delete();
}

TEST_F(SceneTest, CloneSharesTheTextureOnlyAndRegistersAnew) {
    iLighting* const lighting = CreateLighting(context);
    iViewing* const viewing = CreateViewing(context);
    iHUD* const hud = CreateHUD(context);
    iObject* const box = CreateBox(0, 0, 0, 2, 2, 2, Colour(1, 0, 0, 0.5f));
    iTexture* const texture = CreateTexture(L"zombie_2.bmp");
    box->attachTexture(texture, 8);
    iLight* const light =
        CreatePointLight(Colour(), Colour(), Colour(), context, 100, false, 1, 0, 0);
    // Once attached, this place is relative to the box, so the light's x is 0 plus the box's
    // centre: 1 at creation, 6 after the move by 5.
    light->translate(0, 10, 0);
    box->attachLight(light);
    iCamera* const camera = CreateCamera(context);
    box->attachCamera(camera);
    box->bindText(CreateText(0, 0, 1, 1, 0, nullptr), xAxisText);
    box->bindText(CreateText(0, 0, 1, 1, 0, nullptr), yAxisText);
    box->translate(5, 0, 0);
    EXPECT_NEAR(light->position().x, 6, 1e-5); // rides on the box (its centre is now at 6)

    iObject* const copy = Clone(box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(objectAt(scene, 1), copy);
    const Object* const o = dynamic_cast<const Object*>(copy);
    EXPECT_EQ(o->getTexture(), texture);
    EXPECT_EQ(o->getTextureFlags(), 8u);
    // Text bindings stay with the original; the copy starts with none, though it keeps the
    // texture, flags, colour and place.
    EXPECT_EQ(o->getTextCount(), 0);
    EXPECT_FLOAT_EQ(copy->colour().a, 0.5f);
    EXPECT_FLOAT_EQ(copy->position().x, 6);
    box->Delete();
    // The copy keeps slot 1, so the original leaves a hole at 0 and the copy does not move down.
    EXPECT_EQ(objectAt(scene, 0), nullptr);
    EXPECT_EQ(Clone(static_cast<const iObject*>(nullptr)), nullptr);

    // The light and the camera outlive the box in their coordinators; detach them first.
    light->attachTo(nullptr);
    camera->attachTo(nullptr);
    // These three coordinators were created with the context, so they must go before TearDown
    // deletes it.
    hud->Delete();
    viewing->Delete();
    lighting->Delete();
}

TEST_F(SceneTest, SoundsAcceptAParentOnlyWhenMadeToFollowOne) {
    iObject* const box = CreateBox(0, 0, 0, 20, 20, 20, Colour());
    iSound* const attached = CreateSound(L"background.wav", ATTACHED_SOUND, false, false, 0);
    iSound* const local = CreateSound(L"background.wav", LOCAL_SOUND, false, false, 0);
    attached->translate(1, 2, 3);
    local->translate(1, 2, 3);
    box->attachSound(attached);
    box->attachSound(local);
    box->attachSound(nullptr);
    box->translate(100, 0, 0);
    // The box starts with its centre at 10 on each axis. After the move, x is 110 + 1 = 111 and y
    // is 10 + 2 = 12, while the local sound ignores the attachment and stays at 1.
    EXPECT_NEAR(attached->position().x, 111, 1e-4); // the box's centre (110) carries it
    EXPECT_NEAR(attached->position().y, 12, 1e-4);
    EXPECT_NEAR(local->position().x, 1, 1e-4);
    // No audio coordinator here: the sounds report it and are ours to delete.
    attached->Delete();
    local->Delete();
}

// Uses plain TEST rather than the fixture, so no scene exists while the box is made.
TEST(ObjectWithoutScene, ReportsAndStillWorks) {
    errorlog::clear();
    iObject* const box = CreateBox(0, 0, 0, 80, 50, 1, Colour());
    EXPECT_FLOAT_EQ(box->position().x, 40);
    iObject* const copy = box->clone();
    box->Delete();
    copy->Delete();
    // The box and its clone each try to register when made and to unregister when deleted, so each
    // message appears twice.
    EXPECT_EQ(errorlog::count("Object::00 Couldn't access the Scene Coordinator"), 2);
    EXPECT_EQ(errorlog::count("Object::90 Couldn't access the Scene Coordinator"), 2);
}

} // namespace
