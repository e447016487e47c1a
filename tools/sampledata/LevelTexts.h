#pragma once
// The names the level part's files use that the layout file must carry:
// the text keys (tutorial hints, story lines, scene texts, level names on
// the map) with their texts, and the image keys of the resource table that
// "DATA\game_menu.ini" and "DATA\TUTORIAL\tutorial.ini" name, with the
// sizes the HUD and the plates are laid out for. The layout part can take
// them from here.

namespace sampledata::levels {

struct LevelText {
    const char* key;
    const char* text;
};

inline constexpr LevelText kLevelTexts[] = {
    // Tutorial hints: the characters in the levels and the map points' tips.
    {"tu_jump", "Hold the right arrow to run. Press Space to jump over the ditch!"},
    {"tu_double_jump", "Press Space again in the air to jump a second time, higher."},
    {"tu_rope", "Walk to the rope ladder and press the up arrow to climb it."},
    {"tu_jumpad", "Jump onto the pad: it throws you high into the air."},
    {"tu_bonus_level", "A bonus level: collect every coin before the time runs out."},
    {"tu_swim", "In water, swim with the arrows. Come up for air before the bar runs out!"},
    {"tu_timed_bonus", "Take the snowflake: for a while every enemy stands frozen."},
    {"tu_checkpoint", "Wake the sleeping cat: after a fall you start again from here."},
    // The story before 1-2 ("DATA\STORY\story1-2.ini").
    {"story1_2_0", "Hoo! A wall stands in your way, little cat."},
    {"story1_2_1", "It is far too high for one jump."},
    {"story1_2_2", "Then jump twice! Press jump again while you fly."},
    // The epilogues of the ending.
    {"epilog0_0", "You crossed both islands, brave cat."},
    {"epilog0_1", "It was a long way home."},
    {"epilog1_0", "And every star I found is still shining."},
    {"epilog1_1", "They will light the way for the next traveller."},
    {"epilog2_0", "Rest now. The map will wait for you."},
    {"epilog2_1", "Until the next adventure!"},
    // The intro's and the ending's slides.
    {"scene_text0", "Once upon a time a curious cat left home."},
    {"scene_text1", "The road led over green hills towards the sea."},
    {"scene_text2", "And the stars promised a great adventure."},
    {"final_text0", "At last the cat came home."},
    {"final_text1", "The road behind was full of friends."},
    {"final_text2", "And the stars shone over the little house."},
    // The diamonds' slides.
    {"diamond_red_text", "The red diamond glows in your paws."},
    {"diamond_yellow_text", "The yellow diamond shines like the sun."},
    {"diamond_green_text", "The green diamond smells of spring."},
    {"diamond_blue_text", "The blue diamond is cool as the sea."},
    {"diamond_magenta_text", "The last diamond sparkles with every colour."},
    // Level names on the map ("map<world>-<level>").
    {"map1-1", "First Steps"},
    {"map1-2", "The High Wall"},
    {"map1-3", "Rope and Pad"},
    {"map1-4", "Coin Meadow"},
    {"map2-1", "The Pool"},
    {"map2-2", "Frozen Foes"},
    {"map2-3", "The Last Climb"},
};

struct LevelImageKey {
    const char* key;
    int width;
    int height;
    const char* use;
};

inline constexpr LevelImageKey kLevelImageKeys[] = {
    {"hud_time_plate", 110, 40, "bonus level: the time's plate (with the coin counter)"},
    {"hud_item_plate", 110, 40, "bonus level: the coin counter's plate"},
    {"hud_star_plate", 110, 40, "the lucky-star counter's plate, top right"},
    {"hud_life", 32, 32, "lives icon"},
    {"hud_score", 32, 32, "score icon"},
    {"hud_hit", 24, 24, "one picture of the health row"},
    {"hud_level", 32, 32, "level icon, bottom left"},
    {"hud_air_bar", 188, 12, "the air bar (filled)"},
    {"hud_air_back", 208, 28, "the panel behind the air bar"},
    {"hud_bonus_plate", 90, 48, "a running timed bonus's plate"},
    {"tutorial_plate", 400, 160, "the tutorial plate in a level and on the loading screen"},
};

} // namespace sampledata::levels
