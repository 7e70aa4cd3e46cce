// Camera raw files through LibRaw, developed with its default settings to
// 8-bit RGB.
#include <libraw/libraw.h>

#include <memory>

#include "platform/file.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

namespace {

struct ProcessedImageCloser {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

void check(const std::string& path, int result) {
    if (result != LIBRAW_SUCCESS) throw pictureError(path, LibRaw::strerror(result));
}

}  // namespace

DecodedPicture decodeCameraRaw(const std::string& path) {
    // The file's bytes, where LibRaw cannot open the name itself; it reads
    // them in place, so they outlive it.
    std::string bytes;
    // LibRaw's working state is large: keep it off the stack.
    auto raw = std::make_unique<LibRaw>();
    raw->imgdata.params.output_bps = 8;
    if (platform::narrowNamesOpenEveryFile()) {
        check(path, raw->open_file(path.c_str()));
    } else {
        bytes = readPictureBytes(path);
        check(path, raw->open_buffer(bytes.data(), bytes.size()));
    }
    // The developed picture is at most the raw frame, possibly turned by 90 degrees.
    checkPictureSize(path, raw->imgdata.sizes.width, raw->imgdata.sizes.height);
    checkPictureSize(path, raw->imgdata.sizes.raw_width, raw->imgdata.sizes.raw_height);
    check(path, raw->unpack());
    check(path, raw->dcraw_process());

    int result = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, ProcessedImageCloser> image(raw->dcraw_make_mem_image(&result));
    check(path, result);
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 || (image->colors != 3 && image->colors != 1))
        throw pictureError(path, "the developed picture has an unexpected layout");

    DecodedPicture picture;
    allocatePicture(path, picture, image->width, image->height);
    const std::size_t colors = image->colors;
    if (image->data_size < picture.alpha.size() * colors) throw pictureError(path, "the developed picture is incomplete");
    for (std::size_t i = 0, n = picture.alpha.size(); i < n; ++i) {
        const std::uint8_t* source = image->data + i * colors;
        std::uint8_t* color = picture.color.data() + i * 4;
        color[0] = source[colors == 3 ? 2 : 0];
        color[1] = source[colors == 3 ? 1 : 0];
        color[2] = source[0];
    }
    return picture;
}

}  // namespace vorlan::preview::texture_detail
