// The services the application object offers the game: dialogs by id,
// message boxes over a full-screen display, web addresses, loading progress,
// sound effects, volumes with counted muting, the clipboard and the file
// read of the crash report.
#include <climits>
#include <cstdio>

#include "base/Strings.h"
#include "core/widgets/Dialog.h"
#include "core/widgets/WidgetManager.h"
#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "media/sound/MusicInterface.h"
#include "media/archive/PakInterface.h"
#include "media/sound/SoundManager.h"
#include "platform/window/Clipboard.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Shell.h"
#include "platform/SystemFont.h"

namespace Zest {

// --- dialogs -----------------------------------------------------------------

Dialog* ZestAppBase::NewDialog(int id, bool modal, const std::string& header, const std::string& lines,
                               const std::string& footer, int buttonMode)
{
    return new Dialog(id, modal, header, lines, footer, buttonMode);
}

// Closing first leaves the id free while NewDialog builds the replacement. The application owns
// the returned dialog: closing it by id also deletes it, so a caller must not delete it.
Dialog* ZestAppBase::OpenDialog(int id, bool modal, const std::string& header, const std::string& lines,
                                const std::string& footer, int buttonMode)
{
    CloseDialog(id);
    Dialog* dialog = NewDialog(id, modal, header, lines, footer, buttonMode);
    AddDialog(id, dialog);
    return dialog;
}

Dialog* ZestAppBase::FindDialog(int id)
{
    auto it = mDialogMap.find(id);
    return it != mDialogMap.end() ? it->second : nullptr;
}

void ZestAppBase::AddDialog(Dialog* dialog)
{
    if (dialog != nullptr)
        AddDialog(dialog->mId, dialog);
}

// The map, the list, the widget manager and the modal state take the dialog in together, and
// CloseDialog undoes each of them. The given id is the key, even where it differs from the
// dialog's mId, and such a dialog has to be closed by that key.
void ZestAppBase::AddDialog(int id, Dialog* dialog)
{
    if (dialog == nullptr)
        return;
    // Adding the dialog that already holds the id must not delete it.
    if (FindDialog(id) == dialog)
        CloseDialog(id, true, false);
    else
        CloseDialog(id);

    // A width of 0 is taken as not laid out yet. On an 800 by 600 screen the dialog gets width
    // 400, x = (800 - 400) / 2 = 200 and y = 600 / 5 = 120, with the height it asks for at that
    // width. A dialog sized beforehand keeps its place.
    if (dialog->mWidth == 0) {
        int32_t width = mWidth / 2;
        int32_t height = dialog->GetPreferredHeight(width);
        dialog->Resize((mWidth - width) / 2, mHeight / 5, width, height);
    }
    mDialogMap[id] = dialog;
    mDialogList.push_back(dialog);
    if (mWidgetManager != nullptr)
        mWidgetManager->AddWidget(dialog);
    // ModalOpen runs even without a widget manager, and CloseDialog pairs it with ModalClose under
    // the same condition, so IsModal must not change while the dialog is open.
    if (dialog->IsModal()) {
        if (mWidgetManager != nullptr)
            mWidgetManager->AddBaseModal(dialog);
        ModalOpen();
    }
}

// Returns false when nothing holds the id. Deleting implies removing the widget; with deleteDialog
// false the dialog survives and its ownership passes to the caller.
bool ZestAppBase::CloseDialog(int id, bool removeWidget, bool deleteDialog)
{
    auto it = mDialogMap.find(id);
    if (it == mDialogMap.end())
        return false;
    Dialog* dialog = it->second;
    // Only a result still at -1 is replaced; one set before the close is kept.
    if (dialog->mResult == -1)
        dialog->mResult = 0;
    // The dialog leaves the list and map before any other object is called. A nested close of the
    // same id from ModalClose then finds nothing, and the iterator is spent before the map can
    // change under it.
    mDialogList.remove(dialog);
    mDialogMap.erase(it);
    if ((removeWidget || deleteDialog) && mWidgetManager != nullptr)
        mWidgetManager->RemoveWidget(dialog);
    if (dialog->IsModal()) {
        ModalClose();
        if (mWidgetManager != nullptr)
            mWidgetManager->RemoveBaseModal(dialog);
    }
    // The close may come from the dialog's own button handling, so its object has to outlive this
    // call; the delete is put off instead of done here.
    if (deleteDialog)
        DeferDelete(dialog);
    return true;
}

bool ZestAppBase::CloseDialog(int id)
{
    return CloseDialog(id, true, true);
}

bool ZestAppBase::CloseDialog(Dialog* dialog)
{
    return dialog != nullptr && CloseDialog(dialog->mId);
}

int ZestAppBase::GetDialogCount()
{
    return static_cast<int>(mDialogMap.size());
}

// Yes and No become application button ids: dialog 5 gives 2005 for yes and 3005 for no, and other
// buttons are ignored. Ids a thousand apart collide, since yes on dialog 1005 is 3005 as well.
void ZestAppBase::DialogButtonPress(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonPress(dialogId + 2000);
    else if (buttonId == Dialog::ID_NO)
        ButtonPress(dialogId + 3000);
}

// Uses the same offsets as DialogButtonPress; the two have to change together, or a press and its
// release would carry different ids.
void ZestAppBase::DialogButtonDepress(int dialogId, int buttonId)
{
    if (buttonId == Dialog::ID_YES)
        ButtonDepress(dialogId + 2000);
    else if (buttonId == Dialog::ID_NO)
        ButtonDepress(dialogId + 3000);
}

// --- message boxes -------------------------------------------------------------

void ZestAppBase::BeginPopup()
{
    if (mIsWindowed || mDDInterface == nullptr || mDDInterface->mDirectDraw == nullptr)
        return;
    // The system's box is drawn on the desktop's own surface.
    mDDInterface->mDirectDraw->FlipToGDISurface();
    mNoDefer = true;
}

void ZestAppBase::EndPopup()
{
    if (!mIsWindowed)
        mNoDefer = false;
    // The loop stood still while the box was open. Without the reset that time would count as owed
    // updates, up to the 200 ms cap, or 20 steps of 10 ms.
    ResetTimeAccumulator();
    // Keys released while the box had the focus may never have been reported to the game window,
    // and would otherwise seem held.
    ClearKeyStates();
    // The same goes for a mouse button: its release may have gone to the box, so the press is
    // cancelled and the capture given up.
    if (mWidgetManager != nullptr && mWidgetManager->mDownButtons != 0) {
        mWidgetManager->CancelMousePress();
        plat::GetWindowSystem().ReleaseCapture();
    }
}

int ZestAppBase::MessageBoxWide(const std::wstring& text, const std::wstring& caption, uint32_t flags)
{
    return MessageBoxNarrow(WideToNarrow(text), WideToNarrow(caption), flags);
}

int ZestAppBase::MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t flags)
{
    // A screensaver run logs the text and answers OK without waiting for anyone, so a caller
    // asking a yes or no question must expect that answer too.
    if (mIsScreenSaver) {
        LogScreensaverError(text);
        return plat::kIdOk;
    }
    BeginPopup();
    int result = plat::ShowMessageBox(text, caption, flags);
    EndPopup();
    return result;
}

