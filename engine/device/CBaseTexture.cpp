/*
 * Empty out-of-line constructor and destructor for the abstract texture interface.
 */
#include "CBaseTexture.h"

namespace Quendral
{
namespace Kernal
{
CBaseTexture::CBaseTexture()
{
}

CBaseTexture::~CBaseTexture()
{
}
}
}
