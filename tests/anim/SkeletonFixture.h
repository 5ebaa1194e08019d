#pragma once
// A small skeleton hierarchy made by hand (parents and bind translations), and
// the layer set up for evaluating skeletons with the skeleton program.
#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/layer/PoseProgram.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "core/ScratchPad.h"
#include "core/VuProgramManager.h"

namespace test {

struct HandHierarchy {
    // parents[j] for j >= 1 (joint 0 has none); translations in skeleton units.
    HandHierarchy(const std::vector<int>& parents, const std::vector<Vector3>& translations)
        : matrices(parents.size()), flags(parents.size()) {
        for (size_t j = 0; j < parents.size(); ++j) {
            flags[j] = static_cast<uint16_t>(0x80 | (j == 0 ? 127 : parents[j]));
            matrices[j].SetRow(3, {translations[j].x, translations[j].y, translations[j].z, 1.0f});
        }
        h.matrices = matrices.data();
        h.jointFlags = flags.data();
        h.jointCount = static_cast<int32_t>(parents.size());
    }
    std::vector<Matrix44> matrices;
    std::vector<uint16_t> flags;
    SkeletonHierarchy h;
};

inline void SetUpSkeletonLayer() {
    InitAnimationLayer(0.02f);
    gVu0SinglePrograms[0] = SkeletonVuProgram();
    gVu0ProgramChoice = -1;
    ScratchPad::m_uiCurrentAddress = ScratchPad::Start();
}

}  // namespace test
