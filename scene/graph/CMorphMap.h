#ifndef SYLVARIN_CMORPHMAP_H
#define SYLVARIN_CMORPHMAP_H

#include "CAnimated.h"
#include "CEnvelope.h"
#include "CRefCounter.h"
#include "CString.h"
#include "CVertex.h"
#include "SylvarinExport.h"

namespace Quendral
{
namespace Sylvarin
{
// A named set of target vertices and the strength (default 0.5) a morph blends toward them with.
class SYLVARIN_API CMorphMap : public Kernal::CRefCounter, public CAnimated
{
public:
    CMorphMap();
    ~CMorphMap() override;

    // Evaluates the strength.
    void Eval(float time, float second) override;

    // Room for count vertices, contents undefined; 1 for a count of 0.
    long Create(unsigned count);

    const char* GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    unsigned GetVertexCount() const { return m_VertexCount; }
    // No bounds test.
    Kernal::CVertex* GetVertex(unsigned index) { return &m_Vertices[index]; }
    Kernal::CSingleEnvelope* Strength() { return &m_Strength; }

private:
    CMorphMap(const CMorphMap&);
    CMorphMap& operator=(const CMorphMap&);

    Kernal::CString m_Name;
    unsigned m_VertexCount;
    Kernal::CVertex* m_Vertices;
    Kernal::CSingleEnvelope m_Strength;
};
}
}

#endif
