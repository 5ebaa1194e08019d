/*
 * Plays vibration patterns on up to eight pads, one record per controller. Patterns are byte
 * tables built at compile time; starting one points the record at its samples. Once a frame
 * UpdateVibration first advances the motor set-up of enabled analogue pads, then steps every
 * record, which interpolates both motor values and sends them if the pad is ready. InitVibration
 * must run first to number the records, and the gController entries must exist before
 * UpdateVibration or StopAllVibration is called.
 */
#include "core/Vibration.h"

#include <algorithm>
#include <initializer_list>

#include "core/Controller.h"
#include "platform/Pad.h"

namespace {

// Patterns are written as runs of equal samples.
struct Run {
    uint8_t value;
    uint8_t count;
};

// Match fills both lists to this limit: 16+8+8+8+8+16 small samples and 52+12 large ones.
constexpr int kMaxSamples = 64;

struct PatternBytes {
    uint8_t bytes[2 + 2 * kMaxSamples] = {};
};

// Expands the runs into the byte layout VibrationPattern::Init reads. Confirm becomes 8, eight 1s,
// 8, eight 255s, 18 bytes in all. As kPatterns is constexpr, runs that overflow the array fail to
// compile.
constexpr PatternBytes MakePattern(std::initializer_list<Run> small, std::initializer_list<Run> large) {
    PatternBytes p;
    int at = 0;
    for (std::initializer_list<Run> motor : {small, large}) {
        // The length byte is reserved here and filled in after the runs have been counted.
        int lengthAt = at++;
        int n = 0;
        for (Run r : motor) {
            for (int i = 0; i < r.count; ++i) p.bytes[at++] = r.value;
            n += r.count;
        }
        p.bytes[lengthAt] = static_cast<uint8_t>(n);
    }
    return p;
}

// A pattern with a silent small motor of eight samples.
constexpr PatternBytes Large(std::initializer_list<Run> large) { return MakePattern({{0, 8}}, large); }

// One entry per VibrationPatternId, in its order.
constexpr PatternBytes kPatterns[] = {
    /* Confirm */ MakePattern({{1, 8}}, {{255, 8}}),
    /* Control */ Large({{85, 4}, {0, 4}}),
    /* KickLight1 */ Large({{136, 5}, {119, 1}, {102, 1}, {85, 1}}),
    /* KickLight2 */ Large({{170, 5}, {153, 1}, {136, 1}, {119, 1}}),
    /* KickLight3 */ Large({{204, 5}, {187, 1}, {170, 1}, {153, 1}}),
    /* KickFirm1 */ Large({{136, 6}, {0, 2}}),
    /* KickFirm2 */ Large({{170, 6}, {0, 2}}),
    /* KickFirm3 */ Large({{204, 6}, {0, 2}}),
    /* Kick8 */ Large({{85, 4}, {0, 4}}),
    /* Kick11 */ Large({{221, 5}, {204, 1}, {187, 1}, {170, 1}}),
    /* Kick17 */ Large({{255, 2}, {238, 2}, {221, 2}, {0, 2}}),
    /* Kick12 */ Large({{238, 2}, {221, 1}, {204, 1}, {0, 4}}),
    /* Kick13 */ MakePattern({{1, 1}, {0, 7}}, {{255, 2}, {238, 2}, {221, 2}, {0, 2}}),
    /* TackleAFirst */ Large({{136, 4}, {0, 4}}),
    /* TackleASecond */ Large({{153, 4}, {0, 4}}),
    /* TackleBFirst */ Large({{153, 6}, {0, 2}}),
    /* TackleBSecond */ Large({{170, 6}, {0, 2}}),
    /* TackleCFirst */ Large({{153, 4}, {136, 1}, {119, 1}, {0, 2}}),
    /* TackleCSecond */ Large({{170, 4}, {153, 1}, {136, 1}, {0, 2}}),
    /* TackleDFirst */ Large({{170, 6}, {0, 2}}),
    /* TackleDSecond */ Large({{187, 6}, {0, 2}}),
    /* TackleEFirst */ Large({{153, 4}, {136, 1}, {119, 1}, {0, 2}}),
    /* TackleESecond */ Large({{170, 4}, {153, 1}, {136, 1}, {0, 2}}),
    /* TackleFFirst */ Large({{187, 6}, {0, 2}}),
    /* TackleFSecond */ Large({{204, 6}, {0, 2}}),
    /* TackleGFirst */ Large({{204, 4}, {187, 1}, {170, 1}, {0, 2}}),
    /* TackleGSecond */ Large({{221, 4}, {204, 1}, {187, 1}, {0, 2}}),
    /* TackleHFirst */ Large({{238, 6}, {0, 2}}),
    /* TackleHSecond */ Large({{255, 6}, {0, 2}}),
    /* HurtPlayer */ MakePattern({{1, 6}, {0, 2}}, {{255, 6}, {0, 2}}),
    /* Strike4 */ Large({{170, 4}, {153, 1}, {136, 1}, {119, 1}, {102, 1}}),
    /* Strike5 */ MakePattern({{1, 4}, {0, 4}}, {{221, 4}, {204, 1}, {187, 1}, {170, 1}, {153, 1}}),
    /* Match */
    MakePattern({{1, 16}, {0, 8}, {1, 8}, {0, 8}, {1, 8}, {0, 16}},
                {{255, 52}, {238, 1}, {221, 1}, {204, 1}, {187, 1}, {170, 1}, {153, 1},
                 {136, 1}, {119, 1}, {102, 1}, {85, 1}, {68, 1}, {51, 1}}),
    /* Direct */ MakePattern({{2, 4}}, {{255, 6}}),
};
static_assert(sizeof kPatterns / sizeof kPatterns[0] == static_cast<size_t>(VibrationPatternId::Count));

// Actuator 0 is the small motor, actuator 1 the large one; four bytes unused.
const uint8_t kActuatorAlign[kPadActuatorBytes] = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr float kPlaySpeed = 1.0f;  // samples per frame

struct VibrationState {
    VibrationRecord records[kVibrationRecords];
    bool paused = false;
};
VibrationState gVibration;

// Controllers are numbered port by port: the quotient is the port, the remainder the slot.
int PortOf(const VibrationRecord& r) { return r.controller / kPadSlotsPerPort; }
int SlotOf(const VibrationRecord& r) { return r.controller % kPadSlotsPerPort; }

void SendMotors(const VibrationRecord& r) {
    uint8_t values[kPadActuatorBytes] = {static_cast<uint8_t>(r.motor[0]), static_cast<uint8_t>(r.motor[1])};
    qobPadSetActDirect(PortOf(r), SlotOf(r), values);
}

// One set-up attempt, with the motor values cleared first. It succeeds when the pad is stable,
// reports actuators and accepts the alignment; the 31st failure in a row abandons the pad until
// setup is put back to 0.
void SetupStep(VibrationRecord& r) {
    r.motor[0] = r.motor[1] = 0;
    int port = PortOf(r), slot = SlotOf(r);
    if (qobPadGetState(port, slot) == kPadStateStable && qobPadInfoAct(port, slot, -1, 0) > 0 &&
        qobPadSetActAlign(port, slot, kActuatorAlign) == 1) {
        r.setup = kVibrationReady;
        return;
    }
    qobPadInfoAct(port, slot, -1, 0);
    if (++r.setup >= kVibrationSetupAttempts) r.setup = kVibrationAbandoned;
}

// Zero lengths make the old position harmless. With idle at 2 PatternStep sends nothing more, so
// the caller has to send the zeroed motors itself.
void EndPattern(VibrationRecord& r) {
    r.length[0] = r.length[1] = 0;
    r.motor[0] = r.motor[1] = 0;
    r.idle = 2;
}

void PatternStep(VibrationRecord& r) {
    // Raised first and cleared below if either motor still has samples. After a pattern ends, the
    // first frame gives idle 1 and sends the zeros; the second gives 2 and sends nothing.
    ++r.idle;
    for (int m = 0; m < 2; ++m) {
        if (r.position < static_cast<float>(r.length[m])) {
            // Samples are centred on half positions, so whole positions blend two neighbours
            // equally. KickLight1 at position 5 takes samples 4 and 5, 136 and 119, with f 0.5:
            // 127.5, cut to 127. At position 0 both indices are 0.
            int lo = std::max(static_cast<int>(r.position - 0.5f), 0);
            float f = std::clamp(r.position - 0.5f - static_cast<float>(lo), 0.0f, 1.0f);
            int hi = std::min(static_cast<int>(r.position + 0.5f), r.length[m] - 1);
            r.motor[m] = static_cast<int>(r.samples[m][hi] * f + r.samples[m][lo] * (1.0f - f));
            r.idle = 0;
        } else {
            // The lists may differ in length: in Direct the small motor stops after 4 samples
            // while the large one plays 6.
            r.motor[m] = 0;
            r.length[m] = 0;
        }
    }
    // Time passes even if the pad is disabled or not ready, so a pattern joined late starts in its
    // middle.
    r.position += kPlaySpeed;
    if (r.idle > 1) {
        r.idle = 2;
        return;
    }
    if (r.enabled && r.setup == kVibrationReady) SendMotors(r);
}

}  // namespace

