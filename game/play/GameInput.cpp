// Keys, mouse, buttons and the level's events of the game screen.
#include "game/play/Game.h"

namespace Zest {

void cGame::KeyChar(int32_t character)
{
    CBaseMenu::KeyChar(character);
}

void cGame::KeyDown(int32_t key)
{
    CBaseMenu::KeyDown(key);
}

void cGame::KeyUp(int32_t key)
{
    CBaseMenu::KeyUp(key);
}

void cGame::MouseMove(int32_t x, int32_t y)
{
    CBaseMenu::MouseMove(x, y);
}

void cGame::MouseDrag(int32_t x, int32_t y)
{
    MouseMove(x, y);
}

void cGame::OnMouseDown(int32_t, int32_t, int32_t) {}

void cGame::OnMouseUp(int32_t, int32_t, int32_t) {}

void cGame::OnClick(std::string) {}

void cGame::OpenGameMenu(int32_t) {}

bool cGame::AreBootsActive() const
{
    return false;
}

bool cGame::IsFreezeActive() const
{
    return false;
}

bool cGame::IsSleepActive() const
{
    return false;
}

void cGame::OnExitReached(cInstance* exit)
{
    cContext::OnExitReached(exit);
}

void cGame::OnLostLife() {}

void cGame::OnWin() {}

void cGame::OnGameOver() {}

void cGame::OnTimeOut() {}

void cGame::OnItemsGathered() {}

void cGame::OnSecretFound()
{
    cContext::OnSecretFound();
}

void cGame::ShowHint(const char*) {}

bool cGame::IsHintShown() const
{
    return false;
}

void cGame::OnBonusCollected(cInstance* object)
{
    cContext::OnBonusCollected(object);
}

bool cGame::IsLevelEnding() const
{
    return mEndState != EndNone;
}

int32_t cGame::GetFreezeTime() const
{
    return 0;
}

int32_t cGame::GetSleepTime() const
{
    return 0;
}

bool cGame::IsStoryActive() const
{
    return false;
}

int32_t cGame::FindRunningTimedBonus(const TimedBonusHud*) const
{
    return -1;
}

void cGame::LaunchBonusFlyer(cInstance*, const int32_t[2]) {}

namespace {

std::string& TypedWords()
{
    static std::string words;
    return words;
}

} // namespace

void TypedWordBuffer::Append(int32_t) {}

bool TypedWordBuffer::EndsWith(const char*)
{
    return false;
}

const std::string& TypedWordBuffer::Contents()
{
    return TypedWords();
}

void TypedWordBuffer::Clear()
{
    TypedWords().clear();
}

} // namespace Zest
