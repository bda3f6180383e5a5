#ifndef QUENDRAL_CEXPRESSION_H
#define QUENDRAL_CEXPRESSION_H

#include "CRefCounter.h"
#include "CString.h"
#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
// A one-argument function an expression may call.
typedef float (*ExpressionFunction)(float);

// One item of a postfix expression program.
class QUENDRAL_API CToken
{
public:
    enum ETokenType : int
    {
        TokenOperator = 0,
        TokenNumber = 1,
        TokenVariable = 2,
        TokenFunction = 3
    };

    // Operand counts: add to divide 2, negate to sqrt 1, pi 0. A left parenthesis only
    // ever sits on the parser's operator stack.
    enum EOperator : int
    {
        OperatorAdd = 0,
        OperatorSubtract = 1,
        OperatorMultiply = 2,
        OperatorDivide = 3,
        OperatorNegate = 4,
        OperatorAbs = 5,
        OperatorSin = 6,
        OperatorCos = 7,
        OperatorSqrt = 8,
        OperatorPi = 9,
        OperatorLeftParenthesis = 10
    };

    static CToken Operator(EOperator op);
    static CToken Number(float value);
    static CToken Variable(unsigned index);
    static CToken Function(ExpressionFunction function);

    ETokenType m_Type;
    union
    {
        EOperator m_Operator;
        float m_Number;
        unsigned m_Variable;
        ExpressionFunction m_Function;
    };
};

// An arithmetic text over named float variables and one-argument functions, compiled once
// into a flat program and evaluated as often as needed.
class QUENDRAL_API CExpression : public CRefCounter
{
public:
    // Variables addressable by a program: indices 0 to 31.
    static const unsigned MaxVariables = 32;
    // Values that may be pending at once.
    static const unsigned MaxDepth = 8;

    CExpression();
    ~CExpression() override;

    // Variable i is the float at index i of the array given to Eval; function j is called
    // for the name at index j. Names are case-sensitive; the first of two equal names counts.
    // Keeps the text in any case; on failure an earlier program stays in force. 0 = success.
    long Initialize(const char* text, const char* const* variableNames, unsigned variableCount,
                    const ExpressionFunction* functions, const char* const* functionNames, unsigned functionCount);
    const char* GetExpressionSyntax() const;
    // 0 while nothing has compiled.
    float Eval(const float* variables) const;

private:
    struct SInstruction;

    CExpression(const CExpression&);
    CExpression& operator=(const CExpression&);

    bool Parse(const char* text, std::vector<CToken>& program, const char* const* variableNames,
               unsigned variableCount, const ExpressionFunction* functions, const char* const* functionNames,
               unsigned functionCount);
    bool Compile(const std::vector<CToken>& program);

    CString m_Text;
    SInstruction* m_Code;
};
}
}

#endif