const uint8_t* GetVibrationPattern(VibrationPatternId id) {
    int i = static_cast<int>(id);
    // Count and anything outside the table give null, which PlayVibrationPattern ignores.
    if (i < 0 || i >= static_cast<int>(VibrationPatternId::Count)) return nullptr;
    return kPatterns[i].bytes;
}

// The record keeps pointers into the pattern, so the bytes must outlive the playing. With 8 small
// samples the second length is at byte 9 and the large samples start at byte 10.
void VibrationPattern::Init(VibrationRecord* record, const uint8_t* pattern) {
    record->length[0] = pattern[0];
    record->samples[0] = pattern + 1;
    record->length[1] = pattern[1 + pattern[0]];
    record->samples[1] = pattern + 2 + pattern[0];
    record->position = 0.0f;
}

void InitVibration() {
    for (int i = 0; i < kVibrationRecords; ++i) {
        VibrationRecord& r = gVibration.records[i];
        r = VibrationRecord{};
        r.controller = i;
    }
    gVibration.paused = false;
}

VibrationRecord* GetVibrationRecord(int controller) {
    return controller >= 0 && controller < kVibrationRecords ? &gVibration.records[controller] : nullptr;
}

bool IsPadVibrationEnabled(int controller) {
    VibrationRecord* r = GetVibrationRecord(controller);
    return r && r->enabled;
}

