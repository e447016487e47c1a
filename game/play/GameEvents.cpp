// The game screen's event messages.
#include "game/play/GameEvents.h"

#include "game/play/Game.h"
#include "game/ui/LytFile.h"

namespace Zest {

namespace {

constexpr EventMessageLine Line(const char* text, ResourceId font, int32_t x, int32_t y, int32_t start)
{
    EventMessageLine line;
    line.text = text;
    line.font = font;
    line.x = x;
    line.y = y;
    line.start = start;
    return line;
}

// Takes exactly three lines, so a shorter message passes kNone for the rest. The flag defaults to
// false because it is only set for the secret, which has its own animations.
constexpr EventMessage Message(EventMessageLine first, EventMessageLine second, EventMessageLine third,
                               int32_t endState, bool secret = false)
{
    EventMessage message;
    message.lines[0] = first;
    message.lines[1] = second;
    message.lines[2] = third;
    message.endState = endState;
    message.secret = secret;
    return message;
}

// Its null text is what ShowEventMessage tests to empty a group.
constexpr EventMessageLine kNone{};

// By GameEvent.
constexpr EventMessage kEventMessages[GameEventCount] = {
    Message(Line("lost_life", RESID_FONT_STAGE, 400, 280, -1), Line("try_again", RESID_FONT_GENERAL, 400, 320, -1),
            kNone, EndLostLife),
    Message(Line("game_timeout", RESID_FONT_STAGE, 400, 280, -1),
            Line("try_again", RESID_FONT_GENERAL, 400, 320, -1), kNone, EndTimeOut),
    Message(Line("game_item_gather0", RESID_FONT_STAGE, 400, 260, -1),
            Line("game_item_gather1", RESID_FONT_STAGE, 400, 320, -1),
            Line("try_again", RESID_FONT_GENERAL, 400, 380, -1), EndItemsGathered),
    Message(Line("game_over", RESID_FONT_STAGE, 400, 280, 5000), Line("try_again", RESID_FONT_GENERAL, 400, 320, 5000),
            kNone, EndGameOver),
    Message(Line("game_win", RESID_FONT_STAGE, 400, 280, 5000), Line("try_again", RESID_FONT_GENERAL, 400, 320, 5000),
            kNone, EndGameWin),
    Message(Line("level_up", RESID_FONT_STAGE, 400, 280, 5000), Line("try_again", RESID_FONT_GENERAL, 400, 320, 5000),
            kNone, EndLevelUp),
    Message(Line("secret1", RESID_FONT_STAGE, 400, 450, 1300), Line("secret2", RESID_FONT_STAGE, 400, 500, 1500), kNone,
            kEndStateUnchanged, true),
};

} // namespace

// The reference points into the constant table, so it stays valid and the caller owns nothing.
const EventMessage& GetEventMessage(GameEvent event)
{
    // A value outside the table, such as -1 or GameEventCount (7), falls back to entry 0, the lost
    // life, instead of reading past the array.
    const int32_t index = event >= 0 && event < GameEventCount ? event : EventLostLife;
    return kEventMessages[index];
}

// The end state is set in the same call that starts the letters, so IsLevelEnding already answers
// true while the message is still appearing.
void ShowEventMessage(cGame& game, GameEvent event)
{
    const EventMessage& message = GetEventMessage(event);
    const LetterAnim appear = message.secret ? SecretAppear() : MessageAppear();
    const LetterAnim disappear = message.secret ? SecretDisappear() : MessageDisappear();
    // Line i goes to letter group i. The bound is the group count, so it must not exceed
    // kEventLineCount; both are 3.
    for (int32_t i = 0; i < kLetterGroupCount; ++i) {
        LetterText& group = game.mLetterGroups[i];
        const EventMessageLine& line = message.lines[i];
        if (line.text == nullptr) {
            // Emptied rather than reset: idle letters would count as neither
            // shown nor gone, and a secret found during the three-line coin
            // goal message would then hold the level's end for ever.
            group.letters.clear();
            continue;
        }
        // Each line keeps its own leaving time: the secret's first line leaves at 1300 ms and its
        // second at 1500, 200 ms later.
        group.Set(GetLytText(line.text), ResourceFont(line.font), line.x, line.y, line.start, appear, disappear);
        group.StartAppear();
    }
    // A secret found after a lost life replaces the text on screen but leaves EndLostLife pending,
    // so the level still ends.
    if (message.endState != kEndStateUnchanged)
        game.mEndState = message.endState;
}

} // namespace Zest
