// The GL device's present: the primary's picture drawn into the window,
// scaled with black bars, and swapped.
#include "platform/gl/GlDevice3D.h"
#include "platform/gl/GlInternal.h"
#include "platform/sdl/SdlPresenter.h"

#include <cstring>
#include <map>
#include <vector>

namespace plat {

namespace {

const char* const kPresentVertex = R"(#version 330 core
const vec2 kCorners[4] = vec2[4](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 1.0));
out vec2 vUv;
void main()
{
    vec2 c = kCorners[gl_VertexID];
    vUv = vec2(c.x, c.y);
    gl_Position = vec4(c.x * 2.0 - 1.0, 1.0 - c.y * 2.0, 0.0, 1.0);
}
)";

const char* const kPresentFragment = R"(#version 330 core
uniform sampler2D uPicture;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

class GlPresenter;
std::mutex gPresentersMutex;
std::map<SDL_Window*, GlPresenter*> gPresenters;

// Shows the primary's picture in the window, scaled with its aspect kept
// and black borders, nearest pixel, as the SDL renderer's logical size
// shows it; then swaps.
class GlPresenter final : public Presenter, public GlCardPresenter {
public:
    GlPresenter(SDL_Window* window, GlContext* gl) : mWindow(window), mGl(gl)
    {
        std::lock_guard<std::mutex> guard(gPresentersMutex);
        gPresenters[mWindow] = this;
    }

    ~GlPresenter() override
    {
        {
            std::lock_guard<std::mutex> guard(gPresentersMutex);
            auto it = gPresenters.find(mWindow);
            if (it != gPresenters.end() && it->second == this)
                gPresenters.erase(it);
        }
        if (mGl->OnOwnerThread() && mGl->MakeCurrent()) {
            if (mProgram != 0)
                glDeleteProgram(mProgram);
            if (mArray != 0)
                glDeleteVertexArrays(1, &mArray);
        }
        if (mTexture != 0)
            mGl->DeleteLater(mTexture, 0);
    }

    void Present(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                 const PixelFormat& format) override
    {
        if (!MakeOnce())
            return;
        GlLayout layout;
        if (!layout.Init(format))
            return;
        glBindTexture(GL_TEXTURE_2D, mTexture);
        bool argb32 = layout.bytes == 4 && layout.ch[0].mask == 0xFFu && layout.ch[1].mask == 0xFF00u &&
                      layout.ch[2].mask == 0xFF0000u && pitch % 4 == 0;
        const void* data = pixels;
        if (!argb32) {
            // Converted into one buffer kept for every frame: a picture's
            // worth taken anew at each present is a fresh mapping of the
            // allocator's every time.
            const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);
            if (mConverted.capacity() < texels)
                GlCountConversionBuffer();
            mConverted.resize(texels);
            uint32_t* argb = mConverted.data();
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    argb[static_cast<size_t>(y) * width + x] =
                        layout.ToArgb(layout.Load(pixels + static_cast<size_t>(y) * pitch +
                                                  static_cast<size_t>(x) * layout.bytes));
            data = argb;
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, argb32 ? pitch / 4 : 0);
        if (width != mTextureWidth || height != mTextureHeight)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, data);
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        mTextureWidth = width;
        mTextureHeight = height;
        GlCountSent(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
        Show(mTexture, width, height);
    }

    // The picture the primary keeps on the card, drawn straight from there.
    void PresentTexture(GLuint texture, int32_t width, int32_t height) override
    {
        if (!MakeOnce())
            return;
        Show(texture, width, height);
    }

    // The last picture drawn again into the back buffer and read from there:
    // what a swap leaves in the back buffer is undefined.
    bool Read(PresentedFrame& out)
    {
        if (!mPresented || !mGl->OnOwnerThread() || !mGl->MakeCurrent(mWindow))
            return false;
        int w = 0;
        int h = 0;
        Draw(&w, &h);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        std::vector<uint8_t> rows(pixels.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        size_t rowBytes = static_cast<size_t>(w) * 4u;
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                        rows.data() + static_cast<size_t>(h - 1 - y) * rowBytes, rowBytes);
        out.TakeWindowPixels(w, h, std::move(pixels));
        return true;
    }

private:
    // The program and the present's own texture, made once: a program the
    // driver refused is not asked for again. False when nothing can be shown.
    bool MakeOnce()
    {
        if (!mGl->OnOwnerThread() || mGl->Failed() || !mGl->MakeCurrent(mWindow))
            return false;
        if (!mMade) {
            // Made once: a program the driver refused is not asked for again.
            mMade = true;
            mProgram = GlLinkProgram(*mGl, "GlPresentProgram", kPresentVertex, kPresentFragment);
            if (mProgram == 0)
                return false;
            mPictureUniform = glGetUniformLocation(mProgram, "uPicture");
            glGenVertexArrays(1, &mArray);
            glGenTextures(1, &mTexture);
            glBindTexture(GL_TEXTURE_2D, mTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        return mProgram != 0;
    }

    void Show(GLuint texture, int32_t width, int32_t height)
    {
        if (width != mWidth || height != mHeight)
            SetWindowPictureSize(mWindow, width, height);
        mWidth = width;
        mHeight = height;
        mShown = texture;
        Draw();
        if (!mGl->CheckErrors("presenting"))
            return;
        SDL_GL_SwapWindow(mWindow);
        mPresented = true;
    }

    void Draw(int* drawableWidth = nullptr, int* drawableHeight = nullptr)
    {
        int w = 0;
        int h = 0;
        SDL_GL_GetDrawableSize(mWindow, &w, &h);
        if (drawableWidth != nullptr) {
            *drawableWidth = w;
            *drawableHeight = h;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, w, h);
        const bool picture = mWidth > 0 && mHeight > 0 && w > 0 && h > 0;
        const PictureRect shown = picture ? LetterboxRect(w, h, mWidth, mHeight) : PictureRect{};
        // Bars only where the picture leaves some: a GL on the processor
        // pays a whole-window pass for every clear.
        if (!picture || shown.x != 0 || shown.y != 0 || shown.width != w || shown.height != h) {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (!picture)
            return;
        glViewport(shown.x, shown.y, shown.width, shown.height);
        glUseProgram(mProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mShown);
        glUniform1i(mPictureUniform, 0);
        glBindVertexArray(mArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
    }

    SDL_Window* mWindow;
    GlContext* mGl;
    bool mMade = false;
    GLuint mProgram = 0;
    GLint mPictureUniform = -1;
    GLuint mArray = 0;
    GLuint mTexture = 0;
    int32_t mTextureWidth = 0;
    int32_t mTextureHeight = 0;
    std::vector<uint32_t> mConverted;  // a picture not in 32-bit, converted for the card
    GLuint mShown = 0;  // the texture the picture was shown from last
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mPresented = false;
};

} // namespace

std::unique_ptr<Presenter> CreateGlPresenter(SDL_Window* window, GlContext* gl, GlCardPresenter*& card)
{
    auto presenter = std::make_unique<GlPresenter>(window, gl);
    card = presenter.get();
    return presenter;
}

bool ReadGlWindowPixels(SDL_Window* window, PresentedFrame& out)
{
    GlPresenter* presenter = nullptr;
    {
        std::lock_guard<std::mutex> guard(gPresentersMutex);
        auto it = gPresenters.find(window);
        if (it != gPresenters.end())
            presenter = it->second;
    }
    return presenter != nullptr && presenter->Read(out);
}

} // namespace plat
