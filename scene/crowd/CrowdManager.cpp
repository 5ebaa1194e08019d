/*
 * Keeps two sides of eight supporters, drives their animations from the crowd's mood and draws
 * them into the stadium's crowd pictures. InitialiseCrowdEntities has to make the people before
 * InitialiseCrowdModels can dress them, and FindCrowdPictures has to count the pictures before
 * cameras or render graph leaves are made for them. Update then runs once a frame: it advances the
 * mood, passes waiting requests on to one person at a time, moves one side and asks for a picture
 * to be redrawn. The drawing itself comes later, when a picture calls DrawPicture; DrawPeople
 * films the models if they and a crowd camera exist, and otherwise draws simple figures.
 */
#include "scene/crowd/CrowdManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "anim/layer/SkeletonHierarchy.h"
#include "camera/GameCamera.h"
#include "camera/camera/CameraGraphics.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "gfx/Texture.h"
#include "render/Shader.h"
#include "render/ShaderManager.h"
#include "render/ShaderPass.h"
#include "render/SkinnedBatches.h"
#include "scene/crowd/CrowdPersonModel.h"
#include "core/Xml.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "platform/GsRegs.h"
#include "platform/Print.h"
#include "gfx/RenderedTexture.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "scene/crowd/CrowdRsm.h"
#include "render/RenderGraph.h"
#include "render/View.h"
#include "anim/layer/AnimatedSkeleton.h"
#include "scene/crowd/CrowdPersonEntity.h"
#include "scene/crowd/CrowdPicture.h"

namespace {

const char* const kKindNames[CrowdRequest::kKinds] = {"general",  "celebration", "chant",
                                                      "sudden anger", "near miss", "light clapping"};

// The label of the area whose ID is the country id; null when not listed.
const char* AreaLabel(const XmlNode* countries, int32_t countryId) {
    if (countries == nullptr) return nullptr;
    // Elements not named AREA and areas lacking an ID or a LABEL are passed over; the first area
    // with a matching ID decides.
    for (const XmlNode* area = countries->FirstChild(); area != nullptr; area = area->NextSibling()) {
        if (std::strcmp(area->NodeName(), "AREA") != 0) continue;
        const XmlNode* id = area->SelectSingleNode("ID");
        const XmlNode* label = area->SelectSingleNode("LABEL");
        if (id != nullptr && label != nullptr && id->NodeIntValue() == countryId) return label->NodeStringValue();
    }
    return nullptr;
}

// The name must match a group's exactly, case included; -1 tells the caller that an element is no
// group at all, which is how the reading of a RANDOM_GROUP tells its choices from its NUM.
int32_t GroupIndex(const char* name) {
    for (int32_t g = 0; g < CrowdManager::kGroups; ++g)
        if (std::strcmp(name, CrowdManager::kGroupNames[g]) == 0) return g;
    return -1;
}

}  // namespace

// Takes ownership of the mood and makes both it and the manager reachable through their static
// pointers. The value is resolved once and stored, so a random crowd value stays the same for the
// fills and for GetSectionTeamType.
CrowdManager::CrowdManager(CrowdAi* mood, int32_t crowdValue, int32_t homeScore, int32_t awayScore)
    : ReplayRecordable(kRecordBytes), m_pMood(mood), m_batch(std::make_unique<HardSkinnedBatch>()) {
    m_pInstance = this;
    CrowdAi::m_instance = mood;
    m_crowdValue = ResolveCrowdValue(crowdValue);
    ComputeFills(m_crowdValue, homeScore, awayScore, fills);
    platform::Printf("Crowd: value %d, fills home %d away %d\n", m_crowdValue, fills[0], fills[1]);
}

CrowdManager::~CrowdManager() {
    if (m_picturesDrawn > 0)
        platform::Printf("Crowd: %d pictures drawn over %d frames, %d filmed\n", m_picturesDrawn, m_updates,
                         m_picturesFilmed);
    // The pictures are not owned here and can outlive the manager, while their callbacks carry its
    // address; they are withdrawn before anything they would draw from is freed.
    for (auto& side : m_pictures)
        for (RenderedTexture* picture : side)
            if (picture != nullptr) picture->SetDrawCallback(nullptr, nullptr);
    ReleaseModels();
    ReleasePeople();
    // The static pointers are cleared only while they still name this manager and its mood, so one
    // made in the meantime keeps its own registration.
    if (CrowdAi::m_instance == m_pMood.get()) CrowdAi::m_instance = nullptr;
    if (m_pInstance == this) m_pInstance = nullptr;
}

// The order matters: the batch was handed the addresses of the models' contents, and the models
// use the shared meshes. So the batch is emptied first, then the models go, and the meshes are
// removed last by the names kept in m_meshes. Calling it with nothing made does no harm.
void CrowdManager::ReleaseModels() {
    m_batch->Clear();
    for (auto& side : m_models)
        for (auto& model : side) model.reset();
    for (const std::string& mesh : m_meshes) HardSkinnedManager::RemoveMesh(mesh.c_str());
    m_meshes.clear();
}

