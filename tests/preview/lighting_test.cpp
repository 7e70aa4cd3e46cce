// The headlight's per-vertex lighting of the material, the rule the mesh's
// vertex shader applies (the render tests check the shader's pixels against it).
#include "preview/render/lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vorlan::preview {
namespace {

// Checks the lighting rule on single vertices: headlightTermsOf turns a scene into terms, and
// lightVertex applies them to a position and normal in a space where the light sits at the origin.
// One table varies the vertex under the default scene, the next varies the scene under a fixed
// vertex, and the last test covers highlights on faces the light does not reach. With this sine as
// x and 0.5 as z, a normal has unit length and a cosine of 0.5 to a light straight along +z.
constexpr float kSin60 = 0.8660254f;
constexpr float kEpsilon = 1e-5f;

// The scene's own settings: white material, global ambient 0.2 x material
// ambient 0.2 = 0.04, white diffuse headlight, no ambient or specular light.
TEST(lightVertex, SceneSettingsShadeByTheAngleToTheHeadlight) {
    // The expected value is 0.04 plus the cosine between the normal and the direction to the
    // light, so 60 degrees gives 0.04 + 0.5 = 0.54. A zero normal and a vertex at the light both
    // have a zero length to normalise, and must still give finite colours.
    struct Case {
        const char* what;
        Vector3 position, normal;
        float expected;
    } const cases[] = {
        {"facing the light: 0.04 + 1, clamped", {0, 0, -3}, {0, 0, 1}, 1},
        {"60 degrees off", {0, 0, -3}, {kSin60, 0, 0.5f}, 0.54f},
        {"not unit length: renormalised", {0, 0, -3}, {4 * kSin60, 0, 2}, 0.54f},
        {"edge-on", {0, 0, -3}, {1, 0, 0}, 0.04f},
        {"facing away: one-sided", {0, 0, -3}, {0, 0, -1}, 0.04f},
        {"beside the line of sight: 45 degrees to the light", {3, 0, -3}, {0, 0, 1}, 0.04f + 0.70710678f},
        {"no normal", {0, 0, -3}, {0, 0, 0}, 0.04f},
        {"at the light: lit along the line of sight", {0, 0, 0}, {0, 0, 1}, 1},
    };
    Scene scene;
    const HeadlightTerms terms = headlightTermsOf(scene);
    for (const auto& c : cases) {
        const Color4 lit = lightVertex(terms, c.position, c.normal);
        EXPECT_NEAR(lit.r, c.expected, kEpsilon) << c.what;
        // Light and material are white here, so the channels must agree exactly, without a
        // tolerance.
        EXPECT_EQ(lit.g, lit.r) << c.what;
        EXPECT_EQ(lit.b, lit.r) << c.what;
        EXPECT_EQ(lit.a, 1) << c.what;
    }
}

// Each setting of the light and the material counts where the rule puts it;
// the vertex lies 3 units ahead with a normal 60 degrees off the light.
TEST(lightVertex, LightAndMaterialSettings) {
    // The unchanged scene gives 0.04 + 0.5 = 0.54. Attenuation divides only the light's part: the
    // linear case gives 0.04 + 0.5 / (1 + 3) = 0.165, and the quadratic one 0.04 + 0.5 / (1 + 9 /
    // 9) = 0.29.
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        Color4 expected;
    } const cases[] = {
        {"light switched off: the scene colour alone",
         [](Scene& s) { s.light.shining = false; }, {0.04f, 0.04f, 0.04f, 1}},
        {"constant attenuation halves the light",
         [](Scene& s) { s.light.constAttenuation = 2; }, {0.29f, 0.29f, 0.29f, 1}},
        {"linear attenuation by the distance 3",
         [](Scene& s) { s.light.linearAttenuation = 1; }, {0.165f, 0.165f, 0.165f, 1}},
        {"quadratic attenuation by the distance 3",
         [](Scene& s) { s.light.quadraticAttenuation = 1.0f / 9; }, {0.29f, 0.29f, 0.29f, 1}},
        {"light ambient x material ambient, whatever the angle",
         [](Scene& s) { s.light.ambient = {0.5f, 0.5f, 0.5f, 1}; }, {0.64f, 0.64f, 0.64f, 1}},
        {"emission adds per channel",
         [](Scene& s) { s.mesh.material.emission = {0.1f, 0.2f, 0.3f, 1}; }, {0.64f, 0.74f, 0.84f, 1}},
        {"global ambient x material ambient",
         [](Scene& s) { s.settings.ambientColor = {1, 0, 0.5f, 1}; }, {0.7f, 0.5f, 0.6f, 1}},
        {"diffuse colours multiply",
         [](Scene& s) {
             // Different channels are lowered on each side, so green shows the light's factor,
             // 0.04 + 0.5 * 0.5 = 0.29, and blue the material's, 0.04 + 0.
             s.light.diffuse = {1, 0.5f, 1, 1};
             s.mesh.material.diffuse = {1, 1, 0, 1};
         },
         {0.54f, 0.29f, 0.04f, 1}},
        {"specular: (n . half vector) ^ shininess",
         [](Scene& s) {
             // Without diffuse light, whatever exceeds 0.04 is the highlight.
             s.light.diffuse = {0, 0, 0, 1};
             s.light.specular = {1, 1, 1, 1};
             // The half vector is +z here, so the highlight is 0.5 ^ 2 = 0.25.
             s.mesh.material.shininess = 2;
         },
         {0.29f, 0.29f, 0.29f, 1}},
        {"alpha is the material's diffuse alpha",
         [](Scene& s) { s.mesh.material.diffuse.a = 0.25f; }, {0.54f, 0.54f, 0.54f, 0.25f}},
        {"alpha clamped",
         [](Scene& s) { s.mesh.material.diffuse.a = 2; }, {0.54f, 0.54f, 0.54f, 1}},
        {"bright light clamped per channel",
         [](Scene& s) { s.light.diffuse = {4, 1, 0, 1}; }, {1, 0.54f, 0.04f, 1}},
    };
    for (const auto& c : cases) {
        Scene scene;
        // The change has to come first, because the terms are derived from the scene's settings.
        c.change(scene);
        const Color4 lit = lightVertex(headlightTermsOf(scene), {0, 0, -3}, {kSin60, 0, 0.5f});
        EXPECT_NEAR(lit.r, c.expected.r, kEpsilon) << c.what;
        EXPECT_NEAR(lit.g, c.expected.g, kEpsilon) << c.what;
        EXPECT_NEAR(lit.b, c.expected.b, kEpsilon) << c.what;
        EXPECT_NEAR(lit.a, c.expected.a, kEpsilon) << c.what;
    }
}

TEST(lightVertex, NoHighlightOnAFaceTurnedAway) {
    Scene scene;
    scene.light.specular = {1, 1, 1, 1};
    // An exponent of 1 keeps a wrongly added highlight large. In the edge-on case below the
    // normal's cosine to the half vector is about 0.38, far outside the tolerance.
    scene.mesh.material.shininess = 1;
    const HeadlightTerms terms = headlightTermsOf(scene);
    EXPECT_NEAR(lightVertex(terms, {0, 0, -3}, {0, 0, -1}).r, 0.04f, kEpsilon);
    // Edge-on to the light, though not to the half vector: still no highlight.
    EXPECT_NEAR(lightVertex(terms, {3, 0, -3}, {1, 0, 1}).r, 0.04f, kEpsilon);
}

}  // namespace
}  // namespace vorlan::preview
