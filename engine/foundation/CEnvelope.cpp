/*
 * Evaluates keyframed float channels. CEnvelope keeps its keys as a doubly linked list. For a
 * given time, Eval first maps times outside the keys through the pre or post behaviour, then finds
 * the span holding the time and blends its two keys by the later key's shape. Outgoing and
 * Incoming derive the span's end tangents from neighbouring keys, and the 2D Bezier shape finds
 * its curve parameter by bisection. The single, vector and colour holders keep one counted
 * reference per channel and cache the last evaluated value.
 */
#include "CEnvelope.h"

#include <cmath>

namespace Quendral
{
namespace Kernal
{
namespace
{
// Halvings after which the 2D Bezier search gives up; floats run out of bits long before.
const int MaxBisectionSteps = 64;

// Stores a new envelope reference in slot: the new one is taken before the old one goes, so
// storing the envelope already held is harmless.
void StoreEnvelope(CEnvelope*& slot, CEnvelope* envelope)
{
    if (envelope)
        envelope->AddRef();
    if (slot)
        slot->Release();
    slot = envelope;
}

// Period count of a wrapped time, clamped so that huge ratios stay defined.
int PeriodCount(float periods)
{
    // Both comparisons are false for NaN, which maps to 0. Values at or below the lower bound map
    // to the lowest int. 2147483520 is the largest float below 2^31, so the cast below fits.
    if (!(periods > -2147483520.0f))
        return periods != periods ? 0 : -2147483647 - 1;
    if (periods > 2147483520.0f)
        return 2147483647;
    return static_cast<int>(periods);
}
}

CEnvelopeKey::CEnvelopeKey()
    : m_Next(nullptr), m_Prev(nullptr), m_Time(0), m_Interpolation(InterpolationTCB), m_Tension(0),
      m_Bias(0), m_Continuity(0), m_Params{0, 0, 0, 0}, m_Value(0)
{
}

CEnvelopeKey::~CEnvelopeKey()
{
}

CEnvelope::CEnvelope()
    : m_KeyCount(0), m_FirstKey(nullptr), m_PreBehavior(BehaviorConstant), m_PostBehavior(BehaviorConstant),
      m_LastKey(nullptr)
{
}

CEnvelope::~CEnvelope()
{
    RemoveAllKeys();
}

CEnvelopeKey* CEnvelope::GetKey(unsigned i)
{
    CEnvelopeKey* key = m_FirstKey;
    for (unsigned k = 0; key && k < i; ++k)
        key = key->Next();
    // The walk may stop early on a short list. The count test alone decides the result, so any i
    // at or above the count gives null.
    return i < m_KeyCount ? key : nullptr;
}

CEnvelopeKey* CEnvelope::GetKeyFromTime(float time)
{
    for (CEnvelopeKey* key = m_FirstKey; key; key = key->Next())
    {
        if (key->GetTime() == time)
            return key;
    }
    return nullptr;
}

void CEnvelope::AddKey(CEnvelopeKey* key)
{
    if (!key)
        return;
    if (!m_FirstKey)
    {
        m_FirstKey = key;
    }
    else
    {
        CEnvelopeKey* tail;
        // The first key, or a key with a predecessor, may already be linked. It is searched for
        // from the head instead of being appended blindly.
        if (key == m_FirstKey || key->Prev())
        {
            // A key that may be in the list already: added twice it would close the list into
            // a ring.
            tail = m_FirstKey;
            while (tail != key && tail->Next())
                tail = tail->Next();
            if (tail == key)
                return;
        }
        else
        {
            // An unlinked key goes behind the tail, found from the last key added.
            tail = m_LastKey ? m_LastKey : m_FirstKey;
            while (tail->Next())
                tail = tail->Next();
        }
        tail->Next(key);
        key->Prev(tail);
    }
    m_LastKey = key;
    ++m_KeyCount;
}

void CEnvelope::RemoveKey(CEnvelopeKey* key)
{
    if (!key)
        return;
    CEnvelopeKey* found = m_FirstKey;
    // Membership is checked first, so a key from another list is neither unlinked nor deleted.
    while (found && found != key)
        found = found->Next();
    if (!found)
        return;
    CEnvelopeKey* prev = key->Prev();
    CEnvelopeKey* next = key->Next();
    if (prev)
        prev->Next(next);
    if (next)
        next->Prev(prev);
    if (m_FirstKey == key)
        m_FirstKey = next;
    // The marker falls back to a neighbour. AddKey only needs it to be some key in the list,
    // because it walks on to the tail from there.
    if (m_LastKey == key)
        m_LastKey = prev ? prev : next;
    delete key;
    if (--m_KeyCount == 0)
    {
        m_FirstKey = nullptr;
        m_LastKey = nullptr;
    }
}

void CEnvelope::RemoveKey(unsigned i)
{
    RemoveKey(GetKey(i));
}

void CEnvelope::RemoveAllKeys()
{
    CEnvelopeKey* key = m_FirstKey;
    while (key)
    {
        CEnvelopeKey* next = key->Next();
        delete key;
        key = next;
    }
    m_FirstKey = nullptr;
    m_LastKey = nullptr;
    m_KeyCount = 0;
}

float CEnvelope::Eval(float time) const
{
    // With no keys the result is 0. With one key the result is its value at every time, whatever
    // the behaviours.
    if (!m_FirstKey)
        return 0;
    const CEnvelopeKey* first = m_FirstKey;
    if (!first->Next())
        return first->GetValue();
    const CEnvelopeKey* last = first;
    while (last->Next())
        last = last->Next();

    float offset = 0;
    int n = 0;
    if (time < first->GetTime() || time > last->GetTime())
    {
        const bool pre = time < first->GetTime();
        switch (pre ? m_PreBehavior : m_PostBehavior)
        {
        case BehaviorReset:
            return 0;
        case BehaviorConstant:
            return pre ? first->GetValue() : last->GetValue();
        case BehaviorRepeat:
            // Range maps the time back into [first, last). With keys at 0 and 10, time 23
            // evaluates as 3.
            time = Range(time, first->GetTime(), last->GetTime(), nullptr);
            break;
        case BehaviorOscillate:
            time = Range(time, first->GetTime(), last->GetTime(), &n);
            // Odd period counts run backwards. Time 13 gives n = 1 and 10 + 0 - 3 = 7, so the
            // curve mirrors.
            if (n % 2 != 0)
                time = last->GetTime() + first->GetTime() - time;
            break;
        case BehaviorOffsetRepeat:
            time = Range(time, first->GetTime(), last->GetTime(), &n);
            // Each period adds the value change across the keys. With values 0 and 5, time 23
            // gives n = 2 and offset 10, so the result is the value at 3 plus 10.
            offset = static_cast<float>(n) * (last->GetValue() - first->GetValue());
            break;
        case BehaviorLinear:
            // Extends in a straight line along the end tangent. Dividing the tangent by the span
            // length turns it into a slope per unit of time. No offset applies here.
            if (pre)
            {
                const CEnvelopeKey* second = first->Next();
                return first->GetValue() + (time - first->GetTime()) * Outgoing(first, second) /
                                               (second->GetTime() - first->GetTime());
            }
            else
            {
                const CEnvelopeKey* before = last->Prev();
                return last->GetValue() + (time - last->GetTime()) * Incoming(before, last) /
                                              (last->GetTime() - before->GetTime());
            }
        default:
            break;
        }
    }

    // The search stops at the last span, so a time left outside the keys (an unknown
    // behaviour code, keys out of order) takes the nearer key's value.
    const CEnvelopeKey* key0 = first;
    // Advances while a later span exists and the time lies past key0's successor. key0 therefore
    // ends at the start of the span holding the time, or at the start of the last span.
    while (key0->Next()->Next() && time > key0->Next()->GetTime())
        key0 = key0->Next();
    const CEnvelopeKey* key1 = key0->Next();

    // Times at or before key0 take its value, and times at or after key1 take key1's. This keeps u
    // below strictly between 0 and 1.
    if (time == key0->GetTime() || time < key0->GetTime())
        return key0->GetValue() + offset;
    if (time == key1->GetTime() || time > key1->GetTime())
        return key1->GetValue() + offset;

    // Keys at 2 and 6 with time 3 give u = 0.25.
    const float u = (time - key0->GetTime()) / (key1->GetTime() - key0->GetTime());
    // The later key's shape decides. TCB, Hermite and Bezier differ only in how Outgoing and
    // Incoming compute the two tangents.
    switch (key1->GetInterpolation())
    {
    case CEnvelopeKey::InterpolationTCB:
    case CEnvelopeKey::InterpolationHermite:
    case CEnvelopeKey::InterpolationBezier:
    {
        const float out = Outgoing(key0, key1);
        const float in = Incoming(key0, key1);
        float h1, h2, h3, h4;
        Hermite(u, &h1, &h2, &h3, &h4);
        return h1 * key0->GetValue() + h2 * key1->GetValue() + h3 * out + h4 * in + offset;
    }
    case CEnvelopeKey::InterpolationLinear:
        return key0->GetValue() + u * (key1->GetValue() - key0->GetValue()) + offset;
    case CEnvelopeKey::InterpolationStepped:
        return key0->GetValue() + offset;
    case CEnvelopeKey::InterpolationBezier2D:
        return Bez2(key0, key1, time) + offset;
    default:
        return offset;
    }
}

// Wraps v into the range [lo, hi) and counts the whole periods that were taken off.
float CEnvelope::Range(float v, float lo, float hi, int* n)
{
    const float r = hi - lo;
    // A range of zero length has no period, so every time maps to lo.
    if (r == 0)
    {
        if (n)
            *n = 0;
        return lo;
    }
    // floor rounds toward minus infinity, so earlier times get negative counts. lo 0, hi 10 and v
    // -3 give periods -1 and w = 7.
    const float periods = std::floor((v - lo) / r);
    const float w = v - r * periods;
    if (n)
        *n = PeriodCount(periods);
    return w;
}

void CEnvelope::Hermite(float u, float* h1, float* h2, float* h3, float* h4)
{
    // This is the cubic Hermite basis. h1 and h2 weight the end values and sum to 1, while h3 and
    // h4 weight the tangents. At u = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
    const float u2 = u * u;
    const float u3 = u2 * u;
    *h2 = 3.0f * u2 - 2.0f * u3;
    *h1 = 1.0f - *h2;
    *h4 = u3 - u2;
    *h3 = u3 - 2.0f * u2 + u;
}

float CEnvelope::Bezier(float x0, float x1, float x2, float x3, float t)
{
    // Power form of a cubic Bezier: it gives x0 at t = 0 and a + b + c + x0 = x3 at t = 1.
    const float c = 3.0f * (x1 - x0);
    const float b = 3.0f * (x2 - x1) - c;
    const float a = x3 - x0 - c - b;
    return a * t * t * t + b * t * t + c * t + x0;
}

// Bisection for the curve parameter at which the time curve reaches time. Ends after a
// bounded number of steps, or once the interval no longer shrinks, with the last midpoint.
float CEnvelope::Bez2Time(float x0, float x1, float x2, float x3, float time, float* t0, float* t1)
{
    // Starts at the middle of [t0, t1]. t0 moves up whenever the curve is at or below the target
    // time, which finds the match when the time curve rises with t.
    float t = *t0 + (*t1 - *t0) * 0.5f;
    for (int step = 0; step < MaxBisectionSteps; ++step)
    {
        const float v = Bezier(x0, x1, x2, x3, t);
        if (std::fabs(time - v) <= 0.0001f)
            break;
        if (v <= time)
            *t0 = t;
        else
            *t1 = t;
        const float next = *t0 + (*t1 - *t0) * 0.5f;
        if (next == t)
            break;
        t = next;
    }
    return t;
}

float CEnvelope::Bez2(const CEnvelopeKey* key0, const CEnvelopeKey* key1, float time)
{
    const bool bezier0 = key0->GetInterpolation() == CEnvelopeKey::InterpolationBezier2D;
    // key0's outgoing handle uses its own time offset in parameter 2 for a 2D Bezier key;
    // otherwise it sits a third of the way along the span.
    const float x1 = bezier0 ? key0->GetTime() + key0->GetParam(2)
                             : key0->GetTime() + (key1->GetTime() - key0->GetTime()) * 0.33333334f;
    float t0 = 0;
    float t1 = 1;
    // The time curve runs from key0's time to key1's, with key1's incoming handle shifted by
    // parameter 0. The value curve below is evaluated at the same t.
    const float t = Bez2Time(key0->GetTime(), x1, key1->GetTime() + key1->GetParam(0), key1->GetTime(), time, &t0, &t1);
    const float y1 = bezier0 ? key0->GetValue() + key0->GetParam(3) : key0->GetValue() + key0->GetParam(1) * 0.33333334f;
    return Bezier(key0->GetValue(), y1, key1->GetValue() + key1->GetParam(1), key1->GetValue(), t);
}

// Tangent leaving key0 towards key1, by key0's own shape.
float CEnvelope::Outgoing(const CEnvelopeKey* key0, const CEnvelopeKey* key1)
{
    const float d = key1->GetValue() - key0->GetValue();
    const CEnvelopeKey* p = key0->Prev();
    // f rescales a tangent built over two spans to this span. Times 0, 4 and 6 give f = 2 / 6.
    const float f = p ? (key1->GetTime() - key0->GetTime()) / (key1->GetTime() - p->GetTime()) : 0.0f;
    switch (key0->GetInterpolation())
    {
    case CEnvelopeKey::InterpolationTCB:
    {
        // With tension, continuity and bias all 0, a and b are 1 and the tangent is f times the
        // value change from the previous key to key1.
        const float tension = 1.0f - key0->GetTension();
        const float a = tension * (1.0f + key0->GetContinuity()) * (1.0f + key0->GetBias());
        const float b = tension * (1.0f - key0->GetContinuity()) * (1.0f - key0->GetBias());
        return p ? f * (a * (key0->GetValue() - p->GetValue()) + b * d) : b * d;
    }
    case CEnvelopeKey::InterpolationLinear:
        return p ? f * (key0->GetValue() - p->GetValue() + d) : d;
    case CEnvelopeKey::InterpolationHermite:
    case CEnvelopeKey::InterpolationBezier:
        return p ? key0->GetParam(1) * f : key0->GetParam(1);
    case CEnvelopeKey::InterpolationBezier2D:
    {
        const float tangent = key0->GetParam(3) * (key1->GetTime() - key0->GetTime());
        // The handle's value offset over its time offset gives a slope, scaled here to the span
        // length. A time offset near zero multiplies by 100000 instead of dividing by almost
        // nothing.
        return std::fabs(key0->GetParam(2)) > 0.00001f ? tangent / key0->GetParam(2) : tangent * 100000.0f;
    }
    default:
        return 0;
    }
}

// Tangent arriving at key1 from key0, by key1's own shape.
float CEnvelope::Incoming(const CEnvelopeKey* key0, const CEnvelopeKey* key1)
{
    // Mirrors Outgoing using the key after key1: f scales by the span from key0 to that successor,
    // and the continuity terms swap sign.
    const float d = key1->GetValue() - key0->GetValue();
    const CEnvelopeKey* s = key1->Next();
    const float f = s ? (key1->GetTime() - key0->GetTime()) / (s->GetTime() - key0->GetTime()) : 0.0f;
    switch (key1->GetInterpolation())
    {
    case CEnvelopeKey::InterpolationTCB:
    {
        const float tension = 1.0f - key1->GetTension();
        const float a = tension * (1.0f - key1->GetContinuity()) * (1.0f + key1->GetBias());
        const float b = tension * (1.0f + key1->GetContinuity()) * (1.0f - key1->GetBias());
        return s ? f * (b * (s->GetValue() - key1->GetValue()) + a * d) : a * d;
    }
    case CEnvelopeKey::InterpolationLinear:
        return s ? f * (s->GetValue() - key1->GetValue() + d) : d;
    case CEnvelopeKey::InterpolationHermite:
    case CEnvelopeKey::InterpolationBezier:
        return s ? key1->GetParam(0) * f : key1->GetParam(0);
    case CEnvelopeKey::InterpolationBezier2D:
    {
        const float tangent = key1->GetParam(1) * (key1->GetTime() - key0->GetTime());
        return std::fabs(key1->GetParam(0)) > 0.00001f ? tangent / key1->GetParam(0) : tangent * 100000.0f;
    }
    default:
        return 0;
    }
}

CSingleEnvelope::CSingleEnvelope() : m_Value(0), m_Envelope(nullptr)
{
}

// Starting from null leaves StoreEnvelope no old reference to release.
CSingleEnvelope::CSingleEnvelope(const CSingleEnvelope& other) : m_Value(other.m_Value), m_Envelope(nullptr)
{
    StoreEnvelope(m_Envelope, other.m_Envelope);
}

CSingleEnvelope::~CSingleEnvelope()
{
    StoreEnvelope(m_Envelope, nullptr);
}

CSingleEnvelope& CSingleEnvelope::operator=(const CSingleEnvelope& other)
{
    m_Value = other.m_Value;
    StoreEnvelope(m_Envelope, other.m_Envelope);
    return *this;
}

void CSingleEnvelope::SetEnvelope(CEnvelope* envelope)
{
    StoreEnvelope(m_Envelope, envelope);
}

float CSingleEnvelope::Eval(float time, float)
{
    // With an envelope, the result also replaces m_Value, so the float conversion gives the last
    // evaluated value.
    if (m_Envelope)
        m_Value = m_Envelope->Eval(time);
    return m_Value;
}

CVectorEnvelope::CVectorEnvelope() : m_Envelopes{nullptr, nullptr, nullptr}
{
    m_Value.x = 0;
    m_Value.y = 0;
    m_Value.z = 0;
}

CVectorEnvelope::CVectorEnvelope(const CVectorEnvelope& other)
    : m_Value(other.m_Value), m_Envelopes{nullptr, nullptr, nullptr}
{
    for (int i = 0; i < 3; ++i)
        StoreEnvelope(m_Envelopes[i], other.m_Envelopes[i]);
}

CVectorEnvelope::~CVectorEnvelope()
{
    for (CEnvelope*& envelope : m_Envelopes)
        StoreEnvelope(envelope, nullptr);
}

CVectorEnvelope& CVectorEnvelope::operator=(const CVectorEnvelope& other)
{
    m_Value = other.m_Value;
    for (int i = 0; i < 3; ++i)
        StoreEnvelope(m_Envelopes[i], other.m_Envelopes[i]);
    return *this;
}

void CVectorEnvelope::SetEnvelope(int channel, CEnvelope* envelope)
{
    StoreEnvelope(m_Envelopes[channel], envelope);
}

CVector& CVectorEnvelope::Eval(float time, float)
{
    // Channels without an envelope keep their last value. The returned reference is the member
    // itself, so a later Eval changes what the caller holds.
    if (m_Envelopes[0])
        m_Value.x = m_Envelopes[0]->Eval(time);
    if (m_Envelopes[1])
        m_Value.y = m_Envelopes[1]->Eval(time);
    if (m_Envelopes[2])
        m_Value.z = m_Envelopes[2]->Eval(time);
    return m_Value;
}

CColorEnvelope::CColorEnvelope() : m_Envelopes{nullptr, nullptr, nullptr, nullptr}
{
    m_Value.r = 0;
    m_Value.g = 0;
    m_Value.b = 0;
    m_Value.a = 1;
}

CColorEnvelope::CColorEnvelope(const CColorEnvelope& other)
    : m_Value(other.m_Value), m_Envelopes{nullptr, nullptr, nullptr, nullptr}
{
    for (int i = 0; i < 4; ++i)
        StoreEnvelope(m_Envelopes[i], other.m_Envelopes[i]);
}

CColorEnvelope::~CColorEnvelope()
{
    for (CEnvelope*& envelope : m_Envelopes)
        StoreEnvelope(envelope, nullptr);
}

CColorEnvelope& CColorEnvelope::operator=(const CColorEnvelope& other)
{
    m_Value = other.m_Value;
    for (int i = 0; i < 4; ++i)
        StoreEnvelope(m_Envelopes[i], other.m_Envelopes[i]);
    return *this;
}

void CColorEnvelope::SetEnvelope(int channel, CEnvelope* envelope)
{
    StoreEnvelope(m_Envelopes[channel], envelope);
}

CColor& CColorEnvelope::Eval(float time, float)
{
    if (m_Envelopes[0])
        m_Value.r = m_Envelopes[0]->Eval(time);
    if (m_Envelopes[1])
        m_Value.g = m_Envelopes[1]->Eval(time);
    if (m_Envelopes[2])
        m_Value.b = m_Envelopes[2]->Eval(time);
    if (m_Envelopes[3])
        m_Value.a = m_Envelopes[3]->Eval(time);
    return m_Value;
}
}
}