// The models are built on the people's skeletons, so they must be gone before the people are
// deleted. The pointers are set to null because HasPeople judges by the first of them.
void CrowdManager::ReleasePeople() {
    ReleaseModels();
    for (auto& side : m_people)
        for (CrowdPersonEntity*& person : side) {
            delete person;
            person = nullptr;
        }
}

// Anything above 100 asks for a random value, and a negative one becomes 0, so the result fits its
// byte and stays within 0 to 100.
uint8_t CrowdManager::ResolveCrowdValue(int32_t value) {
    if (value > 100) return uint8_t(1 + MathUtil::IntFastRand(100));
    return uint8_t(value < 0 ? 0 : value);
}

// Weighs the crowd value against each side's score, then clamps and drops the fraction. With a
// value of 80 the weights are about 0.771 and 0.229, so a score of 50 gives 61.7 + 11.4 = 73. At
// 100 the score's weight is 0 and both ends are full; a value of 40 with a score of 0 gives 24,
// raised to 30.
void CrowdManager::ComputeFills(int32_t crowdValue, int32_t homeScore, int32_t awayScore, uint8_t out[2]) {
    const float v = float(crowdValue);
    float w = 0.6f, u = 0.4f;
    if (crowdValue > 65) {
        w = 0.6f + (v - 65.0f) / 35.0f * 0.4f;
        u = 0.4f - (v - 65.0f) / 35.0f * 0.4f;
    }
    const int32_t scores[2] = {homeScore, awayScore};
    for (int side = 0; side < 2; ++side) {
        float fill = w * v + u * float(scores[side]);
        if (fill < float(kMinFill)) fill = kMinFill;
        if (fill > float(kMaxFill)) fill = kMaxFill;
        out[side] = uint8_t(fill);
    }
}

// Goes from the team's country to an area label, and from the label to a row of group counts. If
// any of these is missing, the players' skin tones are counted instead. The counts add up to at
// least eight on return but can exceed it when a row asks for more; the people are then taken in
// group order until eight are made.
void CrowdManager::ComputeEthnicMix(const XmlNode* countries, const XmlNode* ethnicity, const StaticTeamData& team,
                                    int32_t counts[kGroups]) {
    for (int32_t g = 0; g < kGroups; ++g) counts[g] = 0;
    // Teams outside the database have no country.
    const char* area = team.teamId >= 0 ? AreaLabel(countries, team.countryId) : nullptr;
    const XmlNode* row = nullptr;
    // Without an ethnicity document or an area label the loop starts at null, so the name
    // comparison never sees a null label.
    for (const XmlNode* c = ethnicity && area ? ethnicity->FirstChild() : nullptr; c != nullptr; c = c->NextSibling()) {
        const XmlNode* name = c->SelectSingleNode("NAME");
        if (std::strcmp(c->NodeName(), "COUNTRY") == 0 && name != nullptr && std::strcmp(name->NodeStringValue(), area) == 0) {
            row = c;
            break;
        }
    }
    if (row != nullptr) {
        // Counts are added rather than set, because a random group can land on one that the row
        // also names directly. With 5 for a group and a random 1 falling on the same one, it ends
        // with 6.
        for (const XmlNode* g = row->FirstChild(); g != nullptr; g = g->NextSibling()) {
            const XmlNode* num = g->SelectSingleNode("NUM");
            if (num == nullptr) continue;
            int32_t group = GroupIndex(g->NodeName());
            if (std::strcmp(g->NodeName(), "RANDOM_GROUP") == 0) {
                // One of its own children (those without a count) names the group.
                const XmlNode* options[kGroups * 2];
                int32_t n = 0;
                for (const XmlNode* o = g->FirstChild(); o != nullptr && n < kGroups * 2; o = o->NextSibling())
                    if (GroupIndex(o->NodeName()) >= 0) options[n++] = o;
                // The choice is made once for the whole element, so its full count goes to a
                // single group. If none of the children names a group, the -1 makes the count
                // below be ignored.
                group = n > 0 ? GroupIndex(options[MathUtil::IntFastRand(unsigned(n))]->NodeName()) : -1;
            }
            const int32_t add = num->NodeIntValue();
            if (group >= 0 && add > 0) counts[group] += add;
        }
    } else {
        for (int32_t p = 0; p < kPeople && p < kNumSquadSlots; ++p) {
            // The skin tone is the appearance byte's low four bits; a tone
            // past the last group counts as the first.
            const int32_t tone = team.players[p].likeness.bytes[1] & 0x0F;
            // Each player looked at adds one person: a tone of 3 counts for group 3, and tones 9
            // to 15 for group 0.
            ++counts[tone < kGroups ? tone : 0];
        }
    }
    int32_t sum = 0;
    for (int32_t g = 0; g < kGroups; ++g) sum += counts[g];
    // Fills up a short row or a short squad, so that the caller can hand out a group to all eight
    // people.
    if (sum < kPeople) counts[0] += kPeople - sum;
}

