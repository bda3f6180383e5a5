// CProperty and CPropertyContainer: per-channel envelopes and expressions, per-frame
// evaluation and the script lines a property writes.
#include "CEnvelope.h"
#include "CExpression.h"
#include "CFile.h"
#include "CProperty.h"
#include "CPropertyContainer.h"
#include "CRandomize.h"
#include "ScriptText.h"

namespace Quendral
{
namespace Kernal
{
using ScriptText::Escape;
using ScriptText::WriteLine;

namespace
{
// Variable slots of a channel expression, in this order.
const char* const ExpressionVariables[] = {"TIME", "DELTA", "CHANNELVALUE", "PI", "TWOPI", "HALFPI"};
// Must equal the length of ExpressionVariables and of the variables array built in Eval, whose
// slots follow the same order.
const unsigned ExpressionVariableCount = 6;
// Matched to ExpressionFunctions by position, and Initialize is told there is 1 function.
const char* const ExpressionFunctionNames[] = {"RND"};

// RND(x): a uniform random float from 0 to x.
float RandomTo(float x)
{
    return CRandomize::Rnd(0.0f, x);
}

const ExpressionFunction ExpressionFunctions[] = {RandomTo};

}

CEnvelope* CProperty::GetChannelEnvelope(unsigned channel) const
{
    return IsChannel(channel) ? m_Envelopes[channel] : nullptr;
}

void CProperty::SetChannelEnvelope(unsigned channel, CEnvelope* envelope)
{
    if (!IsChannel(channel))
        return;
    // Taking the new reference before dropping the old one keeps an envelope alive when it is set
    // into the slot it already occupies.
    if (envelope)
        envelope->AddRef();
    if (m_Envelopes[channel])
        m_Envelopes[channel]->Release();
    m_Envelopes[channel] = envelope;
}

CExpression* CProperty::GetChannelExpression(unsigned channel) const
{
    return IsChannel(channel) ? m_Expressions[channel] : nullptr;
}

void CProperty::SetChannelExpression(unsigned channel, const char* text)
{
    if (!IsChannel(channel))
        return;
    // The old expression is dropped and the slot nulled before the null test, so a null text just
    // clears the channel.
    if (m_Expressions[channel])
        m_Expressions[channel]->Release();
    m_Expressions[channel] = nullptr;
    if (!text)
        return;
    // The new expression's single reference belongs to the slot until the next
    // SetChannelExpression or ReleaseAnimation.
    CExpression* expression = new CExpression;
    expression->Initialize(text, ExpressionVariables, ExpressionVariableCount, ExpressionFunctions,
                           ExpressionFunctionNames, 1);
    m_Expressions[channel] = expression;
}

void CProperty::Eval(float time, float delta)
{
    const unsigned dataType = GetDataType();
    // String and untyped properties are left unchanged, even when they hold envelopes or
    // expressions.
    if (dataType != DataTypeInt && dataType != DataTypeFloat)
        return;
    // CHANNELVALUE (slot 2) is filled for each channel just before its expression runs.
    float variables[ExpressionVariableCount] = {time, delta, 0, 3.14159265f, 6.28318531f, 1.57079633f};
    for (unsigned channel = 0; IsChannel(channel); ++channel)
    {
        // The envelope runs first, so the expression sees its result. Example: for an int channel,
        // an envelope value of 2.7 stores 2, so CHANNELVALUE * 2 stores 4.
        if (m_Envelopes[channel])
            Set(channel, m_Envelopes[channel]->Eval(time));
        if (m_Expressions[channel])
        {
            // Reads back through AsFloat, so an int channel supplies its truncated value.
            variables[2] = AsFloat(channel);
            Set(channel, m_Expressions[channel]->Eval(variables));
        }
    }
}

long CProperty::Save(CFile* file, unsigned depth)
{
    if (!file)
        return 1;
    bool animated = false;
    // Any envelope or expression on any channel opens the element so that it can hold children.
    for (unsigned channel = 0; IsChannel(channel); ++channel)
        animated = animated || m_Envelopes[channel] || m_Expressions[channel];

    CString values;
    GetValueAsCommaSeperatedString(values);
    CString line;
    // The element is self-closing when nothing is animated, and then no closing line is written.
    line.Format("<Property name='%s' value='%s'%s", static_cast<const char*>(Escape(m_Name)),
                static_cast<const char*>(Escape(values)), animated ? ">" : "/>");
    if (!WriteLine(file, line, depth))
        return 1;
    if (!animated)
        return 0;

    // All keyframe blocks are written first and all expressions after them. Blocks sit at depth +
    // 1 and keys at depth + 2.
    for (unsigned channel = 0; IsChannel(channel); ++channel)
    {
        const CEnvelope* envelope = m_Envelopes[channel];
        if (!envelope)
            continue;
        line.Format("<Keyframe channel='%d' pre='%d' post='%d'>", static_cast<int>(channel),
                    static_cast<int>(envelope->GetPreBehavior()), static_cast<int>(envelope->GetPostBehavior()));
        if (!WriteLine(file, line, depth + 1))
            return 1;
        // Keys are written in list order, starting from the first key.
        for (const CEnvelopeKey* key = envelope->GetFirstKey(); key; key = key->Next())
        {
            line.Format("<Key time='%f' interpolation='%d' tcb='%f,%f,%f' value='%f'/>", key->GetTime(),
                        static_cast<int>(key->GetInterpolation()), key->GetTension(), key->GetContinuity(),
                        key->GetBias(), key->GetValue());
            if (!WriteLine(file, line, depth + 2))
                return 1;
        }
        if (!WriteLine(file, CString("</Keyframe>"), depth + 1))
            return 1;
    }
    for (unsigned channel = 0; IsChannel(channel); ++channel)
    {
        const CExpression* expression = m_Expressions[channel];
        if (!expression)
            continue;
        line.Format("<Expression channel='%d' value='%s'/>", static_cast<int>(channel),
                    static_cast<const char*>(Escape(expression->GetExpressionSyntax())));
        if (!WriteLine(file, line, depth + 1))
            return 1;
    }
    // Returns 1 if any write fails, and lines already written remain in the file.
    return WriteLine(file, CString("</Property>"), depth) ? 0 : 1;
}

void CPropertyContainer::Eval(float time, float delta)
{
    // The count is read again on each pass, and properties are evaluated in list order.
    for (unsigned i = 0; i < GetPropertyCount(); ++i)
        GetProperty(i)->Eval(time, delta);
}
}
}
