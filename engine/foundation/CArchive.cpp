/*
 * Empty construction and destruction for the abstract, reference-counted archive interface.
 */
#include "CArchive.h"

namespace Quendral
{
namespace Kernal
{
CArchive::CArchive()
{
}

CArchive::~CArchive()
{
}
}
}
