// JPEG 2000 files (JP2) and bare code streams (J2K, JPC, J2C) through OpenJPEG.
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/file.h"
#include "preview/pictures/picture_decoders.h"

namespace vorlan::preview::texture_detail {

namespace {

// The three closers let unique_ptr release OpenJPEG's handles on every way out of decodeJpeg2000,
// including its throws.
struct StreamCloser {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct CodecCloser {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct ImageCloser {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};

// OpenJPEG reports through callbacks; the first error is the reason we give.
void keepFirstError(const char* message, void* data) {
    // data is the reason string that decodeJpeg2000 registers along with this handler.
    auto* reason = static_cast<std::string*>(data);
    if (!reason->empty()) return;
    *reason = message;
    while (!reason->empty() && (reason->back() == '\n' || reason->back() == ' ')) reason->pop_back();
}
// Warnings and progress messages are dropped and never fail a picture.
void ignoreMessage(const char*, void*) {}

// A component sample as 8 bits: signed samples are moved to unsigned, and
// any precision scaled to 0..255.
std::uint8_t toByte(std::int32_t value, const opj_image_comp_t& component) {
    // Keeps the shifts below within a valid range whatever precision the file states.
    const std::uint32_t precision = std::clamp<std::uint32_t>(component.prec, 1, 31);
    std::int64_t v = value;
    // For a signed 8-bit component this adds 128, so -128..127 becomes 0..255.
    if (component.sgnd) v += std::int64_t{1} << (precision - 1);
    const std::int64_t maximum = (std::int64_t{1} << precision) - 1;
    v = std::clamp<std::int64_t>(v, 0, maximum);
    // Half the maximum is added to round to nearest: the 12-bit value 2048 gives (522240 + 2047) /
    // 4095 = 128, and a 1-bit 1 gives 255.
    return static_cast<std::uint8_t>((v * 255 + maximum / 2) / maximum);
}

std::uint8_t clampByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
}

// An OpenJPEG input stream over bytes in memory.
class OpjByteSource {
public:
    // The returned stream belongs to the caller and keeps a pointer to this object, which must
    // stay in place and outlive it. The position is not reset, so one object serves one stream.
    opj_stream_t* open(std::string bytes) {
        m_bytes = std::move(bytes);
        opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
        if (stream == nullptr) return nullptr;
        opj_stream_set_read_function(stream, read);
        opj_stream_set_skip_function(stream, skip);
        opj_stream_set_seek_function(stream, seek);
        // No free function is given, so destroying the stream leaves this object alone.
        opj_stream_set_user_data(stream, this, nullptr);
        // The callbacks cannot tell OpenJPEG the total size; it works out the bytes left from this
        // length.
        opj_stream_set_user_data_length(stream, m_bytes.size());
        return stream;
    }

private:
    static OPJ_SIZE_T read(void* buffer, OPJ_SIZE_T count, void* self) {
        auto& s = *static_cast<OpjByteSource*>(self);
        const std::size_t left = s.m_bytes.size() - s.m_at;
        // OpenJPEG's sign for the end of the stream is -1, not 0. A read that gets only part of
        // what it asked for returns the smaller count.
        if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
        const std::size_t n = std::min<std::size_t>(count, left);
        std::memcpy(buffer, s.m_bytes.data() + s.m_at, n);
        s.m_at += n;
        return n;
    }
    static OPJ_OFF_T skip(OPJ_OFF_T count, void* self) {
        auto& s = *static_cast<OpjByteSource*>(self);
        // The target is held within the data and the distance really moved is returned: at 90 of
        // 100 bytes, a skip of 20 moves to 100 and returns 10.
        const auto to = std::clamp<OPJ_OFF_T>(static_cast<OPJ_OFF_T>(s.m_at) + count, 0, static_cast<OPJ_OFF_T>(s.m_bytes.size()));
        const OPJ_OFF_T moved = to - static_cast<OPJ_OFF_T>(s.m_at);
        s.m_at = static_cast<std::size_t>(to);
        return moved;
    }
    static OPJ_BOOL seek(OPJ_OFF_T to, void* self) {
        auto& s = *static_cast<OpjByteSource*>(self);
        // Unlike skip, a target outside the data is refused and the position kept; the very end is
        // allowed.
        if (to < 0 || to > static_cast<OPJ_OFF_T>(s.m_bytes.size())) return OPJ_FALSE;
        s.m_at = static_cast<std::size_t>(to);
        return OPJ_TRUE;
    }

    std::string m_bytes;
    std::size_t m_at = 0;
};

}  // namespace

DecodedPicture decodeJpeg2000(const std::string& path, bool codeStream) {
    checkJpeg2000Data(path, codeStream);
    // The file's bytes, where OpenJPEG cannot open the name itself.
    OpjByteSource memory;
    // Declared after memory, so the stream is destroyed first and never refers to a dead byte
    // source.
    std::unique_ptr<opj_stream_t, StreamCloser> stream(
        platform::narrowNamesOpenEveryFile() ? opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE)
                                             : memory.open(readPictureBytes(path)));
    if (!stream) throw pictureError(path, "the file cannot be opened");
    // The caller's flag alone picks between bare code stream and JP2 container; the content is not
    // probed here.
    std::unique_ptr<opj_codec_t, CodecCloser> codec(opj_create_decompress(codeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2));
    if (!codec) throw pictureError(path, "the decoder cannot be created");

