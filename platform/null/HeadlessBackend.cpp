// The headless back end's table: every service keeps to memory and the
// process clock, records what it was asked and shows nothing.
#include "platform/audio/AudioMixer.h"
#include "platform/Backend.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Cursor.h"
#include "platform/system/Shell.h"
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"
#include "platform/null/HeadlessMessageBox.h"

namespace plat {
namespace {

bool AlwaysAvailable() { return true; }

// Nothing to show a form in: its caller answers as scripted.
bool NoFormWindow(FormModel&) { return false; }

std::unique_ptr<CursorService> MakeCursorService()
{
    return CreateHeadlessCursorService();
}

std::unique_ptr<UrlLauncher> MakeUrlLauncher()
{
    return CreateHeadlessUrlLauncher();
}

std::unique_ptr<SurfaceLibrary> MakeSurfaceLibrary()
{
    return CreateHeadlessSurfaceLibrary();
}

} // namespace

const Backend kHeadlessBackend = {
    "headless",
    true,
    &AlwaysAvailable,
    nullptr,
    &CreateHeadlessWindowSystem,
    &CreateHeadlessClipboard,
    &MakeCursorService,
    &MakeUrlLauncher,
    &MakeSurfaceLibrary,
    &audio_detail::CreateHeadlessAudioOutput,
    &null::ShowHeadlessButtonBox,
    &NoFormWindow,
    nullptr,
};

} // namespace plat
