// What the world does with a sculpt map around its sampling: the grid each of
// the viewer's four levels of detail draws, the placeholder that replaces a
// grid of too little or too much surface, the size a picture has after upload
// and the size the viewer samples it at, the level a camera distance gives, and
// the pixels each level reads.
//
// Each rule follows the official viewer's public source as it is today (the
// function it comes from is named beside it) and computes in single precision
// where the viewer does, so that a threshold falls where the viewer's falls.
// Levels are numbered as the viewer numbers them: 0 the lowest (farthest), 3
// the highest (nearest).
#pragma once

#include <array>
#include <vector>

#include "sculpt/sculpt_map.h"

namespace vorlan::sculpt {

inline constexpr int kLevelCount = 4;
inline constexpr int kHighestLevel = kLevelCount - 1;

// The detail a level builds its volume at: 1, 1.5, 2.5, 4.
// (LLVolumeLODGroup::mDetailScales)
float levelDetail(int level);

// The sides a sculpt grid asks for at a detail: 6, 8, 16 or 32. (sculpt_sides)
int sculptSides(float detail);

// The sides of a level: 6, 8, 16, 32 for levels 0..3.
int levelSides(int level);

// The level that asks for `sides` (32 gives 3), or -1 when none does.
int levelOfSides(int sides);

// The quads the map's size asks for at `sides`: as many vertices as the level
// allows and the map holds (a quarter of its pixels), shaped like the map, at
// least 4 each way before the last division. (sculpt_calc_mesh_resolution)
GridSize requestedGrid(int width, int height, int sides);

// The points a closed loop of `steps` steps gets. The viewer walks the loop in
// single-precision steps of 1 / steps; where the sum falls just short of 1 it
// takes one more point, so the loop gets a step more than it asked for.
// (LLPath::genNGon for the rows, LLProfile::genNGon for the columns)
int rowLoopPoints(int steps);
int columnLoopPoints(int steps);

// The quads the viewer draws for a W x H map at `sides`: the requested grid
// as the two loops count it. 64 x 128 at 32 sides asks for 22 x 46 and draws
// 22 x 47. GridSize.t counts the columns, GridSize.s the rows.
GridSize drawnGrid(int width, int height, int sides);

// drawnGrid at a level's sides.
GridSize levelGrid(int width, int height, int level);

// The bounds of a sculpt grid's surface area in the unit prim (the map's
// coordinates, -0.5 to 0.5 per axis, before the prim's size scales them).
// (SCULPT_MIN_AREA; SCULPT_MAX_AREA in LLVolume::sculpt)
inline constexpr float kMinSurfaceArea = 0.002f;
inline constexpr float kMaxSurfaceArea = 384.0f;

// The area of a grid's surface, each quad as the two triangles the viewer
// splits it into (along the diagonal from (r + 1, c) to (r, c + 1)), summed in
// single precision row by row. (LLVolume::sculptGetSurfaceArea)
float surfaceArea(const Grid& grid);

// Whether the viewer tests a level's area: not at detail 1 (level 0), which it
// leaves alone for the sake of old content. (LLVolume::sculpt)
bool levelTestsArea(int level);

enum class AreaVerdict {
    NotTested,  // level 0: drawn whatever its area
    Drawn,      // within the bounds
    TooSmall,   // below kMinSurfaceArea: the placeholder sphere
    TooLarge,   // above kMaxSurfaceArea: the placeholder sphere
};

// What the viewer does with a grid of `area` at `level`. (LLVolume::sculpt)
AreaVerdict areaVerdict(int level, float area);
bool isPlaceholder(AreaVerdict verdict);

// The radius of the placeholder sphere, in the unit prim.
inline constexpr float kPlaceholderRadius = 0.3f;

// The placeholder sphere on a grid of the level's size, as the viewer draws it
// instead of the map: row r at longitude 2 pi r / S, column c at latitude
// pi c / T from the pole (0, 0, 0.3) to (0, 0, -0.3).
// (LLVolume::sculptGenerateSpherePlaceholder)
Grid placeholderGrid(GridSize size);

// The largest side an upload keeps, and the smallest a side is scaled to.
// (LLViewerFetchedTexture::MAX_IMAGE_SIZE_DEFAULT, MIN_IMAGE_SIZE)
inline constexpr int kUploadMaxSide = 2048;
inline constexpr int kUploadMinSide = 4;
// The limit a region that says none sets for the uploader's first step
// (the max_texture_dimension settings' default); a region may allow 2048.
inline constexpr int kRegionDefaultMaxSide = 1024;
// An upload of at most this many pixels (128 x 128) may be lossless.
// (LL_IMAGE_REZ_LOSSLESS_CUTOFF squared)
inline constexpr int kLosslessMaxPixels = 128 * 128;

// One side scaled to a power of two, rounded up only when the side is more
// than 1.75 times the power below it, never below kUploadMinSide nor above
// `maxSide`. 96 gives 64, 100 gives 64, 113 gives 128.
// (LLImageRaw::biasedDimToPowerOfTwo)
int biasedPowerOfTwo(int side, int maxSide = kUploadMaxSide);

struct MapSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct UploadSize {
    MapSize size;                  // the picture the world stores
    bool fittedToRegion = false;   // scaled down first, keeping its shape, to the region's limit
    bool mayBeLossless = false;    // at most kLosslessMaxPixels: lossless when the uploader asks for it
};

// The picture an upload stores: a side larger than the region's limit first
// scales the whole picture down to fit it (rounded, then to the power of two
// at or below), then each side goes to its biased power of two. It may be
// lossless only when it has at most 128 x 128 pixels and the uploader's
// lossless box is ticked (off by default in the official viewer, on in
// Firestorm; a bulk upload is always lossy). What a lossy upload does to each
// pixel depends on the encoder: it cannot be known before the upload.
// (LLFloaterImagePreview::loadImage, LLImageRaw::biasedScaleToPowerOfTwo,
// LLFloaterImagePreview::onBtnOK)
UploadSize uploadSize(int width, int height, int regionMaxSide = kRegionDefaultMaxSide);

// The side up to which the viewer samples a sculpt map as it is stored; it
// keeps a copy of a larger one at this size. (LLVOVolume::updateSculptTexture's
// known draw size, LLViewerFetchedTexture::saveRawImage)
inline constexpr int kSculptKeptSide = 256;

struct SampledSize {
    MapSize size;
    int halvings = 0;  // each halving reads one pixel for 2 x 2 of the stored picture
};

// The size the current viewer samples a stored map at, once its texture
// system has settled: as stored while either side is at most 256; a map
// larger both ways is lowered by whole halvings until its shorter side is
// 256 (512 x 512 is read as 256 x 256, 1024 x 512 as 512 x 256). Right after
// loading, such a map is read once at full size. (LLViewerFetchedTexture::
// processTextureStats with the known draw size, LLVOVolume::sculpt)
SampledSize sampledSize(MapSize stored);

// The size viewers before 7.1.10 (Firestorm before 7.1.11) sampled at: halved
// both ways until it has at most 128 x 128 pixels, never to a side of 0
// (256 x 256 is read as 128 x 128, 256 x 64 as it is).
// (LLViewerFetchedTexture::setCachedRawImage before 7.1.10)
SampledSize olderSampledSize(MapSize stored);

// The viewer's LOD factor setting (RenderVolumeLODFactor) by default.
inline constexpr float kOfficialLodFactor = 1.0f;
inline constexpr float kFirestormLodFactor = 2.0f;

// The radius a prim of `size` metres counts for its level: the size scaled by
// 0.6, a sculpted prim's bias, measured as a length. (LLVolume::generate's
// mLODScaleBias, LLVOVolume::calcLOD)
float lodRadius(const Vec3& primSize);

// The level the viewer draws a prim of `primSize` at, seen from `distance`
// metres (camera to the prim's centre) under `lodFactor` (0.01 to 4 in the
// official viewer, to 8 in Firestorm), at the default zoom. The distance is
// rounded to centimetres as the viewer rounds it, then lengthened by
// 1 - 0.1 x factor, squeezed below 2 x factor, and scaled by pi / 3; the
// factor times the radius over that distance, rounded to hundredths, picks
// the level at the thresholds 0.03, 0.06 and 0.24. A HUD attachment is
// always drawn at level 3. (LLDrawable::updateDistance, LLVOVolume::calcLOD,
// LLVOVolume::computeLODDetail, LLVolumeLODGroup::getDetailFromTan)
int levelAtDistance(float distance, const Vec3& primSize, float lodFactor);

// The farthest distance, in whole centimetres as the viewer rounds it, at
// which each level or a higher one is still drawn: [0] for level 1, [1] for
// level 2, [2] for level 3. One centimetre farther the level drops; level 0
// has no limit. A 1 m cube under factor 1: 31.52, 16.98, 4.50.
std::array<float, kHighestLevel> levelReach(const Vec3& primSize, float lodFactor);

// The pixel each vertex of the level's grid reads on a W x H map, row by row
// from row 0, each row from column 0 (the poles, seams and flags as
// samplePixel applies them). (LLVolume::sculptGenerateMapVertices)
std::vector<PixelPosition> levelPixels(int width, int height, int level, SculptType type, bool mirror, bool invert);

}  // namespace vorlan::sculpt
