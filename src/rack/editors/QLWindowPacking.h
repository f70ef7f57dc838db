#pragma once

#include <vector>

/** One window to place: an id of the caller's, its size (title bar included), and where the
    packer put it inside the area when it fitted. */
struct QLPackedWindow
{
    int id = 0;
    int width = 0, height = 0;
    int x = 0, y = 0;
    bool packed = false;
};

/** Packs the windows into an area of the given size with stb_rect_pack's skyline packer
    (bottom-left heuristic, one node per window, out-of-memory option on). Windows that do not
    fit keep `packed` false. */
void packWindowRectangles (std::vector<QLPackedWindow>& windows, int areaWidth, int areaHeight);
