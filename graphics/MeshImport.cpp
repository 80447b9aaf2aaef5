/*
 * Turns a level file into flat arrays of vertices, indices and materials, with Assimp's parsing
 * kept in a process of its own so that a crash there does not take the game down. The reader
 * process gathers one binary answer and writes it to a descriptor; the game side parses that
 * answer and checks it before handing the level on. Writer and Reader have to agree on the order
 * and width of every field. Outside Windows, readLevel drives this with fork and a pipe, under
 * limits on time and size.
 */
#include "graphics/MeshImport.h"

#include "graphics/LevelAnswer.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <poll.h>
#include <sys/wait.h>
#endif

namespace {

// Triangulated, in the file's own left-handed coordinates, with identical vertices shared and
// Assimp's own consistency checks on its result.
constexpr unsigned IMPORT_FLAGS = aiProcess_Triangulate | aiProcess_ConvertToLeftHanded |
                                  aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                                  aiProcess_ValidateDataStructure;

// Far more than any level of the game holds, and still a size the game can hold.
constexpr uint32_t MAX_MATERIALS = 4096;
// Longest texture name parseAnswer takes, in bytes; a longer one fails the whole answer.
constexpr uint32_t MAX_NAME = 1024;
constexpr uint32_t MAX_VERTICES = 1u << 22;
constexpr uint32_t MAX_TRIANGLES = 1u << 22;
// Above the 512 bytes at which answer cuts Assimp's error text, so a reason sent by it always
// fits.
constexpr uint32_t MAX_MESSAGE = 1024;
constexpr uint32_t MAGIC = 0x4C564C51; // "QLVL"
constexpr uint32_t READ_OK = 0;
constexpr uint32_t READ_REFUSED = 1;
// Follows the answer's layout: per material 17 floats (four colours of four, and the power), a
// name length and the name; then two counts, 32 bytes a vertex and 16 a triangle (three indices
// and a material). The leading 16 covers the three header numbers, which take 12. It comes to
// about 206 million bytes.
constexpr size_t MAX_ANSWER = 16 + MAX_MATERIALS * (17 * 4 + 4 + MAX_NAME) + 8 +
                              static_cast<size_t>(MAX_VERTICES) * 32 +
                              static_cast<size_t>(MAX_TRIANGLES) * 16;

// Cuts the text to fit and always ends it with a zero; a null buffer or a size of zero or less is
// left alone.
void copyMessage(char* message, int n, const char* text) {
    if (message && n > 0)
        std::snprintf(message, static_cast<size_t>(n), "%s", text ? text : "");
}

// ----------------------------------------------------------------------------------- child side
class Writer {
    int fd;
    // The whole answer collects here and nothing is sent before flush, so a crash during the
    // import leaves the pipe empty.
    std::vector<unsigned char> pending;

public:
    explicit Writer(int fd_) : fd(fd_) {}
    // Numbers go out in the machine's own byte order, which Reader takes back the same way; both
    // ends run on one machine.
    void u32(uint32_t v) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&v);
        pending.insert(pending.end(), b, b + 4);
    }
    void f32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(bits);
    }
    // The length goes first and no terminating zero follows, so Reader::text can check the size
    // before it copies.
    void bytes(const char* s, uint32_t length) {
        u32(length);
        pending.insert(pending.end(), s, s + length);
    }
    // One write may take only part of the data, so the loop goes on from what was accepted.
    // pending is not emptied afterwards: a second call would send everything again, and answer
    // therefore calls it once on each path.
    bool flush() {
        size_t done = 0;
        while (done < pending.size()) {
            const ssize_t w = write(fd, pending.data() + done, pending.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += static_cast<size_t>(w);
        }
        return true;
    }
};

