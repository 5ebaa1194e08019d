/*
 * Builds response curves from XML and folds their outputs into a single rating. ReadRatingRanges
 * fills a caller's array and enters it in one shared list, through which ReleaseAllRatingRanges
 * later destroys the curves. In between, the combinators reach the curves by index through
 * GetCurves, and importance sets how far a curve can move the result. Indexes are not checked, so
 * they must lie within the subclass's array.
 */
#include "ai/framework/Assessment.h"

#include <cmath>

#include "ai/framework/MemMngr.h"
#include "ai/framework/ResponseCurve.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// Every curve array read this match, so that the shut-down can destroy them
// together. The list object is made on first use; its entries grow on the
// AI heap.
struct RatingRangeList {
    struct Entry {
        ResponseCurve** curves;
        int32_t count;
    };
    Entry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

RatingRangeList* gRatingRanges = nullptr;

// Only the pointer to the array is kept, so the array itself must outlive the list.
void EnterRatingRanges(ResponseCurve** curves, int32_t count) {
    if (!gRatingRanges) gRatingRanges = new RatingRangeList;
    RatingRangeList& list = *gRatingRanges;
    if (list.count == list.capacity) {
        if (!MemMngr::m_pInstance) FatalErrorScreen("AI rating ranges read with no AI heap");
        // Capacity runs 16, 32, 64 and so on; the old entries are copied across before their block
        // is freed.
        const int32_t capacity = list.capacity ? list.capacity * 2 : 16;
        auto* entries = static_cast<RatingRangeList::Entry*>(
            MemMngr::m_pInstance->Allocate(uint32_t(capacity) * sizeof(RatingRangeList::Entry)));
        for (int32_t i = 0; i < list.count; ++i) entries[i] = list.entries[i];
        MemMngr::m_pInstance->Free(list.entries);
        list.entries = entries;
        list.capacity = capacity;
    }
    list.entries[list.count++] = {curves, count};
}

}  // namespace

void Assessment::ReadRatingRanges(XmlNode* element, ResponseCurve** array, int32_t count, const char* file) {
    // Listed before the curves are read, so that a curve read before one
    // that stops the program is still released with the rest. The list
    // lives in the AI heap: without one, a curve's own stop comes first.
    for (int32_t i = 0; i < count; ++i) array[i] = nullptr;
    const bool listed = MemMngr::m_pInstance != nullptr;
    if (listed) EnterRatingRanges(array, count);
    XmlNode* child = element ? element->FirstChild() : nullptr;
    for (int32_t i = 0; i < count; ++i) {
        array[i] = child ? CreateResponseCurve(child, file) : nullptr;
        if (!array[i])
            platform::Printf("AI rating ranges <%s>: curve %d of %d is %s\n", element ? element->NodeName() : "(none)",
                             i, count, child ? "of an unknown type" : "missing");
        // The walk moves on even after an unknown curve type, so slot i still belongs to child i.
        if (child) child = child->NextSibling();
    }
    if (!listed) EnterRatingRanges(array, count);
}

void Assessment::ReleaseAllRatingRanges() {
    RatingRangeList* list = gRatingRanges;
    if (!list) return;
    for (int32_t e = 0; e < list->count; ++e) {
        const RatingRangeList::Entry& entry = list->entries[e];
        for (int32_t i = entry.count - 1; i >= 0; --i) {
            // Slots left null by a failed read need no test, since deleting null does nothing.
            delete entry.curves[i];
            // The arrays are the classes' statics: nothing may reach a
            // destroyed curve through them.
            entry.curves[i] = nullptr;
        }
    }
    if (list->entries && MemMngr::m_pInstance) MemMngr::m_pInstance->Free(list->entries);
    delete list;
    gRatingRanges = nullptr;
}

int32_t Assessment::GetRatingRangeCount() { return gRatingRanges ? gRatingRanges->count : 0; }

float Assessment::EvaluateCurve(int32_t index) const {
    // Without a curve, neither the input nor the variance factor is asked for.
    const ResponseCurve* curve = GetCurves()[index];
    return curve ? curve->Evaluate(GetInput(index), GetVarianceFactor(index)) : 0.0f;
}

float Assessment::GetImportance(int32_t index) const {
    const ResponseCurve* curve = GetCurves()[index];
    return curve ? curve->GetImportance() : 0.0f;
}

float Assessment::GetPairRating(int32_t i, int32_t j) const {
    const float wi = GetImportance(i), wj = GetImportance(j);
    return (EvaluateCurve(i) * wi + 1.0f - wi) * (EvaluateCurve(j) * wj + 1.0f - wj);
}

float Assessment::MultiplyRating(float& rating, int32_t i) const {
    const float w = GetImportance(i);
    rating = rating * (EvaluateCurve(i) * w + 1.0f - w);
    return rating;
}

// With both values in 0..1 the rating can only rise and never passes 1: 0.5 with g = 0.4 gives
// 0.7.
float Assessment::OrRating(float& rating, int32_t i) const {
    const float g = Weighted(i);
    rating = rating + g - rating * g;
    return rating;
}

float Assessment::CombineRatings(int32_t n) const {
    if (n <= 0) return 0.0f;
    // The first curve's importance has no effect here; a null first curve just starts the rating
    // at 0.
    float rating = EvaluateCurve(0);
    for (int32_t i = 1; i < n; ++i) OrRating(rating, i);
    return rating;
}

float Assessment::AverageRating(int32_t i, int32_t j) const {
    // Values 0.8 and 0.2 with importances 1 and 0.5 give 0.9 / 1.5 = 0.6. Two null curves add up
    // to 0, which must not become the divisor.
    const float weights = GetImportance(i) + GetImportance(j);
    return weights != 0.0f ? (Weighted(i) + Weighted(j)) / weights : 0.0f;
}

float Assessment::AverageRating(int32_t i, int32_t j, int32_t k) const {
    const float weights = GetImportance(i) + GetImportance(j) + GetImportance(k);
    return weights != 0.0f ? (Weighted(i) + Weighted(j) + Weighted(k)) / weights : 0.0f;
}

namespace {
float Clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }
}  // namespace

// A rating of exactly 0.5 never moves. With a weighted value of 0.5, 0.8 goes to 0.95 and 0.2 to
// 0.05.
float Assessment::PushRating(float& rating, int32_t i) const {
    rating = Clamp01(rating + (rating - 0.5f) * Weighted(i));
    return rating;
}

// A curve value of 0.5 changes nothing. At importance 1, a value of 1 doubles the rating and 0
// halves it, so 0.3 becomes 0.6 or 0.15. A null curve has importance 0, which makes the factor 1.
float Assessment::ScaleRatingByPower(float& rating, int32_t i) const {
    rating = Clamp01(rating * std::exp2((2.0f * EvaluateCurve(i) - 1.0f) * GetImportance(i)));
    return rating;
}

}  // namespace Ai
