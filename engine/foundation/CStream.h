#ifndef QUENDRAL_CSTREAM_H
#define QUENDRAL_CSTREAM_H

#include "CRefCounter.h"
#include "CString.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// Abstract byte stream. Offsets are unsigned 32-bit; a backward move is an offset whose
// two's-complement value is negative.
class QUENDRAL_API CStream : public CRefCounter
{
public:
    enum EStreamOrigin : unsigned
    {
        StreamOriginBegin = 0,
        StreamOriginCurrent = 1,
        StreamOriginEnd = 2
    };

    ~CStream() override;

    virtual void Close() = 0;
    virtual unsigned GetSize() = 0;
    virtual unsigned GetPosition() = 0;
    // Returns the position afterwards.
    virtual unsigned SetPosition(unsigned offset, EStreamOrigin origin) = 0;
    virtual unsigned Read(void* buffer, unsigned count) = 0;
    virtual unsigned Write(void* buffer, unsigned count) = 0;
    virtual bool Eof() = 0;
    // Reads one line without its end (CR LF, LF, CR or a zero byte) and returns its length.
    // An empty line also gives 0: callers tell the end of the stream by Eof.
    virtual unsigned ReadString(CString& line) = 0;

protected:
    CStream();
    // The line rule shared by the implementations, over Read, Eof and SetPosition.
    unsigned ReadLine(CString& line);
};
}
}

#endif
