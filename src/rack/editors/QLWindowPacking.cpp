/*
 * Copies window sizes into stb_rect_pack's rectangles, packs them and writes the places back, with
 * the id carrying the index; x and y mean a place only where packed is true.
 */
#include "rack/editors/QLWindowPacking.h"

#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb/stb_rect_pack.h>

void packWindowRectangles (std::vector<QLPackedWindow>& windows, int areaWidth, int areaHeight)
{
    if (windows.empty() || areaWidth <= 0 || areaHeight <= 0)
        return;

    std::vector<stbrp_rect> rects (windows.size());
    for (size_t i = 0; i < windows.size(); ++i)
    {
        rects[i].id = (int) i;
        rects[i].w = windows[i].width;
        rects[i].h = windows[i].height;
    }

    std::vector<stbrp_node> nodes (windows.size());
    stbrp_context context;
    stbrp_init_target (&context, areaWidth, areaHeight, nodes.data(), (int) nodes.size());
    stbrp_setup_heuristic (&context, STBRP_HEURISTIC_Skyline_BL_sortHeight);
    // Without this, stb rounds widths up: an area 1920 wide with 4 nodes would use steps of 480.
    stbrp_setup_allow_out_of_mem (&context, 1);
    stbrp_pack_rects (&context, rects.data(), (int) rects.size());

    for (const auto& r : rects)
    {
        auto& window = windows[(size_t) r.id];
        window.packed = r.was_packed != 0;
        window.x = r.x;
        window.y = r.y;
    }
}
