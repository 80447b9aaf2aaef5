#pragma once
// For tests only: the lighting's table read back (the count includes holes; a hole or a slot past
// the end reads null), and whether a light is lit on the device. The game never reads its lights
// back; only the real lighting (CreateLighting) and lights (Create...Light) answer, any other
// reads as empty or dark.
class iLight;
class iLighting;

int lightCount(const iLighting* lighting);
iLight* lightAt(const iLighting* lighting, int slot);
bool lightIsOn(const iLight* light);
