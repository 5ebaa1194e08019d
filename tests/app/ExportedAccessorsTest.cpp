#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The loadable modules reach these accessors by symbol in the executable;
// each must be linked in and exported.
TEST(ExportedAccessors, ModulesResolveThem) {
    const char* const symbols[] = {
        "_ZN2Ai12ReceiverCore8InstanceEv",           // Ai::ReceiverCore::Instance
        "_ZN2Ai8Receiver5FlagsEv",                   // Ai::Receiver::Flags
        "_ZN2Ai8Receiver13GetCurrActionEv",          // Ai::Receiver::GetCurrAction
        "_ZNK2Ai9PaOneTime12GetDirectionEv",         // Ai::PaOneTime::GetDirection
        "_ZNK2Ai9PaOneTime18IsPostContactFrameEv",   // Ai::PaOneTime::IsPostContactFrame
        "_ZNK2Ai6PaPass11GetReceiverEv",             // Ai::PaPass::GetReceiver
        "_ZNK2Ai10TrSetPiece16GetSetPieceTakerEv",   // Ai::TrSetPiece::GetSetPieceTaker
    };
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    for (const char* symbol : symbols) EXPECT_NE(dlsym(self, symbol), nullptr) << symbol;
    dlclose(self);
}

}  // namespace
