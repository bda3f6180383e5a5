#ifndef QUENDRAL_CDATABUFFER_H
#define QUENDRAL_CDATABUFFER_H

#include "CStream.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// A stream over a fixed memory block; writes past its end are cut off. An owned block must
// come from new[] of a byte type (new unsigned char[n] or new char[n]): Close gives it back
// with delete[].
class QUENDRAL_API CDataBuffer : public CStream
{
public:
    CDataBuffer();
    CDataBuffer(void* data, unsigned size, bool own);
    ~CDataBuffer() override;

    // 1 and no change for a null block or size 0.
    long Open(void* data, unsigned size, bool own);

    void Close() override;
    unsigned GetSize() override;
    unsigned GetPosition() override;
    unsigned SetPosition(unsigned offset, EStreamOrigin origin) override;
    unsigned Read(void* buffer, unsigned count) override;
    unsigned Write(void* buffer, unsigned count) override;
    bool Eof() override;
    unsigned ReadString(CString& line) override;

private:
    bool m_Own;
    unsigned char* m_Data;
    unsigned m_Size;
    unsigned m_Position;
};
}
}

#endif