// --- web address ---------------------------------------------------------------

bool ZestAppBase::OpenUrl(const std::string& url, bool shutdownWhenOpened)
{
    // Repeating the address that is already being opened counts as success without a second
    // launch, and the first request's shutdown choice stays in force.
    if (mIsOpeningURL && mOpeningURL == url)
        return true;
    // The request is noted before the launch, so UrlOpenFailed and the watch find its address and
    // start time in place.
    mShutdownOnURLOpen = shutdownWhenOpened;
    mIsOpeningURL = true;
    mOpeningURL = url;
    mOpeningURLTime = plat::GetTicks();
    // The launcher refuses anything but a web address; the watch in the
    // window procedure decides whether the browser came up.
    if (!plat::GetUrlLauncher().OpenUrl(url)) {
        UrlOpenFailed(url);
        return false;
    }
    return true;
}

// --- loading progress ------------------------------------------------------------

double ZestAppBase::GetLoadingProgress()
{
    // Once the main thread has handled the end of loading, the answer is 1.0 whatever the task
    // counts say.
    if (mLoadingThreadHandled)
        return 1.0;
    if (!mLoadingThreadStarted)
        return 0.0;
    // Read once, so the test for zero and the division use the same number. 3 of 4 tasks give
    // 0.75; 5 of 4 would give 1.25 and are capped at 1.0.
    int32_t total = mNumLoadingThreadTasks;
    if (total == 0)
        return 0.0;
    double progress = static_cast<double>(mCompletedLoadingThreadTasks) / total;
    return progress < 1.0 ? progress : 1.0;
}

