/*
 * Drives an AnimCurvePlayer's expression times from tracks of points. Init sets the track count
 * and frame step, SetScript fills the tracks, and each Play advances the clock and writes one time
 * per track to the player. A track is a range of indices into the shared point array plus the
 * slope of its current segment.
 */
#include "anim/curves/AnimCurveScript.h"

#include <algorithm>
#include <cstring>

#include "anim/curves/AnimCurveFile.h"
#include "anim/curves/AnimCurvePlayer.h"

void AnimCurveScript::Init(int32_t trackCount, float secondsPerFrame) {
    m_tracks.assign(size_t(trackCount > 0 ? trackCount : 0), Track{});
    m_points.clear();
    m_step = secondsPerFrame;
    m_elapsed = 0.0f;
}

// The point after from must exist and belong to the same track; both callers make sure of that.
// Points (1, 2) and (3, 8) give a slope of 3.
float AnimCurveScript::Slope(int32_t from) const {
    const Point& a = m_points[size_t(from)];
    const Point& b = m_points[size_t(from) + 1];
    // Two points at one script time make a step, not an endless slope.
    return b.scriptTime > a.scriptTime ? (b.curveTime - a.curveTime) / (b.scriptTime - a.scriptTime) : 0.0f;
}

bool AnimCurveScript::SetScript(const uint32_t* words, size_t wordCount) {
    m_elapsed = 0.0f;
    for (Track& t : m_tracks) t = Track{};
    m_points.clear();
    if (words == nullptr || wordCount < 4) return false;
    const uint64_t start = 4 + uint64_t(words[1]);
    const uint64_t count = words[2];
    // Summed in 64 bits so that large header values can't wrap. With 2 extra header words and 3
    // points, the points start at word 6 and 15 words are needed.
    if (start + count * 3 > wordCount) return false;
    auto floatAt = [&](uint64_t i) {
        float f;
        std::memcpy(&f, &words[i], sizeof f);
        return f;
    };
    m_points.reserve(size_t(count));
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t w = start + i * 3;
        m_points.push_back(Point{int32_t(words[w]), floatAt(w + 1), floatAt(w + 2)});
    }
    for (size_t i = 0; i < m_points.size();) {
        size_t end = i + 1;
        while (end < m_points.size() && m_points[end].track == m_points[i].track) ++end;
        const int32_t index = m_points[i].track;
        if (index >= 0 && size_t(index) < m_tracks.size()) {
            Track& track = m_tracks[size_t(index)];
            track.current = int32_t(i);
            track.last = int32_t(end - 1);
            // A single point has no segment, and Slope would read past the run.
            track.slope = end - i >= 2 ? Slope(int32_t(i)) : 0.0f;
        }
        i = end;
    }
    return true;
}

float AnimCurveScript::Sample(Track& track, float t) {
    const Point* current = &m_points[size_t(track.current)];
    // Before its first point a track holds that point's curve time, and at its last point it stays
    // there.
    if (track.current == track.last || t < current->scriptTime) return current->curveTime;
    if (t >= m_points[size_t(track.current) + 1].scriptTime) {
        ++track.current;
        current = &m_points[size_t(track.current)];
        if (track.current == track.last) return current->curveTime;
        track.slope = Slope(track.current);
    }
    // A track still behind after its one move runs past its segment's end, and the clamp keeps
    // that within the curves' range.
    return std::clamp(current->curveTime + track.slope * (t - current->scriptTime), 0.0f, AnimCurveFile::kLongestTime);
}

void AnimCurveScript::Play(AnimCurvePlayer& player) {
    // The clock moves before sampling, so the first Play after SetScript samples at one step, not
    // at 0.
    m_elapsed += m_step;
    for (size_t i = 0; i < m_tracks.size() && int32_t(i) < player.GetExpressionCount(); ++i) {
        Track& track = m_tracks[i];
        // Writing 0 for an empty track turns its expression off, since the player skips times that
        // aren't above 0.
        player.SetTime(int32_t(i), track.current < 0 ? 0.0f : Sample(track, m_elapsed));
    }
}