// Loads the documents and the pack, works out both mixes from the match data and passes everything
// to the longer overload. The pack is a member, not a local like the documents, and is loaded
// before its address is passed on.
void CrowdManager::InitialiseCrowdEntities() {
    m_pack.Load(kPackPath);
    XmlFile rules(kAnimAiPath);
    XmlFile crowd(kCrowdPath);
    XmlFile countries(kCountriesPath);
    XmlFile ethnicity(kEthnicityPath);
    XmlFile clothing(kClothingPath);
    int32_t mix[2][kGroups];
    for (int side = 0; side < 2; ++side)
        ComputeEthnicMix(countries.RootNode(), ethnicity.RootNode(), gMatchData.Team(side), mix[side]);
    const XmlNode* description = crowd.RootNode() ? crowd.RootNode()->SelectSingleNode("ANIM_ENTITY") : nullptr;
    InitialiseCrowdEntities(rules.RootNode(), kAnimAiPath, &m_pack, description, GetSkeletonHierarchy(kSkeletonPath),
                            mix, clothing.RootNode(), gMatchData.settings.weather.current);
}

// Can be called again: the old people and their models are released before the table their states
// come from is read anew. Each person gets a group, a random place in the row and his clothes.
void CrowdManager::InitialiseCrowdEntities(const XmlNode* animAi, const char* animAiName, const AnimPack* pack,
                                           const XmlNode* description, SkeletonHierarchy* hierarchy,
                                           const int32_t mix[2][kGroups], const XmlNode* clothing,
                                           int32_t weather) {
    ReleasePeople();
    m_table.Read(animAi, animAiName, pack);
    for (int side = 0; side < 2; ++side) {
        int32_t left[kGroups];
        for (int32_t g = 0; g < kGroups; ++g) {
            left[g] = mix[side][g];
            // The share of one person in eight is 12.5 per cent, so a count of 3 is kept as 37.5.
            m_mix[side][g] = float(mix[side][g]) * 0.125f * 100.0f;
        }
        // The free places are drawn without repetition: the place picked is overwritten by the
        // last free one and the list shrinks by one. If the first pick is 2, slots[2] becomes 7
        // and seven places remain. No two people of a side can thus share a place.
        int32_t slots[kPeople] = {0, 1, 2, 3, 4, 5, 6, 7};
        int32_t free = kPeople;
        for (int32_t i = 0; i < kPeople; ++i) {
            // Takes the lowest group that still has people left, so person 0 belongs to the first
            // group in the mix. The search stops at the last group even if all are used up, which
            // keeps the index in range.
            int32_t group = 0;
            while (group < kGroups - 1 && left[group] <= 0) ++group;
            if (left[group] > 0) --left[group];
            const int32_t pick = int32_t(MathUtil::IntFastRand(unsigned(free)));
            const int32_t slot = slots[pick];
            slots[pick] = slots[--free];
            // Places are 80 cm apart and centred on 0: place 0 is at -280, place 2 at -120 and
            // place 7 at 280. DrawPeople turns the position back into a column with the same two
            // numbers, so they must change together.
            m_people[side][i] = new CrowdPersonEntity(group, i, side, description, hierarchy, 80.0f * float(slot) - 280.0f);
            m_people[side][i]->Dress(clothing, weather);
        }
    }
    platform::Printf("Crowd: %d people, %d states, %d animations; home mix %.1f%% %s, away %.1f%% %s\n", 2 * kPeople,
                     m_table.Rows(), m_table.AnimCount(), m_mix[0][m_people[0][0]->GetEthnicGroup()],
                     kGroupNames[m_people[0][0]->GetEthnicGroup()], m_mix[1][m_people[1][0]->GetEthnicGroup()],
                     kGroupNames[m_people[1][0]->GetEthnicGroup()]);
    const CrowdAppearance& first = m_people[0][0]->GetAppearance();
    std::string worn;
    for (const auto& c : first.clothes) worn += " " + c.first + " " + c.second;
    platform::Printf("Crowd: home person 0 wears%s: %zu meshes, %zu pictures%s%s\n", worn.c_str(), first.meshes.size(),
                     first.textures.size(), first.textures.empty() ? "" : ", first ",
                     first.textures.empty() ? "" : first.textures[0].second.c_str());
}

// Spreads one mood over the row so that the people differ: excitement falls by 1.2 for each person
// from 0 to 7, and happiness falls the other way. With four excitement levels the divisor is 40 /
// 4 + 1 = 11, so an excitement of 30 gives person 0 level 3 and person 7, at 21.6, level 2.
void CrowdManager::GeneralLevels(int side, int person, int32_t& excitement, int32_t& happiness) const {
    const float e = m_pMood ? m_pMood->GetExcitement(side) : 0.0f;
    const float h = m_pMood ? m_pMood->GetHappiness(side) : 0.0f;
    const float levelsE = float(m_table.ExcitementLevels(CrowdAnimTable::kGeneral));
    const float levelsH = float(m_table.HappinessLevels(CrowdAnimTable::kGeneral));
    // The conversion cuts towards zero, so a slightly negative value still gives level 1: with no
    // excitement, person 7 has -8.4 / 11, which becomes 0, plus 1. A table with zero levels makes
    // the divisor infinite and also gives 1.
    excitement = int32_t((e - 1.2f * float(person)) / (40.0f / levelsE + 1.0f)) + 1;
    happiness = int32_t((h - 1.2f * float(7 - person)) / (50.0f / levelsH + 1.0f)) + 1;
}

