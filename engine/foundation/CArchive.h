#ifndef QUENDRAL_CARCHIVE_H
#define QUENDRAL_CARCHIVE_H

#include "CRefCounter.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
class CStream;

// A set of named members that open as streams.
class QUENDRAL_API CArchive : public CRefCounter
{
public:
    ~CArchive() override;

    virtual void Close() = 0;
    virtual unsigned GetFileCount() = 0;
    // Null when index is out of range.
    virtual const char* GetFileName(unsigned index) = 0;
    // A new stream over the member's bytes whose one reference belongs to the caller;
    // null when there is no such member or it cannot be read.
    virtual CStream* OpenFile(const char* name) = 0;

protected:
    CArchive();
};
}
}

#endif
