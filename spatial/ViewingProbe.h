#pragma once
// For tests only: the viewing's table read back (the count includes holes; a hole or a slot past
// the end reads null). The game never reads its cameras back; only the real viewing
// (CreateViewing) answers, any other reads as empty.
class iCamera;
class iViewing;

int cameraCount(const iViewing* viewing);
iCamera* cameraAt(const iViewing* viewing, int slot);
