// JPEG 2000 decoding with OpenJPEG, reached only through the caller's read
// and seek functions so that files inside an archive decode like any other.
#include "platform/J2KCodec.h"

#include <cstring>

#ifdef CATGAME_HAVE_OPENJP2
#include <openjpeg.h>
#endif

namespace plat {

namespace {

// Zero has to stay the success value: callers inside this file test a returned code with a plain
// if, so any nonzero code means failure.
enum J2KError {
    kJ2KNoError = 0,
    kJ2KUnavailable,
    kJ2KBadArgument,
    kJ2KUnknownFormat,
    kJ2KBadHeader,
    kJ2KDecodeFailed,
    kJ2KBufferTooSmall,
};

// Readers run on the main and the loading thread at once.
thread_local int tLastError = kJ2KNoError;

// Records the code for the calling thread and hands it back, so a failing function can do both in
// one return statement.
int Fail(int error)
{
    tLastError = error;
    return error;
}

} // namespace

int J2KGetLastError() { return tLastError; }

const char* J2KGetErrorString(int error)
{
    switch (error) {
    case kJ2KNoError: return "no error";
    case kJ2KUnavailable: return "JPEG 2000 decoder not available";
    case kJ2KBadArgument: return "bad argument";
    case kJ2KUnknownFormat: return "not a JPEG 2000 file";
    case kJ2KBadHeader: return "bad JPEG 2000 header";
    case kJ2KDecodeFailed: return "JPEG 2000 decoding failed";
    case kJ2KBufferTooSmall: return "buffer too small";
    default: return "unknown error";
    }
}

#ifdef CATGAME_HAVE_OPENJP2

// The function table is copied, so the caller's struct may go after the open; user is only
// borrowed and must stay valid until the close callback. The position mirrors where the caller's
// stream stands, because skips are relative while the caller's seek takes absolute offsets.
struct J2KImage {
    J2KStreamFunctions functions{};
    void* user = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
    opj_stream_t* stream = nullptr;
    opj_codec_t* codec = nullptr;
    opj_image_t* image = nullptr;
};

namespace {

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* data)
{
    auto* j2k = static_cast<J2KImage*>(data);
    size_t got = j2k->functions.read(buffer, count, j2k->user);
    j2k->position += got;
    // OpenJPEG takes the largest size value, not zero, as the end of the stream.
    return got ? got : OPJ_SIZE_T(-1);
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data)
{
    auto* j2k = static_cast<J2KImage*>(data);
    // An offset equal to the length is accepted, as it is simply the end of the stream. The
    // position changes only after the caller's seek succeeded.
    if (offset < 0 || uint64_t(offset) > j2k->length || !j2k->functions.seek(j2k->user, uint64_t(offset)))
        return OPJ_FALSE;
    j2k->position = uint64_t(offset);
    return OPJ_TRUE;
}

// Turns a relative skip into an absolute seek held within 0 and length, and reports the distance
// really moved. At position 90 of 100, a skip of 20 seeks to 100 and returns 10.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* data)
{
    auto* j2k = static_cast<J2KImage*>(data);
    int64_t target = int64_t(j2k->position) + count;
    if (target < 0)
        target = 0;
    if (uint64_t(target) > j2k->length)
        target = int64_t(j2k->length);
    if (!j2k->functions.seek(j2k->user, uint64_t(target)))
        return -1;
    OPJ_OFF_T skipped = target - int64_t(j2k->position);
    j2k->position = uint64_t(target);
    return skipped;
}

void Quiet(const char*, void*) {}

// Also serves an open that failed halfway, so each pointer may still be null. The close callback
// comes after the stream is destroyed, when OpenJPEG can no longer call the caller's functions.
void Release(J2KImage* j2k)
{
    if (j2k->image)
        opj_image_destroy(j2k->image);
    if (j2k->codec)
        opj_destroy_codec(j2k->codec);
    if (j2k->stream)
        opj_stream_destroy(j2k->stream);
    if (j2k->functions.close)
        j2k->functions.close(j2k->user);
    delete j2k;
}

int Clamp8(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : int(v)); }

