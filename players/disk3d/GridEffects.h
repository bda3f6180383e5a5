#ifndef PLAYER_GRIDEFFECTS_H
#define PLAYER_GRIDEFFECTS_H

#include "CGridMesh.h"

// The two image grids behind the skin: one image warped by five moving points, one swirled
// around two. They share one grid of the window's size.

// Loads both images and builds the grid; true also when something is missing.
bool InitGridEffects();
// Releases the grid and the images.
void ExitGridEffects();
CGridMesh* GetGridMesh();

// The five warp points of a frame, in grid units.
void PlaceWarpPoints(float time);
// Vertex (column, row) with its texture coordinates pulled by the warp points and its grey
// from their distances.
CGridVertex WarpGridCoords(const CGridVertex& vertex, unsigned column, unsigned row, float time);
void RenderWarpGridEffect(float time);

// The two swirl centres of a frame.
void PlaceSwirlPoints(float time);
// Texture coordinates of the point (x, y) around the swirl centres.
void SwirlGridCoords(float time, float x, float y, float& u, float& v);
// Stores the swirl into the grid's own coordinates, then draws it.
void RenderSwirlGridEffect(float time);

#endif
