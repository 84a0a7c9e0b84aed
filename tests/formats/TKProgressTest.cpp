/*
 * Checks the status texts that progress objects leave on a scripted desktop.
 */
#include "formats/TKProgress.h"

#include <gtest/gtest.h>

#include "frontend/TKScriptedDesktop.h"

TEST(TKProgress, ShowsCountWithOrWithoutTotalAndClearsAtTheEnd)
{
    TKScriptedDesktop desktop;
    {
        TKProgress writing(&desktop, "Writing", 10);
        writing.Update(3);
        TKProgress reading(&desktop, "Notes Read", 0);
        reading.Update(3);
        TKProgress longLabel(&desktop, std::string(80, 'L'), 0);
        longLabel.Update(1);
    }
    // Three objects with three texts each: an empty one at the start, one for the update, an empty
    // one at the end.
    ASSERT_EQ(desktop.StatusTexts.size(), 9u);
    EXPECT_EQ(desktop.StatusTexts[0], "");
    EXPECT_EQ(desktop.StatusTexts[1], "Writing: 3/10");
    EXPECT_EQ(desktop.StatusTexts[3], "Notes Read: 3");
    // The 80-letter label is cut to 63 characters, leaving no room for the count.
    EXPECT_EQ(desktop.StatusTexts[5], std::string(63, 'L'));
    EXPECT_EQ(desktop.StatusTexts.back(), "");
}
