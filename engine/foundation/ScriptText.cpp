/*
 * Escapes text for XML attribute values and writes indented script lines, checking that the whole
 * line went out.
 */
#include "ScriptText.h"

#include "CFile.h"

namespace Quendral
{
namespace Kernal
{
namespace ScriptText
{
CString Escape(const char* text)
{
    CString escaped;
    // A null text is read as empty and gives an empty result.
    for (const char* p = text ? text : ""; *p; ++p)
    {
        switch (*p)
        {
        case '&':
            escaped += CString("&amp;");
            break;
        case '<':
            escaped += CString("&lt;");
            break;
        case '>':
            escaped += CString("&gt;");
            break;
        case '\'':
            escaped += CString("&apos;");
            break;
        case '"':
            escaped += CString("&quot;");
            break;
        default:
            escaped += *p;
            break;
        }
    }
    return escaped;
}

bool WriteLine(CFile* file, const CString& line, unsigned depth)
{
    // The expected count is four bytes per depth level, the line itself, and two more; for
    // example, depth 2 and a 5-character line must report 15.
    return file->WriteStrLn(line, depth) == 4 * depth + line.Size() + 2;
}
}
}
}
