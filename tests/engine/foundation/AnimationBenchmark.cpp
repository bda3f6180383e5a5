// Per-frame cost of animated channels: envelopes, compiled expressions, and the same
// formulas written in C++ for comparison.
#include "CEnvelope.h"
#include "CExpression.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using Quendral::Kernal::CEnvelope;
using Quendral::Kernal::CEnvelopeKey;
using Quendral::Kernal::CExpression;

namespace
{
// Each timed iteration evaluates this many channels, and SetItemsProcessed multiplies by it so the
// reported rate is per channel.
const int Channels = 4096;
const int KeysPerEnvelope = 8;
// ExpressionChannels fills its variables array in this order, so slot 0 is TIME and slot 2 is
// CHANNELVALUE; the count 6 given to Initialize must match.
const char* const VariableNames[] = {"TIME", "DELTA", "CHANNELVALUE", "PI", "TWOPI", "HALFPI"};

// Formulas timed both ways; each pair must compute the same thing.
const char* const WaveText = "sin(TIME * 2) * 0.5 + CHANNELVALUE";
const char* const ArithmeticText = "(CHANNELVALUE * 0.5 + TIME) * DELTA - CHANNELVALUE / 3";

// Both native formulas take the same three arguments so NativeChannels can run either through one
// function pointer.
float WaveNative(float time, float delta, float value)
{
    return std::sin(time * 2) * 0.5f + value;
}

float ArithmeticNative(float time, float delta, float value)
{
    return (value * 0.5f + time) * delta - value / 3;
}

// Gives 0 to 12 in steps of 0.125: channel 100 gives 3 × 0.125 = 0.375. The expression and native
// runs share it, so both see the same inputs.
float ChannelValue(int c)
{
    return static_cast<float>(c % 97) * 0.125f;
}

void EnvelopeChannels(benchmark::State& state)
{
    std::vector<CEnvelope*> envelopes;
    for (int c = 0; c < Channels; ++c)
    {
        CEnvelope* envelope = new CEnvelope;
        // Keys sit at times 0 to 7 with values (c + 7k) % 13: channel 1, key 2 gives 15 % 13 = 2.
        for (int k = 0; k < KeysPerEnvelope; ++k)
        {
            CEnvelopeKey* key = new CEnvelopeKey;
            key->SetTime(static_cast<float>(k));
            key->SetValue(static_cast<float>((c + k * 7) % 13));
            // Every shape in turn: TCB, Hermite, Bezier, linear, stepped, 2D Bezier.
            key->SetInterpolation(static_cast<CEnvelopeKey::EInterpolation>((c + k) % 6));
            // Every key gets all four params whatever its shape, so the Hermite, Bezier and 2D
            // Bezier keys have handles to read.
            key->SetParam(0, -0.3f);
            key->SetParam(1, 0.5f);
            key->SetParam(2, 0.3f);
            key->SetParam(3, 0.5f);
            envelope->AddKey(key);
        }
        // Repeat keeps the evaluations inside the key range while time grows far past 7 over many
        // iterations.
        envelope->SetPostBehavior(CEnvelope::BehaviorRepeat);
        envelopes.push_back(envelope);
    }
    float time = 0;
    for (auto _ : state)
    {
        float sum = 0;
        for (CEnvelope* envelope : envelopes)
            sum += envelope->Eval(time);
        // DoNotOptimize keeps the evaluations from being discarded as unused.
        benchmark::DoNotOptimize(sum);
        // Advancing by 0.0173 each iteration makes each pass land at other points within the key
        // segments.
        time += 0.0173f;
    }
    state.SetItemsProcessed(state.iterations() * Channels);
    for (CEnvelope* envelope : envelopes)
        envelope->Release();
}

void ExpressionChannels(benchmark::State& state, const char* text)
{
    std::vector<CExpression*> expressions;
    for (int c = 0; c < Channels; ++c)
    {
        CExpression* expression = new CExpression;
        // Each channel compiles its own program, so the run walks 4096 separate compiled
        // expressions.
        expression->Initialize(text, VariableNames, 6, nullptr, nullptr, 0);
        expressions.push_back(expression);
    }
    // Slots follow VariableNames: TIME, DELTA, CHANNELVALUE (set per channel), then the three pi
    // constants.
    float variables[6] = {0, 0.016f, 0, 3.14159265f, 6.2831853f, 1.5707963f};
    for (auto _ : state)
    {
        float sum = 0;
        for (int c = 0; c < Channels; ++c)
        {
            variables[2] = ChannelValue(c);
            sum += expressions[c]->Eval(variables);
        }
        benchmark::DoNotOptimize(sum);
        variables[0] += 0.0173f;
    }
    state.SetItemsProcessed(state.iterations() * Channels);
    for (CExpression* expression : expressions)
        expression->Release();
}

void NativeChannels(benchmark::State& state, float (*formula)(float, float, float))
{
    float time = 0;
    const float delta = 0.016f;
    for (auto _ : state)
    {
        float sum = 0;
        for (int c = 0; c < Channels; ++c)
        {
            // Opaque inputs, so that nothing is hoisted out of the channel loop.
            float value = ChannelValue(c);
            float now = time;
            benchmark::DoNotOptimize(value);
            benchmark::DoNotOptimize(now);
            sum += formula(now, delta, value);
        }
        benchmark::DoNotOptimize(sum);
        time += 0.0173f;
    }
    state.SetItemsProcessed(state.iterations() * Channels);
}
}

BENCHMARK(EnvelopeChannels);
// A lone variable gives the cost of running a program that does no arithmetic.
BENCHMARK_CAPTURE(ExpressionChannels, Value, "CHANNELVALUE");
BENCHMARK_CAPTURE(ExpressionChannels, Wave, WaveText);
BENCHMARK_CAPTURE(NativeChannels, Wave, WaveNative);
BENCHMARK_CAPTURE(ExpressionChannels, Arithmetic, ArithmeticText);
BENCHMARK_CAPTURE(NativeChannels, Arithmetic, ArithmeticNative);

BENCHMARK_MAIN();
