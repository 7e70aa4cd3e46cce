// The per-vertex lighting of the mesh's material by the headlight, as the
// fixed-function pipeline computes it for one positional light: emission +
// global ambient x material ambient + attenuation x (ambient + diffuse +
// specular), each channel clamped to 0..1; the normal is renormalised after
// it is carried into eye space; one-sided. The mesh's vertex shader applies
// the same rule to the same terms.
#pragma once

#include "preview/document/camera_math.h"
#include "preview/document/scene.h"

namespace vorlan::preview {

// The light and material colours folded into the products the rule uses; the
// renderer hands these to the shader as they are.
struct HeadlightTerms {
    Color4 sceneColor;  // emission + global ambient x material ambient
    Color4 ambient;     // light ambient x material ambient; black when the light is off
    Color4 diffuse;     // light diffuse x material diffuse; black when the light is off
    Color4 specular;    // light specular x material specular; black when the light is off
    float shininess = 0;
    float constAttenuation = 1, linearAttenuation = 0, quadraticAttenuation = 0;
    float alpha = 1;  // the material's diffuse alpha
};

HeadlightTerms headlightTermsOf(const Scene& scene);

// The lit colour of a vertex at `eyePosition` with the normal `eyeNormal`,
// both in eye space (the headlight sits at the origin, the eye looks down -z).
Color4 lightVertex(const HeadlightTerms& terms, Vector3 eyePosition, Vector3 eyeNormal);

}  // namespace vorlan::preview