void CrowdManager::GeneralState(CrowdPersonEntity& person, int side, int index) {
    int32_t e = 0, h = 0;
    GeneralLevels(side, index, e, h);
    person.SetState(m_table, CrowdAnimTable::kGeneral, e, h);
}

// Replaces whatever the side was still doing; a request is not queued, and people not yet reached
// by the old one miss it. The kind must be 0 to 5, as it indexes the counts. A number of people of
// 0 or less cancels the old request and leaves none running, yet still counts as a request.
void CrowdManager::Request(int side, int kind, int level, int people) {
    if (side != 0 && side != 1) return;
    CrowdRequest& r = m_requests[side];
    r = CrowdRequest();
    r.active = 1;
    r.kind = kind;
    r.side = side;
    r.level1 = static_cast<uint8_t>(level);
    // 255 stands for no second level; ProcessRequest passes it on as -1.
    r.level2 = 255;
    r.personCount = static_cast<uint8_t>(people < 0 ? 0 : people > kPeople ? kPeople : people);
    if (r.personCount == 0) r.active = 0, r.kind = CrowdRequest::kNone;
    ++m_requestCounts[side][kind];
}

// Hands the side's request to at most one person a call, from person 0 upwards. The state stays in
// m_requests between frames, so a reaction runs along the row instead of starting everywhere at
// once.
void CrowdManager::ProcessRequest(int side) {
    CrowdRequest& r = m_requests[side];
    // Only a random draw of 0 out of four lets the request move on, which makes the delay between
    // neighbours uneven.
    if (!r.active || MathUtil::IntFastRand(4) != 0) return;
    CrowdPersonEntity* person = r.nextPerson < kPeople ? m_people[side][r.nextPerson] : nullptr;
    if (person != nullptr) {
        // A person in the middle of a cross-fade takes no new state: the
        // request waits for him rather than pass him over.
        if (person->IsFading()) return;
        if (r.kind != CrowdRequest::kGeneral && r.nextPerson < r.personCount) {
            // Only the stored 255 is translated; the first level is passed as it is.
            const int32_t level2 = r.level2 == 255 ? -1 : r.level2;
            // A person without an animation yet can only start a general one.
            if (person->SetState(m_table, r.kind, r.level1, level2) && person->GetState() != CrowdPersonEntity::kNone &&
                m_table.State(person->GetState()).category == r.kind) {
                ++m_reached[side][r.kind];
                ++r.reached;
                if (r.kind == CrowdRequest::kChant && person->GetAnim() != nullptr)
                    platform::Printf("Crowd: side %d person %d chants (%s)\n", side, r.nextPerson,
                                     person->GetAnim()->name.c_str());
            }
        } else {
            GeneralState(*person, side, r.nextPerson);
        }
    }
    // A missing person or a refused state also uses up a turn, so a request ends even when nobody
    // exists to take it. Only the return for a cross-fade above leaves nextPerson where it was.
    if (++r.nextPerson >= r.personCount) {
        if (r.kind == CrowdRequest::kCelebration && HasPeople())
            platform::Printf("Crowd: side %d celebration reached %d of %d people\n", side, int(r.reached), kPeople);
        r.active = 0;
        r.kind = CrowdRequest::kNone;
    }
}

// The steps depend on their order: the side is switched first because everything below works on
// it, and the mood runs before the requests so that what it asks for can begin in the same frame.
void CrowdManager::Update() {
    ++m_updates;
    m_updatedSide ^= 1;
    if (m_pMood) m_pMood->Update();
    ProcessRequest(0);
    ProcessRequest(1);
    if (!HasPeople()) return;
    // A side moves only on every second frame, so it is given two frames' time: 0.02 s becomes 40
    // ms.
    const float dtMs = 2.0f * m_frameSeconds * 1000.0f;
    for (int i = 0; i < kPeople; ++i) {
        CrowdPersonEntity& person = *m_people[m_updatedSide][i];
        int32_t e = 0, h = 0;
        GeneralLevels(m_updatedSide, i, e, h);
        person.TestAnimationEnd(m_table, e, h);
        // When the current animation cannot be advanced, the person is put into a general state at
        // his present levels and advanced at once, so he does not lose this turn.
        if (!person.Advance(dtMs)) {
            person.SetState(m_table, CrowdAnimTable::kGeneral, e, h);
            person.Advance(dtMs);
        }
    }
    // One picture of each side every kRedrawFrames frames, in turn, shows
    // the new poses where it is next used: every picture is drawn inside the
    // frame's own list, which has room for a few people a frame, not a
    // side's pictures.
    if (m_pictureCount[m_updatedSide] > 0 && m_updates % kRedrawFrames < 2) {
        // Two frames in a row pass the test, one for each side, and both give the same number
        // here: updates 24 (away) and 25 (home) give 3, which is picture 1 of two. A side with two
        // pictures therefore has each redrawn every 16 frames.
        const int i = (m_updates / kRedrawFrames) % m_pictureCount[m_updatedSide];
        m_pictures[m_updatedSide][i]->RequestRedraw();
    }
}

