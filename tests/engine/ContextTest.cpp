/*
 * Exercises the context that holds the game's name tables, key bindings and input states. Each
 * test starts from the defaults of a newly created context, changes it through set, setState,
 * setString or setBinding, and reads the effect back through queries such as pressed or boundKeys.
 * Actions and keys are plain indices: a binding leads from an action to a key, and that key's
 * state, or a pad button for the action, decides whether the action is pressed.
 */
#include "core/Context.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// GoogleTest builds a new fixture for each test, so bindings and states set in one test cannot
// leak into the next. The fixture owns the context and gives it up through Delete.
struct ContextTest : ::testing::Test {
    iContext* context = CreateContext();
    ~ContextTest() override { context->Delete(); }
};

TEST_F(ContextTest, StartsWithTheGamesVocabularyAndDefaults) {
    EXPECT_EQ(context->get(ActionCount), 28);
    EXPECT_EQ(context->get(KeyCount), 80);
    EXPECT_EQ(context->get(SoundCount), 6);
    EXPECT_EQ(context->get(TriggerCount), 128);
    // Wrapping the result in std::wstring compares the characters; two bare pointers would be
    // compared by address.
    EXPECT_EQ(std::wstring(context->getString(KeyNames, 0)), L"A");
    EXPECT_EQ(std::wstring(context->getString(KeyNames, 35)), L"0");
    EXPECT_EQ(std::wstring(context->getString(KeyNames, 48)), L"Space");
    EXPECT_EQ(std::wstring(context->getString(KeyNames, 65)), L"Escape");
    EXPECT_EQ(std::wstring(context->getString(KeyNames, 79)), L"+");
    const wchar_t* const names[13] = {L"Walk forward",
                                      L"Walk back",
                                      L"Step left",
                                      L"Step right",
                                      L"Information panel",
                                      L"Flashlight",
                                      L"Turn the selected disc",
                                      L"Select the next disc",
                                      L"Examine",
                                      L"Answer 1",
                                      L"Answer 2",
                                      L"Answer 3",
                                      L"Answer 4"};
    for (int action = 0; action < 13; ++action)
        EXPECT_EQ(std::wstring(context->getString(ActionNames, action)), names[action]);
    for (int action = 13; action < 28; ++action) // they do nothing, so they go unnamed
        EXPECT_EQ(std::wstring(context->getString(ActionNames, action)), L"") << action;
    EXPECT_EQ(std::wstring(context->getString(SoundNames, 3)), L"Local Left");
    EXPECT_EQ(std::wstring(context->getString(SoundFiles, 5)), L"gameover.wav");
    // Entries without text must give an empty string and not null, because a std::wstring cannot
    // be built from a null pointer.
    EXPECT_EQ(std::wstring(context->getString(Modes, 9999)), L"");
    EXPECT_EQ(std::wstring(context->getString(Triggers, 1279)), L"");
    EXPECT_FALSE(context->cameraLocked());
    // Position is the action and value is the key: action 0 has key 22, which is W when A is 0,
    // and action 9 has key 26, which reads as 1.
    const int defaults[] = {22, 18, 0, 3, 5, 16, 19, 24, 17, 26, 27, 28, 29};
    for (int action = 0; action < 13; ++action)
        EXPECT_EQ(context->binding(action), defaults[action]) << action;
    for (int action = 13; action < 28; ++action)
        EXPECT_EQ(context->binding(action), NO_KEY) << action;
}

TEST_F(ContextTest, HelpTextsNameTheBoundKeys) {
    EXPECT_EQ(boundKey(context, 6), L"T");
    // Keys 26 to 29 follow one another in order, so the four names shrink to a range; two keys are
    // joined with "and" instead.
    EXPECT_EQ(boundKeys(context, 9, 12), L"1 to 4");
    EXPECT_EQ(boundKeys(context, 0, 1), L"W and S");
    context->setBinding(6, 6);
    EXPECT_EQ(boundKey(context, 6), L"G");
    // Action 6 already has key 6, so two actions may share a key. The run 26 to 29 is now broken,
    // and the names are listed one by one.
    context->setBinding(12, 6);
    EXPECT_EQ(boundKeys(context, 9, 12), L"1, 2, 3 and G");
    context->setBinding(9, 27);
    context->setBinding(10, 26);
    context->setBinding(12, 29);
    EXPECT_EQ(boundKeys(context, 9, 12), L"2, 1, 3 and 4"); // side by side, but out of order
    context->setBinding(13, 79);
    EXPECT_EQ(boundKey(context, 14), L"(none)");
}

TEST_F(ContextTest, PressedFollowsTheKeyBoundToTheAction) {
    EXPECT_FALSE(context->pressed(0));
    context->setState(KeyStates, 22, 1); // W
    EXPECT_TRUE(context->pressed(0));
    // W is still held down here, so the false result shows that the state is looked up through the
    // new binding.
    context->setBinding(0, 48); // Space
    EXPECT_FALSE(context->pressed(0));
    context->setState(KeyStates, 48, 1);
    EXPECT_TRUE(context->pressed(0));
}

TEST_F(ContextTest, APadsButtonPressesTheActionBesideItsKey) {
    context->setState(PadActions, 8, 1);
    EXPECT_TRUE(context->pressed(8));
    EXPECT_FALSE(context->pressed(7));
    context->setBinding(8, NO_KEY); // the pad plays an action that has no key
    EXPECT_TRUE(context->pressed(8));
    context->setState(PadActions, 8, 0);
    EXPECT_FALSE(context->pressed(8));
    context->setState(KeyStates, 24, 1); // Y, action 7's key, with the pad's button up
    EXPECT_TRUE(context->pressed(7));
}

TEST_F(ContextTest, UnboundOrOutOfRangeBindingsReadAsNotPressed) {
    // With each key held down, a false result below can come only from the binding itself.
    for (int key = 0; key < KEY_STATE_COUNT; ++key)
        context->setState(KeyStates, key, 1);
    EXPECT_FALSE(context->pressed(13)); // unbound from the start
    for (const int key : {-1, -500, 256, 100000}) {
        context->setBinding(1, key);
        EXPECT_FALSE(context->pressed(1)) << key;
    }
    // 255 is the last key index that still reads a state; 256 above already counts as not pressed.
    context->setBinding(1, 255);
    EXPECT_TRUE(context->pressed(1));
}

TEST_F(ContextTest, StringsAreCutAt255Characters) {
    const std::wstring longText(300, L'x');
    context->setString(Adapters, 3, longText.c_str());
    EXPECT_EQ(std::wstring(context->getString(Adapters, 3)), std::wstring(255, L'x'));
}

TEST_F(ContextTest, StateTablesAndTriggerReadThroughTheirIndices) {
    // Trigger holds an index into ControllerButtons, so button 7 answers both triggerPressed and
    // buttonPressed(7).
    context->set(Trigger, 7);
    EXPECT_FALSE(context->triggerPressed());
    context->setState(ControllerButtons, 7, 1);
    EXPECT_TRUE(context->triggerPressed());
    EXPECT_TRUE(context->buttonPressed(7));
    context->setState(MouseButtons, 1, 1);
    EXPECT_TRUE(context->mouseButtonPressed(1));
    EXPECT_FALSE(context->mouseButtonPressed(0));
    context->setState(CameraLock, 0, 1);
    EXPECT_TRUE(context->cameraLocked());
}

} // namespace
