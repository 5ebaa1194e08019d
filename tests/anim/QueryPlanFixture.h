#pragma once
// A plan record over hand-made groups for the query and builder tests: a
// profile, a hand-over record and a track to hang states and selections on.
#include "anim/motion/MotionProfile.h"
#include "anim/motion/QueryPlanRecord.h"
#include "anim/motion/RequestBuilders.h"
#include "tests/anim/SelectionFixture.h"

namespace test {

struct QueryWorld : SelectionWorld {
    QueryWorld() {
        profile->AddReference();
        profile->bodyScale = 1.1f;
        profile->topSpeed = 8.0f;
        profile->acceleration = 4.0f;
        profile->deceleration = 6.0f;
        profile->turnValue = 6.0f;
        plan.profile = profile;
        plan.groups = &db;
        MotionUnit::ResetMissingGroupLog();
        // At the origin, facing along the ground x axis (the pitch's z).
        handOver.position = MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        handOver.velocity = MotionUnit::MotionVector(0.0f, 0.0f, 0.0f, 0.0f);
        handOver.facing = MotionUnit::MotionVector(1.0f, 0.0f, 1.0f, 0.0f);
    }
    ~QueryWorld() {
        if (request != nullptr) request->Release();
        MotionUnit::MotionProfile::Release(profile);
    }
    // Builds with the builder and keeps the request (released at the end).
    MotionUnit::CParamIdList* Keep(MotionUnit::CParamIdList* r) {
        if (request != nullptr) request->Release();
        request = r;
        if (r != nullptr) r->AddReference();
        return r;
    }

    MotionUnit::MotionProfile* profile = MotionUnit::MotionProfile::Create();
    MotionUnit::CQueryPlanRecord plan;
    MotionUnit::SMotionRecord handOver;
    MotionUnit::CParamIdList* request = nullptr;
};

}  // namespace test
