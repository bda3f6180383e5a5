/*
 * Empty constructor and destructor of the abstract vertex-rewriting modifier base.
 */
#include "CMeshModifier.h"

namespace Quendral
{
namespace Sylvarin
{
CMeshModifier::CMeshModifier()
{
}

CMeshModifier::~CMeshModifier()
{
}
}
}
