#pragma once
// A short string shown to the player, such as a heads-up text. Components below the HUD set one
// (a sound's "+" while it plays) without knowing how it is drawn.
class iLabel {
public:
    // Stores a copy of the string; null clears it.
    virtual void set(const wchar_t* text) = 0;

protected:
    ~iLabel() = default;
};
