#pragma once
// The entities of the game's XML texts, for byte and wide strings.
#include <string>
#include <string_view>

namespace Zest {

// &lt; &gt; &amp; &quot; &apos; &nbsp; (a space) and &cr; (a line feed);
// any other name between '&' and ';' becomes '&'.
std::string DecodeXmlEntities(std::string_view text);
std::wstring DecodeXmlEntitiesWide(std::wstring_view text);

} // namespace Zest
