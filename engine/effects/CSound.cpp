/*
 * Empty construction and destruction for the abstract, reference-counted sound interface.
 */
#include "CSound.h"

namespace Quendral
{
namespace Kernal
{
CSound::CSound()
{
}

CSound::~CSound()
{
}
}
}
