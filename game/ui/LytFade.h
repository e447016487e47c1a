#pragma once
// The fade of a dialog's objects: a dark backdrop ("shade", 0 to 100) and
// the objects' alpha (0 to 255), both stepping by 5 per update. A fade-in
// ends still; a fade-out ends by sending the dialog's pending command.
#include <cstdint>
#include <string>

#include "game/ui/Object.h"

namespace Zest {
class Graphics;
}

struct LytFade {
    sObjectVector* objects = nullptr;
    sListener* listener = nullptr;
    int8_t direction = 0;  // -1 fading in, +1 fading out, 0 still
    int32_t active = 0;    // 1: the alpha part runs
    int32_t alpha = 0;     // 0 to 255
    int32_t shade = 0;     // 0 to 100
    // The name the dialog stored when it started to close; sent to the
    // listener when the fade-out ends. Owned by the dialog.
    const std::string* command = nullptr;
};

// One update of the fade.
void StepLytFade(LytFade& fade);

// The objects drawn at the fade's alpha: images tinted white at that alpha,
// and the colours of texts, button labels and boxes given that alpha.
// Nothing while the alpha part does not run.
void DrawLytObjectsFaded(Zest::Graphics* g, LytFade& fade);