// One sample scaled to 8 bits, whatever the component's precision and sign.
int Sample8(const opj_image_comp_t& comp, int64_t raw)
{
    uint32_t precision = comp.prec;
    // Beyond this range the shifts below would have no sensible count, so the raw value is only
    // clamped.
    if (precision == 0 || precision > 31)
        return Clamp8(raw);
    // Moves signed samples up to start at zero: with 8 bits, -128 becomes 0 and 127 becomes 255.
    if (comp.sgnd)
        raw += int64_t(1) << (precision - 1);
    // Keeps the top 8 bits: a 12-bit 4095 shifted right by 4 gives 255.
    if (precision > 8)
        return Clamp8(raw >> (precision - 8));
    // Stretches to the full range, which a left shift would miss: a 4-bit 15 gives 15 * 255 / 15 =
    // 255, and 8 gives 136.
    if (precision < 8)
        return Clamp8(raw * 255 / ((int64_t(1) << precision) - 1));
    return Clamp8(raw);
}

} // namespace

bool J2KCodecAvailable() { return true; }

J2KImage* J2KOpenCustom(const J2KStreamFunctions* functions, void* user, uint64_t length)
{
    // On a bad argument the close callback is not called; on every later failure Release calls it,
    // so the caller must not close the stream a second time.
    if (!functions || !functions->read || !functions->seek) {
        Fail(kJ2KBadArgument);
        return nullptr;
    }
    auto* j2k = new J2KImage;
    j2k->functions = *functions;
    j2k->user = user;
    j2k->length = length;

    static const uint8_t kJP2Signature[12] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
    static const uint8_t kCodeStreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
    uint8_t head[12] = {};
    // A short file leaves the rest of head zero, so the tests below also check how many bytes
    // came. Four are enough for a raw code stream.
    size_t got = functions->read(head, sizeof head, user);
    OPJ_CODEC_FORMAT format;
    if (got == sizeof head && std::memcmp(head, kJP2Signature, sizeof kJP2Signature) == 0) {
        format = OPJ_CODEC_JP2;
    } else if (got >= 4 && std::memcmp(head, kCodeStreamStart, sizeof kCodeStreamStart) == 0) {
        format = OPJ_CODEC_J2K;
    } else {
        // The error is set after Release, so nothing the close callback does on this thread can
        // replace it.
        Release(j2k);
        Fail(kJ2KUnknownFormat);
        return nullptr;
    }
    // The probe read bypassed StreamRead, so position is still 0; rewinding makes the real stream
    // agree with it before OpenJPEG starts.
    if (!functions->seek(user, 0)) {
        Release(j2k);
        Fail(kJ2KBadHeader);
        return nullptr;
    }

    j2k->stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    j2k->codec = opj_create_decompress(format);
    if (!j2k->stream || !j2k->codec) {
        Release(j2k);
        Fail(kJ2KBadHeader);
        return nullptr;
    }
    opj_stream_set_read_function(j2k->stream, StreamRead);
    opj_stream_set_skip_function(j2k->stream, StreamSkip);
    opj_stream_set_seek_function(j2k->stream, StreamSeek);
    // The null free function leaves j2k to Release; the stream must not delete it.
    opj_stream_set_user_data(j2k->stream, j2k, nullptr);
    // OpenJPEG works out the bytes left from this length, so it must be set before the header is
    // read.
    opj_stream_set_user_data_length(j2k->stream, length);
    opj_set_info_handler(j2k->codec, Quiet, nullptr);
    opj_set_warning_handler(j2k->codec, Quiet, nullptr);
    opj_set_error_handler(j2k->codec, Quiet, nullptr);

    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The order matters, as the image exists only once the header is read. Requiring a positive
    // width and height here is what lets J2KDecode divide by them and subtract one from the
    // height.
    if (!opj_setup_decoder(j2k->codec, &parameters) || !opj_read_header(j2k->stream, j2k->codec, &j2k->image) ||
        !j2k->image || j2k->image->numcomps == 0 || !j2k->image->comps || j2k->image->x1 <= j2k->image->x0 ||
        j2k->image->y1 <= j2k->image->y0) {
        Release(j2k);
        Fail(kJ2KBadHeader);
        return nullptr;
    }
    tLastError = kJ2KNoError;
    return j2k;
}

int J2KGetInfo(J2KImage* j2k, int* width, int* height, int* components)
{
    if (!j2k || !width || !height || !components)
        return Fail(kJ2KBadArgument);
    // The corners are unsigned 32-bit values, so the difference is taken in 64 bits and checked
    // before it is narrowed to int.
    uint64_t w = uint64_t(j2k->image->x1) - j2k->image->x0;
    uint64_t h = uint64_t(j2k->image->y1) - j2k->image->y0;
    if (w > INT32_MAX || h > INT32_MAX)
        return Fail(kJ2KBadHeader);
    *width = int(w);
    *height = int(h);
    *components = int(j2k->image->numcomps);
    // Success leaves the thread's last error as it was; only a successful open or decode clears
    // it.
    return kJ2KNoError;
}

