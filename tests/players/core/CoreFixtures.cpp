/*
 * Writes fixture bytes to a file in a folder and returns its path, passing a valid pointer even
 * when the data is empty.
 */
#include "CoreFixtures.h"

#include "TestSupport.h"

namespace CoreFixtures
{
std::string Write(const std::string& dir, const std::string& name, const AudioFixtures::Bytes& data)
{
    std::string path = dir + "/" + name;
    static const unsigned char kNone = 0;
    TestSupport::WriteFile(path, data.empty() ? &kNone : data.data(), data.size());
    return path;
}
}
