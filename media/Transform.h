#pragma once
#include "media/Matrix.h"

namespace Zest {

// A 2-D transform that keeps the common cases as plain numbers, so that the
// drawing context can pick a cheap copy: translate, then either scale or
// rotate, then translate again. A step the simple form cannot hold moves
// the transform into its full matrix until the next Reset.
class Transform {
public:
    Matrix3 mMatrix;
    bool mDirty = true;
    bool mComplex = false;
    bool mRotated = false;
    bool mScaled = false;
    float mTransX = 0;
    float mTransY = 0;
    float mPostTransX = 0;
    float mPostTransY = 0;
    float mScaleX = 1;
    float mScaleY = 1;
    float mAngle = 0;

    Transform() { Reset(); }

    void Reset();
    void Translate(float dx, float dy);
    void Rotate(float angle);
    void Scale(float sx, float sy);
    void MakeComplex();
    void ComposeMatrix();
    const Matrix3& GetMatrix();
};

} // namespace Zest
