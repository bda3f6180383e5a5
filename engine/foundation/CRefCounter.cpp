/*
 * AddRef and Release adjust one plain counter, and the Release that reaches zero deletes this
 * object, which must not be used afterwards.
 */
#include "CRefCounter.h"

namespace Quendral
{
namespace Kernal
{
CRefCounter::CRefCounter() : m_RefCount(1)
{
}

CRefCounter::~CRefCounter()
{
}

unsigned CRefCounter::AddRef()
{
    return m_RefCount++;
}

unsigned CRefCounter::Release()
{
    if (--m_RefCount == 0)
    {
        delete this;
        return 0;
    }
    return m_RefCount;
}

unsigned CRefCounter::GetRefCount() const
{
    return m_RefCount;
}
}
}
