#pragma once
// The test build's sample disc (<build>/disc) with the devices started on it
// and its packs mounted, for tests that read the disc's files through the
// file layer. The devices start once per process; a later Mount points the
// disc back at the sample and mounts its pack again.
#include "core/Device.h"
#include "core/FileSystem.h"
#include "platform/Disc.h"
#include "platform/Iop.h"
#include "platform/IopPackModule.h"
#include "tests/common/TestPaths.h"

namespace test {

class SampleDisc {
public:
    static void Mount() {
        static const std::string directory = DiscDir();
        platform::SetDiscDirectory(directory.c_str());
        DeviceStartUpParams params;
        params.iopPack = nullptr;
        DeviceStartUp(params);
        FileSystem::InitRequestList();
        // The I/O processor's own pack, where the sound driver finds its banks.
        char pack[96] = "cdrom0:\\ZELHOME\\pack_iop.pak;1";
        platform::IopCall(platform::kPackServerId, 3, pack, sizeof pack, nullptr, 0);
    }
};

}  // namespace test
