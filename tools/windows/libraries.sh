# How each library the game uses is cross-built for Windows from Debian's sources, as lean as the
# game allows: shared libraries (one DLL each, its licence beside it in the zip), no tests,
# programs or examples. Sourced by tools/windows/build, which sets $prefix, $src, $work, $jobs
# and $toolchain; a change to this file builds the libraries anew.

# The source packages, in build order (zlib's source gives minizip, which Assimp reads zips with;
# zlib itself is MinGW's zlib1.dll, from libz-mingw-w64).
LIBRARY_SOURCES=(zlib freetype libsdl2 libsdl2-ttf openal-soft libsndfile assimp libepoxy imgui libstb)

cmake_library() { # name source-folder cmake-options...
  local name="$1" source="$2"
  shift 2
  cmake -S "$source" -B "$work/$name" -G Ninja --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_SHARED_LINKER_FLAGS=-s -DBUILD_SHARED_LIBS=ON -Wno-dev "$@" >"$work/$name.log" 2>&1 &&
    cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/$name" >>"$work/$name.log" 2>&1
}

licence() { # name files...: the licence texts the zip carries for the library
  local name="$1"
  shift
  mkdir -p "$prefix/licences/$name"
  cp "$@" "$prefix/licences/$name/"
}

build_zlib() {
  # The minizip reader from zlib's source, into Assimp; zlib itself is MinGW's.
  local s="$src/zlib/contrib/minizip" out="$work/minizip"
  mkdir -p "$out" "$prefix/include/minizip" "$prefix/lib/pkgconfig"
  for file in ioapi unzip iowin32; do
    ccache x86_64-w64-mingw32-gcc-posix -O2 -c "$s/$file.c" -o "$out/$file.o"
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libminizip.a" "$out"/*.o
  cp "$s"/{ioapi,unzip,iowin32}.h "$prefix/include/minizip/"
  cat >"$prefix/lib/pkgconfig/minizip.pc" <<EOF
Name: minizip
Description: zip reader from zlib's sources
Version: 1.0
Cflags: -I$prefix/include/minizip
Libs: -L$prefix/lib -lminizip -lz
EOF
  licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright
}

build_freetype() {
  cmake_library freetype "$src/freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON &&
    licence freetype "$src/freetype/LICENSE.TXT" "$src/freetype/docs/FTL.TXT"
}

build_libsdl2() {
  cmake_library sdl2 "$src/libsdl2" -DSDL_TEST=OFF -DSDL_SHARED=ON -DSDL_STATIC=OFF &&
    licence sdl2 "$src/libsdl2/LICENSE.txt"
}

build_libsdl2-ttf() {
  cmake_library sdl2-ttf "$src/libsdl2-ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF \
    -DSDL2TTF_HARFBUZZ=OFF &&
    licence sdl2_ttf "$src/libsdl2-ttf/LICENSE.txt"
}

build_openal-soft() {
  # The Windows outputs and the wave writer (a test sends the mix to a file); no programs.
  # Its headers declare tables without extern, which GCC 10 and later take for definitions
  # unless told that C's common symbols are meant.
  cmake_library openal "$src/openal-soft" -DALSOFT_UTILS=OFF -DALSOFT_EXAMPLES=OFF \
    -DALSOFT_TESTS=OFF -DALSOFT_NO_CONFIG_UTIL=ON -DALSOFT_BACKEND_WASAPI=ON \
    -DALSOFT_BACKEND_DSOUND=ON -DALSOFT_BACKEND_WINMM=ON -DALSOFT_BACKEND_WAVE=ON \
    -DALSOFT_REQUIRE_WASAPI=ON -DALSOFT_REQUIRE_DSOUND=ON -DALSOFT_REQUIRE_WINMM=ON \
    -DALSOFT_CONFIG=OFF -DALSOFT_HRTF_DEFS=OFF -DALSOFT_AMBDEC_PRESETS=OFF \
    -DCMAKE_C_FLAGS=-fcommon &&
    licence openal-soft "$src/openal-soft/COPYING"
}

build_libsndfile() {
  # The game reads WAV only: no external codecs.
  cmake_library sndfile "$src/libsndfile" -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF \
    -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF \
    -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_MANPAGES=OFF &&
    licence libsndfile "$src/libsndfile/COPYING"
}

build_assimp() {
  # The X importer alone; Debian's sources take utf8cpp (headers only) from the system, and the
  # patch that makes them take Draco (for glTF) from it too is taken back: the X importer has no use
  # for it, and there is no Draco for Windows.
  local draco="$src/assimp/debian/patches/use-system-libdraco.patch"
  if [[ -f "$draco" ]] && grep -q 'find_package(draco' "$src/assimp/code/CMakeLists.txt"; then
    patch -d "$src/assimp" -R -p1 -s <"$draco"
  fi
  # Debian's sources leave out the DLL's version resource, which the build names: a bare one in
  # its place.
  local resource="$src/assimp/code/res/assimp.rc"
  if [[ ! -e "$resource" ]]; then
    mkdir -p "$(dirname "$resource")"
    printf '1 VERSIONINFO\nFILEVERSION 5,2,5,0\nPRODUCTVERSION 5,2,5,0\nBEGIN\nEND\n' >"$resource"
  fi
  cmake_library assimp "$src/assimp" -DASSIMP_BUILD_ALL_IMPORTERS_BY_DEFAULT=OFF \
    -DASSIMP_BUILD_X_IMPORTER=ON -DASSIMP_NO_EXPORT=ON -DASSIMP_BUILD_ALL_EXPORTERS_BY_DEFAULT=OFF \
    -DASSIMP_BUILD_TESTS=OFF -DASSIMP_BUILD_ASSIMP_TOOLS=OFF -DASSIMP_BUILD_SAMPLES=OFF \
    -DASSIMP_BUILD_ZLIB=OFF -DASSIMP_WARNINGS_AS_ERRORS=OFF -DASSIMP_INSTALL_PDB=OFF \
    -DASSIMP_BUILD_DRACO=OFF -DCMAKE_CXX_FLAGS="-isystem /usr/include/utf8cpp" \
    -DCMAKE_SHARED_LINKER_FLAGS="-s -L$prefix/lib" &&
    licence assimp "$src/assimp/LICENSE"
}

build_libepoxy() {
  meson setup "$work/epoxy" "$src/libepoxy" --cross-file "$meson_cross" --prefix "$prefix" \
    --buildtype release --strip -Dtests=false -Ddocs=false -Dglx=no -Degl=no -Dx11=false \
    >"$work/epoxy.log" 2>&1 &&
    ninja -C "$work/epoxy" -j"$jobs" install >>"$work/epoxy.log" 2>&1 &&
    licence libepoxy "$src/libepoxy/COPYING"
}

build_imgui() {
  # Compiled into the game from its sources (the core and the SDL2 and OpenGL 3 backends).
  licence imgui "$src/imgui/LICENSE.txt"
}

build_libstb() {
  # Headers; the game's Windows build compiles the implementations it uses.
  licence stb "$src/libstb/LICENSE"
}
