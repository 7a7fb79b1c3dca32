# Whether the compiler has unsigned __int128, which the software extended type and the real reading
# use for 64 x 64 -> 128 products and 128-bit remainders. 64-bit targets have it, 32-bit ones do
# not; there calc/extended/Int128.h takes two 64-bit words instead, which CYLMASS_PORTABLE_INT128
# forces so that they are tested on a 64-bit machine too. Sets CYLMASS_USE_PORTABLE_INT128.
option(CYLMASS_PORTABLE_INT128 "Use the portable 128-bit integers even where the compiler has unsigned __int128" OFF)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
unsigned __int128 Product(unsigned long long a, unsigned long long b) { return static_cast<unsigned __int128>(a) * b; }
int main() { return static_cast<int>(Product(3, 5) >> 64); }
]=] CYLMASS_HAVE_INT128)
if(CYLMASS_PORTABLE_INT128 OR NOT CYLMASS_HAVE_INT128)
  set(CYLMASS_USE_PORTABLE_INT128 ON)
  if(CYLMASS_HAVE_INT128)
    message(STATUS "128-bit integers: two 64-bit words (CYLMASS_PORTABLE_INT128 is on)")
  else()
    message(STATUS "128-bit integers: two 64-bit words (${CMAKE_CXX_COMPILER} has no unsigned __int128 for this target)")
  endif()
else()
  set(CYLMASS_USE_PORTABLE_INT128 OFF)
  message(STATUS "128-bit integers: the compiler's unsigned __int128")
endif()
