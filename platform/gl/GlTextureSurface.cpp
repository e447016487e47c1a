// Textures of the GL device: the memory surface, and its picture on the
// card sent again only when its pixels or its palette changed.
#include "platform/gl/GlInternal.h"

namespace plat {

GlTextureSurface::GlTextureSurface(std::shared_ptr<Surface> inner, GlContext* gl)
    : GlWrappedSurface(std::move(inner), gl)
{
}

GlTextureSurface::~GlTextureSurface()
{
    // The name is 0 until Bind has made a texture, so a surface that was never drawn from leaves
    // nothing to give back. Otherwise the name goes to the context instead of being deleted here.
    if (mTexture != 0)
        mGl->DeleteLater(mTexture, 0);
}

SurfaceResult GlTextureSurface::Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags)
{
    // Writes go straight to the memory surface and nothing reaches the card here; Bind later
    // learns of them through the content version.
    return mInner->Lock(rect, out, flags);
}

SurfaceResult GlTextureSurface::Unlock(const RectI* rect) { return mInner->Unlock(rect); }

SurfaceResult GlTextureSurface::Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                                    const BltFx* fx)
{
    // The inner surface has to be handed a memory surface as its source, not a GL wrapper. A copy
    // from this surface onto itself therefore names mInner directly.
    Surface* from = src == this ? mInner.get() : GlUnwrap(src);
    return mInner->Blt(dstRect, from, srcRect, flags, fx);
}

SurfaceResult GlTextureSurface::SetPalette(std::shared_ptr<Palette> palette)
{
    return mInner->SetPalette(std::move(palette));
}
SurfaceResult GlTextureSurface::GetPalette(std::shared_ptr<Palette>& out) { return mInner->GetPalette(out); }

// Reads the whole surface as tightly packed 0xAARRGGBB values, top row first, turning palette
// indices into colours on the way. When it fails, out, width and height are left as they were. For
// a surface without a palette format, paletteOut receives 256 entries of opaque black.
SurfaceResult GlReadTexels(Surface& texture, std::vector<uint32_t>& out, int32_t& width, int32_t& height,
                           std::array<uint32_t, 256>* paletteOut)
{
    SurfaceDesc desc;
    SurfaceResult result = texture.GetSurfaceDesc(desc);
    if (SurfaceFailed(result))
        return result;
    bool palettized = (desc.pixelFormat.flags & DDPF_PALETTEINDEXED8_) != 0;
    std::array<uint32_t, 256> colors;
    // Without a palette the texture reads as opaque black.
    colors.fill(0xFF000000u);
    GlLayout layout;
    if (palettized) {
        std::shared_ptr<Palette> palette;
        // A failed query or a missing palette is no error: the table keeps its black fill and the
        // read goes on.
        if (!SurfaceFailed(texture.GetPalette(palette)) && palette) {
            PaletteEntry entries[256];
            if (!SurfaceFailed(palette->GetEntries(0, 0, 256, entries))) {
                // The flags byte of an entry counts as alpha only when the palette says so.
                // Otherwise red 0x12, green 0x34, blue 0x56 becomes 0xFF123456.
                bool alpha = palette->CarriesAlpha();
                for (int i = 0; i < 256; ++i)
                    colors[static_cast<size_t>(i)] = (static_cast<uint32_t>(alpha ? entries[i].flags : 255u) << 24) |
                                                      (static_cast<uint32_t>(entries[i].red) << 16) |
                                                      (static_cast<uint32_t>(entries[i].green) << 8) | entries[i].blue;
            }
        }
    } else if (!layout.Init(desc.pixelFormat)) {
        return DDERR_INVALIDPIXELFORMAT_;
    }
    if (paletteOut != nullptr)
        *paletteOut = colors;
    // The lock fills desc anew, so the size, pitch and pixel address used below belong to the
    // locked memory.
    result = texture.Lock(nullptr, desc, DDLOCK_WAIT_ | DDLOCK_READONLY_);
    if (SurfaceFailed(result))
        return result;
    width = desc.width;
    height = desc.height;
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // Source rows are pitch bytes apart, which may be more than the pixels need, while the
        // output rows follow each other without a gap.
        const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
        uint32_t* o = out.data() + static_cast<size_t>(y) * width;
        if (palettized) {
            for (int32_t x = 0; x < width; ++x)
                o[x] = colors[row[x]];
        } else {
            for (int32_t x = 0; x < width; ++x)
                o[x] = layout.ToArgb(layout.Load(row + static_cast<size_t>(x) * layout.bytes));
        }
    }
    texture.Unlock(nullptr);
    return DD_OK_;
}

// Returns the texture's name, sending the pixels first if the card's picture is out of date; 0
// means failure, with the reason in result. The early returns give the name without calling
// glBindTexture.
GLuint GlTextureSurface::Bind(SurfaceResult& result)
{
    result = DD_OK_;
    if (mGl->Failed()) {
        result = DDERR_GENERIC_;
        return 0;
    }
    // The memory's content version tells a write (0: it cannot tell, so the
    // pixels are sent every time).
    const uint64_t version = mInner->ContentVersion();
    SurfaceDesc desc;
    bool palettized = !SurfaceFailed(mInner->GetSurfaceDesc(desc)) && (desc.pixelFormat.flags & DDPF_PALETTEINDEXED8_);
    std::array<uint32_t, 256> palette{};
    std::vector<uint32_t> texels;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<Palette> attached;
    if (palettized)
        mInner->GetPalette(attached);
    const uint64_t paletteVersion = attached ? attached->ContentVersion() : 0;
    // With a version of 7 both now and at the last send, the pixels are still right and only the
    // palette can differ.
    if (mTexture != 0 && version != 0 && version == mSentVersion) {
        if (!palettized)
            return mTexture;
        // A palette's entries change without the texture knowing; its
        // content version tells, where it keeps one.
        if (paletteVersion != 0 && attached.get() == mSentPaletteObject && paletteVersion == mSentPaletteVersion)
            return mTexture;
        // The palette is another object, has a new version or keeps none, so the colours
        // themselves are compared. A different palette holding the same 256 colours needs no new
        // send.
        result = GlReadTexels(*mInner, texels, width, height, &palette);
        if (SurfaceFailed(result))
            return 0;
        if (palette == mSentPalette) {
            // Remembering the object and version lets the next call stop at the cheap test above.
            mSentPaletteObject = attached.get();
            mSentPaletteVersion = paletteVersion;
            return mTexture;
        }
    } else {
        result = GlReadTexels(*mInner, texels, width, height, &palette);
        if (SurfaceFailed(result))
            return 0;
    }
    if (mTexture == 0) {
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        // GL's default minifying filter expects mipmaps, and a texture with only level 0 would be
        // incomplete under it.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glBindTexture(GL_TEXTURE_2D, mTexture);
    // Unpack settings belong to the context, not the texture, so they are set before each send to
    // match the packed four-byte texels.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // BGRA with the reversed packed type reads each uint32_t as 0xAARRGGBB on either byte order.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    if (!mGl->CheckErrors("sending a texture")) {
        result = DDERR_GENERIC_;
        return 0;
    }
    GlCountSent(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    // Recorded only after a send without errors. The version was read before the pixels, so a
    // write that came in between still shows as a change next time.
    mSentVersion = version;
    mSentPalette = palette;
    mSentPaletteObject = attached.get();
    mSentPaletteVersion = paletteVersion;
    return mTexture;
}

} // namespace plat
