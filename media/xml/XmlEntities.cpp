/*
 * Replaces named entities with single characters in one left-to-right pass, which the narrow and
 * wide entry points share through templates on the character type.
 */
#include "media/xml/XmlEntities.h"

namespace Zest {

namespace {

template <class Char>
bool NameIs(std::basic_string_view<Char> name, std::string_view ascii) {
    // Equal sizes let the loop index both views with one counter.
    if (name.size() != ascii.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != static_cast<Char>(static_cast<unsigned char>(ascii[i]))) return false;
    }
    return true;
}

template <class Char>
Char EntityCharacter(std::basic_string_view<Char> name) {
    if (NameIs(name, "lt")) return Char('<');
    if (NameIs(name, "amp")) return Char('&');
    if (NameIs(name, "gt")) return Char('>');
    if (NameIs(name, "quot")) return Char('"');
    if (NameIs(name, "apos")) return Char('\'');
    if (NameIs(name, "nbsp")) return Char(' ');
    if (NameIs(name, "cr")) return Char('\n');
    return Char('&');
}

template <class Char>
std::basic_string<Char> DecodeEntities(std::basic_string_view<Char> text) {
    std::basic_string<Char> out;
    // Enough for the whole result, since a reference of two or more characters becomes one.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == Char('&')) {
            size_t end = text.find(Char(';'), i + 1);
            // With no ';' anywhere after it, the '&' is copied as ordinary text.
            if (end != std::basic_string_view<Char>::npos) {
                out += EntityCharacter(text.substr(i + 1, end - i - 1));
                // The loop's increment then steps past the ';', so output is not decoded again:
                // "&amp;lt;" gives "&lt;", not "<".
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::string DecodeXmlEntities(std::string_view text) { return DecodeEntities(text); }

std::wstring DecodeXmlEntitiesWide(std::wstring_view text) { return DecodeEntities(text); }

} // namespace Zest
