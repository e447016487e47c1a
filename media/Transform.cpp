/*
 * Does the matrix arithmetic and, on top of it, a transform that stays a handful of numbers for as
 * long as it can. Simple steps change those numbers and set mDirty, and GetMatrix composes them
 * into mMatrix on demand. A step that does not fit calls MakeComplex, which composes what has been
 * stored so far; later steps then go straight into the matrix until Reset.
 */
#include "media/Transform.h"

#include <cmath>

namespace Zest {

Matrix3& Matrix3::operator=(const Matrix3& other)
{
    for (int i = 0; i < 9; ++i)
        m[i] = other.m[i];
    return *this;
}

void Matrix3::LoadIdentity()
{
    for (int i = 0; i < 9; ++i)
        m[i] = 0.0f;
    m[0] = m[4] = m[8] = 1.0f;
}

void Matrix3::Multiply(const Matrix3& other, float out[9]) const
{
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            float sum = other.m[row * 3] * m[col];
            sum += other.m[row * 3 + 1] * m[3 + col];
            sum += other.m[row * 3 + 2] * m[6 + col];
            out[row * 3 + col] = sum;
        }
    }
}

void Matrix3::TransformPoint(float out[2], const float in[2]) const
{
    float x = in[0];
    float y = in[1];
    out[0] = m[0] * x + m[1] * y + m[2];
    out[1] = m[3] * x + m[4] * y + m[5];
}

void Matrix3::TransformVector3(float out[3], const float in[3]) const
{
    float x = in[0];
    float y = in[1];
    float z = in[2];
    out[0] = m[0] * x + m[1] * y + m[2] * z;
    out[1] = m[3] * x + m[4] * y + m[5] * z;
    out[2] = m[6] * x + m[7] * y + m[8] * z;
}

void Matrix3::PreMultiply(const Matrix3& step)
{
    // Multiply reads m while it fills its output, so the result needs an array of its own.
    float out[9];
    Multiply(step, out);
    for (int i = 0; i < 9; ++i)
        m[i] = out[i];
}

void Matrix3::Translate(float tx, float ty)
{
    Matrix3 t;
    t.m[2] = tx;
    t.m[5] = ty;
    PreMultiply(t);
}

void Matrix3::Rotate(float angle)
{
    float c = std::cos(angle);
    float s = std::sin(angle);
    Matrix3 r;
    // With y pointing down, a quarter turn takes (1, 0) to (0, -1), which is up on the screen.
    r.m[0] = c;
    r.m[1] = s;
    r.m[3] = -s;
    r.m[4] = c;
    PreMultiply(r);
}

void Matrix3::Scale(float sx, float sy)
{
    Matrix3 t;
    t.m[0] = sx;
    t.m[4] = sy;
    PreMultiply(t);
}

void Transform::Reset()
{
    // mMatrix still holds old values here; the flag makes the next compose start again from the
    // identity.
    mDirty = true;
    mComplex = false;
    mRotated = false;
    mScaled = false;
    mTransX = 0;
    mTransY = 0;
    mPostTransX = 0;
    mPostTransY = 0;
    mScaleX = 1;
    mScaleY = 1;
    mAngle = 0;
}

void Transform::Translate(float dx, float dy)
{
    if (mComplex) {
        mMatrix.Translate(dx, dy);
        return;
    }
    mDirty = true;
    if (mRotated || mScaled) {
        mPostTransX += dx;
        mPostTransY += dy;
    } else {
        mTransX += dx;
        mTransY += dy;
    }
}

void Transform::Rotate(float angle)
{
    if (mComplex) {
        mMatrix.Rotate(angle);
        return;
    }
    if (!mScaled) {
        mAngle += angle;
        mRotated = true;
        mDirty = true;
        return;
    }
    MakeComplex();
    mMatrix.Rotate(angle);
}

void Transform::Scale(float sx, float sy)
{
    if (mComplex) {
        mMatrix.Scale(sx, sy);
        return;
    }
    // A left-right flip of an unflipped (or once flipped) image stays a
    // plain scale; any other mirror needs the matrix.
    bool simple = !mRotated && mTransX == 0 && mTransY == 0 && sy >= 0 && (sx >= 0 || sx * mScaleX == -1.0f);
    if (simple) {
        mScaleX *= sx;
        mScaleY *= sy;
        mScaled = true;
        mDirty = true;
        return;
    }
    MakeComplex();
    mMatrix.Scale(sx, sy);
}

void Transform::MakeComplex()
{
    if (mComplex)
        return;
    mComplex = true;
    ComposeMatrix();
}

void Transform::ComposeMatrix()
{
    // This also protects a complex matrix: its steps leave mDirty clear, so it is not rebuilt from
    // the stored numbers.
    if (!mDirty)
        return;
    mDirty = false;
    mMatrix.LoadIdentity();
    mMatrix.m[2] = mTransX;
    mMatrix.m[5] = mTransY;
    // Scale keeps the simple form only while mTransX and mTransY are zero, so the factors can be
    // set directly without scaling a translation.
    if (mScaled) {
        mMatrix.m[0] = mScaleX;
        mMatrix.m[4] = mScaleY;
    } else if (mRotated) {
        mMatrix.Rotate(mAngle);
    }
    if (mPostTransX != 0 || mPostTransY != 0)
        mMatrix.Translate(mPostTransX, mPostTransY);
}

const Matrix3& Transform::GetMatrix()
{
    ComposeMatrix();
    return mMatrix;
}

} // namespace Zest
