#pragma once
// The loaded level. Only what the object model reads of it lives here so
// far: the view rectangle that objects test themselves against. The level's
// lists, files, update and drawing join it with the level itself.

class cLevel {
public:
    float mView[4] = {0, 0, 800, 600};  // left, top, right, bottom (world units)
};
