#include "CCommandLine.h"

#include <windows.h>

#include <ctype.h>
#include <string.h>

namespace Quendral
{
namespace Kernal
{
namespace
{
bool IsSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}
}

CCommandLine::CCommandLine() : m_Line(nullptr)
{
    Copy(GetCommandLineA());
    ParseCmdLine();
}

CCommandLine::CCommandLine(const char* commandLine) : m_Line(nullptr)
{
    Copy(commandLine);
    ParseCmdLine();
}

CCommandLine::~CCommandLine()
{
    delete[] m_Line;
}

void CCommandLine::Copy(const char* commandLine)
{
    if (!commandLine)
        commandLine = "";
    size_t length = strlen(commandLine);
    m_Line = new char[length + 1];
    memcpy(m_Line, commandLine, length + 1);
}

void CCommandLine::ParseCmdLine()
{
    // Works in place: each argument's end becomes a zero byte.
    char* cursor = m_Line;
    while (*cursor)
    {
        while (*cursor && IsSpace(*cursor))
            ++cursor;
        bool quoted = false;
        if (*cursor == '"')
        {
            ++cursor;
            quoted = true;
        }
        // Only white space left gives an empty last argument.
        m_Args.push_back(cursor);
        if (quoted)
        {
            // The argument ends at a quote followed by white space or the end of the text;
            // without one it runs to the end.
            char* end = cursor;
            while (*end && !(*end == '"' && (end[1] == 0 || IsSpace(end[1]))))
                ++end;
            if (!*end)
            {
                cursor = end;
                break;
            }
            bool last = end[1] == 0;
            *end = 0;
            if (last)
                break;
            cursor = end + 2;
        }
        else
        {
            char* end = cursor;
            while (*end && !IsSpace(*end))
                ++end;
            if (!*end)
                break;
            *end = 0;
            cursor = end + 1;
        }
    }
}

unsigned CCommandLine::GetArgCount() const
{
    return static_cast<unsigned>(m_Args.size());
}

const char* CCommandLine::GetArg(unsigned i) const
{
    return i < m_Args.size() ? m_Args[i] : nullptr;
}
}
}
