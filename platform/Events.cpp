/*
 * Keeps a fixed table of eight listeners and one window handler, and hands each event to the
 * listeners in slot order before the handler.
 */
#include "platform/Events.h"

#include <array>

namespace {

constexpr int MAX_SINKS = 8;
std::array<iEventSink*, MAX_SINKS> sinks{};
EventHandler windowHandler = nullptr;

} // namespace

void addEventSink(iEventSink* sink) {
    for (auto& slot : sinks)
        if (slot == sink)
            return;
    // A freed slot can lie before the sink's own, so the duplicate check must finish before one is
    // taken.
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

void dispatchEvent(const GameEvent& event) {
    for (iEventSink* const sink : sinks)
        if (sink)
            sink->onEvent(event);
    if (windowHandler)
        windowHandler(event);
}
