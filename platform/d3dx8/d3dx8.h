#ifndef D3DX8_H
#define D3DX8_H

// Umbrella header of the D3DX 8 layer.
#include "d3dx8math.h"
#include "d3dx8tex.h"
#include "d3dx8core.h"
#include "d3dx8mesh.h"

#endif
