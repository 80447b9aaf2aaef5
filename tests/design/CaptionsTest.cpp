// The clock on the panel and the captions as plain logic: what they say for a time left, a side,
// a set of sounds heard.
#include "design/Captions.h"
#include "design/Broadcast.h"
#include "design/GameDesign.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Times are in milliseconds, and pairs of cases one apart pin the edges: 461001 is a started 462nd
// second and reads 7:42, while 461000 is exactly 461 s and reads 7:41. In the same way 60001 is
// still white at 1:01 and 60000 is the first red value.
TEST(TimeLeft, ShowsWholeSecondsRoundedUpAndRedForTheLastMinute) {
    const struct {
        unsigned left;
        const wchar_t* text;
        bool red;
    } cases[] = {
        {TIME_LIMIT, L"Time left: 8:20", false}, {462000, L"Time left: 7:42", false},
        {461001, L"Time left: 7:42", false},     {461000, L"Time left: 7:41", false},
        {600000, L"Time left: 10:00", false},    {60001, L"Time left: 1:01", false},
        {60000, L"Time left: 1:00", true},       {9500, L"Time left: 0:10", true},
        {1, L"Time left: 0:01", true},           {0, L"Time left: 0:00", true},
    };
    for (const auto& c : cases) {
        wchar_t text[32];
        // The size is passed in characters, not bytes: 32 here, whatever the width of wchar_t.
        timeLeftText(c.left, text, std::size(text));
        EXPECT_STREQ(c.text, text) << c.left;
        EXPECT_EQ(c.red ? TIME_LEFT_RED : TIME_LEFT_WHITE, timeLeftColour(c.left)) << c.left;
    }
}

