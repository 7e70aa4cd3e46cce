// The LSL set-up script written beside an exported map: dropped into a prim
// whose contents hold the uploaded map, it makes the prim that sculpt (type,
// mirror and invert flags, size) and then removes itself.
#pragma once

#include <string>

#include "sculpt/sculpt_map.h"

namespace vorlan::sculpt {

// The sculpt flags' bits, added to the type's number (1 to 4).
// (PRIM_SCULPT_FLAG_INVERT, PRIM_SCULPT_FLAG_MIRROR)
inline constexpr int kSculptFlagInvert = 64;
inline constexpr int kSculptFlagMirror = 128;

// The world's limits of a prim's side, in metres.
inline constexpr float kPrimMinSide = 0.01f;
inline constexpr float kPrimMaxSide = 64.0f;

struct LslSetup {
    std::string mapName;  // the uploaded picture's name: the map's file name without its extension
    SculptType type = SculptType::Sphere;
    bool mirror = false;
    bool invert = false;
    Vec3 size{1, 1, 1};  // PRIM_SIZE, in metres
    Vec3 offset;         // the model's point at the prim's centre, in metres
};

// The constant LSL names a type by (PRIM_SCULPT_TYPE_TORUS).
std::string lslTypeConstant(SculptType type);

// The sculpt type's number with its flags, as the world stores it (a mirrored
// torus: 2 + 128 = 130).
int sculptTypeValue(SculptType type, bool mirror, bool invert);

// The script's text, lines ending in "\n". Numbers are written in fixed
// notation with a decimal point, as LSL reads them, the same on every system.
std::string lslSetupScript(const LslSetup& setup);

}  // namespace vorlan::sculpt
