// The texture levels the renderer builds for power-of-two pictures against
// the ones OpenGL's own GenerateMipmap makes from the same picture, on a real
// context: Mesa's software rasteriser, which the tests and the thumbnailer
// without a graphics card draw with.
// The fixture first: it includes the loader before Qt's OpenGL headers.
#include "gl_context_fixture.h"

#include "preview/render/mipmaps.h"

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>


namespace vorlan::preview {
namespace {

class Mipmaps : public test::GlContextTest {
protected:
    void SetUp() override {
        GlContextTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string renderer = reinterpret_cast<const char*>(m_gl.GetString(GL_RENDERER));
        if (renderer.find("llvmpipe") == std::string::npos)
            GTEST_SKIP() << "the levels are Mesa's software rasteriser's; this context is " << renderer;
    }
};

TEST_F(Mipmaps, PowerOfTwoLevelsAreTheDriversOwn) {
    struct Case {
        int width, height;
    } const cases[] = {{256, 256}, {64, 16}, {16, 64}, {1, 128}, {512, 1}, {2, 2}, {1, 1}, {4, 256}};
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::vector<std::uint8_t> level(std::size_t(c.width) * std::size_t(c.height) * 4);
        // Noise in every channel, with runs of the extremes where a carry or a
        // half-way rounding shows.
        for (std::size_t i = 0; i < level.size(); ++i)
            level[i] = (i / 64) % 3 == 0 ? std::uint8_t(i % 2 ? 255 : 0) : std::uint8_t(random());
        GLuint texture = 0;
        m_gl.GenTextures(1, &texture);
        m_gl.BindTexture(GL_TEXTURE_2D, texture);
        m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        m_gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, c.width, c.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        m_gl.GenerateMipmap(GL_TEXTURE_2D);
        int levels = 0;
        for (int w = c.width, h = c.height, n = 1; w > 1 || h > 1; ++n, ++levels) {
            level = halveRgba(level.data(), w, h);
            w = std::max(1, w / 2);
            h = std::max(1, h / 2);
            std::vector<std::uint8_t> driver(level.size(), 0xAB);
            m_gl.GetTexImage(GL_TEXTURE_2D, n, GL_RGBA, GL_UNSIGNED_BYTE, driver.data());
            std::size_t differing = 0;
            for (std::size_t i = 0; i < level.size(); ++i) differing += level[i] != driver[i];
            EXPECT_EQ(differing, 0u) << "level " << n << " (" << w << " x " << h << ") differs in " << differing
                                     << " of " << level.size() << " bytes";
        }
        EXPECT_EQ(m_gl.GetError(), GLenum(GL_NO_ERROR));
        m_gl.DeleteTextures(1, &texture);
        int expectedLevels = 0;
        for (int side = std::max(c.width, c.height); side > 1; side /= 2) ++expectedLevels;
        EXPECT_EQ(levels, expectedLevels);
    }
}

TEST_F(Mipmaps, HalvingRoundsEachRowsPairThenTheRows) {
    // One pixel's four channels over a 2 x 2 block, and its single texel when
    // a side is 1.
    struct Case {
        int width, height;
        std::vector<std::uint8_t> texels;  // channel 0 of each pixel, rows packed
        std::uint8_t expected;
    } const cases[] = {
        {2, 2, {0, 1, 0, 1}, 1},      // 0.5 rounds up to 1 on both rows
        {2, 2, {0, 1, 0, 0}, 1},      // rows 1 and 0 give 1, where the plain mean 0.25 gives 0
        {2, 2, {0, 0, 0, 1}, 1},
        {2, 2, {1, 0, 0, 0}, 1},
        {2, 2, {0, 0, 1, 3}, 1},      // rows 0 and 2 give 1; columns first would give 1 and 2, so 2
        {2, 2, {255, 254, 0, 0}, 128},
        {2, 1, {10, 13}, 12},
        {1, 2, {10, 13}, 12},
        {1, 1, {77}, 77},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels;
        for (std::uint8_t texel : c.texels) pixels.insert(pixels.end(), {texel, texel, texel, 255});
        const auto half = halveRgba(pixels.data(), c.width, c.height);
        ASSERT_EQ(half.size(), 4u);
        EXPECT_EQ(int(half[0]), int(c.expected)) << c.width << " x " << c.height << " from " << int(c.texels[0]);
        EXPECT_EQ(int(half[3]), 255);
    }
}

}  // namespace
}  // namespace vorlan::preview