// Stores the side that Update has just moved, so it belongs after Update in the frame. The record
// is cleared first, which gives the unused bytes 1 to 15 a fixed value and leaves all the people's
// bytes at zero when there are none. The last person starts at 16 + 7 * 16 = 128 and ends exactly
// at 144.
void CrowdManager::RecordState(uint32_t* record) {
    auto* bytes = reinterpret_cast<uint8_t*>(record);
    std::memset(bytes, 0, kRecordBytes);
    bytes[0] = uint8_t(m_updatedSide);
    if (!HasPeople()) return;
    for (int i = 0; i < kPeople; ++i)
        m_people[m_updatedSide][i]->RecordLive(bytes + kPersonRecordOffset + i * CrowdPersonEntity::kRecordBytes);
}

// Applies one record without blending: the later one if there is one, else the earlier. Blending
// would not work between neighbouring frames, because they hold different sides. The side not in
// the record keeps its pose until a record of its own comes.
void CrowdManager::PlaybackState(const uint32_t* previous, const uint32_t* next, float, float) {
    // The frame's own people: the side that recorded it.
    const uint32_t* record = next != nullptr ? next : previous;
    if (record == nullptr || !HasPeople()) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    // Any byte other than 1 is taken as the home side, so the index stays in range.
    const int side = bytes[0] == 1 ? 1 : 0;
    for (int i = 0; i < kPeople; ++i)
        m_people[side][i]->PlayState(m_table, bytes + kPersonRecordOffset + i * CrowdPersonEntity::kRecordBytes);
}

// Both sides are restored, whichever was recorded last, as the replay's alternating records have
// posed both.
void CrowdManager::RestoreAnimStatePostReplay() {
    ++m_restores;
    if (!HasPeople()) return;
    for (auto& side : m_people)
        for (CrowdPersonEntity* person : side) person->RestoreState(m_table);
}

// Looks for labels numbered from 1 and stops at the first one missing: with crowdh1, crowdh2 and
// crowdh4 the home side has two pictures. The cast is not checked, so these labels must belong to
// rendered textures.
void CrowdManager::FindCrowdPictures() {
    static const char* const kSides[2] = {"h", "a"};
    for (int side = 0; side < 2; ++side) {
        int32_t n = 0;
        while (n < kMaxPictures) {
            char label[32];
            std::snprintf(label, sizeof label, "crowd%s%d", kSides[side], int(n + 1));
            auto* picture = static_cast<RenderedTexture*>(
                References::ResolvePossiblyNullReference(label, References::REF_TEXTURE));
            if (picture == nullptr) break;
            if (picture->TextureId() < 0) picture->AddToTexManager();
            // Gives the picture this manager's address, which the destructor has to take back.
            picture->SetDrawCallback(&CrowdManager::DrawPicture, this);
            picture->SetClearColour(0, 0, 0, 0);
            // Drawn in the middle of the match's pass when a section first
            // uses it: drawing then goes back to the match's picture.
            picture->SetRestoreViewPort(View::MainAreaViewPort());
            m_pictures[side][n++] = picture;
        }
        m_pictureCount[side] = n;
    }
    platform::Printf("Crowd: pictures home %d, away %d\n", m_pictureCount[0], m_pictureCount[1]);
    XmlFile cameras(kCameraPath);
    // The cameras come last because they need the counts and the sizes of the pictures just found.
    CreateCrowdCameras(cameras.RootNode());
}

// Drops all earlier cameras first, including those past a side's picture count, so a null document
// leaves none behind and DrawPeople falls back to the figures. All cameras come from the same
// element and differ only in the size of their picture.
void CrowdManager::CreateCrowdCameras(const XmlNode* document) {
    const XmlNode* element = document != nullptr ? document->SelectSingleNode("Camera") : nullptr;
    int32_t made = 0;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < kMaxPictures; ++i) {
            m_cameras[side][i].reset();
            if (element == nullptr || i >= m_pictureCount[side]) continue;
            CameraContext context;
            context.width = m_pictures[side][i]->Width();
            context.height = m_pictures[side][i]->Height();
            m_cameras[side][i] = GameCamera::Read(context, *element, "crowd camera");
            ++made;
        }
    if (element == nullptr)
        platform::Printf("Crowd: no crowd camera in %s: the pictures show the people's figures\n", kCameraPath);
    else
        platform::Printf("Crowd: %d crowd cameras\n", made);
}

