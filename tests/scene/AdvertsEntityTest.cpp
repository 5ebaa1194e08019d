#include <gtest/gtest.h>

#include <string>

#include "gfx/BitMap.h"
#include "gfx/RenderedTexture.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "scene/stadium/AdvertsEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tests/gfx/TexChipFixture.h"

namespace adverts_entity_test {

// Editions with a key of their own; 4, 6 and 7 fall through to the
// language, as do the editions without one; languages 8 to 11 have none.
TEST(AdvertsKey, ByEditionThenLanguage) {
    struct Case {
        int version, language;
        const char* key;
    };
    const Case cases[] = {
        {1, 1, "LANGUAGE_VOR"},       {2, 4, "LANGUAGE_AUSTRALIAN"},  {3, 2, "LANGUAGE_KWAD_FRENCH"},
        {3, 6, "LANGUAGE_KWAD_DUTCH"}, {5, 1, "LANGUAGE_AUSTRIA"},    {8, 1, "LANGUAGE_ARABIC"},
        {9, 1, "LANGUAGE_AMERICAN"},  {4, 2, "LANGUAGE_FRENCH"},      {6, 4, "LANGUAGE_GERMAN"},
        {7, 0, "LANGUAGE_JAPANESE"},  {0, 1, "LANGUAGE_ENGLISH"},     {0, 7, "LANGUAGE_PORTUGUESE"},
        {0, 12, "LANGUAGE_NORWAY"},   {0, 16, "LANGUAGE_KOREAN"},     {0, 8, nullptr},
        {0, 11, nullptr},             {0, 17, nullptr},
    };
    for (const Case& c : cases) {
        const char* key = AdvertsEntity::LanguageKey(c.version, c.language);
        EXPECT_EQ(key == nullptr ? std::string("(none)") : std::string(key),
                  c.key == nullptr ? std::string("(none)") : std::string(c.key))
            << "version " << c.version << " language " << c.language;
    }
}

// The animations' steps: a one-picture scroller has nothing to scroll; the
// interleaved modes move to the next picture at their length and rest 900
// frames; a scroller turns at its end and rests at each picture's edge.
TEST(AnimatedAdvertStep, ScrollAndInterleave) {
    AnimatedAdvert one(nullptr, AnimatedAdvert::kScrolling, 128, 32);
    one.AddFrame(1, 128);
    EXPECT_FLOAT_EQ(one.Length(), 0.0f);

    AnimatedAdvert vertical(nullptr, AnimatedAdvert::kVertical, 128, 32);  // length 32 x 0.25
    vertical.AddFrame(1, 128);
    vertical.AddFrame(2, 128);
    EXPECT_FLOAT_EQ(vertical.Length(), 8.0f);
    int steps = 0;
    while (vertical.Frame() == 0 && steps < 100) vertical.Step(), ++steps;
    EXPECT_EQ(steps, 17);  // 16 steps of 0.5 to the length, then the change
    EXPECT_EQ(vertical.Frame(), 1);
    EXPECT_EQ(vertical.Hold(), 900u);
    for (int i = 0; i < 900; ++i) vertical.Step();
    EXPECT_FLOAT_EQ(vertical.Position(), 0.0f);
    vertical.Step();
    EXPECT_FLOAT_EQ(vertical.Position(), 0.5f);

    AnimatedAdvert horizontal(nullptr, AnimatedAdvert::kHorizontal, 128, 32);
    EXPECT_FLOAT_EQ(horizontal.Length(), 8.0f);  // 128 x 0.0625

    AnimatedAdvert scroll(nullptr, AnimatedAdvert::kScrolling, 128, 32);
    scroll.AddFrame(1, 4);
    scroll.AddFrame(2, 4);  // length 4, pictures 4 wide
    for (int i = 0; i < 7; ++i) scroll.Step();
    EXPECT_FLOAT_EQ(scroll.Position(), 3.5f);
    scroll.Step();  // 4.0: a picture's edge
    EXPECT_EQ(scroll.Hold(), 300u);
    for (int i = 0; i < 300; ++i) scroll.Step();
    scroll.Step();  // at the end: turn
    EXPECT_EQ(scroll.Hold(), 150u);
    EXPECT_FLOAT_EQ(scroll.Speed(), -0.5f);
}

// A document read for an edition and language: static adverts become the
// "_ADVERTn.pim" aliases of their pictures (a label without a picture is
// counted and skipped), animated ones rendered textures with their frames,
// and three random aliases are drawn from the static ones.
class AdvertsLoad : public TexChipTest {
protected:
    static void Picture(const char* name, uint16_t width) {
        auto* b = new BitMap(false);
        b->m_width = width, b->m_height = 16;
        b->m_pixelFormat = kPsmCt32;
        b->m_clutFormat = kNoClut;
        b->AllocateTextureData();
        b->RebuildUploadPackets();
        TexManager::AddTex(b, name, Texture::kPath3, Texture::kPath3, nullptr, true);
    }
    static std::string Doc(const std::string& adverts) {
        return "<ADBOARDS><RENDERED_TEXTURE><HEIGHT>32</HEIGHT><WIDTH>128</WIDTH><PIXEL_FORMAT>0</PIXEL_FORMAT>"
               "<MIPMAP_LEVELS>0</MIPMAP_LEVELS></RENDERED_TEXTURE>"
               "<ADVERT><LABEL>Mill</LABEL><FILE>ad_mill.pim</FILE></ADVERT>"
               "<ADVERT><LABEL>Tea</LABEL><FILE>ad_tea.pim</FILE></ADVERT>"
               "<ADVERT><LABEL>Bus</LABEL><FILE>ad_bus.pim</FILE></ADVERT>"
               "<LANGUAGE_ADVERTS><LANGUAGE>LANGUAGE_FRENCH</LANGUAGE><DAY_ADVERTS><ADVERT>Tea</ADVERT>"
               "</DAY_ADVERTS></LANGUAGE_ADVERTS>"
               "<LANGUAGE_ADVERTS><LANGUAGE>LANGUAGE_ENGLISH</LANGUAGE><ADVERTS>" +
               adverts + "</ADVERTS></LANGUAGE_ADVERTS></ADBOARDS>";
    }
    void SetUp() override {
        TexChipTest::SetUp();
        Picture("ad_mill.pim", 64);
        Picture("ad_tea.pim", 32);
        Picture("ad_bus.pim", 32);
    }
    static std::string AliasOf(const char* alias) {
        const Texture* t = TexManager::GetPotentiallyNullNamedTexture(alias);
        return t != nullptr ? t->Name() : "(none)";
    }
};

TEST_F(AdvertsLoad, StaticAnimatedAndRandomAliases) {
    const test::Document doc(Doc("<ADVERT>Mill</ADVERT><ADVERT>Nobody</ADVERT><ADVERT>Tea</ADVERT>"
                                 "<ANIMATED_ADVERT TYPE=\"vertical_interleaved\"><ADVERT>Tea</ADVERT>"
                                 "<ADVERT>Bus</ADVERT></ANIMATED_ADVERT>"
                                 "<ANIMATED_ADVERT><ADVERT>Mill</ADVERT><ADVERT>Bus</ADVERT></ANIMATED_ADVERT>"),
                             "AdBoards.xml");
    AdvertsEntity adverts(doc.Root(), "AdBoards.xml", 0, 1);
    EXPECT_STREQ(adverts.Key(), "LANGUAGE_ENGLISH");
    EXPECT_EQ(adverts.StaticCount(), 3);
    EXPECT_EQ(adverts.Missing(), 1);
    EXPECT_EQ(AliasOf("_ADVERT0.pim"), "ad_mill.pim");
    EXPECT_EQ(AliasOf("_ADVERT1.pim"), "(none)");
    EXPECT_EQ(AliasOf("_ADVERT2.pim"), "ad_tea.pim");
    ASSERT_EQ(adverts.Animated().size(), 2u);
    EXPECT_EQ(adverts.Animated()[0]->Mode(), AnimatedAdvert::kVertical);
    EXPECT_EQ(adverts.Animated()[0]->FrameCount(), 2);
    EXPECT_EQ(adverts.Animated()[1]->Mode(), AnimatedAdvert::kScrolling);
    EXPECT_FLOAT_EQ(adverts.Animated()[1]->Length(), 32.0f);  // the second picture's width
    EXPECT_NE(TexManager::GetPotentiallyNullNamedTexture("_ADVERT3.pim"), nullptr);
    EXPECT_NE(TexManager::GetPotentiallyNullNamedTexture("_ADVERT4.pim"), nullptr);
    // Drawn from the three static places: the one without a picture
    // gives no alias.
    for (const char* random : {"_RandomAdvert0.pim", "_RandomAdvert1.pim", "_RandomAdvert2.pim"}) {
        const std::string name = AliasOf(random);
        EXPECT_TRUE(name == "ad_mill.pim" || name == "ad_tea.pim" || name == "(none)") << random << " " << name;
    }
    // The record: 16 bytes an animated advert; playback between two records
    // of one frame interpolates the position, else takes the next's.
    adverts.Update();
    uint32_t a[8] = {}, b[8] = {};
    adverts.RecordState(a);
    for (int i = 0; i < 4; ++i) adverts.Update();
    adverts.RecordState(b);
    adverts.PlaybackState(a, b, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(adverts.Animated()[0]->m_replayPosition, 1.5f);
    b[1] = 1;
    adverts.PlaybackState(a, b, 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(adverts.Animated()[0]->m_replayPosition, 2.5f);
    EXPECT_EQ(adverts.Animated()[0]->m_replayFrame, 1);
}

// A key no LANGUAGE_ADVERTS names makes no adverts; with no static advert
// no random alias is made; more than nine pictures stop the load naming
// the document.
TEST_F(AdvertsLoad, NoKeyNoStaticAndTooManyPictures) {
    const test::Document none(Doc("<ADVERT>Mill</ADVERT>"), "AdBoards.xml");
    {
        AdvertsEntity adverts(none.Root(), "AdBoards.xml", 0, 4);
        EXPECT_EQ(adverts.StaticCount(), 0);
        EXPECT_TRUE(adverts.Animated().empty());
    }
    const test::Document animatedOnly(Doc("<ANIMATED_ADVERT><ADVERT>Mill</ADVERT></ANIMATED_ADVERT>"), "AdBoards.xml");
    {
        AdvertsEntity adverts(animatedOnly.Root(), "AdBoards.xml", 0, 1);
        EXPECT_EQ(adverts.StaticCount(), 0);
        EXPECT_EQ(adverts.Animated().size(), 1u);
        EXPECT_EQ(TexManager::GetPotentiallyNullNamedTexture("_RandomAdvert0.pim"), nullptr);
    }
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "<ADVERT>Tea</ADVERT>";
    const test::Document tooMany(Doc("<ANIMATED_ADVERT>" + ten + "</ANIMATED_ADVERT>"), "Ten.xml");
    EXPECT_DEATH(AdvertsEntity(tooMany.Root(), "Ten.xml", 0, 1), "Ten.xml");
}

}  // namespace adverts_entity_test

namespace adverts_entity_test {

// The sample disc's boards: every edition and language finds its four
// pictures. The match makes the entity before the stadium's resources (so
// that the boards' "_ADVERTn.pim" names stand for pictures when the meshes'
// shaders look them up) and the scene's ADVERTS row takes that one; a
// second row makes none.
TEST_F(AdvertsLoad, TheSampleDiscsBoardsBeforeTheResources) {
    test::SampleDisc::Mount();
    const std::pair<int, int> editions[] = {{1, 1}, {2, 1}, {3, 2}, {3, 6}, {5, 1}, {8, 1}, {9, 1},
                                            {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6},
                                            {0, 7}, {0, 12}, {0, 13}, {0, 14}, {0, 15}, {0, 16}};
    for (const auto& [version, language] : editions) {
        AdvertsEntity adverts(nullptr, AdvertsEntity::kDocument, version, language);
        EXPECT_EQ(adverts.StaticCount(), 4) << adverts.Key();
        EXPECT_EQ(adverts.Missing(), 0) << adverts.Key();
    }

    AdvertsEntity::SetEdition(0, 1);
    AdvertsEntity::CreateBeforeResources();
    ASSERT_NE(AdvertsEntity::m_pInstance, nullptr);
    int ids[4];
    for (int n = 0; n < 4; ++n) {
        const std::string name = "_ADVERT" + std::to_string(n) + ".pim";
        ids[n] = TexManager::GetTexId(name.c_str());
        ASSERT_GE(ids[n], 0) << name;
        EXPECT_EQ(TexManager::GetTexture(ids[n])->m_width, 128) << name;
        for (int m = 0; m < n; ++m) EXPECT_NE(ids[m], ids[n]) << name;
    }
    AdvertsEntity* early = AdvertsEntity::m_pInstance;
    AdvertsEntity::CreateBeforeResources();  // one exists: none more
    EXPECT_EQ(AdvertsEntity::m_pInstance, early);
    EXPECT_EQ(AdvertsEntity::Create(), early);
    EXPECT_EQ(AdvertsEntity::Create(), nullptr);
    AdvertsEntity::DeleteUntaken();  // taken: nothing to delete
    EXPECT_EQ(AdvertsEntity::m_pInstance, early);
    delete early;
    EXPECT_EQ(AdvertsEntity::m_pInstance, nullptr);

    // A match torn down before its scene took the early one deletes it.
    AdvertsEntity::CreateBeforeResources();
    ASSERT_NE(AdvertsEntity::m_pInstance, nullptr);
    AdvertsEntity::DeleteUntaken();
    EXPECT_EQ(AdvertsEntity::m_pInstance, nullptr);
}

}  // namespace adverts_entity_test
