// Views of the window that paint slides from their draw lists (the master
// list's pages, the export preview, the presenter's slides, dialogs' previews)
// leave a heavy path out until a worker has rastered it; each would otherwise
// go on showing the slide without it until something else repaints it. While
// this lives, every window of the program that is shown repaints once such
// rasters arrive. Views that keep a picture of their own (the editor's
// backdrop, the slide panel's thumbnails) drop it themselves.
#pragma once

namespace pellavo::desktop {

class HeavyPathsRepaint {
public:
    HeavyPathsRepaint();
    ~HeavyPathsRepaint();
    HeavyPathsRepaint(const HeavyPathsRepaint&) = delete;
    HeavyPathsRepaint& operator=(const HeavyPathsRepaint&) = delete;

private:
    int m_listener = 0;
};

} // namespace pellavo::desktop
