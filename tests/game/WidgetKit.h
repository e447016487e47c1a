#pragma once
// What the widget tests share: a listener that writes down every event, a
// font whose characters have known widths (registered in the game's
// resource table under "FONT_GENERAL"), and a root that widgets hang from.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/Object.h"
#include "media/fonts/Font.h"
#include "world/ResourceIds.h"

namespace widgetkit {

class EventLog : public sListener {
public:
    void OnClick(std::string name) override { mEvents.push_back("click " + name); }
    void OnCommand(std::string name) override { mEvents.push_back("command " + name); }
    void OnCheck(std::string name, bool checked) override
    {
        mEvents.push_back("check " + name + (checked ? " on" : " off"));
    }
    void OnBarChanged(std::string name, float value) override
    {
        mEvents.push_back("bar " + name + " " + std::to_string(value));
    }
    void OnSelect(std::string list, std::string item) override { mEvents.push_back("select " + list + " " + item); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        events.swap(mEvents);
        return events;
    }

    std::vector<std::string> mEvents;
};

// 'i' is 4 pixels wide, 'W' 10, every other byte 6; ascent 12, height 20.
class WidthFont : public Zest::Font {
public:
    WidthFont()
    {
        mAscent = 12;
        mHeight = 20;
    }
    int32_t CharWidth(char c) override { return c == 'i' ? 4 : c == 'W' ? 10 : 6; }
    int32_t StringWidth(const std::string& text) override
    {
        int32_t width = 0;
        for (char c : text)
            width += CharWidth(c);
        return width;
    }
    void DrawString(Zest::Graphics*, int32_t x, int32_t y, const std::string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        mDrawn.push_back(text + "@" + std::to_string(x) + "," + std::to_string(y) + " a" + std::to_string(color.mAlpha));
    }
    Zest::Font* Duplicate() override { return new WidthFont(*this); }

    std::vector<std::string> mDrawn;
};

// Registers a WidthFont as "FONT_GENERAL" for the test's life, and gives a
// root object for widgets to hang from.
class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetResourceIdGlobals();
        FONT_GENERAL = &mFont;
    }
    void TearDown() override { ResetResourceIdGlobals(); }

    // Gives the object the root as parent and the log as listener, and keeps
    // it for the test.
    template <class T>
    T* Adopt(std::unique_ptr<T> object)
    {
        object->mParent = &mRoot;
        object->mListener = &mLog;
        object->mVisible = true;
        T* raw = object.get();
        mOwned.push_back(std::move(object));
        return raw;
    }

    WidthFont mFont;
    sMenu mRoot;
    EventLog mLog;
    std::vector<std::unique_ptr<sObject>> mOwned;
};

} // namespace widgetkit