    std::string reason;
    opj_set_error_handler(codec.get(), keepFirstError, &reason);
    opj_set_warning_handler(codec.get(), ignoreMessage, nullptr);
    opj_set_info_handler(codec.get(), ignoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(codec.get(), &parameters)) throw pictureError(path, "the decoder cannot be set up");

    opj_image_t* rawImage = nullptr;
    const bool headerRead = opj_read_header(stream.get(), codec.get(), &rawImage);
    // Taken over before the result is tested, so an image created by a failing header read is
    // released too.
    std::unique_ptr<opj_image_t, ImageCloser> image(rawImage);
    if (!headerRead || !image) throw pictureError(path, reason.empty() ? "the header cannot be read" : reason);

    // The picture covers x0 to x1 on the reference grid: 100 to 740 is 640 wide. The corners are
    // unsigned, so the difference is widened first, lest it wrap when x1 is below x0.
    const std::int64_t width = std::int64_t{image->x1} - image->x0;
    const std::int64_t height = std::int64_t{image->y1} - image->y0;
    // Tested after the header but before opj_decode, which allocates the samples.
    checkPictureSize(path, width, height);
    if (image->numcomps == 0) throw pictureError(path, "the picture has no components");
    // Components beyond colour and alpha are never shown; not decoding them
    // keeps the decoder's memory to that of four.
    if (image->numcomps > 4) {
        const OPJ_UINT32 first[] = {0, 1, 2, 3};
        // OpenJPEG accepts this choice only between reading the header and decoding.
        if (!opj_set_decoded_components(codec.get(), 4, first, OPJ_FALSE))
            throw pictureError(path, reason.empty() ? "the components cannot be chosen" : reason);
    }
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get()))
        throw pictureError(path, reason.empty() ? "the picture cannot be decoded" : reason);

    // Limited again, since the image may still list more components than the four decoded.
    const OPJ_UINT32 count = std::min<OPJ_UINT32>(image->numcomps, 4);
    for (OPJ_UINT32 c = 0; c < count; ++c) {
        const opj_image_comp_t& component = image->comps[c];
        // The sampling below reads data and subtracts 1 from the unsigned w and h, so none of them
        // may be null or zero.
        if (!component.data || component.w == 0 || component.h == 0)
            throw pictureError(path, "a component of the picture is empty");
    }
    // One component is grey, two grey and alpha, three colour, four colour and alpha.
    const bool colour = count >= 3;
    // Two components give 1, four give 3; with one or three it is -1 and alpha keeps what
    // allocatePicture set.
    const int alphaIndex = count == 2 ? 1 : count == 4 ? 3 : -1;
    // Any colour space other than sYCC is taken as red, green, blue when there are three or more
    // components.
    const bool ycc = colour && image->color_space == OPJ_CLRSPC_SYCC;

    DecodedPicture picture;
    allocatePicture(path, picture, width, height);
    // Subsampled components are spread over the picture by nearest sample.
    auto sample = [&](OPJ_UINT32 c, std::int64_t x, std::int64_t y) {
        const opj_image_comp_t& component = image->comps[c];
        // A component 320 wide in a picture 640 wide: x = 639 reads column 639 * 320 / 640 = 319,
        // and x = 0 and 1 both read column 0.
        const std::int64_t cx = std::min<std::int64_t>(x * component.w / width, component.w - 1);
        const std::int64_t cy = std::min<std::int64_t>(y * component.h / height, component.h - 1);
        return component.data[cy * component.w + cx];
    };
    std::size_t i = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x, ++i) {
            std::uint8_t* color = picture.color.data() + i * 4;
            if (!colour) {
                const std::uint8_t grey = toByte(sample(0, x, y), image->comps[0]);
                color[0] = color[1] = color[2] = grey;
            } else if (ycc) {
                const double luma = toByte(sample(0, x, y), image->comps[0]);
                // toByte has already moved signed chroma to unsigned, so 128 is the neutral value
                // for both kinds and becomes 0 here.
                const double cb = toByte(sample(1, x, y), image->comps[1]) - 128.0;
                const double cr = toByte(sample(2, x, y), image->comps[2]) - 128.0;
                color[2] = clampByte(luma + 1.402 * cr);
                color[1] = clampByte(luma - 0.344136 * cb - 0.714136 * cr);
                color[0] = clampByte(luma + 1.772 * cb);
            } else {
                // Components come as red, green, blue, while the picture stores blue first.
                color[2] = toByte(sample(0, x, y), image->comps[0]);
                color[1] = toByte(sample(1, x, y), image->comps[1]);
                color[0] = toByte(sample(2, x, y), image->comps[2]);
            }
            if (alphaIndex >= 0)
                picture.alpha[i] = toByte(sample(static_cast<OPJ_UINT32>(alphaIndex), x, y), image->comps[alphaIndex]);
        }
    }
    return picture;
}

}  // namespace vorlan::preview::texture_detail
