#pragma once
// Level objects draw themselves as textured quads whose four corners carry
// their own colours, so that lights and fades can tint an object corner by
// corner. Every quad goes to the level frame's drawing context
// (Zest::gLevelGraphics) as two triangles of six vertices; only the 3-D
// display carries such triangles out, a software target draws nothing.
//
// Corners are always given top-left, top-right, bottom-right, bottom-left
// (as the caller laid them out; they may be rotated). Colours are packed
// 32-bit words, bytes blue, green, red, alpha from the lowest address (the
// ARGB word of a little-endian machine).
#include <cstdint>

#include "media/images/Image.h"

using SpriteVertex = Zest::ColoredTriVertex;
using SpriteVertexDual = Zest::DualTriVertex;

using QuadPoints = float[4][2];

// Cel row `row` of the image across its full width. Leaves tinting off and
// the draw mode additive or normal on the level context. rows is the number
// of cel rows the caller cuts the image into, 0 for the image's own: one
// cached image may serve templates and animations with different frame
// counts, so the count travels with the caller rather than the image.
void DrawSpriteQuad(const QuadPoints& positions, const uint32_t colours[4], const uint32_t secondColours[4],
                    Zest::Image* image, int16_t mirrorX, int16_t mirrorY, int16_t additive, int32_t row,
                    int32_t rows = 0);
// The texture rectangle left..right x top..bottom in pixels of the whole
// image; it may run past the image, which the display then repeats.
void DrawSpriteQuadScrolled(const QuadPoints& positions, const uint32_t colours[4],
                            const uint32_t secondColours[4], Zest::Image* image, int16_t mirrorX, int16_t mirrorY,
                            int16_t additive, float left, float top, float right, float bottom);
// Cel row 0 of the image combined with a second image whose texture spans
// left2..right2 x top2..bottom2; flag goes to the display unchanged.
void DrawSpriteQuadDual(const QuadPoints& positions, const uint32_t colours[4], const uint32_t secondColours[4],
                        Zest::Image* image, int16_t mirrorX, int16_t mirrorY, int16_t additive, Zest::Image* second,
                        float left2, float top2, float right2, float bottom2, int32_t flag);
// An additive sprite of cel row 0: the rectangle offset .. offset + size
// turned by angleDegrees about centre, mapped to the screen with the
// parallax and the frame's camera. Nothing without an image.
void DrawGlowSprite(Zest::Image* image, const float offset[2], const float size[2], const float centre[2],
                    float angleDegrees, const float parallax[2], uint32_t colour, uint32_t secondColour);

// Outlines on the level frame in a packed colour (tinting on, normal mode).
void DebugDrawLine(uint32_t colour, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void DebugDrawRect(uint32_t colour, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Values of 256 or more become 255; negative values keep their low byte
// (-1 packs as 255), as the colours in the data expect.
uint32_t PackColor(int32_t red, int32_t green, int32_t blue, int32_t alpha);
