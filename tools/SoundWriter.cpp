/*
 * Assembles each sound format in a byte vector that the caller can hand to WriteBytes. The WAV
 * path runs from the inside out: Pcm16 turns samples into bytes, FmtBody makes the format chunk
 * and BuildRiff wraps the chunks. RIFF fields go out low byte first, while .au headers and module
 * words go out high byte first, so each format needs its matching Put helper. BuildOgg alone
 * relies on an encoder library and returns an empty vector when that rejects the settings.
 */
#include "tools/SoundWriter.h"

#include <vorbis/vorbisenc.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace soundtools {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void Put32BigEndian(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void Put16BigEndian(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
}
// Writes exactly four bytes whatever the length of id: "fmt" gains a space and a longer id is cut,
// so the fields after it keep their place.
void PutId(std::vector<uint8_t>& out, const std::string& id)
{
    for (size_t i = 0; i < 4; ++i)
        out.push_back(i < id.size() ? static_cast<uint8_t>(id[i]) : uint8_t(' '));
}

} // namespace

std::vector<uint8_t> BuildRiff(const std::vector<RiffChunk>& chunks, bool padOddChunks)
{
    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    for (const RiffChunk& chunk : chunks) {
        PutId(body, chunk.id);
        // A declared size changes only this field. The whole body still follows, which lets a test
        // make a chunk that claims more or less than it holds.
        Put32(body, chunk.declaredSize >= 0 ? uint32_t(chunk.declaredSize) : uint32_t(chunk.body.size()));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        // The pad byte depends on the real body size and is left out of the chunk's own size: a
        // 3-byte body says 3 but takes 4 bytes.
        if (padOddChunks && (chunk.body.size() & 1) != 0)
            body.push_back(0);
    }
    std::vector<uint8_t> out;
    PutId(out, "RIFF");
    // Counts "WAVE", the chunks and their padding, but not the 8 bytes of "RIFF" and this field.
    Put32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> FmtBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t formatTag)
{
    std::vector<uint8_t> out;
    // Test files may carry any numbers; the products wrap as the fields do.
    uint16_t align = static_cast<uint16_t>(uint32_t(channels) * bits / 8);
    Put16(out, formatTag);
    Put16(out, channels);
    Put32(out, rate);
    // Bytes per second: 44100 Hz with 2 channels of 16 bits has align 4 and gives 176400. The
    // 64-bit product is cut to the field's 32 bits.
    Put32(out, uint32_t(rate * uint64_t(align)));
    Put16(out, align);
    Put16(out, bits);
    return out;
}

std::vector<uint8_t> BuildWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples)
{
    return BuildRiff({{"fmt ", FmtBody(channels, rate, bits)}, {"data", samples}}, true);
}

std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    return out;
}

