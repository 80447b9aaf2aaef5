#pragma once
// For tests only: the scene's slot tables read back (a count includes holes; a hole or a slot past
// the end reads null). The game never reads them; only the real scene (CreateScene) answers, any
// other reads as empty.
class iObject;
class iScene;
class iTexture;

int objectCount(const iScene* scene);
iObject* objectAt(const iScene* scene, int slot);
int textureCount(const iScene* scene);
iTexture* textureAt(const iScene* scene, int slot);