int32_t CrowdManager::MaterialTypeOf(int32_t material) {
    using namespace ModelManager;
    // The crowd meshes name these materials: the head, hands and trousers
    // on the face picture, the top, the hats, and the scarf (as the badge: a
    // supporter wears none).
    static constexpr int32_t kTypes[] = {kNoType, kFace, kSmartShirt, kHat, kHat, kBadge};
    // The material number is the index into the table, so a new material goes at the end; numbers
    // outside it, negative ones too, give no type and the picture is then left off.
    return material > 0 && material < int32_t(std::size(kTypes)) ? kTypes[material] : kNoType;
}

int32_t CrowdManager::InitCrowdRenderGraph(const int32_t pictureCount[2]) {
    int32_t made = 0;
    // Away goes before home, which fixes the order in which the leaves are added.
    for (int side : {1, 0}) {
        const std::string branchName = std::string("CrowdRenderNode") + (side == 1 ? "Away" : "Home");
        // The checked cast gives null both for a missing label and for a node that is not a
        // branch, and the side is skipped in either case.
        auto* branch = dynamic_cast<RenderGraphBranch*>(static_cast<RenderGraphNode*>(
            References::ResolvePossiblyNullReference(branchName.c_str(), References::kRenderGraphNode)));
        if (branch == nullptr) continue;
        for (int32_t picture = 0; picture < pictureCount[side] && picture < kMaxPictures; ++picture) {
            const std::string leaf = CrowdRsm::LeafName(picture, side);
            // An existing leaf is neither made again nor counted, so a second call with the same
            // counts adds nothing and returns 0.
            if (References::ResolvePossiblyNullReference(leaf.c_str(), References::kRenderGraphNode) != nullptr) continue;
            branch->AddChild(new RenderGraphLeaf(leaf.c_str(), RenderGraphLeaf::kShader));
            ++made;
        }
    }
    return made;
}

// Starts from nothing each time, makes the two shirt pictures, then builds a model for each person
// from his clothes: meshes first, materials next, Initialise last. A mesh or picture that is
// missing is counted and left off; a mesh file that exists but cannot be loaded stops the program.
int CrowdManager::InitialiseCrowdModels() {
    ReleaseModels();
    if (!HasPeople()) return 0;
    // The sides' shirts: plain pictures in each side's shirt colour (not the
    // composed kits, which the players stream through the first ring).
    for (int side = 0; side < 2; ++side) {
        char name[32];
        std::snprintf(name, sizeof name, "_crowdshirt%d.pim", side == 0 ? 0 : 2);
        // A shirt already registered keeps its texels, so a colour set after the first call
        // changes only the simple figures, not the models.
        if (TexManager::GetTexId(name) >= 0) continue;
        BitMap* bitmap = new BitMap(false);
        bitmap->m_width = bitmap->m_height = kShirtTexels;
        bitmap->m_pixelFormat = kPsmCt32;
        bitmap->AllocateTextureData();
        for (int t = 0; t < kShirtTexels * kShirtTexels; ++t) {
            uint8_t* texel = bitmap->m_texels + 4 * t;
            // Each texel takes four bytes: the three colour bytes of the side and one alpha byte.
            for (int c = 0; c < 3; ++c) texel[c] = m_shirt[side][c];
            texel[3] = 0x80;
        }
        bitmap->RebuildUploadPackets();
        TexManager::AddTex(bitmap, name, Texture::kPath3, Texture::kPath3, nullptr, true);
    }
    int dressed = 0, meshesLeft = 0, picturesLeft = 0;
    std::string firstMissing;
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < kPeople; ++i) {
            CrowdPersonEntity& person = *m_people[side][i];
            IAL0_AnimatedSkeleton* skeleton = person.GetSkeleton();
            if (skeleton == nullptr) continue;
            auto model = std::make_unique<CrowdPersonModel>(*skeleton);
            int meshes = 0;
            for (const std::string& mesh : person.GetAppearance().meshes) {
                const std::string path = std::string(kFolder) + mesh;
                const std::string name = SkinnedMeshBaseName(path.c_str());
                bool read = false;
                // Meshes are shared by name: if two people wear the same one, the file is read for
                // the first and the second only adds it to his model.
                for (const std::string& m : m_meshes) read |= m == name;
                if (!read && FileSystem::FileExists(path.c_str())) {
                    int size = 0;
                    void* data = LoadFile_func(nullptr, path.c_str(), &size);
                    if (data == nullptr) FatalErrorf("Crowd: the mesh %s does not read", path.c_str());
                    // The load type is a setting of the mesh manager as a whole, so the former one
                    // is put back straight after this mesh.
                    const FileSystem::LoadType previous = HardSkinnedManager::UseLoadType(FileSystem::LOAD_TYPE_4);
                    HardSkinnedManager::ConstructMesh(data, name.c_str(), size, true);
                    HardSkinnedManager::UseLoadType(previous);
                    // Only meshes constructed here are noted, and ReleaseModels removes exactly
                    // those.
                    m_meshes.push_back(name);
                    read = true;
                }
                if (!read) {
                    ++meshesLeft;
                    if (firstMissing.empty()) firstMissing = path;
                    continue;
                }
                model->AddMesh(path.c_str());
                ++meshes;
            }
            for (const auto& [material, picture] : person.GetAppearance().textures) {
                const int32_t type = MaterialTypeOf(material);
                // The shader wants folder and file apart: "a/b/c.pim" becomes "a/b" and "c.pim",
                // and a name without a slash gets the folder ".".
                const size_t slash = picture.find_last_of('/');
                const std::string file = slash == std::string::npos ? picture : picture.substr(slash + 1);
                const std::string folder = slash == std::string::npos ? std::string(".") : picture.substr(0, slash);
                // The texture manager is asked before the disc, because a picture made in memory,
                // like the shirts above, is registered under its name and needs no file.
                if (type == ModelManager::kNoType ||
                    (TexManager::GetTexId(file.c_str()) < 0 && !FileSystem::FileExists(picture.c_str()))) {
                    ++picturesLeft;
                    if (firstMissing.empty()) firstMissing = picture;
                    continue;
                }
                Shader* shader = ShaderManager::ObtainShader(kShaderName, folder.c_str(), {file}, 0);
                const ShaderPass* pass = shader->PassAt(0);
                Texture* texture = pass != nullptr ? pass->texture : nullptr;
                // Pictures placed while a crowd picture is drawn must not
                // take its place: they stream through the second ring.
                if (texture != nullptr) texture->m_ringClass = 1;
                // Drawn without a depth buffer (the rings have no room for
                // a picture's): the tops first, then the face picture's head,
                // hands and legs over them, the hats and scarves last.
                const ModelManager::DrawPriority priority = type == ModelManager::kSmartShirt ? ModelManager::kFirst
                                                            : type == ModelManager::kFace     ? ModelManager::kSecond
                                                                                              : ModelManager::kThird;
                model->SetMaterial(ModelManager::MaterialType(type), shader, texture, priority);
            }
            model->Initialise();
            // A model without any mesh is dropped here and its person is not counted, which in the
            // end sends all the people back to figures.
            if (meshes == 0) continue;
            m_models[side][i] = std::move(model);
            // Gives him his single level of detail; DrawModels films only people who are granted
            // level 0.
            person.SetLevelDescriptor(0, kPeopleLodType);
            person.InitialiseModels();
            ++dressed;
        }
    platform::Printf("Crowd: %d people dressed in %zu meshes%s%s%s\n", dressed, m_meshes.size(),
                     firstMissing.empty() ? "" : "; not on the disc: ", firstMissing.c_str(),
                     meshesLeft + picturesLeft > 1 ? " and more" : "");
    // A person without a model would leave a hole: all or none are drawn.
    if (dressed < 2 * kPeople) ReleaseModels();
    // The count is returned even when the models have just been released, so a result below 16
    // means figures; HasModels gives the same answer later.
    return dressed;
}

