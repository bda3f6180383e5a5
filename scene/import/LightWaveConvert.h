#ifndef SYLVARIN_LIGHTWAVECONVERT_H
#define SYLVARIN_LIGHTWAVECONVERT_H

// Conversions from the LightWave reader records to engine and scene objects that both
// importers share: file loading for the readers' callbacks, envelopes, motions, values,
// surfaces and the item kinds that need no geometry.

#include "CEnvelope.h"
#include "CString.h"
#include "SylvarinExport.h"
#include "lwo.h"
#include "lws.h"

namespace Quendral
{
namespace Kernal
{
class CTexture;
}

namespace Sylvarin
{
class CCamera;
class CHelper;
class CMaterial;
class COrientation;

namespace LightWaveConvert
{
// The readers' file protocol over CFile (disk or the current archive). Mode 2 loads the whole
// file and remembers the block in *remembered; mode 4 frees the block when it is the
// remembered one. Each callback passes its own remembered block.
SYLVARIN_API bool LoadFile(const char* name, int mode, char** data, int* size, char** remembered);

// A new envelope with one reference, or null for null.
SYLVARIN_API Kernal::CEnvelope* ConvertEnvelope(const LWLIB_ENVELOPE* envelope);

// Attaches the first channels (at most nine) of the motion to position, rotation (heading to
// y, pitch to x, bank to z) and scale, and sets both pivots; missing channels keep the holders'
// values.
SYLVARIN_API void ApplyMotion(COrientation* orientation, const LWLIB_MOTION* motion, int channels);

// The parameter's envelope when it has one, else its value.
SYLVARIN_API void ApplyParam(Kernal::CSingleEnvelope* holder, const LWLIB_PARAM* param);
SYLVARIN_API void ApplyParam(Kernal::CColorEnvelope* holder, int channel, const LWLIB_PARAM* param);

// Drive and directory of base followed by file name and extension of name; empty when either
// is null or empty.
SYLVARIN_API Kernal::CString BesideFile(const char* base, const char* name);

// Loads the texture of the colour texture's image with the alpha texture's image (alpha may be
// null) as its alpha: one reference for the caller, or null.
typedef Kernal::CTexture* (*TextureLoader)(void* context, const LWLIB_TEXTURE* colour, const LWLIB_TEXTURE* alpha);

// A new material with one reference for a surface of the model; its texture stages get the
// textures that load gives.
SYLVARIN_API CMaterial* ConvertSurface(LWLIB_MODEL* model, const LWLIB_SURFACE* surface, TextureLoader load,
                                       void* context);

// The model's first clip with the index an image texture names; null for other textures.
SYLVARIN_API const LWLIB_CLIP* FindClip(const LWLIB_MODEL* model, const LWLIB_TEXTURE* texture);

// Scene items without geometry, each new with one reference.
SYLVARIN_API CHelper* ConvertNullObject(const LWLIB_OBJECT* object);
SYLVARIN_API CCamera* ConvertCamera(const LWLIB_CAMERA* camera);
}
}
}

#endif
