// The HUD coordinator and its texts without a device: the rectangle rule, the slot table, the
// frame-rate counter, the toggle and the text boxes.
#include "hud/HUD.h"
#include "core/Context.h"
#include "hud/HUDProbe.h"
#include "hud/Text.h"
#include "tests/scene/ErrorLog.h"

#include <gtest/gtest.h>

namespace {

// The HUD is driven here through its public calls and a few probe functions, with no window and no
// real clock: time is whatever millisecond value a test passes to update, initialize, restore or
// reset. The fixture makes a context first and a HUD on it second. CreateText is never handed the
// HUD, yet the text turns up in its slot table, so a HUD must exist before the texts. Key presses
// go the other way round: a test writes the key's state into the context, and the HUD notices it
// at its next update.
class HUDTest : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iHUD* hud = nullptr;

    void SetUp() override {
        // The log is shared by the tests, so it is emptied first; otherwise the exact message
        // counts below would include those of an earlier test.
        errorlog::clear();
        context = CreateContext();
        hud = CreateHUD(context);
    }
    void TearDown() override {
        // The HUD goes before the context it was created on, and takes the texts still registered
        // with it along.
        if (hud)
            hud->Delete();
        context->Delete();
    }
    void holdToggle(bool down) {
        // Nothing happens in the HUD yet: a press or release takes effect when an update sees this
        // state, so a key put down and up between two updates would go unnoticed.
        context->setState(KeyStates, context->binding(HUD_TOGGLE_ACTION), down ? 1 : 0);
    }
};

TEST(HUDRectangle, RuleKeepsTheRectangleOnScreen) {
    struct Case {
        float x, y, w, h;
        float ex, ey, ew, eh;
    };
    const Case cases[] = {
        {0.01f, 0.01f, 0.43f, 0.43f, 0.01f, 0.01f, 0.43f, 0.43f}, // the default: unchanged
        {-1, 2, 0.3f, 0.3f, 0.01f, 0.69f, 0.3f, 0.3f},            // edges clamped, then moved in
        {0.5f, 0.5f, 0.1f, 0.05f, 0.5f, 0.5f, 0.2f, 0.2f},        // too small: 0.2
        {0.8f, 0.1f, 0.5f, 0.5f, 0.49f, 0.1f, 0.5f, 0.5f},        // too far right: moved left
        {0.3f, 0.3f, 1.5f, 0.99f, 0.3f, 0.3f, 0.69f, 0.69f},      // too wide to move: cut
    };
    for (const Case& c : cases) {
        // fitRectangle changes its arguments in place, so it works on copies and the table stays
        // constant.
        float x = c.x, y = c.y, w = c.w, h = c.h;
        fitRectangle(x, y, w, h);
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(x, c.ex, 1e-6);
        EXPECT_NEAR(y, c.ey, 1e-6);
        EXPECT_NEAR(w, c.ew, 1e-6);
        EXPECT_NEAR(h, c.eh, 1e-6);
    }
}

TEST_F(HUDTest, FreshHUDIsVisibleEmptyWithTheDefaultRectangle) {
    EXPECT_TRUE(hudVisible(hud));
    // The frame-rate text is added by initialize, which has not been called here, so the table is
    // still empty.
    EXPECT_EQ(textCount(hud), 0);
    EXPECT_FLOAT_EQ(hud->getX(), 0.01f);
    EXPECT_FLOAT_EQ(hud->getY(), 0.01f);
    EXPECT_FLOAT_EQ(hud->getWidth(), 0.43f);
    EXPECT_FLOAT_EQ(hud->getHeight(), 0.43f);
    EXPECT_EQ(HUDAddress(), hud);
}

