# i686-linux-gnu: built with Debian's cross compiler; runs natively on x86-64, through the cross
# libraries' own loader, so that no 32-bit libraries need to be installed in the system.
set(CYLMASS_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/LinuxCross.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/i686-linux-gnu/lib/ld-linux.so.2 --library-path /usr/i686-linux-gnu/lib)
