#pragma once
// The I/O processor, as far as the game sees it: a reboot, driver modules and
// remote calls in both directions. The modules themselves are host services
// in this process (the pack module in platform/IopPackModule.h).
//
// Headless, the I/O processor does work only when the main processor polls
// it (IopPoll), so a run never depends on thread timing. Calls it makes to
// the main processor go to the server registered there, which serves them on
// its own thread while the caller waits for the reply.
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr int kPackServerId = 0x791;

// Rebooting with a replacement image and loading driver modules are logged
// and always succeed. IopLoadModule answers the module's id (>= 0).
void IopReboot(const char* imagePath);
int IopLoadModule(const char* path, int argumentLength, const char* arguments);

// Main processor to I/O processor. Bind answers true once the server runs
// (the pack module answers once PACKFS.IRX is loaded; the sound driver,
// platform/SoundDriverHost.h, always). Call answers 0, or -1 for a server
// that is not bound; the reply is cut to receiveSize. Calls finish before
// they return, in either of the caller's modes; IopCallBusy is the
// call-status query, false unless a test forced the sound driver busy.
bool IopBind(int serverId);
int IopCall(int serverId, int function, const void* send, int sendSize, void* receive, int receiveSize);
bool IopCallBusy(int serverId);

// I/O processor to main processor. A handler gets the call's data in the
// server's receive buffer and answers a reply of `*replySize` bytes (null for
// none). Serve runs on the caller's thread for ever.
using EeRpcHandler = const void* (*)(int function, void* data, int size, int* replySize);
void EeRegisterServer(int serverId, EeRpcHandler handler, void* buffer, int bufferSize);
[[noreturn]] void EeServeCalls(int serverId);
// Sends a call to the main processor's server and waits for its reply.
// Answers -1 when no server is registered under the id.
int IopCallEe(int serverId, int function, const void* send, int sendSize, void* receive, int receiveSize);

// One step of the I/O processor's work.
void IopPoll();

}  // namespace platform

// The SDK's remote calls over the functions above, as the sound command
// layer makes them. A client is bound to one server; a call's completion
// routine runs on the calling thread before qobSifCallRpc returns, in either
// mode (0 waits, 1 does not wait on the console).
struct SifRpcClient {
    int serverId = -1;
    bool bound = false;
};
using SifRpcEnd = void (*)(void* argument);
// 0 once bound, -1 when the server does not answer.
int qobSifBindRpc(SifRpcClient* client, int serverId, int mode);
// 0, or -1 for a client that is not bound.
int qobSifCallRpc(SifRpcClient* client, int function, int mode, const void* send, int sendSize, void* receive,
                  int receiveSize, SifRpcEnd end, void* endArgument);
// The call-status query: 1 while the client's previous call runs, else 0.
int qobSifCheckStatRpc(const SifRpcClient* client);
