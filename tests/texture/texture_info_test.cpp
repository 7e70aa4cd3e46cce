// vorlan-cli info runs the texture steps of an open: texture_size is the
// planes' size after them, and a picture that fails to decode fails the command
// with the decoder's message, as the window's open would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "picture_makers.h"

namespace vorlan::test {
namespace {

namespace fs = std::filesystem;

struct CliRun {
    // Stays -1 when the command did not end by a normal exit, so it can't be mistaken for an exit
    // code of 0 or 1.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command through the shell and collects both streams from files next to the model, which
// each run overwrites. The paths stand in single quotes, so they may hold spaces but no single
// quote.
CliRun runInfo(const fs::path& model) {
    const fs::path out = model.parent_path() / "stdout.txt";
    const fs::path err = model.parent_path() / "stderr.txt";
    const std::string command = std::string("'") + VORLAN_CLI_PATH + "' info --json '" + model.string() + "' >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CliRun run;
    // std::system returns a wait status, not the exit code: on Linux an exit code of 1 arrives as
    // 256, and WEXITSTATUS turns it back into 1.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readBytes(out);
    run.err = readBytes(err);
    return run;
}

class TextureInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time apart; a directory left by
        // an earlier process with the same id is cleared first.
        m_dir = fs::temp_directory_path() /
              ("vorlan-texture-info-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A one-triangle model whose material library names `pictureName`.
    fs::path writeModel(const std::string& pictureName) const {
        // Both files are rewritten on each call, so a loop can call this once per case in the same
        // directory.
        writeBytes(m_dir / "model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
        writeBytes(m_dir / "model.mtl", "newmtl skin\nmap_Kd " + pictureName + "\n");
        return m_dir / "model.obj";
    }

    fs::path m_dir;
};

TEST_F(TextureInfoTest, TextureSizeIsThePlanesSizeAfterTheTextureSteps) {
    struct Case {
        const char* what;
        const char* picture;  // the name map_Kd gives
        Maker make;           // writes it, or nullptr for none
        const char* source;   // the extension it is written under
        const char* size;
    };
    const Case cases[] = {
        {"a Targa picture is decoded to its size", "skin.tga", writeTga, "tga", "[3, 5]"},
        {"a JPEG 2000 picture, name in capitals", "SKIN.JP2", writeJp2, "jp2", "[3, 5]"},
        {"an extension without a decoder gives 0 x 0", "skin.wdp", writePng, "png", "[0, 0]"},
        {"a picture that is not there leaves plain white", "absent.png", nullptr, "", "[512, 512]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path model = writeModel(c.picture);
        if (c.make) {
            // Written under the writer's own extension and then renamed, so the name under test
            // cannot affect what is written: skin.wdp really holds a PNG and still gives 0 x 0.
            const fs::path written = m_dir / (std::string("written.") + c.source);
            c.make(written, makePattern(3, 5, Tone::Colour, AlphaKind::Partial));
            fs::rename(written, m_dir / c.picture);
        }
        const CliRun run = runInfo(model);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(std::string("\"texture_size\": ") + c.size), std::string::npos) << run.out;
        // For the absent picture there is nothing to remove, which fs::remove reports by returning
        // false, not by an error.
        fs::remove(m_dir / c.picture);
    }
}

TEST_F(TextureInfoTest, UndecodablePictureFailsTheCommandWithItsMessage) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // The whole picture goes under a name no model uses; only its bytes matter, and the first case
    // keeps half of them.
    const std::string png = [this] {
        writePng(m_dir / "whole.png", makePattern(40, 30, Tone::Colour, AlphaKind::None));
        return readBytes(m_dir / "whole.png");
    }();
    const Case cases[] = {
        {"a file cut short", png.substr(0, png.size() / 2), ""},
        {"a header claiming 100000 x 100000", pngHeaderOnly(100000, 100000), "100000 x 100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path model = writeModel("skin.png");
        writeBytes(m_dir / "skin.png", c.bytes);
        const CliRun run = runInfo(model);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Cannot read picture \"" + (m_dir / "skin.png").string() + "\": "), std::string::npos)
            << run.err;
        // An empty reason is found at position 0 of any text, so for the file cut short only the
        // check above tests the message.
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace vorlan::test
