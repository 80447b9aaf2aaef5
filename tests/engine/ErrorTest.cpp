/*
 * Checks the error log, the reporter that shows failures, file names given as bytes, and the
 * bounded wide-string helpers. The log tests send reports through error() or logError() and read
 * error.log back from the working folder, so each one removes that file when it is done. The
 * reporter is global to the process: the hold test installs one that collects texts in a vector,
 * then puts the earlier one back. The string tests touch neither the log nor the reporter.
 */
#include "core/Error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A file that cannot be opened gives an empty vector. The newline that ends the last line adds no
// entry: "a\nb\n" reads as two lines.
std::vector<std::string> readLines(const char* path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ErrorLog, AppendsOneFlushedLinePerReportAndKeepsOlderRuns) {
    {
        // The inner scope closes the stream, so this line is on disk before error() writes to the
        // same file. Truncating leaves exactly one old line, which is why the first report brings
        // the count to 2.
        std::ofstream old("error.log", std::ios::trunc);
        old << "from an earlier run\n";
    }
    error(L"Window::10 Failed to create application window");
    EXPECT_EQ(readLines("error.log").size(), 2u) << "on disk as soon as error() returns";
    error(L"Segment::14 Couldn't load sound file ", L"gameover.wav");
    logError(L"Dialog::02 only logged");
    EXPECT_EQ(readLines("error.log"),
              (std::vector<std::string>{
                  "from an earlier run", "Window::10 Failed to create application window",
                  "Segment::14 Couldn't load sound file gameover.wav", "Dialog::02 only logged"}));
    std::remove("error.log");
}

// While reports are held each line reaches the log at once, and the reporter hears nothing until
// the outermost hold ends: then once, with every message a line, in the order they came.
std::vector<std::string> reported;
// Keeps a converted copy, so nothing in the vector depends on the text pointer once the call is
// over.
void recordReport(const wchar_t* text) {
    reported.push_back(narrow(text));
}

TEST(ErrorLog, HeldReportsReachTheReporterTogetherWhenTheLastHoldEnds) {
    std::remove("error.log");
    reported.clear();
    const ErrorReporter previous = setErrorReporter(recordReport);
    // Holds nest: this one and the inner one need two releases, and only the second of them may
    // call the reporter. One call is expected for both messages, joined by a newline with none at
    // the end.
    holdReports();
    error(L"Segment::14 Couldn't load sound file ", L"a.wav: No such file or directory");
    holdReports(); // a frame inside the start's moment
    error(L"DeviceTexture::11 Failed to load texture from file b.bmp: Is a directory");
    releaseReports();
    EXPECT_TRUE(reported.empty()) << "an inner release shows nothing";
    EXPECT_EQ(readLines("error.log").size(), 2u) << "each line on disk as it comes";
    releaseReports();
    EXPECT_EQ(reported,
              std::vector<std::string>{
                  "Segment::14 Couldn't load sound file a.wav: No such file or directory\n"
                  "DeviceTexture::11 Failed to load texture from file b.bmp: Is a directory"});
    releaseReports(); // one release too many is harmless
    // Comes straight after the surplus release: an empty hold and its release must still add no
    // call, so the count stays at the one joined report.
    holdReports();
    releaseReports();
    EXPECT_EQ(reported.size(), 1u) << "a moment without failures shows no box";
    error(L"Engine::11 Failed to setup the Mouse Component");
    EXPECT_EQ(reported.back(), "Engine::11 Failed to setup the Mouse Component")
        << "outside a moment a report is shown at once";
    // Later tests in the same process would otherwise go on reporting into this vector.
    setErrorReporter(previous);
    std::remove("error.log");
}

TEST(ErrorLog, AnUnwritableLogIsSkippedSilently) {
    std::remove("error.log");
    std::filesystem::create_directory("error.log"); // a directory cannot be opened for appending
    // Both streams are captured before the reports and fetched right after, since fetching also
    // ends the capture.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    error(L"Engine::13 Failed to setup the Keyboard Component");
    logError(L"Engine::14 Failed to set up the GraphicsCard Component");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "nothing about the log is reported";
    EXPECT_TRUE(std::filesystem::is_directory("error.log"));
    EXPECT_TRUE(std::filesystem::is_empty("error.log")) << "nothing is written anywhere else";
    // Each report tries the log afresh: once it can be written, the next line is there.
    std::filesystem::remove("error.log");
    // The two reports made while the directory was in the way are lost, not queued, so the new
    // file holds this line alone.
    error(L"Engine::15 Failed to set up the Sound Card Component");
    EXPECT_EQ(readLines("error.log"),
              std::vector<std::string>{"Engine::15 Failed to set up the Sound Card Component"});
    std::remove("error.log");
}

