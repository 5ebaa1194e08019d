// The start-up step: the facade, the modules and the module list.
#include "core/EventManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/StreamPolicies.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/modules/ChantModule.h"
#include "sound/modules/CrowdReactionModule.h"
#include "sound/modules/GameSfxModule.h"
#include "sound/modules/MenuMusicModule.h"
#include "sound/modules/MiniPakManager.h"
#include "sound/modules/ResidentManager.h"
#include "sound/modules/WallaModule.h"

namespace Sound {

// The function statics build the modules on the first call only. A later call reuses the same
// objects but sets the output mode, clears the slot ids and fills the list again.
void InitModules() {
    if (Interface::Instance() == nullptr) Interface::Create();
    SetOutputMode(2);
    SoundSample::ClearSlotIds();
    // Created once, in this order, and never destroyed (modules live until
    // the program ends).
    static MiniPakManager* packs = new MiniPakManager;
    static ResidentManager* residents = new ResidentManager;
    static ChantModule* chants = new ChantModule;
    static WallaModule* walla = new WallaModule("/sound/WallaModule.xml");
    static GameSfxModule* effects = new GameSfxModule;
    static CrowdReactionModule* reactions = new CrowdReactionModule;
    static MenuMusicModule* music = new MenuMusicModule("/sound/MenuMusic.xml");
    static CommentaryModule* commentary = new CommentaryModule(CommentaryModule::kDocument);
    SoundModuleList& list = SoundModuleList::Instance();
    // The list order is not the creation order: effects and reactions are added ahead of chants
    // and walla. Packs come first in both, as resident samples look their pack up when they are
    // built.
    list.Start();
    list.Add(packs);
    list.Add(residents);
    list.Add(effects);
    list.Add(reactions);
    list.Add(chants);
    list.Add(walla);
    list.Add(music);
    list.Add(commentary);
    // The update is skipped only when the stream policies exist and report all their channels
    // free.
    if (StreamPolicies::Instance() == nullptr || !StreamPolicies::Instance()->AllChannelsFree()) Interface::Update();
}

}  // namespace Sound
