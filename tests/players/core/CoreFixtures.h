#ifndef QUENDRAL_CORE_FIXTURES_H
#define QUENDRAL_CORE_FIXTURES_H

#include <string>

#include "AudioFixtures.h"

namespace CoreFixtures
{
// Writes data to name in dir and returns the path.
std::string Write(const std::string& dir, const std::string& name, const AudioFixtures::Bytes& data);
}

#endif
