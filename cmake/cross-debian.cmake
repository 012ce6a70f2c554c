# Shared by the toolchain files beside it: a Debian cross toolchain for PIP_RUSH_TRIPLET, with
# the target's libraries from Debian's multiarch packages (libtelnet-dev:ARCH and the like)
# and the target's programs run through qemu-user, so that the build can run its own tools
# (the message library compiler) and ctest the unit tests.
# Another processor than the build machine's makes it a cross build.
if(NOT CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL CMAKE_SYSTEM_PROCESSOR)
  set(CMAKE_SYSTEM_NAME Linux)
endif()
set(CMAKE_C_COMPILER ${PIP_RUSH_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PIP_RUSH_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${PIP_RUSH_TRIPLET})

# Headers and libraries of the target only; programs (pkg-config, cmake) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PIP_RUSH_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${PIP_RUSH_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

if(PIP_RUSH_QEMU)
  find_program(PIP_RUSH_QEMU_PROGRAM ${PIP_RUSH_QEMU} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PIP_RUSH_QEMU_PROGRAM})
endif()