// Works on a copy of the camera's graphics. The camera itself stays in centimetres, so repeated
// calls do not scale the position again: 1500 cm gives 15 m each time.
CameraGraphics CrowdManager::DrawingCamera(GameCamera& camera) {
    camera.Update();
    CameraGraphics graphics = camera.GetGraphics();
    // The camera's definition is in centimetres, the models in metres.
    graphics.SetPosition(graphics.GetPosition() * 0.01f);
    // The position was changed after the camera's own update, so the copy has to be brought up to
    // date once more.
    graphics.Update();
    return graphics;
}

// One batch serves all the pictures, so it is emptied and filled again for each. People are given
// their levels first, then those granted level 0 are placed and added, and the batch is drawn with
// the depth settings changed for its duration.
int CrowdManager::DrawModels(int side, int people, CameraGraphics camera, DrawList& list) const {
    if (!HasModels()) return 0;
    side = side == 1 ? 1 : 0;
    HardSkinnedBatch& batch = *m_batch;
    batch.Clear();
    // The people of the picture take their levels within the crowd's budget.
    m_lodUsers.clear();
    for (int i = 0; i < people && i < kPeople; ++i) m_lodUsers.push_back(m_people[side][i]);
    m_lodBudget.limit[kPeopleLodType] = kPeopleLodLimit;
    LodManager::GiveLevels(m_lodUsers, m_lodBudget);
    int drawn = 0;
    for (int i = 0; i < people && i < kPeople; ++i) {
        CrowdPersonModel* model = m_models[side][i].get();
        if (model == nullptr || m_people[side][i]->GetSkeleton() == nullptr || m_people[side][i]->GetDrawnLevel() != 0)
            continue;
        model->Place();
        batch.AddModel(&model->Model());
        ++drawn;
    }
    // Leaves before the list is touched; a return added further down would have to put back the
    // three saved values first.
    if (drawn == 0) return 0;
    // No depth buffer (the rings have no room for a picture's): every pixel
    // passes and none is written; the materials' priorities order them.
    const uint64_t test = list.m_test, zbuf = list.m_zbuf;
    const uint32_t masked = list.m_depthMasked;
    constexpr uint64_t kZtestAlways = (1ull << 16) | (1ull << 17), kZmsk = 1ull << 32;
    // Clears the depth test bit and the two bits of its method before setting them, leaving the
    // rest of the test record as it was. Method 1 lets all pixels pass, and the extra bit in the
    // depth buffer record stops writing.
    list.m_test = (test & ~(7ull << 16)) | kZtestAlways;
    list.m_zbuf = zbuf | kZmsk;
    list.m_depthMasked = 0;
    batch.PrepareFrame(camera, list);
    // The people are opaque: the first pass draws them all.
    batch.Draw(camera, list, nullptr, nullptr);
    list.m_test = test;
    list.m_zbuf = zbuf;
    list.m_depthMasked = masked;
    return drawn;
}

