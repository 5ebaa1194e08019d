// The crowd's pictures and the sections' strips: how many supporters each
// picture shows, where a supporter's joints land in it, and the runs of
// picture columns a row of people is laid with.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scene/crowd/CrowdPicture.h"
#include "scene/crowd/CrowdRsm.h"

namespace crowd_picture_test {

TEST(CrowdPicture, EachPictureShowsMoreOfTheSideUpToAllEight) {
    struct Case {
        int fill, pictures, index, people;
    } const cases[] = {
        {50, 3, 0, 4}, {50, 3, 1, 6}, {50, 3, 2, 8},  // half full: 4, then halfway to 8, then all
        {30, 3, 0, 2}, {30, 3, 1, 5}, {30, 3, 2, 8},  // 2.4 + 2.8 x index
        {100, 3, 0, 8}, {100, 1, 0, 8},               // a full end shows everybody everywhere
        {60, 1, 0, 4},                                // one picture: 4.8 + 0.1
        {0, 4, 0, 0}, {0, 4, 3, 8},                   // an empty end's nearest picture is still full
        {250, 2, 1, 8},                               // never more than eight
    };
    for (const Case& c : cases)
        EXPECT_EQ(crowd_picture::PeopleInPicture(c.fill, c.pictures, c.index), c.people)
            << c.fill << "% picture " << c.index << " of " << c.pictures;
}

TEST(CrowdPicture, ASupporterStandsInHisSlotFacingTheViewer) {
    // 128 x 64: a slot is 16 pixels of 80 cm, the picture 200 cm high.
    const crowd_picture::Pixel feet = crowd_picture::ToPixel(0.0f, 0.0f, 3, 128, 64);
    EXPECT_FLOAT_EQ(feet.x, 56.0f);  // the middle of slot 3
    EXPECT_FLOAT_EQ(feet.y, 64.0f);  // on the picture's floor
    const crowd_picture::Pixel crown = crowd_picture::ToPixel(0.0f, 200.0f, 3, 128, 64);
    EXPECT_FLOAT_EQ(crown.y, 0.0f);
    // His left hand (+x) is on the picture's right, 20 cm = 4 pixels.
    const crowd_picture::Pixel left = crowd_picture::ToPixel(20.0f, 100.0f, 0, 128, 64);
    EXPECT_FLOAT_EQ(left.x, 8.0f - 4.0f);
    EXPECT_FLOAT_EQ(left.y, 32.0f);
}

TEST(CrowdRsm, ARowIsLaidInRunsOfAtMost32People) {
    using Runs = std::vector<std::array<int, 3>>;  // first person, people, column
    struct Case {
        int people, start;
        Runs runs;
    } const cases[] = {
        {3, 2, {{0, 3, 2}}},
        {32, 5, {{0, 32, 5}}},                          // exactly one run, repeating the picture
        {70, 7, {{0, 32, 7}, {32, 32, 7}, {64, 6, 7}}},  // 32 is four whole pictures: the column holds
        {35, 3, {{0, 32, 3}, {32, 3, 3}}},
        {0, 4, {}},
    };
    CrowdRsm::Run out[8];
    for (const Case& c : cases) {
        const int n = CrowdRsm::Runs(c.people, c.start, out, 8);
        Runs got;
        for (int i = 0; i < n; ++i) got.push_back({out[i].first, out[i].people, out[i].column});
        EXPECT_EQ(got, c.runs) << c.people << " people from column " << c.start;
    }
    // The buffer's size is kept.
    EXPECT_EQ(CrowdRsm::Runs(1000, 6, out, 8), 8);
}

}  // namespace crowd_picture_test
