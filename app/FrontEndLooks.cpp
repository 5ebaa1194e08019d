/*
 * Loads the front end's symbols and shape document on the first frame that needs them and draws
 * the shapes on each call. The list pointer doubles as the loaded mark: once FrontEndLooksRelease
 * clears it, the next frame reads everything again.
 */
#include "app/FrontEndLooks.h"

#include <memory>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/Xml.h"
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuObjectManager.h"
#include "render/View.h"

namespace {

std::unique_ptr<MenuGraphicList> gLooks;
std::unique_ptr<MenuObjectManager> gSymbols;

}  // namespace

void FrontEndLooksFrame() {
    if (gLooks == nullptr) {
        // The symbols first, so that the document's instances find them.
        gSymbols = std::make_unique<MenuObjectManager>();
        for (const char* name : kFrontEndSymbols) LoadSymbolFile(*gSymbols, name);
        XmlFile document(kFrontEndLooksDocument);
        gLooks = std::make_unique<MenuGraphicList>();
        gLooks->Read(document.RootNode());
        // Nothing animates the stand-in's looks: its symbols show their last
        // frames.
        gLooks->SetFromFrame(gLooks->AnimLen());
        LogPrintf(kLogInfo, "ogmenus: looks %s, %d graphics, %d symbols\n", kFrontEndLooksDocument, gLooks->Count(),
                  gSymbols->Count());
    }
    // Without a main viewport nothing is drawn, but the looks stay loaded.
    if (ViewPort* viewPort = View::MainAreaViewPort()) gLooks->DrawGraphics(viewPort);
}

void FrontEndLooksRelease() {
    // The graphics go before the symbols their instances were given.
    gLooks.reset();
    if (gSymbols != nullptr) ReleaseSymbols(*gSymbols);
    gSymbols.reset();
}

int FrontEndLooksCount() { return gLooks != nullptr ? gLooks->Count() : 0; }
