/*
 * Composes two kit parts for each team in the stats database and shrinks them into one picture,
 * written as a PNG. The two layer templates are read first, then the database is loaded through
 * the same file source, and one loop over the teams makes, samples and deletes each texture. A
 * missing template or an empty database ends the work with a reason in the error string.
 */
#include "tools/football-render/KitSheet.h"

#include <cstdint>
#include <vector>

#include "core/FileSystem.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "gfx/Kit.h"
#include "platform/Png.h"

namespace {

constexpr int kCell = 64;  // each part shrunk to 64 x 64
constexpr int kTeamsPerRow = 8;
constexpr const char* kTemplates[2] = {"resources/global/kits/SHIRT_SHORTS.lyr2",
                                       "resources/global/kits/SLEEVE_SOCKS.lyr2"};

}  // namespace

bool render_tool::WriteKitSheet(const char* out, std::string* error) {
    std::vector<uint8_t> files[2];
    LayerTemplate templates[2];
    FileLayerSource source;
    for (int part = 0; part < 2; ++part) {
        if (!source.Read(kTemplates[part], files[part])) {
            *error = std::string("the disc holds no ") + kTemplates[part];
            // Both templates are needed before any team is composed, so one missing file gives no
            // partial sheet.
            return false;
        }
        templates[part] = LayerTemplate::Read(files[part].data(), uint32_t(files[part].size()), kTemplates[part]);
    }
    StatsDatabase& db = gStatsDatabase;
    db.SetFileSource(&source);
    StatsWeightings::Load(source);
    db.SelectDataSet(0, 1);
    db.LoadAgeingStats();
    db.LoadDataForOutgame();
    const int teams = db.NumTeams();
    if (teams <= 0) {
        *error = "the stats database has no team";
        return false;
    }
    // Rounds up so that a last, partly filled row gets its space: 20 teams give (20 + 7) / 8 = 3
    // rows.
    const int rows = (teams + kTeamsPerRow - 1) / kTeamsPerRow;
    const int width = kTeamsPerRow * 2 * kCell, height = rows * kCell;
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
    // Alpha is made opaque up front, so cells that get no texture come out black instead of
    // transparent.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    StaticTeamData team;
    for (int t = 0; t < teams; ++t) {
        db.LoadTeamFullData(int16_t(t), team);
        for (int i = 0; i < 6; ++i) team.kitSelection[i] = 1;
        for (int part = 0; part < 2; ++part) {
            Kit::KitPartParams p;
            p.team = &team;
            p.teamId = team.teamId;
            p.firstKit = &team.kits[0];
            p.secondKit = &team.kits[2];
            p.templ = &templates[part];
            p.part = part;
            p.keepColours = true;
            LayerTexture* texture = Kit::CreateKitPart(p);
            // A part that can't be made leaves its cell black, and the sheet carries on.
            if (texture == nullptr) continue;
            // A team takes two cells side by side. Team 9, part 1 lands at x = 1 * 128 + 64 = 192
            // and y = 64.
            const int cx = (t % kTeamsPerRow) * 2 * kCell + part * kCell, cy = (t / kTeamsPerRow) * kCell;
            // One texel is picked per step with no averaging: a 256 wide texture has step 4, so
            // columns 0, 4, 8 up to 252 are taken.
            const int stepX = texture->m_width / kCell, stepY = texture->m_height / kCell;
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x) {
                    // A texture smaller than the cell has step 0, which is raised to 1; the check
                    // below then leaves the rest of the cell black.
                    const int sx = x * (stepX > 0 ? stepX : 1), sy = y * (stepY > 0 ? stepY : 1);
                    if (sx >= texture->m_width || sy >= texture->m_height) continue;
                    // The composed texture holds three bytes a texel while the sheet holds four,
                    // so the alpha set earlier is kept.
                    const uint8_t* c = texture->m_output + 3 * (sy * texture->m_width + sx);
                    uint8_t* d = &rgba[(size_t(cy + y) * width + cx + x) * 4];
                    d[0] = c[0], d[1] = c[1], d[2] = c[2];
                }
            // The texture belongs to this loop once created and is freed before the next part.
            delete texture;
        }
    }
    return platform::WritePngRgba(out, rgba.data(), uint32_t(width), uint32_t(height), error);
}
