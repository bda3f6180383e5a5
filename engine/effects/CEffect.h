#ifndef QUENDRAL_CEFFECT_H
#define QUENDRAL_CEFFECT_H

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
class CEffectRender;
class CFile;

// Drawing code from a plug-in module: its window of time (in the parent's local
// time), its settings as properties and its child effects. Plug-ins derive from it; the
// runtime makes instances from one prototype per kind through CreateInstance.
class QUENDRAL_API CEffect : public CRefCounter, public CPropertyContainer, public CTimeSegment
{
public:
    // Holds a reference on render until destroyed.
    explicit CEffect(CEffectRender* render);
    // Releases the children, then the render.
    ~CEffect() override;

    // The kind's identifier, as scripts name it.
    virtual const char* GetUID() = 0;
    // The kind's display name and description, for tools; the runtime does not ask them.
    virtual const char* GetName() = 0;
    virtual const char* GetDescription() = 0;
    // A new effect of the same kind, with one reference for the caller.
    virtual CEffect* CreateInstance() = 0;
    // Initialises the children in order; 1 at the first that fails.
    virtual long Initialize();
    // Pass the call to each child whose window holds time, in the child's local time.
    virtual void BeginFrame(float time, float delta);
    virtual void EndFrame(float time, float delta);
    // Evaluates the own properties at time, then the children as above.
    virtual void Eval(float time, float delta);

    // No reference added.
    CEffectRender* GetRender() const { return m_Render; }

    unsigned GetEffectCount() const;
    // Not bounds-tested; no reference added.
    CEffect* GetEffect(unsigned index) const;
    // Null is ignored; otherwise appended with a reference taken.
    void AddEffect(CEffect* effect);
    // Not bounds-tested; releases the child.
    void RemoveEffect(unsigned index);

    const char* GetComment() const { return m_Comment; }
    void SetComment(const char* comment) { m_Comment = comment; }

    // The Effect element with its properties and children; 1 when a line was not written.
    long Save(CFile* file, unsigned depth);

private:
    CEffect(const CEffect&);
    CEffect& operator=(const CEffect&);

    CEffectRender* m_Render;
    std::vector<CEffect*> m_Effects;
    CString m_Comment;
};
}
}

#endif
