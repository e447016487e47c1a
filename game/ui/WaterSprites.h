#pragma once
// Water and light on the menu screens, four sprite kinds of the layout
// file (type 3): masked water that scrolls a tinted texture (subtype 4),
// two mirrored swaying copies of a caustic picture laid on additively
// (subtype 8), a picture waving as a mesh (subtype 9) and a picture drawn
// as two triangles whose one edge wobbles with cosine noise and springs
// back when the mouse pushes it (subtype 10).
//
// Each steps once per 10 ms update and draws whether or not it is visible.
// A sprite without its picture (or a water sprite without its texture)
// has no size to divide by: it draws nothing and stands still.
#include <cstdint>
#include <memory>
#include <string>

#include "game/ui/MenuMouseSprite.h"
#include "game/ui/Sprite.h"
#include "media/Color.h"
#include "media/images/Image.h"
#include "world/water/WaveMesh.h"

namespace Zest {

class sSpriteWater : public sSprite {
public:
    // Gives back the uses of the mask and the texture it took: unloading a
    // layout gives back only "_keyImg".
    ~sSpriteWater() override;
    // Reads the keys, makes the masked copy of the picture, counter 0.
    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;

    // The copy of the sprite's picture that takes its alpha from the red
    // channel of a mask of the same size; none without mask or picture.
    void MakeMaskedImage();
    // The texture's travel for the current counter, in texture widths and
    // heights: (du, dv).
    void ScrollOffset(float& du, float& dv) const;
    bool CanDraw() const;

    Image* mMask = nullptr;
    Image* mTexture = nullptr;
    std::string mMaskKey;     // the key of the held use of the mask, if any
    std::string mTextureKey;  // the same for the texture
    std::unique_ptr<Image> mMaskedImage;
    float mTexScaleX = 0;
    float mTexScaleY = 0;
    int32_t mVelocity = 0;  // updates for one texture width of travel
    int32_t mCounter = 0;   // updates
    float mAngle = 0;       // radians
    Color mWaterColor = Color(0, 0, 0, 255);
};

class sSpriteCaustic : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;

    float mTexOffset[2] = {0, 0};
    cWaveMesh mMesh1;
    cWaveMesh mMesh2;  // the same rectangle, mirrored both ways
};

class sSpriteWave : public sSprite {
public:
    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;

    float mCounter = 0;
    cWaveMesh mMesh;
};

class sSpriteSkew : public sSprite, public sMenuMouseSprite {
public:
    enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

    void OnLoaded() override;
    void Update(int updateCount) override;
    void Draw(Graphics* g) override;
    // The mouse at (x, y), moved by (dx, dy): inside the drawn quad it adds
    // its movement to the impulse.
    void Push(int x, int y, int dx, int dy) override;

    // The six vertices with the chosen edge's corners moved as drawn.
    void DistortedVertices(TriVertex out[6]) const;

    int32_t mSide = 0;            // 0 left, 1 right, 2 top, 3 bottom edge; others move nothing
    float mNoiseAlong = 0;        // "_floatNoiseX"
    float mNoiseAcross = 0;       // "_floatNoiseY"
    int32_t mPeriodAlong = 0;     // ms
    int32_t mPeriodAcross = 0;    // ms
    int32_t mPhaseAlong = 0;      // ms
    int32_t mPhaseAcross = 0;     // ms
    float mCurNoiseAlong = 0;
    float mCurNoiseAcross = 0;
    TriVertex mVertices[6];       // top-left, top-right, bottom-right; bottom-right, bottom-left, top-left
    float mImpulse[2] = {0, 0};
    float mVelocity[2] = {0, 0};
    float mOffset[2] = {0, 0};
    float mSpring[2] = {0, 0};
};

} // namespace Zest
