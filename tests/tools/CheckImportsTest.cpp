// tools/check-imports, which the test oldest_versions runs over the game's
// tree, run over trees, SDL headers and libraries of this test's own: what
// SDL 2.0.20 lacks is what its library does not export and what it knows
// as neither a hint nor an environment variable, whatever the headers at
// hand say of since when, named in any kind of source file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "tests/platform/TempFolder.h"

namespace {

// The newer SDL's names the test's headers declare are made up, so that the
// check over the game's own tree never takes this file for a use of them.
// The hints' strings are put together where they are needed for the same
// reason: written whole in quotes they would be uses.
const std::string kLaterHintName = std::string("SDL_") + "LATER_HINT";
const std::string kUndatedHintName = std::string("SDL_") + "UNDATED_HINT";
const std::string kLaterHintMacro = std::string("SDL_") + "HINT_LATER";
// A newer hint the headers do not define, as with SDL 2.0.20's own headers:
// only the way the source sets it tells it is a hint.
const std::string kUnlistedHintName = std::string("SDL_") + "UNLISTED_HINT";

// SDL's headers as a newer SDL would have them: a function SDL 2.0.20 has,
// one its words do not date (as most of SDL_stdinc.h's are not), one they
// date, a hint they date, one they do not, and a hint SDL 2.0.20 has.
void WriteImportsHeaders(const testutil::TempFolder& include)
{
    testutil::MakeFile(include / "SDL_video.h", "/* The windows. */\n");
    testutil::MakeFile(include / "SDL_stdinc.h",
                       "extern DECLSPEC int SDLCALL SDL_Init(Uint32 flags);\n"
                       "extern DECLSPEC int SDLCALL SDL_LaterCall(void);\n"
                       "/**\n"
                       " * Something newer.\n"
                       " *\n"
                       " * \\since This function is available since SDL 2.24.0.\n"
                       " */\n"
                       "extern DECLSPEC int SDLCALL\n"
                       "SDL_DatedLaterCall(void);\n");
    testutil::MakeFile(include / "SDL_hints.h",
                       "/**\n"
                       " *  \\brief A newer hint.\n"
                       " *\n"
                       " *  This hint is available since SDL 2.0.22.\n"
                       " */\n"
                       "#define SDL_HINT_LATER \"" + kLaterHintName + "\"\n"
                       "\n"
                       "/**\n"
                       " *  \\brief Another newer one.\n"
                       " */\n"
                       "#define SDL_HINT_UNDATED \"" + kUndatedHintName + "\"\n"
                       "#define SDL_HINT_FRAMEBUFFER_ACCELERATION \"SDL_FRAMEBUFFER_ACCELERATION\"\n");
}

// The text under a build-time choice for that SDL, with a fallback.
std::string UnderChoice(const char* version, const std::string& text)
{
    return std::string("#if SDL_VERSION_ATLEAST(") + version + ")\n" + text + "\n#else\nint Fallback();\n#endif\n";
}

TEST(CheckImports, HoldsProgramsAndSourceToWhatSdl2020Has)
{
    const std::string laterCall = "int Later() { return SDL_LaterCall(); }";
    const std::string datedCall = "int Dated() { return SDL_DatedLaterCall(); }";
    const std::string laterHint = "void Hint() { SDL_SetHint(\"" + kLaterHintName + "\", \"1\"); }";
    const std::string laterMacro = "void Hint() { SDL_SetHint(SDL_HINT_LATER, \"1\"); }";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // under the tree
        bool importsLater;  // the library that imports SDL_LaterCall besides
        bool passes;
        std::string said;  // where it fails, what the check names
    };
    const Case cases[] = {
        {"a function SDL 2.0.20 has", {{"game/Init.cpp", "int Start() { return SDL_Init(0); }"}}, false, true, ""},
        {"an undated function SDL 2.0.20 lacks, imported, named nowhere", {}, true, false, "SDL_LaterCall"},
        {"the same, named under a choice for a newer SDL",
         {{"game/Later.cpp", UnderChoice("2, 0, 22", laterCall)}}, true, true, ""},
        {"the same, named under a choice for SDL 2.0.20 itself",
         {{"game/Later.cpp", UnderChoice("2, 0, 20", laterCall)}}, true, false, "SDL_LaterCall"},
        {"the same, named under the choice's #else",
         {{"game/Later.cpp", "#if SDL_VERSION_ATLEAST(2, 24, 0)\nint A();\n#else\n" + laterCall + "\n#endif\n"}}, true,
         false, "SDL_LaterCall"},
        {"a dated function named outside a choice", {{"game/Dated.cpp", datedCall}}, false, false,
         "SDL_DatedLaterCall"},
        {"the same under its version's choice", {{"game/Dated.cpp", UnderChoice("2, 24, 0", datedCall)}}, false,
         true, ""},
        {"the same under an older version's choice", {{"game/Dated.cpp", UnderChoice("2, 0, 22", datedCall)}},
         false, false, "SDL_DatedLaterCall"},
        {"a newer hint by its string", {{"game/Hint.cpp", laterHint}}, false, false, kLaterHintName},
        {"an undated newer hint by its string",
         {{"game/Hint.cpp", "void Hint() { SDL_SetHint(\"" + kUndatedHintName + "\", \"1\"); }"}}, false, false,
         kUndatedHintName},
        {"a newer hint by its string under its choice", {{"game/Hint.cpp", UnderChoice("2, 0, 22", laterHint)}},
         false, true, ""},
        {"a newer hint set in a test's environment",
         {{"tests/CMakeLists.txt", "set_tests_properties(t PROPERTIES ENVIRONMENT \"" + kLaterHintName + "=1\")\n"}},
         false, false, kLaterHintName},
        {"a hint SDL 2.0.20 has, by its string",
         {{"game/Hint.cpp", "void Hint() { SDL_SetHint(\"SDL_FRAMEBUFFER_ACCELERATION\", \"0\"); }"}}, false, true,
         ""},
        {"an environment variable SDL 2.0.20 reads",
         {{"game/Driver.cpp", "void Driver() { setenv(\"SDL_VIDEODRIVER\", \"x11\", 1); }"}}, false, true, ""},
        {"a newer hint's macro in a .cpp file", {{"game/Hint.cpp", laterMacro}}, false, false, kLaterHintMacro},
        {"in a .inl file", {{"game/Hint.inl", laterMacro}}, false, false, kLaterHintMacro},
        {"in a .c file", {{"game/hint.c", laterMacro}}, false, false, kLaterHintMacro},
        {"in a .hpp file", {{"game/Hint.hpp", laterMacro}}, false, false, kLaterHintMacro},
        {"in a .cc file", {{"game/Hint.cc", laterMacro}}, false, false, kLaterHintMacro},
        {"only in a comment", {{"game/Hint.cpp", "// SDL_HINT_LATER, SDL_LaterCall()\n"}}, false, true, ""},
        // A comment's start inside a string or a glob is text: what follows
        // it is read.
        {"after a /* in a string", {{"game/Glob.cpp", "const char* kDemos = \"demos/*\";\n" + laterMacro}}, false,
         false, kLaterHintMacro},
        {"after a // in a string on its line",
         {{"game/Url.cpp", "const char* kUrl = \"http://x\"; " + laterMacro}}, false, false, kLaterHintMacro},
        {"after a /* in a raw string", {{"game/Raw.cpp", "const char* kText = R\"x(/*)x\";\n" + laterMacro}}, false,
         false, kLaterHintMacro},
        {"only in a comment after a quote in a character",
         {{"game/Quote.cpp", "char kQuote = '\"'; // SDL_HINT_LATER\n"}}, false, true, ""},
        {"after a CMake glob",
         {{"tests/CMakeLists.txt", "file(GLOB sources ${folder}/*.cpp)\n"
                                   "set_tests_properties(t PROPERTIES ENVIRONMENT \"" + kLaterHintName + "=1\")\n"}},
         false, false, kLaterHintName},
        {"only in a CMake comment",
         {{"tests/CMakeLists.txt", "# a newer SDL would take " + kLaterHintName + "=1 here\n"}}, false, true, ""},
        {"only in a CMake bracket comment",
         {{"tests/CMakeLists.txt", "#[==[\n" + kLaterHintName + "=1\n]==]\nset(x 1)\n"}}, false, true, ""},
        // #elif asks its own condition.
        {"under an #elif for its version",
         {{"game/Dated.cpp", "#if SDL_VERSION_ATLEAST(2, 26, 0)\nint A();\n#elif SDL_VERSION_ATLEAST(2, 24, 0)\n" +
                                 datedCall + "\n#else\nint Fallback();\n#endif\n"}},
         false, true, ""},
        {"under an #elif for an older version",
         {{"game/Dated.cpp", "#if SDL_VERSION_ATLEAST(2, 26, 0)\nint A();\n#elif SDL_VERSION_ATLEAST(2, 0, 22)\n" +
                                 datedCall + "\n#else\nint Fallback();\n#endif\n"}},
         false, false, "SDL_DatedLaterCall"},
        // A directive's condition goes on past a backslash at a line's end.
        {"under a choice whose || is on its continued line",
         {{"game/Dated.cpp", "#if SDL_VERSION_ATLEAST(2, 24, 0) \\\n    || defined(CATGAME_ANY)\n" + datedCall +
                                 "\n#else\nint Fallback();\n#endif\n"}},
         false, false, "SDL_DatedLaterCall"},
        {"under a choice continued on the next line",
         {{"game/Dated.cpp", "#if SDL_VERSION_ATLEAST(2, 24, 0) \\\n    && !defined(CATGAME_SDL_FALLBACKS)\n" +
                                 datedCall + "\n#else\nint Fallback();\n#endif\n"}},
         false, true, ""},
        {"under a negated #elif",
         {{"game/Dated.cpp", "#if SDL_VERSION_ATLEAST(2, 26, 0)\nint A();\n#elif !SDL_VERSION_ATLEAST(2, 24, 0)\n" +
                                 datedCall + "\n#endif\n"}},
         false, false, "SDL_DatedLaterCall"},
        // The Makefile and shell scripts set hints in environments, with no
        // build-time choice around them.
        {"a newer hint set in the Makefile",
         {{"Makefile", "test:\n\tcd build && " + kLaterHintName + "=1 ctest\n"}}, false, false, kLaterHintName},
        {"a hint SDL 2.0.20 has, set in the Makefile", {{"Makefile", "test:\n\tSDL_VIDEODRIVER=dummy ctest\n"}},
         false, true, ""},
        {"in a .sh script", {{"tools/run.sh", kLaterHintName + "=1 exec game\n"}}, false, false, kLaterHintName},
        {"in a script named without a dot",
         {{"tools/run-game", "#!/bin/sh\nexport " + kLaterHintName + "=1\nexec game\n"}}, false, false,
         kLaterHintName},
        {"in a script, under what would be a choice in C",
         {{"tools/run-game", "#!/bin/sh\n#if SDL_VERSION_ATLEAST(2, 0, 22)\n" + kLaterHintName + "=1 game\n#endif\n"}},
         false, false, kLaterHintName},
        // Hints the headers at hand do not define are known by how an
        // environment is set.
        {"a newer hint exported in the Makefile with =",
         {{"Makefile", "export " + kUnlistedHintName + " = 0\ntest:\n\tctest\n"}}, false, false, kUnlistedHintName},
        {"a newer hint exported in the Makefile with :=",
         {{"Makefile", "export " + kUnlistedHintName + " := 0\ntest:\n\tctest\n"}}, false, false,
         kUnlistedHintName},
        {"a newer hint given a default by a script",
         {{"tools/run-game", "#!/bin/sh\n: \"${" + kUnlistedHintName + ":=0}\"\nexport " + kUnlistedHintName +
                                 "\nexec game\n"}},
         false, false, kUnlistedHintName},
        {"a newer hint set in CMake's environment",
         {{"tests/CMakeLists.txt", "set(ENV{" + kUnlistedHintName + "} 0)\n"}}, false, false, kUnlistedHintName},
        {"a comparison in C that looks like a Makefile's assignment",
         {{"game/Flag.cpp", "bool On(SDL_bool b) { return SDL_TRUE == b; }"}}, false, true, ""},
        {"a comparison in C without blanks",
         {{"game/Flag.cpp", "bool On(SDL_bool b) { return SDL_TRUE==b; }"}}, false, true, ""},
        // A setting's words inside a string that sets nothing are text,
        // whether the headers define the name or not.
        {"a setting only as text in strings",
         {{"Makefile", "help:\n\t@echo \"export " + kUnlistedHintName + " := 0\"\n\t@echo \"export " + kLaterHintName +
                           " := 0\"\n"},
          {"game/Text.cpp", "const char* kText = \"${" + kUnlistedHintName + ":=0}\";"}},
         false, true, ""},
        {"in a script's here-document, on a line that starts with #",
         {{"tools/make-probe",
           "#!/bin/sh\ncat >probe.c <<'EOF'\n#define PROBE_HINT SDL_HINT_LATER\nEOF\ncc probe.c\n"}},
         false, false, kLaterHintMacro},
        {"in a script's here-document whose word has a backslash",
         {{"tools/make-probe", "#!/bin/sh\ncat >probe.c <<\\EOF\n#define PROBE_HINT SDL_HINT_LATER\nEOF\ncc probe.c\n"}},
         false, false, kLaterHintMacro},
        {"in a script's comment after a shift",
         {{"tools/make-mask", "#!/bin/sh\nmask=$((1 << bits))\n# SDL_HINT_LATER is for later\n"}}, false, true, ""},
        {"in a script's comment after its here-document",
         {{"tools/make-probe", "#!/bin/sh\ncat >probe.c <<-EOF\n\tint x;\n\tEOF\n# SDL_HINT_LATER is for later\n"}},
         false, true, ""},
        {"only in a script's comment",
         {{"tools/run-game", "#!/bin/sh\n# " + kLaterHintName + "=1 is for a newer SDL\nexec game\n"}}, false, true,
         ""},
    };
    testutil::TempFolder include;
    WriteImportsHeaders(include);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testutil::TempFolder tree;
        testutil::MakeFile(tree / "README.md", "A tree.\n");
        for (const auto& [path, text] : c.files)
            testutil::MakeFile(tree / path, text + "\n");
        const std::string errors = tree / "errors.txt";
        const std::string command = std::string("sh '") + CATGAME_CHECK_IMPORTS + "' '" + include.Path() + "' '" +
                                    tree.Path() + "' '" +
                                    (c.importsLater ? CATGAME_SDL_IMPORTS_LATER : CATGAME_SDL_IMPORTS_OLDEST) +
                                    "' 2>'" + errors + "'";
        const int status = std::system(command.c_str());
        const std::string said = testutil::ReadText(errors);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.passes ? 0 : 1) << said;
        if (!c.passes) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }
}

} // namespace
