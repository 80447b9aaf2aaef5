// The level is read by a child process and comes back as plain arrays that the game checks: damaged
// files, a reader that never answers and levels with nothing to draw are refused with a reason,
// and nothing the reader does to its own memory reaches the game's.
#include "graphics/MeshImport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// One triangle; the faces block is given.
std::string triangleLevel(const std::string& faces) {
    return "xof 0303txt 0032\nMesh piece {\n 3;\n 0.0;0.0;5.0;,\n 0.0;1.0;5.0;,\n 1.0;0.0;5.0;;\n" +
           faces + "}\n";
}

bool noChildLeft() {
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(LevelRead, DamagedAndEmptyLevelsAreRefusedWithTheirReason) {
    std::filesystem::copy_file(FIXTURES "/malformed_skinweights_oob.x", "skinweights.x",
                               std::filesystem::copy_options::overwrite_existing);
    writeText("good.X", triangleLevel(" 1;\n 3;0,1,2;;\n"));
    writeText("lines.X", triangleLevel(" 1;\n 2;0,1;;\n"));
    writeText("frameonly.X", "xof 0303txt 0032\nFrame empty {\n}\n");
    writeText("truncated.X", triangleLevel(" 1;\n 3;0,1,2;;\n").substr(0, 60));
    writeText("wildindex.X", triangleLevel(" 1;\n 3;0,1,2000000000;;\n"));
    const struct {
        const char* file;
        bool loads;
        const char* reason; // part of the message when refused
    } cases[] = {
        {"good.X", true, ""},
        {"missing.X", false, "the file is missing"},
        {"lines.X", false, "nothing to draw"},
        {"frameonly.X", false, ""},
        {"truncated.X", false, ""},
        {"wildindex.X", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LevelData level;
        char message[512] = "";
        EXPECT_EQ(readLevel(c.file, level, message, sizeof message), c.loads) << message;
        if (c.loads) {
            EXPECT_EQ(level.triangleCount(), 1u);
            EXPECT_EQ(level.vertexCount(), 3u);
        } else {
            EXPECT_NE(message[0], '\0');
            EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << message;
            EXPECT_EQ(level.triangleCount(), 0u);
        }
        EXPECT_TRUE(noChildLeft());
    }

    // Assimp's own damaged test model: its reader writes outside its arrays. Whatever the child
    // makes of it, the game gets a refusal or arrays that pass every check.
    LevelData level;
    char message[512] = "";
    if (readLevel("skinweights.x", level, message, sizeof message)) {
        const char* problem = nullptr;
        EXPECT_TRUE(checkLevel(level, problem)) << problem;
        EXPECT_EQ(level.triangleCount(), 12u);
    } else {
        EXPECT_NE(std::string(message).find("damaged"), std::string::npos) << message;
    }
    EXPECT_TRUE(noChildLeft());
}

// The limits count the reader's work, not the clock: a reader that works past its share of the
// processor is stopped, one that waits for ever is stopped once it has spent nothing for the idle
// time, and a level that merely needs time is read.
TEST(LevelRead, AReaderIsGivenUpOnOnlyForWorkOrForWaiting) {
    // A named pipe nobody writes to: opening it blocks the reader for ever.
    std::filesystem::remove("silent.X");
    ASSERT_EQ(mkfifo("silent.X", 0600), 0);
    // A level that takes its reader a good share of a second, however fast the machine.
    {
        std::ofstream big("big.X", std::ios::binary);
        const int columns = 400, rows = 400;
        big << "xof 0303txt 0032\nMesh grid {\n " << columns * rows << ";\n";
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                big << " " << c << ".0;" << r << ".0;5.0;"
                    << (r * columns + c + 1 < columns * rows ? "," : ";") << "\n";
        big << " " << (columns - 1) * (rows - 1) << ";\n";
        for (int r = 0; r + 1 < rows; ++r)
            for (int c = 0; c + 1 < columns; ++c)
                big << " 3;" << r * columns + c << "," << (r + 1) * columns + c << ","
                    << r * columns + c + 1 << ";" << (r + 2 < rows || c + 2 < columns ? "," : ";")
                    << "\n";
        big << "}\n";
    }
    using std::chrono::milliseconds;
    const struct {
        const char* file;
        LevelReadLimits limits;
        const char* message; // empty when the level is read
    } cases[] = {
        {"silent.X",
         {milliseconds(60000), milliseconds(1000)},
         "the file's reader did not answer within 1 seconds"},
        {"big.X",
         {milliseconds(20), milliseconds(60000)},
         "the file's reader did not finish within 0.02 seconds of work"},
        {"big.X", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        LevelData level;
        char message[512] = "";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(readLevel(c.file, level, message, sizeof message, c.limits), !*c.message);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_STREQ(message, c.message);
        if (*c.message)
            EXPECT_GE(took, std::min(c.limits.work, c.limits.idle));
        else
            EXPECT_EQ(level.triangleCount(), 399u * 399u);
        EXPECT_TRUE(noChildLeft()); // killed and collected
    }
    std::filesystem::remove("silent.X");
}

TEST(LevelRead, ArraysThatDoNotFitTogetherAreRefused) {
    LevelData good;
    good.materials.resize(2);
    good.vertices.assign(3 * 8, 0.0f);
    good.indices = {0, 1, 2};
    good.triangleMaterials = {1};
    const char* reason = nullptr;
    ASSERT_TRUE(checkLevel(good, reason)) << reason;
    const struct {
        const char* name;
        void (*spoil)(LevelData&);
        const char* reason;
    } cases[] = {
        {"index beyond the vertices", [](LevelData& l) { l.indices[2] = 3; },
         "outside its vertices"},
        {"material beyond the list", [](LevelData& l) { l.triangleMaterials[0] = 2; },
         "material it does not have"},
        {"a vertex nowhere", [](LevelData& l) { l.vertices[8 + 1] = NAN; }, "lies nowhere"},
        {"indices short of the triangles", [](LevelData& l) { l.indices.pop_back(); },
         "do not fit together"},
        {"no materials", [](LevelData& l) { l.materials.clear(); }, "do not fit together"},
        {"no triangles",
         [](LevelData& l) {
             l.indices.clear();
             l.triangleMaterials.clear();
         },
         "nothing to draw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelData level = good;
        c.spoil(level);
        reason = nullptr;
        EXPECT_FALSE(checkLevel(level, reason));
        EXPECT_NE(std::string(reason ? reason : "").find(c.reason), std::string::npos) << reason;
    }
}

} // namespace
