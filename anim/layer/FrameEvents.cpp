#include "anim/layer/FrameEvents.h"

#include <cmath>
#include <cstring>

#include "anim/layer/LoopTime.h"
#include "platform/ByteOrder.h"

// ---- Events ----

IAL0_EventStruct::~IAL0_EventStruct() {
    delete[] payload;
    // The chain iteratively: a long chain must not recurse.
    IAL0_EventStruct* e = next;
    next = nullptr;
    while (e != nullptr) {
        IAL0_EventStruct* after = e->next;
        e->next = nullptr;
        delete e;
        e = after;
    }
}

void IAL0_EventStruct::SetPayload(const uint8_t* bytes, int32_t size) {
    delete[] payload;
    payload = nullptr;
    payloadSize = size > 0 ? size : 0;
    if (payloadSize > 0) {
        payload = new uint8_t[payloadSize];
        std::memcpy(payload, bytes, payloadSize);
    }
}

IAL0_EventStruct* IAL0_EventStruct::Clone() const {
    IAL0_EventStruct* head = nullptr;
    IAL0_EventStruct** link = &head;
    for (const IAL0_EventStruct* e = this; e != nullptr; e = e->next) {
        auto* c = new IAL0_EventStruct();
        c->state = e->state;
        c->SetPayload(e->payload, e->payloadSize);
        c->weight = e->weight;
        c->time = e->time;
        c->eventId = e->eventId;
        *link = c;
        link = &c->next;
    }
    return head;
}

void FireEvent(IAL0_EventVector& events, const uint8_t* payload, int32_t size, int32_t eventId, float time) {
    auto* e = new IAL0_EventStruct();
    e->SetPayload(payload, size);
    e->time = time;
    e->eventId = eventId;
    events.push_back(e);
}

void CopyEvents(IAL0_EventVector& to, const IAL0_EventVector& from) {
    FreeEvents(to);
    for (const IAL0_EventStruct* e : from) to.push_back(e->Clone());
}

void SetEventWeights(IAL0_EventVector& events, float weight) {
    for (IAL0_EventStruct* e : events) e->weight = weight;
}

void FreeEvents(IAL0_EventVector& events) {
    for (IAL0_EventStruct* e : events) delete e;
    events.clear();
}

void MergeEvents(IAL0_EventVector& out, IAL0_EventVector& other) {
    IAL0_EventVector kept;
    for (IAL0_EventStruct* e : out) {
        auto partner = other.end();
        for (auto it = other.begin(); it != other.end(); ++it)
            if ((*it)->eventId == e->eventId) {
                partner = it;
                break;
            }
        if (partner == other.end()) {
            delete e;
            continue;
        }
        IAL0_EventStruct** tail = &e->next;
        while (*tail != nullptr) tail = &(*tail)->next;
        *tail = *partner;
        other.erase(partner);
        kept.push_back(e);
    }
    out.swap(kept);
    FreeEvents(other);
}

// ---- Event tracks ----

int32_t AL0_EventTrack::Count() const { return platform::ReadU16LE(chunk + 2); }

float AL0_EventTrack::EventTime(int32_t i) const {
    const uint32_t size = platform::ReadU32LE(chunk + 4);
    return static_cast<float>(platform::ReadU32LE(chunk + 8 + size_t(i) * size)) / framesPerMs;
}

namespace {

void Fire(const AL0_EventTrack& t, IAL0_EventVector& pending, int32_t i) {
    const uint32_t size = platform::ReadU32LE(t.chunk + 4);
    const uint8_t* element = t.chunk + 8 + size_t(i) * size;
    FireEvent(pending, element + 4, static_cast<int32_t>(size) - 4, t.eventId, t.EventTime(i));
}

// Every unfired event at or before the track's time fires, in order. After
// the last, nextIndex is -1: nothing more fires until a wrap resets it.
int ScanForward(AL0_EventTrack& t, IAL0_EventVector& pending) {
    const int32_t n = t.Count();
    int fired = 0;
    if (t.nextIndex < 0) return 0;
    while (t.nextIndex < n && t.EventTime(t.nextIndex) <= t.time) {
        Fire(t, pending, t.nextIndex++);
        ++fired;
    }
    if (t.nextIndex >= n) t.nextIndex = -1;
    return fired;
}

// The mirror image: events at or after the time fire from `previous` down;
// below the first, previous is -1 until a wrap.
int ScanBackward(AL0_EventTrack& t, IAL0_EventVector& pending) {
    int fired = 0;
    if (t.previous < 0 || t.previous >= t.Count()) return 0;
    while (t.previous >= 0 && t.EventTime(t.previous) >= t.time) {
        Fire(t, pending, t.previous--);
        ++fired;
    }
    return fired;
}

// The scan position of the other direction, from the time: going back from
// here, events strictly before it are still to fire; going on, those
// strictly after it.
int32_t LastBefore(const AL0_EventTrack& t) {
    int32_t i = t.Count() - 1;
    while (i >= 0 && t.EventTime(i) >= t.time) --i;
    return i;
}

int32_t FirstAfter(const AL0_EventTrack& t) {
    const int32_t n = t.Count();
    int32_t i = 0;
    while (i < n && t.EventTime(i) <= t.time) ++i;
    return i < n ? i : -1;
}

}  // namespace

