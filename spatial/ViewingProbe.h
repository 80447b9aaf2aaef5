#pragma once
// For tests only: the camera in a slot of the viewing's table, null for a hole or past the end.
// The game never reads its cameras back by slot; only the real viewing (CreateViewing) answers.
class iCamera;
class iViewing;

iCamera* cameraAt(const iViewing* viewing, int slot);
