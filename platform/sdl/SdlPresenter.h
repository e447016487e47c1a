#pragma once
// The picture in an SDL window: where it shows, scaled by the stretch rule
// (platform/surface/StretchRule.h), and what puts the software device's
// frames there.
#include <memory>

#include "platform/surface/StretchRule.h"

struct SDL_Window;

namespace plat {

// A window that shows a picture scaled by that rule (a full-screen display
// mode of another size than the screen) names the picture's size on the
// window, so that the window's pointer and mouse messages are in the
// picture's pixels. Both presenters place the picture by this rule alone;
// nothing else scales the events.
void SetWindowPictureSize(SDL_Window* window, int width, int height);
// Window pixels to the picture's for such a window; false, the point
// unchanged, for any other.
bool WindowToPicture(SDL_Window* window, int& x, int& y);

class Presenter;
// What shows the software device's primary in an SDL window: the picture
// scaled by that rule straight into the window's own pixels, black bars
// beside it. Called on the thread that presents.
std::unique_ptr<Presenter> CreateSdlPresenter(SDL_Window* window);

} // namespace plat
