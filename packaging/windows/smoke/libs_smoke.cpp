// Links GraphicsMagick++ (and MagickLib), OpenJPEG, LibRaw, libpng and
// stb_image statically and uses each once, so a missing library on a static
// link line, or a missing built-in coder, fails here rather than in VORLAN.
#include <Magick++.h>
#include <libraw/libraw.h>
#include <openjpeg.h>
#include <png.h>
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

// Counts failed checks over the whole run. A failure doesn't stop the later checks; main turns a
// non-zero count into exit code 1.
static int failures = 0;
static void check(bool ok, const char *what) {
  std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
  if (!ok) ++failures;
}

// A 16x16 uncompressed true-colour TGA, bottom-up, pixels in BGR order: red
// in the bottom-left corner, white elsewhere.
static void writeTga(const std::string &path) {
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 24, 0};
  std::vector<unsigned char> pixels(16 * 16 * 3, 255);
  pixels[0] = 0, pixels[1] = 0, pixels[2] = 255;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(header), sizeof header);
  // The stream is closed, and so flushed, when it goes out of scope on return; the caller reads
  // the file straight afterwards.
  out.write(reinterpret_cast<const char *>(pixels.data()), std::streamsize(pixels.size()));
}

static void graphicsMagick(const std::string &dir, const char *argv0) {
  Magick::InitializeMagick(argv0);
  MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, 100000);
  // TGA has no signature at its start, so the extension is what leads GraphicsMagick to the right
  // coder.
  const std::string tga = dir + "/smoke.tga";
  writeTga(tga);
  try {
    Magick::Image image;
    image.read(tga);
    // Rows count from the top here, so the first pixel in the bottom-up file must land at y = 15.
    // A decoder that ignored the row order would put red at (0, 0) and fail the topLeft test; one
    // that swapped red and blue would fail on bottomLeft.
    Magick::ColorRGB bottomLeft = image.pixelColor(0, 15);
    Magick::ColorRGB topLeft = image.pixelColor(0, 0);
    std::printf("      TGA %zux%zu, bottom-left red=%.2f, QuantumDepth=%d\n", image.columns(), image.rows(),
                bottomLeft.red(), QuantumDepth);
    check(image.columns() == 16 && image.rows() == 16 && bottomLeft.red() > 0.99 && bottomLeft.green() < 0.01 &&
              topLeft.green() > 0.99,
          "GraphicsMagick++ decodes a TGA");
  } catch (const std::exception &e) {
    std::printf("      %s\n", e.what());
    // An exception counts as a failure under the same label, and the coder list below is still
    // printed.
    check(false, "GraphicsMagick++ decodes a TGA");
  }
  for (const char *coder : {"TGA", "PCX", "DCX", "DCM", "EMF", "WMF", "WMFWIN32"}) {
    MagickLib::ExceptionInfo exception;
    MagickLib::GetExceptionInfo(&exception);
    const MagickLib::MagickInfo *info = MagickLib::GetMagickInfo(coder, &exception);
    MagickLib::DestroyExceptionInfo(&exception);
    std::printf("      coder %-8s %s\n", coder, info && info->decoder ? "decodes" : "absent");
    // Both comparisons give 0 on a match, so EMF and the names starting with WMF are printed but
    // not required. TGA, PCX, DCX and DCM must each have a decoder.
    if (std::strcmp(coder, "EMF") && std::strncmp(coder, "WMF", 3))
      check(info && info->decoder, (std::string("GraphicsMagick has the ") + coder + " coder").c_str());
  }
}

