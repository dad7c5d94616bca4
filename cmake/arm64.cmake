# SPDX-License-Identifier: MIT
# A cross-build for 64-bit ARM on a Debian machine of another processor: the cross compilers
# (crossbuild-essential-arm64), the libraries of arm64 beside the machine's own (multiarch),
# and the tests run under qemu-user. CONTRIBUTING.md gives the commands.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# The build's programs, the tests and the books' packing start through the emulator.
find_program(HEXORA_QEMU qemu-aarch64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${HEXORA_QEMU})

# Tools of this machine, libraries and headers of arm64 only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
