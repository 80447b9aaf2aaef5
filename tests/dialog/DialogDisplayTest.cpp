// The real dialog on the X display, driven by a player from outside through xdotool: its look,
// Go and Escape from the keyboard, and the dialog run from inside the game window's handler.
#include "DialogFixture.h"
#include "DialogFrames.h"

#include "dialog/DialogView.h"
#include "engine/Window.h"
#include "platform/Events.h"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string DIALOG_NAME = "'^Group Members: Varrow$'";

// A player at the keyboard, working in the background while show() runs on the test's thread.
// Should the dialog still be up once the player is done, the game's quit message ends it, so
// that a failing test cannot hang.
class Player {
    std::atomic<bool> done{false};
    std::thread thread;

public:
    template <class Steps> explicit Player(Steps steps) {
        thread = std::thread([this, steps] {
            steps();
            for (int i = 0; i < 100 && !done; ++i)
                SDL_Delay(100);
            if (!done)
                postEngineMessage(MESSAGE_QUIT, 0);
        });
    }
    ~Player() { finish(); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    void finish() {
        done = true;
        if (thread.joinable())
            thread.join();
    }
};

int shell(const std::string& command) {
    return std::system(command.c_str());
}

// Waits for the dialog, gives it the keyboard, and lets it draw a few frames with it.
void findDialog() {
    shell("timeout 30 xdotool search --sync --onlyvisible --name " + DIALOG_NAME +
          " windowfocus --sync >/dev/null");
    dialogDraws();
}

class DialogDisplayTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        machine.adapters = {L"Test Screen"};
        machine.modeCount = 2;
        machine.formatCount = 1;
        machine.modes = {{0, 0, 0, L"1920 x 1080 X32"}, {0, 1, 0, L"1280 x 800 X32"}};
        machine.controllers = {L"Virtual Pad"};
        machine.buttons = {{0, 0, L"Button 0"}, {0, 1, L"Button 1"}};
        makeSoundFiles({"background.wav", "gameover.wav", "mallowby__Zombieme.wav"});
    }
    void TearDown() override {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        DialogFixture::TearDown();
    }
};

TEST_F(DialogDisplayTest, EveryControlIsShownAndGoFromTheKeyboardStoresTheChoices) {
    // The game's own window and context, current before the dialog opens.
    SDL_Window* const game = SDL_CreateWindow("game", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    ASSERT_NE(game, nullptr);
    const SDL_GLContext gameContext = SDL_GL_CreateContext(game);
    ASSERT_NE(gameContext, nullptr);
    ASSERT_EQ(SDL_GL_MakeCurrent(game, gameContext), 0);
    SDL_ShowCursor(SDL_DISABLE);
    std::filesystem::remove("dialog.png");
    std::filesystem::remove("opacity.txt");

    Player player([] {
        // Up picks the screen above "Run in a window", which fills the resolutions; six tabs
        // reach the controller list, Down picks the pad, which fills its buttons.
        findDialog();
        shell("xdotool key --delay 80 Up Tab Tab Tab Tab Tab Tab Down");
        dialogDraws();
        shell("import -window root dialog.png"
              " && xprop -name 'Group Members: Varrow' _NET_WM_WINDOW_OPACITY > opacity.txt"
              " && xdotool key Return");
    });
    const bool stored = userDialog->show();
    player.finish();

    EXPECT_TRUE(stored);
    EXPECT_EQ(engine.interrogations, 1);
    EXPECT_NE(engine.interrogatedWith, nullptr) << "interrogated with the dialog's window";
    EXPECT_EQ(context->get(Windowed), 0);
    EXPECT_EQ(context->get(Adapter), 0);
    EXPECT_EQ(context->get(Mode), 0);
    EXPECT_EQ(context->get(Format), 0);
    EXPECT_EQ(context->get(Controller), 0);
    EXPECT_EQ(context->get(Trigger), 0);
    EXPECT_EQ(context->get(ControllerFlags), 0);
    EXPECT_TRUE(recordedBoxes.empty());

    EXPECT_EQ(SDL_GL_GetCurrentContext(), gameContext) << "the game's context is current again";
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), game);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "the game window hides the cursor";

    EXPECT_TRUE(std::filesystem::exists("dialog.png"));
    std::ifstream opacityFile("opacity.txt");
    std::string line;
    std::getline(opacityFile, line);
    const size_t equals = line.find('=');
    ASSERT_NE(equals, std::string::npos) << line;
    const double opacity = std::stod(line.substr(equals + 1)) / 4294967295.0;
    EXPECT_NEAR(opacity, 242.0 / 255.0, 0.001);

    SDL_GL_DeleteContext(gameContext);
    SDL_DestroyWindow(game);
}