// textCount is one past the last slot in use, not the number of live texts. Holes below that slot
// stay, and the count drops past them once the text above them is deleted.
TEST_F(HUDTest, SlotsKeepHolesAndRefuseTheFiftyFirst) {
    iText* texts[MAX_TEXTS];
    for (auto& t : texts)
        t = CreateText(0, 0, 1, 1, 0, L"x");
    EXPECT_EQ(textCount(hud), 50);
    // The refused text is still a working object that belongs to the caller. The HUD does not know
    // it, so it must be deleted by hand.
    iText* const refused = CreateText(0, 0, 1, 1, 0, L"refused");
    EXPECT_EQ(errorlog::count("Text::01 Couldn't add the text to the HUD Coordinator"), 1);
    EXPECT_EQ(textCount(hud), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(textAt(hud, i), texts[i]);
    refused->Delete(); // not registered: the table is unchanged
    EXPECT_EQ(textCount(hud), 50);

    // Deleting upwards opens holes beneath slot 49. When that last one goes, the count must fall
    // past all of them, from 50 to 5.
    for (int i = 5; i < 50; ++i)
        texts[i]->Delete();
    EXPECT_EQ(textCount(hud), 5);
    // Slots 2 and 3 become holes under slot 4, so the count stays 5. Deleting slot 4 then brings
    // it straight to 2, and the next text lands in slot 2.
    texts[2]->Delete();
    texts[3]->Delete();
    EXPECT_EQ(textCount(hud), 5);
    texts[4]->Delete();
    EXPECT_EQ(textCount(hud), 2);
    iText* const next = CreateText(0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(textAt(hud, 2), next);
    next->Delete();
    texts[0]->Delete();
    texts[1]->Delete();
    EXPECT_EQ(textCount(hud), 0);
    iText* const first = CreateText(0, 0, 1, 1, 0, nullptr);
    EXPECT_EQ(textAt(hud, 0), first);
    EXPECT_FALSE(hud->remove(nullptr));
    // first is deleted with the HUD.
}

TEST_F(HUDTest, FrameRateAtTheEndOfTheSecond) {
    // Initialize registers the frame-rate text and starts the measurement at 10000. The text has
    // no string until the first interval has closed.
    hud->initialize(10000);
    ASSERT_EQ(textCount(hud), 1);
    iText* const fps = textAt(hud, 0);
    EXPECT_EQ(fps->getText(), nullptr);
    EXPECT_EQ(fps->getFlags(), TEXT_RIGHT);
    for (int i = 1; i <= 59; ++i)
        hud->update(10000 + i * 10);
    hud->update(11000); // exactly a second: only counted
    EXPECT_EQ(hudFps(hud), 0);
    EXPECT_EQ(fps->getText(), nullptr);
    // The same 59 frames are measured again from 10000, this time closed at 1001 ms. An interval
    // closes only when more than 1000 ms have passed, and the rate is cut to a whole number, not
    // rounded: 58.94 gives 58.
    hud->reset(10000);
    for (int i = 1; i <= 59; ++i)
        hud->update(10000 + i * 10);
    hud->update(11001);
    EXPECT_EQ(hudFps(hud), 58); // 59 * 1000 / 1001
    EXPECT_STREQ(fps->getText(), L" 58 fps");
    // The closing frame is not counted in the next interval.
    hud->update(12002);
    EXPECT_EQ(hudFps(hud), 0);
    EXPECT_STREQ(fps->getText(), L" 0 fps");

    // Restore keeps the rate and restarts the measurement; reset clears it.
    for (int i = 1; i <= 30; ++i)
        hud->update(12002 + i);
    // 30 frames over 13010 - 12002 = 1008 ms make 29.76, cut to 29.
    hud->update(13010);
    EXPECT_EQ(hudFps(hud), 29);
    hud->restore(20000);
    EXPECT_EQ(hudFps(hud), 29);
    hud->update(20500);
    hud->update(21001);
    EXPECT_EQ(hudFps(hud), 0); // one frame counted over 1001 ms
    hud->reset(30000);
    EXPECT_EQ(hudFps(hud), 0);
}

// Each press of the toggle key acts once, however long it is held; a press within 500 ms of the
// last accepted one is ignored.
TEST_F(HUDTest, ToggleKeyActsOncePerPressAtMostEveryHalfSecond) {
    hud->initialize(0);
    holdToggle(true);
    hud->update(10000);
    EXPECT_FALSE(hudVisible(hud));
    // 10600 and 11200 are more than 500 ms after the accepted press at 10000, so here it is the
    // unbroken hold that prevents another toggle, not the time limit.
    for (const unsigned t : {10400u, 10500u, 10600u, 11200u}) {
        hud->update(t);
        EXPECT_FALSE(hudVisible(hud)) << "held at " << t;
    }
    holdToggle(false);
    // The release has to be seen by an update of its own; without this call the key would look
    // held from 10000 to 11400 and the new press would be missed.
    hud->update(11300);
    holdToggle(true);
    hud->update(11400);
    EXPECT_TRUE(hudVisible(hud)) << "a new press";
    holdToggle(false);
    hud->update(11500);
    holdToggle(true);
    hud->update(11900); // 500 after the last accepted press is not enough
    EXPECT_TRUE(hudVisible(hud));
    holdToggle(false);
    // The press ignored at 11900 is dropped, not kept for later: long after the half second the
    // HUD is still visible.
    hud->update(20000);
    EXPECT_TRUE(hudVisible(hud));
    // Visibility survives the lifecycle calls; the rate is still measured while hidden.
    holdToggle(true);
    hud->update(20100);
    holdToggle(false);
    hud->suspend();
    hud->restore(20200);
    hud->reset(20300);
    EXPECT_FALSE(hudVisible(hud));
    // The frames run from 20350 to 21300. The last falls exactly 1000 ms after the reset, so it is
    // counted without closing the interval; 21400 closes it.
    for (int i = 1; i <= 20; ++i)
        hud->update(20300 + i * 50);
    hud->update(21400);
    EXPECT_EQ(hudFps(hud), 18); // 20 frames over 1100 ms
}

TEST_F(HUDTest, TextBoxesFollowTheHUDRectangle) {
    // Coordinates are fractions of the HUD's rectangle, first limited to 0.01..0.99: -1 gives a
    // left edge of 0.01 + 0.43 * 0.01 = 0.0143. A box of no height, top equal to bottom, is
    // accepted.
    iText* const text = CreateText(-1, 0.5f, 2, 0.5f, 0, nullptr);
    EXPECT_FLOAT_EQ(text->getLeft(), 0.01f + 0.43f * 0.01f);
    EXPECT_FLOAT_EQ(text->getTop(), 0.01f + 0.43f * 0.5f);
    EXPECT_FLOAT_EQ(text->getRight(), 0.01f + 0.43f * 0.99f);
    EXPECT_FLOAT_EQ(text->getBottom(), 0.01f + 0.43f * 0.5f);
    EXPECT_EQ(text->getFlags(), 0u);
    EXPECT_EQ(text->getText(), nullptr);

    // The frame-rate box of the placement example.
    hud->initialize(0);
    // The text above already holds slot 0, so the frame-rate text is in slot 1 here.
    iText* const fps = textAt(hud, 1);
    EXPECT_NEAR(fps->getLeft(), 0.0143, 1e-4);
    EXPECT_NEAR(fps->getRight(), 0.397, 1e-4);
    EXPECT_NEAR(fps->getTop(), 0.0143, 1e-4);
    EXPECT_NEAR(fps->getBottom(), 0.053, 1e-4);
    // The same box in pixels of a 1280 by 800 screen, fractions cut off: 1280 * 0.0143 = 18.3
    // gives 18.
    EXPECT_EQ(static_cast<int>(1280 * fps->getLeft()), 18);
    EXPECT_EQ(static_cast<int>(800 * fps->getTop()), 11);
    EXPECT_EQ(static_cast<int>(1280 * fps->getRight()), 508);
    EXPECT_EQ(static_cast<int>(800 * fps->getBottom()), 42);
}

TEST_F(HUDTest, ScreenTextsArePlacedOnTheWholeScreen) {
    iText* const caption = CreateScreenText(0.1f, 0.9f, 0.9f, 1.5f, TEXT_CENTER, L"[moans]");
    EXPECT_TRUE(caption->onScreen());
    EXPECT_FLOAT_EQ(caption->getLeft(), 0.1f);
    EXPECT_FLOAT_EQ(caption->getTop(), 0.9f);
    EXPECT_FLOAT_EQ(caption->getRight(), 0.9f);
    EXPECT_FLOAT_EQ(caption->getBottom(), 0.99f) << "kept on the screen";
    iText* const copy = caption->clone();
    EXPECT_TRUE(copy->onScreen());
    EXPECT_FLOAT_EQ(copy->getTop(), 0.9f);
    // An ordinary text with the same box is tied to the HUD's rectangle, but it takes a slot in
    // the same table, which makes three.
    EXPECT_FALSE(CreateText(0.1f, 0.9f, 0.9f, 1, 0, nullptr)->onScreen());
    EXPECT_EQ(textCount(hud), 3);
}

TEST_F(HUDTest, SetCopiesAndClonesTakeTheirOwnSlotAndString) {
    wchar_t buffer[8] = L"abc";
    iText* const text = CreateText(0.1f, 0.2f, 0.3f, 0.4f, TEXT_CENTER | TEXT_BOTTOM, buffer);
    // Changing the caller's buffer after creation must not show in the text, which keeps its own
    // string.
    buffer[0] = L'z';
    EXPECT_STREQ(text->getText(), L"abc");

    iText* const copy = text->clone();
    EXPECT_EQ(textCount(hud), 2);
    EXPECT_EQ(textAt(hud, 1), copy);
    EXPECT_STREQ(copy->getText(), L"abc");
    EXPECT_EQ(copy->getFlags(), TEXT_CENTER | TEXT_BOTTOM);
    EXPECT_FLOAT_EQ(copy->getLeft(), text->getLeft());
    EXPECT_FLOAT_EQ(copy->getBottom(), text->getBottom());
    text->Delete();
    EXPECT_STREQ(copy->getText(), L"abc");
    copy->set(nullptr);
    EXPECT_EQ(copy->getText(), nullptr);

    iText* const empty = CreateText(0, 0, 1, 1, 0, nullptr);
    iText* const emptyCopy = empty->clone();
    EXPECT_EQ(emptyCopy->getText(), nullptr);
    // Deleting the first text left slot 0 empty under the copy in slot 1. The new text refills
    // that hole and its clone takes slot 2, hence 3 and not 4.
    EXPECT_EQ(textCount(hud), 3);
}

// Without a HUD a text cannot register or unregister, but it still holds its string and can be
// cloned. The original and the clone each report once when made and once when deleted, which gives
// two of each message.
TEST(TextWithoutHUD, ReportsAndStillWorks) {
    errorlog::clear();
    iText* const text = CreateText(0.5f, 0.5f, 0.6f, 0.6f, 0, L"alone");
    EXPECT_STREQ(text->getText(), L"alone");
    iText* const copy = text->clone();
    text->Delete();
    copy->Delete();
    EXPECT_EQ(errorlog::count("Text::00 Couldn't access the HUD Coordinator"), 2);
    EXPECT_EQ(errorlog::count("Text::90 Couldn't access the HUD Coordinator"), 2);
}

} // namespace
