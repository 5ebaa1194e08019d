#include "app/FrontEndLooks.h"

#include <memory>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/Xml.h"
#include "menu/graphics/MenuGraphicList.h"
#include "render/View.h"

namespace {

std::unique_ptr<MenuGraphicList> gLooks;

}  // namespace

void FrontEndLooksFrame() {
    if (gLooks == nullptr) {
        XmlFile document(kFrontEndLooksDocument);
        gLooks = std::make_unique<MenuGraphicList>();
        gLooks->Read(document.RootNode());
        LogPrintf(kLogInfo, "ogmenus: looks %s, %d graphics\n", kFrontEndLooksDocument, gLooks->Count());
    }
    if (ViewPort* viewPort = View::MainAreaViewPort()) gLooks->DrawGraphics(viewPort);
}

void FrontEndLooksRelease() { gLooks.reset(); }

int FrontEndLooksCount() { return gLooks != nullptr ? gLooks->Count() : 0; }
