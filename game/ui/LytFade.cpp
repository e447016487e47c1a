/*
 * Advances a dialog's fade by one update and draws its objects at the alpha reached. StepLytFade
 * changes the counters kept in LytFade and DrawLytObjectsFaded reads its alpha from there, so a
 * frame shows the result of the latest step.
 */
#include "game/ui/LytFade.h"

#include <algorithm>

#include "game/ui/LytFactory.h"
#include "media/images/Graphics.h"

void StepLytFade(LytFade& fade)
{
    if (fade.direction == -1)
        fade.shade = std::min(fade.shade + 5, 100);
    else if (fade.direction == 1)
        fade.shade = std::max(fade.shade - 5, 0);

    // The shade has already moved here, whatever active says; from 0 it needs 20 updates to reach
    // 100.
    if (fade.active != 1)
        return;
    if (fade.direction == -1) {
        fade.alpha += 5;
        if (fade.alpha >= 255) {
            fade.alpha = 255;
            fade.direction = 0;
        }
    } else if (fade.direction == 1) {
        fade.alpha -= 5;
        if (fade.alpha <= 0) {
            fade.alpha = 0;
            // Cleared before the listener is called, so a new fade started from OnCommand is not
            // overwritten afterwards.
            fade.direction = 0;
            if (fade.listener != nullptr) {
                // The listener may close the dialog that owns the name.
                std::string command = fade.command != nullptr ? *fade.command : std::string();
                fade.listener->OnCommand(command);
            }
        }
    }
}

void DrawLytObjectsFaded(Zest::Graphics* g, LytFade& fade)
{
    if (fade.active != 1 || fade.objects == nullptr)
        return;
    const Zest::Color faded(255, 255, 255, fade.alpha);
    g->SetTintImages(true);
    g->SetColor(faded);
    for (sObject* object : *fade.objects) {
        if (object == nullptr)
            continue;
        // A button's image is drawn in the Graphics colour, which the
        // objects before it may have changed.
        if (object->mType == 5)
            g->SetColor(faded);
        SetLytFadeAlpha(object, fade.alpha);
        object->Draw(g);
    }
}