int J2KGetResolutionDimensions(J2KImage* j2k, int level, int* width, int* height)
{
    int components = 0;
    int w = 0;
    int h = 0;
    if (level < 0 || level > 31 || !width || !height)
        return Fail(kJ2KBadArgument);
    if (int error = J2KGetInfo(j2k, &w, &h, &components))
        return error;
    // Each level halves the size, rounding up: a width of 1001 at level 1 gives (1001 + 1) / 2 =
    // 501. The result never drops below 1, and 64 bits hold the sum even at level 31.
    int64_t scale = int64_t(1) << level;
    *width = int((w + scale - 1) / scale);
    *height = int((h + scale - 1) / scale);
    return kJ2KNoError;
}

int J2KDecode(J2KImage* j2k, uint8_t* buffer, size_t bufferSize, int pitch)
{
    int width = 0;
    int height = 0;
    int components = 0;
    if (!buffer)
        return Fail(kJ2KBadArgument);
    if (int error = J2KGetInfo(j2k, &width, &height, &components))
        return error;
    // The last row needs only its pixels, not a full pitch: 10 by 2 pixels at pitch 64 need 64 +
    // 40 = 104 bytes.
    if (pitch < 0 || int64_t(pitch) < int64_t(width) * 4 ||
        uint64_t(height - 1) * uint64_t(pitch) + uint64_t(width) * 4 > bufferSize)
        return Fail(kJ2KBufferTooSmall);
    if (!opj_decode(j2k->codec, j2k->stream, j2k->image) || !opj_end_decompress(j2k->codec, j2k->stream))
        return Fail(kJ2KDecodeFailed);

    // Grey files repeat their one component; colour files use the first three.
    const opj_image_t* image = j2k->image;
    // With one or two components all three channels read component 0; a fourth or later component
    // is ignored.
    const int channels[3] = {0, image->numcomps >= 3 ? 1 : 0, image->numcomps >= 3 ? 2 : 0};
    // The loop below divides nothing by these sizes but indexes with them, so missing or empty
    // sample data has to be turned away first.
    for (int c : channels) {
        const opj_image_comp_t& comp = image->comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0)
            return Fail(kJ2KDecodeFailed);
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = buffer + size_t(y) * size_t(pitch);
        for (int x = 0; x < width; ++x) {
            int rgb[3];
            for (int k = 0; k < 3; ++k) {
                // Subsampled components cover the picture in proportion.
                const opj_image_comp_t& comp = image->comps[channels[k]];
                // Since x is below width, cx stays below comp.w: in a picture 100 wide with a
                // component 50 wide, x = 99 reads column 49. The product is formed in 64 bits so
                // it cannot overflow.
                uint64_t cx = uint64_t(x) * comp.w / uint64_t(width);
                uint64_t cy = uint64_t(y) * comp.h / uint64_t(height);
                rgb[k] = Sample8(comp, comp.data[cy * comp.w + cx]);
            }
            uint32_t word = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
            // Copied bytewise because neither buffer nor pitch has to be a multiple of 4.
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
    tLastError = kJ2KNoError;
    return kJ2KNoError;
}

void J2KClose(J2KImage* j2k)
{
    if (j2k)
        Release(j2k);
}

#else // no OpenJPEG: the decoder is simply absent

struct J2KImage {};

bool J2KCodecAvailable() { return false; }

J2KImage* J2KOpenCustom(const J2KStreamFunctions*, void*, uint64_t)
{
    // The close callback is not called here, so the stream stays with the caller.
    Fail(kJ2KUnavailable);
    return nullptr;
}

int J2KGetInfo(J2KImage*, int*, int*, int*) { return Fail(kJ2KUnavailable); }
int J2KGetResolutionDimensions(J2KImage*, int, int*, int*) { return Fail(kJ2KUnavailable); }
int J2KDecode(J2KImage*, uint8_t*, size_t, int) { return Fail(kJ2KUnavailable); }
void J2KClose(J2KImage*) {}

#endif

} // namespace plat
