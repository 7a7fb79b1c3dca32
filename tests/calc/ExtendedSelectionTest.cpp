// The build's choice of extended type: a build that asks for the software type must really test
// it, and the x87-only code must know which one it has.
#include <gtest/gtest.h>

#include <type_traits>

#include "base/NumericEnvironment.h"
#include "calc/extended/Extended.h"

TEST(ExtendedSelection, TypeFollowsTheBuild)
{
#if defined(CYLMASS_SOFT_EXTENDED)
    EXPECT_TRUE((std::is_same_v<Extended, SoftExtended>));
    EXPECT_EQ(CYLMASS_EXTENDED_IS_X87, 0);
#else
    EXPECT_TRUE((std::is_same_v<Extended, NativeExtended>));
    EXPECT_EQ(CYLMASS_EXTENDED_IS_X87, 1);
#endif
}

TEST(ExtendedSelection, NumericEnvironmentCanBeSet)
{
    SetNumericEnvironment();
    EXPECT_TRUE(NumericEnvironmentIsSet());
}
