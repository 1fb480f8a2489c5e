/*
 * Keeps one process-wide key queue, filled at the back and read from the front; when it is empty,
 * sensing and reading hand control to a replaceable hook that may push more.
 */
#include "platform/keybios.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace pc {
namespace {

std::deque<KeyData>& buffer()
{
    static std::deque<KeyData> keys;
    return keys;
}

std::function<void()>& idle_hook()
{
    static std::function<void()> hook;
    return hook;
}

// Waiting for a key with nothing that could ever deliver one would hang.
void idle()
{
    if (!idle_hook()) {
        std::fputs("keyboard read with no input attached\n", stderr);
        std::abort();
    }
    idle_hook()();
}

}  // namespace

void kb_push(KeyData key) { buffer().push_back(key); }

void kb_push_text(const char* bytes)
{
    for (const char* p = bytes; *p; ++p)
        kb_push({0, static_cast<std::uint8_t>(*p)});
}

void kb_flush() { buffer().clear(); }

int kb_sense()
{
    if (buffer().empty())
        idle();
    // Looks again, because the hook may have pushed a key.
    return buffer().empty() ? 0 : 1;
}

KeyData kb_read()
{
    // The hook may return without a key, so it runs again until one arrives.
    while (buffer().empty())
        idle();
    KeyData key = buffer().front();
    buffer().pop_front();
    return key;
}

void kb_set_idle(std::function<void()> hook) { idle_hook() = std::move(hook); }

}  // namespace pc
