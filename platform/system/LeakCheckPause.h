#pragma once
// The checked build's leak check passes over what is allocated while one of
// these stands. Only for a system library's set-up that loses memory of its
// own once a process (fontconfig's first configuration, the GL driver's
// options) and whose frames carry no names a suppression could match
// without hiding every leak that passes through the library, ours among
// them. Nothing at all in a build without the leak check.
#if defined(__SANITIZE_ADDRESS__)
#define ZEST_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEST_LEAK_CHECKS 1
#endif
#endif
#if defined(ZEST_LEAK_CHECKS)
#include <sanitizer/lsan_interface.h>
#endif

namespace plat {

class LeakCheckPause {
public:
    LeakCheckPause()
    {
#if defined(ZEST_LEAK_CHECKS)
        __lsan_disable();
#endif
    }
    ~LeakCheckPause()
    {
#if defined(ZEST_LEAK_CHECKS)
        __lsan_enable();
#endif
    }
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

} // namespace plat
