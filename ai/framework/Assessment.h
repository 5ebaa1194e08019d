#pragma once
// Assessments: a judgement built from several response curves read from a
// "RatingRanges" element. Each subclass supplies one input and one variance
// factor per curve; the combinators fold the curves' importance-weighted
// ratings into one rating between 0 and 1.
#include <cstdint>

class XmlNode;

namespace Ai {

class ResponseCurve;

class Assessment {
public:
    virtual ~Assessment() = default;
    // The subclass's curve array (a static of its class, refilled every
    // match start).
    virtual ResponseCurve* const* GetCurves() const = 0;
    virtual float GetInput(int32_t index) const = 0;
    virtual float GetVarianceFactor(int32_t index) const = 0;

    // Fills array[0..count) from the element's first count child elements
    // and enters it in the list that ReleaseAllRatingRanges empties. Slots
    // without a child or with an unknown curve type stay null; a null curve
    // rates 0 with importance 0, so it leaves every combination alone
    // except CombineRatings' unweighted first term.
    // `file` names the document for a stop.
    static void ReadRatingRanges(XmlNode* element, ResponseCurve** array, int32_t count, const char* file = nullptr);
    // Destroys every curve read so far, nulls the arrays' entries and
    // forgets the list: the AI game's shut-down.
    static void ReleaseAllRatingRanges();
    // Arrays entered since the last release.
    static int32_t GetRatingRangeCount();

    float EvaluateCurve(int32_t index) const;
    float GetImportance(int32_t index) const;

    // (e_i w_i + 1 - w_i)(e_j w_j + 1 - w_j).
    float GetPairRating(int32_t i, int32_t j) const;
    // The combinators below that take a rating store their result back in
    // it and return it.
    float MultiplyRating(float& rating, int32_t i) const;
    // A fuzzy "or" with g = e_i w_i: rating + g - rating g.
    float OrRating(float& rating, int32_t i) const;
    // e_0 unweighted, then "or"ed with curves 1 to n - 1; 0 for n = 0.
    float CombineRatings(int32_t n) const;
    // The importance-weighted mean; 0 when the importances add up to 0.
    float AverageRating(int32_t i, int32_t j) const;
    float AverageRating(int32_t i, int32_t j, int32_t k) const;
    // Away from 0.5 by (rating - 0.5) e_i w_i, clamped to 0..1.
    float PushRating(float& rating, int32_t i) const;
    // Times 2 to the power (2 e_i - 1) w_i, clamped to 0..1.
    float ScaleRatingByPower(float& rating, int32_t i) const;

private:
    // e_i w_i.
    float Weighted(int32_t index) const { return EvaluateCurve(index) * GetImportance(index); }
};

}  // namespace Ai
