#pragma once
// Typed synchronous events. An event type is a payload structure; it gets a
// small id the first time it is connected to or emitted, so ids follow the
// order of first use in the run and never depend on addresses or on the order
// of static initialisation. Handlers are plain functions or (object, member
// function) pairs and run inside the emitter's call, in connection order, on
// the main thread.
//
//   EventManager::ms_instance.Connect(this, &Crowd::OnGoal);    // void Crowd::OnGoal(const GoalEvent&)
//   EventManager::ms_instance.Emit(GoalEvent{...});
//   EventManager::ms_instance.Disconnect(this, &Crowd::OnGoal);
#include <cstdint>
#include <cstring>

// The id of event type T: -1 until the type is first connected or emitted.
template <class T>
struct Event {
    static inline int m_id = -1;
};

class EventManager {
public:
    static constexpr int kMaxEventTypes = 32;
    static constexpr int kMaxHandlersPerEvent = 16;
    static constexpr int kMemberBytes = 16;

    // One handler record. The typed templates below fill it; the manager
    // itself only calls `invoke` and compares records.
    struct EventHandler {
        using Function = void (*)();  // the caller's function, type-erased
        using Invoke = void (*)(const EventHandler& handler, const void* payload);

        void* object = nullptr;                      // receiving object; null for a function handler
        alignas(8) unsigned char member[kMemberBytes] = {};  // the member-function pointer's bytes
        bool hasMember = false;
        Function function = nullptr;                 // plain function; null for a member handler
        Invoke invoke = nullptr;                     // casts back to the caller's types and calls

        bool IsLive() const { return function != nullptr || (object != nullptr && hasMember); }
        // A function record equals a handler with the same function; otherwise
        // object and member function must both be the same.
        bool Matches(const EventHandler& other) const;

        static void InternalCreateHandler(EventHandler& handler, void* object, const void* memberBytes,
                                          unsigned memberSize, Invoke invoke);
        static void CreateFunctionHandler(EventHandler& handler, Function function, Invoke invoke);
    };

    constexpr EventManager() = default;

    // Reset, then mark the manager open. Called once at start-up.
    void Open();
    // Clears every handler and restarts the id counter. Ids already stored in
    // Event<T>::m_id stay as they are.
    void Reset();
    bool IsOpen() const { return m_open != 0; }

    // The id of a type seen for the first time: the counter plus one. More
    // than kMaxEventTypes types is a fatal stop.
    int TakeNextId();

    // The record the next connection of `id` fills.
    EventHandler& GetNextHandler(int id);
    // Commits the record returned by GetNextHandler; returns the new count.
    int InternalConnect(EventHandler& handler, int id);
    // Removes the first live record equal to `handler`; returns the number of
    // live handlers left. An unknown handler changes nothing.
    int InternalDisconnect(const EventHandler& handler, int id);
    // Calls every live handler of `id` in connection order.
    void InternalEmit(int id, const void* payload);

    // Connected handlers of an id (0 for an id never given out).
    int HandlerCount(int id) const;

    template <class T>
    int IdOf() {
        if (Event<T>::m_id < 0) Event<T>::m_id = TakeNextId();
        return Event<T>::m_id;
    }

    template <class T, class C>
    void Connect(C* object, void (C::*member)(const T&)) {
        int id = IdOf<T>();
        EventHandler& record = GetNextHandler(id);
        FillMember(record, object, member);
        InternalConnect(record, id);
    }
    template <class T>
    void Connect(void (*function)(const T&)) {
        int id = IdOf<T>();
        EventHandler& record = GetNextHandler(id);
        FillFunction(record, function);
        InternalConnect(record, id);
    }
    template <class T, class C>
    void Disconnect(C* object, void (C::*member)(const T&)) {
        EventHandler record;
        FillMember(record, object, member);
        InternalDisconnect(record, IdOf<T>());
    }
    template <class T>
    void Disconnect(void (*function)(const T&)) {
        EventHandler record;
        FillFunction(record, function);
        InternalDisconnect(record, IdOf<T>());
    }
    template <class T>
    void Emit(const T& payload) {
        InternalEmit(IdOf<T>(), &payload);
    }

    static EventManager ms_instance;

private:
    template <class T, class C>
    static void FillMember(EventHandler& record, C* object, void (C::*member)(const T&)) {
        using Member = void (C::*)(const T&);
        static_assert(sizeof(Member) <= kMemberBytes, "member-function pointer too large for a handler record");
        EventHandler::InternalCreateHandler(record, object, &member, sizeof member,
                                            [](const EventHandler& h, const void* payload) {
                                                Member m;
                                                std::memcpy(&m, h.member, sizeof m);
                                                (static_cast<C*>(h.object)->*m)(*static_cast<const T*>(payload));
                                            });
    }
    template <class T>
    static void FillFunction(EventHandler& record, void (*function)(const T&)) {
        using Fn = void (*)(const T&);
        EventHandler::CreateFunctionHandler(record, reinterpret_cast<EventHandler::Function>(function),
                                            [](const EventHandler& h, const void* payload) {
                                                reinterpret_cast<Fn>(h.function)(*static_cast<const T*>(payload));
                                            });
    }

    void Compact(int id);
    void CheckId(int id, const char* operation) const;

    int32_t m_open = 0;
    EventHandler m_handlers[kMaxEventTypes][kMaxHandlersPerEvent] = {};
    // Records in use per id. Outside an emission all of them are live; a
    // record disconnected during an emission of its id is cleared in place
    // and the id is compacted when the emission ends.
    int32_t m_count[kMaxEventTypes] = {};
    int32_t m_emitDepth[kMaxEventTypes] = {};
    bool m_needsCompact[kMaxEventTypes] = {};
    uint8_t m_lastId = 255;  // the first type gets id 0
};
