/*
 * Turns the action module's answer for a computer-driven side into a record holding raw words and
 * the values derived from them. ApplyChosenActions asks the module for a side whose record is
 * idle, passes the answer through preprocessing and the sprint smoother, and hands it to Apply.
 * Apply stores the words and derives direction, target, speed factor and strength. The record then
 * keeps its kind, and the module is not asked for another action, until Reset, which OnBallTouched
 * calls for a touch from outside the side.
 */
#include "ai/framework/ChosenActionRecord.h"

#include <initializer_list>

#include "ai/framework/ActionChooser.h"
#include "ai/framework/Object.h"

namespace Ai {

namespace {

using Info = ZELACHighLevelActionInfo;

// Kinds that run until the record is reset, whatever the module offers.
bool RunsUntilReset(int32_t kind) { return kind == 9 || kind == 59 || kind == 60; }
// Crosses aim at an area, not at a player.
bool IsCross(int32_t kind) { return kind == 62 || kind == 63 || kind == 64; }

// Three steps, not a scale: 0 or less gives 0, 1 to 100 gives 0.65, and 101 upwards gives 1.0.
float SpeedFactor(int32_t request) {
    if (request <= 0) return 0.0f;
    return request <= 100 ? 0.65f : 1.0f;
}

Vector3 UnsetPosition() {
    return {ChosenActionRecord::kUnset, ChosenActionRecord::kUnset, ChosenActionRecord::kUnset, 1.0f};
}

// Offsets are in bytes and the count is in words, so offset + 4 * i steps one word at a time.
void CopyWords(Info& to, const Info& from, int offset, int count) {
    for (int i = 0; i < count; ++i) to.SetWord(offset + 4 * i, from.Word(offset + 4 * i));
}

}  // namespace

const char* ChosenActionKindName(int32_t kind) {
    switch (kind) {
        case kActionNone: return "none";
        case kActionIdle: return "idle";
        case 4:
        case 15: return "air pass";
        case 5: return "ground pass";
        case 13: return "through pass";
        case 14: return "knock-down";
        case 16: return "clearance";
        case 17: return "run";
        case 18: return "knock-ahead";
        case 20:
        case 21:
        case 22: return "shot";
        case 27: return "spin feint";
        case 28: return "step-over";
        case 29: return "shimmy";
        case 32: return "dive";
        case 34: return "keeper's drop";
        case 35: return "keeper's throw";
        case 36: return "keeper's long throw";
        case 37: return "keeper's punt";
        case 62:
        case 63:
        case 64: return "cross";
        default: return "unnamed";
    }
}

void FillDefaultActionInfo(Info& info) {
    info = Info{};
    info.SetWord(Info::kTarget, -1);
    info.SetWord(Info::kUnread68, 6);
}

ChosenActionRecord::ChosenActionRecord(ChosenActionSide* side)
    : m_side(side), m_direction(0.0f, 0.0f, 0.0f, 1.0f), m_targetPosition(UnsetPosition()) {
    FillDefaultActionInfo(m_info);
    m_info.SetWord(Info::kKind, kActionIdle);
}

void* ChosenActionRecord::operator new(size_t bytes) { return Object::operator new(bytes); }
void ChosenActionRecord::operator delete(void* p) { Object::operator delete(p); }

// Only words and the running action class are cleared here. The derived speed factor and strength
// stay until the next Apply, the direction and target until Apply next takes a new action.
void ChosenActionRecord::Reset() {
    m_info.SetWord(Info::kKind, kActionIdle);
    m_info.SetWord(Info::kSpeed, 0);
    m_info.SetWord(Info::kDirectionX, 0);
    m_info.SetWord(Info::kDirectionY, 0);
    m_info.SetWord(Info::kDirectionZ, 0);
    m_info.SetWord(Info::kTarget, -1);
    m_info.SetWord(Info::kStrength, 0);
    m_info.SetWord(Info::kSecondValue, 0);
    m_info.SetWord(Info::kSecondValue + 4, 0);
    m_runningActionClass = 0;
}

// A touch by the side's own character keeps the action going; a null toucher, or a record without
// a side, counts as a foreign touch and resets it.
void ChosenActionRecord::OnBallTouched(Character* toucher) {
    if (toucher != nullptr && m_side != nullptr && m_side->OwnsCharacter(toucher)) return;
    Reset();
}

void ChosenActionRecord::Apply(const Info& info) {
    const int32_t kind = info.Word(Info::kKind);
    // An idle answer leaves the stored action alone, and so does any answer while kind 9, 59 or 60
    // is stored: with 59 running, an incoming 5 changes neither kind, direction nor target, but
    // the words copied below still update.
    if (kind != kActionNone && kind != kActionIdle && !RunsUntilReset(GetKind())) {
        m_info.SetWord(Info::kKind, kind);
        CopyWords(m_info, info, Info::kDirectionX, 3);
        CopyWords(m_info, info, Info::kTarget, 1);
        CopyWords(m_info, info, Info::kStrength, 1);
        CopyWords(m_info, info, Info::kValues, 4);
        // The module's z axis runs opposite to the game's, hence the minus here and in TakeTarget;
        // both must change together.
        const Vector3 raw(static_cast<float>(info.Word(Info::kDirectionX)) * kWordUnit,
                          static_cast<float>(info.Word(Info::kDirectionY)) * kWordUnit,
                          -static_cast<float>(info.Word(Info::kDirectionZ)) * kWordUnit, 1.0f);
        m_direction = raw.Normalised();
        m_direction.w = 1.0f;
        TakeTarget(info.Word(Info::kTarget), kind);
    }
    for (int offset : {Info::kSpeed, Info::kCopied36, Info::kOption, Info::kCopied60, Info::kCopied64, Info::kCopied72})
        CopyWords(m_info, info, offset, 1);
    m_speedFactor = SpeedFactor(m_info.Word(Info::kSpeed));
    // Read from the stored words, not from info, so an answer that was not taken as a new action
    // keeps the earlier strength.
    m_strength = static_cast<float>(m_info.Word(Info::kStrength)) * kWordUnit;
}

void ChosenActionRecord::TakeTarget(int32_t packed, int32_t kind) {
    // Cleared before the early return, so that a cross or a target of -1 cannot inherit the
    // previous action's player or position.
    m_targetPlayer = nullptr;
    m_targetPosition = UnsetPosition();
    if (packed == -1 || IsCross(kind)) return;
    // An index past the side's list names no player; the position still holds.
    const int index = TargetIndex(packed);
    if (m_side != nullptr && index < m_side->GetPlayerCount()) m_targetPlayer = m_side->GetPlayer(index);
    const FBPosition p = Ac::MakePosition(static_cast<short>(TargetX(packed)), 0, static_cast<short>(TargetZ(packed)));
    // Module positions are in eighths: x 80 and z 40 become 10.0 and -5.0.
    m_targetPosition = Vector3(p.x / 8.0f, p.y / 8.0f, -p.z / 8.0f, 1.0f);
}

void ApplyChosenActions(ChosenActionSide* home, ChosenActionSide* away) {
    ChosenActionSide* const sides[2] = {home, away};
    for (int index = 0; index < 2; ++index) {
        ChosenActionSide* side = sides[index];
        if (side == nullptr || side->HasHumanController()) continue;
        if (!side->WantsChosenAction()) continue;
        ZELAC2ControlZv* control = Ac::GetInstance(static_cast<signed char>(index));
        if (control == nullptr || Ac::IsActing(control) != 1) continue;
        ChosenActionRecord* record = side->GetChosenActionRecord();
        // The team keeps a record for every side the module drives; one
        // missing is a side set up before the module acted.
        if (record == nullptr) continue;
        Info info;
        FillDefaultActionInfo(info);
        // The module is updated before the idle test below, so it keeps following the game while
        // an action is still running. The flag tells it whether its last request gave no action.
        Ac::UpdateActorType(control, index, record->GetNoActionFlag() != 0);
        Ac::OnNewState(control);
        if (record->GetKind() != kActionNone && record->GetKind() != kActionIdle) continue;
        if (Ac::GetAction(control, info) == 1) {
            record->SetNoActionFlag(0);
            if (info.Word(Info::kKind) == kActionNone) info.SetWord(Info::kKind, kActionIdle);
        } else {
            info.SetWord(Info::kKind, kActionIdle);
            record->SetNoActionFlag(1);
        }
        Ac::PopAction(control);
        Ac::PreprocessAction(control, info);
        // The smoother is picked by side index and works on info before Apply, which derives the
        // speed factor from the resulting speed word.
        Ac::Process(Ac::SprintSmootherGetInstance(static_cast<unsigned>(index)), info);
        record->Apply(info);
    }
}

}  // namespace Ai
