#ifndef QUENDRAL_CLAYER_H
#define QUENDRAL_CLAYER_H

#include "CPropertyContainer.h"
#include "CRefCounter.h"
#include "CString.h"
#include "CTimeSegment.h"
#include "QuendralExport.h"

#include <vector>

namespace Quendral
{
namespace Kernal
{
class CEffect;
class CFile;

// A window of script time holding effects, rendered in list order. The layer's own
// properties are kept but never evaluated.
class QUENDRAL_API CLayer : public CRefCounter, public CTimeSegment, public CPropertyContainer
{
public:
    CLayer();
    // Releases the effects.
    ~CLayer() override;

    const char* GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name; }
    const char* GetComment() const { return m_Comment; }
    void SetComment(const char* comment) { m_Comment = comment; }

    unsigned GetEffectCount() const;
    // Not bounds-tested; no reference added.
    CEffect* GetEffect(unsigned index) const;
    // Null is ignored; otherwise appended with a reference taken.
    void AddEffect(CEffect* effect);
    // Not bounds-tested; releases the effect.
    void RemoveEffect(unsigned index);

    // Initialize of each effect in order; 1 at the first that fails.
    long Initialize();
    // While time lies in the layer's window: Eval of each effect whose window holds the
    // layer-local time, in the effect's local time.
    void Eval(float time, float delta);
    // As Eval, but BeginFrame and then EndFrame of each effect before the next one.
    void Render(float time, float delta);

    // The Layer element with its properties and effects; 1 when a line was not written.
    long Save(CFile* file, unsigned depth);

private:
    CLayer(const CLayer&);
    CLayer& operator=(const CLayer&);

    CString m_Name;
    std::vector<CEffect*> m_Effects;
    CString m_Comment;
};
}
}

#endif
