# The libraries of the Windows build, cross-built by tools/windows/build into
# QUORVEL_WINDOWS_LIBRARIES (its prefix/ and src/), under the names the Linux build finds them by
# through pkg-config, so that every folder's CMakeLists links the same targets on both.
set(QUORVEL_WINDOWS_LIBRARIES "" CACHE PATH "The libraries tools/windows/build made")
set(prefix ${QUORVEL_WINDOWS_LIBRARIES}/prefix)
set(sources ${QUORVEL_WINDOWS_LIBRARIES}/src)
if(NOT EXISTS ${prefix}/include/SDL2/SDL.h)
    message(FATAL_ERROR "No cross-built libraries in '${QUORVEL_WINDOWS_LIBRARIES}': run tools/windows/build")
endif()

# SDL keeps main as it is: the game's main needs nothing of SDL's start-up on Windows.
add_compile_definitions(SDL_MAIN_HANDLED)
# Windows' own names (min, max, ...) stay out of the game's code.
add_compile_definitions(NOMINMAX WIN32_LEAN_AND_MEAN)

# Only the libraries' own pkg-config files, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${prefix}/lib/pkgconfig:${prefix}/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# libepoxy's pkg-config file asks for a gl package, which Windows (opengl32.dll) has none of.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
set_target_properties(PkgConfig::EPOXY PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
    INTERFACE_LINK_LIBRARIES ${prefix}/lib/libepoxy.dll.a)
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

# SDL's pkg-config file renames main for SDL2main; its CMake package does not.
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
add_library(PkgConfig::SDL2 ALIAS SDL2::SDL2)
add_library(PkgConfig::SDL2TTF ALIAS SDL2_ttf::SDL2_ttf)

# stb: headers from its sources, and the implementations the game uses compiled once.
add_library(quorvel_stb STATIC ${CMAKE_CURRENT_LIST_DIR}/Stb.c)
target_include_directories(quorvel_stb SYSTEM PUBLIC ${sources}/libstb)
add_library(PkgConfig::STB ALIAS quorvel_stb)

# Dear ImGui's core from its sources; the dialog compiles the SDL2 and OpenGL 3 backends.
set(IMGUI_INCLUDE_DIRS ${sources}/imgui)
add_library(quorvel_imgui STATIC ${sources}/imgui/imgui.cpp ${sources}/imgui/imgui_draw.cpp
    ${sources}/imgui/imgui_tables.cpp ${sources}/imgui/imgui_widgets.cpp)
target_include_directories(quorvel_imgui SYSTEM PUBLIC ${sources}/imgui)
add_library(PkgConfig::IMGUI ALIAS quorvel_imgui)
set(QUORVEL_IMGUI_BACKEND_SOURCES ${sources}/imgui/backends CACHE PATH "" FORCE)

# No fontconfig: the game carries its typeface (platform/FontsWindows.cpp).
add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

set(QUORVEL_WINDOWS_PREFIX ${prefix})
# ctest runs the Windows programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