// --- sound -------------------------------------------------------------------------

void ZestAppBase::PlaySample(int soundId)
{
    if (mSoundManager == nullptr)
        return;
    std::shared_ptr<SoundInstance> instance = mSoundManager->CreateInstance(soundId);
    if (instance)
        instance->Play(false, true);
}

void ZestAppBase::PlaySample(int soundId, int pan)
{
    if (mSoundManager == nullptr)
        return;
    std::shared_ptr<SoundInstance> instance = mSoundManager->CreateInstance(soundId);
    if (!instance)
        return;
    // The pan is set before playing, so the sound does not start at another position and then
    // jump.
    instance->SetPan(pan);
    instance->Play(false, true);
}

// The wanted volume is kept even while muted, when the player is sent 0.0; that is how Unmute can
// bring it back.
void ZestAppBase::SetMusicVolume(double volume)
{
    mMusicVolume = volume;
    if (mMusicInterface != nullptr)
        mMusicInterface->SetVolume(mMuteCount <= 0 ? volume : 0.0);
}

void ZestAppBase::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager != nullptr)
        mSoundManager->SetVolume(mMuteCount <= 0 ? volume : 0.0);
}

// mMuteCount counts all mutes and mAutoMuteCount the automatic ones among them. Sound returns when
// the first reaches zero, so each Mute needs its own Unmute with the same argument.
void ZestAppBase::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutoMuteCount;
    // Setting the stored volumes again changes neither of them; it makes both setters apply the
    // new mute count.
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void ZestAppBase::Unmute(bool automatic)
{
    if (mMuteCount > 0) {
        --mMuteCount;
        // More automatic unmutes than automatic mutes must not make a manual
        // mute look automatic.
        if (automatic && mAutoMuteCount > 0)
            --mAutoMuteCount;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

double ZestAppBase::GetSystemVolume()
{
    return mSoundManager != nullptr ? mSoundManager->GetSystemVolume() : 0.0;
}

void ZestAppBase::SetSystemVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager != nullptr)
        mSoundManager->SetSystemVolume(volume);
}

// --- clipboard ---------------------------------------------------------------------

void ZestAppBase::CopyToClipboard(const std::string& text)
{
    // A replayed run must not touch the player's clipboard.
    if (mPlayingDemo)
        return;
    // The game's own texts are Windows-1252; what came from the system (a
    // report naming UTF-8 paths) goes on as it is.
    plat::GetClipboard().SetText(plat::Utf8FromText(text));
}

// --- display -------------------------------------------------------------------------

void ZestAppBase::SetVideoMemoryDrawSurface(bool on)
{
    if (on == mVideoMemoryDrawSurface)
        return;
    mVideoMemoryDrawSurface = on;
    if (mDDInterface != nullptr)
        mDDInterface->UseVideoMemoryDrawSurface(on);
    if (mWidgetManager != nullptr) {
        // The display may hold another screen image after the switch, so the pointer is fetched
        // anew and everything is drawn into it again.
        mWidgetManager->mImage = GetWidgetScreenImage();
        mWidgetManager->MarkAllDirty();
    }
}

// --- files -------------------------------------------------------------------------------

bool ReadFileToBuffer(const std::string& fileName, Buffer& buffer)
{
    PakFileHandle* file = PakOpen(fileName, "rb");
    if (file == nullptr)
        return false;
    // The size is the position at the end of the file. A failed seek or tell leaves ok false and
    // the data empty, and control still reaches PakClose.
    bool ok = PakSeek(file, 0, SEEK_END) == 0;
    int size = ok ? PakTell(file) : -1;
    ok = size >= 0 && PakSeek(file, 0, SEEK_SET) == 0;
    std::vector<uint8_t> data(ok ? static_cast<size_t>(size) : 0);
    if (ok && size > 0)
        ok = PakRead(data.data(), 1, data.size(), file) == data.size();
    PakClose(file);
    if (!ok)
        return false;
    // The caller's buffer is touched only after the whole file has been read, so a failed read
    // leaves its old content.
    buffer.Reset();
    return buffer.SetBytes(data.data(), static_cast<int32_t>(data.size()));
}

} // namespace Zest
