#pragma once
// The concrete objects: each builds its vertices once, at creation, into its own Graphic.
#include "scene/Object.h"

// A box spanning the corner (x0, y0, z0) to the opposite corner (x1, y1, z1); its frame sits at
// the box's centre, so rotations turn it about its centre.
iObject* CreateBox(float x0, float y0, float z0, float x1, float y1, float z1,
                   const Colour& colour);
// A cylinder along the frame's y axis from y = 0 to y = height; slices segments round it (a
// fractional count leaves the side open).
iObject* CreateCylinder(float radius, float height, float slices, const Colour& colour);
// A square grid of lines in the plane y, from min to max in x and z, lines lines each way.
iObject* CreateGrid(int min, int y, int max, int lines, const Colour& colour);