// The eye is off the origin, so a side worked out from the source's position alone, without
// subtracting the eye, would fail here. Slanting sources go to the nearer side: facing +z, {60,
// 90, 110} is 50 across and 100 forward, so ahead, while {80, 90, 40} is 70 across and 30 forward,
// so right.
TEST(Captions, NameTheSideASoundIsHeardFrom) {
    const Vector eye{10, 90, 10};
    const struct {
        Vector heading, source;
        Side side;
    } cases[] = {
        {{0, 0, 1}, {10, 90, 110}, Side::AHEAD},      {{0, 0, 1}, {110, 90, 10}, Side::RIGHT},
        {{0, 0, 1}, {-90, 90, 10}, Side::LEFT},       {{0, 0, 1}, {10, 90, -90}, Side::BEHIND},
        {{0, 0, 1}, {60, 90, 110}, Side::AHEAD},      {{0, 0, 1}, {80, 90, 40}, Side::RIGHT},
        {{1, 0, 0}, {10, 90, -90}, Side::RIGHT},      {{1, 0, 0}, {10, 90, 110}, Side::LEFT},
        {{-1, 0, 0}, {-90, 90, 10}, Side::AHEAD},     {{0, 0, -1}, {10, 90, 110}, Side::BEHIND},
        {{0.6f, 0, 0.8f}, {70, 90, 90}, Side::AHEAD},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(sideName(c.side), sideName(sideOf(c.heading, eye, c.source)))
            << c.heading.x << "," << c.heading.z << " to " << c.source.x << "," << c.source.z;
}

// Each char becomes one wchar_t without decoding, which is right only for plain ASCII text.
std::wstring wide(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

Heard sound(const wchar_t* file, bool on, bool placed = false, Vector at = {},
            unsigned played = 0) {
    Heard heard;
    heard.file = file;
    heard.on = on;
    heard.placed = placed;
    heard.at = at;
    heard.played = played;
    return heard;
}

// The caption's words are chosen by file name: the cases below expect words for these three and
// none for mine.wav.
constexpr const wchar_t* TEARING = L"tolmer__rip_tear_FLESH_.wav";
constexpr const wchar_t* MOANS = L"mallowby__Zombieme.wav";
constexpr const wchar_t* GAME_OVER_FILE = L"gameover.wav";

TEST(Captions, SayWhatIsHeardOneLineASound) {
    const Vector eye{0, 90, 0};
    // With the eye at x = 0 and the heading along +z, negative x is left. rightFar lies one unit
    // outside NEAR_SOUND; the "moans near" case lies one unit inside it.
    const Vector leftNear{-100, 90, 0}, rightFar{NEAR_SOUND + 1, 90, 0};
    // A line's end is exclusive: at first.end - 1 the first line still shows, and at first.end the
    // second is already due. The jingle case needs first.start above 0, because the played time is
    // unsigned and start - 1 would wrap.
    const broadcast::Line& first = broadcast::LINES[0];
    const broadcast::Line& last = broadcast::LINES[broadcast::LINE_COUNT - 1];
    const struct {
        const char* what;
        // The order matters: captions are expected in the order of the sounds, joined by a newline
        // with none at the end.
        std::vector<Heard> sounds;
        std::wstring caption;
        bool enabled = true;
    } cases[] = {
        {"nothing plays", {sound(BROADCAST_FILE, false, false, {}, first.start)}, L""},
        {"the jingle", {sound(BROADCAST_FILE, true, false, {}, first.start - 1)}, L""},
        {"the first line", {sound(BROADCAST_FILE, true, false, {}, first.start)}, wide(first.text)},
        {"its last moment",
         {sound(BROADCAST_FILE, true, false, {}, first.end - 1)},
         wide(first.text)},
        {"the next line",
         {sound(BROADCAST_FILE, true, false, {}, first.end)},
         wide(broadcast::LINES[1].text)},
        {"the static", {sound(BROADCAST_FILE, true, false, {}, last.end)}, L""},
        {"game over", {sound(GAME_OVER_FILE, true)}, L"[game over: a low boom and a dark chord]"},
        {"tearing near", {sound(TEARING, true, true, leftNear)}, L"[flesh tearing, left]"},
        {"tearing stopped", {sound(TEARING, false, true, leftNear)}, L""},
        {"moans far", {sound(MOANS, true, true, rightFar)}, L""},
        {"moans near",
         {sound(MOANS, true, true, {NEAR_SOUND - 1, 90, 0})},
         L"[zombie moaning, right]"},
        {"a file of the player's own", {sound(L"mine.wav", true)}, L""},
        {"two at once",
         {sound(GAME_OVER_FILE, true), sound(TEARING, true, true, leftNear)},
         L"[game over: a low boom and a dark chord]\n[flesh tearing, left]"},
        {"switched off", {sound(TEARING, true, true, leftNear)}, L"", false},
    };
    for (const auto& c : cases) {
        Hearing hearing;
        hearing.enabled = c.enabled;
        hearing.eye = eye;
        hearing.heading = {0, 0, 1};
        for (const Heard& heard : c.sounds)
            hearing.sounds[hearing.count++] = heard;
        // Left uninitialised, so even the cases with an empty caption need captionText to write a
        // terminator.
        wchar_t text[512];
        captionText(hearing, text, std::size(text));
        EXPECT_EQ(c.caption, text) << c.what;
    }
}

// The first caption takes 23 characters and its terminator, 24 of the 30. The game-over line needs
// 40 more and a newline, so it must be dropped whole, without a cut-off piece or a trailing
// newline.
TEST(Captions, ALineThatDoesNotFitIsLeftOut) {
    Hearing hearing;
    hearing.sounds[hearing.count++] = sound(MOANS, true, true, {0, 90, 10});
    hearing.sounds[hearing.count++] = sound(GAME_OVER_FILE, true);
    wchar_t text[30];
    // The filler leaves no chance zero in the buffer: the terminator that ends the comparison has
    // to come from captionText.
    std::wmemset(text, L'#', std::size(text));
    captionText(hearing, text, std::size(text));
    EXPECT_STREQ(L"[zombie moaning, ahead]", text);
}

// The game stops the broadcast after its length; every line is said before that, in order.
TEST(Broadcast, LinesFollowOneAnotherWithinTheSound) {
    unsigned previousEnd = 0;
    for (const broadcast::Line& line : broadcast::LINES) {
        // Gaps between lines are allowed, overlaps are not; a line may start at the very moment
        // the previous one ends.
        EXPECT_GE(line.start, previousEnd) << line.text;
        EXPECT_LT(line.start, line.end) << line.text;
        previousEnd = line.end;
    }
    // After the loop previousEnd is the end of the last line, and the checks above make that the
    // latest end of all.
    EXPECT_LE(previousEnd, BROADCAST_LENGTH);
    EXPECT_LT(BROADCAST_LENGTH, broadcast::LENGTH);
}

} // namespace
