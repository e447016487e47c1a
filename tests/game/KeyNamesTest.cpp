/*
 * Checks key code names by sampling a table: characters, named keys and both ends of the F-key and
 * numpad runs, plus codes such as -1, 0 and 136 that must give UNKNOWN.
 */
#include "game/dialogs/KeyNames.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace Zest;

TEST(KeyNames, KeyCodeToName) {
    const std::pair<int, const char*> cases[] = {
        {65, "A"},        {48, "0"},         {90, "Z"},        {64, "@"},
        {21, "KANA"},     {25, "HANJA"},     {190, ">"},       {186, ":"},
        {224, "`"},       {179, "3"},        {0, "UNKNOWN"},   {255, "UNKNOWN"},
        {22, "UNKNOWN"},  {225, "UNKNOWN"},  {-1, "UNKNOWN"},  {112, "F1"},
        {135, "F24"},     {136, "UNKNOWN"},  {96, "NUMPAD0"},  {105, "NUMPAD9"},
        {13, "RETURN"},   {32, "SPACE"},     {46, "DELETE"},   {91, "LWIN"},
        {111, "DIVIDE"},  {144, "NUMLOCK"},  {145, "SCROLL"},  {1, "LBUTTON"},
    };
    // The code is streamed so a failure names its table row.
    for (const auto& [code, name] : cases) EXPECT_EQ(KeyCodeToName(code), name) << code;
}

} // namespace
