/*
 * Compiles an arithmetic expression over named variables and caller functions into a flat
 * instruction array, then runs it. Parse turns the text into postfix tokens with an operator
 * stack. Compile checks the stack depth, folds a number or variable followed by a binary operator
 * into one instruction, and stores the array. Eval dispatches through a table of label addresses,
 * a GCC and Clang extension. A failed Initialize keeps the previously compiled program, but each
 * call replaces the stored text.
 */
#include "CExpression.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace Quendral
{
namespace Kernal
{
namespace
{
// Instructions of a compiled program. The top of the value stack is kept apart from the
// values below it; a number or variable followed by a binary operator becomes one
// instruction that works on the top with that operand.
enum EOpcode : uint32_t
{
    // Compile derives opcodes by offset. The runs Add to Divide, the Number forms, the Variable
    // forms and Negate to Sqrt must therefore keep the same relative order as each other and as
    // the matching CToken operators.
    OpPushNumber,
    OpPushVariable,
    OpPushPi,
    OpAdd,
    OpSubtract,
    OpMultiply,
    OpDivide,
    OpAddNumber,
    OpSubtractNumber,
    OpMultiplyNumber,
    OpDivideNumber,
    OpAddVariable,
    OpSubtractVariable,
    OpMultiplyVariable,
    OpDivideVariable,
    OpNegate,
    OpAbs,
    OpSin,
    OpCos,
    OpSqrt,
    OpCall,
    OpReturn
};

const double Pi = 3.14159265358979323846;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only ASCII letters count. A name starts with one and may go on with digits and underscores.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsOperator(const CToken& token, CToken::EOperator op)
{
    return token.m_Type == CToken::TokenOperator && token.m_Operator == op;
}
}

// m_Opcode indexes Eval's handler table, and the union holds the one operand that opcode reads.
struct CExpression::SInstruction
{
    uint32_t m_Opcode;
    union
    {
        float m_Number;
        uint32_t m_Variable;
        ExpressionFunction m_Function;
    };
};

CToken CToken::Operator(EOperator op)
{
    CToken token;
    token.m_Type = TokenOperator;
    token.m_Function = nullptr;
    token.m_Operator = op;
    return token;
}

CToken CToken::Number(float value)
{
    CToken token;
    token.m_Type = TokenNumber;
    token.m_Function = nullptr;
    token.m_Number = value;
    return token;
}

CToken CToken::Variable(unsigned index)
{
    CToken token;
    token.m_Type = TokenVariable;
    token.m_Function = nullptr;
    token.m_Variable = index;
    return token;
}

CToken CToken::Function(ExpressionFunction function)
{
    CToken token;
    token.m_Type = TokenFunction;
    token.m_Function = function;
    return token;
}

CExpression::CExpression() : m_Code(nullptr)
{
}

CExpression::~CExpression()
{
    delete[] m_Code;
}

long CExpression::Initialize(const char* text, const char* const* variableNames, unsigned variableCount,
                             const ExpressionFunction* functions, const char* const* functionNames,
                             unsigned functionCount)
{
    // Null text parses as empty, which Compile rejects because no value remains. The result is 0
    // on success and 1 on failure.
    m_Text = CString(text);
    std::vector<CToken> program;
    if (!Parse(text ? text : "", program, variableNames, variableCount, functions, functionNames, functionCount))
        return 1;
    return Compile(program) ? 0 : 1;
}

const char* CExpression::GetExpressionSyntax() const
{
    return m_Text;
}

float CExpression::Eval(const float* variables) const
{
    const SInstruction* op = m_Code;
    // m_Code stays null until a compile succeeds, and Eval gives 0 until then.
    if (!op)
        return 0;
    // One handler per opcode, in opcode order; each handler jumps straight to the next
    // instruction's handler.
    static const void* const handlers[] = {
        &&PushNumber, &&PushVariable, &&PushPi, &&Add, &&Subtract, &&Multiply, &&Divide,
        &&AddNumber, &&SubtractNumber, &&MultiplyNumber, &&DivideNumber, &&AddVariable,
        &&SubtractVariable, &&MultiplyVariable, &&DivideVariable, &&Negate, &&Abs, &&Sin, &&Cos,
        &&Sqrt, &&Call, &&Return};
// No handler checks for the end of the array, so only Return leaves. Compile appends one to every
// program.
#define QUENDRAL_NEXT goto* handlers[(++op)->m_Opcode]
    // Compilation proved that at most MaxDepth values are pending and one remains.
    double below[MaxDepth];
    // count equals the pending values minus the top. The first push spills the initial 0 top into
    // below, and binary operators never consume it.
    unsigned count = 0;
    double top = 0;
    goto* handlers[op->m_Opcode];
PushNumber:
    below[count++] = top;
    top = op->m_Number;
    QUENDRAL_NEXT;
PushVariable:
    below[count++] = top;
    top = variables[op->m_Variable];
    QUENDRAL_NEXT;
PushPi:
    below[count++] = top;
    top = Pi;
    QUENDRAL_NEXT;
Add:
    // The left operand comes from below and the right one is the top, so Subtract and Divide keep
    // operand order.
    top = below[--count] + top;
    QUENDRAL_NEXT;
Subtract:
    top = below[--count] - top;
    QUENDRAL_NEXT;
Multiply:
    top = below[--count] * top;
    QUENDRAL_NEXT;
Divide:
    top = below[--count] / top;
    QUENDRAL_NEXT;
AddNumber:
    // Fused forms apply a constant or variable to the top without a push. 2*x+1 runs as PushNumber
    // 2, MultiplyVariable x, AddNumber 1.
    top += op->m_Number;
    QUENDRAL_NEXT;
SubtractNumber:
    top -= op->m_Number;
    QUENDRAL_NEXT;
MultiplyNumber:
    top *= op->m_Number;
    QUENDRAL_NEXT;
DivideNumber:
    top /= op->m_Number;
    QUENDRAL_NEXT;
AddVariable:
    // Each index used must have an entry in variables. The index is the name's position in
    // variableNames.
    top += variables[op->m_Variable];
    QUENDRAL_NEXT;
SubtractVariable:
    top -= variables[op->m_Variable];
    QUENDRAL_NEXT;
MultiplyVariable:
    top *= variables[op->m_Variable];
    QUENDRAL_NEXT;
DivideVariable:
    top /= variables[op->m_Variable];
    QUENDRAL_NEXT;
Negate:
    top = -top;
    QUENDRAL_NEXT;
Abs:
    top = std::fabs(top);
    QUENDRAL_NEXT;
Sin:
    top = std::sin(top);
    QUENDRAL_NEXT;
Cos:
    top = std::cos(top);
    QUENDRAL_NEXT;
Sqrt:
    top = std::sqrt(top);
    QUENDRAL_NEXT;
Call:
    // The arithmetic runs in double, but the function argument is narrowed to float, as is the
    // final result.
    top = op->m_Function(static_cast<float>(top));
    QUENDRAL_NEXT;
Return:
    return static_cast<float>(top);
#undef QUENDRAL_NEXT
}

// Text to postfix program: operators wait on a stack that starts with a left parenthesis;
// prefix operators bind tightest, then * and /, then + and -, all left-associative.
bool CExpression::Parse(const char* text, std::vector<CToken>& program, const char* const* variableNames,
                        unsigned variableCount, const ExpressionFunction* functions,
                        const char* const* functionNames, unsigned functionCount)
{
    std::map<std::string, unsigned> variables;
    for (unsigned i = 0; variableNames && i < variableCount; ++i)
    {
        // map insert keeps the first of duplicate names, so the earlier index wins.
        if (variableNames[i])
            variables.insert(std::make_pair(std::string(variableNames[i]), i));
    }
    std::map<std::string, ExpressionFunction> functionTable;
    for (unsigned i = 0; functions && functionNames && i < functionCount; ++i)
    {
        if (functionNames[i] && functions[i])
            functionTable.insert(std::make_pair(std::string(functionNames[i]), functions[i]));
    }

    std::vector<CToken> stack(1, CToken::Operator(CToken::OperatorLeftParenthesis));
    // This flag is true where an operand must come next, and it decides whether + and - are signs
    // or binary operators.
    bool operandExpected = true;
    // Moves operators to the program down to the nearest left parenthesis, or while the
    // top binds at least as tightly as a multiplication when multiplicative is set.
    auto unwind = [&](bool multiplicative) {
        while (!IsOperator(stack.back(), CToken::OperatorLeftParenthesis))
        {
            // With + then * waiting, a new * moves only the waiting *, leaving + to bind looser.
            if (multiplicative && (IsOperator(stack.back(), CToken::OperatorAdd) ||
                                   IsOperator(stack.back(), CToken::OperatorSubtract)))
                break;
            program.push_back(stack.back());
            stack.pop_back();
        }
    };

    const char* p = text;
    while (*p)
    {
        const char c = *p;
        if (IsSpace(c))
        {
            ++p;
        }
        else if (IsDigit(c) || c == '.')
        {
            // Reads digits and an optional fraction, with no exponent. 2.5 becomes 2 + 5 * 0.1,
            // and a lone dot is 0.
            float value = 0;
            while (IsDigit(*p))
                value = value * 10.0f + static_cast<float>(*p++ - '0');
            if (*p == '.')
            {
                ++p;
                float scale = 0.1f;
                while (IsDigit(*p))
                {
                    value += static_cast<float>(*p++ - '0') * scale;
                    scale *= 0.1f;
                }
            }
            program.push_back(CToken::Number(value));
            operandExpected = false;
        }
        else if (IsLetter(c))
        {
            const char* start = p;
            while (IsLetter(*p) || IsDigit(*p) || *p == '_')
                ++p;
            const std::string name(start, p - start);
            // Built-in names are tested before the tables, so a variable named like a built-in
            // cannot be reached.
            if (name == "abs" || name == "sin" || name == "cos" || name == "sqrt")
            {
                const CToken::EOperator op = name == "abs"   ? CToken::OperatorAbs
                                             : name == "sin" ? CToken::OperatorSin
                                             : name == "cos" ? CToken::OperatorCos
                                                             : CToken::OperatorSqrt;
                // A prefix function waits on the stack until its operand is complete. sin(x)*2
                // becomes x sin 2 *.
                stack.push_back(CToken::Operator(op));
                operandExpected = true;
            }
            else if (name == "pi")
            {
                stack.push_back(CToken::Operator(CToken::OperatorPi));
                operandExpected = false;
            }
            else
            {
                // A name in both tables resolves to the variable, and a name in neither fails the
                // parse.
                auto variable = variables.find(name);
                if (variable != variables.end())
                {
                    program.push_back(CToken::Variable(variable->second));
                    operandExpected = false;
                    continue;
                }
                auto function = functionTable.find(name);
                if (function == functionTable.end())
                    return false;
                stack.push_back(CToken::Function(function->second));
                operandExpected = false;
            }
        }
        else if (c == '(')
        {
            ++p;
            stack.push_back(CToken::Operator(CToken::OperatorLeftParenthesis));
            operandExpected = true;
        }
        else if (c == ')')
        {
            ++p;
            unwind(false);
            // The bottom parenthesis has no partner in the text.
            if (stack.size() == 1)
                return false;
            stack.pop_back();
            operandExpected = false;
        }
        else if (c == '*' || c == '/')
        {
            ++p;
            unwind(true);
            stack.push_back(CToken::Operator(c == '*' ? CToken::OperatorMultiply : CToken::OperatorDivide));
            operandExpected = true;
        }
        else if (c == '+' || c == '-')
        {
            ++p;
            // Unary plus is dropped and unary minus becomes a prefix Negate. -x*2 gives x Negate 2
            // *.
            if (operandExpected)
            {
                if (c == '-')
                    stack.push_back(CToken::Operator(CToken::OperatorNegate));
            }
            else
            {
                // Flushing down to the parenthesis makes these operators left-associative. a-b+c
                // becomes a b - c +.
                unwind(false);
                stack.push_back(CToken::Operator(c == '+' ? CToken::OperatorAdd : CToken::OperatorSubtract));
                operandExpected = true;
            }
        }
        else
        {
            return false;
        }
    }
    unwind(false);
    // A parenthesis left open.
    return stack.size() == 1;
}

// Postfix program to instructions, tracking how many values are pending: at most MaxDepth,
// every operator finds its operands, and exactly one value remains at the end.
bool CExpression::Compile(const std::vector<CToken>& program)
{
    std::vector<SInstruction> code;
    code.reserve(program.size() + 1);
    unsigned depth = 0;
    // Index in code of a push that a following binary operator may take as its operand.
    size_t fusable = SIZE_MAX;
    for (const CToken& token : program)
    {
        SInstruction instruction;
        // The widest union member is written first, so the operand bytes are defined before the
        // narrower operand is set.
        instruction.m_Function = nullptr;
        size_t pushed = SIZE_MAX;
        switch (token.m_Type)
        {
        case CToken::TokenNumber:
        case CToken::TokenVariable:
            // depth counts the pending values including the top, just like Eval's count. MaxDepth
            // therefore bounds the below array.
            if (depth == MaxDepth)
                return false;
            if (token.m_Type == CToken::TokenVariable && token.m_Variable >= MaxVariables)
                return false;
            ++depth;
            if (token.m_Type == CToken::TokenNumber)
            {
                instruction.m_Opcode = OpPushNumber;
                instruction.m_Number = token.m_Number;
            }
            else
            {
                instruction.m_Opcode = OpPushVariable;
                instruction.m_Variable = token.m_Variable;
            }
            pushed = code.size();
            break;
        case CToken::TokenFunction:
            if (depth < 1)
                return false;
            instruction.m_Opcode = OpCall;
            instruction.m_Function = token.m_Function;
            break;
        case CToken::TokenOperator:
            switch (token.m_Operator)
            {
            case CToken::OperatorAdd:
            case CToken::OperatorSubtract:
            case CToken::OperatorMultiply:
            case CToken::OperatorDivide:
            {
                if (depth < 2)
                    return false;
                --depth;
                const uint32_t binary = OpAdd + (token.m_Operator - CToken::OperatorAdd);
                // Fusion happens only when the push is the very last instruction, so the pushed
                // value is the right operand. The fused push adds no runtime value, yet depth
                // drops exactly as for the plain form.
                if (fusable != SIZE_MAX && fusable + 1 == code.size())
                {
                    SInstruction& operand = code[fusable];
                    // The Number and Variable forms share the Add, Subtract, Multiply, Divide
                    // order, so one offset serves both.
                    const uint32_t base = operand.m_Opcode == OpPushNumber ? OpAddNumber : OpAddVariable;
                    operand.m_Opcode = base + (binary - OpAdd);
                    fusable = SIZE_MAX;
                    // The continue skips the push and leaves fusable cleared, so a later operator
                    // cannot fuse with the same operand.
                    continue;
                }
                instruction.m_Opcode = binary;
                break;
            }
            case CToken::OperatorNegate:
            case CToken::OperatorAbs:
            case CToken::OperatorSin:
            case CToken::OperatorCos:
            case CToken::OperatorSqrt:
                if (depth < 1)
                    return false;
                instruction.m_Opcode = OpNegate + (token.m_Operator - CToken::OperatorNegate);
                break;
            case CToken::OperatorPi:
                if (depth == MaxDepth)
                    return false;
                ++depth;
                instruction.m_Opcode = OpPushPi;
                break;
            default:
                return false;
            }
            break;
        default:
            return false;
        }
        code.push_back(instruction);
        fusable = pushed;
    }
    // Empty text leaves 0 values and "2 3" leaves 2, and both fail here.
    if (depth != 1)
        return false;
    SInstruction end;
    end.m_Opcode = OpReturn;
    end.m_Function = nullptr;
    code.push_back(end);

    // The old program is freed only once the new one is complete, so every failure above keeps it.
    SInstruction* compiled = new SInstruction[code.size()];
    std::memcpy(compiled, code.data(), code.size() * sizeof(SInstruction));
    delete[] m_Code;
    m_Code = compiled;
    return true;
}
}
}