float WrapTime(float time, float d) {
    const float r = std::fmod(time, d);
    if (time > 0.0f) return r == 0.0f ? d : r;
    return r < 0.0f ? r + d : 0.0f;
}

void PositionTrack(AL0_EventTrack& t, IAL0_EventVector& pending, float time) {
    const float d = t.duration;
    if (t.looping && d > 0.0f) {
        if (time < 0.0f || time > d) time = WrapTime(time, d);
    } else {
        time = time < 0.0f ? 0.0f : (time > d ? d : time);
    }
    t.time = time;
    const int32_t n = t.Count();
    int32_t i = 0;
    // Events more than a millisecond before the position are behind it.
    while (i < n && time - 1.0f > t.EventTime(i)) ++i;
    if (i < n && t.EventTime(i) == time) Fire(t, pending, i++);
    t.nextIndex = i < n ? i : -1;
    t.previous = LastBefore(t);
}

int AdvanceTrack(AL0_EventTrack& t, IAL0_EventVector& pending, float dt) {
    const float d = t.duration;
    const int32_t n = t.Count();
    int fired = 0;
    t.time += dt;
    if (n == 0) return 0;
    if (dt > 0.0f) {
        fired += ScanForward(t, pending);
        if (t.looping && d > 0.0f) {
            // Each lap fires the clip's events again, up to a bound: a step
            // of many laps (a tiny clip, a huge rate) fires the last laps'.
            if (t.time > d * static_cast<float>(kMaxLapsPerStep)) t.time = d * static_cast<float>(kMaxLapsPerStep - 1) + WrapTime(t.time, d);
            while (t.time > d) {
                t.nextIndex = 0;
                t.time -= d;
                fired += ScanForward(t, pending);
            }
        } else if (t.time > d) {
            t.time = d;
        }
        t.previous = LastBefore(t);
    } else {
        fired += ScanBackward(t, pending);
        if (t.looping && d > 0.0f) {
            if (t.time < -d * static_cast<float>(kMaxLapsPerStep)) t.time = WrapTime(t.time, d) - d * static_cast<float>(kMaxLapsPerStep);
            while (t.time < 0.0f) {
                t.previous = n - 1;
                t.time += d;
                fired += ScanBackward(t, pending);
            }
        } else if (t.time < 0.0f) {
            t.time = 0.0f;
        }
        t.nextIndex = FirstAfter(t);
    }
    return fired;
}

// ---- Handlers ----

void IAL0_EventManager::AddHandler(int32_t eventId, AL0_EventHandler handler, void* user) {
    AL0_EventElem** slot = Find(eventId);
    AL0_EventElem* element = *slot;
    if (element == nullptr) {
        element = new AL0_EventElem();
        element->eventId = eventId;
        m_elements.push_back(element);
    }
    element->handlers.push_back({user, handler});
}

void IAL0_EventManager::RemoveHandler(int32_t eventId, AL0_EventHandler handler) {
    for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
        AL0_EventElem* element = *it;
        if (element->eventId != eventId) continue;
        std::erase_if(element->handlers, [handler](const AL0_HandlerRecord& r) { return r.handler == handler; });
        if (element->handlers.empty()) {
            m_elements.erase(it);
            delete element;
        }
        return;
    }
}

void IAL0_EventManager::ReleaseAll() {
    for (AL0_EventElem* element : m_elements) delete element;
    m_elements.clear();
}

AL0_EventElem** IAL0_EventManager::Find(int32_t eventId) {
    static AL0_EventElem* none = nullptr;
    for (AL0_EventElem*& element : m_elements)
        if (element->eventId == eventId) return &element;
    none = nullptr;
    return &none;
}

void IAL0_EventManager::Notify(AL0_EventElem* element, IAL0_AnimatedSkeleton* skeleton, IAL0_FrameCard* card,
                               IAL0_EventStruct& event) {
    if (element == nullptr) return;
    // A handler may register or remove handlers: call from a copy.
    const std::vector<AL0_HandlerRecord> handlers = element->handlers;
    for (const AL0_HandlerRecord& r : handlers) r.handler(skeleton, card, event, r.user);
}
