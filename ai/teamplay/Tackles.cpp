#include "ai/teamplay/Tackles.h"

#include "ai/framework/AiMaths.h"
#include "ai/framework/Player.h"
#include "anim/motion/ServerSidePlan.h"
#include "core/Xml.h"

namespace Ai {

namespace {

constexpr const char* kSectionNames[kTackleTypeCount] = {"PaDeliberateFoul", "PaBlockTackle", "PaHookTackle",
                                                         "PaSlideTackle",    "PaKeeperGrab",  "PaKeeperKnockAway"};

TackleTuning gTuning[kTackleTypeCount];

void ReadFloat(XmlNode* element, const char* key, float& value, float scale = 1.0f) {
    if (XmlNode* attribute = element ? element->GetAttribute(key) : nullptr)
        value = attribute->AttributeFloatValue() * scale;
}

}  // namespace

const char* GetTackleSectionName(int32_t type) {
    return type >= 0 && type < kTackleTypeCount ? kSectionNames[type] : nullptr;
}

TackleTuning& GetTackleTuning(int32_t type) { return gTuning[type]; }

void ReadTackleSection(XmlNode* section, TackleTuning& tuning) {
    if (!section) return;
    if (XmlNode* time = section->SelectSingleNode("MaxTimeAfterReceiver")) tuning.maxTimeAfterReceiver.Read(time);
    if (XmlNode* cones = section->SelectSingleNode("TackleCones")) {
        ReadFloat(cones, "SlowMirroredAngle", tuning.cones.slowMirroredAngle, kDegreesToRadians);
        ReadFloat(cones, "FastMirroredAngle", tuning.cones.fastMirroredAngle, kDegreesToRadians);
    }
    if (XmlNode* distances = section->SelectSingleNode("TackleDistances")) {
        ReadFloat(distances, "SlowMin", tuning.distances.slowMin);
        ReadFloat(distances, "SlowMax", tuning.distances.slowMax);
        ReadFloat(distances, "FastMin", tuning.distances.fastMin);
        ReadFloat(distances, "FastMax", tuning.distances.fastMax);
    }
}

PaTackle::PaTackle(Player* player, int32_t classId) : PaOneTime(player) { UseClass(classId); }

void PaTackle::Interrupt(int32_t value) {
    if (IsPostContactFrame()) return;
    if (Player* player = GetPlayer()) player->SetTimer(-1.0f);
    PaOneTime::Interrupt(value);
}

int32_t PaTackle::IsFoul() { return Random::FloatGenerator().GetFloat(100.0f) < kChanceFoulPercent ? 1 : 0; }

int32_t PaAimedTackle::HasContactFailed() {
    if (!IsPostContactFrame()) return 0;
    const Player* player = GetPlayer();
    MotionUnit::CServerSidePlan* plan = player ? player->GetMotionHandle() : nullptr;
    if (!plan) return 0;
    return plan->GetContactWindow(IsInterrupted() ? 1 : 0) == 2 ? 1 : 0;
}

float PaOutfieldTackle::GetMaxTimeAfterReceiver() const {
    const Player* player = GetPlayer();
    const AbilityBlock* abilities = player ? player->GetAbilities() : nullptr;
    const SkillVariance& time = GetTackleTuning(GetTackleType()).maxTimeAfterReceiver;
    return abilities ? time.Get(*abilities) : time.GetVarForMinSkill();
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gBlockRecord(CLASS_PABLOCKTACKLE, &Make<PaBlockTackle>);
ClassRecord gHookRecord(CLASS_PAHOOKTACKLE, &Make<PaHookTackle>);
ClassRecord gSlideRecord(CLASS_PASLIDETACKLE, &Make<PaSlideTackle>);
ClassRecord gFoulRecord(CLASS_PADELIBERATEFOUL, &Make<PaDeliberateFoul>);
ClassRecord gGrabRecord(CLASS_PAKEEPERGRAB, &Make<PaKeeperGrab>);
ClassRecord gKnockAwayRecord(CLASS_PAKEEPERKNOCKAWAY, &Make<PaKeeperKnockAway>);
ClassRecord gReactTackledRecord(CLASS_PAREACTTACKLED, &Make<PaReactTackled>);
ClassRecord gRideTackledRecord(CLASS_PARIDETACKLED, &Make<PaRideTackled>);
ClassRecord gFouledRecord(CLASS_PAFOULED, &Make<PaFouled>);
ClassRecord gDiveRecord(CLASS_PADELIBERATEDIVE, &Make<PaDeliberateDive>);
ClassRecord gStumbleTackledRecord(CLASS_PASTUMBLETACKLED, &Make<PaStumbleTackled>);

}  // namespace

}  // namespace Ai
