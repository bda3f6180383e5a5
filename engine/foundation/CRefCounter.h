#ifndef QUENDRAL_CREFCOUNTER_H
#define QUENDRAL_CREFCOUNTER_H

#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Intrusive reference count. The creator holds the first reference; whoever stores a
// pointer takes its own with AddRef, and the last Release deletes the object through the
// virtual destructor, so memory goes back to the module that allocated it.
class QUENDRAL_API CRefCounter
{
public:
    virtual ~CRefCounter();

    // Returns the count as it was before the increment.
    unsigned AddRef();
    // Returns the new count; 0 means the object is gone.
    unsigned Release();
    unsigned GetRefCount() const;

protected:
    CRefCounter();

private:
    CRefCounter(const CRefCounter&);
    CRefCounter& operator=(const CRefCounter&);

    unsigned m_RefCount;
};
}
}

#endif