static void openJpeg(const std::string &dir) {
  std::printf("      OpenJPEG %s\n", opj_version());
  const std::string path = dir + "/smoke.j2k";
  const int w = 8, h = 8;
  opj_image_cmptparm_t parm{};
  parm.dx = parm.dy = 1;
  parm.w = w;
  parm.h = h;
  parm.prec = 8;
  opj_image_t *image = opj_image_create(1, &parm, OPJ_CLRSPC_GRAY);
  // opj_image_create sizes the component from parm but leaves the image area to the caller.
  image->x1 = w;
  image->y1 = h;
  // The largest value is 63 * 3 = 189, which fits the 8-bit precision; sample 10 holds 30, the
  // value tested after decoding.
  for (int i = 0; i < w * h; ++i) image->comps[0].data[i] = i * 3;
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.irreversible = 0;   // lossless, so the values come back exactly
  cp.numresolution = 3;  // an 8x8 picture has room for 3 levels only
  opj_codec_t *enc = opj_create_compress(OPJ_CODEC_J2K);
  opj_setup_encoder(enc, &cp, image);
  opj_stream_t *out = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  bool wrote = opj_start_compress(enc, image, out) && opj_encode(enc, out) && opj_end_compress(enc, out);
  // Destroying the stream closes the file, which must happen before the same path is opened for
  // reading below.
  opj_stream_destroy(out);
  opj_destroy_codec(enc);
  opj_image_destroy(image);

  opj_dparameters_t dp;
  opj_set_default_decoder_parameters(&dp);
  opj_codec_t *dec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_setup_decoder(dec, &dp);
  opj_stream_t *in = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  // Stays null if the header can't be read, hence the guard before it is destroyed.
  opj_image_t *back = nullptr;
  bool read = opj_read_header(in, dec, &back) && opj_decode(dec, in, back) && opj_end_decompress(dec, in);
  // Testing read first keeps back from being dereferenced after a failed decode.
  bool same = read && back->comps[0].w == unsigned(w) && back->comps[0].data[10] == 30;
  opj_stream_destroy(in);
  opj_destroy_codec(dec);
  if (back) opj_image_destroy(back);
  check(wrote && same, "OpenJPEG writes and reads back a J2K");
}

static void libRaw() {
  std::printf("      LibRaw %s\n", LibRaw::version());
  LibRaw raw;
  static const unsigned char junk[256] = {'n', 'o', 't', ' ', 'r', 'a', 'w'};
  int rc = raw.open_buffer(const_cast<unsigned char *>(junk), sizeof junk);
  // Only this one code passes: success or a different error fails the check.
  check(rc == LIBRAW_FILE_UNSUPPORTED, "LibRaw refuses a buffer that is no raw file");
}

static void pngAndStb(const std::string &dir) {
  std::printf("      libpng %s\n", png_get_libpng_ver(nullptr));
  const std::string path = dir + "/smoke.png";
  FILE *f = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  bool wrote = false;
  // libpng reports an error by jumping back to this setjmp with a non-zero value; the block is
  // then skipped and wrote stays false. The null tests come first because png_jmpbuf needs a valid
  // png.
  if (f && png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, 4, 3, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<unsigned char> row(4 * 3);
    for (int y = 0; y < 3; ++y) {
      // Red encodes the column and green the row, so a misplaced pixel shows: column 3 of row 2 is
      // (30, 40, 7).
      for (int x = 0; x < 4; ++x) row[x * 3] = 10 * x, row[x * 3 + 1] = 20 * y, row[x * 3 + 2] = 7;
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    wrote = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes the file before stb_image opens it by path.
  if (f) std::fclose(f);
  int w = 0, h = 0, n = 0;
  unsigned char *px = stbi_load(path.c_str(), &w, &h, &n, 3);
  // Checks the last pixel, index 2 * 4 + 3 = 11, whose red is at byte 33 and green at byte 34. px
  // is tested first because stbi_load returns null on failure.
  bool same = px && w == 4 && h == 3 && px[(2 * 4 + 3) * 3] == 30 && px[(2 * 4 + 3) * 3 + 1] == 40;
  stbi_image_free(px);
  check(wrote && same, "libpng writes a PNG that stb_image reads back");
}

int main(int argc, char **argv) {
  // The directory must already exist and be writable; the sample files are left in it.
  const std::string dir = argc > 1 ? argv[1] : ".";
  graphicsMagick(dir, argv[0]);
  openJpeg(dir);
  libRaw();
  pngAndStb(dir);
  if (failures)
    std::printf("libs_smoke: %d check(s) failed\n", failures);
  else
    std::printf("libs_smoke: all checks passed\n");
  return failures ? 1 : 0;
}
