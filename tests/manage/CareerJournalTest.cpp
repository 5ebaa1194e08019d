// "career.sav" as bytes: a hand-made image with one record of each kind is
// read field by field and written back byte for byte; broken images are
// refused with a reason.
#include <gtest/gtest.h>

#include <functional>

#include "core/MemCard.h"
#include "manage/season/CareerJournal.h"
#include "platform/ByteOrder.h"

namespace career_journal_test {

void U8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
// Low byte first whatever the host's byte order, so 2004 (0x07D4) goes out as D4 07.
void U16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void U32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Writes three consecutive words. Each record that carries them gets its own base, so base 200
// must read back as {200, 201, 202} and state taken from the wrong record shows up.
void Random(std::vector<uint8_t>& b, uint32_t base) {
    U32(b, base);
    U32(b, base + 1);
    U32(b, base + 2);
}
// Frames a payload with a one-byte kind and a four-byte length, so the payload starts 5 bytes
// after the record does. The offsets in the broken-image test count on this.
void Record(std::vector<uint8_t>& b, uint8_t kind, const std::vector<uint8_t>& payload) {
    U8(b, kind);
    U32(b, uint32_t(payload.size()));
    b.insert(b.end(), payload.begin(), payload.end());
}

// Must run after the last change to the body, because the checksum covers the image as it stands
// at the call.
void Seal(std::vector<uint8_t>& image) {
    McChecksumFile header;
    header.Seal(image.data(), image.size());
}

// The header, start, overlay, day, human day, result, market move, season
// end and digest, written out by hand.
std::vector<uint8_t> Fixture() {
    // Room for the checksum header, which Seal fills in at the end; the body therefore starts at
    // offset 8.
    std::vector<uint8_t> b(8, 0);
    for (char c : {'C', 'A', 'R', 'R'}) U8(b, uint8_t(c));
    U16(b, 1);
    U16(b, 0);
    // The record count, which has to match the number of Record calls below.
    U32(b, 8);
    std::vector<uint8_t> p;
    // The comma operator runs these left to right, so the bytes follow the written order. The 2
    // counts the human teams and the 8 is the length of the name.
    U16(p, 2004), U32(p, 7), U8(p, 2), U16(p, 4), U16(p, 14), U8(p, 8);
    for (char c : std::string("Valdoria")) U8(p, uint8_t(c));
    Random(p, 100);
    Record(b, 1, p);
    p.clear();
    U32(p, 16), U8(p, 5), U8(p, 0), U8(p, 6);
    Record(b, 2, p);
    p.clear();
    U16(p, 3), Random(p, 200);
    Record(b, 3, p);
    p.clear();
    U16(p, 4), U16(p, 17), Random(p, 300);
    Record(b, 4, p);
    p.clear();
    U16(p, 17), U16(p, 0), U16(p, 0), Random(p, 400);
    U8(p, 1), U32(p, 0x00170123);  // home: one goal, scorer 0x123 in minute 23
    U8(p, 0);
    U8(p, 1);
    // Each byte holds its own index, so a shifted read is visible: element 35 must be 35.
    for (int i = 0; i < 36; ++i) U8(p, uint8_t(i));
    U8(p, 0);
    Record(b, 5, p);
    p.clear();
    U8(p, 1), U16(p, 250), U16(p, 0xFFFF), U32(p, 500000), U8(p, 0), Random(p, 500);
    Record(b, 6, p);
    p.clear();
    Random(p, 600);
    Record(b, 7, p);
    p.clear();
    U16(p, 5), U32(p, 5);
    for (int i = 0; i < 16; ++i) U8(p, uint8_t(0xA0 + i));
    Record(b, 8, p);
    Seal(b);
    return b;
}

TEST(CareerJournalTest, AHandMadeImageReadsFieldByFieldAndWritesBackTheSameBytes) {
    const std::vector<uint8_t> image = Fixture();
    CareerJournal journal;
    std::string error;
    ASSERT_TRUE(DecodeCareer(image.data(), image.size(), &journal, &error)) << error;
    EXPECT_EQ(journal.start.year, 2004);
    EXPECT_EQ(journal.start.seed, 7);
    EXPECT_EQ(journal.start.seasonName, "Valdoria");
    EXPECT_EQ(journal.start.humans, (std::vector<uint16_t>{4, 14}));
    EXPECT_EQ(journal.start.random, (CareerRandomState{100, 101, 102}));
    EXPECT_EQ(journal.overlaySize, 16u);
    EXPECT_EQ(journal.overlay, (std::vector<uint8_t>{5, 0, 6}));
    // Start, overlay and digest fill their own fields, which leaves five of the eight records as
    // entries. The assert stops the test before the indexing below could run past the end.
    ASSERT_EQ(journal.entries.size(), 5u);
    EXPECT_EQ(journal.entries[0].step, CareerStep::Day);
    EXPECT_EQ(journal.entries[0].day, 3);
    EXPECT_EQ(journal.entries[0].random, (CareerRandomState{200, 201, 202}));
    EXPECT_EQ(journal.entries[1].step, CareerStep::HumanDay);
    EXPECT_EQ(journal.entries[1].fixture, 17);
    const CareerResult& result = journal.entries[2].result;
    EXPECT_EQ(result.fixture, 17);
    EXPECT_EQ(result.goals[0], (std::vector<uint32_t>{0x00170123}));
    EXPECT_TRUE(result.goals[1].empty());
    ASSERT_EQ(result.players[0].size(), 1u);
    EXPECT_EQ(result.players[0][0][35], 35);
    EXPECT_EQ(journal.entries[3].move.action, CareerMarketAction::Bid);
    EXPECT_EQ(journal.entries[3].move.player, 250);
    // Stored as 0xFFFF, which has to come back as -1 and not as 65535.
    EXPECT_EQ(journal.entries[3].move.club, -1);
    EXPECT_EQ(journal.entries[3].move.amount, 500000u);
    EXPECT_EQ(journal.entries[4].step, CareerStep::SeasonEnd);
    EXPECT_EQ(journal.entries[4].random, (CareerRandomState{600, 601, 602}));
    EXPECT_EQ(journal.digestDay, 5);
    EXPECT_EQ(journal.digestSteps, 5u);
    EXPECT_EQ(CareerDigestText(journal.digest), "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf");

    // Compares the whole image, so the encoder must also reproduce the checksum header.
    EXPECT_EQ(EncodeCareer(journal), image);
    CareerJournal again;
    ASSERT_TRUE(DecodeCareer(image.data(), image.size(), &again, &error));
    EXPECT_EQ(again, journal);
}

TEST(CareerJournalTest, BrokenImagesAreRefusedWithAReason) {
    // The starting point for every case; each one spoils its own copy.
    const std::vector<uint8_t> good = Fixture();
    // Offsets: body header at 8, start record at 20 (kind) / 25 (payload).
    const size_t overlayRecord = 20 + 5 + 2 + 4 + 1 + 4 + 1 + 8 + 12;
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> spoil;
        // Set when the damage should get past the checksum and be caught by a later check; left
        // false, the stale checksum stays in place.
        bool reseal;
        const char* reason;
    };
    // Offset 16 holds the record count and 25 + 6 the human team count, after year and seed. The
    // overlay payload is 7 bytes, so overlayRecord + 3 + 5 + 4 = 69 is the kind byte of the day
    // record.
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, false, "too short"},
        {"cut in the header", [](auto& b) { b.resize(15); }, false, "too short"},
        {"cut in a record", [](auto& b) { b.resize(b.size() - 7); }, true, "past the end"},
        {"one byte changed", [](auto& b) { b[40] ^= 1; }, false, "checksum"},
        {"another magic", [](auto& b) { b[0] = 'X'; }, false, "magic"},
        {"another kind of save", [](auto& b) { b[8] = 'X'; }, true, "not a career"},
        {"a later version", [](auto& b) { b[12] = 2; }, true, "version 2"},
        {"more records than bytes", [](auto& b) { platform::WriteU32LE(&b[16], 100000); }, true, "do not fit"},
        {"a byte after the records", [](auto& b) { b.push_back(0); }, true, "after the last"},
        {"an unknown kind", [=](auto& b) { b[overlayRecord + 3 + 5 + 4] = 9; }, true, "unknown kind 9"},
        {"the overlay first", [](auto& b) { b[20] = 2; }, true, "start must come first"},
        {"no human team", [](auto& b) { b[25 + 6] = 0; }, true, "0 human teams"},
        {"overlay longer than its size", [=](auto& b) { platform::WriteU32LE(&b[overlayRecord + 5], 2); }, true,
         "do not fit its size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> image = good;
        c.spoil(image);
        // The size test keeps Seal away from an image too short to hold the 8-byte header.
        if (c.reseal && image.size() >= 8) Seal(image);
        CareerJournal journal;
        // A marker that differs from the fixture's 2004, so a decoder that fills the journal
        // before it has accepted the image is caught below.
        journal.start.year = 1999;
        std::string error;
        EXPECT_FALSE(DecodeCareer(image.data(), image.size(), &journal, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(journal.start.year, 1999) << "a refused image changed the journal";
    }
}

}  // namespace career_journal_test
