# What every cross toolchain file shares: Debian's cross compilers for CYLMASS_CROSS_TRIPLE, whose
# libraries and headers live in /usr/<triple>, and the programs built run through
# CMAKE_CROSSCOMPILING_EMULATOR, so that gtest_discover_tests and ctest can run them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${CYLMASS_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${CYLMASS_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${CYLMASS_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
