# Cross-building Varnek for 64-bit Windows on Debian with mingw-w64's
# posix-threads compilers (g++-mingw-w64-x86-64): `make windows` uses it.
# The program is linked statically, so that varnek.exe needs no DLL beyond
# Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARNEK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNEK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNEK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNEK_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VARNEK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Windows 10 and later (the console's API as it is there).
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
