// CEffectRender: the timeline script reader and writer.
#include "CEffectRender.h"

#include "CEffect.h"
#include "CEffectResource.h"
#include "CEffectResourceImport.h"
#include "CEnvelope.h"
#include "CFile.h"
#include "CLayer.h"
#include "CProperty.h"
#include "CXmlAttribute.h"
#include "CXmlDocument.h"
#include "CXmlNode.h"
#include "ScriptText.h"

namespace Quendral
{
namespace Kernal
{
namespace
{
// Element names match ignoring case; text and comment nodes never match.
bool IsElement(const CXmlNode* node, const char* name)
{
    return node->GetType() == CXmlNode::XmlNodeElement && _stricmp(node->GetName(), name) == 0;
}

// A missing attribute reads as an empty text and as 0.
const char* Text(const CXmlNode* node, const char* name)
{
    const CXmlAttribute* attribute = node->GetAttribute(name);
    return attribute ? attribute->GetValue() : "";
}

float Float(const CXmlNode* node, const char* name, unsigned field = 0)
{
    const CXmlAttribute* attribute = node->GetAttribute(name);
    // field picks one number out of an attribute that holds several, as the tcb attribute of a key
    // holds three.
    return attribute ? attribute->GetValueAsFloat(field) : 0.0f;
}

int Int(const CXmlNode* node, const char* name)
{
    const CXmlAttribute* attribute = node->GetAttribute(name);
    return attribute ? attribute->GetValueAsInt(0) : 0;
}

unsigned ChildCount(const CXmlNode* node)
{
    return static_cast<unsigned>(node->GetChildCount());
}

// Saved scripts open with this root; the readers look only at the root's children, never at its
// attributes.
const char* const RootOpen = "<Quendral Verson='1.4' Author='Quendral-Builder Generated Script' "
                             "LastModified='0000-00-00 00:00'>";
}

long CEffectRender::LoadSettings(CXmlDocument* script)
{
    // With a null script or no root, the constructor's defaults stay in force.
    CXmlNode* root = script ? script->GetRootElement() : nullptr;
    if (!root)
        return 0;
    // Every Settings element is read in order, so a later one overrides what an earlier one set.
    for (unsigned i = 0; i < ChildCount(root); ++i)
        if (IsElement(root->GetChild(i), "Settings"))
            XmlSettings(root->GetChild(i));
    return 0;
}

long CEffectRender::LoadResources(CXmlDocument* script)
{
    CXmlNode* root = script ? script->GetRootElement() : nullptr;
    if (!root)
        return 0;
    // A first pass counts Resource elements across all sections so the hook knows the total up
    // front; e.g. sections of 3 and 2 give total 5 and indexes 0 to 4.
    unsigned total = 0;
    for (unsigned i = 0; i < ChildCount(root); ++i)
    {
        CXmlNode* section = root->GetChild(i);
        if (IsElement(section, "Resources"))
            for (unsigned j = 0; j < ChildCount(section); ++j)
                if (IsElement(section->GetChild(j), "Resource"))
                    ++total;
    }
    unsigned index = 0;
    for (unsigned i = 0; i < ChildCount(root); ++i)
    {
        CXmlNode* section = root->GetChild(i);
        if (!IsElement(section, "Resources"))
            continue;
        for (unsigned j = 0; j < ChildCount(section); ++j)
        {
            if (!IsElement(section->GetChild(j), "Resource"))
                continue;
            XmlResource(section->GetChild(j));
            // Called after each Resource element, even one that produced no resource because its
            // importer was missing or failed.
            if (m_ProgressProc)
                m_ProgressProc(total, index);
            ++index;
        }
    }
    return 0;
}

long CEffectRender::LoadLayers(CXmlDocument* script)
{
    CXmlNode* root = script ? script->GetRootElement() : nullptr;
    if (!root)
        return 0;
    for (unsigned i = 0; i < ChildCount(root); ++i)
    {
        CXmlNode* section = root->GetChild(i);
        if (!IsElement(section, "Layers"))
            continue;
        for (unsigned j = 0; j < ChildCount(section); ++j)
        {
            if (!IsElement(section->GetChild(j), "Layer"))
                continue;
            // AddLayer takes a reference and the creation reference is given back, so the list is
            // left as the only owner.
            CLayer* layer = XmlLayer(section->GetChild(j));
            AddLayer(layer);
            layer->Release();
        }
    }
    return 0;
}

void CEffectRender::XmlSettings(CXmlNode* settings)
{
    for (unsigned i = 0; i < ChildCount(settings); ++i)
        if (IsElement(settings->GetChild(i), "Property"))
            XmlProperty(settings->GetChild(i), this);
}

void CEffectRender::XmlResource(CXmlNode* element)
{
    // An element whose import names no loaded importer is skipped without notice.
    CEffectResourceImport* prototype = FindResourceImporter(Text(element, "import"));
    if (!prototype)
        return;
    // Properties go to a new instance, not to the prototype, so each Resource element gets its own
    // settings.
    CEffectResourceImport* importer = prototype->CreateInstance();
    if (!importer)
        return;
    for (unsigned i = 0; i < ChildCount(element); ++i)
        if (IsElement(element->GetChild(i), "Property"))
            XmlProperty(element->GetChild(i), importer);
    CEffectResource* resource = importer->Import();
    // The importer is released whether or not Import succeeded.
    importer->Release();
    if (!resource)
        return;
    AddResource(resource);
    // A missing rid gives id 0; duplicate rids both load, and FindResourceA then returns the
    // earlier one.
    resource->SetResourceId(static_cast<unsigned>(Int(element, "rid")));
    resource->Release();
}

CLayer* CEffectRender::XmlLayer(CXmlNode* element)
{
    // Every Layer element yields a layer, even a bare one; a missing start or end reads as 0.
    CLayer* layer = new CLayer;
    layer->SetName(Text(element, "name"));
    layer->SetStart(Float(element, "start"));
    layer->SetEnd(Float(element, "end"));
    for (unsigned i = 0; i < ChildCount(element); ++i)
    {
        CXmlNode* child = element->GetChild(i);
        // Effects and properties may be interleaved; children are read in document order.
        if (IsElement(child, "Effect"))
        {
            CEffect* effect = XmlEffect(child);
            // An Effect whose kind is not offered is dropped along with its whole subtree.
            if (effect)
            {
                layer->AddEffect(effect);
                effect->Release();
            }
        }
        else if (IsElement(child, "Property"))
            XmlProperty(child, layer);
    }
    return layer;
}

CEffect* CEffectRender::XmlEffect(CXmlNode* element)
{
    CEffect* prototype = FindEffectImporter(Text(element, "import"));
    if (!prototype)
        return nullptr;
    CEffect* effect = prototype->CreateInstance();
    if (!effect)
        return nullptr;
    // Times are in the parent's local time, since the parent localizes time before calling its
    // children.
    effect->SetStart(Float(element, "start"));
    effect->SetEnd(Float(element, "end"));
    for (unsigned i = 0; i < ChildCount(element); ++i)
    {
        CXmlNode* child = element->GetChild(i);
        if (IsElement(child, "Property"))
            XmlProperty(child, effect);
        else if (IsElement(child, "Effect"))
        {
            // The recursion follows the element nesting, so Effect elements nested at any depth
            // become child effects.
            CEffect* inner = XmlEffect(child);
            if (inner)
            {
                effect->AddEffect(inner);
                inner->Release();
            }
        }
    }
    return effect;
}

void CEffectRender::XmlProperty(CXmlNode* element, CPropertyContainer* container)
{
    // An unknown name skips the element, keyframes and expressions included.
    CProperty* property = container->Property(Text(element, "name"));
    if (!property)
        return;
    // The plain value is set first; keyframes and expressions are then applied channel by channel.
    property->Set(Text(element, "value"));
    for (unsigned i = 0; i < ChildCount(element); ++i)
    {
        CXmlNode* child = element->GetChild(i);
        if (IsElement(child, "Keyframe"))
        {
            // A channel outside the property's channels is ignored by the property.
            CEnvelope* envelope = XmlKeyframe(child);
            // A missing channel attribute reads as channel 0.
            property->SetChannelEnvelope(static_cast<unsigned>(Int(child, "channel")), envelope);
            envelope->Release();
        }
        else if (IsElement(child, "Expression"))
            XmlExpression(child, property);
    }
}

CEnvelope* CEffectRender::XmlKeyframe(CXmlNode* element)
{
    CEnvelope* envelope = new CEnvelope;
    // The behaviour values are cast straight from the integer attributes; a missing one reads as
    // 0.
    envelope->SetPreBehavior(static_cast<CEnvelope::EBehavior>(Int(element, "pre")));
    envelope->SetPostBehavior(static_cast<CEnvelope::EBehavior>(Int(element, "post")));
    for (unsigned i = 0; i < ChildCount(element); ++i)
        if (IsElement(element->GetChild(i), "Key"))
            XmlKey(element->GetChild(i), envelope);
    return envelope;
}

void CEffectRender::XmlKey(CXmlNode* element, CEnvelope* envelope)
{
    CEnvelopeKey* key = new CEnvelopeKey;
    key->SetTime(Float(element, "time"));
    // One tcb attribute holds tension, continuity and bias as fields 0, 1 and 2.
    key->SetTension(Float(element, "tcb", 0));
    key->SetContinuity(Float(element, "tcb", 1));
    key->SetBias(Float(element, "tcb", 2));
    key->SetValue(Float(element, "value"));
    key->SetInterpolation(static_cast<CEnvelopeKey::EInterpolation>(Int(element, "interpolation")));
    envelope->AddKey(key);
}

void CEffectRender::XmlExpression(CXmlNode* element, CProperty* property)
{
    property->SetChannelExpression(static_cast<unsigned>(Int(element, "channel")), Text(element, "value"));
}

long CEffectRender::Save(const char* fileName)
{
    // Each path out of this function releases the file exactly once.
    CFile* file = new CFile;
    if (file->Create(fileName) != 0)
    {
        file->Release();
        return 1;
    }
    // Every line is attempted; any short one makes the answer 1.
    bool written = ScriptText::WriteLine(file, CString(RootOpen), 0);
    written &= ScriptText::WriteLine(file, CString("<Settings>"), 1);
    // Every runtime property is written at depth 2, in index order.
    for (unsigned i = 0; i < GetPropertyCount(); ++i)
        written &= GetProperty(i)->Save(file, 2) == 0;
    written &= ScriptText::WriteLine(file, CString("</Settings>"), 1);
    written &= ScriptText::WriteLine(file, CString("<Resources>"), 1);
    // Resources come before layers, the same order Open reads them in.
    for (CEffectResource* resource : m_Resources)
        written &= resource->Save(file, 2) == 0;
    written &= ScriptText::WriteLine(file, CString("</Resources>"), 1);
    written &= ScriptText::WriteLine(file, CString("<Layers>"), 1);
    for (CLayer* layer : m_Layers)
        written &= layer->Save(file, 2) == 0;
    written &= ScriptText::WriteLine(file, CString("</Layers>"), 1);
    written &= ScriptText::WriteLine(file, CString("</Quendral>"), 0);
    file->Release();
    // 0 only when the file was created and every line was written.
    return written ? 0 : 1;
}
}
}
