/*
 * Checks CExpression, which compiles text over the caller's variable names and functions and then
 * evaluates it against values given in the same order as the names. Initialize returns 0 on
 * success and 1 on failure. A failed expression evaluates to 0 unless an earlier compile
 * succeeded; that earlier program then stays, while the stored text becomes the failed one. The
 * tests cover precedence, unary operators, built-in functions, number forms, name lookup, a
 * nesting limit, a limit of 32 variables, and random texts run under the sanitizers.
 */
#include "CExpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// Parallel to Values. PI is 100, so a case can tell the variable from the built-in lowercase pi.
// "x" appears twice, and "x - TIME" = −1 shows the first "x" (0.5) wins.
const char* const Names[] = {"x", "TIME", "DELTA", "PI", "v_2", "e5", "x"};
const float Values[] = {0.5f, 1.5f, 0.02f, 100.0f, 7.0f, 9.0f, -1.0f};
// The name "twice" maps to both Twice and Half; "twice(TIME)" = 3 shows the first entry wins.
const ExpressionFunction Functions[] = {Twice, Half, Half};
const char* const FunctionNames[] = {"twice", "half", "twice"};

// Compiles text over the names above; the result is 0 on success.
long Compile(CExpression& expression, const char* text)
{
    return expression.Initialize(text, Names, 7, Functions, FunctionNames, 3);
}
}

TEST(CExpression, EvaluatesGrammarOperatorsAndNames)
{
    struct Case
    {
        const char* text;
        float expected;
    };
    // Prefix functions bind tighter than binary operators: "sqrt 16 * 4" is sqrt(16) × 4 = 16, and
    // "twice x + 1" is 2 × 0.5 + 1 = 2. Any white space character separates tokens, and a lone "."
    // reads as 0.
    const Case cases[] = {
        {"1 + 2 * 3", 7},
        {"(1 + 2) * 3", 9},
        {"10 - 4 - 3", 3},
        {"8 / 2 / 2", 2},
        {"12 / 4 * 3", 9},
        {"-2 * 3", -6},
        {"2 * -3", -6},
        {"-(1 + 2)", -3},
        {"2 - -3", 5},
        {"- -3", 3},
        {"abs -3", 3},
        {"+ 5", 5},
        {"sin x * 2", 2 * std::sin(0.5f)},
        {"cos(x)", std::cos(0.5f)},
        {"sqrt 16 * 4", 16},
        {"sqrt(9 + 7)", 4},
        {"2 * pi", 6.2831855f},
        {"pi * 2", 6.2831855f},
        {"sin pi", 0},
        {"PI", 100},
        {"1.25", 1.25f},
        {".5", 0.5f},
        {"3.", 3},
        {".", 0},
        {"007.50", 7.5f},
        {"1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9", 45},
        {"1 + (2 + (3 + (4 + (5 + (6 + (7 + 8))))))", 36},
        {"TIME * 2", 3},
        {"DELTA", 0.02f},
        {"x - TIME", -1},
        {"TIME - x", 1},
        {"8 / x", 16},
        {"x / 8", 0.0625f},
        {"x * x + TIME * TIME", 2.5f},
        {"v_2 * 2", 14},
        {"twice(TIME)", 3},
        {"twice x + 1", 2},
        {"twice(half(8))", 8},
        {"half(8) * half(4)", 8},
        {"\t1\n+\r2\v*\f3", 7},
    };
    for (const Case& c : cases)
    {
        CExpression* expression = new CExpression;
        ASSERT_EQ(Compile(*expression, c.text), 0) << c.text;
        EXPECT_NEAR(expression->Eval(Values), c.expected, 1e-5f) << c.text;
        EXPECT_STREQ(expression->GetExpressionSyntax(), c.text);
        expression->Release();
    }
}

