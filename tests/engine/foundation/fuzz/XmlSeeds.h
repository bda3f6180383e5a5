#ifndef QUENDRAL_TESTS_XMLSEEDS_H
#define QUENDRAL_TESTS_XMLSEEDS_H

// Texts that once got past the XML document's refusals, for the seeds of every target that
// reads XML: nesting behind an encoding that the parser decodes from character references,
// nesting behind a UTF-8 lead byte just before the text's first zero byte, an element with
// 100,000 attributes; and texts the parser reads otherwise than it seems: single-byte
// configurations whose characters end in lead bytes before end tags and closing quotes, UTF-16
// without a byte order mark, a DOCTYPE with an internal subset.
#include <string>
#include <utility>
#include <vector>

namespace XmlSeeds
{
inline std::string Repeat(const std::string& part, int count)
{
    std::string text;
    text.reserve(part.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        text += part;
    return text;
}

// Name and text of each.
inline std::vector<std::pair<std::string, std::string>> Hostile()
{
    const int levels = 100000;
    std::string attributes = "<?xml version=\"1.0\"?>\n<config>\n<tune";
    for (int i = 0; i < levels; ++i)
        attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i % 10) + "\"";
    attributes += "/>\n</config>\n";
    return {
        {"encoding-decimal-reference.xml", "<?xml version=\"1.0\" encoding=\"&#85;TF-8\"?>\n<config>" +
                                               Repeat("<a>\xF0</a", levels) + Repeat(">", levels) + "</config>\n"},
        {"encoding-hexadecimal-reference.xml", "<?xml version='1.0' encoding='&#x55;TF-8'?><config>" +
                                                   Repeat("<a>\xE0</a", 2000) + Repeat(">", 2000) + "</config>"},
        {"lead-byte-before-zero.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><config>\xF0" + std::string("\0", 1) +
                                          "x" + Repeat("<a>", levels) + Repeat("</a>", levels) + "</config>"},
        {"attributes-100000.xml", attributes},
        {"latin1-items.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<config>\n" +
                                 Repeat("<item>Caf\xE9</item>\n", 600) + "</config>\n"},
        {"latin1-attributes.xml", "<config>\n" + Repeat("<tune file=\"a.sid\" title=\"Caf\xE9\" author='Stra\xDF'/>\n", 300) +
                                      "</config>\n"},
        {"utf16-without-mark.xml", std::string("<\0c\0o\0n\0f\0i\0g\0/\0>\0", 18)},
        {"doctype-subset.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE config [\n<!ENTITY t \"a.sid\">\n]>\n<config/>\n"},
    };
}
}

#endif
