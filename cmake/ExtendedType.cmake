# Which extended type the build uses: the x87 long double where the target has it, else the
# software type, which CYLMASS_SOFT_EXTENDED forces so that it is built and tested on x86 too.
# Sets CYLMASS_HAVE_X87_EXTENDED and CYLMASS_NATIVE_EXTENDED.
option(CYLMASS_SOFT_EXTENDED "Use the software extended type even where long double is the x87 format" OFF)
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([=[
#include <cfloat>
#if !(LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__)))
#error long double is not the x87 extended format
#endif
int main() { return 0; }
]=] CYLMASS_HAVE_X87_EXTENDED)
if(CYLMASS_HAVE_X87_EXTENDED AND NOT CYLMASS_SOFT_EXTENDED)
  set(CYLMASS_NATIVE_EXTENDED ON)
else()
  set(CYLMASS_NATIVE_EXTENDED OFF)
endif()
