#pragma once
// The game's wave files under resources/audio, by what they are: the asset generator writes them
// under these names, the settings start from them and the captions know them by them.

namespace sounds {

inline constexpr const wchar_t* BACKGROUND = L"background.wav";
inline constexpr const wchar_t* MOANS = L"mallowby__Zombieme.wav";
inline constexpr const wchar_t* BROADCAST = L"Brisken_zombie_news_slower.wav";
inline constexpr const wchar_t* TEARING = L"tolmer__rip_tear_FLESH_.wav";
inline constexpr const wchar_t* GAME_OVER = L"gameover.wav";

} // namespace sounds
