#pragma once
// The messages the game screen shows when the level reports an event: up to
// three lines of animated letters each, their texts (keys of the layout
// file's text table), fonts, centre points and disappear times, and the end
// of the level each event leads to.
#include <cstdint>

#include "world/ResourceIds.h"

namespace Zest {

class cGame;

enum GameEvent : int32_t {
    EventLostLife = 0,
    EventTimeOut = 1,
    EventItemsGathered = 2,
    EventGameOver = 3,
    EventGameWin = 4,  // the final level won
    EventLevelUp = 5,  // any other level won
    EventSecret = 6,
    GameEventCount = 7,
};

// One line; a line without text resets its letter group.
struct EventMessageLine {
    const char* text = nullptr;  // key of the layout file's text table
    ResourceId font = RESOURCE_ID_COUNT;
    int32_t x = 0;  // centre on the 800 x 600 screen
    int32_t y = 0;
    int32_t start = -1;  // group ms at which the letters leave; -1 never
};

inline constexpr int32_t kEventLineCount = 3;
// The end state an event leaves as it was.
inline constexpr int32_t kEndStateUnchanged = -1;

struct EventMessage {
    EventMessageLine lines[kEventLineCount];
    int32_t endState = kEndStateUnchanged;
    bool secret = false;  // the secret's animations, else the message's
};

const EventMessage& GetEventMessage(GameEvent event);

// Replaces whatever the letter groups show by the event's lines, starts
// their appearing and sets the end state.
void ShowEventMessage(cGame& game, GameEvent event);

} // namespace Zest
