#pragma once
// The news broadcast of the escape ending, line by line: what the asset generator speaks and the
// caption the game shows while it plays. Both read the times from here, so the words on screen
// and the words heard cannot drift apart: the generator fits each spoken line into its span.

namespace broadcast {

struct Line {
    unsigned start; // milliseconds from the start of the sound
    unsigned end;
    const char* text;
};

// A news jingle comes first; the signal drops into static after the last line. The game stops
// the sound 22.7 s after it starts, so the last line ends before that.
inline constexpr Line LINES[] = {
    {1100, 4100, "This is a special news bulletin."},
    {4100, 11500,
     "Three days ago, a secret underground laboratory released an experimental "
     "vaccine."},
    {11500, 15000, "The infected are spreading through the city."},
    {15000, 18400, "Stay inside and lock your doors."},
    {18400, 22300, "Do not approach anyone who has been bitten."},
};
inline constexpr int LINE_COUNT = static_cast<int>(sizeof LINES / sizeof LINES[0]);

// The whole sound: jingle, lines and the static after them.
inline constexpr unsigned LENGTH = 23000;

} // namespace broadcast