// A file name's bytes that are not UTF-8 show as U+FFFD and still open the same file.
TEST(FileNames, InvalidBytesShowAsReplacementAndKeepTheirBytes) {
    const std::string replacement = "\xEF\xBF\xBD";
    struct Case {
        std::string bytes, shown;
    };
    // One replacement stands for each rejected byte, not for each bad sequence: the surrogate ED
    // A0 80 gives three, the overlong C0 AF two, and the cut-off E2 82 two.
    const Case cases[] = {
        {"a\xE9_background.wav", "a" + replacement + "_background.wav"},
        {"caf\xC3\xA9.wav", "caf\xC3\xA9.wav"}, // valid UTF-8 stays as it is
        {"\xE2\x82\xAC.wav", "\xE2\x82\xAC.wav"},
        {"\xF0\x9F\x94\x8A.wav", "\xF0\x9F\x94\x8A.wav"},
        {"over\xC0\xAFlong", "over" + replacement + replacement + "long"},
        {"surrogate\xED\xA0\x80", "surrogate" + replacement + replacement + replacement},
        {"cut\xE2\x82", "cut" + replacement + replacement},
        {"\x80\xFF", replacement + replacement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::wstring name = fromUtf8(c.bytes);
        EXPECT_EQ(narrow(name.c_str()), c.shown);
        // The wide name must still carry the original byte although narrow() shows a replacement:
        // for the first case the path ends in the byte E9 again, not in EF BF BD. The backslashes
        // become slashes on the way.
        EXPECT_EQ(filePath((L"resources\\audio\\" + name).c_str()), "resources/audio/" + c.bytes);
    }
    EXPECT_EQ(fromUtf8("caf\xC3\xA9"), L"caf\u00E9");
}

TEST(WideStrings, CopyAndAppendNeverPassTheirCapacity) {
    // The filler makes a stray write visible: a cell that still holds # was not touched.
    wchar_t buffer[8];
    for (auto& c : buffer)
        c = L'#';
    // The capacity counts characters without the terminator: 3 fills cells 0 to 2, the terminator
    // takes cell 3, and cell 4 must keep its filler. An array therefore needs one cell more than
    // the capacity passed.
    copy(buffer, L"abcdef", 3);
    EXPECT_EQ(std::wstring(buffer), L"abc");
    EXPECT_EQ(buffer[4], L'#') << "nothing written past the terminator at the capacity";

    copy(buffer, L"ab", 4);
    // For append() the capacity limits the whole text, not the added part: 2 characters are there,
    // so 2 of the 3 new ones fit. The next append() finds the text full and changes nothing.
    append(buffer, L"xyz", 4);
    EXPECT_EQ(std::wstring(buffer), L"abxy");
    append(buffer, L"more", 4);
    EXPECT_EQ(std::wstring(buffer), L"abxy");

    wchar_t narrowCopy[8];
    widen(narrowCopy, "F12", 7);
    EXPECT_EQ(std::wstring(narrowCopy), L"F12");
}

TEST(WideStrings, NumberFormsAndPaths) {
    wchar_t buffer[256];
    // The smallest int is written as a subtraction because 2147483648 alone does not fit an int.
    EXPECT_EQ(std::wstring(numberText(buffer, -2147483647 - 1)), L"-2147483648");
    EXPECT_EQ(std::wstring(tripleText(buffer, -145, 90, -50)), L"-145, 90, -50");
    // The share is 10 characters: three numbers and two separators of 2 make 34. The smallest int
    // has 11 characters with its sign, so its last digit is cut.
    EXPECT_EQ(std::wstring(tripleText(buffer, -2147483647 - 1, -2147483647 - 1, 0)),
              L"-214748364, -214748364, 0")
        << "each number keeps to its share of the 34 characters";
    EXPECT_EQ(std::wstring(countText(buffer, 12, L" Modes found - increase MAX_MODES")),
              L" 12 Modes found - increase MAX_MODES");
    EXPECT_EQ(std::wstring(pathText(buffer, L"resources\\textures", L"riddle1.bmp", 255)),
              L"resources\\textures\\riddle1.bmp");
    EXPECT_EQ(filePath(L"resources\\textures\\riddle1.bmp"), "resources/textures/riddle1.bmp");
}

} // namespace
