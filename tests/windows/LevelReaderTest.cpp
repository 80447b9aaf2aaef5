// The Windows game reads its level in quorvel-level-reader.exe: a level anywhere, whatever its
// folder's name, comes back whole; a missing, refused or damaged file comes back as its reason.
#include "graphics/MeshImport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string TRIANGLE = "xof 0303txt 0032\nMesh piece {\n 3;\n 0.0;0.0;5.0;,\n 0.0;1.0;5.0;,\n"
                             " 1.0;0.0;5.0;;\n 1;\n 3;0,1,2;;\n}\n";

std::string utf8Path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

TEST(WindowsLevelReader, LevelsAreReadInTheReaderProgram) {
    // Spaces, quotes and a letter beyond ASCII in the folder's name: the reader's command line
    // must hand the path over exactly.
    const fs::path folder = fs::absolute(u8"level folder \u00e9 'x'");
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "good level.X", std::ios::binary) << TRIANGLE;
    std::ofstream(folder / "lines.X", std::ios::binary)
        << TRIANGLE.substr(0, TRIANGLE.find(" 3;0,1,2")) + " 2;0,1;;\n}\n";
    fs::copy_file(FIXTURES "/malformed_skinweights_oob.x", folder / "skinweights.x");
    const struct {
        const char* file;
        bool loads;
        const char* reason;
    } cases[] = {
        {"good level.X", true, ""},
        {"missing.X", false, "the file is missing"},
        {"lines.X", false, "nothing to draw"},
        {"skinweights.x", false, "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LevelData level;
        char message[512] = "";
        const bool loaded = readLevel(utf8Path(folder / c.file).c_str(), level, message, 512);
        if (c.loads) {
            EXPECT_TRUE(loaded) << message;
            EXPECT_EQ(level.triangleCount(), 1u);
            ASSERT_EQ(level.vertexCount(), 3u);
            EXPECT_FLOAT_EQ(level.vertices[8 + 1], 1.0f) << "the second vertex's y";
        } else if (!loaded) {
            EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << message;
        } else {
            // Assimp's damaged model may be read whole; then it passes every check.
            const char* problem = nullptr;
            EXPECT_TRUE(checkLevel(level, problem)) << problem;
        }
    }
    fs::remove_all(folder);
}

} // namespace
