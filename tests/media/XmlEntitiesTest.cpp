/*
 * Decodes entities in narrow and wide strings and compares the results: a known name becomes its
 * character, an unknown one leaves only the &.
 */
#include "media/xml/XmlEntities.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using namespace Zest;

TEST(XmlEntities, Decode) {
    const std::pair<const char*, const char*> cases[] = {
        {"a&lt;b&xyz;c&d", "a<b&c&d"},
        {"&lt;&gt;&amp;&quot;&apos;&nbsp;&cr;", "<>&\"' \n"},
        {"&amp;lt;", "&lt;"},  // decoded once only
        {"&;x", "&x"},
        {"a&b&gt;", "a&"},     // the name runs to the first ';'
        {"&LT;", "&"},         // names are case-sensitive
        {"tail&", "tail&"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(DecodeXmlEntities(in), out) << in;
    // The final &x has no semicolon and stays as it is.
    EXPECT_EQ(DecodeXmlEntitiesWide(L"\u00E9&gt;\u4E2D&amp;&x"), L"\u00E9>\u4E2D&&x");
}

} // namespace
