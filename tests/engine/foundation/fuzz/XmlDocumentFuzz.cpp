// Parses arbitrary bytes as a document through a memory stream, then reads back every node and
// every channel of every attribute as the readers of scripts and configurations do.
#include "CDataBuffer.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"
#include "FuzzSupport.h"
#include "engine/foundation/fuzz/XmlSeeds.h"

#include <string.h>

#include <vector>

using namespace Quendral::Kernal;

namespace
{
// Walks the parsed tree depth first and adds up name and value lengths plus one for each channel
// whose int or float reading is nonzero, so every reader runs on every node; the sum is returned
// to the caller.
size_t Walk(const CXmlNode* node, unsigned depth)
{
    size_t seen = strlen(node->GetName()) + strlen(node->GetValue());
    for (int i = 0; i < node->GetAttributeCount(); ++i)
    {
        CXmlAttribute* attribute = node->GetAttribute(static_cast<unsigned>(i));
        // Looking an attribute up by its own name must find one on the same node, or the run
        // stops.
        if (node->GetAttribute(attribute->GetName()) == nullptr)
            __builtin_trap();
        for (unsigned c = 0; c < attribute->GetChannelCount(); ++c)
        {
            seen += strlen(attribute->GetValueAsString(c));
            seen += static_cast<size_t>(attribute->GetValueAsInt(c) != 0);
            seen += static_cast<size_t>(attribute->GetValueAsFloat(c) != 0);
        }
    }
    // Recursion goes as deep as the tree is nested.
    for (int i = 0; i < node->GetChildCount(); ++i)
        seen += Walk(node->GetChild(static_cast<unsigned>(i)), depth + 1);
    return seen;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    CDataBuffer* buffer = new CDataBuffer;
    // Empty input leaves the buffer unopened, so Parse gets a buffer with nothing open in it.
    if (!bytes.empty())
        buffer->Open(bytes.data(), static_cast<unsigned>(bytes.size()), false);
    CXmlDocument* document = new CXmlDocument;
    // The tree is read only after a parse that returns 0 and yields a root.
    if (document->Parse(buffer) == 0 && document->GetRoot())
        Walk(document->GetRoot(), 0);
    document->Release();
    buffer->Release();
    return 0;
}

namespace FuzzSupport
{
void WriteSeeds(const std::string& dir)
{
    // Documents nested past the parser's limit, plainly and behind a declaration.
    std::string deep, deeper = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- deep -->\n";
    // The loop runs MaxDepth + 1 times, one level past the limit.
    for (int i = 0; i <= CXmlDocument::MaxDepth; ++i)
        deep += "<a>";
    // Each `<b x='>'>` hides a '>' inside a quoted value, and none of the 20000 elements is
    // closed.
    for (int i = 0; i < 20000; ++i)
        deeper += "<b x='>'>";
    WriteSeed(dir, "nested-past-the-limit.xml", deep);
    WriteSeed(dir, "nested-20000.xml", deeper);
    for (const auto& seed : XmlSeeds::Hostile())
        WriteSeed(dir, seed.first, seed.second);
}
}
