// JPEG files through libjpeg: a source manager over the archive layer for
// reading, a memory destination and one atomic file write for writing.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "base/DebugPrint.h"
#include "media/archive/PakInterface.h"
#include "media/imagefiles/ImageLib.h"
#include "platform/files/Files.h"

namespace ImageLib {

namespace {

constexpr size_t kSourceBufferSize = 4096;
// Beyond this the library would need a backing store it does not have, so a
// file claiming an enormous progressive picture fails instead of exhausting
// memory.
constexpr long kMaxDecoderMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    // The encoder's memory destination, here so that it is still known
    // after a jump.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
};

[[noreturn]] void JumpOnError(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// The library's messages go to the debug output rather than standard error.
void MessageToDebugOutput(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    Zest::DebugPrintf("libjpeg: %s\n", text);
}

struct PakSource {
    jpeg_source_mgr pub;
    PakFileHandle* file;
    JOCTET* buffer;
    bool startOfFile;
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<PakSource*>(cinfo->src)->startOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<PakSource*>(cinfo->src);
    size_t count = PakRead(source->buffer, 1, kSourceBufferSize, source->file);
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file ends as if its end-of-image marker had come.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->buffer[0] = JOCTET(0xFF);
        source->buffer[1] = JOCTET(JPEG_EOI);
        count = 2;
    }
    source->pub.next_input_byte = source->buffer;
    source->pub.bytes_in_buffer = count;
    source->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    auto* source = reinterpret_cast<PakSource*>(cinfo->src);
    size_t left = size_t(count);
    while (left > source->pub.bytes_in_buffer) {
        left -= source->pub.bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    source->pub.next_input_byte += left;
    source->pub.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

void UsePakSource(j_decompress_ptr cinfo, PakFileHandle* file)
{
    auto* source = static_cast<PakSource*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(PakSource)));
    source->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo),
                                                                     JPOOL_PERMANENT, kSourceBufferSize));
    source->file = file;
    source->startOfFile = true;
    source->pub.init_source = InitSource;
    source->pub.fill_input_buffer = FillInputBuffer;
    source->pub.skip_input_data = SkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = TermSource;
    source->pub.bytes_in_buffer = 0;
    source->pub.next_input_byte = nullptr;
    cinfo->src = &source->pub;
}

// Everything that can long-jump lives in here, with no C++ object that
// needs destroying between the setjmp and a jump.
bool DecodeJPEG(PakFileHandle* file, Image* image)
{
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JumpOnError;
    errors.pub.output_message = MessageToDebugOutput;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    UsePakSource(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    // The library sets aside its buffers when decompressing starts.
    if (!ImageSizeFits(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Four-channel files come out as CMYK (YCCK is converted by the library).
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
        cinfo.out_color_space = JCS_CMYK;
    jpeg_start_decompress(&cinfo);

    const JDIMENSION width = cinfo.output_width;
    const int components = cinfo.output_components;
    if ((components != 1 && components != 3 && components != 4) || !image->Create(int32_t(width),
                                                                                  int32_t(cinfo.output_height))) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 width * JDIMENSION(components), 1);
    uint32_t* bits = image->GetBits();
    while (cinfo.output_scanline < cinfo.output_height) {
        JDIMENSION y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, line, 1) != 1)
            break;
        const JSAMPLE* p = line[0];
        uint32_t* row = bits + size_t(y) * width;
        for (JDIMENSION x = 0; x < width; ++x) {
            uint32_t r, g, b;
            if (components == 1) {
                r = g = b = p[x];
            } else if (components == 3) {
                r = p[x * 3];
                g = p[x * 3 + 1];
                b = p[x * 3 + 2];
            } else {
                // Adobe's CMYK files store the inks inverted: ink 255 is
                // none, so each colour is its ink times the black ink.
                const JSAMPLE* q = p + x * 4;
                r = uint32_t(q[0]) * q[3] / 255;
                g = uint32_t(q[1]) * q[3] / 255;
                b = uint32_t(q[2]) * q[3] / 255;
            }
            row[x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool EncodeJPEG(const Image* image, ErrorManager* errors)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = JumpOnError;
    errors->pub.output_message = MessageToDebugOutput;
    if (setjmp(errors->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &errors->output, &errors->outputSize);
    cinfo.image_width = JDIMENSION(image->mWidth);
    cinfo.image_height = JDIMENSION(image->mHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = TRUE;
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    JSAMPARRAY line = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(image->mWidth) * 3, 1);
    const uint32_t* bits = image->GetBits();
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* row = bits + size_t(cinfo.next_scanline) * size_t(image->mWidth);
        JSAMPLE* p = line[0];
        for (int32_t x = 0; x < image->mWidth; ++x) {
            p[x * 3] = JSAMPLE(row[x] >> 16);
            p[x * 3 + 1] = JSAMPLE(row[x] >> 8);
            p[x * 3 + 2] = JSAMPLE(row[x]);
        }
        jpeg_write_scanlines(&cinfo, line, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

std::unique_ptr<Image> ReadJPEG(std::string_view fileName)
{
    PakFileHandle* file = PakOpen(fileName);
    if (!file)
        return nullptr;
    auto image = std::make_unique<Image>();
    bool decoded = DecodeJPEG(file, image.get());
    PakClose(file);
    if (!decoded)
        return nullptr;
    return image;
}

bool WriteJPEG(std::string_view fileName, const Image* image)
{
    // libjpeg's limit on a side, below what ImageSizeFits allows.
    if (!image || !image->GetBits() || !ImageSizeFits(image->mWidth, image->mHeight) ||
        image->mWidth > JPEG_MAX_DIMENSION || image->mHeight > JPEG_MAX_DIMENSION)
        return false;
    ErrorManager errors;
    bool encoded = EncodeJPEG(image, &errors);
    bool written = encoded && plat::WriteFileAtomic(fileName, errors.output, errors.outputSize);
    std::free(errors.output);
    return written;
}

} // namespace ImageLib