TEST_F(DialogDisplayTest, EscapeCancelsAndStoresNothing) {
    context->set(Windowed, 1);
    SDL_ShowCursor(SDL_ENABLE); // the first start: no game window has hidden it yet
    Player player([] {
        findDialog();
        shell("xdotool key --delay 80 Up Escape");
    });
    const bool stored = userDialog->show();
    player.finish();
    EXPECT_FALSE(stored);
    EXPECT_EQ(context->get(Windowed), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "without a game window the cursor stays";
}

TEST_F(DialogDisplayTest, ThePointerChoosesFromTheListsTicksABoxAndPressesGo) {
    // Places in the dialog window's pixels, from the template's dialog units.
    const auto at = [](float x, float y) {
        return std::to_string(static_cast<int>(x * DIALOG_UNIT_X)) + " " +
               std::to_string(static_cast<int>(y * DIALOG_UNIT_Y));
    };
    // Each list opens below itself; its first item follows the closed box (about 12 units high),
    // one item about 10 units below the next.
    const std::vector<std::string> clicks = {at(100, 20),     at(100, 30.5f), at(100, 140),
                                             at(100, 160.5f), at(15, 190),    at(65, 212)};
    Player player([clicks] {
        findDialog();
        // Each click waits for the frames that lay out what the one before opened; the last one,
        // Go, closes the dialog, so nothing is drawn after it.
        for (const std::string& place : clicks) {
            dialogDraws();
            shell("xdotool search --onlyvisible --name " + DIALOG_NAME + " mousemove --window %1 " +
                  place + " click 1");
        }
    });
    const bool stored = userDialog->show();
    player.finish();
    EXPECT_TRUE(stored);
    EXPECT_EQ(context->get(Windowed), 0) << "the screen was chosen";
    EXPECT_EQ(context->get(Controller), 0);
    EXPECT_EQ(context->get(ControllerFlags), 4) << "the pad was chosen and Reverse Y ticked";
}

// The dialog as F1 brings it up: inside the game window's handler, dispatching the reset
// message, with the game window and its context behind it.
class NestedDialogTest : public DialogDisplayTest {
protected:
    iWindow* window = nullptr;
    WindowHandle game = nullptr;
    SDL_GLContext gameContext = nullptr;
    bool inDialog = false;
    bool answered = false;
    bool answer = false;
    std::atomic<bool> secondReset{false};

    void SetUp() override {
        DialogDisplayTest::SetUp();
        context->set(Windowed, 1);
        window = CreateAppWindow(nullptr, SHOW_NORMAL, context);
        game = window->setup();
        ASSERT_NE(game, nullptr);
        gameContext = SDL_GL_CreateContext(game);
        ASSERT_NE(gameContext, nullptr);
        SDL_GL_MakeCurrent(game, gameContext);
        // What the new game window has to say about itself (shown, focused) is heard first.
        int exitCode = 0;
        bool keepGoing = true;
        const Uint64 end = SDL_GetTicks64() + 20000;
        while (SDL_GetKeyboardFocus() != game && SDL_GetTicks64() < end)
            if (!window->processMessage(exitCode, keepGoing))
                SDL_Delay(5);
        ASSERT_EQ(SDL_GetKeyboardFocus(), game) << "the game window never got the keyboard";
        while (window->processMessage(exitCode, keepGoing)) {
        }
        engine.restores = 0;
        engine.suspends = 0;
        engine.onReset = [this] {
            if (inDialog) { // a second F1 while the dialog is up
                EXPECT_FALSE(userDialog->show()) << "one dialog at a time";
                secondReset = true;
                return;
            }
            inDialog = true;
            answer = userDialog->show();
            inDialog = false;
            answered = true;
        };
    }
    void TearDown() override {
        if (gameContext)
            SDL_GL_DeleteContext(gameContext);
        if (window)
            window->Delete();
        DialogDisplayTest::TearDown();
    }

    // The main loop's message pump, until the reset message has been handled.
    void pumpUntilAnswered(int& exitCode, bool& keepGoing) {
        for (int i = 0; i < 2000 && !answered; ++i)
            if (!window->processMessage(exitCode, keepGoing))
                SDL_Delay(5);
    }
};

TEST_F(NestedDialogTest, GameMessagesReachTheGameWhileTheDialogIsUp) {
    int cursorDuringDialog = -1;
    engine.onRestore = [&] { cursorDuringDialog = inDialog ? SDL_ShowCursor(SDL_QUERY) : -2; };
    postEngineMessage(MESSAGE_RESET, 0);
    Player player([this] {
        findDialog();
        postEngineMessage(MESSAGE_ACTIVATE, 1); // the game window's activation, posted
        postEngineMessage(MESSAGE_RESET, 0);    // and another F1
        for (int i = 0; i < 2000 && !secondReset; ++i)
            SDL_Delay(10);
        shell("xdotool key Return");
    });
    int exitCode = -1;
    bool keepGoing = true;
    pumpUntilAnswered(exitCode, keepGoing);
    player.finish();

    ASSERT_TRUE(answered);
    EXPECT_TRUE(secondReset) << "the second F1 never reached the game while the dialog was up";
    EXPECT_TRUE(answer);
    EXPECT_TRUE(keepGoing);
    EXPECT_EQ(engine.restores, 1) << "the activation reached the engine during the dialog";
    EXPECT_EQ(cursorDuringDialog, SDL_ENABLE) << "the cursor is shown while the dialog is up";
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE) << "and hidden again over the game";
    EXPECT_EQ(SDL_GL_GetCurrentContext(), gameContext);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), game);
    EXPECT_EQ(context->get(Windowed), 1);
}