std::vector<uint8_t> BuildAu(uint32_t offset, uint32_t dataSize, uint32_t encoding, uint32_t rate,
                             uint32_t channels, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'.', 's', 'n', 'd'};
    Put32BigEndian(out, offset);
    Put32BigEndian(out, dataSize);
    Put32BigEndian(out, encoding);
    Put32BigEndian(out, rate);
    Put32BigEndian(out, channels);
    // An offset of 28 adds 4 zeros after the 24-byte header, while one of 24 or less adds none.
    // The 4096 limit keeps a huge offset in the header from filling memory; data then starts
    // before the offset it declares.
    while (out.size() < offset && out.size() < 4096)
        out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<uint8_t> BuildOgg(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples, int serial)
{
    std::vector<uint8_t> out;
    // The channel count is a divisor further down, so zero must leave here.
    if (channels < 1)
        return out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, long(rate), 0.4f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    auto appendPage = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the three header packets out now, so that audio begins on a fresh page as
    // Vorbis in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(page);

    // Samples left over from an incomplete frame are dropped: 5 stereo samples make 2 frames.
    size_t frames = samples.size() / channels;
    size_t fed = 0;
    bool end = false;
    // Each pass feeds at most 1024 frames and then drains the blocks that are ready, which may be
    // none or several. The loop ends only when a page marked as end of stream has been appended.
    while (!end) {
        if (fed < frames) {
            size_t n = std::min<size_t>(1024, frames - fed);
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            // Splits the interleaved samples into one float array per channel, scaled so that
            // -32768 becomes -1.0.
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = float(samples[(fed + i) * channels + size_t(c)]) / 32768.0f;
            vorbis_analysis_wrote(&dsp, int(n));
            fed += n;
        } else {
            // A count of zero tells libvorbis that the input is over; without it the last packet
            // would not carry the end-of-stream mark.
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // The null packet is deliberate: packets come out through the bitrate calls below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    appendPage(page);
                    if (ogg_page_eos(&page))
                        end = true;
                }
            }
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        appendPage(page);

    // The info goes last because the encoder state was set up with a pointer to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The layout is 20 title bytes, 31 sample headers of 30 bytes, 130 bytes of song length and
// orders, the 4-byte tag, 1024 bytes a pattern and 64 bytes of sample. One pattern therefore makes
// 2172 bytes.
std::vector<uint8_t> BuildMod(int patterns)
{
    if (patterns < 1)
        patterns = 1;
    if (patterns > 64)
        patterns = 64;
    std::vector<uint8_t> out(20, 0);
    std::memcpy(out.data(), "test module", 11);
    const uint16_t sampleWords = 32;
    for (int s = 0; s < 31; ++s) {
        std::vector<uint8_t> header(22, 0);
        out.insert(out.end(), header.begin(), header.end());
        bool used = s == 0;
        Put16BigEndian(out, used ? sampleWords : 0);     // length in words
        out.push_back(0);                                // finetune
        out.push_back(used ? 64 : 0);                    // volume
        Put16BigEndian(out, 0);                          // loop start
        Put16BigEndian(out, used ? sampleWords : 1);     // loop length
    }
    out.push_back(static_cast<uint8_t>(patterns));       // song length
    out.push_back(127);
    for (int i = 0; i < 128; ++i)
        out.push_back(i < patterns ? static_cast<uint8_t>(i) : 0);
    out.insert(out.end(), {'M', '.', 'K', '.'});
    for (int p = 0; p < patterns; ++p) {
        for (int row = 0; row < 64; ++row) {
            for (int channel = 0; channel < 4; ++channel) {
                uint8_t cell[4] = {0, 0, 0, 0};
                if (row == 0 && channel == 0) {
                    const uint16_t period = 428;         // C-3
                    // The sample number is split between the top halves of bytes 0 and 2, around
                    // the 12-bit period. Sample 1 at period 428 (0x1AC) gives 01 AC 10.
                    cell[0] = static_cast<uint8_t>((1 & 0xF0) | (period >> 8));
                    cell[1] = static_cast<uint8_t>(period & 0xFF);
                    cell[2] = static_cast<uint8_t>((1 & 0x0F) << 4);
                }
                if (row == 0 && channel == 1) {
                    cell[2] = 0x0F;                      // set speed
                    cell[3] = 0x01;
                }
                out.insert(out.end(), cell, cell + 4);
            }
        }
    }
    // 32 words are 64 bytes: 32 at 100, then 32 at -100, one full wave that the loop repeats. The
    // other samples have length 0 and so no data here.
    for (int i = 0; i < sampleWords * 2; ++i)
        out.push_back(static_cast<uint8_t>(i < sampleWords ? 100 : -100));
    return out;
}

std::vector<uint8_t> BuildSilentMp3(int frames, bool stereo)
{
    // 144 * 128000 / 44100 bytes a frame, without padding.
    const size_t frameBytes = 417;
    std::vector<uint8_t> out;
    for (int f = 0; f < frames; ++f) {
        size_t at = out.size();
        // The new bytes are zero, so only the four header bytes need setting. The division gives
        // 417.96, cut to 417 to agree with the clear padding bit in the third byte.
        out.resize(at + frameBytes, 0);
        out[at] = 0xFF;
        out[at + 1] = 0xFB;                  // MPEG-1, layer III, no CRC
        out[at + 2] = 0x90;                  // 128 kbit/s, 44100 Hz
        out[at + 3] = stereo ? 0x00 : 0xC0;  // stereo or mono
    }
    return out;
}

bool WriteBytes(std::string_view path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::path target{std::string(path)};
    // With ec passed, a failure here does not throw; it shows up when the file can't be opened.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    FILE* file = std::fopen(target.c_str(), "wbe");
    if (!file)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. It also flushes, so
    // it can fail when fwrite did not.
    return (std::fclose(file) == 0) && ok;
}

} // namespace soundtools
