#ifndef QUENDRAL_CCOMMANDLINE_H
#define QUENDRAL_CCOMMANDLINE_H

#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
// The process command line split into arguments; argument 0 is the program as the command
// line names it. The arguments point into one owned copy of the line.
class QUENDRAL_API CCommandLine
{
public:
    CCommandLine();
    // Splits the given line instead of the process's.
    explicit CCommandLine(const char* commandLine);
    ~CCommandLine();

    unsigned GetArgCount() const;
    // Null when i is not below the count.
    const char* GetArg(unsigned i) const;

private:
    CCommandLine(const CCommandLine&);
    CCommandLine& operator=(const CCommandLine&);

    void Copy(const char* commandLine);
    void ParseCmdLine();

    std::vector<char*> m_Args;
    char* m_Line;
};
}
}

#endif
