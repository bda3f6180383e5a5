/*
 * Implements the effect-test helpers that copy built test modules into a folder and turn script
 * text into a parsed document.
 */
#include "EffectTestSupport.h"

#include "CDataBuffer.h"
#include "CXmlDocument.h"

#include <filesystem>

using Quendral::Kernal::CDataBuffer;
using Quendral::Kernal::CXmlDocument;

namespace EffectTest
{
bool CopyModule(const std::string& module, const std::string& dir, const std::string& name)
{
    std::error_code error;
    // The error_code overload reports failure through the return value instead of throwing, and
    // overwriting lets a test copy into the same name again.
    std::filesystem::copy_file(ModuleDir() + "/" + module, dir + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

CXmlDocument* ParseScript(const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    CDataBuffer* buffer = new CDataBuffer;
    // Empty text leaves the buffer unopened and Parse decides what that means.
    if (!bytes.empty())
        buffer->Open(bytes.data(), static_cast<unsigned>(bytes.size()), false);
    CXmlDocument* document = new CXmlDocument;
    long result = document->Parse(buffer);
    // The buffer is released whether or not the parse succeeded.
    buffer->Release();
    if (result != 0)
    {
        // On a parse failure the document is freed and the caller gets null, never a partly parsed
        // document.
        document->Release();
        return nullptr;
    }
    return document;
}
}
