#pragma once
// Stand-ins for the two music libraries the game was made to load at run
// time: a BASS-like one (streams and modules on numbered channels) and an
// FMOD-3-like one (samples on numbered channels, modules). Only the calls the
// game makes are here, with the arguments, values and results it relies on;
// everything plays through the one mixer of platform/audio/Audio.h.
//
// Both keep process-wide state, as the libraries do, behind a lock of their
// own, so the loading thread may load while the main thread plays.
#include <cstdint>

#include "platform/window/Window.h"

namespace plat::bass {

using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
using HSTREAM = uint32_t;
using HMUSIC = uint32_t;

// Flags and values with the library's numbering.
constexpr DWORD BASS_SAMPLE_LOOP = 0x4;
constexpr DWORD BASS_MUSIC_RAMP = 0x200;
constexpr DWORD BASS_MUSIC_POSRESET = 0x8000;
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;
constexpr DWORD BASS_CONFIG_BUFFER = 0;       // decode-ahead length in ms
constexpr DWORD BASS_CONFIG_GVOL_STREAM = 5;  // 0 ... 100
constexpr DWORD BASS_CONFIG_GVOL_MUSIC = 6;   // 0 ... 100
constexpr DWORD BASS_MUSIC_ATTRIB_AMPLIFY = 0;

// Opens the audio output; the device number and window are not used.
BOOL Init(int device, DWORD freq, DWORD flags, WindowHandle window, const void* classId);
// Frees every channel and closes the output.
BOOL Free();
BOOL Start();   // resumes what Stop paused
BOOL Stop();    // pauses every playing channel
BOOL SetConfig(DWORD option, DWORD value);
// The first generation's master volumes, 0 ... 100 each; -1 leaves one.
BOOL SetGlobalVolumes(int music, int samples, int streams);

// A file streamed from disk (WAV, Ogg Vorbis or MP3, by content); 0 on
// failure. Only files are served (fromMemory must be false).
HSTREAM StreamCreateFile(BOOL fromMemory, const char* file, QWORD offset, QWORD length, DWORD flags);
BOOL StreamFree(HSTREAM handle);
// A module from memory (fromMemory must be true); 0 on failure.
HMUSIC MusicLoad(BOOL fromMemory, const void* data, QWORD offset, DWORD length, DWORD flags, DWORD freq);
BOOL MusicFree(HMUSIC handle);
// Amplification 0 ... 100 (50 is the module's own level).
BOOL MusicSetAttribute(DWORD handle, DWORD attribute, DWORD value);
// Order in the low word, row in the high word; -1 (all bits) on failure.
DWORD MusicGetOrderPosition(HMUSIC handle);

BOOL ChannelPlay(DWORD handle, BOOL restart);
BOOL ChannelStop(DWORD handle);
BOOL ChannelPause(DWORD handle);
DWORD ChannelIsActive(DWORD handle);
BOOL ChannelSetFlags(DWORD handle, DWORD flags);
// A module takes 0x80000000 | row << 16 | order in the low 32 bits (the
// upper 32 bits are ignored); a stream takes a byte offset into its decoded
// 16-bit data.
BOOL ChannelSetPosition(DWORD handle, QWORD position);
// frequency -1, volume -1 (else 0 ... 100) and pan -101 leave a value as it is.
BOOL ChannelSetAttributes(DWORD handle, int frequency, int volume, int pan);
BOOL ChannelGetAttributes(DWORD handle, DWORD* frequency, DWORD* volume, int* pan);

} // namespace plat::bass

namespace plat::fmod {

struct Sample;
struct Module;

constexpr unsigned FSOUND_LOOP_OFF = 0x1;
constexpr unsigned FSOUND_LOOP_NORMAL = 0x2;
constexpr unsigned FSOUND_8BITS = 0x8;
constexpr unsigned FSOUND_16BITS = 0x10;
constexpr unsigned FSOUND_MONO = 0x20;
constexpr unsigned FSOUND_STEREO = 0x40;
constexpr unsigned FSOUND_UNSIGNED = 0x80;
constexpr unsigned FSOUND_SIGNED = 0x100;
constexpr int FSOUND_FREE = -1;

bool SetBufferSize(int ms);
bool SetHWND(WindowHandle window);
// Opens the audio output with maxChannels numbered channels.
bool Init(int mixRate, int maxChannels, unsigned flags);
// Frees every sample, channel and module and closes the output.
void Close();

// A whole file (WAV, Ogg Vorbis or MP3 by content) decoded into a sample:
// 8-bit WAV stays 8-bit unsigned, everything else is 16-bit signed. Null
// before Init or on failure. index must be FSOUND_FREE.
Sample* Sample_Load(int index, const char* name, unsigned mode, int memLength);
// An empty (silent) sample of `length` sample frames.
Sample* Sample_Alloc(int index, int length, unsigned mode, int frequency, int volume, int pan, int priority);
void Sample_Free(Sample* sample);
// Offsets and lengths in bytes.
bool Sample_Lock(Sample* sample, int offset, int length, void** first, void** second, unsigned* firstBytes,
                 unsigned* secondBytes);
bool Sample_Unlock(Sample* sample, void* first, void* second, unsigned firstBytes, unsigned secondBytes);
// Sample frames, end inclusive.
bool Sample_SetLoopPoints(Sample* sample, int start, int end);
unsigned Sample_GetLength(Sample* sample);
bool Sample_GetDefaults(Sample* sample, int* frequency, int* volume, int* pan, int* priority);
unsigned Sample_GetMode(Sample* sample);

// Plays from the start on the channel (or the first free one with
// FSOUND_FREE); the channel number, or -1.
int PlaySound(int channel, Sample* sample);
bool StopSound(int channel);
bool SetVolume(int channel, int volume);       // 0 ... 255
bool SetPaused(int channel, bool paused);
bool SetLoopMode(int channel, unsigned mode);  // FSOUND_LOOP_OFF or FSOUND_LOOP_NORMAL
bool IsPlaying(int channel);

// A module file read whole from disk.
Module* Music_LoadSong(const char* name);
bool Music_FreeSong(Module* module);
bool Music_PlaySong(Module* module);           // from the start
bool Music_StopSong(Module* module);
bool Music_SetLooping(Module* module, bool loop);
bool Music_SetOrder(Module* module, int order);
bool Music_SetPaused(Module* module, bool paused);
bool Music_SetMasterVolume(Module* module, int volume);  // 0 ... 256
bool Music_IsPlaying(Module* module);

} // namespace plat::fmod
