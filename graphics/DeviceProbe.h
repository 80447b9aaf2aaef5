#pragma once
// For tests and the bench only: the device's savings switched off and counted. The game never
// does either; built into the probe library, which the game does not link. Only the OpenGL
// device answers: on any other the switches do nothing and the count is 0.
class iGraphicsDevice;

// On (the default), each draw is lit only by the enabled lights whose range and cone reach its
// box; off, by every enabled light, each pixel taking what reaches it: slower, and the picture the
// selection must give.
void setLightCulling(iGraphicsDevice* device, bool on);
// On (the default), the parts of the level wholly behind a closed box drawn opaque before it in
// the frame are left out; off, the depth test alone hides them: the picture must be the same.
void setOcclusionCulling(iGraphicsDevice* device, bool on);
// A frame whose scene (the clear and every draw up to the first sprite) is the last frame's, draw
// for draw and state for state, over pictures, buffers and meshes unchanged since, shows the last
// frame's picture of it again instead of drawing it anew: a player standing before a puzzle sees
// the same scene frame after frame. On unless switched off.
void setSceneReuse(iGraphicsDevice* device, bool on);
// The frames that showed their scene again since the device was made.
unsigned scenesReused(const iGraphicsDevice* device);
