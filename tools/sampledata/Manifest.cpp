// "data/data.xml", the resource manifest: group "Loading" holds the fonts the
// loading screen needs first, group "Game" the sounds, which the loading
// thread loads while the loading bar runs. The tree's README comes with it.
#include "Fonts.h"
#include "SampleTree.h"
#include "Sounds.h"

#include <string>

namespace sampledata {

namespace {

// The tree's own README: what it is, how it was made, and the licence of the
// face its fonts are rendered from.
const char* const kReadme =
    "Sample data tree of catgame\n"
    "===========================\n"
    "\n"
    "Every file here was made by the program tools/sampledata of the catgame\n"
    "sources, from code alone: pictures are drawn from shapes and gradients,\n"
    "sounds and music are synthesised (music encoded with libvorbisenc), the\n"
    "layout, levels and settings are written field by field. Nothing is copied\n"
    "from anywhere. Two runs of the program give the same bytes.\n"
    "\n"
    "The build writes the tree into its folder \"gamedata\" and `make run`\n"
    "starts the game there. Files the game reads through its archive are\n"
    "packed into main.pak as well; the layout file, the TGA pictures and the\n"
    "music streams are read as plain files only. The plain files alone work\n"
    "too. A player's files (profile.dat, highscore.dat, record.dat) are never\n"
    "written by the program, so a rebuild keeps the player.\n"
    "\n"
    "Fonts\n"
    "-----\n"
    "The fonts under data/fonts are image fonts: their glyphs were rendered\n"
    "with FreeType from the system's DejaVu Sans face (found through\n"
    "fontconfig) and coloured and outlined by the program. DejaVu's licence:\n"
    "\n"
    "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved.\n"
    "Bitstream Vera is a trademark of Bitstream, Inc.\n"
    "DejaVu changes are in public domain.\n"
    "\n"
    "Permission is hereby granted, free of charge, to any person obtaining a copy\n"
    "of the fonts accompanying this license (\"Fonts\") and associated\n"
    "documentation files (the \"Font Software\"), to reproduce and distribute the\n"
    "Font Software, including without limitation the rights to use, copy, merge,\n"
    "publish, distribute, and/or sell copies of the Font Software, and to permit\n"
    "persons to whom the Font Software is furnished to do so, subject to the\n"
    "following conditions:\n"
    "\n"
    "The above copyright and trademark notices and this permission notice shall\n"
    "be included in all copies of one or more of the Font Software typefaces.\n"
    "\n"
    "The Font Software may be modified, altered, or added to, and in particular\n"
    "the designs of glyphs or characters in the Fonts may be modified and\n"
    "additional glyphs or characters may be added to the Fonts, only if the fonts\n"
    "are renamed to names not containing either the words \"Bitstream\" or the word\n"
    "\"Vera\".\n"
    "\n"
    "This License becomes null and void to the extent applicable to Fonts or Font\n"
    "Software that has been modified and is distributed under the \"Bitstream\n"
    "Vera\" names.\n"
    "\n"
    "The Font Software may be sold as part of a larger software package but no\n"
    "copy of one or more of the Font Software typefaces may be sold by itself.\n"
    "\n"
    "THE FONT SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS\n"
    "OR IMPLIED, INCLUDING BUT NOT LIMITED TO ANY WARRANTIES OF MERCHANTABILITY,\n"
    "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT OF COPYRIGHT, PATENT,\n"
    "TRADEMARK, OR OTHER RIGHT. IN NO EVENT SHALL BITSTREAM OR THE GNOME\n"
    "FOUNDATION BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, INCLUDING\n"
    "ANY GENERAL, SPECIAL, INDIRECT, INCIDENTAL, OR CONSEQUENTIAL DAMAGES,\n"
    "WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF\n"
    "THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN THE\n"
    "FONT SOFTWARE.\n"
    "\n"
    "Except as contained in this notice, the names of Gnome, the Gnome\n"
    "Foundation, and Bitstream Inc., shall not be used in advertising or\n"
    "otherwise to promote the sale, use or other dealings in this Font Software\n"
    "without prior written authorization from the Gnome Foundation or Bitstream\n"
    "Inc., respectively. For further information, contact: fonts at gnome dot\n"
    "org.\n";

} // namespace

// Builds the manifest in one string by plain appending, then hands it and the README to the tree.
// Entries come out in the order in which FontResources and SoundResources give them; nothing is
// sorted or merged here, so an id listed twice is written twice. Ids and paths go between the
// quotes unchanged, without XML escaping, so they must not contain a double quote, an ampersand or
// a less-than sign.
void AddManifest(SampleTree& tree)
{
    std::string xml = "<ResourceManifest>\n";
    // The two groups are siblings under the root: this one has to be closed before the next one
    // opens, or the sounds would end up nested inside the font group.
    xml += "  <Resources id=\"Loading\">\n";
    // One Font element per pair, so a font added to FontResources appears here without a change to
    // this function. For example, the pair "a" and "b" gives an element with id "a" and path "b".
    // An empty list leaves a group without children, which is still well-formed XML.
    for (const auto& [id, path] : FontResources())
        xml += "    <Font id=\"" + id + "\" path=\"" + path + "\"/>\n";
    xml += "  </Resources>\n";
    xml += "  <Resources id=\"Game\">\n";
    // Works like the font loop but writes Sound elements. The path is written exactly as
    // SoundResources gives it, with no folder or extension added, so it must already be in the
    // form the manifest's reader expects.
    for (const auto& [id, path] : SoundResources())
        xml += "    <Sound id=\"" + id + "\" path=\"" + path + "\"/>\n";
    xml += "  </Resources>\n";
    xml += "</ResourceManifest>\n";
    // Stored once the root element is closed, since the tree receives the text as a finished
    // whole. No storage argument is passed, so the manifest gets AddText's default, unlike the
    // README below.
    tree.AddText("data/data.xml", xml);
    // The text is a constant with no date, path or machine name put into it, which keeps repeated
    // runs byte for byte equal. PlainOnly leaves it as an ordinary file beside the game data.
    tree.AddText("README.txt", kReadme, Storage::PlainOnly);
}

} // namespace sampledata
