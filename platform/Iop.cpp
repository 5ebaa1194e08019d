/*
 * Carries remote calls between the two processors inside one process. Calls from the main
 * processor are dispatched by server id to the sound driver or the pack module as plain function
 * calls. Calls the other way pass through one shared server record: the caller fills the
 * registered buffer, marks the call pending and sleeps until the serving thread has run the
 * handler. That server has to be registered before it can serve.
 */
#include "platform/Iop.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "platform/Fatal.h"
#include "platform/Print.h"
#include "platform/SoundDriverHost.h"

namespace platform {

// The pack module's side (platform/IopPackModule.cpp).
int PackModuleCall(int function, const void* send, int sendSize, void* receive, int receiveSize);
void PackModulePoll();

namespace {

// The main processor's one server. A call is handed over under the lock and
// the caller sleeps until the serving thread has run the handler.
struct EeServer {
    // The handler runs with this held, so it must not call EeRegisterServer or IopCallEe: both
    // would wait for a lock that stays taken until it returns.
    std::mutex lock;
    // Shared by three different waits (serving, pending, answered), so each change wakes all
    // waiters and each waiter tests its own flag.
    std::condition_variable changed;
    int id = -1;
    EeRpcHandler handler = nullptr;
    uint8_t* buffer = nullptr;
    int bufferSize = 0;
    bool serving = false;
    // The call in hand.
    bool pending = false;
    bool answered = false;
    int function = 0;
    int size = 0;
    const void* reply = nullptr;
    int replySize = 0;
    // Only one caller at a time.
    std::mutex callers;
};

EeServer& Server() {
    static EeServer* server = new EeServer;  // lives past exit: the service thread never ends
    return *server;
}

}  // namespace

void IopReboot(const char* imagePath) {
    Printf("IOP: rebooted with %s\n", imagePath ? imagePath : "(none)");
}

int IopLoadModule(const char* path, int argumentLength, const char* arguments) {
    static int nextId = 1;
    Printf("IOP: loaded module %s", path ? path : "(none)");
    // Arguments are NUL-separated, as the loader passes them.
    for (int i = 0; arguments != nullptr && i < argumentLength;) {
        Printf(" %s", arguments + i);
        // Steps over one string and its NUL: for "ab", NUL, "c", NUL with a length of 5, i goes 0,
        // 3, 5.
        i += static_cast<int>(strnlen(arguments + i, static_cast<size_t>(argumentLength - i))) + 1;
    }
    Printf("\n");
    return nextId++;
}

bool IopBind(int serverId) { return serverId == kPackServerId || serverId == kSoundServerId; }

int IopCall(int serverId, int function, const void* send, int sendSize, void* receive, int receiveSize) {
    if (serverId == kSoundServerId) return SoundDriverCall(function, send, sendSize, receive, receiveSize);
    if (serverId != kPackServerId) return -1;
    return PackModuleCall(function, send, sendSize, receive, receiveSize);
}

bool IopCallBusy(int serverId) { return serverId == kSoundServerId && SoundDriverBusy(); }

void IopPoll() { PackModulePoll(); }

void EeRegisterServer(int serverId, EeRpcHandler handler, void* buffer, int bufferSize) {
    EeServer& s = Server();
    std::lock_guard<std::mutex> g(s.lock);
    // There is one server record and no way to unregister, so a second registration is refused
    // even under another id.
    if (s.handler != nullptr) FatalStopf("EeRegisterServer: a server (0x%X) is already registered", s.id);
    s.id = serverId;
    s.handler = handler;
    s.buffer = static_cast<uint8_t*>(buffer);
    s.bufferSize = bufferSize;
}

void EeServeCalls(int serverId) {
    EeServer& s = Server();
    std::unique_lock<std::mutex> g(s.lock);
    if (s.id != serverId || s.handler == nullptr) FatalStopf("EeServeCalls: server 0x%X is not registered", serverId);
    // The lock stays held from here until the wait in the loop releases it, so a woken caller
    // posts its call only when this thread is ready to take it.
    s.serving = true;
    s.changed.notify_all();
    for (;;) {
        s.changed.wait(g, [&] { return s.pending; });
        int replySize = 0;
        const void* reply = s.handler(s.function, s.buffer, s.size, &replySize);
        s.reply = reply;
        // A null reply counts as zero bytes, whatever size the handler reported.
        s.replySize = reply ? replySize : 0;
        s.pending = false;
        s.answered = true;
        s.changed.notify_all();
    }
}

int IopCallEe(int serverId, int function, const void* send, int sendSize, void* receive, int receiveSize) {
    EeServer& s = Server();
    // Held until the reply is copied out. The waits below release the server's own lock, so
    // without this a second caller could overwrite the buffer or the reply of the call in hand.
    std::lock_guard<std::mutex> one(s.callers);
    std::unique_lock<std::mutex> g(s.lock);
    if (s.id != serverId || s.handler == nullptr) return -1;
    // A server registered but not yet serving is waited for, as the real
    // call would block until the server thread reached its loop.
    s.changed.wait(g, [&] { return s.serving; });
    if (sendSize < 0 || sendSize > s.bufferSize) FatalStopf("IopCallEe: %d bytes do not fit the receive buffer", sendSize);
    if (sendSize > 0) std::memcpy(s.buffer, send, static_cast<size_t>(sendSize));
    s.function = function;
    s.size = sendSize;
    s.answered = false;
    s.pending = true;
    s.changed.notify_all();
    s.changed.wait(g, [&] { return s.answered; });
    if (receive != nullptr && receiveSize > 0 && s.reply != nullptr) {
        // A 16-byte reply into an 8-byte buffer copies 8; a shorter reply leaves the rest of the
        // buffer untouched. The caller is not told the length.
        int n = s.replySize < receiveSize ? s.replySize : receiveSize;
        std::memcpy(receive, s.reply, static_cast<size_t>(n));
    }
    s.answered = false;
    return 0;
}

}  // namespace platform

int qobSifBindRpc(SifRpcClient* client, int serverId, int) {
    client->serverId = serverId;
    client->bound = platform::IopBind(serverId);
    return client->bound ? 0 : -1;
}

int qobSifCallRpc(SifRpcClient* client, int function, int, const void* send, int sendSize, void* receive,
                  int receiveSize, SifRpcEnd end, void* endArgument) {
    if (!client->bound) return -1;
    // A failed call returns before the completion routine, so that routine runs only after
    // success.
    if (platform::IopCall(client->serverId, function, send, sendSize, receive, receiveSize) != 0) return -1;
    if (end != nullptr) end(endArgument);
    return 0;
}

int qobSifCheckStatRpc(const SifRpcClient* client) {
    return client->bound && platform::IopCallBusy(client->serverId) ? 1 : 0;
}
