#pragma once
// The desktop's clipboard, for text. Text here is UTF-8, as the desktop
// keeps it. SDL hands it to the desktop; headless, it stays in memory where
// tests can read it.
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool IsHeadless() const = 0;
    // Replaces what the clipboard holds; false when it cannot be had. The
    // text ends at its first NUL, as a C string would.
    virtual bool SetText(std::string_view utf8) = 0;
    // False when the clipboard holds no text.
    virtual bool GetText(std::string& out) = 0;
};

// The process-wide clipboard, made by the process's back end
// (platform/Backend.h) at first use. Tests install their own.
Clipboard& GetClipboard();
void SetClipboard(std::unique_ptr<Clipboard> clipboard);
std::unique_ptr<Clipboard> CreateHeadlessClipboard();
// Null when SDL's video is not running.
std::unique_ptr<Clipboard> CreateSdlClipboard();

} // namespace plat
