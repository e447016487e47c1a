#pragma once

namespace Zest {

// A 3 x 3 float matrix, row by row: (x, y) maps to
// (m[0]x + m[1]y + m[2], m[3]x + m[4]y + m[5]). Every step that Translate,
// Rotate and Scale add applies after the steps already in the matrix.
class Matrix3 {
public:
    float m[9];

    Matrix3() { LoadIdentity(); }
    Matrix3(const Matrix3& other) = default;
    Matrix3& operator=(const Matrix3& other);

    void LoadIdentity();
    // out = other x this (other applied after this), float sums in order.
    void Multiply(const Matrix3& other, float out[9]) const;
    void TransformPoint(float out[2], const float in[2]) const;
    void TransformVector3(float out[3], const float in[3]) const;

    void Translate(float tx, float ty);
    // A positive angle turns counter-clockwise on the screen (y down).
    void Rotate(float angle);
    void Scale(float sx, float sy);

private:
    void PreMultiply(const Matrix3& step);
};

} // namespace Zest