// Belongs before InitialiseCrowdModels, which copies the colour into the shirt pictures;
// DrawPeople reads it afresh for the figures.
void CrowdManager::SetShirtColour(int side, const uint8_t rgb[3]) {
    for (int c = 0; c < 3; ++c) m_shirt[side == 1 ? 1 : 0][c] = rgb[c];
}

// The callback's user pointer must be the manager itself, as FindCrowdPictures registers it.
void CrowdManager::DrawPicture(void* user, RenderedTexture& texture, DrawList& list, int) {
    static_cast<const CrowdManager*>(user)->DrawPeople(texture, list);
}

// Finds out which side and picture the texture is by comparing addresses, since the callback is
// told only the texture. An unknown texture or a crowd without people draws nothing and is not
// counted.
int CrowdManager::DrawPeople(RenderedTexture& texture, DrawList& list) const {
    int side = -1, index = -1;
    for (int s = 0; s < 2 && side < 0; ++s)
        for (int i = 0; i < m_pictureCount[s]; ++i)
            if (m_pictures[s][i] == &texture) side = s, index = i;
    if (side < 0 || !HasPeople()) return 0;
    ++m_picturesDrawn;
    const int people = crowd_picture::PeopleInPicture(fills[side], m_pictureCount[side], index);
    // Filmed by the side's first crowd camera through the crowd's batch.
    if (HasModels() && m_cameras[side][0] != nullptr) {
        ++m_picturesFilmed;
        // All pictures of a side are filmed through its first camera; they differ in how many
        // people they show. This path leaves before the figures' direct data is opened.
        return DrawModels(side, people, DrawingCamera(*m_cameras[side][0]), list);
    }
    const int width = int(texture.Width()), height = int(texture.Height());
    // The figures cover what they overlap, whatever the scene's tests were.
    // (TEST: depth test on, every pixel passes.)
    list.OpenDirect();
    // A tag that announces a single register write; the next quad is that write and sets the depth
    // test.
    list.AppendQuad(1 | 0x8000, 0x10000000u, 0xE, 0);
    list.AppendQuad((1u << 16) | (1u << 17), 0, platform::kGsRegTest_1, 0);
    int drawn = 0;
    for (int i = 0; i < people; ++i) {
        const CrowdPersonEntity& person = *m_people[side][i];
        const IAL0_AnimatedSkeleton* skeleton = person.GetSkeleton();
        // A skeleton with too few joints is passed over, as the loop below reads a fixed number of
        // them. Skipping stays inside the loop, so the direct data is still closed at the end.
        if (skeleton == nullptr || skeleton->jointCount < crowd_picture::kJoints) continue;
        // The pose the last frame finished, in the person's own frame
        // (skeleton units: 1/100 cm).
        Vector3 joints[crowd_picture::kJoints];
        const Matrix44* pose = skeleton->FinishedBuffer();
        for (int j = 0; j < crowd_picture::kJoints; ++j)
            joints[j] = Vector3(pose[j].m[3][0] * 0.01f, pose[j].m[3][1] * 0.01f, pose[j].m[3][2] * 0.01f, 1.0f);
        crowd_picture::Colours colours{};
        for (int c = 0; c < 3; ++c) {
            // Every third supporter in a darker shade of the shirt.
            colours.shirt[c] = i % 3 == 2 ? uint8_t(m_shirt[side][c] * 2 / 3) : m_shirt[side][c];
            // The legs alternate between two dark greys, 40 and 50, so that neighbours can be told
            // apart.
            colours.legs[c] = uint8_t(40 + 10 * (i % 2));
        }
        crowd_picture::SkinTone(person.GetEthnicGroup(), colours.skin);
        // Reverses the placing done in InitialiseCrowdEntities: -120 gives 160 / 80 + 0.5 = 2.5,
        // which is column 2. The half guards against a result just under the whole number, and the
        // clamp keeps the column inside the picture.
        const int column = std::clamp(int((person.GetRowXCm() + 280.0f) / 80.0f + 0.5f), 0, crowd_picture::kColumns - 1);
        if (crowd_picture::DrawFigure(list, joints, column, width, height, colours) > 0) ++drawn;
    }
    list.CloseDirect();
    return drawn;
}
