// The look of a front-end section: a background picture stretched behind the
// stream-0 menus and the top bar, both chosen by the menu section and loaded
// again only when the section changes; and the screen icon's picture.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/CrashScreen.h"
#include "gfx/BitMap.h"
#include "gfx/TexManager.h"
#include "menu/Menu.h"
#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuBitmap.h"
#include "platform/Trace.h"

namespace {

constexpr const char* kBackgroundTexture = "Menu_Background";
constexpr const char* kTopBarTexture = "top_bar";
constexpr const char* kTopBarPicture = "top_barpim";
constexpr const char* kScreenIconTexture = "screen_icon_bitmap";

// A picture the theme keeps: the bitmap it reloads and the store that hands
// its texture to the menu bitmaps naming it. The theme owns both, apart from
// the menu pictures' list, so that freeing the chunk sets' pictures never
// leaves the background pointing at a deleted store.
struct ThemePicture {
    BitMap* bitmap = nullptr;
    BitMapStore* store = nullptr;
    bool ownsStore = false;
};

ThemePicture& Background() {
    static ThemePicture picture;
    return picture;
}

ThemePicture& TopBar() {
    static ThemePicture picture;
    return picture;
}

ThemePicture& ScreenIcon() {
    static ThemePicture picture;
    return picture;
}

// Loads `path` into the picture's bitmap as the texture `texture` (the old
// one removed first) and gives the store, found or made under `label`, the
// new texture. The file layer stops naming the file when it is missing or
// corrupt.
Texture* Load(ThemePicture& picture, const char* path, const char* texture, const char* label) {
    TexManager::RemoveTex(TexManager::GetTexId(texture));
    if (picture.store != nullptr) picture.store->m_texture = nullptr;
    if (picture.bitmap == nullptr) picture.bitmap = new BitMap(true);
    picture.bitmap->InitPim(path);
    TexManager::AddTex(*picture.bitmap, texture, Texture::kPath3, Texture::kPath3, nullptr);
    if (picture.store == nullptr) {
        picture.store = static_cast<BitMapStore*>(Menu::mMenuReferences.ResolveReference(label));
        picture.ownsStore = picture.store == nullptr;
        if (picture.ownsStore) {
            picture.store = new BitMapStore();
            Menu::mMenuReferences.AddLabel(label, picture.store);
        }
    }
    picture.store->m_texture = TexManager::GetNamedTexture(texture);
    return picture.store->m_texture;
}

void Release(ThemePicture& picture, const char* texture) {
    TexManager::RemoveTex(TexManager::GetTexId(texture));
    if (picture.store != nullptr) {
        if (picture.ownsStore) {
            Menu::mMenuReferences.RemoveLabelToAddress(picture.store);
            delete picture.store;
        } else {
            picture.store->m_texture = nullptr;
        }
    }
    if (picture.bitmap != nullptr) {
        picture.bitmap->FreeDeepData();
        delete picture.bitmap;
    }
    picture = ThemePicture{};
}

std::string PicturePath(const char* pattern, const char* name) {
    char path[128];
    const int n = std::snprintf(path, sizeof path, pattern, name);
    if (n < 0 || size_t(n) >= sizeof path) FatalErrorf("menu picture name \"%s\" is too long", name);
    return path;
}

}  // namespace

const char* Menu::MenuSectionWord(int32_t section) {
    switch (section) {
        case 1: return "Exhibition";
        case 2: return "Competitions";
        case 3: return "Online";
        case 4: return "Options";
        case 5: return "CustomTeams";
        case 6: return "Records";
        default: return "Default";
    }
}

void Menu::UpdateMenuTheme() {
    if (ms_CurrentMenuSection == ms_LastMenuSection) return;
    ms_LastMenuSection = ms_CurrentMenuSection;
    const std::string name = std::string("Background_") + MenuSectionWord(ms_CurrentMenuSection);
    platform::Tracef(platform::kTraceMenus, "menus: section %d background \"%s\"\n", int(ms_CurrentMenuSection),
                     name.c_str());
    SetMenuBackground(name.c_str());
    SetMenuTopBar("glass_bar");
}

void Menu::SetMenuBackground(const char* name) {
    const std::string path = PicturePath("MENUS/outgame/BITMAPS/%s.pim", name);
    const bool first = Background().store == nullptr;
    Load(Background(), path.c_str(), kBackgroundTexture, kBackgroundTexture);
    if (first) {
        // The whole screen, behind everything else the menus draw.
        auto* background = new MenuBitmap();
        background->SetBitmapLabel(kBackgroundTexture);
        background->m_corner1 = {1.0f, 1.0f, 0.5f, 1.0f};
        ms_pMenuBackground = background;
        mGeneralSymbols.Prepend(background);
    }
    ms_pMenuBackground->Setup();
}

void Menu::SetMenuTopBar(const char* name) {
    const std::string path = PicturePath("MENUS/outgame/BITMAPS/%s.pim", name);
    Load(TopBar(), path.c_str(), kTopBarTexture, kTopBarPicture);
}

void Menu::ClearMenuTheme() {
    if (ms_pMenuBackground != nullptr) {
        mGeneralSymbols.Remove(ms_pMenuBackground);
        delete ms_pMenuBackground;
        ms_pMenuBackground = nullptr;
    }
    Release(Background(), kBackgroundTexture);
    Release(TopBar(), kTopBarTexture);
    ms_LastMenuSection = kNoMenuSection;
}

void Menu::SetScreenIconLabel(const char* label) {
    const size_t n = std::strlen(label);
    if (n >= kScreenIconLabelSize) FatalErrorf("screen icon \"%s\": a label has at most %zu characters", label,
                                               kScreenIconLabelSize - 1);
    // The label may be the buffer itself.
    std::memmove(m_ScreenIconLabel, label, n + 1);
    const std::string path = PicturePath("/MENUS/Demo/%s.pim", m_ScreenIconLabel);
    ThemePicture& icon = ScreenIcon();
    // The bitmap is the one the front end keeps, made here when it has none.
    if (m_ScreenIconBitmap == nullptr) m_ScreenIconBitmap = new BitMap(true);
    icon.bitmap = m_ScreenIconBitmap;
    Load(icon, path.c_str(), kScreenIconTexture, kScreenIconTexture);
    if (m_ScreenIcon != nullptr && m_ScreenIcon->Is(menu_graphic_id::kMenuBitmap)) {
        auto* picture = static_cast<MenuBitmap*>(m_ScreenIcon);
        picture->SetBitmapLabel(kScreenIconTexture);
        picture->Setup();
    }
}

void Menu::ReleaseScreenIcon() {
    // The bitmap stays with the front end that made it.
    ThemePicture& icon = ScreenIcon();
    icon.bitmap = nullptr;
    Release(icon, kScreenIconTexture);
}
