#ifndef QUENDRAL_CENVELOPE_H
#define QUENDRAL_CENVELOPE_H

#include "CColor.h"
#include "CRefCounter.h"
#include "CVector.h"
#include "QuendralExport.h"

namespace Quendral
{
namespace Kernal
{
// One key of an envelope: time, value and the shape of the segment that ends here.
class QUENDRAL_API CEnvelopeKey
{
public:
    // Codes as in LightWave envelope files; the shape is read from the later key of a span.
    enum EInterpolation : int
    {
        InterpolationTCB = 0,
        InterpolationHermite = 1,
        InterpolationBezier = 2,
        InterpolationLinear = 3,
        InterpolationStepped = 4,
        InterpolationBezier2D = 5
    };

    CEnvelopeKey();
    virtual ~CEnvelopeKey();

    float GetTime() const { return m_Time; }
    void SetTime(float time) { m_Time = time; }
    float GetValue() const { return m_Value; }
    void SetValue(float value) { m_Value = value; }
    EInterpolation GetInterpolation() const { return m_Interpolation; }
    void SetInterpolation(EInterpolation interpolation) { m_Interpolation = interpolation; }
    float GetTension() const { return m_Tension; }
    void SetTension(float tension) { m_Tension = tension; }
    float GetContinuity() const { return m_Continuity; }
    void SetContinuity(float continuity) { m_Continuity = continuity; }
    float GetBias() const { return m_Bias; }
    void SetBias(float bias) { m_Bias = bias; }

    // Hermite/Bezier: 0 incoming, 1 outgoing tangent. 2D Bezier: 0/1 incoming handle time and
    // value offset, 2/3 outgoing. The caller keeps i within 0 to 3.
    float GetParam(unsigned i) const { return m_Params[i]; }
    void SetParam(unsigned i, float v) { m_Params[i] = v; }

    CEnvelopeKey* Next() const { return m_Next; }
    CEnvelopeKey* Prev() const { return m_Prev; }
    void Next(CEnvelopeKey* key) { m_Next = key; }
    void Prev(CEnvelopeKey* key) { m_Prev = key; }

private:
    CEnvelopeKey* m_Next;
    CEnvelopeKey* m_Prev;
    float m_Time;
    EInterpolation m_Interpolation;
    float m_Tension;
    float m_Bias;
    float m_Continuity;
    float m_Params[4];
    float m_Value;
};

// One keyframed float channel. Keys form a list in insertion order (added in ascending time);
// the envelope owns and deletes them.
class QUENDRAL_API CEnvelope : public CRefCounter
{
public:
    // Codes as in LightWave envelope files.
    enum EBehavior : int
    {
        BehaviorReset = 0,
        BehaviorConstant = 1,
        BehaviorRepeat = 2,
        BehaviorOscillate = 3,
        BehaviorOffsetRepeat = 4,
        BehaviorLinear = 5
    };

    CEnvelope();
    ~CEnvelope() override;

    unsigned GetKeyCount() const { return m_KeyCount; }
    CEnvelopeKey* GetFirstKey() const { return m_FirstKey; }
    // Null when i is not below the count.
    CEnvelopeKey* GetKey(unsigned i);
    // The first key whose time equals time exactly, else null.
    CEnvelopeKey* GetKeyFromTime(float time);
    // Appends an unlinked key after the tail and takes ownership; null is ignored.
    void AddKey(CEnvelopeKey* key);
    // Unlinks and deletes the key; a key not in the list changes nothing.
    void RemoveKey(CEnvelopeKey* key);
    void RemoveKey(unsigned i);
    void RemoveAllKeys();

    EBehavior GetPreBehavior() const { return m_PreBehavior; }
    void SetPreBehavior(EBehavior behavior) { m_PreBehavior = behavior; }
    EBehavior GetPostBehavior() const { return m_PostBehavior; }
    void SetPostBehavior(EBehavior behavior) { m_PostBehavior = behavior; }

    // The value at time; changes nothing in the envelope.
    float Eval(float time) const;

private:
    static float Range(float v, float lo, float hi, int* n);
    static void Hermite(float u, float* h1, float* h2, float* h3, float* h4);
    static float Bezier(float x0, float x1, float x2, float x3, float t);
    static float Bez2Time(float x0, float x1, float x2, float x3, float time, float* t0, float* t1);
    static float Bez2(const CEnvelopeKey* key0, const CEnvelopeKey* key1, float time);
    static float Outgoing(const CEnvelopeKey* key0, const CEnvelopeKey* key1);
    static float Incoming(const CEnvelopeKey* key0, const CEnvelopeKey* key1);

    unsigned m_KeyCount;
    CEnvelopeKey* m_FirstKey;
    EBehavior m_PreBehavior;
    EBehavior m_PostBehavior;
    // The last key added, where the walk to the tail starts; null with no keys.
    CEnvelopeKey* m_LastKey;
};

// A float that is constant, or follows an envelope when one is set. The holder keeps one
// reference on its envelope.
class QUENDRAL_API CSingleEnvelope
{
public:
    CSingleEnvelope();
    CSingleEnvelope(const CSingleEnvelope& other);
    ~CSingleEnvelope();
    CSingleEnvelope& operator=(const CSingleEnvelope& other);

    // Stores envelope with a reference of its own; null clears. The value does not change.
    void SetEnvelope(CEnvelope* envelope);
    CEnvelope* GetEnvelope() const { return m_Envelope; }
    // The second argument is accepted and not used.
    float Eval(float time, float);
    operator float() const { return m_Value; }

    float m_Value;
    CEnvelope* m_Envelope;
};

// x, y and z, each constant or following its own envelope. The holder keeps one reference
// on every envelope it stores.
class QUENDRAL_API CVectorEnvelope
{
public:
    CVectorEnvelope();
    CVectorEnvelope(const CVectorEnvelope& other);
    ~CVectorEnvelope();
    CVectorEnvelope& operator=(const CVectorEnvelope& other);

    // Channel 0 to 2 for x, y, z; not range-tested. Null clears; the value does not change.
    void SetEnvelope(int channel, CEnvelope* envelope);
    CEnvelope* GetEnvelope(int channel) const { return m_Envelopes[channel]; }
    // Channels with an envelope take its value at time; the second argument is not used.
    CVector& Eval(float time, float);
    operator CVector*() { return &m_Value; }

    CVector m_Value;
    CEnvelope* m_Envelopes[3];
};

// r, g, b and a, each constant or following its own envelope; alpha starts at 1.
class QUENDRAL_API CColorEnvelope
{
public:
    CColorEnvelope();
    CColorEnvelope(const CColorEnvelope& other);
    ~CColorEnvelope();
    CColorEnvelope& operator=(const CColorEnvelope& other);

    // Channel 0 to 3 for r, g, b, a; not range-tested. Null clears; the value does not change.
    void SetEnvelope(int channel, CEnvelope* envelope);
    CEnvelope* GetEnvelope(int channel) const { return m_Envelopes[channel]; }
    CColor& Eval(float time, float);
    operator CColor*() { return &m_Value; }

    CColor m_Value;
    CEnvelope* m_Envelopes[4];
};
}
}

#endif
