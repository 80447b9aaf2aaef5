#pragma once
// Reading back what was drawn: for the tests and the bench, which check and keep pictures. The
// game itself never reads its frames back, so none of this is on the display's or the device's
// own interface, and it is built into the probe library, which the game does not link; a display
// or device that cannot be read gives false and writes nothing.
class iDisplay;
class iGraphicsDevice;

// The back buffer as drawn so far, top row first, R, G, B, A bytes; width x height pixels.
bool ReadFrame(iGraphicsDevice* device, unsigned char* rgba, int width, int height);
bool ReadFrame(const iDisplay* display, unsigned char* rgba, int width, int height);
// Writes the back buffer as drawn so far (call it before the frame ends) to a PNG file.
bool SaveFrame(const iDisplay* display, const char* path);
// Saves the display's next frame to a PNG file just before it is presented.
void SaveNextFrame(iDisplay* display, const char* path);
// Writes RGBA pixels, top row first, to a PNG file.
bool writePng(const char* path, const unsigned char* rgba, int width, int height);
