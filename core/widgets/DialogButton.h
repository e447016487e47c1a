#pragma once
// The dialog's button: drawn nine-sliced from a button image (a whole image,
// or a sheet of faces cut by the face rects), or, without one, as a plain
// button.
#include <cstdint>

#include "core/widgets/ButtonWidget.h"

namespace Zest {

class DialogButton : public ButtonWidget {
public:
    DialogButton(int32_t id, ButtonListener* listener);
    ~DialogButton() override;

    void Draw(Graphics* g) override;

    Image* mComponentImage = nullptr;  // the dialog button image; not owned
    int32_t mTranslateX = 1;           // shift of a pressed button
    int32_t mTranslateY = 1;
    int32_t mTextOffsetX = 0;
    int32_t mTextOffsetY = 0;
};

} // namespace Zest