void SetPadVibrationEnabled(int controller, bool on) {
    VibrationRecord* r = GetVibrationRecord(controller);
    if (!r || (r->enabled != 0) == on) return;
    if (on) {
        r->enabled = 1;
        // Gives a full set of attempts again, even to a pad abandoned earlier.
        r->setup = 0;
        return;
    }
    // Stop the motors while the record may still talk to the pad.
    EndPattern(*r);
    if (r->setup == kVibrationReady) SendMotors(*r);
    r->enabled = 0;
}

// Replaces whatever the record is playing, without asking whether vibration is enabled.
void PlayVibrationPattern(int controller, VibrationPatternId id) {
    VibrationRecord* r = GetVibrationRecord(controller);
    const uint8_t* pattern = GetVibrationPattern(id);
    if (r && pattern) VibrationPattern::Init(r, pattern);
}

// Runs the whole set-up at once instead of one attempt a frame; the loop ends after at most 31
// attempts, ready or abandoned. Patterns keep their lengths and position, so one still running
// drives the motors again at the next unpaused update.
void StopAllVibration() {
    for (VibrationRecord& r : gVibration.records) {
        if (!r.enabled || gController[r.controller]->Mode() < kControllerModeAnalogue) continue;
        if (qobPadInfoAct(PortOf(r), SlotOf(r), -1, 0) <= 0) continue;
        r.setup = 0;
        while (r.setup >= 0) SetupStep(r);
        if (r.setup == kVibrationReady) SendMotors(r);  // the cleared values: motors off
    }
}

// Unlike StopAllVibration, this sends to disabled and unready pads as well.
void StopAllPatterns() {
    for (VibrationRecord& r : gVibration.records) {
        EndPattern(r);
        SendMotors(r);
    }
}

void SetVibrationPaused(bool paused) { gVibration.paused = paused; }

void UpdateVibration() {
    for (VibrationRecord& r : gVibration.records) {
        if (gController[r.controller]->Mode() < kControllerModeAnalogue) {
            // A pad that leaves analogue mode loses its ready or abandoned state and is set up
            // afresh when it returns.
            r.setup = 0;
        } else if (r.enabled && r.setup >= 0) {
            SetupStep(r);
        }
    }
    // Tested after the set-up, which therefore goes on during a pause. It must also precede the
    // pattern steps, as SetupStep clears the motor values they compute.
    if (gVibration.paused) return;
    for (VibrationRecord& r : gVibration.records) PatternStep(r);
}