TEST(CExpression, RejectsBadTextsAndThenEvaluatesToZero)
{
    // Among the failures, names are case-sensitive ("Sin"), exponent notation is rejected, and a
    // function needs an operand.
    const char* const texts[] = {
        "1 + (2 + (3 + (4 + (5 + (6 + (7 + (8 + 9)))))))", // nine pending values
        "Sin(x)", "1e5", "1e6", "2 ^ 3", "1 $ 2", "_x", "x.y", "sin", "2 *", "* 2", "twice", "twice()",
        // Unbalanced or leaving other than one value.
        "", "   ", "1 2", "pi pi", "1 + (2", "((1)", "1)", "(1))", ")", ")(", "x y", "()",
    };
    for (const char* text : texts)
    {
        CExpression* expression = new CExpression;
        EXPECT_EQ(Compile(*expression, text), 1) << text;
        EXPECT_EQ(expression->Eval(Values), 0) << text;
        expression->Release();
    }

    CExpression* expression = new CExpression;
    EXPECT_EQ(expression->Eval(Values), 0) << "before any Initialize";
    EXPECT_EQ(expression->Initialize(nullptr, nullptr, 0, nullptr, nullptr, 0), 1);
    EXPECT_STREQ(expression->GetExpressionSyntax(), "");
    expression->Release();
}

TEST(CExpression, FailedRecompileKeepsTheEarlierProgram)
{
    CExpression* expression = new CExpression;
    ASSERT_EQ(Compile(*expression, "TIME * 2"), 0);
    // The stored text becomes the failed text, yet Eval still runs the earlier TIME × 2 and gives
    // 3.
    EXPECT_EQ(Compile(*expression, "TIME *"), 1);
    EXPECT_STREQ(expression->GetExpressionSyntax(), "TIME *");
    EXPECT_FLOAT_EQ(expression->Eval(Values), 3);
    ASSERT_EQ(Compile(*expression, "x"), 0);
    EXPECT_FLOAT_EQ(expression->Eval(Values), 0.5f);
    expression->Release();
}

TEST(CExpression, AddressesOnlyTheFirstThirtyTwoVariables)
{
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    std::vector<float> values;
    for (int i = 0; i < 40; ++i)
        names.push_back("v" + std::to_string(i));
    for (int i = 0; i < 40; ++i)
    {
        pointers.push_back(names[i].c_str());
        values.push_back(static_cast<float>(i));
    }
    CExpression* expression = new CExpression;
    // The list holds 40 names, but only v0 to v31 can be used, so "v32" fails even though it is
    // listed.
    ASSERT_EQ(expression->Initialize("v31 + v0", pointers.data(), 40, nullptr, nullptr, 0), 0);
    EXPECT_FLOAT_EQ(expression->Eval(values.data()), 31);
    EXPECT_EQ(expression->Initialize("v32", pointers.data(), 40, nullptr, nullptr, 0), 1);
    expression->Release();
}

// Random token soup: whatever compiles must evaluate within the value stack, and whatever
// fails must evaluate to 0. The sanitizers catch any read or write outside it.
TEST(CExpression, SurvivesRandomTexts)
{
    const char* const pieces[] = {"(", ")", "+", "-", "*", "/", "1", "2.5", "x", "sin", "abs", "pi", "twice", " "};
    unsigned seed = 12345;
    int compiled = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::string text;
        // A fixed linear congruential step, so every run tries the same 3000 texts; taking bits
        // from 16 up gives a length of 1 to 24 pieces.
        seed = seed * 1103515245u + 12345u;
        const unsigned length = 1 + (seed >> 16) % 24;
        for (unsigned i = 0; i < length; ++i)
        {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % 14];
        }
        CExpression* expression = new CExpression;
        if (Compile(*expression, text.c_str()) == 0)
        {
            ++compiled;
            expression->Eval(Values);
        }
        else
        {
            EXPECT_EQ(expression->Eval(Values), 0) << text;
        }
        expression->Release();
    }
    // At least 30 texts must compile, so the success path is exercised and not only rejection.
    EXPECT_GT(compiled, 30);
}
