// Compiles arbitrary text as an expression over the names a timeline offers and evaluates what
// compiles at a few variable sets; the program must keep the text it was given.
#include "CExpression.h"
#include "FuzzSupport.h"

#include <math.h>
#include <string.h>

#include <string>

using Quendral::Kernal::CExpression;
using Quendral::Kernal::ExpressionFunction;

namespace
{
float Twice(float x)
{
    return 2 * x;
}

float Half(float x)
{
    return x / 2;
}

const char* const Names[] = {"x", "TIME", "DELTA", "PI", "v_2", "e5", "x"};
const ExpressionFunction Functions[] = {Twice, Half, Half};
const char* const FunctionNames[] = {"twice", "half", "twice"};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    CExpression* expression = new CExpression;
    if (expression->Initialize(text.c_str(), Names, 7, Functions, FunctionNames, 3) == 0)
    {
        if (strcmp(expression->GetExpressionSyntax(), text.c_str()) != 0)
            __builtin_trap();
        const float sets[][7] = {{0, 0, 0, 0, 0, 0, 0},
                                 {0.5f, 1.5f, 0.02f, 100, 7, 9, -1},
                                 {-1e30f, 1e30f, INFINITY, -INFINITY, NAN, 1e-38f, 3}};
        for (const float* values : sets)
            expression->Eval(values);
    }
    expression->Release();
    return 0;
}

namespace FuzzSupport
{
void WriteSeeds(const std::string&)
{
}
}
