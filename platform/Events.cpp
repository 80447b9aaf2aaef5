#include "platform/Events.h"

#include <array>
#include <cstdint>

namespace {

constexpr int MAX_SINKS = 8;
std::array<iEventSink*, MAX_SINKS> sinks{};
EventHandler windowHandler = nullptr;

} // namespace

void addEventSink(iEventSink* sink) {
    for (auto& slot : sinks)
        if (slot == sink)
            return;
    for (auto& slot : sinks)
        if (!slot) {
            slot = sink;
            return;
        }
}

void removeEventSink(iEventSink* sink) {
    for (auto& slot : sinks)
        if (slot == sink)
            slot = nullptr;
}

EventHandler setWindowHandler(EventHandler handler) {
    const EventHandler previous = windowHandler;
    windowHandler = handler;
    return previous;
}

void WindowProcedure(const SDL_Event& event) {
    for (iEventSink* const sink : sinks)
        if (sink)
            sink->onEvent(event);
    if (windowHandler)
        windowHandler(event);
}

Uint32 engineEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

void postEngineMessage(EngineMessage message, int code) {
    SDL_Event event{};
    event.type = engineEventType();
    event.user.code = message;
    event.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(code));
    SDL_PushEvent(&event);
}
