#ifndef QUENDRAL_RARTESTSUPPORT_H
#define QUENDRAL_RARTESTSUPPORT_H

#include <string>
#include <vector>

namespace RarTestSupport
{
// Members of the real archives in the shared test data, with the sha256 of their contents.
struct Member
{
    const char* archive;
    unsigned startOffset;
    const char* name;
    const char* password;
    const char* sha256;
};
extern const Member Members[];
extern const size_t MemberCount;

// The shared RAR folder; empty when the test data is absent.
std::string ArchiveDir();
std::string Sha256(const void* data, size_t size);
}

#endif
