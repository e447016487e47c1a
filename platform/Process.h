#pragma once
// What the process was started with: its raw command line (program name
// first, as the application's scanner expects it) and its executable.
#include <string>
#include <string_view>

namespace plat {

void SetProcessCommandLine(std::string_view commandLine);
std::string GetProcessCommandLine();

// Absolute path of the running executable; empty when it cannot be read.
std::string GetExecutablePath();

} // namespace plat
