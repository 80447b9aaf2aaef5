#pragma once
// A shared store filled as the display and joystick enumerations fill it, an engine that runs
// that enumeration when the dialog interrogates it, a sound directory of chosen files, and a
// recorder for the dialog's error boxes.
#include "core/Error.h"
#include "dialog/DialogInput.h"
#include "dialog/UserDialog.h"
#include "dialog/UserDialogSeam.h"
#include "engine/Engine.h"
#include "platform/MessageBoxSeam.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct RecordedBox {
    WindowHandle owner;
    std::wstring caption;
    std::wstring text;
};
inline std::vector<RecordedBox> recordedBoxes;
inline void recordBox(WindowHandle owner, const wchar_t* caption, const wchar_t* text) {
    recordedBoxes.push_back({owner, caption, text});
}

// An engine whose interrogation runs what the test says the machine offers.
class EnumeratingEngine : public iEngine {
public:
    std::function<void()> enumerate;
    std::function<void()> onReset;
    std::function<void()> onRestore;
    int interrogations = 0;
    WindowHandle interrogatedWith = nullptr;
    int restores = 0;
    int suspends = 0;

    bool interrogate(WindowHandle hwnd) override {
        ++interrogations;
        interrogatedWith = hwnd;
        if (enumerate)
            enumerate();
        return true;
    }
    void reset() override {
        if (onReset)
            onReset();
    }
    void switchFullScreen() override {}
    void restore() override {
        ++restores;
        if (onRestore)
            onRestore();
    }
    int run() override { return 0; }
    void resize() override {}
    bool isActive() override { return false; }
    void suspend() override { ++suspends; }
    void Delete() override {}
};

// What the display enumeration writes: adapters, and the mode texts of each adapter and format.
struct Machine {
    std::vector<std::wstring> adapters;
    int modeCount = 0;
    int formatCount = 0;
    struct ModeText {
        int adapter, mode, format;
        std::wstring text;
    };
    std::vector<ModeText> modes;
    std::vector<std::wstring> controllers;
    struct Button {
        int controller, button;
        std::wstring name;
    };
    std::vector<Button> buttons;

    void writeTo(iContext* context) const {
        context->set(AdapterCount, static_cast<int>(adapters.size()));
        for (size_t a = 0; a < adapters.size(); ++a)
            context->setString(Adapters, static_cast<int>(a), adapters[a].c_str());
        context->set(ModeCount, modeCount);
        context->set(FormatCount, formatCount);
        for (const ModeText& m : modes)
            context->setString(Modes, (m.adapter * modeCount + m.mode) * formatCount + m.format,
                               m.text.c_str());
        context->set(ControllerCount, static_cast<int>(controllers.size()));
        for (size_t c = 0; c < controllers.size(); ++c)
            context->setString(Controllers, static_cast<int>(c), controllers[c].c_str());
        for (const Button& b : buttons)
            context->setString(Triggers, b.controller * MAX_BUTTONS + b.button, b.name.c_str());
    }
};

class DialogFixture : public ::testing::Test {
protected:
    iContext* context = nullptr;
    iUserDialog* userDialog = nullptr;
    EnumeratingEngine engine;
    Machine machine;
    MessageBoxPresenter previousPresenter = nullptr;

    void SetUp() override {
        recordedBoxes.clear();
        std::filesystem::remove_all("resources");
        std::filesystem::remove("error.log");
        context = CreateContext();
        userDialog = createDialog();
        engine.enumerate = [this] { machine.writeTo(context); };
        // The game window, when a test opens one, reaches the engine by its address.
        setEngineAddress(&engine);
        previousPresenter = setMessageBoxPresenter(recordBox);
    }
    // The dialog as the engine makes it: asking the engine to enumerate before it fills its lists.
    iUserDialog* createDialog() {
        return CreateUserDialog(nullptr, context,
                                [this](WindowHandle window) { return engine.interrogate(window); });
    }
    void TearDown() override {
        setMessageBoxPresenter(previousPresenter);
        setSoundDirectory(nullptr);
        setEngineAddress(nullptr);
        userDialog->Delete();
        context->Delete();
        std::filesystem::remove_all("resources");
    }

    static void makeSoundFiles(const std::vector<std::string>& names) {
        std::filesystem::create_directories("resources/audio");
        for (const std::string& name : names) {
            std::FILE* const file = std::fopen(("resources/audio/" + name).c_str(), "w");
            ASSERT_NE(file, nullptr);
            std::fclose(file);
        }
    }

    static std::vector<std::wstring> logLines() {
        std::vector<std::wstring> lines;
        std::FILE* const log = std::fopen("error.log", "r");
        if (!log)
            return lines;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, log)) {
            std::string line(buffer);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            lines.emplace_back(line.begin(), line.end());
        }
        std::fclose(log);
        return lines;
    }
};

inline std::vector<std::wstring> itemTexts(const DialogModel& dialog, int id) {
    std::vector<std::wstring> texts;
    for (int i = 0; i < dialog.count(id); ++i)
        texts.emplace_back(dialog.itemText(id, i));
    return texts;
}

inline std::vector<int> itemData(const DialogModel& dialog, int id) {
    std::vector<int> data;
    for (int i = 0; i < dialog.count(id); ++i)
        data.push_back(dialog.itemData(id, i));
    return data;
}

inline std::wstring selectedText(const DialogModel& dialog, int id) {
    const wchar_t* const text = dialog.itemText(id, dialog.selection(id));
    return text ? text : L"";
}

// The dialog as show() opens it, without a window: the procedure initialises it and the first
// tab stop takes the focus. A dialog left open is cancelled at the end, as closing it would.
struct OpenDialog {
    DialogModel model = dialogTemplate();
    DialogInput input{model};
    explicit OpenDialog(bool focus = true) {
        DialogProcedure(&model, DialogMessage::INIT_DIALOG);
        if (focus)
            input.focusFirst();
    }
    ~OpenDialog() {
        if (!model.ended)
            DialogProcedure(&model, DialogMessage::COMMAND, CANCEL_BUTTON, Notification::CLICKED);
    }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    // The player picks the item with this text from the list.
    void choose(int id, const wchar_t* text) {
        const int index = model.findExact(id, text);
        ASSERT_NE(index, LIST_ERROR) << narrow(text);
        input.choose(id, index);
    }
    void go() { input.press(GO_BUTTON); }
};