// A negative alpha means keep the alpha of the file; any other value replaces it. A colour the
// material lacks becomes black, opaque when no alpha was given. The Assimp key macros expand to
// the three arguments key, type and index.
void writeColour(Writer& out, const aiMaterial* m, const char* key, unsigned type, unsigned index,
                 float alpha) {
    aiColor4D c(0, 0, 0, 1);
    if (!m || m->Get(key, type, index, c) != AI_SUCCESS)
        c = aiColor4D(0, 0, 0, alpha < 0 ? 1 : 0);
    out.f32(c.r);
    out.f32(c.g);
    out.f32(c.b);
    out.f32(alpha < 0 ? c.a : alpha);
}

// Reads the file and writes the answer; the exit code says nothing the answer does not.
void answer(const char* path, int fd) {
    Writer out(fd);
    out.u32(MAGIC);
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, IMPORT_FLAGS);
    // Assimp can return a scene it marks as incomplete; that is refused like no scene at all.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        const char* reason = importer.GetErrorString();
        out.u32(READ_REFUSED);
        out.bytes(reason, static_cast<uint32_t>(std::min<size_t>(std::strlen(reason), 512)));
        out.flush();
        return;
    }
    out.u32(READ_OK);
    out.u32(scene->mNumMaterials);
    for (unsigned i = 0; i < scene->mNumMaterials; ++i) {
        const aiMaterial* m = scene->mMaterials[i];
        // Diffuse keeps its alpha; the other colours are opaque, as the device's material is.
        writeColour(out, m, AI_MATKEY_COLOR_DIFFUSE, -1);
        writeColour(out, m, AI_MATKEY_COLOR_AMBIENT, 1);
        writeColour(out, m, AI_MATKEY_COLOR_SPECULAR, 1);
        writeColour(out, m, AI_MATKEY_COLOR_EMISSIVE, 1);
        float power = 0;
        if (!m || m->Get(AI_MATKEY_SHININESS, power) != AI_SUCCESS)
            power = 0;
        out.f32(power);
        aiString file;
        if (m && m->GetTexture(aiTextureType_DIFFUSE, 0, &file) == AI_SUCCESS)
            out.bytes(file.C_Str(), file.length);
        else
            out.bytes("", 0);
    }
    // The counts have to precede their records, so the meshes are walked once to count and again
    // to write. All three walks must skip the same meshes and faces, or the counts would not match
    // what follows.
    uint32_t vertices = 0, triangles = 0;
    for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
        const aiMesh* part = scene->mMeshes[k];
        if (!(part->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        vertices += part->mNumVertices;
        for (unsigned f = 0; f < part->mNumFaces; ++f)
            triangles += part->mFaces[f].mNumIndices == 3 ? 1 : 0;
    }
    out.u32(vertices);
    for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
        const aiMesh* part = scene->mMeshes[k];
        if (!(part->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        for (unsigned v = 0; v < part->mNumVertices; ++v) {
            const aiVector3D p = part->mVertices[v];
            // Missing normals or texture coordinates are sent as zeros, so every vertex stays
            // eight floats long.
            const aiVector3D nrm = part->mNormals ? part->mNormals[v] : aiVector3D(0, 0, 0);
            const aiVector3D uv =
                part->mTextureCoords[0] ? part->mTextureCoords[0][v] : aiVector3D(0, 0, 0);
            for (const float x : {p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, uv.x, uv.y})
                out.f32(x);
        }
    }
    out.u32(triangles);
    // Each mesh numbers its vertices from zero, while the answer holds them in one array. After a
    // first mesh of 4 vertices, index 0 of the second becomes 4. Skipped meshes wrote no vertices
    // and so add nothing.
    uint32_t base = 0;
    for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
        const aiMesh* part = scene->mMeshes[k];
        if (!(part->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
            continue;
        for (unsigned f = 0; f < part->mNumFaces; ++f) {
            const aiFace& face = part->mFaces[f];
            if (face.mNumIndices != 3)
                continue;
            for (int c = 0; c < 3; ++c)
                out.u32(base + face.mIndices[c]);
            out.u32(part->mMaterialIndex);
        }
        base += part->mNumVertices;
    }
    out.flush();
}

// ---------------------------------------------------------------------------------- game side
class Reader {
    const std::vector<unsigned char>& data;
    size_t at = 0;

public:
    // Once false it stays false, so the parser can read several fields and test it once. Reads
    // past the end give zero.
    bool ok = true;
    explicit Reader(const std::vector<unsigned char>& data_) : data(data_) {}
    uint32_t u32() {
        uint32_t v = 0;
        // at never passes the size, so the subtraction cannot wrap; at + 4 is not formed.
        if (data.size() - at < 4) {
            ok = false;
            return 0;
        }
        std::memcpy(&v, data.data() + at, 4);
        at += 4;
        return v;
    }
    float f32() {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    Colour colour() {
        const float r = f32(), g = f32(), b = f32(), a = f32();
        return {r, g, b, a};
    }
    std::string text(uint32_t limit) {
        const uint32_t length = u32();
        if (!ok || length > limit || data.size() - at < length) {
            ok = false;
            return {};
        }
        std::string s(reinterpret_cast<const char*>(data.data() + at), length);
        at += length;
        return s;
    }
    // Room for count records of size bytes each is left in the answer.
    bool holds(uint32_t count, size_t size) const {
        // Dividing avoids a product that might overflow. With 100 bytes left and 32 a record there
        // is room for 3, so a count of 4 is refused.
        return ok && (data.size() - at) / size >= count;
    }
    bool atEnd() const { return at == data.size(); }
};

// What the child said, in arrays; false with the reason for an answer that does not parse.
bool parseAnswer(const std::vector<unsigned char>& answer, LevelData& level, std::string& reason) {
    Reader in(answer);
    // An empty answer, left by a reader that died before writing, fails here too, since the read
    // gives zero.
    if (in.u32() != MAGIC || !in.ok) {
        reason = "the file is damaged (its reader broke down on it)";
        return false;
    }
    const uint32_t status = in.u32();
    if (status == READ_REFUSED) {
        reason = in.text(MAX_MESSAGE);
        if (!in.ok || reason.empty())
            reason = "the file could not be read";
        return false;
    }
    const char* const damaged = "the file is damaged (its reader gave back arrays that do not fit)";
    const uint32_t materials = in.u32();
    // A missing status reads as zero, which equals READ_OK; testing in.ok here keeps a cut-off
    // answer from passing as a good one.
    if (status != READ_OK || !in.ok || materials > MAX_MATERIALS) {
        reason = damaged;
        return false;
    }
    level.materials.resize(materials);
    for (LevelMaterial& m : level.materials) {
        m.material.diffuse = in.colour();
        m.material.ambient = in.colour();
        m.material.specular = in.colour();
        m.material.emissive = in.colour();
        m.material.power = in.f32();
        m.textureFile = in.text(MAX_NAME);
        // A name is passed on as text: a zero inside would cut it short.
        if (m.textureFile.find('\0') != std::string::npos)
            in.ok = false;
    }
    const uint32_t vertices = in.u32();
    // Tested before the resize, so a false count cannot claim more memory than the bytes received
    // account for.
    if (!in.ok || vertices > MAX_VERTICES || !in.holds(vertices, 32)) {
        reason = damaged;
        return false;
    }
    level.vertices.resize(static_cast<size_t>(vertices) * 8);
    for (float& f : level.vertices)
        f = in.f32();
    const uint32_t triangles = in.u32();
    if (!in.ok || triangles > MAX_TRIANGLES || !in.holds(triangles, 16)) {
        reason = damaged;
        return false;
    }
    level.indices.resize(static_cast<size_t>(triangles) * 3);
    level.triangleMaterials.resize(triangles);
    for (uint32_t t = 0; t < triangles; ++t) {
        for (int c = 0; c < 3; ++c)
            level.indices[t * 3 + c] = in.u32();
        level.triangleMaterials[t] = in.u32();
    }
    // Bytes left over mean that the two sides disagree about the layout, so the answer is refused
    // although all its fields were read.
    if (!in.ok || !in.atEnd()) {
        reason = damaged;
        return false;
    }
    // A file without materials still draws, in the device's default material.
    if (level.materials.empty())
        level.materials.resize(1);
    return true;
}

} // namespace

void writeLevelAnswer(const char* path, int fd) {
    answer(path, fd);
}

// Parsing shows only that the fields fit the answer; checkLevel then tests what they refer to. The
// level is filled during parsing, so each failure empties it again and the caller gets no
// half-read level.
bool takeLevelAnswer(const std::vector<unsigned char>& answer, LevelData& level, char* message,
                     int n) {
    std::string reason;
    if (!parseAnswer(answer, level, reason)) {
        copyMessage(message, n, reason.c_str());
        level = LevelData{};
        return false;
    }
    const char* problem = nullptr;
    if (!checkLevel(level, problem)) {
        copyMessage(message, n, problem);
        level = LevelData{};
        return false;
    }
    return true;
}

size_t levelAnswerLimit() {
    return MAX_ANSWER;
}

void copyLimitMessage(char* message, int n, bool overworked, const LevelReadLimits& limits) {
    using std::chrono::duration;
    // The durations are turned into seconds with fractions, and %g drops trailing zeros: 1500
    // milliseconds print as 1.5.
    char text[128];
    if (overworked)
        std::snprintf(text, sizeof text,
                      "the file's reader did not finish within %g seconds of work",
                      duration<double>(limits.work).count());
    else
        std::snprintf(text, sizeof text, "the file's reader did not answer within %g seconds",
                      duration<double>(limits.idle).count());
    copyMessage(message, n, text);
}

// Windows has no fork: its readLevel starts a reader program (graphics/MeshImportWindows.cpp).
#ifndef _WIN32
namespace {

// Processor time the child has spent so far; what it was last time when it cannot be read (the
// child is already gone).
std::chrono::nanoseconds processorTime(pid_t child, std::chrono::nanoseconds last) {
    clockid_t clock{};
    timespec spent{};
    if (clock_getcpuclockid(child, &clock) != 0 || clock_gettime(clock, &spent) != 0)
        return last;
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

// ANSWERED says only that the pipe was closed, which a crash does as well; readLevel therefore
// also looks at the exit status.
enum class ReadEnd { ANSWERED, BROKEN, OVERWORKED, IDLE };

// Reads everything the child writes until it closes the pipe, or until it goes past a limit or
// its answer grows beyond any level's size.
ReadEnd readAll(int fd, pid_t child, std::vector<unsigned char>& answer,
                const LevelReadLimits& limits) {
    using Clock = std::chrono::steady_clock;
    std::chrono::nanoseconds spent{0};
    auto lastProgress = Clock::now();
    unsigned char chunk[65536];
    while (true) {
        // Processor time counts as progress just as received bytes do. A long import sends nothing
        // until its end, so the idle limit must strike only a reader that neither computes nor
        // writes.
        const auto nowSpent = processorTime(child, spent);
        if (nowSpent > spent)
            lastProgress = Clock::now();
        spent = nowSpent;
        if (spent > limits.work)
            return ReadEnd::OVERWORKED;
        if (Clock::now() - lastProgress > limits.idle)
            return ReadEnd::IDLE;
        pollfd p{fd, POLLIN, 0};
        // Waits at most 100 milliseconds, so the limits are tested again even when nothing
        // arrives.
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR)
            return ReadEnd::BROKEN;
        if (ready <= 0)
            continue;
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // Zero bytes is the end of the pipe, reached when every copy of its writing end is closed.
        if (got <= 0)
            return got == 0 ? ReadEnd::ANSWERED : ReadEnd::BROKEN;
        // Tested before the bytes are added, so the collected answer never exceeds the limit.
        if (answer.size() + static_cast<size_t>(got) > MAX_ANSWER)
            return ReadEnd::BROKEN;
        answer.insert(answer.end(), chunk, chunk + got);
        lastProgress = Clock::now();
    }
}

} // namespace
#endif

// Sets reason only on failure, to a fixed text the caller must not free.
bool checkLevel(const LevelData& level, const char*& reason) {
    const size_t vertices = level.vertexCount();
    // The sizes come first because the loops below index eight floats a vertex and rely on the
    // arrays agreeing.
    if (level.materials.empty() || level.vertices.size() != vertices * 8 ||
        level.indices.size() != level.triangleCount() * 3) {
        reason = "the file is damaged (its arrays do not fit together)";
        return false;
    }
    // Valid indices run from 0 to vertices - 1: with 4 vertices, 3 passes and 4 is refused.
    for (const unsigned i : level.indices)
        if (i >= vertices) {
            reason = "the file is damaged (a face points outside its vertices)";
            return false;
        }
    for (const unsigned m : level.triangleMaterials)
        if (m >= level.materials.size()) {
            reason = "the file is damaged (a face names a material it does not have)";
            return false;
        }
    // Covers the position, the first three of a vertex's eight floats; infinities and NaN both
    // fail.
    for (size_t v = 0; v < vertices; ++v)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(level.vertices[v * 8 + c])) {
                reason = "the file is damaged (a vertex lies nowhere)";
                return false;
            }
    if (level.triangleCount() == 0) {
        reason = "the level holds nothing to draw";
        return false;
    }
    return true;
}

#ifndef _WIN32
bool readLevel(const char* path, LevelData& level, char* message, int n,
               const LevelReadLimits& limits) {
    level = LevelData{};
    struct stat info {};
    if (!path || stat(path, &info) != 0) {
        copyMessage(message, n, "the file is missing");
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the pipe out of any program started meanwhile; the forked child still
    // has both ends, since fork alone does not close them.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        copyMessage(message, n, "the file could not be read (no pipe to its reader)");
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        copyMessage(message, n, "the file could not be read (no process for its reader)");
        return false;
    }
    if (child == 0) {
        // With the child's copy closed, the game holds the only reading end, so a write fails once
        // the game stops reading.
        close(fds[0]);
        // What the reader says on its way down (a sanitizer's report of its wild writes
        // among it) is the child's; the game reports the failure in its own words.
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0)
            dup2(quiet, STDERR_FILENO);
        // The child inherits the game's signal handling; with the default restored, writing to an
        // abandoned pipe ends it.
        signal(SIGPIPE, SIG_DFL);
        answer(path, fds[1]);
        _exit(0); // no exit handlers: they belong to the game
    }
    // Without this the game itself would hold the writing end open and readAll would never see the
    // end of the pipe.
    close(fds[1]);
    std::vector<unsigned char> answer;
    const ReadEnd end = readAll(fds[0], child, answer, limits);
    close(fds[0]);
    // Has to come before waitpid, which would otherwise wait for a reader that may never finish.
    // The child has not been reaped yet, so its process number still belongs to it.
    if (end != ReadEnd::ANSWERED)
        kill(child, SIGKILL);
    int status = 0;
    // A signal may interrupt the wait; repeating it collects the child, so no zombie stays behind.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Handled before the exit status, which after the kill would make a limit look like a damaged
    // file.
    if (end == ReadEnd::OVERWORKED || end == ReadEnd::IDLE) {
        copyLimitMessage(message, n, end == ReadEnd::OVERWORKED, limits);
        return false;
    }
    const bool complete = end == ReadEnd::ANSWERED;
    // A reader killed by a signal fails WIFEXITED, even if its answer had arrived in full.
    const bool exitedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!complete || !exitedCleanly) {
        copyMessage(message, n, "the file is damaged (its reader broke down on it)");
        level = LevelData{};
        return false;
    }
    return takeLevelAnswer(answer, level, message, n);
}
#endif
