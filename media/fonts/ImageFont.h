#pragma once
// The bitmap font: glyphs from the layers of a shared FontData. A font picks
// a point size, a scale and a set of tags; from them it selects the active
// layers (each has a point range and required and excluded tags), prepares
// each one's glyph picture at the wanted size, and derives its metrics.
// Strings are drawn by collecting one record per character and active layer
// and drawing the records bucket by bucket in draw order, so that, say, the
// outline layer of every character lies under the fill of any character.
#include <array>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "media/fonts/Font.h"
#include "media/fonts/FontData.h"

namespace Zest {

class ZestAppBase;

class ActiveFontLayer {
public:
    ActiveFontLayer() = default;
    // An owned picture is copied, so each layer owns its own.
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();

    FontLayer* mBaseFontLayer = nullptr;  // not owned
    Image* mScaledImage = nullptr;        // the layer's picture, or a rescaled copy
    bool mOwnsImage = false;              // a rescaled copy, deleted with the layer
    std::array<Rect, 256> mScaledCharImageRects{};
};

class ImageFont : public Font {
public:
    ImageFont(ZestAppBase* app, const std::string& fontDescFileName);
    // From one picture (not owned) and a legacy character-width file.
    ImageFont(Image* fontImage, const std::string& fontDescFileName);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int32_t StringWidth(const std::string& text) override;
    int32_t CharWidth(char c) override;
    int32_t CharWidthKern(char c, char prev) override;
    // The clip rectangle is not used: clipping is the drawing context's own.
    void DrawString(Graphics* g, int32_t x, int32_t y, const std::string& text, const Color& color,
                    const Rect& clipRect) override;
    Font* Duplicate() override;

    virtual void BuildActiveLayers();
    // Base line at y, left edge at x. The optional outputs are each glyph's
    // rectangle and the width drawn.
    virtual void DrawStringWithRects(Graphics* g, int32_t x, int32_t y, const std::string& text,
                                     const Color& color, const Rect& clipRect, std::vector<Rect>* drawnRects,
                                     int32_t* drawnWidth);
    virtual void SetPointSize(int32_t pointSize);
    virtual int32_t GetPointSize();
    virtual void SetScale(double scale);
    virtual int32_t GetDefaultPointSize();
    // Stores the tag upper-cased; false when HasTag already holds.
    virtual bool AddTag(const std::string& tag);
    virtual bool RemoveTag(const std::string& tag);
    // Compares exactly, without changing the tag's case.
    virtual bool HasTag(const std::string& tag);
    // The define as descriptor text, or "".
    virtual std::string GetDefine(const std::string& name);
    virtual void EnsureActiveLayers();

    FontData* mFontData = nullptr;
    int32_t mPointSize = 0;
    std::vector<std::string> mTagVector;
    bool mActiveListValid = false;
    std::list<ActiveFontLayer> mActiveLayerList;
    double mScale = 1.0;

    // Glyph records one draw can hold; the rest of a longer string is not
    // drawn.
    static constexpr int kDrawPoolSize = 4096;

private:
    // The ratio between the font's wanted size and the layer's own.
    double LayerRatio(const FontLayer& layer) const;
};

} // namespace Zest
