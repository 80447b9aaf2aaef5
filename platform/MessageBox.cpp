#include "platform/MessageBox.h"

#include "core/Error.h"
#include "platform/MessageBoxSeam.h"

#include <SDL.h>

#include <cstdio>

namespace {

void showSdlBox(WindowHandle owner, const wchar_t* caption, const wchar_t* text) {
    // With no display to show a box on, the terminal that started the game is the one place left.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, narrow(caption).c_str(),
                                 narrow(text).c_str(), owner) != 0)
        std::fprintf(stderr, "%s: %s\n", narrow(caption).c_str(), narrow(text).c_str());
}
MessageBoxPresenter presenter = showSdlBox;

} // namespace

void showErrorBox(WindowHandle owner, const wchar_t* caption, const wchar_t* text) {
    presenter(owner, caption, text);
}

MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter replacement) {
    const MessageBoxPresenter previous = presenter;
    presenter = replacement ? replacement : showSdlBox;
    return previous;
}
