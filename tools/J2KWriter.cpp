// JPEG 2000 fixtures through OpenJPEG's encoder, into memory.
#include "tools/J2KWriter.h"

#include <algorithm>

#ifdef CATGAME_HAVE_OPENJP2
#include <openjpeg.h>
#endif

namespace fixtures {

#ifdef CATGAME_HAVE_OPENJP2

namespace {

// The target of OpenJPEG's stream callbacks. bytes is borrowed from the caller of EncodeJ2K, and
// each callback leaves it at least position bytes long.
struct MemoryOut {
    std::vector<uint8_t>* bytes;
    uint64_t position;
};

OPJ_SIZE_T WriteOut(void* buffer, OPJ_SIZE_T count, void* data)
{
    auto* out = static_cast<MemoryOut*>(data);
    // After a seek back, bytes already there are overwritten and only the part past the end grows
    // the buffer. With size 12, position 10 and count 4, two bytes are replaced and the size
    // becomes 14.
    if (out->position + count > out->bytes->size())
        out->bytes->resize(out->position + count);
    const auto* source = static_cast<const uint8_t*>(buffer);
    std::copy(source, source + count, out->bytes->begin() + std::ptrdiff_t(out->position));
    out->position += count;
    return count;
}

OPJ_OFF_T SkipOut(OPJ_OFF_T count, void* data)
{
    auto* out = static_cast<MemoryOut*>(data);
    // A negative count moves back, as the unsigned sum wraps round. Skipping past the end fills
    // the gap with zeros.
    out->position += uint64_t(count);
    if (out->position > out->bytes->size())
        out->bytes->resize(out->position);
    return count;
}

OPJ_BOOL SeekOut(OPJ_OFF_T offset, void* data)
{
    auto* out = static_cast<MemoryOut*>(data);
    // The offset is absolute, counted from the start of the buffer.
    out->position = uint64_t(offset);
    if (out->position > out->bytes->size())
        out->bytes->resize(out->position);
    return OPJ_TRUE;
}

// Keeps the encoder's messages out of the test output; a failure is still reported through
// EncodeJ2K's result.
void Quiet(const char*, void*) {}

} // namespace

bool EncodeJ2K(const uint32_t* pixels, int width, int height, bool jp2, std::vector<uint8_t>& out)
{
    // Cleared first, so the early returns leave no old data behind.
    out.clear();
    if (!pixels || width <= 0 || height <= 0)
        return false;
    opj_image_cmptparm_t parts[3] = {};
    for (auto& part : parts) {
        // A step of 1 both ways gives each channel full resolution.
        part.dx = part.dy = 1;
        part.w = OPJ_UINT32(width);
        part.h = OPJ_UINT32(height);
        part.prec = 8;
        part.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(3, parts, OPJ_CLRSPC_SRGB);
    if (!image)
        return false;
    image->x0 = image->y0 = 0;
    // x1 and y1 lie just past the last column and row, so with the origin at 0 they equal the
    // width and height.
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int i = 0; i < width * height; ++i) {
        // The three channels are separate planes and the top byte is ignored: 0x00FF8040 gives
        // 255, 128 and 64.
        image->comps[0].data[i] = OPJ_INT32((pixels[i] >> 16) & 0xFF);
        image->comps[1].data[i] = OPJ_INT32((pixels[i] >> 8) & 0xFF);
        image->comps[2].data[i] = OPJ_INT32(pixels[i] & 0xFF);
    }
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    parameters.tcp_numlayers = 1;
    parameters.tcp_rates[0] = 0;  // lossless
    parameters.cp_disto_alloc = 1;
    // One resolution means no wavelet split, so even an image of one pixel is large enough.
    parameters.numresolution = 1;
    opj_codec_t* codec = opj_create_compress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_set_info_handler(codec, Quiet, nullptr);
    opj_set_warning_handler(codec, Quiet, nullptr);
    opj_set_error_handler(codec, Quiet, nullptr);
    MemoryOut memory{&out, 0};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_write_function(stream, WriteOut);
    opj_stream_set_skip_function(stream, SkipOut);
    opj_stream_set_seek_function(stream, SeekOut);
    // The stream keeps a pointer to this local, which must outlive it; the null free function
    // leaves it alone.
    opj_stream_set_user_data(stream, &memory, nullptr);
    // The encoder needs these calls in this order, and the first failure skips the rest.
    bool ok = opj_setup_encoder(codec, &parameters, image) && opj_start_compress(codec, image, stream) &&
              opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // A failed run may have written part of a file, which must not reach the caller.
    if (!ok)
        out.clear();
    return ok;
}

#else

// Same signature as the real encoder, so callers build without OpenJPEG and see the result of a
// failed encode.
bool EncodeJ2K(const uint32_t*, int, int, bool, std::vector<uint8_t>& out)
{
    out.clear();
    return false;
}

#endif

} // namespace fixtures
