/*
 * Compares the small game's whole output in one run, from the loading notice to the farewell.
 */
#include <gtest/gtest.h>

#include "harness.h"

TEST(Smoke, OpeningAndEnd) {
    const auto world = harness::play(harness::smallGame(), "");
    EXPECT_EQ(world.output,
              "PLEASE WAIT FOR THE SECOND PART TO LOAD\n"
              "WELCOME TO GLOAMDEEP\n\nmessage 14\n\nYou are in a test room.\nYou can see a test box\n?\nBYE\n");
}
