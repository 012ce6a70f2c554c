# 64-bit Windows (x64), cross-built with Debian's mingw-w64:
# cmake --toolchain cmake/x86_64-w64-mingw32.cmake
# The posix thread model of mingw-w64 gives std::thread and std::mutex; the programs are
# linked static, so nothing of mingw needs to sit beside them. The build runs its own tools
# (the message library compiler) and ctest the unit tests through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PIP_RUSH_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PIP_RUSH_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PIP_RUSH_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PIP_RUSH_TRIPLET}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_FIND_ROOT_PATH /usr/${PIP_RUSH_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
