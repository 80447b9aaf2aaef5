#pragma once
// For tests only: the light in a slot of the lighting's table, null for a hole or past the end.
// The game never reads its lights back by slot; only the real lighting (CreateLighting) answers.
class iLight;
class iLighting;

iLight* lightAt(const iLighting* lighting, int slot);
