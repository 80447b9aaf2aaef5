#include "platform/MessageBox.h"

#include "core/Error.h"
#include "platform/MessageBoxSeam.h"

#include <SDL.h>

namespace {

void showSdlBox(WindowHandle owner, const wchar_t* caption, const wchar_t* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, narrow(caption).c_str(), narrow(text).c_str(),
                             owner);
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
