#pragma once
// Mesa keeps its shader cache in a file it maps into memory; on a disk with
// no room left the first write into that mapping ends the process with a
// bus error, inside the driver, before the game has drawn anything. Where
// the cache's disk is (nearly) full, the cache is turned off for the run
// with Mesa's own switch (MESA_SHADER_CACHE_DISABLE): the shaders are then
// compiled at every start, which costs a moment, not the run.
#include <cstdint>
#include <string>

namespace plat {

// Below this much free space on its disk the cache is turned off.
constexpr uint64_t kShaderCacheLeastFree = 64ull * 1024 * 1024;

// The folder Mesa would keep its cache in, as Mesa reads the environment:
// MESA_SHADER_CACHE_DIR, else XDG_CACHE_HOME, else HOME's ".cache".
std::string ShaderCacheFolder();

// The bytes free for an ordinary user on the disk of the folder (or of its
// nearest parent that exists); false when that cannot be learnt.
bool FreeBytesAt(const std::string& folder, uint64_t& bytes);

// Turns the cache off for this process (before any GL context is made)
// when its disk has less than the least free space; true when it did.
// Nothing changes where the cache is off already or the space unknown.
// freeBytes stands in for FreeBytesAt in tests.
bool TurnShaderCacheOffOnAFullDisk(bool (*freeBytes)(const std::string&, uint64_t&) = &FreeBytesAt);

} // namespace plat
