#include "CStream.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
const char kCR = 13;
const char kLF = 10;
}

CStream::CStream()
{
}

CStream::~CStream()
{
}

unsigned CStream::ReadLine(CString& line)
{
    line.Clear();
    while (!Eof())
    {
        char c = 0;
        if (Read(&c, 1) != 1)
            break;
        if (c == kCR)
        {
            // Take the LF of a CR LF pair; any other byte belongs to the next line.
            char next = 0;
            if (!Eof() && Read(&next, 1) == 1 && next != kLF)
                SetPosition(static_cast<unsigned>(-1), StreamOriginCurrent);
            break;
        }
        if (c == kLF || c == 0)
            break;
        line += c;
    }
    return line.Size();
}
}
}
