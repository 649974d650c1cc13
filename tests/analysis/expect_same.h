#pragma once

#include <gtest/gtest.h>

#include <cmath>

// Same double, or both NaN; zeros must agree in sign.
inline void expect_same(double actual, double expected)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << actual;
        return;
    }
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << actual;
}