TEST_F(NestedDialogTest, TheCloseBoxCancelsAndAQuitEndsTheDialogAndTheGame) {
    // The close box: the dialog window's close event, sent once the dialog is up.
    engine.onRestore = [&] {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(engine.interrogatedWith);
        SDL_PushEvent(&close);
    };
    postEngineMessage(MESSAGE_RESET, 0);
    {
        Player player([] {
            findDialog();
            postEngineMessage(MESSAGE_ACTIVATE, 1);
        });
        int exitCode = -1;
        bool keepGoing = true;
        pumpUntilAnswered(exitCode, keepGoing);
        player.finish();
        ASSERT_TRUE(answered);
        EXPECT_FALSE(answer);
        EXPECT_TRUE(keepGoing) << "closing the dialog does not end the game";
        EXPECT_EQ(engine.restores, 1);
    }

    // Escape on the game window behind the dialog: the quit ends the dialog and then the game.
    engine.onRestore = nullptr;
    answered = false;
    postEngineMessage(MESSAGE_RESET, 0);
    Player player([] {
        findDialog();
        postEngineMessage(MESSAGE_QUIT, 0);
    });
    int exitCode = -1;
    bool keepGoing = true;
    pumpUntilAnswered(exitCode, keepGoing);
    player.finish();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answer);
    for (int i = 0; i < 100 && keepGoing; ++i)
        window->processMessage(exitCode, keepGoing);
    EXPECT_FALSE(keepGoing) << "the quit message went on to the main loop";
    EXPECT_EQ(exitCode, 0);
}

} // namespace
